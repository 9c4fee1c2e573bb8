#pragma once
#include "device/catalog/UCatalogItem.h"
#include "device/catalog/UGenericItemVersion.h"

#include <QDateTime>
#include <functional>
#include <memory>

// Items that carry a version record: every kind the catalogue lists. The common operations read it.
class TVersionedCatalogItem : public TAbstractCatalogItem {
public:
    explicit TVersionedCatalogItem(const QString& Identifier);
    ~TVersionedCatalogItem() override;

    [[nodiscard]] TGenericItemVersion* GenericItemVersion() const { return &FGenericItemVersion; }

    [[nodiscard]] QString DownloadURL() const override;
    void SetDownloadURL(const QString& URL) override;
    [[nodiscard]] QString ShopUrl() const override;
    [[nodiscard]] QString GetDisplayName(const QString& ISO2Code) const override;
    [[nodiscard]] QString GetDisplayVersion() const override;
    [[nodiscard]] QString GetDescription(const QString& ISO2Code) const override;
    [[nodiscard]] bool IsDeletable() const override;
    [[nodiscard]] TUninstall* Uninstall() const override;
    [[nodiscard]] TDateTime TimeStamp() const override;
    [[nodiscard]] qint64 GetSize() override;
    // The package's size as known now (the catalogue's, or what GetSize found): 0 when unknown.
    [[nodiscard]] qint64 CatalogSize() const;
    // What a catalogue reads ahead from an item element, when it loads, for the items built from
    // it later.
    struct TReadAhead {
        // The item element.
        pugi::xml_node Element;
        // Its first "GenericItemVersion" child, and what that says.
        pugi::xml_node Version;
        TGenericItemVersion::TRead VersionRead;
        // The reference elements read and their attribute (nullptr: none), and the attribute's
        // values in document order.
        const char* TemplateElement = nullptr;
        const char* TemplateAttribute = nullptr;
        QStringList TemplateRefs;
    };
    // Reads the item element Element as the load of its kind reads it.
    [[nodiscard]] static TReadAhead ReadAhead(pugi::xml_node Element);
    // What was read ahead, for the next LoadFromXML: it is taken there instead of reading the
    // element again when it was read from the element and for the reference elements that load
    // reads. Read must stay alive until that load ends; the load forgets it.
    void OfferReadAhead(const TReadAhead* Read) { FReadAhead = Read; }

protected:
    // Keeps Node as the item's element, reads its "GenericItemVersion" child, records the download
    // and shop addresses and, when given, the template references; false when there is no version.
    bool LoadVersion(const TXMLNode& Node, const char* TemplateElement = nullptr,
                     const char* TemplateAttribute = nullptr);

    // Part of the item rather than an object of its own: a catalogue makes thousands of items.
    mutable TGenericItemVersion FGenericItemVersion;

private:
    const TReadAhead* FReadAhead = nullptr;
};

class TPatchItem;

// A version of the navigation software.
class TSoftwareItem : public TVersionedCatalogItem, public IUpdateable {
public:
    explicit TSoftwareItem(const QString& Identifier);
    [[nodiscard]] TCatalogItemClass ItemClass() const override { return cicSoftware; }
    bool LoadFromXML(const TXMLNode& Node) override;

    [[nodiscard]] int VersionMajor() const { return FVersionMajor; }
    [[nodiscard]] int VersionMinor() const { return FVersionMinor; }
    [[nodiscard]] int VersionRelease() const { return FVersionRelease; }
    void SetVersion(int Major, int Minor, int Release);
    // major × 10000 + minor × 100 + release
    [[nodiscard]] int VersionNumber() const;
    [[nodiscard]] QString GroupName() const { return FGroupName; }
    void SetGroupName(const QString& GroupName) { FGroupName = GroupName; }
    [[nodiscard]] QString InstallTargetRef() const { return FInstallTargetRef; }
    [[nodiscard]] bool ContainsOsUpdate() const { return FContainsOsUpdate; }

    // The patches of this version, oldest first; the container owns them.
    [[nodiscard]] QList<TPatchItem*> Patches() const;
    void AddPatch(TPatchItem* Patch);
    // From the newest patch back: the first one on the web, else in a PC folder, else on a CD
    // (all three asked of one patch before the next); nullptr when none.
    [[nodiscard]] TPatchItem* GetLatestPatch() const;
    // From the newest patch back: the first on the device that patches this item; nullptr when none.
    [[nodiscard]] TPatchItem* GetLatestInstalledPatch() const;

    // Always empty for software.
    [[nodiscard]] TUpdateAvailableOnSet GetUpdateAvailableOn() const override { return {}; }
    // Whether another software item of Items has a higher version number and can be fetched from a
    // CD, a PC folder or the web.
    bool UpdateAvailable(const TCatalogItemDictionary& Items) override;

protected:
    void LoadSoftwareVersion(const TXMLNode& Node);
    // Patches and stand-alone OS updates: the software version, then the version record.
    bool LoadVersionsOnly(const TXMLNode& Node);

    int FVersionMajor = 0;
    int FVersionMinor = 0;
    int FVersionRelease = 0;
    QList<TPatchItem*> FPatches;
    bool FContainsOsUpdate = false;
    QString FGroupName;
    QString FInstallTargetRef;
};

class TPatchItem : public TSoftwareItem {
public:
    explicit TPatchItem(const QString& Identifier);
    [[nodiscard]] TCatalogItemClass ItemClass() const override { return cicPatch; }
    bool LoadFromXML(const TXMLNode& Node) override;
    [[nodiscard]] TSoftwareItem* PatchFor() const { return FPatchFor; }
    void SetPatchFor(TSoftwareItem* Software) { FPatchFor = Software; }

private:
    TSoftwareItem* FPatchFor = nullptr;
};

class TStandAloneOSUpdateItem : public TSoftwareItem {
public:
    explicit TStandAloneOSUpdateItem(const QString& Identifier);
    [[nodiscard]] TCatalogItemClass ItemClass() const override { return cicStandAloneOSUpdate; }
    bool LoadFromXML(const TXMLNode& Node) override;
};

class TAnnouncerItem : public TVersionedCatalogItem {
public:
    explicit TAnnouncerItem(const QString& Identifier);
    [[nodiscard]] TCatalogItemClass ItemClass() const override { return cicAnnouncer; }
    bool LoadFromXML(const TXMLNode& Node) override;
    [[nodiscard]] QString Group() const { return FGroup; }
    void SetGroup(const QString& Group) { FGroup = Group; }
    [[nodiscard]] QString Language() const { return FLanguage; }

private:
    QString FLanguage;
    QString FGroup;
};

class TComponentItem : public TVersionedCatalogItem {
public:
    explicit TComponentItem(const QString& Identifier);
    [[nodiscard]] TCatalogItemClass ItemClass() const override { return cicComponent; }
    bool LoadFromXML(const TXMLNode& Node) override;
    [[nodiscard]] QString Group() const { return FGroup; }
    void SetGroup(const QString& Group) { FGroup = Group; }
    // The element's "variable" attribute, read once when the item is loaded.
    [[nodiscard]] bool Variable() const { return FVariable; }

protected:
    QString FGroup;
    bool FVariable = false;
};

// Dates a variable component needs from the device layer, handed to it by whoever makes it (the
// catalogue controller, through its catalogues); without them a component's archive has no date (0).
struct TVariableComponentDateSource {
    // "Timestamp" of section "General" of a product-feature text (yyyy-mm-dd); 0 when there is none.
    std::function<TDateTime(const QByteArray& FeatureText)> FeatureTimestamp;
    // Last-write time (UTC) of a file through the connected device's file-time routine; false
    // without a connected device or when the routine fails.
    std::function<bool(const QString& FileName, QDateTime& LastWriteUtc)> LastWriteTime;
};

// A component whose version is a date: it offers the newest archive found on the PC as an update
// of the copy installed on the device.
class TVariableComponentItem : public TComponentItem, public IUpdateable {
public:
    // DateSource dates the archives found on the PC; nullptr: they have no date.
    explicit TVariableComponentItem(const QString& Identifier,
                                    std::shared_ptr<const TVariableComponentDateSource> DateSource = nullptr);
    [[nodiscard]] TCatalogItemClass ItemClass() const override { return cicVariableComponent; }

    // The new-version date of an archive: its first "*.feature" entry's time stamp, else the
    // archive's last write through the device, in local time and whole days; 0 when unknown.
    [[nodiscard]] static TDateTime ArchiveDate(const QString& FileName, const TVariableComponentDateSource& Source);

    [[nodiscard]] TDateTime InstalledVersionTimestamp() const;
    void SetInstalledVersionTimestamp(TDateTime Timestamp);
    [[nodiscard]] TDateTime NewVersionTimestamp() const;
    [[nodiscard]] QString NewVersionPath() const;
    // False only when an installed date is known and is not older than Timestamp.
    [[nodiscard]] bool IsNewVersion(TDateTime Timestamp) const;

    // A PC archive is recorded only when it is the first, or newer than the installed copy while
    // the one recorded is not; it then replaces the others.
    void AddAvailableOnFlag(const QString& Path, TMediumTypeLocation Location) override;

    [[nodiscard]] TUpdateAvailableOnSet GetUpdateAvailableOn() const override;
    // Items is not used: an update is at hand when the component is on the device or a card and
    // the recorded archive is newer than the installed copy.
    bool UpdateAvailable(const TCatalogItemDictionary& Items) override;

protected:
    // The pending update goes with the last PC archive.
    void EntriesRemoved() override;

private:
    void Record(const QString& Path, TDateTime Date);

    const std::shared_ptr<const TVariableComponentDateSource> FDateSource;
    TUpdateAvailableOnSet FUpdateAvailableOn;
    TDateTime FInstalledVersionTimestamp = 0;
    TDateTime FNewVersionTimestamp = 0;
    QString FNewVersionPath;
};

class TASRMapItem;

class TMapItem : public TVersionedCatalogItem {
public:
    explicit TMapItem(const QString& Identifier);
    [[nodiscard]] TCatalogItemClass ItemClass() const override { return cicMap; }
    bool LoadFromXML(const TXMLNode& Node) override;
    [[nodiscard]] QString Group() const { return FGroup; }
    void SetGroup(const QString& Group) { FGroup = Group; }
    [[nodiscard]] TMapType MapType() const { return FMapType; }
    // The companion map; the container owns it.
    [[nodiscard]] TASRMapItem* ASR() const { return FASR; }
    void SetASR(TASRMapItem* ASR) { FASR = ASR; }

protected:
    TMapType FMapType = mtUnknown;
    QString FGroup;
    TASRMapItem* FASR = nullptr;
};

class TASRMapItem : public TMapItem {
public:
    explicit TASRMapItem(const QString& Identifier);
    [[nodiscard]] TCatalogItemClass ItemClass() const override { return cicASRMap; }
    // Node is the "ASR" element inside its map's element; always true.
    bool LoadFromXML(const TXMLNode& Node) override;
    [[nodiscard]] TMapItem* ASRFor() const { return FASRFor; }
    void SetASRFor(TMapItem* Map) { FASRFor = Map; }

private:
    TMapItem* FASRFor = nullptr;
};

class TTourItem : public TVersionedCatalogItem {
public:
    explicit TTourItem(const QString& Identifier);
    [[nodiscard]] TCatalogItemClass ItemClass() const override { return cicTour; }
    bool LoadFromXML(const TXMLNode& Node) override;
    // The tour's "Region" element, given by the catalogue reader.
    [[nodiscard]] TXMLNode RegionNode() const { return FRegionNode; }
    void SetRegionNode(const TXMLNode& Node) { FRegionNode = Node; }
    // The region's name in that language, the code taken as given; empty when there is none.
    [[nodiscard]] QString GetRegion(const QString& ISO2Language) const;

private:
    TXMLNode FRegionNode;
};

class TPOIItem : public TVersionedCatalogItem {
public:
    explicit TPOIItem(const QString& Identifier);
    [[nodiscard]] TCatalogItemClass ItemClass() const override { return cicPOI; }
    bool LoadFromXML(const TXMLNode& Node) override;
    [[nodiscard]] QString Group() const { return FGroup; }
    void SetGroup(const QString& Group) { FGroup = Group; }
    [[nodiscard]] TPOISource POISource() const { return FPOISource; }
    [[nodiscard]] TPOIType POIType() const { return FPOIType; }
    [[nodiscard]] bool IsUserPOI() const { return FIsUserPOI; }
    [[nodiscard]] virtual QString GetCoverage(const QString& ISO2Code) const;

protected:
    QString FGroup;
    TPOISource FPOISource = psMirt;
    TPOIType FPOIType = ptRegularPOI;
    bool FIsUserPOI = false;
};

// A user's KML point-of-interest package: its texts are its own, whatever the language.
class TKMLPOIItem : public TPOIItem {
public:
    explicit TKMLPOIItem(const QString& Identifier);
    [[nodiscard]] TCatalogItemClass ItemClass() const override { return cicKMLPOI; }
    bool LoadFromXML(const TXMLNode& Node) override;

    [[nodiscard]] QString GetDisplayName(const QString& ISO2Code) const override;
    [[nodiscard]] QString GetDescription(const QString& ISO2Code) const override;
    [[nodiscard]] QString GetCoverage(const QString& ISO2Code) const override;
    void SetDisplayName(const QString& DisplayName) { FDisplayName = DisplayName; }
    void SetDescription(const QString& Description) { FDescription = Description; }
    void SetCoverage(const QString& Coverage) { FCoverage = Coverage; }

    using TAbstractCatalogItem::SetName;
    using TAbstractCatalogItem::SetTemplateRef;
    using TAbstractCatalogItem::SetXMLNode;
    void SetPOISource(TPOISource Source) { FPOISource = Source; }
    void SetPOIType(TPOIType Type) { FPOIType = Type; }
    void SetIsUserPOI(bool IsUserPOI) { FIsUserPOI = IsUserPOI; }

private:
    QString FCoverage;
    QString FDescription;
    QString FDisplayName;
};
