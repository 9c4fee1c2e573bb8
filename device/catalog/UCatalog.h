#pragma once
#include "device/base/ULocations.h"
#include "device/catalog/UCatalogIndex.h"
#include "foundation/UXMLHelper.h"
#include "platform/DateTime.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <vector>

class TAbstractCatalogItem;
class TCatalogHardwareItem;
class TProduct;
class TSoftwareItem;
struct TVariableComponentDateSource;

// Template identifier -> whether the template fits a software version, ordered by identifier.
using TCompatibilityList = QMap<QString, bool>;
// Install-target name ("MapItems", "SoftwareComponents" ...) -> where such items may go.
using TInstallTargetStorages = QHash<QString, TInstallationStorage>;

// One loaded catalogue document ("Cat5.xml") and the questions asked of it: building items,
// products and device models by identifier, where items may be installed, and which items fit a
// product and installed software. Items keep their elements, and with them the document, alive.
//
// Loading happens before the object is shared. Afterwards every operation may be called from the
// user-interface thread and job workers at once: the document and its index are only read (the
// index makes its table of template references once, when first asked), and the group name kept
// for the next item is guarded.
class TCatalog {
public:
    // DateSource goes to the variable components it builds (nullptr: their archives have no date).
    explicit TCatalog(std::shared_ptr<const TVariableComponentDateSource> DateSource = nullptr);
    ~TCatalog();
    TCatalog(const TCatalog&) = delete;
    TCatalog& operator=(const TCatalog&) = delete;

    // Loads the file and reads its header. False when it does not parse (the object then holds an
    // empty version, time stamp 0 and no categories, and LoadError tells why) or when its header
    // cannot be read. A file larger than any catalogue (CatalogFile::MaxBytes) is not read at all
    // and counts as one that does not parse.
    bool LoadXMLFile(const QString& FileName);
    // "Error <code> loading XML-File in line <n>, position <n>:\n<reason>" (or the header's error)
    // after a failed load; empty otherwise.
    [[nodiscard]] QString LoadError() const { return FLoadError; }

    // The version text and time stamp of a catalogue file without keeping it. A file that does not
    // parse (or is larger than CatalogFile::MaxBytes) answers true with an empty version and
    // TimeStamp untouched; false only when reading raises an error.
    static bool GetCatalogVersionFromXML(const QString& FileName, QString& Version, TDateTime& TimeStamp);
    // "SDCard", "InternalFlash", "AsSoftware" (only when accepted), in any letter case; anything
    // else is isAnywhere.
    [[nodiscard]] static TInstallationStorage GetStorageFromString(const QString& StorageText, bool AcceptAsSoftware);

    [[nodiscard]] QString Version() const { return FVersion; }
    [[nodiscard]] TDateTime TimeStamp() const { return FTimeStamp; }
    // The catalogue archive's address, decrypted when the catalogue carries it encrypted.
    [[nodiscard]] QString DownloadURL() const { return FDownloadURL; }
    [[nodiscard]] TCatalogCategorySet AvailableCatalogCategory() const { return FAvailabelCatalogCategory; }

    // A new item of the class its element calls for, or nullptr for an identifier the catalogue
    // does not list (matched exactly, untrimmed). The item is returned even when it fails to load.
    [[nodiscard]] std::unique_ptr<TAbstractCatalogItem> BuildCatalogItem(const QString& Identifier) const;
    // Always a new object; empty when no device model has that hardware identifier.
    [[nodiscard]] std::unique_ptr<TCatalogHardwareItem> BuildHardwareItem(const QString& Identifier) const;
    // nullptr for an empty or unknown product identifier.
    [[nodiscard]] std::unique_ptr<TProduct> BuildProduct(const QString& Identifier) const;

    // Every template of the catalogue and whether it fits that software version (none fits 0.0.0).
    [[nodiscard]] TCompatibilityList BuildCompatibilityList(int SoftwareMajor, int SoftwareMinor,
                                                            int SoftwareRelease) const;
    // Identifiers of the items whose templates fit the software, then the product's software and
    // optional components. Duplicates are kept.
    [[nodiscard]] QStringList PopulateInstallableItems(const TSoftwareItem* SoftwareItem,
                                                       const TProduct* Product) const;
    // Whether the item fits the product and the software installed on the device (either may be
    // missing). Identifiers in the product's lists are compared ignoring letter case.
    [[nodiscard]] bool IsCatalogItemCompatible(const TAbstractCatalogItem* CatalogItem, const TProduct* Product,
                                               const TSoftwareItem* InstalledSoftware) const;

    // The storages of each install target: the defaults, overridden by the device model's target
    // set, overridden by the installed software's.
    [[nodiscard]] TInstallTargetStorages GetInstallTargetStorages(const TCatalogHardwareItem* Device,
                                                                  const TSoftwareItem* InstalledSoftware) const;
    // Where items of that install target may go; empty for a name no storage is known for.
    [[nodiscard]] TInstallationLocationSet GetAllowedInstallationLocations(const TCatalogHardwareItem* Device,
                                                                           const TSoftwareItem* InstalledSoftware,
                                                                           const QString& InstallTargetName) const;

private:
    [[nodiscard]] TXMLNode Wrap(pugi::xml_node Node) const;
    [[nodiscard]] TXMLNode DocumentNode() const;
    void ReadHeader();
    // Whether one of the item's templates fits that version number.
    [[nodiscard]] bool HasCompatibleTemplate(const TAbstractCatalogItem& Item, qint64 Version) const;
    [[nodiscard]] TCompatibilityList BuildCompatibilityList(qint64 Version) const;
    // The "name" of a group element, kept for the next item of the same group.
    [[nodiscard]] QString GroupName(pugi::xml_node Group) const;
    // Reads every item's element ahead (see FReadAhead).
    void ReadItemsAhead();

    const std::shared_ptr<const TVariableComponentDateSource> FDateSource;
    std::unique_ptr<TXMLHelper> FCatalog;
    TCatalogIndex FIndex;
    // For each identifier entry of the index that stands in a version element, what its item
    // element says and the name of the group around it: read when the catalogue is loaded, several
    // at once on a large one, and taken by every item built from it.
    struct TReadAhead;
    std::vector<TReadAhead> FReadAhead;
    QString FVersion;
    TDateTime FTimeStamp = 0;
    QString FDownloadURL;
    TCatalogCategorySet FAvailabelCatalogCategory;
    QString FLoadError;

    // The group of the item built last and its name: items are mostly built in document order,
    // and a group holds many, which then share one string.
    mutable std::mutex FGroupLock;
    mutable pugi::xml_node FLastGroup;
    mutable QString FLastGroupName;
};
