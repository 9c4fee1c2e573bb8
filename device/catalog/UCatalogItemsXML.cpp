// Reading catalogue items from their elements of the catalogue document.
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogXMLValues.h"

#include <QVarLengthArray>
#include <utility>

// Names and values are compared as the UTF-8 bytes of the document: exact comparisons, as of the
// decoded texts.
namespace {
bool equals(const char* text, const char* value) {
    return TXMLHelper::SameName(text, value);
}

// Only the two known values map to a type; anything else, including a missing attribute (an empty
// value), gives mtUnknown.
TMapType mapTypeOf(const char* value) {
    if (equals(value, "MajorRoads"))
        return mtMajorRoads;
    if (equals(value, "DetailedMap"))
        return mtDetails;
    return mtUnknown;
}

TPOISource poiSourceOf(const char* value) {
    if (equals(value, "KML"))
        return psKML;
    // "Mirt", and any unknown or missing source, stands for the maker's own packages.
    return psMirt;
}
} // namespace

namespace {
// The elements with which an item element names its templates, and their attribute.
struct TReferences {
    // The element name of the item kind; ReadAhead matches an element against it to choose the
    // reference pair.
    const char* Item;
    const char* Element;
    const char* Attribute;
};
constexpr TReferences MapReferences{"MapItem", "MapTemplateRef", "compatibleMapID"};
constexpr TReferences POIReferences{"POIItem", "POITemplateRef", "compatiblePOIID"};
constexpr TReferences AnnouncerReferences{"AnnouncerItem", "AnnouncerTemplateRef", "compatibleAnnouncerID"};
constexpr TReferences TourReferences{"TourItemVersion", "TourTemplateRef", "compatibleTourID"};

// The item element's first version child and the values of its reference elements, in one pass
// over its children.
pugi::xml_node scanItem(pugi::xml_node Element, const char* TemplateElement, const char* TemplateAttribute,
                        QVarLengthArray<const char*, 8>& References) {
    pugi::xml_node version;
    // One pass over the children: only the first GenericItemVersion element counts as the version,
    // and children that are not elements are skipped. No references are collected when
    // TemplateElement is nullptr.
    for (pugi::xml_node child = Element.first_child(); child; child = child.next_sibling()) {
        const char* name = child.name();
        if (!version && TXMLHelper::SameName(name, "GenericItemVersion") && child.type() == pugi::node_element)
            version = child;
        else if (TemplateElement && TXMLHelper::SameName(name, TemplateElement) && child.type() == pugi::node_element)
            References.append(child.attribute(TemplateAttribute).value());
    }
    return version;
}

// Two nullptrs count as equal, while nullptr against a name does not. So a read-ahead made without
// references serves only a load that asks for none.
bool sameText(const char* A, const char* B) {
    return A == B || (A && B && TXMLHelper::SameName(A, B));
}
} // namespace

// The reference pair is chosen with the same constants that each kind's LoadFromXML passes, so
// LoadVersion's later match test succeeds. Other kinds, such as software and components, get no
// pair.
TVersionedCatalogItem::TReadAhead TVersionedCatalogItem::ReadAhead(pugi::xml_node Element) {
    TReadAhead read;
    read.Element = Element;
    // The kinds whose load reads references; the others read none.
    const char* name = Element.name();
    for (const TReferences& kind : {MapReferences, POIReferences, AnnouncerReferences, TourReferences})
        if (TXMLHelper::SameName(name, kind.Item)) {
            read.TemplateElement = kind.Element;
            read.TemplateAttribute = kind.Attribute;
            break;
        }
    QVarLengthArray<const char*, 8> references;
    read.Version = scanItem(Element, read.TemplateElement, read.TemplateAttribute, references);
    // VersionRead is filled only when a version exists; without one, LoadVersion returns false
    // before it would use it.
    if (read.Version)
        read.VersionRead = TGenericItemVersion::Read(read.Version);
    read.TemplateRefs = TemplateRefList(references.data(), references.size());
    return read;
}

bool TVersionedCatalogItem::LoadVersion(const TXMLNode& Node, const char* TemplateElement,
                                        const char* TemplateAttribute) {
    // The offer is cleared first, so it serves at most one load, even a load that stops early
    // because Node is null.
    const TReadAhead* ahead = std::exchange(FReadAhead, nullptr);
    if (!Node)
        return false;
    // Held through the many small updates below.
    auto lock = Lock();
    SetXMLNodeHeld(Node);
    QStringList references;
    pugi::xml_node version;
    // The read-ahead is used only for the very same element and the same reference pair. Example:
    // a MapItem read ahead with MapTemplateRef/compatibleMapID and then loaded by TMapItem is
    // taken as it is; any mismatch reads the element again.
    if (ahead && ahead->Element == Node.Node() && sameText(ahead->TemplateElement, TemplateElement) &&
        sameText(ahead->TemplateAttribute, TemplateAttribute)) {
        version = ahead->Version;
        if (!version)
            return false;
        // Take uses the record already parsed instead of parsing the version element a second
        // time.
        FGenericItemVersion.Take(Node.Wrap(version), ahead->VersionRead);
        references = ahead->TemplateRefs;
    } else {
        QVarLengthArray<const char*, 8> values;
        version = scanItem(Node.Node(), TemplateElement, TemplateAttribute, values);
        if (!version)
            return false;
        FGenericItemVersion.LoadFromXML(Node.Wrap(version));
        references = TemplateRefList(values.data(), values.size());
    }
    const QString download = FGenericItemVersion.DownloadURL();
    const QString shop = FGenericItemVersion.ShopUrl();
    // The list is made at its size rather than grown entry by entry.
    ReserveEntries(qsizetype(!download.isEmpty()) + qsizetype(!shop.isEmpty()));
    // Empty addresses add no location; the download address becomes a web location and the shop
    // address a shop location.
    if (!download.isEmpty())
        AddAvailableOnFlag(download, mtlWeb);
    if (!shop.isEmpty())
        AddAvailableOnFlag(shop, mtlShop);
    SetNameHeld(FGenericItemVersion.Name());
    AddTemplateRefsHeld(references);
    return true;
}

void TSoftwareItem::LoadSoftwareVersion(const TXMLNode& Node) {
    const pugi::xml_node version = TXMLHelper::ChildElement(Node.Node(), "SoftwareVersion");
    SetVersion(CatalogXML::Integer(version.attribute("major").value()),
               CatalogXML::Integer(version.attribute("minor").value()),
               CatalogXML::Integer(version.attribute("release").value()));
}

bool TSoftwareItem::LoadFromXML(const TXMLNode& Node) {
    if (!Node)
        return false;
    SetXMLNode(Node);
    // The osUpdate flag is set before the version loads, so it stays set even when LoadVersion
    // fails. Only "OsOnly" and "OsAndSoftware" count.
    const char* osUpdate = Node.Node().attribute("osUpdate").value();
    FContainsOsUpdate = equals(osUpdate, "OsOnly") || equals(osUpdate, "OsAndSoftware");
    if (!LoadVersion(Node))
        return false;
    // The software numbers and install target are read only after the version record loaded.
    LoadSoftwareVersion(Node);
    FInstallTargetRef =
        TXMLHelper::AttributeText(TXMLHelper::ChildElement(Node.Node(), "InstallTargetsRef"), "targetSetID");
    return true;
}

bool TSoftwareItem::LoadVersionsOnly(const TXMLNode& Node) {
    if (!Node)
        return false;
    // Here the numbers are read before the version record, so a patch or OS update without one
    // still carries its version numbers. These kinds set neither the osUpdate flag nor an install
    // target.
    LoadSoftwareVersion(Node);
    return LoadVersion(Node);
}

bool TPatchItem::LoadFromXML(const TXMLNode& Node) {
    return LoadVersionsOnly(Node);
}

bool TStandAloneOSUpdateItem::LoadFromXML(const TXMLNode& Node) {
    return LoadVersionsOnly(Node);
}

bool TComponentItem::LoadFromXML(const TXMLNode& Node) {
    // Most components have no such attribute, which reads as false.
    if (Node.Node().attribute("variable"))
        FVariable = CatalogXML::Flag(Node, QStringLiteral("variable"), Identifier());
    else if (Node)
        FVariable = false;
    return LoadVersion(Node);
}

bool TMapItem::LoadFromXML(const TXMLNode& Node) {
    if (!LoadVersion(Node, MapReferences.Element, MapReferences.Attribute))
        return false;
    // The map type is read only after a successful version load, so a failed load leaves FMapType
    // unchanged.
    FMapType = mapTypeOf(Node.Node().attribute("mapType").value());
    return true;
}

// An ASR element has no version record of its own: its address, size and uninstall rules are set
// one by one on the item's own record. A null Node still answers true, with nothing loaded.
bool TASRMapItem::LoadFromXML(const TXMLNode& Node) {
    if (!Node)
        return true;
    auto lock = Lock();
    SetXMLNode(Node);
    // The results follow the order of the names; absent children are null and are skipped.
    const auto children = TXMLHelper::ChildElements(Node.Node(), std::array{"DownloadURL", "Size", "Uninstall"});
    if (const pugi::xml_node url = children[0])
        SetDownloadURL(CatalogXML::DownloadAddress(TXMLHelper::NodeText(url), Identifier()));
    if (const pugi::xml_node size = children[1])
        FGenericItemVersion.SetSize(CatalogXML::Size(size));
    if (const pugi::xml_node rules = children[2])
        FGenericItemVersion.SetUninstallElement(rules);
    const QString download = DownloadURL();
    if (!download.isEmpty())
        AddAvailableOnFlag(download, mtlWeb);
    // The companion fits wherever its map fits.
    LoadTemplateRefs(Node.ParentNode().Node(), MapReferences.Element, MapReferences.Attribute);
    return true;
}

bool TAnnouncerItem::LoadFromXML(const TXMLNode& Node) {
    if (!LoadVersion(Node, AnnouncerReferences.Element, AnnouncerReferences.Attribute))
        return false;
    FLanguage = TXMLHelper::NodeText(TXMLHelper::ChildElement(Node.Node(), "LanguageISO"));
    return true;
}

bool TTourItem::LoadFromXML(const TXMLNode& Node) {
    return LoadVersion(Node, TourReferences.Element, TourReferences.Attribute);
}

QString TTourItem::GetRegion(const QString& ISO2Language) const {
    if (!FRegionNode)
        return {};
    return TXMLHelper::GetNodeText(FRegionNode, QStringLiteral("Language[@code=$code]"),
                                   {{QStringLiteral("code"), ISO2Language}});
}

bool TPOIItem::LoadFromXML(const TXMLNode& Node) {
    if (!LoadVersion(Node, POIReferences.Element, POIReferences.Attribute))
        return false;
    FPOISource = poiSourceOf(TXMLHelper::FirstChildValue(TXMLHelper::ChildElement(Node.Node(), "Source", "POISource")));
    // Type and user flag are reset on each load; TKMLPOIItem sets its own values afterwards.
    FPOIType = ptRegularPOI;
    FIsUserPOI = false;
    return true;
}

QString TPOIItem::GetCoverage(const QString& ISO2Code) const {
    const TXMLNode node = XMLNode();
    if (!node)
        return {};
    // The code is lower-cased before matching, unlike in GetRegion.
    return TXMLHelper::GetNodeText(node, QStringLiteral("Coverage/Language[@code=$code]"),
                                   {{QStringLiteral("code"), ISO2Code.toLower()}});
}

bool TKMLPOIItem::LoadFromXML(const TXMLNode& Node) {
    const bool loaded = TPOIItem::LoadFromXML(Node);
    // Only after a successful base load is a KML package forced to the KML source and user POI,
    // whatever its Source element said.
    if (loaded) {
        FPOISource = psKML;
        FIsUserPOI = true;
    }
    return loaded;
}
