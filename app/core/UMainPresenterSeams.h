#pragma once
#include "app/core/UMainDialogFaces.h"
#include "app/core/UMainViewFaces.h"
#include "device/catalog/UCatalogItem.h"
#include "ui/dialogs/UOSUpdateWindow.h"
#include "ui/faces/UViewInterfaces.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class IPresenterSettings;
class TRemovableDrives;
class TSoftwareItem;
class QWidget;
class IAddressProbe;
struct TInternetServices;

// The places where the main presenter reaches the windows, dialogs and engines built beside it.
// Each is an interface with a default that does nothing (or answers "none"), so the presenter runs
// whole before every part of it exists and tests hand in fakes. Everything is called on the
// user-interface thread.

// Makes and knows the main window. The faces it answers stay valid until the program ends.
class IMainWindowFactory {
public:
    virtual ~IMainWindowFactory() = default;
    [[nodiscard]] virtual bool Exists() const = 0;
    [[nodiscard]] virtual bool IsHidden() const = 0;
    // Creates the window as the application's main window; every face is set.
    virtual TMainViewFaces Create() = 0;
    virtual void Hide() = 0;
    // The window as the owner of dialogs; nullptr while there is none.
    [[nodiscard]] virtual QWidget* Window() const = 0;
};

// The splash screen, the welcome dialog and the theft-protection check.
class IStartScreens {
public:
    virtual ~IStartScreens() = default;
    // Shows the splash screen unless the command line suppresses it.
    virtual void ShowSplash() = 0;
    virtual void SplashInformation(const QString& Text) = 0;
    virtual void SplashFadeOut() = 0;
    // Shows the welcome page modally over Owner (cancel not offered).
    virtual void ShowWelcome(QWidget* Owner, TSoftwareItem* InstalledSoftware) = 0;
    [[nodiscard]] virtual bool SupportsTheftProt() = 0;
};

// The firmware-update window while one is open (what the device events ask of it).
class IFirmwareUpdateWindow {
public:
    virtual ~IFirmwareUpdateWindow() = default;
    [[nodiscard]] virtual QString UUID() const = 0;
    [[nodiscard]] virtual QString Identifier() const = 0;
    [[nodiscard]] virtual bool ContainsSoftware() const = 0;
    virtual void OSUpdateSuccessful() = 0;
    // Shows the success text, enables the close button and repaints.
    virtual void ShowSuccess() = 0;
};

// Program, catalogue and device-software updates, breaking-update records and firmware updates.
class IProgramUpdates {
public:
    virtual ~IProgramUpdates() = default;
    // True when an installer was started and the application told to terminate.
    virtual bool CheckSoftwareUpdate(bool Silent) = 0;
    [[nodiscard]] virtual bool IsCatalogUpdateNeeded() = 0;
    virtual void UpdateCatalog() = 0;
    virtual void CheckDeviceAndSoftware() = 0;
    virtual void OfferNavigatorSoftwareUpdate() = 0;
    virtual void UpdateBreakingFromDevice() = 0;
    virtual void CleanBreakingEntriesOfLocalItems() = 0;
    virtual void CleanBreakingEntriesOfIdentifiers(const QStringList& Identifiers) = 0;
    // Appends the identifiers the breaking-update file lists for the item class; false without any.
    virtual bool ReadBreakingSection(TCatalogItemClass ItemClass, QStringList& Identifiers) = 0;
    // The open firmware-update window, nullptr when none is open.
    [[nodiscard]] virtual IFirmwareUpdateWindow* FirmwareUpdateWindow() = 0;
    virtual void FreeFirmwareUpdateWindow() = 0;
    virtual void StartFirmwareUpdateTimer() = 0;
    virtual void StopFirmwareUpdateTimer() = 0;
    virtual void DeleteFirmwarePackage(const QString& Identifier) = 0;
    // What install requests and job events hand over; by default nothing happens.
    // The selection is one stand-alone firmware update.
    virtual void StartFirmwareUpdate(TAbstractCatalogItem* Item);
    // Notes a breaking device-software item in the device's breaking-update file.
    virtual void RecordBreakingUpdate(TAbstractCatalogItem* Item);
    // Offers the firmware update an installed software item carries.
    virtual void OfferFirmwareUpdateOfSoftware(TAbstractCatalogItem* Item);
    // The same with where the item was installed; by default the call above.
    virtual void OfferFirmwareUpdateOfSoftware(TAbstractCatalogItem* Item, const QString& InstallationPath,
                                               TMediumTypeLocation Medium);
};

// The plug-in host object and the plug-in list.
class IPluginHosting {
public:
    virtual ~IPluginHosting() = default;
    // Creates the host object.
    virtual void CreateHost() = 0;
    // Builds the plug-in list and menu anew.
    virtual void RefreshPluginList() = 0;
    virtual void ReleaseHost() = 0;
    // Frees the plug-in registry.
    virtual void ReleasePluginManager() = 0;
};

// The newest-maps offer, the map-report upload and the message shown after a resume.
class INewestMapsAndReports {
public:
    virtual ~INewestMapsAndReports() = default;
    virtual void UploadMapReports() = 0;
    virtual void CloseResumeMessage() = 0;
    // Frees the newest-maps list and object.
    virtual void Release() = 0;
    // A download ended: the newest-maps offer's part (its result shown once its downloads ended).
    // By default nothing happens.
    virtual void NewestMapsDownloadFinished(TAbstractCatalogItem* Item, int LastError);
    // The user asked for the newest maps of the connected device; by default nothing happens.
    virtual void OfferNewestMaps();
    // The alert telling how the newest-maps downloads ended (nothing for 0); by default none.
    virtual void ShowNewestMapsResult(int Code);
    // The computer is about to sleep: the device is forgotten at once; by default nothing happens.
    virtual void APMSuspendDetected();
    // The computer woke up: a short message asks to reconnect; by default nothing happens.
    virtual void APMResumeDetected();
    virtual void ShowResumeMessage();
};

// The backup manager's requests and the settings events it handles.
class IBackupRequests {
public:
    virtual ~IBackupRequests() = default;
    virtual void RequestDeviceBackup() = 0;
    virtual void RequestDeviceRestore() = 0;
    virtual void RequestDeleteBackupSets() = 0;
    virtual void DownloadDirChanged(IPresenterSettings* Sender, const QString& OldPath, const QString& NewPath) = 0;
    virtual void SearchPathsChanged(IPresenterSettings* Sender, const QStringList& NewPaths) = 0;
};

// The GPX manager frame, made on first use.
class IGpxManagerFrame {
public:
    virtual ~IGpxManagerFrame() = default;
    [[nodiscard]] virtual bool Exists() const = 0;
    [[nodiscard]] virtual bool Visible() const = 0;
    virtual void SetGpxManagerVisible(bool Visible) = 0;
    // The frame has listed its files once; from then on it lists them again on its own device
    // events only.
    [[nodiscard]] virtual bool Initialized() const = 0;
    virtual void InitializeGpxManager() = 0;
    // A frame that has listed its files lists them again for the media current now (a command
    // that holds it puts that off until it ends); by default nothing happens.
    virtual void ListCurrentMedia();
    // Detaches the frame from the state subject.
    virtual void Detach() = 0;
    virtual void KillLoadTrackDetailThread() = 0;
    // Frees the frame.
    virtual void Release() = 0;
    // The transfers of the frame's selected files, reached from the install, remove and move
    // requests while the frame is visible. By default nothing happens.
    virtual void InstallGpxFiles(TDORequestTarget RequestedTarget);
    virtual void DeleteGpxFiles(TDORequestTarget RequestedTarget);
    virtual void MoveSelectedGpxFiles(TDORequestTarget RequestedTarget);
    // The frame exists, is visible and has selected files on Target; by default false.
    [[nodiscard]] virtual bool TargetExists(TAvailableOn Target) const;
    // Some of the frame's selected files cannot be installed, or moved; by default false.
    [[nodiscard]] virtual bool SelectionHasFilesNotToInstall();
    [[nodiscard]] virtual bool SelectionHasFilesNotToMove();
};

// The enabling of the actions after a selection change.
class IAllowedActions {
public:
    virtual ~IAllowedActions() = default;
    virtual void UpdateAllowedActions(const QStringList& Selection) = 0;
    // Enables the commands for the action-flag word (the GPX manager's state changes hand in their
    // own word), then the selection warnings follow; by default nothing happens.
    virtual void ApplyAllowedActions(quint32 Flags);
    virtual void UpdateSelectionWarnings();
};

// Every seam; TMainPresenterSeams::Defaults() fills each with its default.
struct TMainPresenterSeams {
    std::shared_ptr<IMainWindowFactory> WindowFactory;
    std::shared_ptr<IMainDialogs> Dialogs;
    std::shared_ptr<IStartScreens> StartScreens;
    // Not set: the presenter's own program, catalogue and firmware updates.
    std::shared_ptr<IProgramUpdates> Updates;
    // Not set: the presenter's own plug-in side.
    std::shared_ptr<IPluginHosting> Plugins;
    // Not set: the presenter's own newest maps, map reports and resume message.
    std::shared_ptr<INewestMapsAndReports> NewestMaps;
    // Not set: the presenter's own backup requests.
    std::shared_ptr<IBackupRequests> Backup;
    // Not set: the presenter's own GPX transfers.
    std::shared_ptr<IGpxManagerFrame> GpxManager;
    // Not set: the presenter's own allowed actions.
    std::shared_ptr<IAllowedActions> AllowedActions;
    std::shared_ptr<IAddressProbe> AddressProbe;
    // Makes the firmware-update window; by default none is made (nullptr).
    TOSUpdateWindowFactory OSUpdateWindowFactory;

    // Fills every seam not set with its default; the drive dialog lists Drives, the address probe
    // asks through Internet.
    void FillDefaults(TRemovableDrives* Drives, const TInternetServices& Internet);
};

// Whether a failed download's address answers at all.
class IAddressProbe {
public:
    virtual ~IAddressProbe() = default;
    // The default asks the server.
    [[nodiscard]] virtual bool CheckURLExists(const QString& URL) = 0;
};
