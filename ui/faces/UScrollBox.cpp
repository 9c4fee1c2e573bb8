#include "ui/faces/UScrollBox.h"

#include <QChildEvent>
#include <QScrollBar>

TScrollBox::TScrollBox(QWidget* Parent) : QScrollArea(Parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setTracking(true);
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    content->installEventFilter(this);
    setWidget(content);
    FitContent();
}

bool TScrollBox::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == widget()) {
        if (Event->type() == QEvent::ChildAdded) {
            if (auto* child = static_cast<QChildEvent*>(Event)->child(); child->isWidgetType())
                child->installEventFilter(this);
            FitContent();
        } else if (Event->type() == QEvent::ChildRemoved) {
            FitContent();
        }
    } else {
        switch (Event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            FitContent();
            break;
        default:
            break;
        }
    }
    return QScrollArea::eventFilter(Watched, Event);
}

// Also called when the viewport alone changes size (the vertical bar comes or goes).
void TScrollBox::resizeEvent(QResizeEvent* Event) {
    QScrollArea::resizeEvent(Event);
    FitContent();
}

void TScrollBox::FitContent() {
    QWidget* content = widget();
    if (!content)
        return;
    int bottom = 0;
    for (QObject* object : content->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // Children hidden on purpose do not count; those of a box not shown yet do.
        if (child && !child->isHidden())
            bottom = std::max(bottom, child->geometry().bottom() + 1);
    }
    content->resize(viewport()->width(), bottom);
}
