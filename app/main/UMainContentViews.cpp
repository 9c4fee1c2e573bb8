#include "app/main/UMainContentViews.h"

#include "app/core/UMainPresenterCore.h"
#include "app/main/UCatalogViewItems.h"
#include "device/controller/UCatalogController.h"
#include "device/hardware/UStateSubjectIntf.h"
#include "foundation/UParameter.h"

#include <QCoreApplication>

namespace {

using TCollector = void (*)(const TCatalogViewSource&, TCatalogItemList&);
using TBuilder = TCatalogViewRows (*)(const TCatalogController&, const TCatalogItemList&, const QString&);

// One catalogue view: what it collects (in order, into one list), how the rows are built and the
// view's populate and display operations.
struct TCatalogView {
    TAvailableViewTypes View;
    TCollector Collect;
    TCollector CollectMore;
    TBuilder Build;
    void (IViewMain::*Populate)(const QList<TDOCatalogItem>&);
    void (IViewMain::*Display)();
};

const TCatalogView CatalogViews[] = {
    {vtInstalledMaps, CollectInstalledMapItems, nullptr, BuildMapDataObjects, &IViewMain::PopulateInstalledMaps,
     &IViewMain::DisplayInstalledMaps},
    {vtAvailableMaps, CollectAvailableMapItems, nullptr, BuildMapDataObjects, &IViewMain::PopulateAvailableMaps,
     &IViewMain::DisplayAvailableMaps},
    {vtAdditionalMaps, CollectAdditionalMapItems, nullptr, BuildMapDataObjects, &IViewMain::PopulateAdditionalMaps,
     &IViewMain::DisplayAdditionalMaps},
    {vtPOIs, CollectPOIItems, CollectKMLPOIItems, BuildPOIDataObjects, &IViewMain::PopulatePOIs,
     &IViewMain::DisplayPOIs},
    {vtTours, CollectTourItems, nullptr, BuildTourDataObjects, &IViewMain::PopulateTours, &IViewMain::DisplayTours},
    {vtAnnouncers, CollectAnnouncerItems, nullptr, BuildAnnouncerDataObjects, &IViewMain::PopulateAnnouncers,
     &IViewMain::DisplayAnnouncers},
    {vtSoftware, CollectSoftwareItems, nullptr, BuildSoftwareDataObjects, &IViewMain::PopulateSoftware,
     &IViewMain::DisplaySoftware},
};

// The view's rows from its collectors, with the POI descriptions and the compatibility column.
void Populate(TMainPresenterContext& Context, const TCatalogView& Entry, const QString& LanguageCode) {
    // Connected as the subject says: an unsupported device is disconnected but stays in the subject.
    const bool deviceConnected = Context.Env.Services.StateSubject->HasApplicationState(asDeviceConnected);
    TCatalogViewRows rows;
    if (TCatalogController* controller = Context.FCatalogController.get()) {
        const TCatalogViewSource source{*controller, deviceConnected, Context.Seams().Updates.get()};
        TCatalogItemList items;
        Entry.Collect(source, items);
        if (Entry.CollectMore)
            Entry.CollectMore(source, items);
        rows = Entry.Build(*controller, items, LanguageCode);
    }
    IViewMain* view = Context.Views.FMainView;
    (view->*Entry.Populate)(rows.Rows);
    // The rows live only for the populate call; the view keeps its own copies.
    rows.Rows = {};
    if (Entry.View == vtPOIs)
        view->EnablePOIDescription(rows.AnyDescription);
    view->EnableCompatibilityDisplay(rows.IncompatibleShown && deviceConnected);
}

} // namespace

TMainContentViews::TMainContentViews(IMainPresenterCore& Core, IPresenterMain& Main, TMainPresenterContext& Context)
    : FCore(Core), FMain(Main), FContext(Context) {}

void TMainContentViews::RefreshCurrentView() {
    // A settings page that is up stays as the user left it: leaving it and building it again from
    // the settings object would drop what was typed but not applied, and the shop page would ask
    // its question at every job's end and device event. The pages show nothing of the device.
    const bool pageUp = FSettingsPageUp == FCurrentView;
    switch (FCurrentView) {
    case vtSoftware:
        FMain.ShowSoftware();
        break;
    case vtSettings:
        if (!pageUp)
            FMain.ShowSettings();
        break;
    case vtNetworkSettings:
        if (!pageUp)
            FMain.ShowNetworkSettings();
        break;
    case vtShopSettings:
        if (!pageUp)
            FMain.ShowShopSettings();
        break;
    case vtInstalledMaps:
        FMain.ShowInstalledMaps();
        break;
    case vtAvailableMaps:
        FMain.ShowAvailableMaps();
        break;
    case vtAdditionalMaps:
        FMain.ShowAdditionalMaps();
        break;
    case vtPOIs:
        FMain.ShowPOIs();
        break;
    case vtTours:
        FMain.ShowTours();
        break;
    case vtAnnouncers:
        FMain.ShowAnnouncers();
        break;
    case vtGPXManager:
        FMain.ShowGPXManager();
        break;
    }
    SelectionChanged();
}

void TMainContentViews::SelectionChanged() {
    QStringList selection;
    FContext.Views.FMainView->GetSelection(selection);
    FContext.Seams().AllowedActions->UpdateAllowedActions(selection);
}

bool TMainContentViews::ExitSubViews(bool Force) {
    bool result = true;
    // Every settings presenter is asked, also after one stayed.
    for (IPresenter* presenter : {FContext.SubPresenters.FSettings.get(), FContext.SubPresenters.FNetworkSettings.get(),
                                  FContext.SubPresenters.FShopSettings.get()})
        if (presenter && presenter->ExitView(Force) == 170)
            result = false;
    // A busy backup manager is left alone and does not hold the switch.
    if (IPresenter* backup = FContext.SubPresenters.FBackupManager.get()) {
        QString busy;
        if (backup->IsCloseOK(busy) && backup->ExitView(Force) == 170)
            result = false;
    }
    // Only the shop page can stay, and only when it is the one shown.
    if (result || FSettingsPageUp != vtShopSettings)
        FSettingsPageUp.reset();
    if (Force || result)
        FContext.Seams().GpxManager->SetGpxManagerVisible(false);
    return result;
}

void TMainContentViews::LeaveViewsForDevice() {
    // Nothing on a settings page depends on the device: leaving it would build it again from the
    // settings object and drop what was typed but not applied.
    if (FSettingsPageUp && FSettingsPageUp == FCurrentView)
        return;
    ExitSubViews(true);
    FContext.Views.FMainView->DisplaySoftware();
}

void TMainContentViews::ShowSettings() {
    if (!ExitSubViews(false))
        return;
    FContext.Views.FMainView->DisplaySettings();
    if (IPresenterSettings* settings = FContext.SubPresenters.FSettingsPresenter.get()) {
        // The handlers hold the presenter weakly: the settings presenter may outlive it.
        // While the presenter lives, so do its context and this part.
        const std::weak_ptr<IPresenterMain> presenter = FCore.SharedMain();
        TMainPresenterContext* context = &FContext;
        const IMainPresenterExit* exit = &FCore;
        settings->SetOnDownloadDirChanged(
            [presenter, context, exit](IPresenterSettings* Sender, const QString& OldPath, const QString& NewPath) {
                if (const std::shared_ptr<IPresenterMain> main = presenter.lock(); main && !exit->Exited()) {
                    const TMainOperations::TScope operation(context->Operations);
                    context->Seams().Backup->DownloadDirChanged(Sender, OldPath, NewPath);
                }
            });
        settings->SetOnSearchPathsChanged(
            [presenter, context, exit](IPresenterSettings* Sender, const QStringList& NewPaths) {
                if (const std::shared_ptr<IPresenterMain> main = presenter.lock(); main && !exit->Exited()) {
                    const TMainOperations::TScope operation(context->Operations);
                    context->Seams().Backup->SearchPathsChanged(Sender, NewPaths);
                }
            });
    }
    if (FContext.SubPresenters.FSettings)
        FContext.SubPresenters.FSettings->Show(FContext.Views.FView->GetClientArea());
    FCurrentView = vtSettings;
    FSettingsPageUp = vtSettings;
}

void TMainContentViews::ShowNetworkSettings() {
    if (!ExitSubViews(false))
        return;
    FContext.Views.FMainView->DisplayNetworkSettings();
    if (FContext.SubPresenters.FNetworkSettings)
        FContext.SubPresenters.FNetworkSettings->Show(FContext.Views.FView->GetClientArea());
    FCurrentView = vtNetworkSettings;
    FSettingsPageUp = vtNetworkSettings;
}

void TMainContentViews::ShowShopSettings() {
    if (!ExitSubViews(false))
        return;
    FContext.Views.FMainView->DisplayShopSettings();
    if (FContext.SubPresenters.FShopSettings)
        FContext.SubPresenters.FShopSettings->Show(FContext.Views.FView->GetClientArea());
    FCurrentView = vtShopSettings;
    FSettingsPageUp = vtShopSettings;
}

void TMainContentViews::ShowCatalogView(TAvailableViewTypes View) {
    const TCatalogView* entry = nullptr;
    for (const TCatalogView& candidate : CatalogViews)
        if (candidate.View == View)
            entry = &candidate;
    if (!entry || !ExitSubViews(false))
        return;
    Populate(FContext, *entry, LanguageCode());
    (FContext.Views.FMainView->*entry->Display)();
    SelectionChanged();
    FCurrentView = View;
}

void TMainContentViews::PopulateCatalogView(TAvailableViewTypes View) {
    for (const TCatalogView& candidate : CatalogViews)
        if (candidate.View == View)
            Populate(FContext, candidate, LanguageCode());
}

void TMainContentViews::ShowGPXManager() {
    if (!ExitSubViews(false))
        return;
    IGpxManagerFrame& frame = *FContext.Seams().GpxManager;
    frame.SetGpxManagerVisible(true);
    IViewGpxManager* view = FContext.Views.FGpxManagerView;
    view->AllowGPXManager(true);
    view->AllowGpxFileImport(true);
    view->AllowGpxFileBackup(true);
    view->AllowGpxFileEdit(true);
    view->AllowGpxFileShowFolder(true);
    // The heading names the manager before pending events run: a message or dialog they bring
    // shows over the view the heading names.
    FContext.Views.FMainView->DisplayGPXManager();
    // The manager is the view shown from here: a refresh among the pending events (a job's end, a
    // card's report) shows it again instead of the view it replaced.
    FCurrentView = vtGPXManager;
    QCoreApplication::processEvents();
    // A switch among them to another view leaves that one shown and current.
    if (FCurrentView != vtGPXManager)
        return;
    // Listed once: a refresh (every job's end, medium change and idle rescan comes here) keeps the
    // user's selection, open rows and loaded details. The frame lists its files again on its own
    // device events.
    if (frame.Exists() && !frame.Initialized())
        frame.InitializeGpxManager();
}

QString TMainContentViews::LanguageCode() const {
    const auto language = static_cast<size_t>(FContext.Settings().LanguageID());
    return language < ApplicationLanguageCodes.size()
               ? QString::fromLatin1(ApplicationLanguageCodes[language]).toLower()
               : QStringLiteral("en");
}
