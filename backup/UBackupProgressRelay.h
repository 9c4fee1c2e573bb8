#pragma once
#include "foundation/UGuiInterfaces.h"

#include <QString>
#include <cstdint>

// The progress sink the engine is given for one operation. It forwards to the wizard's progress
// page while the wizard lives; once the wizard is gone (closed by force while a worker still runs)
// it drops every report and answers the last abort flag the page gave.
class TBackupProgressRelay : public IProgress, public IProgressInfo {
public:
    TBackupProgressRelay(IProgress* Progress, IProgressInfo* ProgressInfo)
        : FProgress(Progress), FProgressInfo(ProgressInfo) {}
    void Detach() {
        FProgress = nullptr;
        FProgressInfo = nullptr;
    }
    // Another sink takes over (the message that shows the work once its wizard is gone).
    void Attach(IProgress* Progress, IProgressInfo* ProgressInfo) {
        FProgress = Progress;
        FProgressInfo = ProgressInfo;
    }
    [[nodiscard]] bool IsAttachedTo(const IProgressInfo* ProgressInfo) const {
        return ProgressInfo && FProgressInfo == ProgressInfo;
    }
    // A cancel that ended the work before no longer counts.
    void ResetAborted() { FLastAborted = false; }
    void SetProgress(uint8_t PercentDone, bool& Aborted) override;
    void NextPartition() override;
    void SetInfoText(const QString& ProgressInfo, bool Append) override;
    [[nodiscard]] QString GetInfoText() const override;
    void SetErrorText(const QString& ProgressError) override;

private:
    IProgress* FProgress;
    IProgressInfo* FProgressInfo;
    bool FLastAborted = false;
};
