/*
 * Re-shows whichever content view the context marks current, then pushes the view's selection into
 * the allowed-actions computation. RefreshCurrentView dispatches on FCurrentView to the
 * presenter's matching show operation. It then runs SelectionChanged, so action enabling follows
 * the freshly shown view.
 */
#include "app/UMainContentViews.h"

#include "app/UMainPresenter.h"

TMainContentViews::TMainContentViews(TMainPresenter& Presenter, TMainPresenterContext& Context)
    : FPresenter(Presenter), FContext(Context) {}

void TMainContentViews::RefreshCurrentView() {
    // A value outside the listed view types shows nothing, but the actions are still refreshed.
    switch (FContext.FCurrentView) {
    case vtSoftware:
        FPresenter.ShowSoftware();
        break;
    case vtSettings:
        FPresenter.ShowSettings();
        break;
    case vtNetworkSettings:
        FPresenter.ShowNetworkSettings();
        break;
    case vtShopSettings:
        FPresenter.ShowShopSettings();
        break;
    case vtInstalledMaps:
        FPresenter.ShowInstalledMaps();
        break;
    case vtAvailableMaps:
        FPresenter.ShowAvailableMaps();
        break;
    case vtAdditionalMaps:
        FPresenter.ShowAdditionalMaps();
        break;
    case vtPOIs:
        FPresenter.ShowPOIs();
        break;
    case vtTours:
        FPresenter.ShowTours();
        break;
    case vtAnnouncers:
        FPresenter.ShowAnnouncers();
        break;
    case vtGPXManager:
        FPresenter.ShowGPXManager();
        break;
    }
    SelectionChanged();
}

void TMainContentViews::SelectionChanged() {
    QStringList selection;
    // The selection is a list of catalogue identifiers, which the allowed actions look up in the
    // catalogue.
    FContext.FMainView->GetSelection(selection);
    FContext.Seams().AllowedActions->UpdateAllowedActions(selection);
}

// Asking the sub-presenters to leave their views comes with the content views.
bool TMainContentViews::ExitSubViews(bool) {
    // Answers true whatever Force is.
    return true;
}
