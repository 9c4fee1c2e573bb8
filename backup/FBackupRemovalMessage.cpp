/*
 * A progress sink that shows a fixed text and, two lines below it, the latest progress line,
 * rebuilding the body through ShowBody after every change. Its form refuses done until Finish
 * clears Running, unless modal runs are being refused. After Finish, SetInfoText returns at once,
 * so the final text stays as given.
 */
#include "backup/FBackupRemovalMessage.h"

#include "foundation/widgets/UModalRunner.h"
#include "ui/dialogs/FMessageForm.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>

// The message form that cannot be closed while the work it tells of still runs.
class TBackupRemovalMessage::TForm : public TMessageForm {
public:
    using TMessageForm::TMessageForm;
    // Cleared only by Finish; while it is true, done ignores OK, Escape and the close box.
    bool Running = true;
    void done(int Result) override {
        // The program on its way out may still end it.
        if (Running && !AreModalRunsRefused())
            return;
        TMessageForm::done(Result);
    }
};

TBackupRemovalMessage::TBackupRemovalMessage(const QString& Heading, const QString& Text)
    : FForm(std::make_unique<TForm>()), FText(Text) {
    FForm->cxCheckBox->hide();
    FForm->SetHeadline(Heading);
    FForm->cxButtonOK->setEnabled(false);
    FForm->acCancel->setEnabled(false);
    ShowBody();
}

TBackupRemovalMessage::~TBackupRemovalMessage() = default;

TMessageForm& TBackupRemovalMessage::Form() const {
    return *FForm;
}

void TBackupRemovalMessage::Show() {
    (void)RunModal(*FForm);
}

void TBackupRemovalMessage::Finish(const QString& Heading, const QString& Text) {
    FFinished = true;
    FForm->Running = false;
    FText = Text;
    FInfo.clear();
    FForm->SetHeadline(Heading);
    ShowBody();
    FForm->cxButtonOK->setEnabled(true);
    FForm->acCancel->setEnabled(true);
    FForm->cxButtonOK->setFocus();
}

// The percentage is ignored and Aborted always comes back false, so the removal is never asked to
// stop.
void TBackupRemovalMessage::SetProgress(uint8_t, bool& Aborted) {
    Aborted = false;
}

void TBackupRemovalMessage::SetInfoText(const QString& ProgressInfo, bool Append) {
    if (FFinished)
        return;
    // Append adds to the current line, so "a" followed by an appended "b" gives "ab"; otherwise
    // the line is replaced.
    FInfo = Append ? FInfo + ProgressInfo : ProgressInfo;
    ShowBody();
}

void TBackupRemovalMessage::ShowBody() {
    FForm->SetPlainText(FInfo.isEmpty() ? FText : FText + QStringLiteral("\n\n") + FInfo);
}
