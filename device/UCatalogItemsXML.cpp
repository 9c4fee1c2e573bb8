// Reading catalogue items from their elements of the catalogue document.
#include "device/UCatalogItems.h"
#include "device/UCatalogXMLValues.h"

namespace {
// The XPath is given in Latin-1 and evaluated relative to node.
QString text(const TXMLNode& node, const char* xpath) {
    return TXMLHelper::GetNodeText(node, QString::fromLatin1(xpath));
}

// Matches are exact and case-sensitive; any other value, including an empty one, gives mtUnknown.
TMapType mapTypeOf(const QString& value) {
    if (value == QLatin1String("MajorRoads"))
        return mtMajorRoads;
    if (value == QLatin1String("DetailedMap"))
        return mtDetails;
    return mtUnknown;
}

TPOISource poiSourceOf(const QString& value) {
    if (value == QLatin1String("KML"))
        return psKML;
    // "Mirt", and any unknown or missing source, stands for the maker's own packages.
    return psMirt;
}
} // namespace

// Fails on a null node or when the GenericItemVersion sub-element does not load. Otherwise
// non-empty download and shop addresses become web and shop locations, the name comes from the
// version, and template references are read only when TemplateElement is given.
bool TVersionedCatalogItem::LoadVersion(const TXMLNode& Node, const char* TemplateElement,
                                        const char* TemplateAttribute) {
    if (!Node)
        return false;
    // The node is stored before the version loads, so it stays stored even when that load fails.
    SetXMLNode(Node);
    if (!FGenericItemVersion->LoadFromXML(TXMLHelper::GetSubNode(Node, QStringLiteral("GenericItemVersion"))))
        return false;
    const QString download = FGenericItemVersion->DownloadURL();
    if (!download.isEmpty())
        AddAvailableOnFlag(download, mtlWeb);
    const QString shop = FGenericItemVersion->ShopUrl();
    if (!shop.isEmpty())
        AddAvailableOnFlag(shop, mtlShop);
    SetName(FGenericItemVersion->Name());
    if (TemplateElement)
        LoadTemplateRefs(QString::fromLatin1(TemplateElement), QString::fromLatin1(TemplateAttribute));
    return true;
}

void TSoftwareItem::LoadSoftwareVersion(const TXMLNode& Node) {
    const TXMLNode version = TXMLHelper::GetSubNode(Node, QStringLiteral("SoftwareVersion"));
    // A missing element or attribute reads as 0, so major="3" with no minor or release gives
    // version 3.0.0.
    SetVersion(CatalogXML::Integer(TXMLHelper::GetAttribute(version, QStringLiteral("major"))),
               CatalogXML::Integer(TXMLHelper::GetAttribute(version, QStringLiteral("minor"))),
               CatalogXML::Integer(TXMLHelper::GetAttribute(version, QStringLiteral("release"))));
}

bool TSoftwareItem::LoadFromXML(const TXMLNode& Node) {
    if (!Node)
        return false;
    SetXMLNode(Node);
    const QString osUpdate = TXMLHelper::GetAttribute(Node, QStringLiteral("osUpdate"));
    // Any other osUpdate value, or none at all, clears the flag.
    FContainsOsUpdate = osUpdate == QLatin1String("OsOnly") || osUpdate == QLatin1String("OsAndSoftware");
    // The software version and the install target set are read only after LoadVersion succeeds.
    if (!LoadVersion(Node))
        return false;
    LoadSoftwareVersion(Node);
    FInstallTargetRef = TXMLHelper::GetAttribute(TXMLHelper::GetSubNode(Node, QStringLiteral("InstallTargetsRef")),
                                                 QStringLiteral("targetSetID"));
    return true;
}

// Unlike LoadFromXML, the software version is read before LoadVersion, even when LoadVersion then
// fails, and neither the OS update flag nor the target set is read.
bool TSoftwareItem::LoadVersionsOnly(const TXMLNode& Node) {
    if (!Node)
        return false;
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
    // A null node leaves FVariable unchanged, and LoadVersion then returns false.
    if (Node)
        FVariable = CatalogXML::Flag(Node, QStringLiteral("variable"), Identifier());
    return LoadVersion(Node);
}

bool TMapItem::LoadFromXML(const TXMLNode& Node) {
    if (!LoadVersion(Node, "MapTemplateRef", "compatibleMapID"))
        return false;
    FMapType = mapTypeOf(TXMLHelper::GetAttribute(Node, QStringLiteral("mapType")));
    return true;
}

// A null node counts as loaded here, unlike the other item classes. The address and the size are
// set only when their elements exist.
bool TASRMapItem::LoadFromXML(const TXMLNode& Node) {
    if (!Node)
        return true;
    SetXMLNode(Node);
    if (const TXMLNode url = TXMLHelper::GetSubNode(Node, QStringLiteral("DownloadURL")))
        SetDownloadURL(CatalogXML::DownloadAddress(TXMLHelper::GetNodeText(url, QString()), Identifier()));
    if (const TXMLNode size = TXMLHelper::GetSubNode(Node, QStringLiteral("Size")))
        FGenericItemVersion->SetSize(CatalogXML::Size(TXMLHelper::GetNodeText(size, QString())));
    if (const TXMLNode rules = TXMLHelper::GetSubNode(Node, QStringLiteral("Uninstall"))) {
        // The newly read rules replace any uninstall rules the version already holds.
        auto uninstall = std::make_unique<TUninstall>();
        uninstall->LoadFromXML(rules);
        FGenericItemVersion->SetUninstall(std::move(uninstall));
    }
    const QString download = DownloadURL();
    if (!download.isEmpty())
        AddAvailableOnFlag(download, mtlWeb);
    // The companion fits wherever its map fits.
    LoadTemplateRefs(QStringLiteral("../MapTemplateRef"), QStringLiteral("compatibleMapID"));
    return true;
}

bool TAnnouncerItem::LoadFromXML(const TXMLNode& Node) {
    if (!LoadVersion(Node, "AnnouncerTemplateRef", "compatibleAnnouncerID"))
        return false;
    FLanguage = text(Node, "LanguageISO");
    return true;
}

bool TTourItem::LoadFromXML(const TXMLNode& Node) {
    return LoadVersion(Node, "TourTemplateRef", "compatibleTourID");
}

// Empty when there is no region node; otherwise the text of the Language element whose code equals
// the argument, which is bound as $code and not spliced into the path.
QString TTourItem::GetRegion(const QString& ISO2Language) const {
    if (!FRegionNode)
        return {};
    return TXMLHelper::GetNodeText(FRegionNode, QStringLiteral("Language[@code=$code]"),
                                   {{QStringLiteral("code"), ISO2Language}});
}

bool TPOIItem::LoadFromXML(const TXMLNode& Node) {
    if (!LoadVersion(Node, "POITemplateRef", "compatiblePOIID"))
        return false;
    // Type and user flag are reset on every successful load, so a reloaded item does not keep
    // earlier values.
    FPOISource = poiSourceOf(text(Node, "Source/POISource"));
    FPOIType = ptRegularPOI;
    FIsUserPOI = false;
    return true;
}

QString TPOIItem::GetCoverage(const QString& ISO2Code) const {
    const TXMLNode node = XMLNode();
    if (!node)
        return {};
    // The code is lower-cased, so "DE" finds code="de"; GetRegion passes its code unchanged.
    return TXMLHelper::GetNodeText(node, QStringLiteral("Coverage/Language[@code=$code]"),
                                   {{QStringLiteral("code"), ISO2Code.toLower()}});
}

bool TKMLPOIItem::LoadFromXML(const TXMLNode& Node) {
    // The source and user flag are overridden only when the base load succeeds.
    const bool loaded = TPOIItem::LoadFromXML(Node);
    if (loaded) {
        FPOISource = psKML;
        FIsUserPOI = true;
    }
    return loaded;
}
