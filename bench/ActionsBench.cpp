// Times the allowed actions of the main presenter: bin/actions_bench [ITEMS] (default 20,000). Loads a
// generated catalogue into a main presenter without a window or device, records every other item on
// the PC, selects every item and runs one UpdateAllowedActions over the selection into the
// do-nothing faces. Prints "items: N" and "update_ms: X" (best of 5).
#include "BenchPresenter.h"
#include "GeneratedCatalog.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/controller/UCatalogController.h"
#include "device/hardware/UMessageHandling.h"
#include "foundation/UParameter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <limits>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int items = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    TGeneratedCatalog catalog;
    if (!WriteGeneratedCatalog(work, items, catalog))
        return 1;
    TFCParameter& settings = TFCParameter::Instance();
    settings.SetFirstStart(false);

    auto subject = std::make_unique<TStateSubject>(TRemovableDrives::Instance());
    std::shared_ptr<TMainPresenter> presenter = CreateBenchPresenter(work, *subject);
    TCatalogController* controller = presenter->Context().FCatalogController.get();
    if (!controller || !controller->AvailableCatalogItems()) {
        std::fprintf(stderr, "cannot load the catalogue\n");
        return 1;
    }

    // Every item the catalogue lists built, every other one recorded on the PC, all selected.
    controller->AddIdentifierListToAvailableIdentifiers(catalog.Identifiers);
    QStringList selection;
    TCatalogItems& container = *controller->AvailableCatalogItems();
    for (const QString& id : std::as_const(catalog.Identifiers))
        if (TAbstractCatalogItem* item = container.Find(id)) {
            if (selection.size() % 2 == 0)
                item->AddAvailableOnFlag(catalog.Download + id + ".zip", mtlHDD);
            selection << id;
        }

    IAllowedActions& actions = *presenter->Context().Seams().AllowedActions;
    QElapsedTimer clock;
    double best = std::numeric_limits<double>::max();
    for (int round = 0; round < 5; ++round) {
        clock.restart();
        actions.UpdateAllowedActions(selection);
        best = std::min(best, clock.nsecsElapsed() / 1e6);
    }
    std::printf("items: %lld\nupdate_ms: %.3f\n", static_cast<long long>(selection.size()), best);
    presenter->ExitView(true);
    presenter.reset();
    subject.reset();
    return 0;
}
