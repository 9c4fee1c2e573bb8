#pragma once
#include "app/core/UMainDialogFaces.h"
#include "foundation/UInternetSettings.h"

class TRemovableDrives;

// The program's dialogs: the message and question routines of the dialog module and the
// drive-selection dialog over the drive list, shown through the one modal runner.
class TMainDialogs : public IMainDialogs {
public:
    // Drives: the list the drive dialog shows (nullptr: no drive is ever chosen); it outlives this.
    // Opener opens the consent question's link (not set: the desktop's handler).
    explicit TMainDialogs(TRemovableDrives* Drives = nullptr, TURLOpener Opener = {})
        : FDrives(Drives), FOpener(std::move(Opener)) {}

    void ShowMessage(QWidget* Owner, const QString& Title, const QString& Text) override;
    void ShowMessageWithCheckbox(QWidget* Owner, const QString& Title, const QString& Text,
                                 const QString& CheckboxCaption, bool& Checked) override;
    bool ShowYesNoQuestionWithCheckbox(const QString& Title, const QString& Text, const QString& YesCaption,
                                       const QString& NoCaption, const QString& CheckboxCaption,
                                       bool& Checked) override;
    TRemovableDrive* SelectRemovableDrive(bool ShowVersionDLLOnly) override;
    bool ShowYesNoQuestion(const QString& Title, const QString& Text, const QString& YesCaption,
                           const QString& NoCaption) override;
    TInstallationTarget ShowConfirmInstallation(const TInstallationConfirmation& Confirmation) override;
    bool ShowMemoryPreview(TMemoryPreviewType Type, qint64 CurrentUsed, qint64 CurrentFree, qint64 PreviewUsed,
                           qint64 PreviewFree, bool EnableOk) override;
    bool ShowLinkedConsentQuestion(const QString& Heading, const TDialogBody& Body, const QString& YesCaption,
                                   const QString& NoCaption, const QString& CheckboxCaption, bool& Checked,
                                   const QString& LinkCaption, const QString& LinkTarget) override;
    bool ShowConfirmDelete(const TDeleteConfirmation& Confirmation, TDeleteTargets& Targets) override;

private:
    TRemovableDrives* FDrives;
    TURLOpener FOpener;
};
