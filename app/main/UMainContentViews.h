#pragma once
#include "app/core/UMainPresenterContext.h"

#include <optional>

class IMainPresenterCore;
class IPresenterMain;
struct TCatalogViewSource;

// The content views: which one is shown, the switch between them, the catalogue lists handed to
// the view, the selection and the sub-presenters' views.
class TMainContentViews {
public:
    TMainContentViews(IMainPresenterCore& Core, IPresenterMain& Main, TMainPresenterContext& Context);

    // Shows FCurrentView again through its show operation, then passes the selection on; a settings
    // page still up is left as it is.
    void RefreshCurrentView();
    // The view's selection to the enabling of the actions.
    void SelectionChanged();
    // Asks the settings presenters (all of them) and an idle backup manager to leave their pages;
    // false when one stays. Hides the GPX manager unless a page stays and the exit is not forced.
    bool ExitSubViews(bool Force);
    // The device came or went: every view gives way to the software view by force, except a
    // settings page that is up, which stays with what was typed in it.
    void LeaveViewsForDevice();

    // Each leaves the current view first and does nothing more when a sub-presenter stays.
    void ShowSettings();
    void ShowNetworkSettings();
    void ShowShopSettings();
    void ShowCatalogView(TAvailableViewTypes View);
    // Fills a catalogue view's rows anew without leaving or showing any view.
    void PopulateCatalogView(TAvailableViewTypes View);
    void ShowGPXManager();

    // The view shown last; only the switches above change it.
    [[nodiscard]] TAvailableViewTypes CurrentView() const { return FCurrentView; }
    // Marks View as the one shown without showing anything (for tests that start from a view).
    void SetCurrentView(TAvailableViewTypes View) { FCurrentView = View; }

    // The settings' language in lower case, for the texts of items.
    [[nodiscard]] QString LanguageCode() const;

private:
    IMainPresenterCore& FCore;
    IPresenterMain& FMain;
    TMainPresenterContext& FContext;
    TAvailableViewTypes FCurrentView = vtSoftware;
    // The settings view whose page is up: shown and not left since (a forced exit leaves it).
    std::optional<TAvailableViewTypes> FSettingsPageUp;
};
