#pragma once
#include <QString>
#include <functional>
#include <memory>

class IProgress;

// What a removable drive asks of the connected device: where its storages are, whether it is
// still connected, its progress sink, and its own file operations for deletions through it. The
// device object implements it; tests use fakes.
class IDriveDevice {
public:
    virtual ~IDriveDevice() = default;
    [[nodiscard]] virtual bool IsConnected() const = 0;
    // Roots with a trailing "/"; the flash path is empty until the device took its model data.
    [[nodiscard]] virtual QString GetInternalFlashPath() const = 0;
    [[nodiscard]] virtual QString GetSDCardPath() const = 0;
    // Root of the installed navigation software (the flash or the SD-card root).
    [[nodiscard]] virtual QString GetSubstDirSoftware() const = 0;
    // The progress sink of the running device operation, or nullptr.
    [[nodiscard]] virtual IProgress* GetOnDeviceProgress() const = 0;

    [[nodiscard]] virtual int GetLastError() const = 0;
    virtual void SetLastError(int LastError) = 0;
    virtual void SetProgressCancel(bool ProgressCancel) = 0;
    // Passes PercentDone to the progress sink; 1223 when the sink asks to stop, else 0.
    [[nodiscard]] virtual int UpdateProgress(const QString& SourceFileName, int CurrentFileNumber, int TotalFiles,
                                             int PercentDone, bool ProgressCancelled) = 0;
    [[nodiscard]] virtual int DeleteFile(const QString& FileName) = 0;
    // Moves FileName (full path, lying in folder Dir) out of the way and lists it in the flash
    // drive's cleanup file; on failure LastError holds the Windows error.
    virtual bool RenameSharedFile(const QString& FileName, const QString& Dir) = 0;
    virtual bool RemoveDirectory(const QString& DirName) = 0;
};

// Answers the connected device (nullptr when there is none); the state subject registers it.
using TDriveDeviceProvider = std::function<std::shared_ptr<IDriveDevice>()>;
