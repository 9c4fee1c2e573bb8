#pragma once
#include "foundation/UGuiInterfaces.h"
#include "gpx/model/UGpxFile.h"
#include "platform/UWorkerThread.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class IGpxDeviceAccess;

using TGpxFileList = std::vector<std::unique_ptr<TGpxFile>>;

// The user's documents folder with a trailing "/": the root below which the PC GPX folder lies,
// reached from it without following a link. Empty without a documents folder.
[[nodiscard]] QString GpxDocumentsFolder();

// Lists and opens the GPX files of the device's GPX folders (while a device with a product
// configuration is there) and of the PC GPX folder into a list of its own; files that do not load
// are left out. The manager takes the list over in the end handler, on the user-interface thread.
class TLoadGPXFilesThread : public TWorkerThread {
public:
    // FlashPath empty: no device files. SDPath empty: no current card. The device access outlives
    // the thread.
    TLoadGPXFilesThread(const IGpxDeviceAccess& Device, QString FlashPath, QString SDPath, QString PCImportFolder);

    // The files found; only once Execute has returned (in the end handler).
    [[nodiscard]] TGpxFileList TakeFiles() { return std::move(FGpxFiles); }

protected:
    void Execute() override;

private:
    void listDeviceFiles();
    void loadFiles(const QStringList& Paths, TAvailableOn Location);

    const IGpxDeviceAccess& FDevice;
    const QString FFlashPath;
    const QString FSDPath;
    const QString FPCImportFolder;
    TGpxFileList FGpxFiles;
};

// Reads the points of every track and route of one file that has not got them yet, reporting to
// the frame through synchronised calls. The frame owns it (a shared reference) and frees it.
//
// Its lock is re-entrant: the frame holds it while it waits for the thread, and the end handler,
// which takes it too, runs on the same thread inside that wait.
class TLoadGpxFileDetailsThread : public TWorkerThread, public IProgress {
public:
    using TPathEvent = std::function<void(TGeoPath* Sender)>;
    using TThreadEvent = std::function<void(TLoadGpxFileDetailsThread* Sender)>;

    void Lock() { FLock.lock(); }
    void UnLock() { FLock.unlock(); }

    // Set before Start; the file outlives the thread.
    void SetGpxFile(TGpxFile* Value) { FGpxFile = Value; }
    [[nodiscard]] TGpxFile* GpxFile() const { return FGpxFile; }
    // Receives the percent of the path being read, on the user-interface thread; its abort answer
    // is not used (the frame terminates the thread instead).
    void SetOnTrackProgress(IProgress* Value) { FOnTrackProgress = Value; }
    // Before a track is read, with the track (the frame gives it its profile speeds there).
    void SetOnNotifyNextTrack(TPathEvent Value) { FOnNotifyNextTrack = std::move(Value); }
    // After each path has been read.
    void SetOnNotifyFinishedTrack(TThreadEvent Value) { FOnNotifyFinishedTrack = std::move(Value); }
    // Not called by the thread: the frame calls it from its end handler when the run was not aborted.
    void SetOnNotifyFinishedFile(TThreadEvent Value) { FOnNotifyFinishedFile = std::move(Value); }
    [[nodiscard]] const TThreadEvent& OnNotifyFinishedFile() const { return FOnNotifyFinishedFile; }
    // The run was terminated before it ended.
    [[nodiscard]] bool Aborted() const { return FAborted.load(); }

    // IProgress, called on the thread by the path being read. Aborted answers whether the thread
    // has been terminated; the percent crosses into the user-interface thread only when it changed.
    void SetProgress(uint8_t PercentDone, bool& Aborted) override;
    void NextPartition() override;

protected:
    void Execute() override;

private:
    template <typename TPath> void loadPath(TPath& Path, bool NotifyNext);

    std::recursive_mutex FLock;
    TGpxFile* FGpxFile = nullptr;
    IProgress* FOnTrackProgress = nullptr;
    TPathEvent FOnNotifyNextTrack;
    TThreadEvent FOnNotifyFinishedTrack;
    TThreadEvent FOnNotifyFinishedFile;
    std::atomic<bool> FAborted{false};
    int FLastPercent = -1; // of the path being read; on the thread only
};
