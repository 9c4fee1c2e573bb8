#pragma once
#include "app/core/UMainPresenterSeams.h"
#include "device/base/UInstallation.h"

#include <QPointer>
#include <QString>
#include <memory>

class IMainPresenterCore;
class IPresenterMain;
class TForegroundWorkCount;
class TMainActionFlags;
struct TMainUpdateState;
class TMainInstallRequests;
class TStandAloneOSUpdateItem;
struct TMainPresenterContext;

// The timer's interval for a time-out in seconds, computed in 64 bits and clamped to what a
// timer takes (0 .. INT_MAX milliseconds).
[[nodiscard]] int TimeoutMilliseconds(int Seconds);

// The main presenter's firmware updates of the device. They run in the foreground, never through
// the job queues, and only while both queues are empty: the package is downloaded and copied onto
// the flash under progress windows, then a window without modality asks the user to let the device
// update itself and waits, with a timer, until the same device is connected again.
//
// The window is reached through a guarded reference: it is released after the current event, and
// whatever frees it (its owner going) leaves no dangling reference. User-interface thread only.
class TMainFirmwareUpdate {
public:
    TMainFirmwareUpdate(IMainPresenterCore& Core, IPresenterMain& Main, TMainUpdateState& UpdateState,
                        TForegroundWorkCount& ForegroundWork, TMainActionFlags& Flags, TMainInstallRequests& Install,
                        TMainPresenterContext& Context);
    ~TMainFirmwareUpdate();
    TMainFirmwareUpdate(const TMainFirmwareUpdate&) = delete;
    TMainFirmwareUpdate& operator=(const TMainFirmwareUpdate&) = delete;

    // A stand-alone firmware item chosen for installation; does nothing while foreground work runs.
    void StartFirmwareUpdate(TAbstractCatalogItem* Item);
    // A device software item carrying firmware was installed with 0 onto InstallationPath.
    void OfferFirmwareUpdateOfSoftware(TAbstractCatalogItem* Software, const QString& InstallationPath,
                                       TMediumTypeLocation Medium);
    // The items Item needs from the web, fetched in the foreground; true when there are none.
    bool DownloadFirmwarePackages(TAbstractCatalogItem* Item);
    // Fetches each item's package into Folder in order, under one progress window; true when all
    // arrived. Without an internet connection the window closes at once and false is returned.
    bool DownloadPackagesInForeground(const TCatalogItemList& Items, const QString& Folder);
    // Copies the package onto the flash under a progress window; 0 or the error.
    int InstallFirmwarePackage(TAbstractCatalogItem* Item);

    // The window while one is open.
    [[nodiscard]] IFirmwareUpdateWindow* FirmwareUpdateWindow();
    void FreeFirmwareUpdateWindow();
    // The wait for the device: OSUpdateTimeoutSeconds, then the window shows its failure text.
    void StartFirmwareUpdateTimer();
    void StopFirmwareUpdateTimer();
    void FirmwareUpdateTimeout();
    // The window's OK.
    void FirmwareUpdateFinished();
    // Deletes the item's package in the download folder and forgets the PC copies.
    void DeleteFirmwarePackage(const QString& Identifier);

private:
    class TWindowFace;
    // Makes, fills and shows the window; false when none is made.
    void OpenWindow(const TOSUpdateValues& Values);
    [[nodiscard]] bool AskToUpdate() const;
    // Releases the window after the current event.
    void ReleaseWindow();

    IMainPresenterCore& FCore;
    IPresenterMain& FMain;
    TMainUpdateState& FUpdateState;
    TForegroundWorkCount& FForegroundWork;
    TMainActionFlags& FFlags;
    TMainInstallRequests& FInstall;
    TMainPresenterContext& FContext;
    IOSUpdateWindow* FOSUpdateForm = nullptr;
    QPointer<QWidget> FOSUpdateWidget;
    std::unique_ptr<TWindowFace> FFace;
};
