#pragma once
#include <QObject>
#include <QString>
#include <functional>

// A caption that has no widget of its own (a grid column, a navigation-bar group or item, a bar
// item). Created as a child of the form or frame with the component's name as object name, it
// lets TranslateComponent find the caption and hands the translated text to Apply.
class TTranslatedCaption : public QObject {
    Q_OBJECT
public:
    TTranslatedCaption(QObject* Owner, const QString& Name, std::function<void(const QString&)> Apply);
    [[nodiscard]] QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value);

private:
    QString FCaption;
    std::function<void(const QString&)> FApply;
};

// Takes the texts of a form or frame and its components from the language table; every form and
// frame calls it on itself when it is created.
// - A form (QDialog, QMainWindow) gets the text of the key equal to its name as window title; a
//   frame (one of the program's own QWidget or QFrame classes, declared with Q_OBJECT) keeps its
//   title. The name is the object name, or the class name without its leading "T" when unset.
// - Every named descendant down to the next nested form or frame gets the text of the key
//   "<form or frame name>_<object name>": labels, buttons, check and radio boxes, group boxes,
//   menus, actions, line, plain-text and rich-text edits (an RTF text is shown as rich text), tab
//   pages (the tab's text) and TTranslatedCaption. A missing key blanks the text.
// - A nested form or frame is translated the same way with its own name as prefix.
// - Objects without a name and Qt's own internal children ("qt_...") are never touched.
void TranslateComponent(QObject* Component);
