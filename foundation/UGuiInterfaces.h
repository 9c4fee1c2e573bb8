#pragma once
#include <QString>
#include <cstdint>

// Progress of long work flows through these three small interfaces. Implementers that are called
// from worker threads say so themselves and marshal to the user-interface thread where needed.

// Progress sink: percent of the current work (0..100); Aborted comes back true when the owner
// wants the work stopped, and the caller then stops as soon as it can.
class IProgress {
public:
    virtual ~IProgress() = default;
    virtual void SetProgress(uint8_t PercentDone, bool& Aborted) = 0;
    // The work moves on to its next part; meaningful for partitioned progress only.
    virtual void NextPartition() = 0;
};

// Information-text sink of long work (the text may be RTF).
class IProgressInfo {
public:
    virtual ~IProgressInfo() = default;
    virtual void SetInfoText(const QString& ProgressInfo, bool Append) = 0;
    [[nodiscard]] virtual QString GetInfoText() const = 0;
    // The text to show when the work ends.
    virtual void SetErrorText(const QString& ProgressError) = 0;
};

// Progress split into equal partitions and forwarded as one overall percentage to a handler.
class IProgressController : public IProgress {
public:
    virtual void SetPartitionCount(uint32_t PartitionCount) = 0;
    [[nodiscard]] virtual uint32_t GetPartitionCount() const = 0;
    // The handler is not owned; it outlives the work it watches (nullptr: no sink).
    virtual void SetProgressHandler(IProgress* ProgressHandler) = 0;
};
