#pragma once
#include <QDialog>

class QAbstractButton;
class QFrame;
class QLabel;
class QPushButton;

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
    // The keys of a dialog that answers OK or Cancel: Enter clicks Cancel when Cancel has the focus
    // and OK otherwise, Escape clicks Cancel. A click does nothing on a disabled button, so Enter
    // never accepts through a disabled OK. Always true (the key is handled).
    bool OkCancelKeyPreview(int Key, QAbstractButton* Ok, QAbstractButton* Cancel);

    void showEvent(QShowEvent* event) override;

private:
    friend class TDialogKeyPreview;
    int FHeadlineTag = 0;
};

// A button of a dialog's status panel, centred in its height; its place in the tab order is the
// order of creation (AlignPanelButtonsRight places it).
QPushButton* CreatePanelButton(QWidget* Panel, const char* Name, int Width);
// A named label that shows its text as plain text: Qt would take a text that looks like HTML for
// markup, and labels show names and messages from outside. Word-wrapped when asked.
QLabel* CreatePlainLabel(QWidget* Parent, const char* Name, bool WordWrap = false);
