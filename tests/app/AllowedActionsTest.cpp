// Allowed actions: the selection's word and the state of the device, the cards, the firmware-update
// window and the GPX manager decide the seventeen commands, always passed on in the same order,
// and the three warning texts.
#include "InstallJobsFixture.h"

#include "app/requests/UMainAllowedActions.h"

namespace {

// The commands in the order the window is told them.
const QStringList Order = {"InstallationToSDCard",
                           "PreviewInstallationToSDCard",
                           "InstallationToFlash",
                           "PreviewInstallationToFlash",
                           "MoveFromFlashToSDCard",
                           "MoveFromSDCardToFlash",
                           "DeleteFromPC",
                           "DeleteFromFlash",
                           "PreviewDeleteFromFlash",
                           "DeleteFromSDCard",
                           "PreviewDeleteFromSDCard",
                           "TheftProtection",
                           "NewestMap",
                           "Help",
                           "BackupManager",
                           "TrainingManager",
                           "GPXManager"};
} // namespace

// Fixture over InstallJobsTest that drives the presenter's own allowed-actions logic over a
// changed catalogue. Every allow call the window gets is recorded as text in Log or Main, so that
// each row can compare what was called, in what order, and with which value.
class AllowedActionsTest : public InstallJobsTest {
protected:
    void SetUp() override {
        InstallJobsTest::SetUp();
        // The presenter's own allowed actions, not the fake.
        Allowed.reset();
        // Uninstall rule block with a DeleteFiles item. The loop below inserts it right after the
        // identifier element of MAP_ALPS, MAP_EU_3 and SW_B.
        const QByteArray rules = "<Uninstall><DeleteFiles><FileItem><Directory>X</Directory><FileMask>*</FileMask>"
                                 "</FileItem></DeleteFiles></Uninstall>";
        // Gives the device the hardware ID 0x2A01, the features trainingManagerSupported and
        // newestMaps, and a newest-maps template reference. Every device row below, except the
        // firmware-window row, expects NewestMap and TrainingManager to be allowed.
        QByteArray catalog =
            ControllerCatalog().replace("<Device hardwareID=\"HW_1\"/>",
                                        "<Device hardwareID=\"0x2A01\"/><Feature>trainingManagerSupported</Feature>"
                                        "<Feature>newestMaps</Feature><NewestMapsTemplateRef newestMapsID=\"N\"/>");
        // replace changes every occurrence of the identifier element, so an item listed more than
        // once gets the rules at each place.
        for (const QByteArray id : {"MAP_ALPS", "MAP_EU_3", "SW_B"})
            catalog.replace("<Identifier>" + id + "</Identifier>", "<Identifier>" + id + "</Identifier>" + rules);
        // The catalogue is written before any row calls start(), so the presenter loads this
        // version and not the plain controller catalogue.
        WriteCatalog(Download, catalog);
    }
    // Sets default actions on the mocks of the current Window. Each row replaces Window at its
    // end, so this must run again after every start().
    void recordActions() {
        // Builds an action for one command. For example, AllowHelp(true) appends "Help 1" and
        // AllowHelp(false) appends "Help 0".
        const auto record = [this](const char* Name) {
            return
                [this, Name](bool Allow) { Log << QStringLiteral("%1 %2").arg(QLatin1String(Name)).arg(int(Allow)); };
        };
        NiceMock<TMockViewActions>& a = Window->ActionsView;
        ON_CALL(a, AllowInstallationToSDCard(_)).WillByDefault(record("InstallationToSDCard"));
        ON_CALL(a, AllowPreviewInstallationToSDCard(_)).WillByDefault(record("PreviewInstallationToSDCard"));
        ON_CALL(a, AllowInstallationToFlash(_)).WillByDefault(record("InstallationToFlash"));
        ON_CALL(a, AllowPreviewInstallationToFlash(_)).WillByDefault(record("PreviewInstallationToFlash"));
        ON_CALL(a, AllowMoveFromFlashToSDCard(_)).WillByDefault(record("MoveFromFlashToSDCard"));
        ON_CALL(a, AllowMoveFromSDCardToFlash(_)).WillByDefault(record("MoveFromSDCardToFlash"));
        ON_CALL(a, AllowDeleteFromPC(_)).WillByDefault(record("DeleteFromPC"));
        ON_CALL(a, AllowDeleteFromFlash(_)).WillByDefault(record("DeleteFromFlash"));
        ON_CALL(a, AllowPreviewDeleteFromFlash(_)).WillByDefault(record("PreviewDeleteFromFlash"));
        ON_CALL(a, AllowDeleteFromSDCard(_)).WillByDefault(record("DeleteFromSDCard"));
        ON_CALL(a, AllowPreviewDeleteFromSDCard(_)).WillByDefault(record("PreviewDeleteFromSDCard"));
        ON_CALL(a, AllowTheftProtection(_)).WillByDefault(record("TheftProtection"));
        ON_CALL(a, AllowNewestMap(_)).WillByDefault(record("NewestMap"));
        ON_CALL(a, AllowHelp(_)).WillByDefault(record("Help"));
        ON_CALL(a, AllowBackupManager(_)).WillByDefault(record("BackupManager"));
        ON_CALL(a, AllowTrainingManager(_)).WillByDefault(record("TrainingManager"));
        // GPXManager comes from a different view. It still writes to the same Log, so Order can
        // check that it comes last.
        ON_CALL(Window->GpxManagerView, AllowGPXManager(_)).WillByDefault(record("GPXManager"));
        const auto main = [this](const char* Name) {
            // Main entries take the form "name allowed warning". When the warning is empty the
            // entry ends in a space, which is why the expected texts read "Install 0 ".
            return [this, Name](bool Allow, const QString& Warning) {
                Main << QStringLiteral("%1 %2 %3").arg(QLatin1String(Name)).arg(int(Allow)).arg(Warning);
            };
        };
        ON_CALL(Window->MainView, AllowInstallation(_, _)).WillByDefault(main("Install"));
        ON_CALL(Window->MainView, AllowRemoveInstalledItems(_, _)).WillByDefault(main("Remove"));
        ON_CALL(Window->MainView, AllowMoveInstalledItems(_, _)).WillByDefault(main("Move"));
    }

    // One entry for each call to a command's allow method, in the order of the calls.
    QStringList Log;
    // One entry for each install, remove or move call on the main view.
    QStringList Main;
    // The same fake frame serves every row: it is put into the environment seam after each
    // start(), and at each row's end it is reset in place rather than replaced.
    std::shared_ptr<TFakeGpxFrame> Frame = std::make_shared<TFakeGpxFrame>();
};

// Each row starts a fresh presenter, arranges items and a selection, and calls SelectionChanged.
// It then checks three things: all seventeen commands came in Order, exactly the listed ones were
// allowed, and the three main-view calls.
TEST_F(AllowedActionsTest, TheSelectionAndTheStateDecideEveryCommand) {
    const QString install = Text("String_Conflicting_Install_Selection");
    const QString remove = Text("String_Conflicting_Remove_Selection");
    const QString move = Text("String_Conflicting_Move_Selection");
    // One row per situation. Name is used in failure messages, Device says whether the row needs
    // the device, and Arrange sets the state before the selection is made.
    const struct {
        const char* Name;
        bool Device;
        std::function<void()> Arrange;
        QStringList Selection;
        // The commands allowed; every other one is not.
        QStringList Allowed;
        // Install, remove and move: allowed and warning.
        QStringList Main;
    } cases[] = {
        {"without a device, packages on the PC may be deleted from it and nothing else",
         false,
         [this] {
             // Judging by the row names, the letters are locations: F for flash, P for PC, C for
             // card and S for shop.
             on("MAP_ALPS", "P");
             on("POI_FUEL", "P");
         },
         {"MAP_ALPS", "POI_FUEL"},
         {"DeleteFromPC", "Help", "GPXManager"},
         {"Install 0 ", "Remove 1 ", "Move 0 " + move}},
        {"an empty selection allows only the commands of their own rules",
         true,
         [] {},
         {},
         {"NewestMap", "Help", "BackupManager", "TrainingManager", "GPXManager"},
         {"Install 0 ", "Remove 0 ", "Move 0 "}},
        {"a software item is never deleted from the flash",
         true,
         [this] { on("SW_B", "F"); },
         {"SW_B"},
         {"MoveFromFlashToSDCard", "NewestMap", "Help", "BackupManager", "TrainingManager", "GPXManager"},
         {"Install 0 " + install, "Remove 0 " + remove, "Move 1 "}},
        {"an incompatible item is deleted but neither installed nor moved",
         true,
         [this] { on("MAP_EU_3", "FP"); },
         {"MAP_EU_3"},
         {"DeleteFromPC", "DeleteFromFlash", "PreviewDeleteFromFlash", "NewestMap", "Help", "BackupManager",
          "TrainingManager", "GPXManager"},
         {"Install 0 ", "Remove 1 ", "Move 0 "}},
        {"a compatible item on the flash and the PC",
         true,
         [this] { on("MAP_ALPS", "FP"); },
         {"MAP_ALPS"},
         {"InstallationToSDCard", "PreviewInstallationToSDCard", "InstallationToFlash", "PreviewInstallationToFlash",
          "MoveFromFlashToSDCard", "DeleteFromPC", "DeleteFromFlash", "PreviewDeleteFromFlash", "NewestMap", "Help",
          "BackupManager", "TrainingManager", "GPXManager"},
         {"Install 1 ", "Remove 1 ", "Move 1 "}},
        {"an item on the card moves to the flash and previews its deletion",
         true,
         [this] { on("MAP_ALPS", "C"); },
         {"MAP_ALPS"},
         {"MoveFromSDCardToFlash", "DeleteFromSDCard", "PreviewDeleteFromSDCard", "NewestMap", "Help", "BackupManager",
          "TrainingManager", "GPXManager"},
         {"Install 0 " + install, "Remove 1 ", "Move 1 "}},
        {"while the firmware window is open only the training manager stays",
         true,
         [this] {
             on("MAP_ALPS", "FP");
             // With the firmware window open, only TrainingManager stays allowed, and install,
             // remove and move are all denied without a warning.
             Updates->FirmwareWindowOpen = true;
         },
         {"MAP_ALPS"},
         {"TrainingManager"},
         {"Install 0 ", "Remove 0 ", "Move 0 "}},
        {"an item on the PC with one only in the shop installs and says not all",
         true,
         [this] {
             on("MAP_ALPS", "P");
             on("POI_FUEL", "S");
         },
         {"MAP_ALPS", "POI_FUEL"},
         {"InstallationToSDCard", "InstallationToFlash", "DeleteFromPC", "NewestMap", "Help", "BackupManager",
          "TrainingManager", "GPXManager"},
         {"Install 1 " + install, "Remove 1 " + remove, "Move 0 " + move}},
        {"the visible GPX manager's files on the PC and its own warnings",
         true,
         [this] {
             // With an empty selection the visible GPX manager decides instead. Its PC target
             // allows installation and deletion from the PC, and NotToInstall adds the install
             // warning.
             Frame->Shown = true;
             Frame->Targets = {aoPC};
             Frame->NotToInstall = true;
         },
         {},
         {"InstallationToSDCard", "PreviewInstallationToSDCard", "InstallationToFlash", "PreviewInstallationToFlash",
          "DeleteFromPC", "NewestMap", "Help", "BackupManager", "TrainingManager", "GPXManager"},
         {"Install 1 " + install, "Remove 1 ", "Move 0 "}},
    };
    // The rows without a device come first; the device, once plugged in, stays.
    plugCard("card", "F", "64M", "40M");
    // The device is plugged in once, at the first row that needs it, and is never unplugged. This
    // is why the rows without a device must come first.
    bool plugged = false;
    for (const auto& c : cases) {
        if (c.Device && !plugged) {
            device();
            TRemovableDrives::Instance().RefreshRemovableDrives();
            plugged = true;
        }
        // Stops the test if a row without a device follows a device row, because the device can no
        // longer be absent.
        ASSERT_EQ(plugged, c.Device) << c.Name;
        start();
        // Set after start(), so the frame replaces whatever GPX manager start() put in place.
        context().Env.Seams.GpxManager = Frame;
        // Selects the card plugged in above as drive F.
        TRemovableDrives::Instance().SetCurrentDrive(drive('F'));
        recordActions();
        c.Arrange();
        select(c.Selection);
        // Clearing here drops the calls made while arranging and selecting, so only the output of
        // SelectionChanged is checked.
        Log.clear();
        Main.clear();

        Presenter->SelectionChanged();
        QStringList names;
        QStringList allowed;
        // Splits each entry, for example "DeleteFromPC 1", into its name for the order check and,
        // when it ends in " 1", into the allowed list.
        for (const QString& entry : std::as_const(Log)) {
            names << entry.section(' ', 0, 0);
            if (entry.endsWith(" 1"))
                allowed << entry.section(' ', 0, 0);
        }
        EXPECT_EQ(names, Order) << c.Name;
        EXPECT_EQ(allowed, c.Allowed) << c.Name;
        EXPECT_EQ(Main, c.Main) << c.Name;

        // The next row starts afresh.
        Presenter.reset();
        *Frame = TFakeGpxFrame();
        // Resets the firmware flag, the window factory and the current drive, so nothing from this
        // row reaches the next one.
        Updates->FirmwareWindowOpen = false;
        Window = std::make_shared<TFakeWindowFactory>();
        TRemovableDrives::Instance().SetCurrentDrive(nullptr);
    }
}

// Calls the GPX manager's own entry point directly rather than through SelectionChanged. It shows
// that the command flags follow the same rules, while the warnings arrive only through a separate
// call.
TEST_F(AllowedActionsTest, TheGpxManagersOwnWordUsesTheSameRules) {
    device();
    plugCard("card", "F", "64M", "40M");
    start();
    context().Env.Seams.GpxManager = Frame;
    recordActions();
    Frame->Shown = true;
    Frame->Targets = {aoPNDFlash};
    Frame->NotToMove = true;
    // Since SetUp reset the fake, this is the presenter's real implementation, taken from the
    // context seams.
    IAllowedActions& actions = *context().Seams().AllowedActions;

    actions.ApplyAllowedActions(0);
    QStringList allowed;
    for (const QString& entry : std::as_const(Log))
        if (entry.endsWith(" 1"))
            allowed << entry.section(' ', 0, 0);
    EXPECT_EQ(allowed, (QStringList{"MoveFromFlashToSDCard", "DeleteFromFlash", "PreviewDeleteFromFlash", "NewestMap",
                                    "Help", "BackupManager", "TrainingManager", "GPXManager"}));
    EXPECT_TRUE(Main.isEmpty()) << "the warnings come only when asked";
    // After this call the move warning appears even though Move is allowed, because NotToMove is
    // set on the frame.
    actions.UpdateSelectionWarnings();
    EXPECT_EQ(Main, (QStringList{"Install 0 ", "Remove 1 ", "Move 1 " + Text("String_Conflicting_Move_Selection")}));
}
