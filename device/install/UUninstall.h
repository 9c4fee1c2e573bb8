#pragma once
#include "device/install/UDirectoryScanner.h"
#include "device/install/UFileItem.h"

#include <QList>
#include <QString>
#include <memory>

// Folder scans a rule set may use; either may be missing.
struct TUninstallScanners {
    IDirectoryScanner* Device = nullptr; // the connected device object's scan; nullptr without a device object
    IDirectoryScanner* Drive = nullptr;  // the job's copy of the current drive; nullptr without one
};

// The uninstall rules of one catalogue item: which files to delete, which of those to keep, and
// which folders to remove once empty. The four storage roots (native folders) are filled in by the
// job that uses the rules, just before use.
class TUninstall {
public:
    TUninstall() = default;
    TUninstall(const TUninstall&) = delete;
    TUninstall& operator=(const TUninstall&) = delete;
    TUninstall(TUninstall&&) noexcept = default;
    TUninstall& operator=(TUninstall&&) noexcept = default;
    [[nodiscard]] std::unique_ptr<TUninstall> Clone() const;
    // Node is an "Uninstall" element: its "DeleteFiles", "KeepFiles" and "DeleteEmptyDirectories"
    // children, any of which may be missing.
    void LoadFromXML(const TXMLNode& Node);
    // The same, given the element itself (a null one adds nothing).
    void LoadFromElement(pugi::xml_node Element);

    [[nodiscard]] const TFileItemList& DeleteFiles() const { return FDeleteFiles; }
    [[nodiscard]] const TFileItemList& KeepFiles() const { return FKeepFiles; }
    [[nodiscard]] const TDirectoryItemList& DeleteEmptyDirs() const { return FDeleteEmptyDirs; }
    TFileItemList& DeleteFiles() { return FDeleteFiles; }
    TFileItemList& KeepFiles() { return FKeepFiles; }
    TDirectoryItemList& DeleteEmptyDirs() { return FDeleteEmptyDirs; }
    // Whether any of the three lists holds an entry.
    [[nodiscard]] bool HasEntries() const;
    // No entries and no storage roots: as a new rule set is.
    [[nodiscard]] bool IsEmpty() const;

    [[nodiscard]] QString AnyWherePath() const { return FAnywherePath; }
    [[nodiscard]] QString SDCardPath() const { return FSDCardPath; }
    [[nodiscard]] QString SoftwarePath() const { return FSoftwarePath; }
    [[nodiscard]] QString InternalFlashPath() const { return FInternalFlashPath; }
    void SetAnyWherePath(const QString& Path) { FAnywherePath = Path; }
    void SetSDCardPath(const QString& Path) { FSDCardPath = Path; }
    void SetSoftwarePath(const QString& Path) { FSoftwarePath = Path; }
    void SetInternalFlashPath(const QString& Path) { FInternalFlashPath = Path; }

    // Lists the files the delete rules find, minus those a keep rule covers, with their sizes.
    // The device scan is used when a device object is given and either remote is set or the
    // Anywhere root is the flash root; otherwise the drive's scan; with neither, nothing is listed.
    // Always answers 0.
    int GetFilesToDelete(QList<TScannedFile>& FileList, bool remote, bool ignoreAsSoftware,
                         const TUninstallScanners& Scanners) const;

private:
    [[nodiscard]] QString RootOf(const TDirectoryItem& Item) const;

    TFileItemList FDeleteFiles;
    TFileItemList FKeepFiles;
    TDirectoryItemList FDeleteEmptyDirs;
    QString FAnywherePath;
    QString FSDCardPath;
    QString FSoftwarePath;
    QString FInternalFlashPath;
};

// The uninstall rules' own wildcard: "*" stands for any run of characters (also none), every other
// character, "?" included, for itself; ASCII letters match in either case. The mask must cover the
// whole name; an empty mask matches nothing.
[[nodiscard]] bool MatchesUninstallMask(const QString& Name, const QString& Mask);
