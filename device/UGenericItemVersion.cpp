/*
 * Holds one catalogue version of an item, read from its XML node: name, version, download address,
 * timestamp, size, uninstall rules and shop link. The node is kept so the localised name and
 * description can be looked up on demand by language code. In place of no uninstall rules, the
 * constructor and SetUninstall store an empty object.
 */
#include "device/UGenericItemVersion.h"

#include "device/UCatalogXMLValues.h"

TGenericItemVersion::TGenericItemVersion() : FUninstall(std::make_unique<TUninstall>()) {}

std::unique_ptr<TGenericItemVersion> TGenericItemVersion::Clone() const {
    auto copy = std::make_unique<TGenericItemVersion>();
    copy->FDisplayVersion = FDisplayVersion;
    copy->FTimeStamp = FTimeStamp;
    copy->FDownloadURL = FDownloadURL;
    copy->FSize = FSize;
    // The uninstall rules are cloned rather than shared, so each copy owns its own.
    copy->FUninstall = FUninstall->Clone();
    copy->FName = FName;
    copy->FXmlNode = FXmlNode;
    copy->FShopUrl = FShopUrl;
    return copy;
}

void TGenericItemVersion::SetUninstall(std::unique_ptr<TUninstall> Uninstall) {
    FUninstall = Uninstall ? std::move(Uninstall) : std::make_unique<TUninstall>();
}

bool TGenericItemVersion::LoadFromXML(const TXMLNode& Node) {
    if (!Node)
        return false;
    FXmlNode = Node;
    FName = TXMLHelper::GetNodeText(Node, QStringLiteral("Name/GenericName"));
    FDisplayVersion = TXMLHelper::GetNodeText(Node, QStringLiteral("Version"));
    const QString identifier = TXMLHelper::GetNodeText(Node, QStringLiteral("Identifier"));
    FDownloadURL =
        CatalogXML::DownloadAddress(TXMLHelper::GetNodeText(Node, QStringLiteral("DownloadURL")), identifier);
    FTimeStamp = TXMLHelper::GetNodeTextAsDateTime(Node, QStringLiteral("Timestamp"));
    // A missing or zero timestamp becomes the current time.
    if (FTimeStamp == 0)
        FTimeStamp = DateTimeScale::now();
    FSize = CatalogXML::Size(TXMLHelper::GetNodeText(Node, QStringLiteral("Size")));
    FUninstall = std::make_unique<TUninstall>();
    FUninstall->LoadFromXML(TXMLHelper::GetSubNode(Node, QStringLiteral("Uninstall")));
    const TXMLNode shop = TXMLHelper::GetSubNode(Node, QStringLiteral("ShopURL"));
    // Without a ShopURL node the earlier shop link is kept.
    if (shop)
        FShopUrl = TXMLHelper::GetNodeText(shop, QString());
    return true;
}

QString TGenericItemVersion::GetDisplayName(const QString& ISO2Code) const {
    // Language codes are matched in lower case, so "DE" finds code "de"; an empty localised name
    // falls back to the generic name.
    const QString name = TXMLHelper::GetNodeText(FXmlNode, QStringLiteral("Name/Language[@code=$code]"),
                                                 {{QStringLiteral("code"), ISO2Code.toLower()}});
    return name.isEmpty() ? TXMLHelper::GetNodeText(FXmlNode, QStringLiteral("Name/GenericName")) : name;
}

QString TGenericItemVersion::GetDescription(const QString& ISO2Code) const {
    // Unlike the name, there is no generic fallback: the result is empty when the language is
    // absent.
    return TXMLHelper::GetNodeText(FXmlNode, QStringLiteral("Description/Language[@code=$code]"),
                                   {{QStringLiteral("code"), ISO2Code.toLower()}});
}
