#pragma once
#include "device/base/ULocations.h"
#include "foundation/UXMLHelper.h"
#include "platform/DateTime.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <mutex>

class TAbstractCatalogItem;
class TCatalogHardwareItem;
class TUninstall;

// The concrete class of a catalogue item, for selections that compare classes by identity.
enum TCatalogItemClass {
    cicSoftware,
    cicPatch,
    cicStandAloneOSUpdate,
    cicAnnouncer,
    cicComponent,
    cicVariableComponent,
    cicMap,
    cicASRMap,
    cicTour,
    cicPOI,
    cicKMLPOI
};

// One availability record: where a copy of the item is. The key's form depends on the location:
// the download or shop address (mtlWeb, mtlShop), the archive's full path (mtlHDD, mtlCDROM), the
// device medium's root as the hardware item names it, "\Folder\" (mtlPDA, an opaque key), the
// card-reader volume's root folder (mtlExtSD).
struct TAvailableOnEntry {
    QString Key;
    TMediumTypeLocation Location;
};
using TAvailableOnList = QList<TAvailableOnEntry>;

// Identifier -> item, not owning; the caller's collections of items.
using TCatalogItemDictionary = QMap<QString, TAbstractCatalogItem*>;

// Items whose newer version may be at hand.
class IUpdateable {
public:
    virtual ~IUpdateable() = default;
    [[nodiscard]] virtual TUpdateAvailableOnSet GetUpdateAvailableOn() const = 0;
    // Items: identifier -> item of the same kind, where a software item looks for newer versions.
    virtual bool UpdateAvailable(const TCatalogItemDictionary& Items) = 0;
};

// A piece of content or software the catalogue offers. Items are shared between the user-interface
// thread and job workers: the availability list and the cached size are guarded by the item's lock.
class TAbstractCatalogItem {
public:
    explicit TAbstractCatalogItem(const QString& Identifier);
    virtual ~TAbstractCatalogItem();
    TAbstractCatalogItem(const TAbstractCatalogItem&) = delete;
    TAbstractCatalogItem& operator=(const TAbstractCatalogItem&) = delete;

    [[nodiscard]] virtual TCatalogItemClass ItemClass() const = 0;
    // Case-sensitive; unique over all items. Not necessarily fit for a file name (see isPlainName).
    [[nodiscard]] QString Identifier() const { return FIdentifier; }
    [[nodiscard]] QString Name() const;
    [[nodiscard]] QString InstallTargetName() const { return FInstallTargetName; }
    // The zip archive's password; nothing sets one.
    [[nodiscard]] QByteArray Password() const { return FPassword; }
    [[nodiscard]] QStringList TemplateRef() const;
    // The item's element in the catalogue document (null for items not read from one).
    [[nodiscard]] TXMLNode XMLNode() const;
    // A copy of the availability list, in the order the entries were added.
    [[nodiscard]] TAvailableOnList AvailableOnList() const;

    // Availability records.
    virtual void ClearAvailabelOnFlags();
    // An entry whose key is present already is left as it is.
    virtual void AddAvailableOnFlag(const QString& Path, TMediumTypeLocation Location);
    // Not recursive with a path: removes that one key; for mtlHDD and mtlCDROM a folder path ending
    // in "/" stands for the item's archives there, folder + identifier + ".zip" with the extension in
    // any letter case. Otherwise removes every entry of the location, with a path
    // only those lying under it (letter case ignored).
    virtual void RemoveAvailableOnFlag(TMediumTypeLocation Location, const QString& Path, bool Recursive);
    // With an empty path, or for mtlWeb, whether any entry has the location; with IncludeSubDirs
    // whether one lies under Path (letter case ignored); otherwise whether the key Path is there
    // with that location.
    [[nodiscard]] virtual bool IsAvailableOn(TMediumTypeLocation Location, const QString& Path = {},
                                             bool IncludeSubDirs = false) const;
    // Some key of that location (the first added), or empty.
    [[nodiscard]] virtual QString GetPathToAvailableOnFlag(TMediumTypeLocation Location) const;
    // On the device, an SD card, a PC folder or a CD.
    [[nodiscard]] bool IsLocallyAvailable() const;

    // Reads the item from its element and keeps the element; false when a needed part is missing.
    virtual bool LoadFromXML(const TXMLNode& Node) = 0;
    [[nodiscard]] virtual QString DownloadURL() const = 0;
    virtual void SetDownloadURL(const QString& URL) = 0;
    [[nodiscard]] virtual QString ShopUrl() const = 0;
    [[nodiscard]] virtual QString GetDisplayName(const QString& ISO2Code) const = 0;
    [[nodiscard]] virtual QString GetDisplayVersion() const = 0;
    [[nodiscard]] virtual QString GetDescription(const QString& ISO2Code) const = 0;
    [[nodiscard]] virtual bool IsDeletable() const = 0;
    [[nodiscard]] virtual TUninstall* Uninstall() const = 0;
    [[nodiscard]] virtual TDateTime TimeStamp() const = 0;
    // Bytes the item takes; computed from its archive once when the catalogue gives no size.
    [[nodiscard]] virtual qint64 GetSize() = 0;

    // The device medium's key (mtlPDA); an SD card in a reader (mtlExtSD) takes precedence.
    [[nodiscard]] virtual QString GetInstallationPath() const;
    // Deletes every archive of the item in PC folders, dropping each record after its file is gone;
    // answers 0 or the result code of the first file that could not be deleted.
    [[nodiscard]] virtual int DeleteFromPC();

    // Where the item is installed on the device described by HardwareItem or on the card-reader
    // volume whose root is ExtSDCardRoot (empty: none). A storage the hardware item gives no path
    // for is never offered.
    [[nodiscard]] TInstallationLocationSet GetInstallationLocations(const TCatalogHardwareItem* HardwareItem,
                                                                    const QString& ExtSDCardRoot) const;
    // The archive to install from: the PC copy when it exists, else the CD copy when it exists.
    [[nodiscard]] QString GetInstallableZIPFile() const;
    // Bytes the item's archive unpacks to, each file rounded up to 8192 bytes; 0 without one (or a
    // damaged one). For a user POI package, the package inside it, which is what goes onto the medium.
    [[nodiscard]] qint64 GetRequiredSpace() const;
    // A software version itself: not a patch, component or stand-alone OS update.
    [[nodiscard]] static bool IsRegularSoftwareItem(const TAbstractCatalogItem* Item);

protected:
    // Adds the attribute of every child element of Parent called Element, in document order, to the
    // template references (a missing attribute adds an empty text).
    void LoadTemplateRefs(pugi::xml_node Parent, const char* Element, const char* AttributeName);
    // Adds those texts of the document, in this order, to the template references.
    void AddTemplateRefs(const char* const* Values, qsizetype Count);
    // Those texts as a list; lists of the same texts made lately on this thread are shared.
    [[nodiscard]] static QStringList TemplateRefList(const char* const* Values, qsizetype Count);
    void SetXMLNode(const TXMLNode& Node);
    // The same three, with the lock held: loading an item takes it once for all its parts.
    void AddTemplateRefsHeld(const QStringList& References);
    void SetXMLNodeHeld(const TXMLNode& Node) { FXMLNode = Node; }
    void SetNameHeld(const QString& Name) { FName = Name; }
    // Called with the lock held after entries were removed.
    virtual void EntriesRemoved() {}
    void SetName(const QString& Name);
    void SetTemplateRef(const QStringList& TemplateRef);
    [[nodiscard]] std::unique_lock<std::recursive_mutex> Lock() const {
        return std::unique_lock<std::recursive_mutex>(FLock);
    }
    // With the lock held.
    [[nodiscard]] qsizetype IndexOfKey(const QString& Key) const;
    [[nodiscard]] bool HasLocation(TMediumTypeLocation Location) const;
    void AppendEntry(const QString& Key, TMediumTypeLocation Location);
    // Room for Count more entries, made at once (with the lock held).
    void ReserveEntries(qsizetype Count);

    QString FInstallTargetName;

private:
    mutable std::recursive_mutex FLock;
    const QString FIdentifier;
    QStringList FTemplateRef;
    TAvailableOnList FAvailableOnList;
    QByteArray FPassword;
    QString FName;
    TXMLNode FXMLNode;
};

// Equality of items in item lists: the identifiers, compared with letter case.
struct TAbstractCatalogItemComparer {
    [[nodiscard]] static int Compare(const TAbstractCatalogItem* Left, const TAbstractCatalogItem* Right);
    bool operator()(const TAbstractCatalogItem* Left, const TAbstractCatalogItem* Right) const {
        return Compare(Left, Right) == 0;
    }
};
