// Which items fit which product and software, and where items may be installed.
#include "device/catalog/UCatalog.h"

#include "device/catalog/UCatalogHardwareItem.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogXMLValues.h"
#include "device/catalog/UProduct.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {
// Software versions as one number: major × 10000 + minor × 100 + release. Wide enough for any
// attribute values a catalogue holds.
qint64 versionNumber(qint64 Major, qint64 Minor, qint64 Release) {
    return Major * 10000 + Minor * 100 + Release;
}

qint64 versionOf(const TSoftwareItem* Software) {
    return Software ? versionNumber(Software->VersionMajor(), Software->VersionMinor(), Software->VersionRelease()) : 0;
}

// 998.998.998: the end of a template without an upper bound.
constexpr qint64 OpenUpperBound = 998 * 10000 + 998 * 100 + 998;

// The version of the first CompatibleVersion below a Bound child ("From" or "Upto") of a template
// entry, or Missing when there is none.
qint64 boundOf(pugi::xml_node Entry, const char* Bound, qint64 Missing) {
    for (pugi::xml_node bound = Entry.child(Bound); bound; bound = bound.next_sibling(Bound)) {
        const pugi::xml_node version = bound.child("CompatibleVersion");
        if (!version)
            continue;
        const auto part = [&](const char* name) {
            return static_cast<qint64>(CatalogXML::Integer(version.attribute(name).value()));
        };
        return versionNumber(part("major"), part("minor"), part("release"));
    }
    return Missing;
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
    return BuildCompatibilityList(versionNumber(SoftwareMajor, SoftwareMinor, SoftwareRelease));
}

template <typename Use> void TCatalog::ForEachTemplate(qint64 Version, Use use) const {
    const pugi::xml_node root = FCatalog ? FCatalog->RootNode().Node() : pugi::xml_node();
    for (pugi::xml_node templates = root.child("Templates"); templates; templates = templates.next_sibling("Templates"))
        for (pugi::xml_node sets = templates.child("TemplateSets"); sets; sets = sets.next_sibling("TemplateSets"))
            for (pugi::xml_node entry = sets.first_child(); entry; entry = entry.next_sibling()) {
                if (entry.type() != pugi::node_element || !entry.first_attribute())
                    continue;
                const qint64 from = boundOf(entry, "From", 0);
                const qint64 upto = boundOf(entry, "Upto", OpenUpperBound);
                use(entry.first_attribute().value(), Version > 0 && from <= Version && Version <= upto);
            }
}

TCompatibilityList TCatalog::BuildCompatibilityList(qint64 Version) const {
    TCompatibilityList list;
    // A later entry with the same identifier replaces an earlier one.
    ForEachTemplate(Version, [&](const char* Id, bool Fits) { list.insert(QString::fromUtf8(Id), Fits); });
    return list;
}

bool TCatalog::HasCompatibleTemplate(const TAbstractCatalogItem& Item, qint64 Version) const {
    // Read through a const list: a shared copy is not detached. The item's lock is not held while
    // the catalogue's is.
    const QStringList references = Item.TemplateRef();
    if (references.isEmpty())
        return false;
    // Job workers ask while the user-interface thread does.
    const std::lock_guard lock(FCompatibilityLock);
    if (FCompatibilityVersion != Version) {
        // Gathered first, so that the table is made at its size once rather than grown step by
        // step, each step hashing every key again.
        std::vector<std::pair<const char*, bool>> entries;
        ForEachTemplate(Version, [&](const char* Id, bool Fits) { entries.emplace_back(Id, Fits); });
        FCompatibleTemplates.clear();
        FCompatibleTemplates.reserve(qsizetype(entries.size()));
        for (const auto& [id, fits] : entries)
            FCompatibleTemplates.insert(QByteArray::fromRawData(id, qsizetype(std::strlen(id))), fits);
        FCompatibilityVersion = Version;
    }
    for (const QString& reference : references)
        if (TCatalogIndex::WithUtf8(reference, [&](const QByteArray& Utf8) { return FCompatibleTemplates.value(Utf8); }))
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
    const QString identifier = CatalogItem->Identifier();
    if (kind == cicSoftware || kind == cicStandAloneOSUpdate)
        return Product->ListsSoftware(identifier);
    if (kind == cicComponent || kind == cicVariableComponent)
        return Product->ListsComponent(identifier);
    return HasCompatibleTemplate(*CatalogItem, version) && !Product->IsExcluded(identifier);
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
