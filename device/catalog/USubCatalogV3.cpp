#include "device/catalog/USubCatalogV3.h"

#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogLog.h"
#include "device/catalog/UCatalogXMLValues.h"
#include "foundation/UParameter.h"
#include "foundation/UXMLHelper.h"
#include "platform/UDirListing.h"
#include "platform/UPaths.h"
#include "platform/UWindowsMask.h"

#include <QFileInfo>
#include <exception>

namespace {
// What every item of one sub-catalogue is read with.
struct TReadContext {
    TXPathVariables Language; // $code: the user interface's language, two lower-case letters
    QString DownloadDir;      // the settings' download folder, ending in "/"
};

TReadContext readContext(const TFCParameter& settings) {
    const auto language = static_cast<size_t>(settings.LanguageID());
    const QString code = language < ApplicationLanguageCodes.size()
                             ? QString::fromLatin1(ApplicationLanguageCodes[language])
                             : QString();
    return {{{QStringLiteral("code"), code.toLower()}},
            Paths::includeTrailingDelimiter(settings.InternetDownloadDir())};
}

// The text of an element the item cannot do without; its absence fails the whole file.
QString requiredText(const TXMLNode& Node, const QString& XPath) {
    const TXMLNode found = TXMLHelper::GetSubNode(Node, XPath);
    if (!found)
        throw EXMLHelperException(QStringLiteral("Sub-catalogue item without \"%1\"").arg(XPath));
    return TXMLHelper::GetNodeText(found, QString());
}

// The coverage file, when it is a file inside the download folder: the text comes from the file
// and must not lead anywhere else.
QString coverageFile(const QString& DownloadDir, const QString& Coverage) {
    if (Coverage.isEmpty())
        return {};
    const std::optional<QString> path = Paths::joinRelative(DownloadDir, Coverage);
    if (!path || !Paths::isStrictlyInside(*path, DownloadDir) || !QFileInfo(*path).isFile())
        return {};
    return *path;
}

std::unique_ptr<TKMLPOIItem> readItem(const QString& Identifier, const TXMLNode& POIItem, const TXMLNode& Version,
                                      const TReadContext& Context) {
    auto item = std::make_unique<TKMLPOIItem>(Identifier);
    TGenericItemVersion& record = *item->GenericItemVersion();
    item->SetGroup(Identifier);
    const QString coverage =
        TXMLHelper::GetNodeText(POIItem, QStringLiteral("Coverage/Language[@code=$code]"), Context.Language);
    item->SetCoverage(coverage);
    const QString name = requiredText(Version, QStringLiteral("GenericItemVersion/Name/GenericName"));
    item->SetName(name);
    record.SetName(name);
    item->SetDisplayName(TXMLHelper::GetNodeText(
        Version, QStringLiteral("GenericItemVersion/Name/Language[@code=$code]"), Context.Language));
    item->SetDescription(TXMLHelper::GetNodeText(
        Version, QStringLiteral("GenericItemVersion/Description/Language[@code=$code]"), Context.Language));
    record.SetDisplayVersion(requiredText(Version, QStringLiteral("GenericItemVersion/Version")));
    // The package folder's address; packages are fetched from it by name, never as the item's own
    // download, so it is not an availability.
    item->SetDownloadURL(TXMLHelper::GetNodeText(Version, QStringLiteral("GenericItemVersion/DirectoryURL")));
    const TDateTime timestamp =
        TXMLHelper::GetNodeTextAsDateTime(Version, QStringLiteral("GenericItemVersion/Timestamp"));
    record.SetTimeStamp(timestamp == 0 ? DateTimeScale::now() : timestamp);
    record.SetSize(CatalogXML::Size(TXMLHelper::GetNodeText(Version, QStringLiteral("GenericItemVersion/Size"))));
    if (const TXMLNode rules = TXMLHelper::GetSubNode(Version, QStringLiteral("GenericItemVersion/Uninstall"))) {
        auto uninstall = std::make_unique<TUninstall>();
        uninstall->LoadFromXML(rules);
        record.SetUninstall(std::move(uninstall));
    }
    const QString source = TXMLHelper::GetNodeText(Version, QStringLiteral("Source/POISource"));
    item->SetPOISource(source == QLatin1String("KML") ? psKML : psMirt);
    item->SetXMLNode({});
    item->SetTemplateRef({QStringLiteral("KML_V1")});
    const QString file = coverageFile(Context.DownloadDir, coverage);
    if (!file.isEmpty())
        item->AddAvailableOnFlag(file, mtlHDD);
    return item;
}

// Loads a ".xml" file (any letter case) of at most MaxFileBytes with root "Catalog"; false when it
// is none of these or does not parse. Raises for errors that loading reports as such.
bool loadSubCatalogue(const QString& XMLFile, TXMLHelper& Helper) {
    const QFileInfo info(XMLFile);
    if (info.suffix().toLower() != QLatin1String("xml") || !info.isFile())
        return false;
    Helper.SetMaxFileBytes(TSubCatalogV3::MaxFileBytes);
    return Helper.Load(XMLFile, QStringLiteral("Catalog")) && Helper.RootNode();
}

// Whether the loaded catalogue's version is 3.<something>: a dot after at least one character and
// before at least one more, and the text before it the number 3 ("03" included).
bool isVersion3(const TXMLHelper& Helper) {
    const QString version = TXMLHelper::GetNodeText(Helper.RootNode(), QStringLiteral("Version"));
    const qsizetype dot = version.indexOf(QLatin1Char('.'));
    if (dot < 1 || dot == version.size() - 1)
        return false;
    bool ok = false;
    const int major = version.left(dot).toInt(&ok);
    return ok && major == 3;
}
} // namespace

bool TSubCatalogV3::HasCatalogVersionV3(const QString& XMLFile) {
    try {
        TXMLHelper helper;
        return loadSubCatalogue(XMLFile, helper) && isVersion3(helper);
    } catch (const std::exception&) {
        return false;
    }
}

bool TSubCatalogV3::LoadKMLPOICatalog(const QString& XMLFile, TKMLPOIItemList* CreatedKMLPOIItems) const {
    if (!CreatedKMLPOIItems)
        return false;
    // Each file is read and parsed once: the version is asked of the document its items come from.
    TXMLHelper helper;
    try {
        if (!loadSubCatalogue(XMLFile, helper) || !isVersion3(helper))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    bool loaded = false;
    try {
        const TReadContext context = readContext(FSettings);
        const TXMLNode document(helper.XMLDocument(), pugi::xpath_node(helper.XMLDocument()->root()));
        for (const TXMLNode& poiItem :
             TXMLHelper::GetSubNodeList(document, QStringLiteral("/Catalog/POIItems/POIItem")))
            for (const TXMLNode& version : TXMLHelper::GetSubNodeList(poiItem, QStringLiteral("POIItemVersion"))) {
                const QString identifier =
                    TXMLHelper::GetNodeText(version, QStringLiteral("GenericItemVersion/Identifier"));
                if (identifier.trimmed().isEmpty())
                    continue;
                CreatedKMLPOIItems->push_back(readItem(identifier, poiItem, version, context));
            }
        loaded = true;
    } catch (const std::exception& e) {
        qCWarning(lcCatalog).noquote() << XMLFile << e.what();
    }
    // Also after a failure: items kept from a broken file are user packages all the same.
    for (const std::unique_ptr<TKMLPOIItem>& item : *CreatedKMLPOIItems) {
        item->SetIsUserPOI(true);
        item->SetPOISource(psKML);
        item->SetPOIType(ptRegularPOI);
    }
    return loaded;
}

bool TSubCatalogV3::LoadKMLPOICatalogs(TKMLPOIItemList* CreatedKMLPOIItems, const QString& DownloadDir) const {
    if (!CreatedKMLPOIItems || DownloadDir.isEmpty() || !QFileInfo(DownloadDir).isDir())
        return false;
    const QString folder = Paths::includeTrailingDelimiter(DownloadDir);
    bool all = true;
    for (const TDirEntry& entry : ListDirectory(folder, true)) {
        if (entry.Kind != TEntryKind::ekFile || !MatchesWindowsMask(entry.Name, QStringLiteral("*.xml")))
            continue;
        // The main catalogue lives in the same folder.
        if (entry.Name.compare(QLatin1String("Cat5.xml"), Qt::CaseInsensitive) == 0 ||
            entry.Name.compare(QLatin1String("catalog.xml"), Qt::CaseInsensitive) == 0)
            continue;
        if (!LoadKMLPOICatalog(folder + entry.Name, CreatedKMLPOIItems))
            all = false;
    }
    return all;
}
