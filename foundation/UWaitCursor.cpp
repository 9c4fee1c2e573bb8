/*
 * Sets the wait override cursor only under a QGuiApplication; FSet makes the destructor restore
 * only what was set.
 */
#include "foundation/UWaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

TWaitCursor::TWaitCursor() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        FSet = true;
    }
}

TWaitCursor::~TWaitCursor() {
    if (FSet)
        QGuiApplication::restoreOverrideCursor();
}
