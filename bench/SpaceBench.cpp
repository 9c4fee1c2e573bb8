// Times the space check behind the memory preview and the install request: bin/space_bench [SMALL
// LARGE] (default 5,000 and 20,000 items). For each size it loads a generated catalogue, records
// the first software version and every fourth item of each other kind on the flash and every other
// item on the PC, and checks the room of
// a whole class selected (every map, every software version) on the flash, with nothing queued.
// Then, on the large catalogue, it queues install jobs of 250 and of 1,000 maps onto the flash
// (queues stopped) and checks those same maps selected. Prints "<case>_<size>_ms: X" (best of 5)
// and "<case>_ratio: X" (large over small); the used and free figures of the last check follow, so
// a wrong sum shows as well.
#include "GeneratedCatalog.h"
#include "app/core/USpaceAccounting.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/controller/UCatalogController.h"
#include "device/drives/URemovableDrives.h"
#include "device/hardware/UMessageHandling.h"
#include "device/jobs/UJobInterface.h"
#include "device/jobs/UJobQueue.h"
#include "device/jobs/UJobSettings.h"
#include "foundation/UParameter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

namespace {

constexpr qint64 GB = 1000LL * 1000 * 1000;

const TCatalogItemClass AllClasses[] = {
    cicSoftware, cicPatch, cicStandAloneOSUpdate, cicAnnouncer, cicComponent, cicMap, cicTour, cicPOI, cicKMLPOI};

struct TLoaded {
    QTemporaryDir Work;
    std::unique_ptr<TCatalogController> Controller;
    TSpaceMedium Flash;
    // What the items recorded on the flash take.
    qint64 Used = 0;
};

std::unique_ptr<TLoaded> load(int Items, TStateSubject& Subject) {
    auto loaded = std::make_unique<TLoaded>();
    TGeneratedCatalog catalog;
    if (!loaded->Work.isValid() || !WriteGeneratedCatalog(loaded->Work, Items, catalog))
        return nullptr;
    loaded->Controller =
        std::make_unique<TCatalogController>(TFCParameter::Instance(), Subject, loaded->Work.path() + "/");
    if (!loaded->Controller->LoadMainCatalog())
        return nullptr;
    loaded->Controller->AddIdentifierListToAvailableIdentifiers(catalog.Identifiers);
    loaded->Flash = {loaded->Work.path() + "/flash/", mtlPDA};
    TCatalogItems& container = *loaded->Controller->AvailableCatalogItems();
    for (const TCatalogItemClass itemClass : AllClasses) {
        TCatalogItemDictionary found;
        container.GetAvailableItems(itemClass, &found);
        int n = 0;
        for (TAbstractCatalogItem* item : std::as_const(found)) {
            // A device runs one software version.
            if (itemClass == cicSoftware ? n == 0 : n % 4 == 0) {
                item->AddAvailableOnFlag(loaded->Flash.Key, mtlPDA);
                loaded->Used += item->GetSize();
            }
            if (n % 2 == 1)
                item->AddAvailableOnFlag(catalog.Download + item->Identifier() + ".zip", mtlHDD);
            ++n;
        }
    }
    return loaded;
}

TCatalogItemList ofClass(const TCatalogController& Controller, TCatalogItemClass ItemClass) {
    TCatalogItemDictionary found;
    Controller.AvailableCatalogItems()->GetAvailableItems(ItemClass, &found);
    return found.values();
}

// Best of 5 of one check of Items on a flash that holds what is recorded there and 34 GB free.
double timeCheck(const TLoaded& Loaded, const IJobQueue& Queue, const TCatalogItemList& Items, TSpaceFigures& Figures) {
    double best = std::numeric_limits<double>::max();
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer clock;
        clock.start();
        CheckSpaceOnMedium(*Loaded.Controller, Queue, Loaded.Flash, Loaded.Used + 34 * GB, 34 * GB, Items, Figures);
        best = std::min(best, clock.nsecsElapsed() / 1e6);
    }
    return best;
}

void printFigures(const char* Case, const TSpaceFigures& Figures) {
    std::printf("%s_figures_gb: current used %.1f free %.1f, preview used %.1f free %.1f\n", Case,
                Figures.CurrentUsed / double(GB), Figures.CurrentFree / double(GB), Figures.PreviewUsed / double(GB),
                Figures.PreviewFree / double(GB));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int small = argc > 2 ? std::max(1, std::atoi(argv[1])) : 5000;
    const int large = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20000;
    TJobQueueWrapper queue;
    queue.StopQueues();

    const struct {
        const char* Name;
        TCatalogItemClass Class;
    } cases[] = {{"maps", cicMap}, {"software", cicSoftware}};
    double times[2][2] = {};
    auto subject = std::make_unique<TStateSubject>(TRemovableDrives::Instance());
    std::unique_ptr<TLoaded> largest;
    for (int s = 0; s < 2; ++s) {
        const int items = s == 0 ? small : large;
        std::unique_ptr<TLoaded> loaded = load(items, *subject);
        if (!loaded) {
            std::fprintf(stderr, "cannot load a catalogue of %d items\n", items);
            return 1;
        }
        for (int c = 0; c < 2; ++c) {
            const TCatalogItemList selected = ofClass(*loaded->Controller, cases[c].Class);
            TSpaceFigures figures;
            times[c][s] = timeCheck(*loaded, queue, selected, figures);
            std::printf("preview_%s_%d_ms: %.3f (%lld selected)\n", cases[c].Name, items, times[c][s],
                        static_cast<long long>(selected.size()));
            if (s == 1)
                printFigures(cases[c].Name, figures);
        }
        if (s == 1)
            largest = std::move(loaded);
    }
    for (int c = 0; c < 2; ++c)
        std::printf("preview_%s_ratio: %.2f (for %.1fx the items)\n", cases[c].Name, times[c][1] / times[c][0],
                    double(large) / small);

    // Install jobs of the first maps queued onto the flash, those same maps selected.
    const TCatalogItemList maps = ofClass(*largest->Controller, cicMap);
    double queuedTimes[2] = {};
    const int counts[2] = {250, 1000};
    int queuedSoFar = 0;
    for (int q = 0; q < 2; ++q) {
        const int count = std::min<int>(counts[q], static_cast<int>(maps.size()));
        for (; queuedSoFar < count; ++queuedSoFar) {
            TInstallJobSettings settings;
            settings.InstallItem = maps[queuedSoFar];
            settings.InstallationTarget = mtlPDA;
            settings.InstallationPath = largest->Flash.Key;
            queue.Enqueue(MakeInstallJob(maps[queuedSoFar]->Identifier(), "install", settings));
        }
        TSpaceFigures figures;
        queuedTimes[q] = timeCheck(*largest, queue, maps.mid(0, count), figures);
        std::printf("preview_queued_maps_%d_ms: %.3f\n", count, queuedTimes[q]);
        if (q == 1)
            printFigures("queued_maps", figures);
    }
    std::printf("preview_queued_maps_ratio: %.2f (for 4.0x the jobs)\n", queuedTimes[1] / queuedTimes[0]);
    for (TQueueType type : {qtInternet, qtDevice})
        for (const TJobHandle& job : queue.QueuedJobs(type))
            queue.AbortJob(job->Id());
    largest.reset();
    subject.reset();
    return 0;
}
