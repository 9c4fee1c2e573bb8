/*
 * Keeps the backup and training-manager flags and pushes each change to the actions view in the
 * same call, so the stored flag and the enabled command agree.
 */
#include "app/core/UMainActionFlags.h"

#include "app/core/UMainViews.h"

TMainActionFlags::TMainActionFlags(const TMainViews& Views, std::function<bool()> IsBackupAllowed)
    : FViews(Views), FIsBackupAllowed(std::move(IsBackupAllowed)) {}

void TMainActionFlags::RefreshBackupManagerAllowed() {
    FBackupManagerAllowed = FIsBackupAllowed();
    FViews.FActionsView->AllowBackupManager(FBackupManagerAllowed);
}

void TMainActionFlags::AllowTrainingManager(bool Allowed) {
    FTrainingManagerAllowed = Allowed;
    FViews.FActionsView->AllowTrainingManager(Allowed);
}
