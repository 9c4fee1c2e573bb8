// Times the content views of the main presenter: bin/views_bench [ITEMS] (default 20,000). Loads a
// generated catalogue, records every other item on the PC and, with no device, collects, converts and
// populates each catalogue view into the do-nothing faces of the main window. Prints "items: N",
// "scan_ms: X" (one pass over the container per class), "show_ms_<view>: X" (best of 3) and
// "ratio: X" (slowest show / scan).
#include "GeneratedCatalog.h"
#include "app/core/UMainPresenterSeams.h"
#include "app/core/UNullMainView.h"
#include "app/main/UCatalogViewItems.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/controller/UCatalogController.h"
#include "device/drives/URemovableDrives.h"
#include "device/hardware/UMessageHandling.h"
#include "foundation/UParameter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

using TCollector = void (*)(const TCatalogViewSource&, TCatalogItemList&);
using TBuilder = TCatalogViewRows (*)(const TCatalogController&, const TCatalogItemList&, const QString&);

// One catalogue view as timed here: Collect fills the item list, CollectMore, when not null, adds
// more items to the same list (the POI view adds KML POIs), Build turns the list into rows and
// Populate is the member of IViewMain that receives those rows.
struct TView {
    const char* Name;
    TCollector Collect;
    TCollector CollectMore;
    TBuilder Build;
    void (IViewMain::*Populate)(const QList<TDOCatalogItem>&);
};

// Nine classes, used both to record items on the PC and to time the scan, so scan_ms covers one
// GetAvailableItems call per class.
const TCatalogItemClass AllClasses[] = {
    cicSoftware, cicPatch, cicStandAloneOSUpdate, cicAnnouncer, cicComponent, cicMap, cicTour, cicPOI, cicKMLPOI};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A missing number makes atoi return 0, and a negative one stays negative; both are clamped to
    // a single item.
    const int items = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    TGeneratedCatalog catalog;
    if (!WriteGeneratedCatalog(work, items, catalog))
        return 1;
    const QString& download = catalog.Download;
    TFCParameter& settings = TFCParameter::Instance();
    auto ownedSubject = std::make_unique<TStateSubject>(TRemovableDrives::Instance());
    TStateSubject& subject = *ownedSubject;
    TCatalogController controller(settings, subject, work.path() + "/");
    if (!controller.LoadMainCatalog()) {
        std::fprintf(stderr, "cannot load the catalogue\n");
        return 1;
    }
    // Every item the catalogue lists built (as the online list does it), every other one recorded
    // on the PC.
    controller.AddIdentifierListToAvailableIdentifiers(catalog.Identifiers);
    TCatalogItems& container = *controller.AvailableCatalogItems();
    // n counts items across all classes in visiting order; positions 0, 2, 4 and so on get an HDD
    // location of download + identifier + ".zip", so with 5 items 3 are recorded.
    int n = 0;
    for (const TCatalogItemClass itemClass : AllClasses) {
        TCatalogItemDictionary found;
        container.GetAvailableItems(itemClass, &found);
        for (TAbstractCatalogItem* item : std::as_const(found))
            if (n++ % 2 == 0)
                item->AddAvailableOnFlag(download + item->Identifier() + ".zip", mtlHDD);
    }

    QElapsedTimer clock;
    clock.start();
    for (const TCatalogItemClass itemClass : AllClasses) {
        TCatalogItemDictionary found;
        container.GetAvailableItems(itemClass, &found);
    }
    // Floored at 0.001 ms so the ratio printed at the end never divides by zero.
    const double scanMs = std::max(0.001, clock.nsecsElapsed() / 1e6);

    const TView views[] = {
        {"installed_maps", CollectInstalledMapItems, nullptr, BuildMapDataObjects, &IViewMain::PopulateInstalledMaps},
        {"available_maps", CollectAvailableMapItems, nullptr, BuildMapDataObjects, &IViewMain::PopulateAvailableMaps},
        {"additional_maps", CollectAdditionalMapItems, nullptr, BuildMapDataObjects,
         &IViewMain::PopulateAdditionalMaps},
        {"pois", CollectPOIItems, CollectKMLPOIItems, BuildPOIDataObjects, &IViewMain::PopulatePOIs},
        {"tours", CollectTourItems, nullptr, BuildTourDataObjects, &IViewMain::PopulateTours},
        {"announcers", CollectAnnouncerItems, nullptr, BuildAnnouncerDataObjects, &IViewMain::PopulateAnnouncers},
        {"software", CollectSoftwareItems, nullptr, BuildSoftwareDataObjects, &IViewMain::PopulateSoftware},
    };
    // Populate calls go to the null main view, so each show time covers collecting, building rows
    // and the call itself.
    IViewMain* view = NullMainViewFaces().MainView;
    const TCatalogViewSource source{controller, false, nullptr};
    std::printf("items: %d\nscan_ms: %.3f\n", n, scanMs);
    double slowest = 0;
    for (const TView& v : views) {
        // The list and rows are made afresh in each of the 3 rounds, so every round repeats the
        // whole path and only the fastest is kept.
        double best = std::numeric_limits<double>::max();
        for (int round = 0; round < 3; ++round) {
            clock.restart();
            TCatalogItemList list;
            v.Collect(source, list);
            if (v.CollectMore)
                v.CollectMore(source, list);
            // Rows are always built for the language "en".
            TCatalogViewRows rows = v.Build(controller, list, QStringLiteral("en"));
            (view->*v.Populate)(rows.Rows);
            best = std::min(best, clock.nsecsElapsed() / 1e6);
        }
        // The slowest of the best times feeds the ratio: with a scan of 2 ms and a slowest show of
        // 30 ms, the ratio prints as 15.00.
        slowest = std::max(slowest, best);
        std::printf("show_ms_%s: %.3f\n", v.Name, best);
    }
    std::printf("ratio: %.2f\n", slowest / scanMs);
    // Destroys the state subject before the controller and the other locals, which would otherwise
    // be destroyed first at the end of main.
    ownedSubject.reset();
    return 0;
}
