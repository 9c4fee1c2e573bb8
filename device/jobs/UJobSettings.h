#pragma once
#include "device/base/UInstallation.h"
#include "foundation/UInternetInterface.h"

#include <QHash>
#include <QString>
#include <memory>

class ICatalogController;
class TDevice;
class TRemovableDrive;

// The settings of each kind of job: what its worker works with, and what the job keeps for whoever
// reads it once it has ended. They are fixed when the job is made.

// What the install, delete and move workers share.
struct TDeviceJobSettings {
    // The connected device; the job and its worker keep the object, whatever becomes of the device.
    std::shared_ptr<TDevice> Device;
    // A copy of the current drive (never the drive list's own object).
    std::shared_ptr<TRemovableDrive> RemovableDrive;
    // Not owned; it outlives every job.
    ICatalogController* CatalogController = nullptr;
};

struct TInstallJobSettings : TDeviceJobSettings {
    TAbstractCatalogItem* InstallItem = nullptr;
    // The item's strategy.
    std::shared_ptr<IItemInstallation> ItemInstallation;
    // Installation path of the device software installed now, or empty.
    QString SoftwareInstallationPath;
    // mtlPDA (the flash) or mtlExtSD (an SD card).
    TMediumTypeLocation InstallationTarget = mtlPDA;
    // The root to install into.
    QString InstallationPath;
    // The target medium's installer: the device's or the drive copy's. Not owned.
    IInstaller* DeviceInstaller = nullptr;
    // The announcers installed before a software item is installed, to be installed again after it;
    // only the job keeps them.
    TCatalogItemList PreviouslyInstalledAnnouncers;
};

struct TDeleteJobSettings : TDeviceJobSettings {
    TAbstractCatalogItem* DeleteItem = nullptr;
    std::shared_ptr<IItemInstallation> ItemInstallation;
    QString SoftwareInstallationPath;
    // The medium's root.
    QString TargetPath;
    IInstaller* DeviceInstaller = nullptr;
    // mtlPDA, mtlExtSD or mtlHDD (the item's packages on the PC).
    TMediumTypeLocation DeleteTarget = mtlPDA;
};

struct TMoveJobSettings : TDeviceJobSettings {
    TAbstractCatalogItem* MoveItem = nullptr;
    // Roots of the two media.
    QString SourceDir;
    QString TargetDir;
    // mtlPDA and mtlExtSD in either order.
    TMediumTypeLocation SourceLocation = mtlWeb;
    TMediumTypeLocation TargetLocation = mtlWeb;
    // The source medium's installer, which moves the files, and both media's file access. Not owned.
    IInstaller* SourceInstaller = nullptr;
    IFileOperation* SourceFileOperation = nullptr;
    IFileOperation* TargetFileOperation = nullptr;
};

struct TDownloadJobSettings {
    TCatalogItemList DownloadItems;
    // The folder on the PC.
    QString DestinationPath;
    // A package already in the folder is kept (and recorded) instead of fetched again.
    bool SkipExistingFiles = false;
    // The account an item's server wants, sent with that item's request only.
    QHash<const TAbstractCatalogItem*, TInternetCredentials> Credentials;
    // The HTTP client's services the packages are fetched through.
    TInternetServices Internet;
};
