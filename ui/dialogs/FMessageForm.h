#pragma once
#include "foundation/UFormatText.h"
#include "ui/dialogs/FBaseTextDlg.h"

#include <functional>

class QAction;
class QCheckBox;
class QPushButton;
class TPictureBox;

// The message dialog: a heading, a body, an optional check box and OK. Shown modally, OK ends it
// with the modal result 1 and Escape (acCancel) with 2. It may also be shown without modality; OK
// then only fires OnOKPressed, and the owner closes the form.
class TMessageForm : public TFormTextDlg {
    Q_OBJECT
public:
    explicit TMessageForm(QWidget* Parent = nullptr);

    QPushButton* cxButtonOK = nullptr;
    QCheckBox* cxCheckBox = nullptr;
    TPictureBox* ImageLine = nullptr;
    QAction* acCancel = nullptr;
    // Fired when OK is clicked, with the form as sender.
    std::function<void(TMessageForm* Sender)> OnOKPressed;

protected:
    bool KeyPreview(int Key) override;
};

void ShowMessageDialog(QWidget* Owner, const QString& Heading, const QString& Format, const QList<TFormatArg>& Args);
void ShowMessageDialog(QWidget* Owner, const QString& Heading, const TDialogBody& Body);
// The heading goes to the heading label only; the window keeps the form's translated caption. The
// check box shows only with a caption that is not blank after trimming; Checked gives its first
// state and receives its last, shown or not.
void ShowMessageDialogWithCheckbox(QWidget* Owner, const QString& Heading, const QString& Format,
                                   const QList<TFormatArg>& Args, const QString& CheckboxCaption, bool& Checked);
void ShowMessageDialogWithCheckbox(QWidget* Owner, const QString& Heading, const TDialogBody& Body,
                                   const QString& CheckboxCaption, bool& Checked);

// What the user is told when nothing opened Target (a web address or a file): its heading, and a
// body naming Target so that it can be copied from the dialog and opened some other way.
struct TNotOpenedMessage {
    QString Heading;
    TDialogBody Body;
};
[[nodiscard]] TNotOpenedMessage NotOpenedMessage(const QString& Target);
// What the user is told when Address was not opened because it is no web address (http, https or
// "www." without blanks): the same heading, and a body naming Address.
[[nodiscard]] TNotOpenedMessage NotWebAddressMessage(const QString& Address);
