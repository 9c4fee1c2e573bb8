#pragma once
#include "foundation/UGuiInterfaces.h"

#include <QString>
#include <memory>

class TMessageForm;

// The message that a backup stopped without its wizard (the device went) or was left by an earlier
// run, shown while its incomplete copy is removed from this computer: the heading, what happened
// and, below it, the removal's progress as running work. Its OK stays disabled (and Escape and the
// close box do nothing) until Finish gives the final text, which says what is left; then OK closes
// it. One window from the stop to the end, so no later message can come under or over it. It is
// the removal's progress sink and never asks the removal to stop.
class TBackupRemovalMessage : public IProgress, public IProgressInfo {
public:
    TBackupRemovalMessage(const QString& Heading, const QString& Text);
    ~TBackupRemovalMessage() override;
    TBackupRemovalMessage(const TBackupRemovalMessage&) = delete;
    TBackupRemovalMessage& operator=(const TBackupRemovalMessage&) = delete;

    // Shows the message modally; returns once the user closed it after Finish.
    void Show();
    // The work has ended: Heading and Text replace what was shown, the progress goes, OK is enabled.
    void Finish(const QString& Heading, const QString& Text);
    [[nodiscard]] bool Finished() const { return FFinished; }
    [[nodiscard]] TMessageForm& Form() const;

    // IProgress, IProgressInfo: the progress line under the text.
    void SetProgress(uint8_t PercentDone, bool& Aborted) override;
    void NextPartition() override {}
    void SetInfoText(const QString& ProgressInfo, bool Append) override;
    [[nodiscard]] QString GetInfoText() const override { return FInfo; }
    // A failure of the stopped work is not the user's news here: the final text says what is left.
    void SetErrorText(const QString&) override {}

private:
    void ShowBody();

    class TForm;
    std::unique_ptr<TForm> FForm;
    QString FText;
    QString FInfo;
    bool FFinished = false;
};
