#include "device/catalog/UCatalog.h"

#include "device/catalog/UCatalogHardwareItem.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogLog.h"
#include "device/catalog/UCatalogWorkers.h"
#include "device/catalog/UProduct.h"
#include "device/install/UCatalogFile.h"
#include "foundation/UCryptography.h"

#include <cstdint>
#include <cstring>
#include <exception>

namespace {
QString attribute(pugi::xml_node Node, const char* Name) {
    return QString::fromUtf8(Node.attribute(Name).value());
}

// The component's "variable" attribute as a Boolean; an odd value is reported once, when the
// component reads it.
bool variable(const TXMLNode& Component) {
    // Most components have no such attribute, which reads as false.
    if (!Component.Node().attribute("variable"))
        return false;
    try {
        return TXMLHelper::GetAttributeAsBool(Component, QStringLiteral("variable"));
    } catch (const EXMLHelperException&) {
        return false;
    }
}

// An item's nodes, and the texts they point to, lie one after another in memory in document order:
// the parser makes nodes in that order and leaves the texts where they stand in the file, which it
// reads into one block. Reading an item steps from node to node, each step waiting for memory in
// turn, and a catalogue is far larger than any cache; asking for the stretches that follow the
// item's first node and text at once lets those waits overlap. A hint only: nothing is read, and
// a stretch that holds something else costs a little bandwidth and nothing more.
// Text is the identifier's text.
void prefetchItem(pugi::xml_node Identifier, const char* Text) {
    // About what an item with its version record, uninstall rules and texts in several languages
    // takes: its nodes, at 64 bytes each, about twice as much as the texts they point to.
    constexpr int NodeLines = 64;
    constexpr int TextLines = 32;
    constexpr uintptr_t Line = 64;
    const auto ask = [](const void* From, int Before, int Lines) {
        const auto first = reinterpret_cast<uintptr_t>(From);
        for (int k = -Before; k < Lines; ++k)
            __builtin_prefetch(reinterpret_cast<const void*>(first + Line * k));
    };
    // The item's element and its version record come a few nodes before the identifier.
    ask(Identifier.internal_object(), 4, NodeLines);
    ask(Text, 1, TextLines);
}

// Fewer items are read one after another: starting workers would cost more than they gain.
constexpr qsizetype ItemsWorthSharing = 512;

template <typename TItem, typename... TMore>
std::unique_ptr<TVersionedCatalogItem> inGroup(const QString& Identifier, const QString& Group, const TMore&... More) {
    auto item = std::make_unique<TItem>(Identifier, More...);
    item->SetGroup(Group);
    return item;
}

// A new, not yet loaded item of the class the item element E calls for, with what the reader
// takes from around the element; nullptr for an element that is no item.
std::unique_ptr<TVersionedCatalogItem> createItem(const QString& Identifier, pugi::xml_node E,
                                                  const TXMLNode& ElementNode, const QString& group,
                                                  const std::shared_ptr<const TVariableComponentDateSource>& Dates) {
    if (E.type() != pugi::node_element)
        return nullptr;
    // The name is asked for once: every question of the library is a call.
    const char* name = E.name();
    const auto is = [name](const char* Name) { return TXMLHelper::SameName(name, Name); };
    if (is("MapItem"))
        return inGroup<TMapItem>(Identifier, group);
    if (is("POIItem"))
        return inGroup<TPOIItem>(Identifier, group);
    if (is("AnnouncerItem"))
        return inGroup<TAnnouncerItem>(Identifier, group);
    if (is("SoftwareComponent"))
        return variable(ElementNode) ? inGroup<TVariableComponentItem>(Identifier, group, Dates)
                                     : inGroup<TComponentItem>(Identifier, group);
    if (is("SoftwareItemVersion")) {
        std::unique_ptr<TSoftwareItem> software;
        if (TXMLHelper::SameName(E.attribute("osUpdate").value(), "OsOnly"))
            software = std::make_unique<TStandAloneOSUpdateItem>(Identifier);
        else
            software = std::make_unique<TSoftwareItem>(Identifier);
        software->SetGroupName(group);
        return software;
    }
    if (is("PatchItem"))
        return std::make_unique<TPatchItem>(Identifier);
    if (is("TourItemVersion")) {
        auto tour = std::make_unique<TTourItem>(Identifier);
        if (const pugi::xml_node region = E.parent().child("Region"))
            tour->SetRegionNode(ElementNode.Wrap(region));
        return tour;
    }
    return nullptr;
}
} // namespace

struct TCatalog::TReadAhead {
    TVersionedCatalogItem::TReadAhead Item;
    QString Group;
};

TCatalog::TCatalog(std::shared_ptr<const TVariableComponentDateSource> DateSource)
    : FDateSource(std::move(DateSource)) {}

TCatalog::~TCatalog() = default;

TXMLNode TCatalog::Wrap(pugi::xml_node Node) const {
    if (!FCatalog || !Node)
        return {};
    return TXMLNode(FCatalog->XMLDocument(), pugi::xpath_node(Node));
}

TXMLNode TCatalog::DocumentNode() const {
    return FCatalog ? Wrap(FCatalog->XMLDocument()->root()) : TXMLNode();
}

bool TCatalog::LoadXMLFile(const QString& FileName) {
    // The index and what was read ahead refer to the document: they go first.
    FReadAhead.clear();
    FIndex = TCatalogIndex();
    FCatalog.reset();
    FVersion.clear();
    FTimeStamp = 0;
    FDownloadURL.clear();
    FAvailabelCatalogCategory = {};
    FLoadError.clear();
    {
        // A node of the new document may sit where one of the old one did.
        const std::lock_guard lock(FGroupLock);
        FLastGroup = {};
        FLastGroupName.clear();
    }
    try {
        auto helper = std::make_unique<TXMLHelper>();
        helper->SetMaxFileBytes(CatalogFile::MaxBytes);
        const bool loaded = helper->Load(FileName, QStringLiteral("Catalog"));
        FCatalog = std::move(helper);
        if (!loaded)
            throw EXMLHelperException(QString::asprintf("Error %8x loading XML-File in line %d, position %d:\n",
                                                        FCatalog->ErrorCode(), FCatalog->ErrorLine(),
                                                        FCatalog->ErrorPosition()) +
                                      FCatalog->ErrorReason());
        FIndex.Build(FCatalog->XMLDocument()->root(), FCatalog->RootNode().Node());
        ReadItemsAhead();
        ReadHeader();
    } catch (const std::exception& e) {
        FLoadError = QString::fromStdString(e.what());
        qCWarning(lcCatalog).noquote() << FileName << FLoadError;
        return false;
    }
    // Nothing after the header can fail a load that got this far.
    FAvailabelCatalogCategory = FIndex.Categories();
    return true;
}

void TCatalog::ReadHeader() {
    const TXMLNode document = DocumentNode();
    FVersion = TXMLHelper::GetNodeText(document, QStringLiteral("/Catalog/Version"));
    FTimeStamp = TXMLHelper::GetNodeTextAsDateTime(document, QStringLiteral("/Catalog/Timestamp"));
    FDownloadURL = TXMLHelper::GetNodeText(document, QStringLiteral("/Catalog/DownloadURL"));
    // Raises ECryptography for an address that is neither plain nor a valid encryption.
    if (TCryptography::UrlIsEncrypted(FDownloadURL))
        FDownloadURL = TCryptography::DecryptW(FDownloadURL);
}

bool TCatalog::GetCatalogVersionFromXML(const QString& FileName, QString& Version, TDateTime& TimeStamp) {
    try {
        Version.clear();
        TXMLHelper helper;
        helper.SetMaxFileBytes(CatalogFile::MaxBytes);
        if (!helper.Load(FileName, QStringLiteral("Catalog")))
            return true;
        const TXMLNode document(helper.XMLDocument(), pugi::xpath_node(helper.XMLDocument()->root()));
        TimeStamp = TXMLHelper::GetNodeTextAsDateTime(document, QStringLiteral("/Catalog/Timestamp"));
        Version = TXMLHelper::GetNodeText(document, QStringLiteral("/Catalog/Version"));
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcCatalog).noquote() << FileName << e.what();
        return false;
    }
}

TInstallationStorage TCatalog::GetStorageFromString(const QString& StorageText, bool AcceptAsSoftware) {
    if (StorageText.compare(QLatin1String("SDCard"), Qt::CaseInsensitive) == 0)
        return isSDCard;
    if (StorageText.compare(QLatin1String("InternalFlash"), Qt::CaseInsensitive) == 0)
        return isInternalFlash;
    if (AcceptAsSoftware && StorageText.compare(QLatin1String("AsSoftware"), Qt::CaseInsensitive) == 0)
        return isAsSoftware;
    return isAnywhere;
}

std::unique_ptr<TAbstractCatalogItem> TCatalog::BuildCatalogItem(const QString& Identifier) const {
    // The element is asked for as soon as it is a candidate, while its key is still compared.
    const qsizetype entry = FIndex.IdentifierEntry(Identifier, prefetchItem);
    if (entry < 0)
        return nullptr;
    const pugi::xml_node identifier = FIndex.IdentifierAt(entry);
    const pugi::xml_node p = identifier.parent();
    const TReadAhead* ahead = size_t(entry) < FReadAhead.size() && FReadAhead[size_t(entry)].Item.Element
                                  ? &FReadAhead[size_t(entry)]
                                  : nullptr;
    std::unique_ptr<TVersionedCatalogItem> item;
    TXMLNode element;
    if (TXMLHelper::IsElement(p, "ASR")) {
        // The companion's own element holds its identifier; its group is its map's group.
        element = Wrap(p);
        auto asr = std::make_unique<TASRMapItem>(Identifier);
        asr->SetGroup(GroupName(p.parent().parent()));
        item = std::move(asr);
    } else {
        element = Wrap(p.parent());
        item = createItem(Identifier, p.parent(), element, ahead ? ahead->Group : GroupName(p.parent().parent()),
                          FDateSource);
    }
    // A partly read item is still an item: the caller decides what to make of it.
    if (item) {
        if (ahead)
            item->OfferReadAhead(&ahead->Item);
        item->LoadFromXML(element);
        item->OfferReadAhead(nullptr);
    }
    return item;
}

void TCatalog::ReadItemsAhead() {
    FReadAhead.clear();
    const qsizetype count = FIndex.IdentifierCount();
    FReadAhead.resize(size_t(count));
    const auto read = [this](qsizetype From, qsizetype To) {
        // Each record is read where the walk of the document finds it, one wait for memory after
        // another, unless asked for a few items ahead.
        constexpr qsizetype Ahead = 4;
        // Items of a group follow one another and share its name.
        pugi::xml_node lastGroup;
        QString lastGroupName;
        for (qsizetype entry = From; entry < To; ++entry) {
            if (entry + Ahead < To)
                prefetchItem(FIndex.IdentifierAt(entry + Ahead), FIndex.IdentifierTextAt(entry + Ahead));
            const pugi::xml_node version = FIndex.IdentifierAt(entry).parent();
            if (!TXMLHelper::IsElement(version, "GenericItemVersion"))
                continue;
            TReadAhead& ahead = FReadAhead[size_t(entry)];
            ahead.Item = TVersionedCatalogItem::ReadAhead(version.parent());
            if (const pugi::xml_node group = version.parent().parent(); group != lastGroup || !lastGroup) {
                lastGroupName = attribute(group, "name");
                lastGroup = group;
            }
            ahead.Group = lastGroupName;
        }
    };
    const int workers = count < ItemsWorthSharing ? 1 : CatalogWorkers::Available();
    if (workers == 1) {
        read(0, count);
        return;
    }
    // Shares of consecutive entries, so that each worker reads on through the document.
    const auto shares = qsizetype(workers) * 8;
    CatalogWorkers::InShares(size_t(shares), workers, [&](size_t Share, int) {
        read(qsizetype(Share) * count / shares, (qsizetype(Share) + 1) * count / shares);
    });
}

QString TCatalog::GroupName(pugi::xml_node Group) const {
    const std::lock_guard lock(FGroupLock);
    if (Group != FLastGroup) {
        FLastGroupName = attribute(Group, "name");
        FLastGroup = Group;
    }
    return FLastGroupName;
}

std::unique_ptr<TCatalogHardwareItem> TCatalog::BuildHardwareItem(const QString& Identifier) const {
    auto hardware = std::make_unique<TCatalogHardwareItem>(Identifier);
    if (const pugi::xml_node found = FIndex.HardwareIdentifier(Identifier))
        hardware->LoadFromXML(Wrap(found.parent()));
    return hardware;
}

std::unique_ptr<TProduct> TCatalog::BuildProduct(const QString& Identifier) const {
    if (Identifier.isEmpty())
        return nullptr;
    const pugi::xml_node found = FIndex.Product(Identifier);
    if (!found)
        return nullptr;
    auto product = std::make_unique<TProduct>(Identifier);
    product->LoadFromXML(Wrap(found));
    return product;
}
