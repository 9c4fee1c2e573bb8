/*
 * Fills the texts of a form or frame from the language table by walking its children. Each named
 * child gets the text of the key built from the current prefix and its name. The walk goes on into
 * that child unless the child is itself a form or frame, which starts TranslateComponent again
 * with its own prefix.
 */
#include "foundation/widgets/UTranslateComponent.h"

#include "foundation/ULanguage.h"
#include "foundation/URtfText.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>

TTranslatedCaption::TTranslatedCaption(QObject* Owner, const QString& Name, std::function<void(const QString&)> Apply)
    : QObject(Owner), FApply(std::move(Apply)) {
    setObjectName(Name);
}

void TTranslatedCaption::SetCaption(const QString& Value) {
    FCaption = Value;
    if (FApply)
        FApply(Value);
}

namespace {
bool isForm(const QObject* o) {
    return qobject_cast<const QDialog*>(o) || qobject_cast<const QMainWindow*>(o);
}

bool isQtClass(const QMetaObject* mo) {
    return mo->className()[0] == 'Q';
}

// Frames are the program's own container widgets: their nearest Qt ancestor is a bare QWidget or
// QFrame. A program subclass of a ready-made widget (a QLabel subclass) is not a frame.
bool isFrame(const QObject* o) {
    // A class declared without Q_OBJECT reports its Qt base's meta-object, so it fails here and is
    // never a frame.
    if (!o->isWidgetType() || isForm(o) || isQtClass(o->metaObject()))
        return false;
    const QMetaObject* mo = o->metaObject();
    // Walks up to the nearest Qt class. TMyFrame derived from QFrame stops at QFrame and counts;
    // TMyLabel derived from QLabel stops at QLabel and does not.
    while (mo && !isQtClass(mo))
        mo = mo->superClass();
    return mo == &QWidget::staticMetaObject || mo == &QFrame::staticMetaObject;
}

QString componentName(const QObject* o) {
    if (!o->objectName().isEmpty())
        return o->objectName();
    const QString cls = QString::fromLatin1(o->metaObject()->className());
    // Example: an unnamed object of class TOptionsFrame gives OptionsFrame; a class name not
    // starting with T is used as it is.
    return cls.startsWith(u'T') ? cls.mid(1) : cls;
}

QTabWidget* tabWidgetOfPage(QWidget* page) {
    // A page sits in the tab widget's internal stack.
    QWidget* stack = page->parentWidget();
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    // indexOf confirms the widget really is one of the tab widget's pages, not some other widget
    // whose grandparent happens to be a tab widget.
    return tabs && tabs->indexOf(page) >= 0 ? tabs : nullptr;
}

void applyText(QObject* o, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(o))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(o))
        button->setText(text);
    else if (auto* menu = qobject_cast<QMenu*>(o))
        menu->setTitle(text);
    else if (auto* action = qobject_cast<QAction*>(o))
        action->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(o))
        group->setTitle(text);
    else if (auto* rich = qobject_cast<QTextEdit*>(o))
        IsRtfText(text) ? rich->setHtml(RtfToHtml(text)) : rich->setPlainText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(o))
        plain->setPlainText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(o))
        edit->setText(text);
    else if (auto* caption = qobject_cast<TTranslatedCaption*>(o))
        caption->SetCaption(text);
    else if (auto* page = qobject_cast<QWidget*>(o); page && tabWidgetOfPage(page))
        tabWidgetOfPage(page)->setTabText(tabWidgetOfPage(page)->indexOf(page), text);
}

void translateChildren(QObject* parent, const QString& prefix, const TLanguage& lang) {
    for (QObject* child : parent->children()) {
        const QString name = child->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            applyText(child, lang.GetStrRes(BuildTranslationKey(prefix, name)));
        // The child's own name was already translated under the outer prefix above; its
        // descendants then use its own prefix.
        if (isForm(child) || isFrame(child))
            TranslateComponent(child);
        else
            translateChildren(child, prefix, lang);
    }
}
} // namespace

void TranslateComponent(QObject* Component) {
    if (!Component)
        return;
    const TLanguage& lang = *TLanguage::Instance();
    QString prefix;
    if (isForm(Component)) {
        prefix = componentName(Component);
        static_cast<QWidget*>(Component)->setWindowTitle(lang.GetStrRes(BuildTranslationKey(prefix, QString())));
    } else if (isFrame(Component)) {
        prefix = componentName(Component);
    }
    // A component that is neither a form nor a frame walks its children with an empty prefix.
    translateChildren(Component, prefix, lang);
}
