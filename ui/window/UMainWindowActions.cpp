/*
 * Builds the main window's commands and menus and relays the presenter's display requests to the
 * side bar, buttons and job list. Each command in ActionDefs becomes a named QAction that calls
 * the presenter on trigger. Menu entries are separate actions that forward their trigger to a
 * command and follow its enabled state. View entries share one exclusive-optional group, which
 * keeps the shown view pressed. All actions and menus are registered by object name, and every
 * later Enable, Show, Run or menu lookup finds them by that name. Missing side-bar or window parts
 * are skipped.
 */
#include "ui/window/UMainWindowActions.h"

#include "foundation/widgets/UPictureBox.h"
#include "ui/faces/UPresenterInterfaces.h"
#include "ui/navbar/UNavBar.h"
#include "ui/navbar/frmMenuSidebar.h"
#include "ui/window/UAlertWindows.h"
#include "ui/window/UProgressWidgetMappings.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace {

using TCall = void (*)(IPresenterMain&);

// Pairs a command's object name with the presenter call it makes. A null Call makes an action that
// does nothing when triggered.
struct TActionDef {
    const char* Name;
    TCall Call;
};

// The commands and the presenter operation each one calls; the last two exist without effect.
const TActionDef ActionDefs[] = {
    {"acViewSoftwareRequest", [](IPresenterMain& p) { p.ShowSoftware(); }},
    {"acViewInstalledMapsRequest", [](IPresenterMain& p) { p.ShowInstalledMaps(); }},
    {"acViewAvailableMapsRequest", [](IPresenterMain& p) { p.ShowAvailableMaps(); }},
    {"acViewAdditionalMapsRequest", [](IPresenterMain& p) { p.ShowAdditionalMaps(); }},
    {"acViewPOIsRequest", [](IPresenterMain& p) { p.ShowPOIs(); }},
    {"acViewToursRequest", [](IPresenterMain& p) { p.ShowTours(); }},
    {"acViewAnnouncerRequest", [](IPresenterMain& p) { p.ShowAnnouncers(); }},
    {"acViewGPXManagerRequest", [](IPresenterMain& p) { p.ShowGPXManager(); }},
    {"acViewTrainingManagerRequest", [](IPresenterMain& p) { p.ShowTrainingManager(); }},
    {"acViewTourPortalRequest", [](IPresenterMain& p) { p.ShowTourPortal(); }},
    {"acRequestTourPortal", [](IPresenterMain& p) { p.ShowTourPortal(); }},
    {"acViewGeneralSettingsRequest", [](IPresenterMain& p) { p.ShowSettings(); }},
    {"acViewNetworkSettingsRequest", [](IPresenterMain& p) { p.ShowNetworkSettings(); }},
    {"acViewShopSettingsRequest", [](IPresenterMain& p) { p.ShowShopSettings(); }},
    {"acViewRefreshRequest", [](IPresenterMain& p) { p.RefreshView(); }},
    {"acViewTheftProtectionRequest", [](IPresenterMain& p) { p.ShowTheftProtectionSettings(); }},
    {"acCopyToDevice", [](IPresenterMain& p) { p.RequestInstallation(rtDevice); }},
    {"acCopyToSDCard", [](IPresenterMain& p) { p.RequestInstallation(rtSDCard); }},
    {"acDeleteFromDevice", [](IPresenterMain& p) { p.RequestRemoveInstalled(rtDevice); }},
    {"acDeleteFromSDCard", [](IPresenterMain& p) { p.RequestRemoveInstalled(rtSDCard); }},
    {"acDeleteFromPC", [](IPresenterMain& p) { p.RequestRemoveInstalled(rtPC); }},
    {"acMoveFromSDCardToDevice", [](IPresenterMain& p) { p.RequestMoveInstalled(rtDevice); }},
    {"acMoveFromDeviceToSDCard", [](IPresenterMain& p) { p.RequestMoveInstalled(rtSDCard); }},
    {"acPreviewCopyToDevice", [](IPresenterMain& p) { p.RequestInstallationPreview(rtDevice); }},
    {"acPreviewCopyToSDCard", [](IPresenterMain& p) { p.RequestInstallationPreview(rtSDCard); }},
    {"acPreviewDeleteFromDevice", [](IPresenterMain& p) { p.RequestRemoveInstalledPreview(rtDevice); }},
    {"acPreviewDeleteFromSDCard", [](IPresenterMain& p) { p.RequestRemoveInstalledPreview(rtSDCard); }},
    {"acInstallItemsRequest", [](IPresenterMain& p) { p.RequestInstallation(rtAuto); }},
    {"acRemoveItemsRequest", [](IPresenterMain& p) { p.RequestRemoveInstalled(rtAuto); }},
    {"acMoveItemsRequest", [](IPresenterMain& p) { p.RequestMoveInstalled(rtAuto); }},
    {"acBackupDevice", [](IPresenterMain& p) { p.RequestDeviceBackup(); }},
    {"acRestoreDevice", [](IPresenterMain& p) { p.RequestDeviceRestore(); }},
    {"acDeleteBackupSets", [](IPresenterMain& p) { p.RequestDeleteBackupSets(); }},
    {"acInfo", [](IPresenterMain& p) { p.ShowAboutBox(); }},
    {"acRequestHelp", [](IPresenterMain& p) { p.ShowApplicationHelp(); }},
    {"acRequestManuals", [](IPresenterMain& p) { p.ShowSoftwareManuals(); }},
    {"acRequestSupport", [](IPresenterMain& p) { p.ShowSupport(); }},
    {"acRequestMirtShop", [](IPresenterMain& p) { p.ShowMirtShop(); }},
    {"acRequestNewestMaps", [](IPresenterMain& p) { p.RequestNewestMaps(); }},
    {"acMenuPlugins", [](IPresenterMain& p) { p.RequestAvailablePlugins(); }},
    {"acPluginManagerRequest", [](IPresenterMain& p) { p.ShowPluginManager(); }},
    {"acManualSoftwareUpdate", [](IPresenterMain& p) { p.UpdateSoftware(); }},
    {"acViewSearchResultsRequest", nullptr},
    {"acViewFavoritesRequest", nullptr},
};

// A usage bar takes whole percentages from 0 to 100 and ignores anything else.
int usagePosition(double PercentFull) {
    // NaN fails every comparison, so it is caught here before the clamp.
    if (std::isnan(PercentFull))
        return 0;
    // Values are clamped, then rounded to the nearest whole number. For example, 99.6 gives 100,
    // -3 gives 0 and 150 gives 100.
    return static_cast<int>(std::lround(std::clamp(PercentFull, 0.0, 100.0)));
}

// Free-space texts come from devices: escaped, never taken for markup.
QString plainHint(const QString& Text) {
    // An empty text yields an empty hint, which removes the tooltip rather than showing an empty
    // one.
    return Text.isEmpty() ? QString() : Qt::convertFromPlainText(Text, Qt::WhiteSpaceNormal);
}

// The plug-in entries carry these dynamic properties; RemovePlugin and StartPlugin read them back,
// and only plug-in entries have them.
const char* const PluginIndexProperty = "PluginIndex";
const char* const PluginNameProperty = "PluginName";

} // namespace

TMainWindowActions::TMainWindowActions(const TMainWindowParts& Parts, std::unique_ptr<IAlertTimer> Timer)
    : FParts(Parts),
      FAlerts(std::make_shared<TAlertWindowManager>(Parts.Form, Parts.cxImageListAlertMessage, std::move(Timer))) {
    // The order matters. The menus look up commands by name, so the actions must exist first; the
    // view group is made by CreateMenus before any view entry joins it.
    setObjectName(QStringLiteral("MainWindowActions"));
    CreateActions();
    CreateMenus();
    CreatePluginMenu();
    ConnectButtons();
    if (TFrameMenuSidebar* bar = FParts.Sidebar) {
        // Product names and card captions come from devices.
        for (QLabel* label : {bar->LabelDevice, bar->LabelSDCard})
            label->setTextFormat(Qt::PlainText);
        bar->ImageDevice->SetCenter(true);
        bar->ImageDevice->SetProportional(true);
    }
}

TMainWindowActions::~TMainWindowActions() = default;

// A name that was never registered gives a null pointer, which every caller below checks before
// use.
QAction* TMainWindowActions::Action(const QString& Name) const {
    return FActions.value(Name);
}

QMenu* TMainWindowActions::Menu(const QString& Name) const {
    return FMenus.value(Name);
}

// The action is owned by the window, not by this object.
QAction* TMainWindowActions::AddAction(const char* Name, TCall Call) {
    auto* action = new QAction(FParts.Form);
    action->setObjectName(QLatin1String(Name));
    // The presenter is fetched at each trigger, so a trigger before it exists, or after it is
    // gone, does nothing.
    connect(action, &QAction::triggered, this, [this, Call] {
        if (!Call || !FParts.Presenter)
            return;
        if (const std::shared_ptr<IPresenterMain> presenter = FParts.Presenter())
            Call(*presenter);
    });
    // Registering under a name already in use replaces the earlier action in the lookup.
    FActions.insert(action->objectName(), action);
    return action;
}

void TMainWindowActions::CreateActions() {
    for (const TActionDef& def : ActionDefs)
        AddAction(def.Name, def.Call);
    // The acViewRefreshRequest command is always in ActionDefs, so this lookup does not come back
    // empty.
    QAction* refresh = Action(QStringLiteral("acViewRefreshRequest"));
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    // Added to the window with a window-wide context, F5 refreshes wherever the focus is in the
    // window.
    refresh->setShortcutContext(Qt::WindowShortcut);
    if (FParts.Form)
        FParts.Form->addAction(refresh);
}

QMenu* TMainWindowActions::AddMenu(QWidget* Parent, const char* Name) {
    auto* menu = new QMenu(Parent);
    menu->setObjectName(QLatin1String(Name));
    SetMainFont(menu);
    // Only a menu bar or another menu takes the new menu as a submenu. With any other parent, as
    // for the plug-in menu, the menu is only registered.
    if (auto* bar = qobject_cast<QMenuBar*>(Parent))
        bar->addMenu(menu);
    else if (auto* parentMenu = qobject_cast<QMenu*>(Parent))
        parentMenu->addMenu(menu);
    FMenus.insert(menu->objectName(), menu);
    return menu;
}

QAction* TMainWindowActions::AddEntry(QMenu* Menu, const char* Name, QAction* Target, int Glyph) {
    // An entry without a menu is owned by the window, so it survives as a hidden switch whose
    // state can still be set by name.
    auto* entry = new QAction(Menu ? static_cast<QObject*>(Menu) : FParts.Form);
    entry->setObjectName(QLatin1String(Name));
    if (Glyph >= 0 && FParts.cxImageListGlyphs)
        entry->setIcon(FParts.cxImageListGlyphs->Picture(Glyph));
    if (Target) {
        // Through the action's trigger, which a disabled action ignores.
        connect(entry, &QAction::triggered, Target, [Target] { Target->trigger(); });
        // The entry copies the target's enabled state now and on every change of the target, so
        // disabling a command greys out every entry that leads to it.
        const auto follow = [entry, Target] { entry->setEnabled(Target->isEnabled()); };
        connect(Target, &QAction::changed, entry, follow);
        follow();
    }
    if (Menu)
        Menu->addAction(entry);
    FActions.insert(entry->objectName(), entry);
    return entry;
}

QAction* TMainWindowActions::AddForeignEntry(QMenu* Menu, const char* Name, const char* TargetName) {
    QAction* entry = AddEntry(Menu, Name, nullptr);
    // The target is looked up at each click by name among the window's children, so it may be
    // created after this entry. If no such action exists, the click does nothing.
    connect(entry, &QAction::triggered, this, [this, TargetName] {
        if (FParts.Form)
            if (auto* target = FParts.Form->findChild<QAction*>(QLatin1String(TargetName)))
                target->trigger();
    });
    return entry;
}

QAction* TMainWindowActions::AddViewEntry(QMenu* Menu, const char* Name, const char* RequestAction) {
    // RequestAction must name a command from ActionDefs: the result is used below without a check.
    QAction* request = Action(QLatin1String(RequestAction));
    QAction* entry = AddEntry(Menu, Name, nullptr);
    entry->setCheckable(true);
    // In the exclusive-optional group, at most one view entry is pressed, and pressing the pressed
    // one may leave none.
    FViewGroup->addAction(entry);
    const auto follow = [entry, request] { entry->setEnabled(request->isEnabled()); };
    connect(request, &QAction::changed, entry, follow);
    follow();
    // QAction sets its checked state before it emits triggered. This handler therefore records the
    // newly pressed entry, and the previously shown one, before ViewEntryTriggered runs.
    connect(entry, &QAction::toggled, this, [this, entry](bool checked) {
        if (checked) {
            FShownBefore = FShownView;
            FShownView = entry;
        }
    });
    connect(entry, &QAction::triggered, this, [this, entry, request](bool checked) {
        ViewEntryTriggered(entry, checked);
        // The request is triggered after the entries are restored, so a view that is actually
        // shown presses its entry again afterwards.
        request->trigger();
    });
    return entry;
}

// A click toggles a checkable entry; the pressed entry is put back, since only the display of a
// view presses its entry and a refused view change keeps the shown view's entry pressed.
void TMainWindowActions::ViewEntryTriggered(QAction* Entry, bool Checked) {
    // A click on the already pressed entry unpresses it; pressing it again keeps the shown view
    // marked.
    if (!Checked) {
        Entry->setChecked(true);
        return;
    }
    // For example, with A shown and B clicked, the toggled handler has set FShownBefore to A.
    // Pressing A again unpresses B through the group, and the toggled handler then sets FShownView
    // back to A.
    QAction* before = FShownBefore;
    FShownView = before;
    if (before && before != Entry)
        before->setChecked(true);
    else
        Entry->setChecked(false);
}

void TMainWindowActions::CreateMenus() {
    if (!FParts.Form)
        return;
    // The window's own bar (made when it has none), so the skin's rules for it stay in force.
    FMenuBar = FParts.Form->menuBar();
    FMenuBar->setObjectName(QStringLiteral("dxBarMainMenu"));
    SetMainFont(FMenuBar);
    FViewGroup = new QActionGroup(this);
    // Exclusive-optional allows the state with no view entry pressed, which is used when no view
    // was shown before the click.
    FViewGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // Each name passed here must be in ActionDefs; a missing one would give AddEntry a null target
    // and an entry that forwards nothing.
    const auto action = [this](const char* Name) { return Action(QLatin1String(Name)); };

    QMenu* file = AddMenu(FMenuBar, "miFile");
    AddForeignEntry(file, "dxBarButtonClose", "acQuit");

    QMenu* actions = AddMenu(FMenuBar, "miActions");
    QMenu* copy = AddMenu(actions, "miCopy");
    AddEntry(copy, "dxBarButtonCopyToDevice", action("acCopyToDevice"));
    AddEntry(copy, "dxBarButtonCopyToSDCard", action("acCopyToSDCard"));
    QMenu* remove = AddMenu(actions, "miDelete");
    AddEntry(remove, "dxBarButtonDeleteFromDevice", action("acDeleteFromDevice"));
    AddEntry(remove, "dxBarButtonDeleteFromSDCard", action("acDeleteFromSDCard"));
    AddEntry(remove, "dxBarButtonDeleteFromPC", action("acDeleteFromPC"));
    QMenu* move = AddMenu(actions, "miMove");
    AddEntry(move, "dxBarButtonMoveToDevice", action("acMoveFromSDCardToDevice"));
    AddEntry(move, "dxBarButtonMoveToSDCard", action("acMoveFromDeviceToSDCard"));
    actions->addSeparator();
    QMenu* previewCopy = AddMenu(actions, "miPreviewCopy");
    AddEntry(previewCopy, "dxBarButtonPreviewCopyToDevice", action("acPreviewCopyToDevice"));
    AddEntry(previewCopy, "dxBarButtonPreviewCopyToSDCard", action("acPreviewCopyToSDCard"));
    QMenu* previewDelete = AddMenu(actions, "miPreviewDelete");
    AddEntry(previewDelete, "dxBarButtonPreviewDeleteFromDevice", action("acPreviewDeleteFromDevice"));
    AddEntry(previewDelete, "dxBarButtonPreviewDeleteFromSDCard", action("acPreviewDeleteFromSDCard"));
    actions->addSeparator();
    QMenu* device = AddMenu(actions, "miDevice");
    AddEntry(device, "dxBarButtonBackupDevice", action("acBackupDevice"));
    AddEntry(device, "dxBarButtonRestoreDevice", action("acRestoreDevice"));
    AddEntry(device, "dxBarButtonDeleteBackupSets", action("acDeleteBackupSets"));

    QMenu* view = AddMenu(FMenuBar, "miView");
    AddViewEntry(view, "dxBarButtonViewSoftware", "acViewSoftwareRequest");
    QMenu* maps = AddMenu(view, "miViewMaps");
    AddViewEntry(maps, "dxBarButtonViewInstalledMaps", "acViewInstalledMapsRequest");
    AddViewEntry(maps, "dxBarButtonViewAddMaps", "acViewAdditionalMapsRequest");
    AddViewEntry(view, "dxBarButtonViewPOIs", "acViewPOIsRequest");
    AddViewEntry(view, "dxBarButtonViewTours", "acViewToursRequest");
    AddViewEntry(view, "dxBarButtonViewGpxManager", "acViewGPXManagerRequest");
    QMenu* settings = AddMenu(view, "miViewSettings");
    AddViewEntry(settings, "dxBarButtonViewGeneralSettings", "acViewGeneralSettingsRequest");
    AddViewEntry(settings, "dxBarButtonViewNetworkSettings", "acViewNetworkSettingsRequest");
    view->addSeparator();
    QAction* update = AddEntry(view, "dxBarButtonUpdateView", action("acViewRefreshRequest"));
    // Shows the window's key in the menu; as a key of the open menu only, it never competes with it.
    update->setShortcut(QKeySequence(Qt::Key_F5));
    // With a widget shortcut context, the key only acts while the open menu has focus; the
    // window-wide F5 action stays the one that fires elsewhere.
    update->setShortcutContext(Qt::WidgetShortcut);

    QMenu* options = AddMenu(FMenuBar, "miOptions");
    AddEntry(options, "dxBarButtonOptionsSettings", action("acViewGeneralSettingsRequest"));
    AddEntry(options, "dxBarButtonOptionsNetworkSettings", action("acViewNetworkSettingsRequest"));

    QMenu* service = AddMenu(FMenuBar, "miService");
    AddEntry(service, "dxBarButtonSupport", action("acRequestSupport"));
    AddEntry(service, "dxBarButtonNavigatorManual", action("acRequestManuals"));

    QMenu* gpxManager = AddMenu(FMenuBar, "miGpxManager");
    // The menu exists and is registered by name, but its title is hidden in the bar.
    gpxManager->menuAction()->setVisible(false);

    QMenu* help = AddMenu(FMenuBar, "miHelp");
    AddEntry(help, "dxBarButtonUpdateSoftware", action("acManualSoftwareUpdate"));
    AddEntry(help, "dxBarButtonInfoAbout", action("acInfo"));

    // Items of the bar that the menu bar does not show; the window still switches them.
    AddViewEntry(nullptr, "dxBarButtonViewAvailableMaps", "acViewAvailableMapsRequest");
    AddViewEntry(nullptr, "dxBarButtonViewAnnouncer", "acViewAnnouncerRequest");
    AddViewEntry(nullptr, "dxBarButtonViewShopSettings", "acViewShopSettingsRequest");
    AddViewEntry(nullptr, "dxBarButtonViewTrainingManager", "acViewTrainingManagerRequest");
    AddEntry(nullptr, "dxBarButtonTheftProtection", action("acViewTheftProtectionRequest"));
    AddEntry(nullptr, "dxBarButtonNewestMaps", action("acRequestNewestMaps"));
    AddEntry(nullptr, "dxBarButtonHelp", action("acRequestHelp"));
    AddEntry(nullptr, "dxBarButtonTourPortal", action("acRequestTourPortal"));
}

void TMainWindowActions::CreatePluginMenu() {
    if (!FParts.Form)
        return;
    // Parented to the window instead of the menu bar, this menu is not in the bar and is only
    // reachable through Menu.
    QMenu* plugins = AddMenu(FParts.Form, "miPlugins");
    // Each time the menu opens, the presenter is asked for the available plug-ins before the menu
    // is shown.
    connect(plugins, &QMenu::aboutToShow, this, [this] { Run("acMenuPlugins"); });
    AddEntry(plugins, "dxBarButtonOrganizePlugins", Action(QStringLiteral("acPluginManagerRequest")));
    // The designed entries are the manager entry, this separator and the no-plug-ins entry: three
    // actions, which PopulatePlugins relies on.
    plugins->addSeparator();
    AddEntry(plugins, "dxBarButtonNoPlugins", nullptr, 4);
}

void TMainWindowActions::ConnectButtons() {
    const std::pair<QPushButton*, const char*> buttons[] = {
        {FParts.cxButtonInstall, "acInstallItemsRequest"},
        {FParts.cxButtonDelete, "acRemoveItemsRequest"},
        {FParts.cxButtonMove, "acMoveItemsRequest"},
    };
    for (const auto& [button, name] : buttons) {
        if (!button)
            continue;
        // The buttons start disabled until AllowInstallation, AllowRemoveInstalledItems or
        // AllowMoveInstalledItems enables them.
        button->setEnabled(false);
        // The init-capture copies the name, because a structured binding cannot be captured
        // directly before C++20.
        connect(button, &QPushButton::clicked, this, [this, name = name] { Run(name); });
    }
}

// Triggering goes through the action, so a disabled command, or a name that is not registered,
// does nothing.
void TMainWindowActions::Run(const char* Name) {
    if (QAction* action = Action(QLatin1String(Name)))
        action->trigger();
}

void TMainWindowActions::Enable(const char* Name, bool Allow) {
    if (QAction* action = Action(QLatin1String(Name)))
        action->setEnabled(Allow);
}

void TMainWindowActions::Show(const char* Name, bool Visible) {
    if (QAction* action = Action(QLatin1String(Name)))
        action->setVisible(Visible);
}

// For example, if acCopyToDevice is off and acCopyToSDCard is on, the Copy submenu stays enabled;
// the submenu is greyed out only when every listed command is off or missing.
void TMainWindowActions::EnableWhenAny(const char* Menu, std::initializer_list<const char*> Actions) {
    QMenu* menu = FMenus.value(QLatin1String(Menu));
    if (!menu)
        return;
    bool any = false;
    for (const char* name : Actions)
        any = any || (Action(QLatin1String(name)) && Action(QLatin1String(name))->isEnabled());
    menu->menuAction()->setEnabled(any);
}

// ---- Device panel

void TMainWindowActions::SetProductName(const QString& ProductName) {
    if (FParts.Sidebar)
        FParts.Sidebar->LabelDevice->setText(ProductName);
}

void TMainWindowActions::SetDeviceImage(const QPixmap& DeviceImage) {
    if (FParts.Sidebar)
        FParts.Sidebar->ImageDevice->SetPicture(DeviceImage.copy());
}

void TMainWindowActions::EnableDeviceDiskUsageStatus() {
    if (FParts.Sidebar)
        FParts.Sidebar->cxProgressBarFlash->setEnabled(true);
}

void TMainWindowActions::DisableDeviceDiskUsageStatus() {
    if (FParts.Sidebar)
        FParts.Sidebar->cxProgressBarFlash->setEnabled(false);
}

void TMainWindowActions::SetDeviceSpaceUsage(double PercentFull) {
    if (FParts.Sidebar)
        FParts.Sidebar->cxProgressBarFlash->setValue(usagePosition(PercentFull));
}

void TMainWindowActions::SetDeviceInfoFreeSpace(const QString& FreeOnDevice) {
    if (FParts.Sidebar)
        FParts.Sidebar->cxProgressBarFlash->setToolTip(plainHint(FreeOnDevice));
}

void TMainWindowActions::EnableSDCardDiskUsageStatus() {
    if (FParts.Sidebar)
        FParts.Sidebar->cxProgressBarSDCard->setEnabled(true);
}

void TMainWindowActions::DisableSDCardDiskUsageStatus() {
    if (FParts.Sidebar)
        FParts.Sidebar->cxProgressBarSDCard->setEnabled(false);
}

void TMainWindowActions::ShowSDCardStatus() {
    if (FParts.Sidebar) {
        FParts.Sidebar->cxProgressBarSDCard->show();
        FParts.Sidebar->LabelSDCard->show();
    }
}

void TMainWindowActions::HideSDCardStatus() {
    if (FParts.Sidebar) {
        FParts.Sidebar->cxProgressBarSDCard->hide();
        FParts.Sidebar->LabelSDCard->hide();
    }
}

void TMainWindowActions::SetSDCardSpaceUsage(double PercentFull) {
    if (FParts.Sidebar)
        FParts.Sidebar->cxProgressBarSDCard->setValue(usagePosition(PercentFull));
}

void TMainWindowActions::SetSDCardInfoFreeSpace(const QString& FreeOnSDCard) {
    if (FParts.Sidebar)
        FParts.Sidebar->cxProgressBarSDCard->setToolTip(plainHint(FreeOnSDCard));
}

void TMainWindowActions::SetSDCardCaption(const QString& Caption) {
    if (FParts.Sidebar)
        FParts.Sidebar->LabelSDCard->setText(Caption);
}

// ---- Allowed commands

void TMainWindowActions::AllowInstallationToFlash(bool Allow) {
    // Each Allow method that changes a command re-evaluates its submenu from all of that submenu's
    // commands, not only from Allow.
    Enable("acCopyToDevice", Allow);
    EnableWhenAny("miCopy", {"acCopyToDevice", "acCopyToSDCard"});
}

void TMainWindowActions::AllowInstallationToSDCard(bool Allow) {
    Enable("acCopyToSDCard", Allow);
    EnableWhenAny("miCopy", {"acCopyToDevice", "acCopyToSDCard"});
}

void TMainWindowActions::AllowMoveFromSDCardToFlash(bool Allow) {
    Enable("acMoveFromSDCardToDevice", Allow);
    EnableWhenAny("miMove", {"acMoveFromSDCardToDevice", "acMoveFromDeviceToSDCard"});
}

void TMainWindowActions::AllowMoveFromFlashToSDCard(bool Allow) {
    Enable("acMoveFromDeviceToSDCard", Allow);
    EnableWhenAny("miMove", {"acMoveFromSDCardToDevice", "acMoveFromDeviceToSDCard"});
}

void TMainWindowActions::AllowDeleteFromFlash(bool Allow) {
    Enable("acDeleteFromDevice", Allow);
    EnableWhenAny("miDelete", {"acDeleteFromDevice", "acDeleteFromSDCard", "acDeleteFromPC"});
}

void TMainWindowActions::AllowDeleteFromSDCard(bool Allow) {
    Enable("acDeleteFromSDCard", Allow);
    EnableWhenAny("miDelete", {"acDeleteFromDevice", "acDeleteFromSDCard", "acDeleteFromPC"});
}

void TMainWindowActions::AllowDeleteFromPC(bool Allow) {
    Enable("acDeleteFromPC", Allow);
    EnableWhenAny("miDelete", {"acDeleteFromDevice", "acDeleteFromSDCard", "acDeleteFromPC"});
}

void TMainWindowActions::AllowPreviewInstallationToFlash(bool Allow) {
    Enable("acPreviewCopyToDevice", Allow);
    EnableWhenAny("miPreviewCopy", {"acPreviewCopyToDevice", "acPreviewCopyToSDCard"});
}

void TMainWindowActions::AllowPreviewInstallationToSDCard(bool Allow) {
    Enable("acPreviewCopyToSDCard", Allow);
    EnableWhenAny("miPreviewCopy", {"acPreviewCopyToDevice", "acPreviewCopyToSDCard"});
}

void TMainWindowActions::AllowPreviewDeleteFromFlash(bool Allow) {
    Enable("acPreviewDeleteFromDevice", Allow);
    EnableWhenAny("miPreviewDelete", {"acPreviewDeleteFromDevice", "acPreviewDeleteFromSDCard"});
}

void TMainWindowActions::AllowPreviewDeleteFromSDCard(bool Allow) {
    Enable("acPreviewDeleteFromSDCard", Allow);
    EnableWhenAny("miPreviewDelete", {"acPreviewDeleteFromDevice", "acPreviewDeleteFromSDCard"});
}

void TMainWindowActions::AllowTheftProtection(bool Allow) {
    Enable("acViewTheftProtectionRequest", Allow);
    Show("dxBarButtonTheftProtection", Allow);
}

void TMainWindowActions::AllowNewestMap(bool Allow) {
    Enable("acRequestNewestMaps", Allow);
    Show("dxBarButtonNewestMaps", Allow);
}

void TMainWindowActions::AllowHelp(bool Allow) {
    Enable("acRequestHelp", Allow);
}

void TMainWindowActions::AllowBackupManager(bool Allow) {
    Enable("acBackupDevice", Allow);
    Enable("acRestoreDevice", Allow);
    // Whatever Allow is, the Device submenu stays enabled and visible, and the backup-set deletion
    // stays enabled and shown; only backup and restore follow Allow.
    if (QMenu* device = Menu(QStringLiteral("miDevice"))) {
        device->menuAction()->setEnabled(true);
        device->menuAction()->setVisible(true);
    }
    Show("dxBarButtonBackupDevice", Allow);
    Show("dxBarButtonRestoreDevice", Allow);
    Enable("acDeleteBackupSets", true);
    Show("dxBarButtonDeleteBackupSets", true);
}

void TMainWindowActions::AllowTrainingManager(bool Allow) {
    Enable("acViewTrainingManagerRequest", Allow);
    if (FParts.Sidebar)
        FParts.Sidebar->ResizeControls();
    Show("dxBarButtonViewTrainingManager", Allow);
}

void TMainWindowActions::AllowGPXManager(bool Allow) {
    Enable("acViewGPXManagerRequest", Allow);
    // The view action belongs to the grids' part of the window, when it has one.
    if (FParts.Form)
        if (auto* view = FParts.Form->findChild<QAction*>(QStringLiteral("acViewGpxManager")))
            view->setEnabled(Allow);
}

// The GPX commands live in the GPX manager's own frame.
void TMainWindowActions::AllowGpxFileImport(bool) {}
void TMainWindowActions::AllowGpxFileBackup(bool) {}
void TMainWindowActions::AllowGpxFileEdit(bool) {}
void TMainWindowActions::AllowGpxFileShowFolder(bool) {}

void TMainWindowActions::AllowButton(QPushButton* Button, bool Allow, const QString& WarningMessage) {
    if (!Button)
        return;
    Button->setEnabled(Allow);
    // A warning is shown only on an enabled button: the first picture of the glyph list becomes
    // its icon and the escaped message its tooltip. In every other case both are cleared.
    if (Allow && !WarningMessage.isEmpty()) {
        Button->setIcon(FParts.cxImageListGlyphs ? QIcon(FParts.cxImageListGlyphs->Picture(0)) : QIcon());
        Button->setToolTip(plainHint(WarningMessage));
    } else {
        Button->setIcon(QIcon());
        Button->setToolTip(QString());
    }
}

void TMainWindowActions::AllowInstallation(bool Allow, const QString& WarningMessage) {
    AllowButton(FParts.cxButtonInstall, Allow, WarningMessage);
}

void TMainWindowActions::AllowRemoveInstalledItems(bool Allow, const QString& WarningMessage) {
    AllowButton(FParts.cxButtonDelete, Allow, WarningMessage);
}

void TMainWindowActions::AllowMoveInstalledItems(bool Allow, const QString& WarningMessage) {
    AllowButton(FParts.cxButtonMove, Allow, WarningMessage);
}

// ---- Side-bar requests

void TMainWindowActions::RequestSoftwareView() {
    Run("acViewSoftwareRequest");
}
void TMainWindowActions::RequestInstalledMapsView() {
    Run("acViewInstalledMapsRequest");
}
void TMainWindowActions::RequestAvailableMapsView() {
    Run("acViewAvailableMapsRequest");
}
void TMainWindowActions::RequestAdditionalMapsView() {
    Run("acViewAdditionalMapsRequest");
}
void TMainWindowActions::RequestPOIView() {
    Run("acViewPOIsRequest");
}
void TMainWindowActions::RequestTourView() {
    Run("acViewToursRequest");
}
void TMainWindowActions::RequestAnnouncerView() {
    Run("acViewAnnouncerRequest");
}
void TMainWindowActions::RequestGpxManagerView() {
    Run("acViewGPXManagerRequest");
}
void TMainWindowActions::RequestTrainingManagerView() {
    Run("acViewTrainingManagerRequest");
}
void TMainWindowActions::RequestTourPortal() {
    Run("acViewTourPortalRequest");
}
void TMainWindowActions::RequestGeneralSettingsView() {
    Run("acViewGeneralSettingsRequest");
}
void TMainWindowActions::RequestNetworkSettingsView() {
    Run("acViewNetworkSettingsRequest");
}
void TMainWindowActions::RequestShopSettingsView() {
    Run("acViewShopSettingsRequest");
}

// ---- Plug-in menu

void TMainWindowActions::PopulatePlugins(const QList<TDOPlugin>& Data) {
    // Both the menu and its no-plug-ins entry must exist, since the trimming below stops at that
    // entry.
    QMenu* plugins = Menu(QStringLiteral("miPlugins"));
    QAction* none = Action(QStringLiteral("dxBarButtonNoPlugins"));
    if (!plugins || !none)
        return;
    // Back to the designed entries.
    for (QList<QAction*> entries = plugins->actions(); !entries.isEmpty() && entries.last() != none;
         entries.removeLast()) {
        plugins->removeAction(entries.last());
        // The entry may be the one whose click led here.
        entries.last()->deleteLater();
    }
    // The no-plug-ins entry is hidden while entries are added and shown again only if none were
    // added.
    none->setVisible(false);
    for (const TDOPlugin& plugin : Data) {
        auto* entry = new QAction(plugins);
        // "&" marks a mnemonic in a caption; the name itself is kept apart for the start.
        entry->setText(QString(plugin.Name).replace(QLatin1Char('&'), QLatin1String("&&")));
        // The index and the raw name are stored apart from the escaped caption, so StartPlugin
        // passes the name unchanged.
        entry->setProperty(PluginIndexProperty, plugin.PluginIndex);
        entry->setProperty(PluginNameProperty, plugin.Name);
        connect(entry, &QAction::triggered, this, [this, entry] { StartPlugin(entry); });
        plugins->addAction(entry);
    }
    // Three actions means only the designed entries remain, so no plug-in entry was added.
    if (plugins->actions().size() == 3)
        none->setVisible(true);
}

void TMainWindowActions::RemovePlugin(const TDOPlugin& DOPlugin) {
    QMenu* plugins = Menu(QStringLiteral("miPlugins"));
    if (!plugins)
        return;
    // Only plug-in entries carry an index: the designed entries are never removed here.
    for (QAction* entry : plugins->actions()) {
        const QVariant index = entry->property(PluginIndexProperty);
        // Entries are matched by index only; the first match is removed and the search stops.
        if (index.isValid() && index.toInt() == DOPlugin.PluginIndex) {
            plugins->removeAction(entry);
            entry->deleteLater();
            return;
        }
    }
}

void TMainWindowActions::StartPlugin(QAction* Entry) {
    // Without a presenter factory, or with a factory that returns none, the click does nothing.
    const std::shared_ptr<IPresenterMain> presenter = FParts.Presenter ? FParts.Presenter() : nullptr;
    if (!presenter)
        return;
    // The plug-in object is rebuilt from the entry's properties alone.
    TDOPlugin plugin;
    plugin.Name = Entry->property(PluginNameProperty).toString();
    plugin.PluginIndex = Entry->property(PluginIndexProperty).toInt();
    presenter->StartPlugin(plugin);
}

// ---- Job list and alerts

void TMainWindowActions::CreateJobList() {
    // The job list shares the alert manager with this object, so alerts raised by either use the
    // same windows.
    FJobList = std::make_unique<TJobList>(FParts, FAlerts);
}

void TMainWindowActions::ResizeJobArea() {
    if (FJobList)
        FJobList->ResizeArea();
}

void TMainWindowActions::ReleaseJobList() {
    // After the reset, the progress methods below do nothing until CreateJobList runs again.
    FJobList.reset();
}

// After the window has closed there is no list: a data object handed over then is freed here.
void TMainWindowActions::CreateProgress(std::unique_ptr<TDOJobProgress> DOJobProgress) {
    if (FJobList)
        FJobList->CreateProgress(std::move(DOJobProgress));
}

void TMainWindowActions::UpdateProgress(TDOJobProgress* DOJobProgress) {
    // Progress updates and removals are passed on by pointer; while no job list exists, they are
    // dropped.
    if (FJobList)
        FJobList->UpdateProgress(DOJobProgress);
}

void TMainWindowActions::RemoveProgress(TDOJobProgress* DOJobProgress) {
    if (FJobList)
        FJobList->RemoveProgress(DOJobProgress);
}

void TMainWindowActions::ShowAlert(const QString& Caption, const QString& Text, bool IsWarning, bool IsError,
                                   bool IsConfirmationNeeded) {
    FAlerts->ShowAlert(Caption, Text, IsWarning, IsError, IsConfirmationNeeded);
}

void TMainWindowActions::ShowCurrentActions() {
    // Expands the side bar's current-actions group so that running jobs come into view.
    if (FParts.Sidebar)
        FParts.Sidebar->dxNavBarGroupCurrentActions->SetExpanded(true);
}

std::unique_ptr<IMainWindowActions> CreateMainWindowActions(const TMainWindowParts& Parts) {
    // Built with the default alert timer of the constructor's second parameter.
    return std::make_unique<TMainWindowActions>(Parts);
}
