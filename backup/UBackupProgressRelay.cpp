/*
 * Forwards engine progress to whichever page is attached, and drops reports while it is detached.
 */
#include "backup/UBackupProgressRelay.h"

void TBackupProgressRelay::SetProgress(uint8_t PercentDone, bool& Aborted) {
    if (!FProgress) {
        // When detached, the worker still sees a cancel that the page gave before it went.
        Aborted = FLastAborted;
        return;
    }
    FProgress->SetProgress(PercentDone, Aborted);
    // Kept so it can be answered once the page is detached.
    FLastAborted = Aborted;
}

void TBackupProgressRelay::NextPartition() {
    if (FProgress)
        FProgress->NextPartition();
}

void TBackupProgressRelay::SetInfoText(const QString& ProgressInfo, bool Append) {
    if (FProgressInfo)
        FProgressInfo->SetInfoText(ProgressInfo, Append);
}

QString TBackupProgressRelay::GetInfoText() const {
    return FProgressInfo ? FProgressInfo->GetInfoText() : QString();
}

void TBackupProgressRelay::SetErrorText(const QString& ProgressError) {
    if (FProgressInfo)
        FProgressInfo->SetErrorText(ProgressError);
}
