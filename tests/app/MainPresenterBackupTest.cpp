// The backup manager opened from the main presenter, its events, the reconnection after a restore,
// and the settings page's changes of the download and search folders.
#include "MainPresenterFixture.h"
#include "MainWindowShownView.h"

#include "app/main/UMainContentViews.h"
#include "app/requests/UMainBackupRequests.h"
#include "app/start/UMainWindowFactory.h"
#include "backup/UBackupManagerPresenter.h"
#include "backup/UBackupSet.h"
#include "backup/UBackupSetFolder.h"
#include "backup/URegistryBackupSets.h"
#include "device/catalog/UCatalogItems.h"
#include "platform/UPowerEvents.h"
#include "platform/UUiBridge.h"
#include "support/CopyLatch.h"
#include "support/FakeSleepNotices.h"
#include "support/MockBackupManager.h"
#include "support/MockInhibitBus.h"
#include "support/ScriptedModalRunner.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <chrono>

using ::testing::_;
using ::testing::Return;

namespace {

// A backup manager that records, in order, every setting it gets and each Show; Show runs a script.
class TRecordingBackupManager : public IPresenter, public IPresenterBackupManager {
public:
    // Logs the call before running the script, so an exception thrown from OnShow still leaves
    // "Show" in the log and passes on to the presenter's request.
    void Show(QWidget*) override {
        Calls << "Show";
        if (OnShow)
            OnShow();
    }
    int ExitView(bool) override { return 0; }
    // Copies Busy into the out-parameter and answers true only when Busy is empty. Setting Busy
    // makes the presenter see an operation still running.
    bool IsCloseOK(QString& BusyMessage) override {
        BusyMessage = Busy;
        return Busy.isEmpty();
    }

    TOnDefaultBackupPathChangedEvent GetOnDefaultBackupPathChanged() const override { return PathChanged; }
    // Each event setter logs "set" or "none" by whether the event is empty, then keeps it. The
    // expected lists can then show which events each mode wires, and the tests can fire the kept
    // events as the real manager would.
    void SetOnDefaultBackupPathChanged(TOnDefaultBackupPathChangedEvent Event) override {
        Calls << QStringLiteral("OnDefaultBackupPathChanged %1").arg(Event ? "set" : "none");
        PathChanged = std::move(Event);
    }
    TGetProductNameEvent GetOnGetProductName() const override { return ProductName; }
    void SetOnGetProductName(TGetProductNameEvent Event) override {
        Calls << QStringLiteral("OnGetProductName %1").arg(Event ? "set" : "none");
        ProductName = std::move(Event);
    }
    TDeviceRestoredEvent GetOnDeviceRestoreFinished() const override { return Restored; }
    void SetOnDeviceRestoreFinished(TDeviceRestoredEvent Event) override {
        Calls << QStringLiteral("OnDeviceRestoreFinished %1").arg(Event ? "set" : "none");
        Restored = std::move(Event);
    }
    // Logs the mode as its integer; the expected lists show 0 after RequestDeviceBackup, 1 after
    // RequestDeviceRestore and 2 after RequestDeleteBackupSets.
    void SetBackupMode(TBackupMode Mode) override { Calls << QStringLiteral("mode %1").arg(int(Mode)); }
    void SetProductID(const QString& Value) override { Calls << "id " + Value; }
    void SetProductName(const QString& Value) override { Calls << "name " + Value; }
    void SetBackupDirectory(const QString& Value) override { Calls << "folder " + Value; }
    // The operations themselves do nothing here; these tests only check how the manager is
    // configured and shown.
    void GetAvailableSDCards(TDODeviceBackup*, bool) override {}
    void ExecuteDeviceBackup(TDODeviceBackup*, IProgress*, IProgressInfo*) override {}
    void BackupWizardFinished() override {}
    void ExecuteDeviceRestore(TDODeviceRestore*, IProgress*, IProgressInfo*) override {}
    void RestoreWizardFinished() override {}
    void ExecuteDeleteBackupSets(TDODeleteBackupSets*, IProgress*, IProgressInfo*) override {}
    void DeleteBackupSetsWizardFinished() override {}
    void UpdateBackupSet(TBackupSet*) override {}
    QString GetProductName(const QString&) override { return {}; }

    // Ordered log compared whole against each case's expected list; recordAction appends the
    // action's states to this same list, so their order against the manager's calls is checked
    // too.
    QStringList Calls;
    // What IsCloseOK answers while an operation runs; empty when idle.
    QString Busy;
    // Runs inside Show; a test sets it to throw to see whether the presenter recovers.
    std::function<void()> OnShow;
    // Kept so tests can call the events after the presenter has wired them.
    TOnDefaultBackupPathChangedEvent PathChanged;
    TGetProductNameEvent ProductName;
    TDeviceRestoredEvent Restored;
};

// A wizard form whose Show runs a script (the wizard's pages, as a user would go through them).
class TScriptedWizard : public NiceMock<TMockViewBackupManager>, public IView, public IProgress, public IProgressInfo {
public:
    // When the backup manager fills the restore page, keeps the offered set iterator, so a script
    // can take its First set as the user's choice.
    TScriptedWizard() {
        ON_CALL(*this, PopulateRestoreSettings(_)).WillByDefault([this](const TDODeviceRestore& Data) {
            Sets = Data.AvailableBackupSets;
        });
    }
    QWidget* GetClientArea() override { return nullptr; }
    // Runs the script synchronously, so the presenter's request returns only once the script (and
    // any work it waits for) is done.
    void Show(QWidget*) override {
        if (Script)
            Script(*this);
    }
    // The progress page.
    void SetProgress(uint8_t, bool& Aborted) override { Aborted = false; }
    void NextPartition() override {}
    void SetInfoText(const QString&, bool) override {}
    QString GetInfoText() const override { return {}; }
    // Collected so the scripts can require no errors, or, for a failing restore, at least one.
    void SetErrorText(const QString& Text) override { Errors << Text; }

    std::function<void(TScriptedWizard&)> Script;
    QStringList Errors;
    // The sets the restore wizard offers.
    std::shared_ptr<IBackupSetIterator> Sets;
};

} // namespace

// Backup tests over a connected device, with the default backup folder in a temporary folder.
class MainPresenterBackupTest : public MainPresenterTest {
protected:
    // First start is turned off so Show alone opens no wizard;
    // FirstStartWithADeviceOffersTheBackup turns it back on. The trailing slash matters: the
    // expected "folder …" call is built from the same path plus "/".
    void SetUp() override {
        MainPresenterTest::SetUp();
        TFCParameter::Instance().SetFirstStart(false);
        TFCParameter::Instance().SetDefaultBackupDir(BackupFolder.path() + "/");
    }
    void TearDown() override {
        // Clears the drives singleton's current drive so no drive from this test is seen by the
        // next.
        TRemovableDrives::Instance().SetCurrentDrive(nullptr);
        MainPresenterTest::TearDown();
    }
    // A supported device; its identifier file lists Identifiers.
    std::shared_ptr<TDevice> supportedDevice(const QByteArray& Identifiers = "SW_A\r\nMAP_EU_2_9\r\n") {
        // The identifier file's text is a CRLF-separated list; by default the device carries SW_A
        // and MAP_EU_2_9.
        return connectDevice("MQX07-0042",
                             {{"MirtIdentifiers/Product.DLL", "x"}, {"MirtIdentifiers/Version.DLL", Identifiers}});
    }
    // The presenter with its own backup requests and the backup manager given.
    TMainPresenter& createWith(const std::shared_ptr<IPresenter>& View,
                               const std::shared_ptr<IPresenterBackupManager>& Manager) {
        TMainPresenterEnvironment env = environment();
        // The backup seam is cleared so the presenter uses its own backup requests; the settings
        // tests reach them through Context().Seams().Backup.
        env.Seams.Backup = nullptr;
        Presenter = TMainPresenter::Create(std::move(env), [](IPresenterMain*) {});
        // The view and the manager presenter are set separately; createRecorded passes the same
        // recording object for both.
        Presenter->SetBackupManager(View);
        Presenter->SetBackupManagerPresenter(Manager);
        return *Presenter;
    }
    TMainPresenter& createRecorded() { return createWith(Manager, Manager); }
    // Looks the identifier up among the available catalogue items; the result is null when it is
    // not there.
    TAbstractCatalogItem* item(const QString& Identifier) {
        return context().FCatalogController->AvailableCatalogItems()->Find(Identifier);
    }
    // A missing item counts as not on the device rather than failing the lookup.
    bool onFlash(const QString& Identifier) {
        const TAbstractCatalogItem* found = item(Identifier);
        return found && found->IsAvailableOn(mtlPDA);
    }
    // The Path argument lets a test ask for one folder's copy, as with folders[0] versus
    // folders[1] of the same package.
    bool onPC(const QString& Identifier, const QString& Path = {}) {
        const TAbstractCatalogItem* found = item(Identifier);
        return found && found->IsAvailableOn(mtlHDD, Path);
    }
    // Records the action's states among the backup manager's calls.
    void recordAction() {
        // Each AllowBackupManager(bool) call becomes "action 0" or "action 1" in Manager->Calls,
        // so a case can check the action is switched off before the manager is configured and back
        // on after Show.
        EXPECT_CALL(Window->ActionsView, AllowBackupManager(_)).WillRepeatedly([this](bool Value) {
            Manager->Calls << QStringLiteral("action %1").arg(Value);
        });
    }

    TempFolder BackupFolder;
    // Shared so the presenter and the test see the same recorded calls.
    std::shared_ptr<TRecordingBackupManager> Manager = std::make_shared<TRecordingBackupManager>();
};

// Each request is called through a member-function pointer with the log cleared first. Only backup
// sends the product ID, name and folder and wires the path-changed event; only restore wires the
// restore-finished event; all three wire the product-name event.
TEST_F(MainPresenterBackupTest, EachModeConfiguresTheManagerInOrderWithTheActionOffWhileItRuns) {
    supportedDevice();
    createRecorded();
    Presenter->Show(nullptr);
    ASSERT_TRUE(Presenter->ActionFlags().BackupManagerAllowed());
    recordAction();
    const QString folder = BackupFolder.path() + "/";
    const struct {
        void (TMainPresenter::*Request)();
        QStringList Expected;
    } cases[] = {
        {&TMainPresenter::RequestDeviceBackup,
         {"action 0", "mode 0", "id Velonix2P", "name Velonix 2 Plus", "folder " + folder,
          "OnDefaultBackupPathChanged set", "OnGetProductName set", "OnDeviceRestoreFinished none", "Show",
          "action 1"}},
        {&TMainPresenter::RequestDeviceRestore,
         {"action 0", "mode 1", "OnGetProductName set", "OnDeviceRestoreFinished set", "Show", "action 1"}},
        {&TMainPresenter::RequestDeleteBackupSets,
         {"action 0", "mode 2", "OnGetProductName set", "OnDeviceRestoreFinished none", "Show", "action 1"}},
    };
    // Calls is cleared per case, so each list holds only that request's calls, from "action 0" to
    // "action 1".
    for (const auto& c : cases) {
        Manager->Calls.clear();
        (Presenter.get()->*c.Request)();
        EXPECT_EQ(Manager->Calls, c.Expected);
    }
}

// Show throws for both backup and deleting sets; the request must swallow the exception and still
// switch the action back on, so the log must end with "action 1".
TEST_F(MainPresenterBackupTest, ActionComesBackWhenTheManagerThrows) {
    supportedDevice();
    createRecorded();
    Presenter->Show(nullptr);
    recordAction();
    Manager->OnShow = [] { throw std::runtime_error("wizard failed"); };
    for (auto request : {&TMainPresenter::RequestDeviceBackup, &TMainPresenter::RequestDeleteBackupSets}) {
        Manager->Calls.clear();
        EXPECT_NO_THROW((Presenter.get()->*request)());
        // Asserted first so that first() and last() are never called on an empty list.
        ASSERT_FALSE(Manager->Calls.isEmpty());
        EXPECT_EQ(Manager->Calls.first(), "action 0");
        EXPECT_EQ(Manager->Calls.last(), "action 1");
    }
}

// A backup or restore request while no backup is allowed does nothing; deleting sets still works.
TEST_F(MainPresenterBackupTest, RequestsWhileNotAllowedDoNothingButDeletingSets) {
    // Three reasons the backup is not allowed: a queued download (one Internet job), an open
    // firmware window, and no device.
    enum TCase { QueuedDownload, FirmwareWindowOpen, NoDevice };
    for (const TCase c : {QueuedDownload, FirmwareWindowOpen, NoDevice}) {
        SCOPED_TRACE(int(c));
        // The device is connected once and kept; NoDevice comes last and unplugs it for good.
        if (c != NoDevice && !subject().Device())
            supportedDevice();
        // Counts are reset per case so only the current case's queued job is seen by the new
        // presenter.
        InitialCounts = {};
        InitialCounts.Internet = c == QueuedDownload ? 1 : 0;
        Updates->FirmwareWindowOpen = c == FirmwareWindowOpen;
        if (c == NoDevice) {
            // Unplugging needs the drive removed, the volumes rescanned and the removal event sent
            // for drive E before subject() drops the device.
            Drives.unplug("flash");
            Volumes::rescan();
            subject().HandleEvent(etMassStoragePNDRemoved, QChar('E'));
            ASSERT_EQ(subject().Device(), nullptr);
        }
        Manager->Calls.clear();
        // A new window factory per case keeps the previous presenter's expectations from carrying
        // over.
        Window = std::make_shared<TFakeWindowFactory>();
        createRecorded();
        Presenter->Show(nullptr);
        EXPECT_FALSE(Presenter->ActionFlags().BackupManagerAllowed());
        Presenter->RequestDeviceBackup();
        Presenter->RequestDeviceRestore();
        // Neither backup nor restore reached the manager's Show.
        EXPECT_FALSE(Manager->Calls.contains("Show"));
        Presenter->RequestDeleteBackupSets();
        // Deleting sets still configures mode 2 and shows the manager exactly once.
        EXPECT_TRUE(Manager->Calls.contains("mode 2"));
        EXPECT_EQ(Manager->Calls.count("Show"), 1);
        // Dropped so the next case builds its presenter fresh under its own counts.
        Presenter.reset();
    }
}

// While a backup-manager operation runs (its wizard closed, as after an unplug), no request opens
// a wizard, deleting sets included: the user is told what still runs.
TEST_F(MainPresenterBackupTest, RequestsWhileAnOperationRunsAreRefusedWithItsMessage) {
    supportedDevice();
    createRecorded();
    Presenter->Show(nullptr);
    ASSERT_TRUE(Presenter->ActionFlags().BackupManagerAllowed());
    // A non-empty Busy makes the manager's IsCloseOK fail, which the presenter checks before
    // opening any wizard.
    Manager->Busy = "A backup of the device is still running.";
    Manager->Calls.clear();
    Dialogs->Shown.clear();
    Presenter->RequestDeviceBackup();
    Presenter->RequestDeviceRestore();
    Presenter->RequestDeleteBackupSets();
    // Not even the mode or the events are sent while busy; recordAction is not called here, so any
    // entry would come from the manager's setters.
    EXPECT_TRUE(Manager->Calls.isEmpty()) << Manager->Calls.join(", ").toStdString();
    // One message per refused request, three in all, each carrying the manager's own text under
    // the "Program busy" title.
    ASSERT_EQ(Dialogs->Shown.size(), 3u);
    for (const auto& shown : Dialogs->Shown) {
        EXPECT_EQ(shown.Kind, "message");
        EXPECT_EQ(shown.Text, Manager->Busy);
        EXPECT_EQ(shown.Title, "Program busy");
    }
    // Once idle again, deleting sets shows the manager as before.
    Manager->Busy.clear();
    Presenter->RequestDeleteBackupSets();
    EXPECT_EQ(Manager->Calls.count("Show"), 1);
}

// The close names what runs: the jobs' message while jobs wait, the backup manager's while its work
// goes on without its wizard and no job is queued.
TEST_F(MainPresenterBackupTest, TheCloseNamesWhatRuns) {
    // The cases trace the precedence: with one job, the application's busy text wins whether or
    // not the manager is busy; with no job, the manager's text is given; with neither, the close
    // is allowed and the text stays empty.
    supportedDevice();
    const QString backupBusy = "A backup of the device is still running.";
    const struct {
        int Jobs;
        QString Busy;
        bool CloseOK;
        QString Expected;
    } cases[] = {
        {1, backupBusy, false, Text("String_Application_Busy")},
        {0, backupBusy, false, backupBusy},
        {1, {}, false, Text("String_Application_Busy")},
        {0, {}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Jobs << " jobs, " << c.Busy.toStdString());
        InitialCounts = {};
        // Jobs is given as the count of queued Internet downloads the presenter starts with.
        InitialCounts.Internet = c.Jobs;
        Window = std::make_shared<TFakeWindowFactory>();
        createRecorded();
        Presenter->Show(nullptr);
        // Busy is set after Show, so only the close check sees it.
        Manager->Busy = c.Busy;
        QString busy;
        EXPECT_EQ(Presenter->IsCloseOK(busy), c.CloseOK);
        EXPECT_EQ(busy, c.Expected);
        // Cleared before the presenter goes, so the manager reports idle for that step.
        Manager->Busy.clear();
        Presenter.reset();
    }
}

TEST_F(MainPresenterBackupTest, FirstStartWithADeviceOffersTheBackup) {
    // With first start on and a device present, Show itself opens the backup wizard (mode 0) once
    // and clears the first-start flag so it happens only once.
    supportedDevice();
    TFCParameter::Instance().SetFirstStart(true);
    createRecorded();
    Presenter->Show(nullptr);
    EXPECT_TRUE(Manager->Calls.contains("mode 0"));
    EXPECT_EQ(Manager->Calls.count("Show"), 1);
    EXPECT_FALSE(TFCParameter::Instance().FirstStart());
}

TEST_F(MainPresenterBackupTest, ManagerEventsReachTheSettingsAndTheCatalogue) {
    supportedDevice();
    createRecorded();
    Presenter->Show(nullptr);
    Presenter->RequestDeviceBackup();
    // Only the backup mode wires the path-changed event, so a backup request is needed before the
    // events can be fired.
    ASSERT_TRUE(Manager->PathChanged && Manager->ProductName);
    // The path event writes the new folder straight into the default backup setting.
    Manager->PathChanged(Manager.get(), "/backups/elsewhere/");
    EXPECT_EQ(TFCParameter::Instance().DefaultBackupDir(), "/backups/elsewhere/");
    // The product-name event maps an identifier to its catalogue name; an unknown identifier gives
    // an empty name.
    EXPECT_EQ(Manager->ProductName("Trail5"), "Trail 5");
    EXPECT_EQ(Manager->ProductName("NOPE"), "");
    // The events outlive the presenter harmlessly.
    Presenter.reset();
    // After the presenter is gone the events still run: the name lookup answers empty and a path
    // change leaves the setting as it was.
    EXPECT_EQ(Manager->ProductName("Trail5"), "");
    Manager->PathChanged(Manager.get(), "/late/");
    EXPECT_EQ(TFCParameter::Instance().DefaultBackupDir(), "/backups/elsewhere/");
}

TEST_F(MainPresenterBackupTest, SoftwareQueries) {
    // SW_C brings the device's firmware with it.
    WriteCatalog(Download, ControllerCatalog()
                               .replace("<Device hardwareID=\"HW_1\"/>", "<Device hardwareID=\"0x2A01\"/>")
                               .replace("<SoftwareItemVersion><GenericItemVersion><Identifier>SW_C<",
                                        "<SoftwareItemVersion osUpdate=\"OsAndSoftware\"><GenericItemVersion>"
                                        "<Identifier>SW_C<"));
    // Uses the base creation, not createWith, since no backup manager is involved.
    create();
    Presenter->Show(nullptr);
    TCatalogController& controller = *context().FCatalogController;
    // Owns the built items so the raw pointers in the cases below stay valid for the whole test.
    std::vector<std::unique_ptr<TAbstractCatalogItem>> owned;
    const auto build = [&](const char* Identifier) {
        owned.push_back(controller.BuildCatalogItem(Identifier, false));
        EXPECT_NE(owned.back(), nullptr) << Identifier;
        return owned.back().get();
    };
    TAbstractCatalogItem* map = build("MAP_EU_2_9");
    TAbstractCatalogItem* software = build("SW_A");
    TAbstractCatalogItem* patch = build("PATCH_A1");
    TAbstractCatalogItem* withFirmware = build("SW_C");
    // A stand-alone firmware update is software, but not software that brings firmware along.
    TAbstractCatalogItem* os = build("OS_1");
    // From the cases: an empty list and a map alone hold no software; a patch and OS_1 count as
    // software; only a list with SW_C counts as bringing firmware.
    const struct {
        TCatalogItemList Items;
        bool Software, OSUpdate;
    } cases[] = {
        {{}, false, false},
        {{map}, false, false},
        {{map, software}, true, false},
        {{patch}, true, false},
        {{map, os}, true, false},
        {{map, withFirmware}, true, true},
        {{software, withFirmware, os}, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ContainsSoftwareItem(c.Items), c.Software) << c.Items.size();
        EXPECT_EQ(ContainsOSUpdateSoftwareItem(c.Items), c.OSUpdate) << c.Items.size();
    }
}

// --- The settings page's changes

TEST_F(MainPresenterBackupTest, NewDownloadFolderTakesTheCatalogueAndItsPackages) {
    // The old download folder holds MAP_EU_2_10.zip, and the new one MAP_ALPS.zip.
    Download.write("MAP_EU_2_10.zip", "zip");
    TempFolder fresh;
    fresh.write("MAP_ALPS.zip", "zip");
    const QString oldPath = Download.path() + "/";
    const QString newPath = fresh.path() + "/";
    createRecorded();
    Presenter->Show(nullptr);
    ASSERT_TRUE(onPC("MAP_EU_2_10", oldPath + "MAP_EU_2_10.zip"));
    // Cleared so only the updates the folder change causes are checked.
    Updates->Calls.clear();

    // The same text: nothing moves, nothing is scanned.
    Presenter->Context().Seams().Backup->DownloadDirChanged(nullptr, oldPath, oldPath);
    // An unchanged path leaves the catalogue file where it is and calls no update.
    EXPECT_TRUE(QFileInfo::exists(oldPath + "Cat5.xml"));
    EXPECT_TRUE(Updates->Calls.isEmpty());

    // A real change moves Cat5.xml to the new folder, stores the new download path and rescans.
    // The old folder's package leaves the PC list, the new folder's package joins it, and the
    // updates run in the order listed.
    Presenter->Context().Seams().Backup->DownloadDirChanged(nullptr, oldPath, newPath);
    EXPECT_FALSE(QFileInfo::exists(oldPath + "Cat5.xml"));
    EXPECT_TRUE(QFileInfo::exists(newPath + "Cat5.xml"));
    EXPECT_EQ(TFCParameter::Instance().InternetDownloadDir(), newPath);
    EXPECT_FALSE(onPC("MAP_EU_2_10"));
    EXPECT_TRUE(onPC("MAP_ALPS", newPath + "MAP_ALPS.zip"));
    EXPECT_EQ(Updates->Calls, (QStringList{"UpdateBreakingFromDevice", "CleanBreakingEntriesOfLocalItems"}));
}

TEST_F(MainPresenterBackupTest, DroppedSearchFolderLosesOnlyItsPackages) {
    // MAP_EU_2_10 is in both one and two, MAP_ALPS only in two, POI_FUEL only in three.
    TempFolder one, two, three;
    one.write("MAP_EU_2_9.zip", "zip");
    one.write("MAP_EU_2_10.zip", "zip");
    two.write("MAP_EU_2_10.zip", "zip");
    two.write("MAP_ALPS.zip", "zip");
    three.write("POI_FUEL.zip", "zip");
    const QStringList folders{one.path() + "/", two.path() + "/", three.path() + "/"};
    // The setting is assigned through the returned reference before the presenter starts, so the
    // first scan sees all three folders.
    TFCParameter::Instance().HDDSearchPathList() = folders;
    createRecorded();
    Presenter->Show(nullptr);
    ASSERT_TRUE(onPC("MAP_ALPS") && onPC("MAP_EU_2_10", folders[1] + "MAP_EU_2_10.zip"));
    // With the tours view current, the change must refresh it exactly once.
    Presenter->ContentViews().SetCurrentView(vtTours);
    EXPECT_CALL(Window->MainView, DisplayTours()).Times(1);

    // Dropping folder two removes MAP_ALPS, which only it held, and folder two's copy of
    // MAP_EU_2_10. Folder one's copy and the other packages stay.
    Presenter->Context().Seams().Backup->SearchPathsChanged(nullptr, {folders[0], folders[2]});
    EXPECT_EQ(TFCParameter::Instance().HDDSearchPathList(), (QStringList{folders[0], folders[2]}));
    EXPECT_FALSE(onPC("MAP_ALPS"));
    EXPECT_FALSE(onPC("MAP_EU_2_10", folders[1] + "MAP_EU_2_10.zip"));
    EXPECT_TRUE(onPC("MAP_EU_2_10", folders[0] + "MAP_EU_2_10.zip"));
    EXPECT_TRUE(onPC("MAP_EU_2_9"));
    EXPECT_TRUE(onPC("POI_FUEL"));
}

// --- The restore's end

class MainPresenterRestoreTest : public MainPresenterBackupTest {
protected:
    // The real backup manager over the subject holding the device.
    void makeReal() {
        // The sleep-inhibit bus answers -1 to every inhibit request.
        auto bus = std::make_unique<NiceMock<TMockInhibitBus>>();
        ON_CALL(*bus, inhibitSleep(_, _)).WillByDefault(Return(-1));
        // The form factory copies the current Script into each new wizard, so Script must be set
        // before the request that opens the wizard. View is taken from the wizard before it is
        // moved into Form, which then owns it.
        Real = std::make_shared<TBackupManagerPresenter>(
            &subject(), TRemovableDrives::Instance(),
            [this](TBackupMode, QWidget*) {
                auto wizard = std::make_unique<TScriptedWizard>();
                wizard->Script = Script;
                TBackupWizardForm form;
                form.View = wizard.get();
                form.Form = std::move(wizard);
                return form;
            },
            std::move(bus));
    }
    void TearDown() override {
        // Presenter and Real are both released before the base teardown removes the subject Real
        // was built over.
        Presenter.reset();
        Real.reset();
        MainPresenterBackupTest::TearDown();
    }
    // Serves the user-interface thread until the backup manager has no work left.
    bool waitIdle() {
        // Keeps processing events until Real is idle. While the wizard is still open, the only
        // busy reason left is that the wizard is visible, and that counts as idle too. It gives
        // false if TestPatience runs out first.
        return UiBridge::waitFor(
            [this] {
                QCoreApplication::processEvents();
                QString busy;
                return Real->IsCloseOK(busy) || busy == Text("String_Backup_Manager_Visible");
            },
            TestPatience);
    }
    // Backs the device up through the main presenter, as the backup wizard does.
    void backUp() {
        // Runs inside the wizard's Show. A failed ASSERT here only leaves the lambda, so callers
        // check HasFatalFailure afterwards.
        Script = [this](TScriptedWizard& Wizard) {
            TDODeviceBackup data;
            data.TargetFolder = BackupFolder.path() + "/";
            Real->ExecuteDeviceBackup(&data, &Wizard, &Wizard);
            ASSERT_TRUE(waitIdle());
            EXPECT_TRUE(Wizard.Errors.isEmpty()) << Wizard.Errors.join(" ").toStdString();
        };
        Presenter->RequestDeviceBackup();
    }
    // Restores the one set through the main presenter; Then runs once the restore has ended, with
    // the wizard still open.
    void restore(const std::function<void()>& Then = {}) {
        // Then is captured by value, since the script runs after restore has returned to its
        // caller's frame.
        Script = [this, Then](TScriptedWizard& Wizard) {
            ASSERT_TRUE(Wizard.Sets);
            TDODeviceRestore data;
            data.ChosenBackupSet = Wizard.Sets->First();
            ASSERT_NE(data.ChosenBackupSet, nullptr);
            Real->ExecuteDeviceRestore(&data, &Wizard, &Wizard);
            ASSERT_TRUE(waitIdle());
            EXPECT_TRUE(Wizard.Errors.isEmpty()) << Wizard.Errors.join(" ").toStdString();
            // Nothing is rebuilt while the wizard is open.
            EXPECT_TRUE(onFlash("MAP_EU_2_10"));
            if (Then)
                Then();
        };
        Presenter->RequestDeviceRestore();
    }
    // A device backed up with MAP_EU_2_9; since then that map went and MAP_EU_2_10 came, and the
    // presenter saw the device arrive that way.
    void backedUpAndChanged() {
        // The backup is taken while the identifier file lists MAP_EU_2_9. The file is then
        // rewritten to MAP_EU_2_10, and a removal and arrival for drive E make the presenter
        // reread it.
        supportedDevice("SW_A\r\nMAP_EU_2_9\r\n");
        makeReal();
        createWith(Real, Real);
        Presenter->Show(nullptr);
        backUp();
        Drives.folder().write("flash/MirtIdentifiers/Version.DLL", "SW_A\r\nMAP_EU_2_10\r\n");
        subject().HandleEvent(etMassStoragePNDRemoved, QChar('E'));
        subject().HandleEvent(etMassStoragePNDArrived, QChar('E'));
        ASSERT_TRUE(onFlash("MAP_EU_2_10"));
        ASSERT_FALSE(onFlash("MAP_EU_2_9"));
    }

    std::shared_ptr<TBackupManagerPresenter> Real;
    std::function<void(TScriptedWizard&)> Script;
};

TEST_F(MainPresenterRestoreTest, RestoredIdentifierFileIsWhatTheViewsShow) {
    backedUpAndChanged();
    // Assertions inside the helper only return from it, so this stops the test if one failed.
    ASSERT_FALSE(HasFatalFailure());

    restore();
    // After the wizard closes, the device is reconnected from the restored identifier file:
    // MAP_EU_2_9 is back, MAP_EU_2_10 gone, SW_A installed and a product known.
    EXPECT_TRUE(subject().Device()->IsConnected());
    EXPECT_TRUE(onFlash("MAP_EU_2_9"));
    EXPECT_FALSE(onFlash("MAP_EU_2_10"));
    ASSERT_NE(context().FCatalogController->InstalledSoftwareItem(), nullptr);
    EXPECT_EQ(context().FCatalogController->InstalledSoftwareItem()->Identifier(), "SW_A");
    ASSERT_NE(context().FCatalogController->Product(), nullptr);
}

TEST_F(MainPresenterRestoreTest, DeviceUnpluggedBeforeTheWizardClosesOnlyUpdatesThePanel) {
    backedUpAndChanged();
    ASSERT_FALSE(HasFatalFailure());

    // Allows any product-name calls first; the later expectation inside Then is matched first for
    // the no-device text, so it must occur at least once after the unplug.
    EXPECT_CALL(Window->DeviceView, SetProductName(_)).Times(::testing::AnyNumber());
    restore([this] {
        Drives.unplug("flash");
        Volumes::rescan();
        subject().HandleEvent(etMassStoragePNDRemoved, QChar('E'));
        // From here on the panel says there is no device.
        EXPECT_CALL(Window->DeviceView, SetProductName(Text("String_No_Device"))).Times(::testing::AtLeast(1));
    });
    // With the device gone before the wizard closed, nothing is reconnected: nothing is on the
    // device and no product is known.
    EXPECT_FALSE(onFlash("MAP_EU_2_9"));
    EXPECT_FALSE(onFlash("MAP_EU_2_10"));
    EXPECT_EQ(context().FCatalogController->Product(), nullptr);
}

// The device is unplugged while a backup or a restore copies the card: the wizard is closed by force
// and the copy goes on. While it runs the main window may not close (the backup manager's busy
// message, as for jobs); when the presenters go (the program ends) the copy is told to stop and
// waited for before anything it uses goes, and a stopped backup leaves no set behind.
TEST_F(MainPresenterRestoreTest, WorkCopyingTheCardKeepsTheWindowOpenAndIsStoppedWhenThePresentersGo) {
    // A 64M card in a USB reader as drive F, whose files the backup and restore copy.
    plugVolume(Drives, "card", "Letter=F\nCapacity=64M\nUsb=reader\n",
               {{"MirtIdentifiers/Version.DLL", "1"}, {"Maps/a.map", "a"}, {"Maps/b.map", "b"}});
    const QString cardRoot = Drives.root("card");
    // Chooses the card as the wizard's card page does.
    const auto theCard = [&]() -> TRemovableDrive* {
        Volumes::rescan();
        TRemovableDrives::Instance().RefreshRemovableDrives();
        QList<TRemovableDrive*> cards;
        TRemovableDrives::Instance().GetRemovableDrives(&cards, false);
        for (TRemovableDrive* card : cards)
            if (card->GetRoot() == cardRoot)
                return card;
        return nullptr;
    };
    // A backup copies the card into the set; a restore copies the chosen set's card copy back onto
    // the card.
    const auto start = [&](TBackupMode Mode, TScriptedWizard& Wizard) {
        TRemovableDrive* card = theCard();
        ASSERT_NE(card, nullptr);
        if (Mode == TBackupMode::bmBackup) {
            TDODeviceBackup data;
            data.TargetFolder = BackupFolder.path() + "/";
            data.BackupSDCard = true;
            data.ChosenSDCard = card;
            Real->ExecuteDeviceBackup(&data, &Wizard, &Wizard);
        } else {
            ASSERT_TRUE(Wizard.Sets);
            TDODeviceRestore data;
            data.ChosenBackupSet = Wizard.Sets->First();
            data.RestoreSDCard = true;
            data.ChosenSDCard = card;
            Real->ExecuteDeviceRestore(&data, &Wizard, &Wizard);
        }
    };
    // Used again after the backup pass, since that pass unplugs the device and drops both
    // presenters.
    const auto startPresenters = [&] {
        ASSERT_TRUE(supportedDevice());
        makeReal();
        createWith(Real, Real);
        Presenter->Show(nullptr);
    };
    startPresenters();
    // A complete set with the card's copy, for the restore.
    Script = [&](TScriptedWizard& Wizard) {
        start(TBackupMode::bmBackup, Wizard);
        ASSERT_TRUE(waitIdle());
    };
    Presenter->RequestDeviceBackup();
    const QString serial = subject().Device()->GetSerialNumber();
    ASSERT_EQ(TRegistryBackupSets(serial).Count(), 1);

    for (const TBackupMode mode : {TBackupMode::bmBackup, TBackupMode::bmRestore}) {
        const bool backup = mode == TBackupMode::bmBackup;
        SCOPED_TRACE(backup ? "backup" : "restore");
        // The script waits until the latch's Reached is set before unplugging, so the unplug falls
        // while the copy is under way.
        TCopyLatch latch(cardRoot);
        Script = [&](TScriptedWizard& Wizard) {
            start(mode, Wizard);
            ASSERT_TRUE(RunUntil([&] { return latch.Reached.load(); }));
            Drives.unplug("flash");
            Volumes::rescan();
            subject().HandleEvent(etMassStoragePNDRemoved, QChar('E'));
        };
        if (backup)
            Presenter->RequestDeviceBackup();
        else
            Presenter->RequestDeviceRestore();
        ASSERT_TRUE(latch.Reached);

        Dialogs->Shown.clear();
        // The close is refused with one busy message naming the running backup or restore, and
        // nothing closes.
        EXPECT_FALSE(Presenter->CloseRequest(nullptr));
        EXPECT_TRUE(Closed.isEmpty());
        EXPECT_EQ(Dialogs->Shown.size(), 1u);
        for (const TFakeDialogs::TShown& shown : Dialogs->Shown) {
            EXPECT_EQ(shown.Title, Text("String_Application_Busy_Caption"));
            EXPECT_EQ(shown.Text,
                      Text(backup ? "String_Backup_Manager_Backup_Busy" : "String_Backup_Manager_Restore_Busy"));
        }

        Presenter.reset();
        Real.reset();
        // Read at once after the resets: for it to be true, the resets must already have waited
        // for the copy to end.
        const bool endedFirst = latch.Left;
        // Whatever the presenters did, the copy has gone on by now (and reached nothing freed).
        EXPECT_TRUE(RunUntil([&] { return latch.Left.load(); }));
        EXPECT_TRUE(endedFirst) << "the presenters went before the copy ended";
        EXPECT_TRUE(latch.Stopped) << "the copy was not told to stop";
        // The complete set of before stays complete; the backup stopped by the presenters' end
        // leaves its set marked unfinished for the next start, which removes it (a restore adds none).
        TRegistryBackupSets store(serial);
        int complete = 0;
        int unfinished = 0;
        for (TBackupSet* set = store.First(); set; set = store.HasNext() ? store.Next() : nullptr) {
            if (!set->IsIncomplete())
                ++complete;
            else if (TBackupSetFolder::IsUnfinished(*set))
                ++unfinished;
        }
        EXPECT_EQ(store.Count(), 2);
        EXPECT_EQ(complete, 1);
        EXPECT_EQ(unfinished, 1);
        // The backup pass is followed by the restore pass, which needs the device and presenters
        // again.
        if (backup)
            startPresenters();
    }
}

// The restore's wizard over the program's main window with its real grids and job list.
class MainPresenterRestoreOnWindowTest : public MainPresenterRestoreTest {
protected:
    void TearDown() override {
        // The presenter goes before the window it used is destroyed, then the rest as in the base.
        Presenter.reset();
        if (Factory)
            Factory->DestroyWindow();
        MainPresenterRestoreTest::TearDown();
    }
    // As createWith with Real, but over the real main window built by the factory; the window's
    // event loop end does nothing, and events are processed once so the window settles after Show.
    void createOnWindow() {
        makeReal();
        Factory = std::make_shared<TMainWindowFactory>([this] {
            TFormMainOptions options;
            options.PowerEvents = std::make_unique<TPowerEvents>(std::make_unique<TFakeSleepNotices>(SleepBus));
            options.EndEventLoop = [] {};
            options.ProgramFolder = Program.path();
            return options;
        });
        TMainPresenterEnvironment env = environment();
        env.Seams.Backup = nullptr;
        env.Seams.WindowFactory = Factory;
        Presenter = TMainPresenter::Create(std::move(env), [](IPresenterMain*) {});
        Presenter->SetBackupManager(Real);
        Presenter->SetBackupManagerPresenter(Real);
        Presenter->Show(nullptr);
        QCoreApplication::processEvents();
    }
    bool headingNamesTheView() const { return HeadingNamesTheView(*Factory->Form()); }

    std::shared_ptr<TFakeSleepNotices::TState> SleepBus = std::make_shared<TFakeSleepNotices::TState>();
    std::shared_ptr<TMainWindowFactory> Factory;
    // Answers modal dialogs by form name while the test runs.
    TScriptedModalRunner Runner;
};

// A restore that failed with its wizard open is told of when the device goes and closes the wizard.
// The message comes while the main window gives way to the device's going: whatever the window
// shows under it is the view its heading names (here the GPX manager, opened after the maps to add).
TEST_F(MainPresenterRestoreOnWindowTest, TheUnfinishedRestoresMessageComesOverTheViewItsHeadingNames) {
    supportedDevice();
    // Turned off so the one message expected below is the restore's.
    TFCParameter::Instance().SetShowSDCardUnsupportedHint(false);
    createOnWindow();
    backUp();
    // The backup's files are gone: the restore fails.
    ASSERT_TRUE(QDir(BackupFolder.path()).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(BackupFolder.path()));
    // The maps view is opened and then the GPX manager, so the heading must name the GPX manager.
    Presenter->ShowAdditionalMaps();
    Presenter->ShowGPXManager();
    ASSERT_TRUE(headingNamesTheView());

    QStringList messages;
    // Each message records its title, checks the heading still names the shown view, and is
    // dismissed with OK.
    Runner.Answer("MessageForm", [&](QDialog& Dialog) {
        messages << Dialog.windowTitle();
        EXPECT_TRUE(headingNamesTheView()) << "under " << Factory->Form()->cxLabelGridCaption->text().toStdString();
        ModalScript::Click(Dialog, "cxButtonOK");
    });
    Script = [this](TScriptedWizard& Wizard) {
        ASSERT_TRUE(Wizard.Sets);
        TDODeviceRestore data;
        data.ChosenBackupSet = Wizard.Sets->First();
        Real->ExecuteDeviceRestore(&data, &Wizard, &Wizard);
        ASSERT_TRUE(waitIdle());
        ASSERT_FALSE(Wizard.Errors.isEmpty()) << "the restore did not fail";
        // The device goes while the failed restore's wizard is still open; that is what brings the
        // message.
        unplugDevice();
    };
    Presenter->RequestDeviceRestore();
    // The message comes after the request, so the test processes events until it appears.
    ASSERT_TRUE(RunUntil([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages, QStringList{Text("String_Backup_Manager_Restore_Interrupted_Caption")});
    EXPECT_TRUE(headingNamesTheView());
}
