#pragma once
#include "device/base/ULocations.h"
#include "device/base/UPathList.h"
#include "platform/WinErrors.h"

#include <QDir>
#include <QIODevice>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class IProgress;
class TAbstractCatalogItem;
class TCatalogHardwareItem;
class TCatalogItems;
class TProduct;
class TUninstall;

// Everything the program does to a storage goes through these two interfaces. Every removable
// drive object owns one implementation of each for its drive; the device object forwards both to
// those of its flash drive. Results are Windows codes (0 success).

// Plain file access on a storage; paths are full native paths.
class IFileOperation {
public:
    virtual ~IFileOperation() = default;
    [[nodiscard]] virtual int DeleteFile(const QString& FileName) = 0;
    // Renames or moves; an existing target is not replaced.
    [[nodiscard]] virtual int MoveFile(const QString& OldFileName, const QString& NewFileName) = 0;
    // Stream is reset first; on success it is the opened file at position 0, owned by the caller.
    [[nodiscard]] virtual int ReadFile(const QString& FileName, std::unique_ptr<QIODevice>& Stream,
                                       IProgress* Progress) = 0;
    [[nodiscard]] virtual int WriteFile(const QString& FileName, QIODevice& Stream, IProgress* Progress) = 0;
    // WriteFile for a copy that keeps times: where the implementation knows the times of the file
    // Stream was opened on, the new file gets them before it takes its name and TimesKept is true;
    // otherwise this is WriteFile and the caller sets the times itself.
    [[nodiscard]] virtual int WriteFileKeepingTimes(const QString& FileName, QIODevice& Stream, bool& TimesKept) {
        TimesKept = false;
        return WriteFile(FileName, Stream, nullptr);
    }
    // True when WriteFile itself replaces a file without its owner write bit while the copy on
    // this thread asks for that (a restore), so the caller need not look at the target first.
    [[nodiscard]] virtual bool ReplacesReadOnly() const { return false; }
    [[nodiscard]] virtual int ForceDirectories(const QString& RootDir, const QString& DirName) = 0;
    // Removes Folder when it is empty; 0, or a code (145 for a folder that is not empty). This
    // default works on the full path; a drive's own removes below its root and answers 21 when the
    // drive is gone.
    [[nodiscard]] virtual int RemoveEmptyFolder(const QString& Folder) {
        return QDir().rmdir(Folder) ? WinError::Success : WinError::DirNotEmpty;
    }
    [[nodiscard]] virtual bool DirectoryExists(const QString& Dir) = 0;
    [[nodiscard]] virtual bool FileExists(const QString& FileName) = 0;
    // 0 when the file does not exist or cannot be read.
    [[nodiscard]] virtual int64_t GetFileSize(const QString& FileName) = 0;
};

// Installation of zip packages onto a storage and removal of items by their uninstall rules.
// AnywherePath is the root chosen for the item (a drive or the flash root, with a trailing "/").
class IInstaller {
public:
    virtual ~IInstaller() = default;
    [[nodiscard]] virtual TMediumTypeLocation GetWorkingMediumTypeLocation() = 0;
    [[nodiscard]] virtual int Install(const QString& ZipFile, const QString& Password, const QString& AnywherePath,
                                      bool RelativePaths) = 0;
    // -1 without rules.
    [[nodiscard]] virtual int Uninstall(const TUninstall* UninstallInformation, const QString& AnywherePath) = 0;
    [[nodiscard]] virtual int64_t GetFreeableSpace(const TUninstall* UninstallInformation, const QString& AnywherePath,
                                                   bool RelativePaths) = 0;
    // FileList receives the files with their sizes.
    [[nodiscard]] virtual int64_t GetTotalSizeToMove(const TUninstall* UninstallInformation, TPathList& FileList,
                                                     const QString& AnywherePath, bool RelativePaths,
                                                     bool ignoreAsSoftware) = 0;
    [[nodiscard]] virtual int Move(const TUninstall* UninstallInformation, const QString& AnywherePath,
                                   const QString& DestinationAnywherePath,
                                   IFileOperation* DestinationFileOperations) = 0;
};

// Items in the order they were selected; the list does not own them.
using TCatalogItemList = QList<TAbstractCatalogItem*>;

// Whether an item fits the connected device and its software; the catalogue controller supplies it.
using TCheckCompatibilityMethod = std::function<bool(const TAbstractCatalogItem* CatalogItem)>;

// How one kind of catalogue item is installed and removed, what stands in the way of installing
// it, what goes with it when it is removed and what must be installed with it. The lists belong to
// the caller; the operations only append to them.
class IItemInstallation {
public:
    virtual ~IItemInstallation() = default;
    // Installs the item's package with DiskInstaller below AnywherePath; 2 without a package.
    [[nodiscard]] virtual int Install(TAbstractCatalogItem* InstallItem, IInstaller& DiskInstaller,
                                      const QString& AnywherePath) = 0;
    [[nodiscard]] virtual int Uninstall(const TUninstall* UninstallInformation, IInstaller& DiskInstaller,
                                        const QString& AnywherePath) = 0;
    // Appends the installed items that must be removed before Item is installed.
    virtual bool IsInstallable(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                               TCatalogItemList* ConflictedItems) = 0;
    // Appends the installed items that are removed together with Item; true when it appended any.
    virtual bool GetDependendInstalledItems(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                                            TCatalogItemList* CleanUpItems) = 0;
    // Appends the items to install together with Item; true when it appended any.
    virtual bool GetDependendItemsToInstall(TAbstractCatalogItem* Item, const TCatalogItems* CatalogItems,
                                            const TProduct* Product, const TCatalogHardwareItem* CatalogHardwareItem,
                                            const TCheckCompatibilityMethod& CheckCompatibilityMethod,
                                            TCatalogItemList* DependentItems) = 0;
};
