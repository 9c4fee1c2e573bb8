#include "device/catalog/UGenericItemVersion.h"

#include "device/catalog/UCatalogXMLValues.h"

namespace {
enum TVersionChild { vcName, vcIdentifier, vcVersion, vcDownloadURL, vcTimestamp, vcSize, vcUninstall, vcShopURL };
constexpr std::array<const char*, 8> VersionChildren = {"Name",      "Identifier", "Version",   "DownloadURL",
                                                        "Timestamp", "Size",       "Uninstall", "ShopURL"};

// Which of the version children a name is, or -1. The first character (the second for "Size" and
// "ShopURL") leaves one name to compare with: a record has about ten children, and comparing each
// with every name cost more than reading the record's values.
int versionChild(const char* Name) {
    int child = -1;
    switch (Name[0]) {
    case 'N':
        child = vcName;
        break;
    case 'I':
        child = vcIdentifier;
        break;
    case 'V':
        child = vcVersion;
        break;
    case 'D':
        child = vcDownloadURL;
        break;
    case 'T':
        child = vcTimestamp;
        break;
    case 'S':
        child = Name[1] == 'i' ? vcSize : vcShopURL;
        break;
    case 'U':
        child = vcUninstall;
        break;
    default:
        return -1;
    }
    return TXMLHelper::SameName(Name, VersionChildren[child]) ? child : -1;
}

// The first child element of each name, as TXMLHelper::ChildElements finds them.
std::array<pugi::xml_node, VersionChildren.size()> versionChildren(pugi::xml_node Version) {
    std::array<pugi::xml_node, VersionChildren.size()> found{};
    for (pugi::xml_node child = Version.first_child(); child; child = child.next_sibling()) {
        const int which = versionChild(child.name());
        if (which >= 0 && !found[which] && child.type() == pugi::node_element)
            found[which] = child;
    }
    return found;
}

// Name/GenericName: the first GenericName of any Name child, which is nearly always the first one's.
pugi::xml_node genericName(pugi::xml_node version, pugi::xml_node firstName) {
    const pugi::xml_node found = TXMLHelper::ChildElement(firstName, "GenericName");
    return found || !firstName ? found : TXMLHelper::ChildElement(version, "Name", "GenericName");
}

// The element's text as TXMLHelper::NodeText reads it, shared with an equal text read lately.
QString recentText(pugi::xml_node Element, CatalogXML::TRecentTexts<QString>& Recent) {
    const pugi::xml_node text = Element.first_child();
    switch (text.type()) {
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
    case pugi::node_pi:
        return Recent.Get(text.value(), [](const char* Utf8) { return QString::fromUtf8(Utf8); });
    default:
        return TXMLHelper::NodeText(Element);
    }
}
} // namespace

TGenericItemVersion::TGenericItemVersion() = default;

std::unique_ptr<TGenericItemVersion> TGenericItemVersion::Clone() const {
    auto copy = std::make_unique<TGenericItemVersion>();
    copy->FDisplayVersion = FDisplayVersion;
    copy->FTimeStamp = FTimeStamp;
    copy->FDownloadURL = FDownloadURL;
    copy->FSize = FSize;
    copy->FUninstall = Uninstall()->Clone();
    copy->FName = FName;
    copy->FXmlNode = FXmlNode;
    copy->FShopUrl = FShopUrl;
    return copy;
}

void TGenericItemVersion::SetUninstall(std::unique_ptr<TUninstall> Uninstall) {
    const std::lock_guard lock(FRulesLock);
    FRulesElement = {};
    FUninstall = std::move(Uninstall);
}

void TGenericItemVersion::SetUninstallElement(pugi::xml_node Element) {
    const std::lock_guard lock(FRulesLock);
    // A new, empty rule set, made when first asked for.
    FUninstall.reset();
    FRulesElement = Element;
}

TUninstall* TGenericItemVersion::Uninstall() const {
    const std::lock_guard lock(FRulesLock);
    if (!FUninstall)
        FUninstall = std::make_unique<TUninstall>();
    if (FRulesElement) {
        FUninstall->LoadFromElement(FRulesElement);
        FRulesElement = {};
    }
    return FUninstall.get();
}

bool TGenericItemVersion::LoadFromXML(const TXMLNode& Node) {
    if (!Node)
        return false;
    Take(Node, Read(Node.Node()));
    return true;
}

TGenericItemVersion::TRead TGenericItemVersion::Read(pugi::xml_node Element) {
    TRead read;
    read.Element = Element;
    const auto children = versionChildren(Element);
    read.Name = TXMLHelper::NodeText(genericName(Element, children[vcName]));
    // Many items of a run carry the same version.
    thread_local CatalogXML::TRecentTexts<QString> recentVersions;
    read.DisplayVersion = recentText(children[vcVersion], recentVersions);
    read.DownloadText = TXMLHelper::NodeText(children[vcDownloadURL]);
    read.Identifier = children[vcIdentifier];
    read.TimeStamp = TXMLHelper::ElementDateTime(children[vcTimestamp]);
    read.Size = CatalogXML::Size(children[vcSize]);
    read.Uninstall = children[vcUninstall];
    read.HasShopUrl = bool(children[vcShopURL]);
    if (read.HasShopUrl)
        read.ShopUrl = TXMLHelper::NodeText(children[vcShopURL]);
    return read;
}

void TGenericItemVersion::Take(const TXMLNode& Node, const TRead& Read) {
    FXmlNode = Node;
    FName = Read.Name;
    FDisplayVersion = Read.DisplayVersion;
    FDownloadURL =
        CatalogXML::DownloadAddress(Read.DownloadText, [&] { return TXMLHelper::NodeText(Read.Identifier); });
    // A record without a time stamp dates from when it is made.
    FTimeStamp = Read.TimeStamp != 0 ? Read.TimeStamp : DateTimeScale::now();
    FSize = Read.Size;
    SetUninstallElement(Read.Uninstall);
    if (Read.HasShopUrl)
        FShopUrl = Read.ShopUrl;
}

QString TGenericItemVersion::GetDisplayName(const QString& ISO2Code) const {
    const QString name = TXMLHelper::GetNodeText(FXmlNode, QStringLiteral("Name/Language[@code=$code]"),
                                                 {{QStringLiteral("code"), ISO2Code.toLower()}});
    return name.isEmpty() ? TXMLHelper::GetNodeText(FXmlNode, QStringLiteral("Name/GenericName")) : name;
}

QString TGenericItemVersion::GetDescription(const QString& ISO2Code) const {
    return TXMLHelper::GetNodeText(FXmlNode, QStringLiteral("Description/Language[@code=$code]"),
                                   {{QStringLiteral("code"), ISO2Code.toLower()}});
}
