// The demo's catalogue and the packages of its items.
#include "tools/catalog/UCatalogGenerator.h"
#include "tools/demo/UDemoEnvironment.h"
#include "tools/demo/UDemoFiles.h"

#include <QBuffer>
#include <QRegularExpression>
#include <pugixml.hpp>

namespace {
// The folders the catalogue's uninstall rules name for each kind, below the storage keyword.
QString itemFolder(const char* Kind, const QString& Identifier) {
    // The trailing slash lets callers append a file name directly, so itemFolder("maps",
    // "MAP_000004") + "regions.txt" gives "Anywhere/maps/MAP_000004/regions.txt".
    return QStringLiteral("Anywhere/%1/%2/").arg(QLatin1String(Kind), Identifier);
}

// A missing node or an empty element gives an empty string, because pugixml returns "" for the
// text of either.
QString text(pugi::xml_node Node) {
    return QString::fromUtf8(Node.text().get());
}

// Sorts the catalogue's items into the demo's lists by the element that holds them.
void collectItems(const pugi::xml_document& Document, DemoEnvironment::TDemoItems& Items) {
    // Items.Product must be set before this call, because the product's exclusions are gathered
    // first and the item loop skips them. If no product matches, nothing is excluded; if several
    // match, their exclusions add up.
    const QString product = Items.Product;
    QStringList excluded, regions;
    for (const pugi::xpath_node& ref : Document.select_nodes("/Catalog/Products/Product"))
        if (QString::fromUtf8(ref.node().attribute("pid").value()) == product)
            for (pugi::xml_node id : ref.node().child("ExcludedItems").children("IdentifierRef"))
                excluded << text(id);

    // The XPath finds every Identifier in a GenericItemVersion anywhere below CatalogItems, and
    // the grandparent is the item element itself. A patch's grandparent is a PatchItem and a
    // software version's is a SoftwareItemVersion; neither name is matched below, so both are left
    // for the lookup after the loop.
    for (const pugi::xpath_node& found :
         Document.select_nodes("/Catalog/CatalogItems//GenericItemVersion/Identifier")) {
        const QString id = text(found.node());
        const pugi::xml_node element = found.node().parent().parent();
        const std::string_view name = element.name();
        // Excluded identifiers are skipped before anything else, so an excluded map can never
        // become FlashMap, CardMap or PackageMap.
        if (excluded.contains(id))
            continue;
        if (name == "MapItem") {
            Items.Maps << id;
            // The device's and the card's maps open the first two regions; the package is a map of
            // the third without a shop offer or a speech companion, so the PC holds all it needs.
            const QString region = QString::fromUtf8(element.parent().attribute("name").value());
            if (!regions.contains(region))
                regions << region;
            // The region is appended before the lookup, so index is never -1. Regions are numbered
            // in the order their first map appears in the document; maps of a fourth or later
            // region only join Maps.
            const qsizetype index = regions.indexOf(region);
            if (index == 0 && Items.FlashMap.isEmpty())
                Items.FlashMap = id;
            else if (index == 1 && Items.CardMap.isEmpty())
                Items.CardMap = id;
            else if (index == 2 && Items.PackageMap.isEmpty() && !element.child("ASR") &&
                     !found.node().parent().child("ShopURL"))
                Items.PackageMap = id;
        } else if (name == "POIItem")
            Items.POIs << id;
        else if (name == "TourItemVersion")
            Items.Tours << id;
        else if (name == "AnnouncerItem")
            Items.Announcers << id;
        else if (name == "SoftwareComponent")
            (std::string_view(element.attribute("variable").value()) == "true" ? Items.VariableComponents
                                                                               : Items.Components)
                << id;
    }
    // This takes the first software version in document order that has at least one patch. If
    // there is none, the node is null and both texts below come out empty, which enoughItems
    // catches.
    const pugi::xml_node software = Document.select_node("//SoftwareItemVersion[Patches/PatchItem]").node();
    Items.Software = text(software.child("GenericItemVersion").child("Identifier"));
    Items.Patch = text(software.child("Patches").child("PatchItem").child("GenericItemVersion").child("Identifier"));
}

// The counts match the indices WritePackages reads without checking: POIs[1], Tours[0] and [1],
// Announcers[0] and [1], Components[0] and [1], and VariableComponents[0].
bool enoughItems(const DemoEnvironment::TDemoItems& Items) {
    return !Items.PackageMap.isEmpty() && Items.POIs.size() >= 2 && Items.Tours.size() >= 2 &&
           Items.Announcers.size() >= 2 && Items.Components.size() >= 2 && !Items.VariableComponents.isEmpty() &&
           !Items.Software.isEmpty() && !Items.Patch.isEmpty();
}

// Name is placed into the XML unescaped, so callers pass plain names such as "Lake loop".
QByteArray gpxRoute(const QString& Name) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"Trekora demo\" "
           "xmlns=\"http://www.topografix.com/GPX/1/1\"><rte><name>" +
           Name.toUtf8() +
           "</name><rtept lat=\"47.8571\" lon=\"11.3370\"/><rtept lat=\"47.8702\" lon=\"11.3598\"/>"
           "<rtept lat=\"47.8861\" lon=\"11.3482\"/></rte></gpx>\n";
}
} // namespace

// The catalogue is generated in memory, its addresses are rewritten, and the result is parsed and
// checked. Only then is it written to disk, so the Cat5.xml on disk is the same text the items
// were taken from.
bool DemoEnvironment::WriteCatalogue(const QString& Folder, TDemoItems& Items, QString& Error) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CatalogGenerator::TOptions options;
    // With 30 items and three maps per region, the maps fall into several regions, which the
    // region split in collectItems needs. Every other option keeps the generator's default.
    options.MapGroupSize = MapsPerRegion;
    if (!CatalogGenerator::Write(buffer, CatalogItems, options)) {
        Error = QStringLiteral("the catalogue generator failed");
        return false;
    }
    // Every server address of the catalogue (downloads, shop pages, the catalogue archive, newest
    // maps) points at this machine, where nothing answers: the demo never waits on a network.
    QString catalogue = QString::fromUtf8(buffer.data());
    catalogue.replace(QRegularExpression(QStringLiteral(R"(https?://[^/<"\s]+)")),
                      QStringLiteral("http://127.0.0.1:9"));
    // These rewritten bytes are both the ones parsed and the ones written to Cat5.xml.
    const QByteArray bytes = catalogue.toUtf8();

    pugi::xml_document document;
    if (!document.load_buffer(bytes.constData(), size_t(bytes.size()))) {
        Error = QStringLiteral("the generated catalogue does not parse");
        return false;
    }
    // The demo uses the first product and its device model. Product must be set before
    // collectItems, which reads its exclusions.
    Items.Product = CatalogGenerator::ProductId(0);
    Items.Hardware = CatalogGenerator::HardwareId(0);
    collectItems(document, Items);
    if (!enoughItems(Items)) {
        Error = QStringLiteral("the generated catalogue lacks items the demo needs");
        return false;
    }
    // Folder ends with "/", so the folder constant is appended directly.
    if (!DemoFiles::write(Folder + QLatin1String(DownloadFolder) + QStringLiteral("/Cat5.xml"), bytes)) {
        Error = QStringLiteral("cannot write the catalogue");
        return false;
    }
    return true;
}

// Items must come from a WriteCatalogue that succeeded, because the lists are indexed without
// bounds checks. Most archives go to the search folder; Tours[1] goes to the downloads folder and
// Announcers[1] to the disc's voices folder.
bool DemoEnvironment::WritePackages(const QString& Folder, const TDemoItems& Items, qint64 MapBytes, QString& Error) {
    using DemoFiles::TZipEntries;
    const QString search = Folder + QLatin1String(PackagesFolder) + QLatin1Char('/');
    const QString download = Folder + QLatin1String(DownloadFolder) + QLatin1Char('/');
    const QString disc = Folder + QLatin1String(DrivesFolder) + QStringLiteral("/disc/");
    const QString map = Items.PackageMap;
    // WriteDrives installs POIs[0] on the flash, so the package offers a different POI.
    const QString poi = Items.POIs[1];
    // The software and its patch share this folder. The patch's Navigator.bin uses seed 17, while
    // the software package and the flash copy both use seed 13, so installing the patch changes
    // the file's content.
    const QString software = itemFolder("software", Items.Software);
    // The flash holds this component with a feature timestamp of 2024-03-01; the package below
    // carries 2024-06-01, so the packaged archive is the newer one.
    const QString variable = Items.VariableComponents[0];

    // Each entry pairs an archive path with its zip entries, and each zip entry pairs a path
    // inside the archive with its content. The map's image is MapBytes of noise.
    const QList<QPair<QString, TZipEntries>> packages = {
        {search + map + ".zip",
         {{itemFolder("maps", map) + map + ".img", DemoFiles::noise(MapBytes, 7)},
          {itemFolder("maps", map) + "regions.txt", "Upper Bavaria\r\nSwabia\r\n"}}},
        {search + poi + ".zip",
         {{itemFolder("poi", poi) + poi + ".poi", QByteArray("fuel;47.8571;11.3370\r\n").repeated(400)}}},
        {search + Items.Tours[0] + ".zip",
         {{itemFolder("tours", Items.Tours[0]) + "route.gpx", gpxRoute("Lake loop")}}},
        {search + Items.Announcers[0] + ".zip",
         {{itemFolder("voices", Items.Announcers[0]) + "voice.dat", DemoFiles::noise(96 * 1024, 11)}}},
        {search + Items.Software + ".zip",
         {{software + "Navigator.bin", DemoFiles::noise(256 * 1024, 13)},
          {software + "Navigator.cfg", "[Paths]\r\nGPXImportPaths={InternalFlash}\\GPX\r\n"}}},
        {search + Items.Patch + ".zip", {{software + "Navigator.bin", DemoFiles::noise(256 * 1024, 17)}}},
        {search + Items.Components[0] + ".zip",
         {{itemFolder("components", Items.Components[0]) + "component.dat", "component\r\n"}}},
        {search + Items.Components[1] + ".zip",
         {{itemFolder("components", Items.Components[1]) + "component.dat", "component\r\n"}}},
        // A variable component dates its archive by its feature file.
        {search + variable + ".zip",
         {{itemFolder("components", variable) + variable + ".feature", "[General]\r\nTimestamp=2024-06-01\r\n"},
          {itemFolder("components", variable) + "cameras.dat", QByteArray("47.86;11.34;50\r\n").repeated(200)}}},
        {download + Items.Tours[1] + ".zip",
         {{itemFolder("tours", Items.Tours[1]) + "route.gpx", gpxRoute("Forest tour")}}},
        {disc + "voices/" + Items.Announcers[1] + ".zip",
         {{itemFolder("voices", Items.Announcers[1]) + "voice.dat", DemoFiles::noise(64 * 1024, 19)}}},
    };
    // Archives are written in list order, and the first failure stops the loop; archives written
    // before it stay on disk.
    for (const auto& [path, entries] : packages) {
        if (!DemoFiles::writeZip(path, entries)) {
            Error = QStringLiteral("cannot write %1").arg(path);
            return false;
        }
    }
    return true;
}
