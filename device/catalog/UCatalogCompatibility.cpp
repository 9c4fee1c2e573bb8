// Which items fit which product and software, and where items may be installed.
#include "device/catalog/UCatalog.h"

#include "device/catalog/UCatalogHardwareItem.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogXMLValues.h"
#include "device/catalog/UProduct.h"

namespace {
qint64 versionOf(const TSoftwareItem* Software) {
    return Software ? TCatalogIndex::VersionNumber(Software->VersionMajor(), Software->VersionMinor(),
                                                   Software->VersionRelease())
                    : 0;
}

// Storages of the target set with that identifier, over those given so far.
void applyTargetSet(TInstallTargetStorages& Storages, pugi::xml_node Set) {
    for (pugi::xml_node target = Set.child("InstallTarget"); target; target = target.next_sibling("InstallTarget")) {
        // The storage text is its element's first child, as every catalogue text is read.
        const pugi::xml_node storage = target.child("Storage").first_child();
        const QString text = storage.type() == pugi::node_element ? QString() : QString::fromUtf8(storage.value());
        Storages.insert(QString::fromUtf8(target.attribute("name").value()),
                        TCatalog::GetStorageFromString(text, true));
    }
}

TInstallationLocationSet locationsOf(TInstallationStorage Storage) {
    switch (Storage) {
    case isInternalFlash:
        return {ilInternalFlash};
    case isSDCard:
        return {ilSDCard, ilExternalSDCard};
    case isAnywhere:
    case isAsSoftware:
        break;
    }
    return {ilInternalFlash, ilSDCard, ilExternalSDCard};
}

const QString SoftwareTarget = QStringLiteral("SoftwareItems");
} // namespace

TCompatibilityList TCatalog::BuildCompatibilityList(int SoftwareMajor, int SoftwareMinor, int SoftwareRelease) const {
    return BuildCompatibilityList(TCatalogIndex::VersionNumber(SoftwareMajor, SoftwareMinor, SoftwareRelease));
}

TCompatibilityList TCatalog::BuildCompatibilityList(qint64 Version) const {
    TCompatibilityList list;
    // A later entry with the same identifier replaces an earlier one.
    for (const TCatalogIndex::TTemplateEntry& entry : FIndex.Templates())
        list.insert(QString::fromUtf8(entry.Id), TCatalogIndex::RangeOf(entry.Node).Fits(Version));
    return list;
}

bool TCatalog::HasCompatibleTemplate(const TAbstractCatalogItem& Item, qint64 Version) const {
    // Read through a const list: a shared copy is not detached.
    const QStringList references = Item.TemplateRef();
    for (const QString& reference : references)
        if (const TCatalogIndex::TVersionRange* range = FIndex.Template(reference); range && range->Fits(Version))
            return true;
    return false;
}

bool TCatalog::IsCatalogItemCompatible(const TAbstractCatalogItem* CatalogItem, const TProduct* Product,
                                       const TSoftwareItem* InstalledSoftware) const {
    if (!CatalogItem)
        return false;
    const TCatalogItemClass kind = CatalogItem->ItemClass();
    if (kind == cicPatch) {
        // A patch fits only the very software object it was attached to.
        const auto* patch = static_cast<const TPatchItem*>(CatalogItem);
        return InstalledSoftware && patch->PatchFor() == InstalledSoftware;
    }
    const qint64 version = versionOf(InstalledSoftware);
    if (!Product)
        return HasCompatibleTemplate(*CatalogItem, version);
    if (kind == cicSoftware || kind == cicStandAloneOSUpdate)
        return Product->ListsSoftware(CatalogItem->Identifier());
    if (kind == cicComponent || kind == cicVariableComponent)
        return Product->ListsComponent(CatalogItem->Identifier());
    // The identifier is asked for only where the product excludes something: most exclude nothing.
    return HasCompatibleTemplate(*CatalogItem, version) &&
           !(Product->ExcludesAny() && Product->IsExcluded(CatalogItem->Identifier()));
}

QStringList TCatalog::PopulateInstallableItems(const TSoftwareItem* SoftwareItem, const TProduct* Product) const {
    QStringList identifiers;
    const TCompatibilityList templates = BuildCompatibilityList(versionOf(SoftwareItem));
    for (auto it = templates.cbegin(); it != templates.cend(); ++it) {
        if (!it.value())
            continue;
        for (int kind = 0; kind < TemplateRefKindCount; ++kind)
            for (const pugi::xml_node reference : FIndex.TemplateRefs(static_cast<TTemplateRefKind>(kind), it.key())) {
                const TXMLNode item = Wrap(reference.parent());
                QString identifier = TXMLHelper::GetNodeText(item, QStringLiteral("GenericItemVersion/Identifier"));
                if (identifier.isEmpty())
                    identifier = TXMLHelper::GetNodeText(item, QStringLiteral("Identifier"));
                if (!identifier.isEmpty())
                    identifiers << identifier;
            }
    }
    if (Product)
        identifiers << Product->CompatibleSoftwareItems() << Product->OptionalComponentsOffline()
                    << Product->OptionalComponentsOnline() << Product->OptionalComponentsShop();
    return identifiers;
}

TInstallTargetStorages TCatalog::GetInstallTargetStorages(const TCatalogHardwareItem* Device,
                                                          const TSoftwareItem* InstalledSoftware) const {
    TInstallTargetStorages storages;
    for (const char* name :
         {"SoftwareItems", "AnnouncerItems", "MapItems", "POIItems", "TourItems", "POIWarnerItems", "PremiumGPSItems"})
        storages.insert(QString::fromLatin1(name), isAnywhere);
    storages.insert(QStringLiteral("SoftwareComponents"), isAsSoftware);
    if (Device)
        applyTargetSet(storages, FIndex.InstallTargetSet(Device->InstallTargetRef()));
    if (InstalledSoftware)
        applyTargetSet(storages, FIndex.InstallTargetSet(InstalledSoftware->InstallTargetRef()));
    return storages;
}

TInstallationLocationSet TCatalog::GetAllowedInstallationLocations(const TCatalogHardwareItem* Device,
                                                                   const TSoftwareItem* InstalledSoftware,
                                                                   const QString& InstallTargetName) const {
    const TInstallTargetStorages storages = GetInstallTargetStorages(Device, InstalledSoftware);
    const auto found = storages.constFind(InstallTargetName);
    // A name without a storage has nowhere to go (rather than an error a worker cannot handle).
    if (found == storages.cend())
        return {};
    if (found.value() != isAsSoftware)
        return locationsOf(found.value());
    // Items that go where the software goes; software that says the same of itself goes anywhere
    // instead of asking itself again.
    return locationsOf(storages.value(SoftwareTarget, isAnywhere));
}
