// catalog_bench FILE: how long loading a catalogue and building all of it takes, next to a plain
// pugixml parse of the same file. Prints "parse_ms: X", "load_ms: X" and "items: N", the best of five
// runs each.
//
// Loading should stay within three times the parse on catalogues of every shape, for example
// those trekora-gencatalog writes for 20000 items: as it is, with "--languages 4", with
// "--uninstall-everywhere", with "--group-size 1", and with all three; with "--templates 20000"
// (most items with templates of their own), with "--devices-per-product 2", with "--compact" (one
// line, no white space, so the parse is at its cheapest), and with the last three together.
#include "PugixmlBaseline.h"
#include "device/catalog/UCatalog.h"
#include "device/catalog/UCatalogHardwareItem.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UProduct.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <malloc.h>
#include <memory>
#include <pugixml.hpp>
#include <vector>

namespace {
constexpr int Runs = 5;
using PugixmlBaseline::parseMs;
using PugixmlBaseline::ParseOptions;

struct TNames {
    QStringList Items;
    QStringList Products;
    QStringList Hardware;
};

QString text(pugi::xml_node Node) {
    return QString::fromUtf8(Node.text().get());
}

// What to build, found with pugixml before any timing starts.
TNames namesIn(const pugi::xml_document& Document) {
    TNames names;
    const pugi::xml_node catalog = Document.child("Catalog");
    for (const pugi::xpath_node& found : catalog.select_nodes("CatalogItems//Identifier"))
        names.Items << text(found.node());
    for (const pugi::xpath_node& found : catalog.select_nodes("Products/Product/@pid"))
        names.Products << QString::fromUtf8(found.attribute().value());
    for (const pugi::xpath_node& found : Document.select_nodes("//HardwareIdentifier"))
        names.Hardware << text(found.node());
    names.Items.removeDuplicates();
    return names;
}

// Loading, every item, product and device model built, and one compatibility pass over all items
// for the first product and the newest software.
double loadMs(const QString& File, const TNames& Names, qsizetype& Built) {
    QElapsedTimer timer;
    timer.start();
    TCatalog catalog;
    if (!catalog.LoadXMLFile(File))
        return -1;
    std::vector<std::unique_ptr<TAbstractCatalogItem>> items;
    items.reserve(static_cast<size_t>(Names.Items.size()));
    const TSoftwareItem* newest = nullptr;
    for (const QString& identifier : Names.Items) {
        std::unique_ptr<TAbstractCatalogItem> item = catalog.BuildCatalogItem(identifier);
        if (!item)
            continue;
        if (item->ItemClass() == cicSoftware) {
            const auto* software = static_cast<const TSoftwareItem*>(item.get());
            if (!newest || software->VersionNumber() > newest->VersionNumber())
                newest = software;
        }
        items.push_back(std::move(item));
    }
    std::vector<std::unique_ptr<TProduct>> products;
    for (const QString& pid : Names.Products)
        products.push_back(catalog.BuildProduct(pid));
    std::vector<std::unique_ptr<TCatalogHardwareItem>> hardware;
    for (const QString& identifier : Names.Hardware)
        hardware.push_back(catalog.BuildHardwareItem(identifier));
    const TProduct* product = products.empty() ? nullptr : products.front().get();
    qsizetype compatible = 0;
    for (const auto& item : items)
        compatible += catalog.IsCatalogItemCompatible(item.get(), product, newest) ? 1 : 0;
    const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    Built = static_cast<qsizetype>(items.size());
    // Keeps the pass from being optimised away.
    if (compatible < 0)
        std::puts("");
    return elapsed;
}
} // namespace

int main(int argc, char** argv) {
    // Freed memory stays with the process, so that every run after the first measures parsing and
    // building rather than the system handing out fresh pages (tens of megabytes per run).
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    if (argc != 2) {
        std::fprintf(stderr, "usage: catalog_bench FILE\n");
        return 2;
    }
    const QString file = QFile::decodeName(argv[1]);
    pugi::xml_document document;
    if (!document.load_file(argv[1], ParseOptions)) {
        std::fprintf(stderr, "%s does not parse\n", argv[1]);
        return 1;
    }
    const TNames names = namesIn(document);
    document.reset();

    double parse = std::numeric_limits<double>::max();
    double load = std::numeric_limits<double>::max();
    qsizetype built = 0;
    for (int run = 0; run < Runs; ++run) {
        parse = std::min(parse, parseMs(file));
        load = std::min(load, loadMs(file, names, built));
    }
    if (parse < 0 || load < 0) {
        std::fprintf(stderr, "loading failed\n");
        return 1;
    }
    std::printf("parse_ms: %.1f\nload_ms: %.1f\nitems: %lld\n", parse, load, static_cast<long long>(built));
    return 0;
}
