// The main window's commands on a stand-in window: every action reaches its presenter operation,
// disabled ones never do (whichever way they are run), the switches of the allowed commands, the
// plug-in menu, the action buttons and the device panel.
#include "foundation/widgets/UPictureBox.h"
#include "support/FakeMainWindowParts.h"
#include "support/TestEnvironment.h"
#include "ui/faces/UScrollBox.h"
#include "ui/window/UMainWindowActions.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using testing::_;
using testing::Mock;
using testing::StrictMock;

namespace {

using TExpect = std::function<void(TMockPresenterMain&)>;

// One row per action name. Expect places the expectation that triggering the action must meet. A
// null Expect means the action must reach no presenter operation at all, which the strict mock in
// the first test enforces.
struct TActionCall {
    const char* Action;
    TExpect Expect;
};

// Wraps one mock call specification in a captureless lambda that sets a single EXPECT_CALL on the
// mock it is given, so each table row fits on one line; it is undefined again after the tables.
#define CALLS(call) [](TMockPresenterMain& p) { EXPECT_CALL(p, call); }

// Two names, acViewTourPortalRequest and acRequestTourPortal, both end in ShowTourPortal. The last
// two rows expect nothing, so triggering them must leave the presenter untouched.
const TActionCall ActionCalls[] = {
    {"acViewSoftwareRequest", CALLS(ShowSoftware())},
    {"acViewInstalledMapsRequest", CALLS(ShowInstalledMaps())},
    {"acViewAvailableMapsRequest", CALLS(ShowAvailableMaps())},
    {"acViewAdditionalMapsRequest", CALLS(ShowAdditionalMaps())},
    {"acViewPOIsRequest", CALLS(ShowPOIs())},
    {"acViewToursRequest", CALLS(ShowTours())},
    {"acViewAnnouncerRequest", CALLS(ShowAnnouncers())},
    {"acViewGPXManagerRequest", CALLS(ShowGPXManager())},
    {"acViewTrainingManagerRequest", CALLS(ShowTrainingManager())},
    {"acViewTourPortalRequest", CALLS(ShowTourPortal())},
    {"acRequestTourPortal", CALLS(ShowTourPortal())},
    {"acViewGeneralSettingsRequest", CALLS(ShowSettings())},
    {"acViewNetworkSettingsRequest", CALLS(ShowNetworkSettings())},
    {"acViewShopSettingsRequest", CALLS(ShowShopSettings())},
    {"acViewRefreshRequest", CALLS(RefreshView())},
    {"acViewTheftProtectionRequest", CALLS(ShowTheftProtectionSettings())},
    {"acCopyToDevice", CALLS(RequestInstallation(rtDevice))},
    {"acCopyToSDCard", CALLS(RequestInstallation(rtSDCard))},
    {"acDeleteFromDevice", CALLS(RequestRemoveInstalled(rtDevice))},
    {"acDeleteFromSDCard", CALLS(RequestRemoveInstalled(rtSDCard))},
    {"acDeleteFromPC", CALLS(RequestRemoveInstalled(rtPC))},
    {"acMoveFromSDCardToDevice", CALLS(RequestMoveInstalled(rtDevice))},
    {"acMoveFromDeviceToSDCard", CALLS(RequestMoveInstalled(rtSDCard))},
    {"acPreviewCopyToDevice", CALLS(RequestInstallationPreview(rtDevice))},
    {"acPreviewCopyToSDCard", CALLS(RequestInstallationPreview(rtSDCard))},
    {"acPreviewDeleteFromDevice", CALLS(RequestRemoveInstalledPreview(rtDevice))},
    {"acPreviewDeleteFromSDCard", CALLS(RequestRemoveInstalledPreview(rtSDCard))},
    {"acInstallItemsRequest", CALLS(RequestInstallation(rtAuto))},
    {"acRemoveItemsRequest", CALLS(RequestRemoveInstalled(rtAuto))},
    {"acMoveItemsRequest", CALLS(RequestMoveInstalled(rtAuto))},
    {"acBackupDevice", CALLS(RequestDeviceBackup())},
    {"acRestoreDevice", CALLS(RequestDeviceRestore())},
    {"acDeleteBackupSets", CALLS(RequestDeleteBackupSets())},
    {"acInfo", CALLS(ShowAboutBox())},
    {"acRequestHelp", CALLS(ShowApplicationHelp())},
    {"acRequestManuals", CALLS(ShowSoftwareManuals())},
    {"acRequestSupport", CALLS(ShowSupport())},
    {"acRequestMirtShop", CALLS(ShowMirtShop())},
    {"acRequestNewestMaps", CALLS(RequestNewestMaps())},
    {"acMenuPlugins", CALLS(RequestAvailablePlugins())},
    {"acPluginManagerRequest", CALLS(ShowPluginManager())},
    {"acManualSoftwareUpdate", CALLS(UpdateSoftware())},
    {"acViewSearchResultsRequest", nullptr},
    {"acViewFavoritesRequest", nullptr},
};

// The side bar's requests and the menu entries, each with the presenter call it ends in.
struct TRequestCall {
    // Pointer to a member of IExecuteAction, called on the actions object through that interface,
    // the way the side bar calls it.
    void (IExecuteAction::*Request)();
    TExpect Expect;
};

// Thirteen side-bar requests; each must reach the same presenter operation as the matching view
// action in ActionCalls.
const TRequestCall RequestCalls[] = {
    {&IExecuteAction::RequestSoftwareView, CALLS(ShowSoftware())},
    {&IExecuteAction::RequestInstalledMapsView, CALLS(ShowInstalledMaps())},
    {&IExecuteAction::RequestAvailableMapsView, CALLS(ShowAvailableMaps())},
    {&IExecuteAction::RequestAdditionalMapsView, CALLS(ShowAdditionalMaps())},
    {&IExecuteAction::RequestPOIView, CALLS(ShowPOIs())},
    {&IExecuteAction::RequestTourView, CALLS(ShowTours())},
    {&IExecuteAction::RequestAnnouncerView, CALLS(ShowAnnouncers())},
    {&IExecuteAction::RequestGpxManagerView, CALLS(ShowGPXManager())},
    {&IExecuteAction::RequestTrainingManagerView, CALLS(ShowTrainingManager())},
    {&IExecuteAction::RequestTourPortal, CALLS(ShowTourPortal())},
    {&IExecuteAction::RequestGeneralSettingsView, CALLS(ShowSettings())},
    {&IExecuteAction::RequestNetworkSettingsView, CALLS(ShowNetworkSettings())},
    {&IExecuteAction::RequestShopSettingsView, CALLS(ShowShopSettings())},
};

// Entries are looked up by name with the same lookup as the acXxx actions, so each entry is itself
// a QAction.
struct TEntryCall {
    const char* Entry;
    TExpect Expect;
};

// Several entries share an operation: dxBarButtonViewGeneralSettings and
// dxBarButtonOptionsSettings both end in ShowSettings, and the two network-settings entries both
// end in ShowNetworkSettings.
const TEntryCall EntryCalls[] = {
    {"dxBarButtonCopyToDevice", CALLS(RequestInstallation(rtDevice))},
    {"dxBarButtonCopyToSDCard", CALLS(RequestInstallation(rtSDCard))},
    {"dxBarButtonDeleteFromDevice", CALLS(RequestRemoveInstalled(rtDevice))},
    {"dxBarButtonDeleteFromSDCard", CALLS(RequestRemoveInstalled(rtSDCard))},
    {"dxBarButtonDeleteFromPC", CALLS(RequestRemoveInstalled(rtPC))},
    {"dxBarButtonMoveToDevice", CALLS(RequestMoveInstalled(rtDevice))},
    {"dxBarButtonMoveToSDCard", CALLS(RequestMoveInstalled(rtSDCard))},
    {"dxBarButtonPreviewCopyToDevice", CALLS(RequestInstallationPreview(rtDevice))},
    {"dxBarButtonPreviewCopyToSDCard", CALLS(RequestInstallationPreview(rtSDCard))},
    {"dxBarButtonPreviewDeleteFromDevice", CALLS(RequestRemoveInstalledPreview(rtDevice))},
    {"dxBarButtonPreviewDeleteFromSDCard", CALLS(RequestRemoveInstalledPreview(rtSDCard))},
    {"dxBarButtonBackupDevice", CALLS(RequestDeviceBackup())},
    {"dxBarButtonRestoreDevice", CALLS(RequestDeviceRestore())},
    {"dxBarButtonDeleteBackupSets", CALLS(RequestDeleteBackupSets())},
    {"dxBarButtonViewSoftware", CALLS(ShowSoftware())},
    {"dxBarButtonViewInstalledMaps", CALLS(ShowInstalledMaps())},
    {"dxBarButtonViewAddMaps", CALLS(ShowAdditionalMaps())},
    {"dxBarButtonViewPOIs", CALLS(ShowPOIs())},
    {"dxBarButtonViewTours", CALLS(ShowTours())},
    {"dxBarButtonViewGpxManager", CALLS(ShowGPXManager())},
    {"dxBarButtonViewGeneralSettings", CALLS(ShowSettings())},
    {"dxBarButtonViewNetworkSettings", CALLS(ShowNetworkSettings())},
    {"dxBarButtonUpdateView", CALLS(RefreshView())},
    {"dxBarButtonOptionsSettings", CALLS(ShowSettings())},
    {"dxBarButtonOptionsNetworkSettings", CALLS(ShowNetworkSettings())},
    {"dxBarButtonSupport", CALLS(ShowSupport())},
    {"dxBarButtonNavigatorManual", CALLS(ShowSoftwareManuals())},
    {"dxBarButtonUpdateSoftware", CALLS(UpdateSoftware())},
    {"dxBarButtonInfoAbout", CALLS(ShowAboutBox())},
    {"dxBarButtonViewAvailableMaps", CALLS(ShowAvailableMaps())},
    {"dxBarButtonViewAnnouncer", CALLS(ShowAnnouncers())},
    {"dxBarButtonViewShopSettings", CALLS(ShowShopSettings())},
    {"dxBarButtonViewTrainingManager", CALLS(ShowTrainingManager())},
    {"dxBarButtonTheftProtection", CALLS(ShowTheftProtectionSettings())},
    {"dxBarButtonNewestMaps", CALLS(RequestNewestMaps())},
    {"dxBarButtonHelp", CALLS(ShowApplicationHelp())},
    {"dxBarButtonTourPortal", CALLS(ShowTourPortal())},
    {"dxBarButtonOrganizePlugins", CALLS(ShowPluginManager())},
};

#undef CALLS

// The fixture uses a NiceMock presenter, so calls with no expectation pass silently. Only explicit
// EXPECT_CALLs, including those with Times(0), are checked.
class MainWindowActionsTest : public ::testing::Test {
protected:
    // The presenter is in place before the actions are built. NothingRunsBeforeThePresenterIsSet
    // then resets it afterwards and expects no call, so the actions must fetch the presenter when
    // they run, not here.
    MainWindowActionsTest() {
        Fake.Presenter = std::make_shared<testing::NiceMock<TMockPresenterMain>>();
        Actions = std::make_unique<TMainWindowActions>(Fake.Parts());
    }

    // EXPECT_NE is non-fatal: a missing name is reported with the name attached and nullptr is
    // still returned. Callers that go on to use the result check it with ASSERT_NE first.
    QAction* Action(const char* Name) const {
        QAction* action = Actions->Action(QLatin1String(Name));
        EXPECT_NE(action, nullptr) << Name;
        return action;
    }
    // Returns the submenu's menuAction, the QAction whose enabled and visible state stands for the
    // submenu inside its parent menu.
    QAction* Submenu(const char* Name) const {
        QMenu* menu = Actions->Menu(QLatin1String(Name));
        EXPECT_NE(menu, nullptr) << Name;
        return menu ? menu->menuAction() : nullptr;
    }
    TMockPresenterMain& Presenter() { return *Fake.Presenter; }

    TFakeMainWindowParts Fake;
    std::unique_ptr<TMainWindowActions> Actions;
};

// A plain TEST, so every row gets fresh parts, a fresh actions object and its own StrictMock. A
// row cannot inherit a disabled action or a leftover expectation from the row before it.
TEST(MainWindowActions, EveryActionCallsItsPresenterOperationUnlessDisabled) {
    for (const TActionCall& row : ActionCalls) {
        SCOPED_TRACE(row.Action);
        TFakeMainWindowParts fake;
        StrictMock<TMockPresenterMain> strict;
        // The no-op deleter lets a shared_ptr refer to the stack mock without deleting it when the
        // actions object lets go.
        const std::shared_ptr<IPresenterMain> presenter(&strict, [](IPresenterMain*) {});
        TMainWindowParts parts = fake.Parts();
        // Replaces the parts' presenter getter with one that returns the strict mock, so every
        // presenter call made by the actions is checked.
        parts.Presenter = [presenter] { return presenter; };
        TMainWindowActions actions(parts);
        QAction* action = actions.Action(QLatin1String(row.Action));
        ASSERT_NE(action, nullptr);
        // Rows with a null Expect set nothing, so any call the trigger makes fails the strict
        // mock.
        if (row.Expect)
            row.Expect(strict);
        action->trigger();
        // Clears the expectations, so during the next trigger any presenter call at all counts as
        // unexpected.
        Mock::VerifyAndClearExpectations(&strict);
        // Disabled, it calls nothing (the strict mock fails on any call).
        action->setEnabled(false);
        action->trigger();
    }
}

// Every entry must reach its operation. The second half shows that the entry's enabled state
// follows its action, and that re-enabling only the entry still does not get past the disabled
// action.
TEST_F(MainWindowActionsTest, MenuEntriesRunTheirActionsAndFollowTheirEnabledState) {
    for (const TEntryCall& row : EntryCalls) {
        SCOPED_TRACE(row.Entry);
        QAction* entry = Action(row.Entry);
        ASSERT_NE(entry, nullptr);
        row.Expect(Presenter());
        entry->trigger();
        Mock::VerifyAndClearExpectations(&Presenter());
    }
    // The entry follows its action; a disabled one calls nothing however it is run.
    EXPECT_CALL(Presenter(), RequestInstallation(_)).Times(0);
    Action("acCopyToDevice")->setEnabled(false);
    EXPECT_FALSE(Action("dxBarButtonCopyToDevice")->isEnabled());
    Action("dxBarButtonCopyToDevice")->trigger();
    // The entry is enabled directly while acCopyToDevice stays disabled; the Times(0) expectation
    // shows the call is still blocked by the action.
    Action("dxBarButtonCopyToDevice")->setEnabled(true);
    Action("dxBarButtonCopyToDevice")->trigger();
    Action("acCopyToDevice")->setEnabled(true);
    EXPECT_TRUE(Action("dxBarButtonCopyToDevice")->isEnabled());
}

TEST_F(MainWindowActionsTest, SideBarRequestsRunTheirActionsAndNothingWhenDisabled) {
    // The requests go through the IExecuteAction interface, so the test exercises the side bar's
    // path and not the QActions directly.
    IExecuteAction& face = *Actions;
    for (const TRequestCall& row : RequestCalls) {
        row.Expect(Presenter());
        (face.*row.Request)();
        Mock::VerifyAndClearExpectations(&Presenter());
    }
    // The window disallows the training manager at creation: the request then reaches nothing.
    EXPECT_CALL(Presenter(), ShowTrainingManager()).Times(0);
    Actions->AllowTrainingManager(false);
    face.RequestTrainingManagerView();
    Mock::VerifyAndClearExpectations(&Presenter());
    EXPECT_CALL(Presenter(), ShowTrainingManager());
    Actions->AllowTrainingManager(true);
    face.RequestTrainingManagerView();
}

// The form is shown and made active because a window-context shortcut such as F5 only fires in the
// active window.
TEST_F(MainWindowActionsTest, F5RunsTheRefreshUnlessItIsDisabled) {
    Fake.Form.show();
    QApplication::setActiveWindow(&Fake.Form);
    EXPECT_CALL(Presenter(), RefreshView());
    QTest::keyClick(&Fake.Form, Qt::Key_F5);
    Mock::VerifyAndClearExpectations(&Presenter());
    EXPECT_CALL(Presenter(), RefreshView()).Times(0);
    Action("acViewRefreshRequest")->setEnabled(false);
    QTest::keyClick(&Fake.Form, Qt::Key_F5);
}

// Each button starts disabled. It is then enabled and clicked once with its expected rtAuto
// operation. The last step enables Install while acInstallItemsRequest is disabled, so the click
// must go through the action's own check.
TEST_F(MainWindowActionsTest, ActionButtonsRunTheirActionsOnlyWhenEnabled) {
    const std::pair<QPushButton*, TExpect> buttons[] = {
        {Fake.Install, [](TMockPresenterMain& p) { EXPECT_CALL(p, RequestInstallation(rtAuto)); }},
        {Fake.Delete, [](TMockPresenterMain& p) { EXPECT_CALL(p, RequestRemoveInstalled(rtAuto)); }},
        {Fake.Move, [](TMockPresenterMain& p) { EXPECT_CALL(p, RequestMoveInstalled(rtAuto)); }},
    };
    Fake.Form.show();
    for (const auto& [button, expect] : buttons) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_FALSE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        Mock::VerifyAndClearExpectations(&Presenter());
        button->setEnabled(true);
        expect(Presenter());
        QTest::mouseClick(button, Qt::LeftButton);
        Mock::VerifyAndClearExpectations(&Presenter());
    }
    // The button enabled but its action not: still nothing.
    EXPECT_CALL(Presenter(), RequestInstallation(_)).Times(0);
    // The button itself stays enabled; only its action is switched off.
    Action("acInstallItemsRequest")->setEnabled(false);
    QTest::mouseClick(Fake.Install, Qt::LeftButton);
}

// Passes if nothing happens: every action and one plug-in entry are triggered with no presenter
// available.
TEST_F(MainWindowActionsTest, NothingRunsBeforeThePresenterIsSet) {
    Fake.Presenter.reset();
    for (const TActionCall& row : ActionCalls)
        Action(row.Action)->trigger();
    // One plug-in, named P with index 1, is added. Plug-in entries go after the designed ones, so
    // it is the last action of miPlugins.
    Actions->PopulatePlugins({{QStringLiteral("P"), 1}});
    Actions->Menu(QStringLiteral("miPlugins"))->actions().last()->trigger();
}

// Only visible top-level entries are collected, so a menu that sits in the bar but is hidden does
// not count.
TEST_F(MainWindowActionsTest, MenuBarHasTheMenusInOrderWithoutTheGpxManagerMenu) {
    ASSERT_EQ(Fake.Form.menuBar(), Actions->MenuBar());
    QStringList shown;
    for (QAction* entry : Actions->MenuBar()->actions())
        if (entry->isVisible())
            shown << entry->menu()->objectName();
    EXPECT_EQ(shown, QStringList({"miFile", "miActions", "miView", "miOptions", "miService", "miHelp"}));
    QStringList actions;
    // Every entry of miActions that is not a separator is expected to be a submenu, because its
    // menu's object name is read directly.
    for (QAction* entry : Actions->Menu(QStringLiteral("miActions"))->actions())
        actions << (entry->isSeparator() ? QStringLiteral("-") : entry->menu()->objectName());
    EXPECT_EQ(actions,
              QStringList({"miCopy", "miDelete", "miMove", "-", "miPreviewCopy", "miPreviewDelete", "-", "miDevice"}));
    // The plug-in menu and the hidden buttons are in no menu of the bar.
    for (const char* hidden : {"dxBarButtonViewAvailableMaps", "dxBarButtonTheftProtection", "dxBarButtonTourPortal"})
        EXPECT_TRUE(Action(hidden)->associatedObjects().isEmpty()) << hidden;
}

// Each Allow operation: the actions it switches, and the submenu rule or shown buttons after it.
struct TAllowCase {
    // Label shown by SCOPED_TRACE for the row.
    const char* Name;
    // Allow switch on the IViewActions interface, called with false and then true.
    void (IViewActions::*Allow)(bool);
    // Actions whose enabled state must equal the flag just passed.
    std::vector<const char*> Switched;
    // Submenu shared with other rows, or nullptr when the row switches no submenu.
    const char* Submenu;
    // Entries whose visibility must equal the flag. In every row here that has a submenu this list
    // is empty.
    std::vector<const char*> ShownWhenAllowed;
};

// Shared submenus: miCopy is shared by two rows, miMove by two, miDelete by three, miPreviewCopy
// by two and miPreviewDelete by two.
const TAllowCase AllowCases[] = {
    {"flash copy", &IViewActions::AllowInstallationToFlash, {"acCopyToDevice"}, "miCopy", {}},
    {"card copy", &IViewActions::AllowInstallationToSDCard, {"acCopyToSDCard"}, "miCopy", {}},
    {"move to flash", &IViewActions::AllowMoveFromSDCardToFlash, {"acMoveFromSDCardToDevice"}, "miMove", {}},
    {"move to card", &IViewActions::AllowMoveFromFlashToSDCard, {"acMoveFromDeviceToSDCard"}, "miMove", {}},
    {"delete flash", &IViewActions::AllowDeleteFromFlash, {"acDeleteFromDevice"}, "miDelete", {}},
    {"delete card", &IViewActions::AllowDeleteFromSDCard, {"acDeleteFromSDCard"}, "miDelete", {}},
    {"delete PC", &IViewActions::AllowDeleteFromPC, {"acDeleteFromPC"}, "miDelete", {}},
    {"preview copy flash",
     &IViewActions::AllowPreviewInstallationToFlash,
     {"acPreviewCopyToDevice", "dxBarButtonPreviewCopyToDevice"},
     "miPreviewCopy",
     {}},
    {"preview copy card",
     &IViewActions::AllowPreviewInstallationToSDCard,
     {"acPreviewCopyToSDCard", "dxBarButtonPreviewCopyToSDCard"},
     "miPreviewCopy",
     {}},
    {"preview delete flash",
     &IViewActions::AllowPreviewDeleteFromFlash,
     {"acPreviewDeleteFromDevice", "dxBarButtonPreviewDeleteFromDevice"},
     "miPreviewDelete",
     {}},
    {"preview delete card",
     &IViewActions::AllowPreviewDeleteFromSDCard,
     {"acPreviewDeleteFromSDCard", "dxBarButtonPreviewDeleteFromSDCard"},
     "miPreviewDelete",
     {}},
    {"theft protection",
     &IViewActions::AllowTheftProtection,
     {"acViewTheftProtectionRequest", "dxBarButtonTheftProtection"},
     nullptr,
     {"dxBarButtonTheftProtection"}},
    {"newest maps", &IViewActions::AllowNewestMap, {"acRequestNewestMaps"}, nullptr, {"dxBarButtonNewestMaps"}},
    {"help", &IViewActions::AllowHelp, {"acRequestHelp"}, nullptr, {}},
    {"backup manager",
     &IViewActions::AllowBackupManager,
     {"acBackupDevice", "acRestoreDevice"},
     nullptr,
     {"dxBarButtonBackupDevice", "dxBarButtonRestoreDevice"}},
    {"training manager",
     &IViewActions::AllowTrainingManager,
     {"acViewTrainingManagerRequest"},
     nullptr,
     {"dxBarButtonViewTrainingManager"}},
};

// For each row, first allow everything, so the state left by earlier rows cannot leak in. Then
// switch the row off and on and check its actions, its buttons and its submenu. Example, delete
// PC: with flash and card still allowed, miDelete stays enabled while PC toggles. With all three
// rows off, miDelete is disabled. Allowing PC alone enables it again.
TEST_F(MainWindowActionsTest, AllowOperationsSwitchActionsSubmenusAndButtons) {
    IViewActions& face = *Actions;
    for (const TAllowCase& row : AllowCases) {
        SCOPED_TRACE(row.Name);
        // Everything else allowed: the submenu stays enabled whatever this one does...
        for (const TAllowCase& other : AllowCases)
            (face.*other.Allow)(true);
        for (bool allow : {false, true}) {
            (face.*row.Allow)(allow);
            for (const char* name : row.Switched)
                EXPECT_EQ(Action(name)->isEnabled(), allow) << name;
            for (const char* name : row.ShownWhenAllowed)
                EXPECT_EQ(Action(name)->isVisible(), allow) << name;
            if (row.Submenu) {
                EXPECT_TRUE(Submenu(row.Submenu)->isEnabled());
            }
        }
        // ...and is disabled only when all its actions are.
        if (row.Submenu) {
            // Turns off every row sharing this submenu, including the current row.
            for (const TAllowCase& other : AllowCases)
                if (other.Submenu && std::string(other.Submenu) == row.Submenu)
                    (face.*other.Allow)(false);
            EXPECT_FALSE(Submenu(row.Submenu)->isEnabled());
            (face.*row.Allow)(true);
            EXPECT_TRUE(Submenu(row.Submenu)->isEnabled());
        }
    }
}

// Turning the backup manager off hides the backup and restore buttons, but acDeleteBackupSets
// keeps working. The miDevice submenu therefore stays enabled and visible.
TEST_F(MainWindowActionsTest, WithoutBackupManagerTheDeletionOfBackupSetsStays) {
    Actions->AllowBackupManager(false);
    EXPECT_TRUE(Submenu("miDevice")->isEnabled());
    EXPECT_TRUE(Submenu("miDevice")->isVisible());
    EXPECT_FALSE(Action("dxBarButtonBackupDevice")->isVisible());
    EXPECT_FALSE(Action("dxBarButtonRestoreDevice")->isVisible());
    EXPECT_TRUE(Action("acDeleteBackupSets")->isEnabled());
    EXPECT_TRUE(Action("dxBarButtonDeleteBackupSets")->isVisible());
    EXPECT_TRUE(Action("dxBarButtonDeleteBackupSets")->isEnabled());
}

TEST_F(MainWindowActionsTest, GpxManagerSwitchesItsRequestAndTheGridsViewAction) {
    // This action is created only after the actions object already exists. AllowGPXManager still
    // switches it, so the action is found when AllowGPXManager is called, not when the actions
    // object is built.
    auto* view = new QAction(&Fake.Form);
    view->setObjectName(QStringLiteral("acViewGpxManager"));
    Actions->AllowGPXManager(false);
    EXPECT_FALSE(Action("acViewGPXManagerRequest")->isEnabled());
    EXPECT_FALSE(Action("dxBarButtonViewGpxManager")->isEnabled());
    EXPECT_FALSE(view->isEnabled());
    Actions->AllowGPXManager(true);
    EXPECT_TRUE(Action("acViewGPXManagerRequest")->isEnabled());
    EXPECT_TRUE(view->isEnabled());
}

// A checkable view entry that is triggered only asks the presenter. Only setting the checked state
// from outside presses it, and that releases the other entries, as in an exclusive group.
TEST_F(MainWindowActionsTest, ViewEntriesRequestButOnlyTheDisplayPressesThem) {
    QAction* software = Action("dxBarButtonViewSoftware");
    QAction* tours = Action("dxBarButtonViewTours");
    ASSERT_TRUE(software->isCheckable());
    EXPECT_CALL(Presenter(), ShowTours());
    tours->trigger();
    // A plain checkable QAction would be checked after the trigger; here it stays released until
    // the view is shown.
    EXPECT_FALSE(tours->isChecked());
    // The display of a view presses its entry and releases the others.
    software->setChecked(true);
    EXPECT_CALL(Presenter(), ShowTours());
    tours->trigger();
    EXPECT_TRUE(software->isChecked());
    EXPECT_FALSE(tours->isChecked());
    // Pressing tours releases software.
    tours->setChecked(true);
    EXPECT_FALSE(software->isChecked());
    // A click on the pressed entry keeps it pressed.
    EXPECT_CALL(Presenter(), ShowTours());
    tours->trigger();
    EXPECT_TRUE(tours->isChecked());
}

// Turns each entry into a string: "-" for a separator, the text for an entry with no object name
// (the plug-ins added at run time), the object name when visible, and "(name)" when hidden.
QStringList pluginEntries(QMenu* Menu) {
    QStringList entries;
    for (QAction* entry : Menu->actions())
        entries << (entry->isSeparator()            ? QStringLiteral("-")
                    : entry->objectName().isEmpty() ? entry->text()
                    : entry->isVisible()            ? entry->objectName()
                                                    : "(" + entry->objectName() + ")");
    return entries;
}

// The designed entries are OrganizePlugins, a separator and the visible NoPlugins entry.
// Populating twice with the same two plug-ins still leaves two plug-in entries, so each call
// replaces the earlier ones. NoPlugins is hidden while plug-ins are listed.
TEST_F(MainWindowActionsTest, PluginMenuIsFilledAfterItsDesignedEntries) {
    QMenu* menu = Actions->Menu(QStringLiteral("miPlugins"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(pluginEntries(menu), QStringList({"dxBarButtonOrganizePlugins", "-", "dxBarButtonNoPlugins"}));

    // The first caption appears as "Routes && Tracks" because the entry text doubles the
    // ampersand, so Qt does not read it as a mnemonic marker.
    const QList<TDOPlugin> two{{QStringLiteral("Routes & Tracks"), 0}, {QStringLiteral("Diary"), 3}};
    Actions->PopulatePlugins(two);
    Actions->PopulatePlugins(two);
    EXPECT_EQ(pluginEntries(menu),
              QStringList({"dxBarButtonOrganizePlugins", "-", "(dxBarButtonNoPlugins)", "Routes && Tracks", "Diary"}));

    // The start gets the plug-in's own name and index, not the caption.
    EXPECT_CALL(Presenter(), StartPlugin(_)).WillOnce([](const TDOPlugin& plugin) {
        EXPECT_EQ(plugin.Name, "Routes & Tracks");
        EXPECT_EQ(plugin.PluginIndex, 0);
    });
    // Position 3 is the first plug-in entry, after the three designed ones.
    menu->actions()[3]->trigger();
    Mock::VerifyAndClearExpectations(&Presenter());

    // Index 0 removes the plug-in entry, never a designed one; the "none" entry stays hidden.
    Actions->RemovePlugin({QStringLiteral("whatever"), 0});
    EXPECT_EQ(pluginEntries(menu), QStringList({"dxBarButtonOrganizePlugins", "-", "(dxBarButtonNoPlugins)", "Diary"}));
    // Diary has index 3, so a removal with index 7 matches nothing even though the name is the
    // same. Removal goes by index, and the menu keeps its four entries.
    Actions->RemovePlugin({QStringLiteral("Diary"), 7});
    EXPECT_EQ(menu->actions().size(), 4);

    // An empty list removes every plug-in entry and shows NoPlugins again.
    Actions->PopulatePlugins({});
    EXPECT_EQ(pluginEntries(menu), QStringList({"dxBarButtonOrganizePlugins", "-", "dxBarButtonNoPlugins"}));
    // The menu asks for the plug-ins as it opens.
    EXPECT_CALL(Presenter(), RequestAvailablePlugins());
    emit menu->aboutToShow();
}

// The parts are pointed at a folder that holds glyph_0.png, so an allowed button with a warning
// gets an icon that is not null. An empty warning clears both the icon and the tooltip. A
// disallowed button drops its warning entirely.
TEST_F(MainWindowActionsTest, ActionButtonsShowTheWarningOnlyWhenEnabled) {
    TempFolder graphics;
    QImage mark(16, 16, QImage::Format_ARGB32);
    mark.fill(Qt::yellow);
    ASSERT_TRUE(mark.save(graphics.file("glyph_0.png")));
    TFakeMainWindowParts fake(graphics.path());
    TMainWindowActions actions(fake.Parts());
    using TAllow = void (TMainWindowActions::*)(bool, const QString&);
    const std::pair<TAllow, QPushButton*> cases[] = {
        {&TMainWindowActions::AllowInstallation, fake.Install},
        {&TMainWindowActions::AllowRemoveInstalledItems, fake.Delete},
        {&TMainWindowActions::AllowMoveInstalledItems, fake.Move},
    };
    for (const auto& [allow, button] : cases) {
        SCOPED_TRACE(button->objectName().toStdString());
        (actions.*allow)(true, QStringLiteral("<img src=x> low space"));
        EXPECT_TRUE(button->isEnabled());
        EXPECT_FALSE(button->icon().isNull());
        // The warning is shown as the text it is.
        EXPECT_TRUE(button->toolTip().contains("&lt;img src=x&gt; low space")) << button->toolTip().toStdString();
        (actions.*allow)(true, QString());
        EXPECT_TRUE(button->icon().isNull());
        EXPECT_TRUE(button->toolTip().isEmpty());
        (actions.*allow)(false, QStringLiteral("warning"));
        EXPECT_FALSE(button->isEnabled());
        EXPECT_TRUE(button->icon().isNull());
        EXPECT_TRUE(button->toolTip().isEmpty());
    }
}

// The device panel shows the texts it gets as plain text, so markup is displayed literally and
// escaped in tooltips. The usage percent is clamped to 0 to 100 and rounded: -5 gives 0, 150 gives
// 100, NaN gives 0, 42.5 gives 43 and 99.4 gives 99.
TEST_F(MainWindowActionsTest, DevicePanelShowsPlainTextsAndClampsTheUsage) {
    TFrameMenuSidebar& bar = *Fake.Sidebar;
    Actions->SetProductName(QStringLiteral("<b>Trail 5</b>"));
    EXPECT_EQ(bar.LabelDevice->text(), "<b>Trail 5</b>");
    EXPECT_EQ(bar.LabelDevice->textFormat(), Qt::PlainText);
    Actions->SetSDCardCaption(QStringLiteral("<img src=x>"));
    EXPECT_EQ(bar.LabelSDCard->textFormat(), Qt::PlainText);
    Actions->SetDeviceInfoFreeSpace(QStringLiteral("<i>1 GB</i> free"));
    EXPECT_TRUE(bar.cxProgressBarFlash->toolTip().contains("&lt;i&gt;1 GB&lt;/i&gt; free"));
    Actions->SetSDCardInfoFreeSpace(QString());
    EXPECT_TRUE(bar.cxProgressBarSDCard->toolTip().isEmpty());

    const struct {
        double Percent;
        int Position;
    } usages[] = {{-5, 0}, {150, 100}, {std::numeric_limits<double>::quiet_NaN(), 0}, {42.5, 43}, {99.4, 99}};
    for (const auto& usage : usages) {
        // Both bars are reset to 50 before each case, so an expected 0 or 100 must come from the
        // call and not from a value left over.
        bar.cxProgressBarFlash->setValue(50);
        bar.cxProgressBarSDCard->setValue(50);
        Actions->SetDeviceSpaceUsage(usage.Percent);
        Actions->SetSDCardSpaceUsage(usage.Percent);
        EXPECT_EQ(bar.cxProgressBarFlash->value(), usage.Position) << usage.Percent;
        EXPECT_EQ(bar.cxProgressBarSDCard->value(), usage.Position) << usage.Percent;
    }

    Actions->DisableDeviceDiskUsageStatus();
    Actions->DisableSDCardDiskUsageStatus();
    EXPECT_FALSE(bar.cxProgressBarFlash->isEnabled());
    EXPECT_FALSE(bar.cxProgressBarSDCard->isEnabled());
    Actions->EnableDeviceDiskUsageStatus();
    Actions->EnableSDCardDiskUsageStatus();
    EXPECT_TRUE(bar.cxProgressBarFlash->isEnabled());
    EXPECT_TRUE(bar.cxProgressBarSDCard->isEnabled());
    // Hiding the SD-card status hides both its bar and its caption label.
    Actions->HideSDCardStatus();
    EXPECT_TRUE(bar.cxProgressBarSDCard->isHidden());
    EXPECT_TRUE(bar.LabelSDCard->isHidden());
    Actions->ShowSDCardStatus();
    EXPECT_FALSE(bar.cxProgressBarSDCard->isHidden());
    EXPECT_FALSE(bar.LabelSDCard->isHidden());

    // The picture is a copy: changing the caller's afterwards changes nothing.
    QPixmap picture(20, 10);
    picture.fill(Qt::red);
    Actions->SetDeviceImage(picture);
    picture.fill(Qt::blue);
    EXPECT_EQ(bar.ImageDevice->Picture().toImage().pixelColor(0, 0), QColor(Qt::red));
    // The device picture is centred and scaled keeping its proportions.
    EXPECT_TRUE(bar.ImageDevice->Center());
    EXPECT_TRUE(bar.ImageDevice->Proportional());
}

TEST_F(MainWindowActionsTest, ShowCurrentActionsExpandsTheJobGroup) {
    // The job group is collapsed first, so the expansion must come from ShowCurrentActions.
    Fake.Sidebar->dxNavBarGroupCurrentActions->SetExpanded(false);
    Actions->ShowCurrentActions();
    EXPECT_TRUE(Fake.Sidebar->dxNavBarGroupCurrentActions->Expanded());
}

} // namespace
