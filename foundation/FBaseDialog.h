#pragma once
#include <QDialog>

class QFrame;
class QLabel;

// Base of the program's dialogs: a fixed-size dialog centred on the screen with a white heading
// panel (hidden unless a descendant shows it), a white client panel and a white status panel for
// the buttons. Child objectNames are the component names the language keys are built from.
//
// A descendant gives itself its form name (objectName, e.g. "FormEditGpx"; without one the class
// name minus its leading "T" is used), builds its components, then calls TranslateComponent(this)
// and, last, FormCreate(), which takes the window title from the translated heading.
//
// Keys: the dialog previews Enter, Return and Escape before any of its children (KeyPreview), and
// no push button is a default button, so Qt's own Enter handling never picks a button. Escape
// left to the dialog, and the close box, end it with the modal result 2 (Cancel).
class TFormBaseDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFormBaseDlg(QWidget* parent = nullptr);

    // The heading label's text; writing it sets the window title too.
    [[nodiscard]] QString Headline() const;
    void SetHeadline(const QString& Value);
    [[nodiscard]] int HeadlineTag() const { return FHeadlineTag; }
    void SetHeadlineTag(int Value) { FHeadlineTag = Value; }

    // Shows the dialog modally (through RunModal); true exactly when it was closed with the modal
    // result OK (1).
    virtual bool Execute();
    // Every way the dialog ends (buttons, Escape, the close box) passes through here.
    void done(int result) override;
    // The close box and Escape: modal result 2 (Cancel), as every dialog of the program answers.
    void reject() override;
    void setVisible(bool visible) override;

    QFrame* PanelHeading = nullptr;
    QLabel* cxLabelHeading = nullptr;
    QFrame* PanelClient = nullptr;
    QFrame* PanelStatus = nullptr;

protected:
    // The creation step every descendant ends its construction with: title := heading text.
    void FormCreate();
    // Hooks for descendants; they do nothing here. FormClose runs whenever the dialog ends,
    // whatever its result.
    virtual void FormShow() {}
    virtual void FormClose() {}
    // Sees Key = Qt::Key_Return, Qt::Key_Enter (keypad) or Qt::Key_Escape, pressed anywhere in the
    // dialog, before the focused child and before any shortcut. True when the key was handled and
    // goes no further; a hook that answers false must have done nothing (it may be asked again as
    // the key travels up to the dialog). The base handles nothing: Escape then ends the dialog
    // with Cancel.
    virtual bool KeyPreview(int Key) { return false; }

    void showEvent(QShowEvent* event) override;

private:
    friend class TDialogKeyPreview;
    int FHeadlineTag = 0;
};
