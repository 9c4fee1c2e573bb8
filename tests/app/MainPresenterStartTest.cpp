// Show and the second half of the start sequence, the first start, and the idle-time rescan of
// the search folders.
#include "MainPresenterFixture.h"
#include "app/main/UMainLifecycle.h"

#include "device/controller/UCatalogController.h"
#include "foundation/RegMonitor.h"
#include "foundation/UFormatText.h"
#include "platform/CommaText.h"
#include "platform/URegistryWatcher.h"
#include "support/TestEnvironment.h"
#include "support/TestSync.h"

#include <QDir>
#include <QFileInfo>

using ::testing::_;
using ::testing::AnyNumber;
using ::testing::InSequence;

class MainPresenterStartTest : public MainPresenterTest {
protected:
    void SetUp() override {
        MainPresenterTest::SetUp();
        TFCParameter::Instance().SetFirstStart(false);
    }
    QStringList messages() const {
        QStringList result;
        for (const auto& shown : Dialogs->Shown)
            result << shown.Title + " / " + shown.Text;
        return result;
    }
};

TEST_F(MainPresenterStartTest, ShowMakesTheWindowAndHandsItThePresenter) {
    create();
    std::shared_ptr<IPresenterMain> handed;
    EXPECT_CALL(Window->MainView, SetPresenter(_)).WillOnce([&](std::shared_ptr<IPresenterMain> p) { handed = p; });
    EXPECT_CALL(Window->MainView, LoadBackgroundImage(_)).Times(0);
    Presenter->Show(nullptr);
    EXPECT_EQ(Window->Created, 1);
    EXPECT_EQ(handed.get(), static_cast<IPresenterMain*>(Presenter.get()));
    EXPECT_EQ(Presenter->MainView(), &Window->MainView);
    EXPECT_EQ(context().Views.FProgressView, &Window->ProgressView);
    handed.reset();

    // A second Show with the window hidden shows it again instead of making another.
    Window->Hidden = true;
    EXPECT_CALL(Window->View, Show(nullptr)).Times(1);
    Presenter->Show(nullptr);
    EXPECT_EQ(Window->Created, 1);
}

TEST_F(MainPresenterStartTest, BackgroundImageOnlyWhenTheFileExists) {
    const QString image = Graphics.write("bg_image.jpg", "jpeg");
    create();
    EXPECT_CALL(Window->MainView, LoadBackgroundImage(image)).Times(1);
    Presenter->Show(nullptr);
}

TEST_F(MainPresenterStartTest, StartSequenceInOrder) {
    Internet = true;
    TFCParameter::Instance().SetMNUpdateCheckAllowed(true);
    create();
    Screens->Calls.clear();
    Updates->Calls.clear();
    // The software view shown by the forced switch, by UpdateUI's and by the sequence's
    // RefreshCurrentView (media events of the simulated drives may add a refresh); each show
    // passes the selection on, each refresh once more, and so does SelectionChanged.
    int selections = 0;
    EXPECT_CALL(Window->MainView, GetSelection(_)).WillRepeatedly([&](QStringList&) { ++selections; });
    EXPECT_CALL(Window->MainView, DisplaySoftware()).Times(::testing::AtLeast(3));
    Presenter->Show(nullptr);
    EXPECT_EQ(Screens->Calls, (QStringList{"splash " + Text("String_Splash_Screen_Check_Software_Updates"),
                                           "splash " + Text("String_Splash_Screen_Check_Device"),
                                           "splash " + Text("String_Splash_Screen_Init_Done"), "fade out"}));
    // No device, so the device and software check runs; the catalogue is loaded and the update
    // information counts as gathered.
    EXPECT_EQ(Updates->Calls, (QStringList{"CheckSoftwareUpdate 1", "IsCatalogUpdateNeeded", "CheckDeviceAndSoftware",
                                           "OfferNavigatorSoftwareUpdate"}));
    EXPECT_EQ(NewestMaps->Calls, QStringList{"UploadMapReports"});
    EXPECT_TRUE(Dialogs->Shown.empty()) << messages().join("\n").toStdString();
    EXPECT_GE(selections, 6);
    EXPECT_EQ(Allowed->Selections.size(), static_cast<size_t>(selections));
}

TEST_F(MainPresenterStartTest, StartedInstallerStopsTheSequence) {
    Updates->InstallerStarted = true;
    create();
    Updates->Calls.clear();
    Screens->Calls.clear();
    Presenter->Show(nullptr);
    EXPECT_EQ(Updates->Calls, QStringList{"CheckSoftwareUpdate 1"});
    EXPECT_EQ(Screens->Calls.last(), "fade out");
    EXPECT_TRUE(NewestMaps->Calls.isEmpty());
}

TEST_F(MainPresenterStartTest, NoInternetMessageOncePerRunAndOnlyWithoutGatheredInformation) {
    struct TCase {
        TUpdateManagerState Allowed;
        bool Internet;
        bool CatalogLoaded;
        int Messages;
    };
    const TCase cases[] = {
        // A loaded catalogue counts as gathered even offline: no message.
        {TUpdateManagerState::Allowed, false, true, 0},
        {TUpdateManagerState::Ask, false, false, 1},
        {TUpdateManagerState::Denied, false, false, 0},
        {TUpdateManagerState::Allowed, true, false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "allowed " << int(c.Allowed) << " internet " << c.Internet << " catalogue " << c.CatalogLoaded);
        Dialogs = std::make_shared<TFakeDialogs>();
        TFCParameter::Instance().SetUpdateCheckAllowed(c.Allowed);
        Internet = c.Internet;
        create();
        if (!c.CatalogLoaded)
            subject().RemoveApplicationState(asCatalogLoaded);
        Presenter->Show(nullptr);
        Presenter->Show(nullptr);
        const QString noInternet = Text("Title_Warning") + " / " + Text("String_Update_Check_No_Internet");
        EXPECT_EQ(messages().count(noInternet), c.Messages) << messages().join("\n").toStdString();
        if (!c.CatalogLoaded) {
            EXPECT_EQ(
                messages().count(Text("String_Missing_Catalog_Caption") + " / " + Text("String_Missing_Catalog_Text")),
                2);
        }
        EXPECT_EQ(Presenter->UpdateState().FNoInternetMessage.Shown(), c.Messages == 1);
        Presenter.reset();
        subject().AddApplicationState(asCatalogLoaded);
    }
}

TEST_F(MainPresenterStartTest, FirstStartWelcomesShowsSettingsAndOffersABackupWhenAllowed) {
    struct TCase {
        bool Device;
        TQueuedJobCounts Jobs;
        bool BackupOffered;
    };
    const TCase cases[] = {{true, {0, 0}, true}, {true, {0, 1}, false}, {false, {0, 0}, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "device " << c.Device << " internet jobs " << c.Jobs.Internet);
        if (c.Device)
            connectDevice();
        Backup = std::make_shared<TFakeBackup>();
        Screens = std::make_shared<TFakeStartScreens>();
        InitialCounts = c.Jobs;
        TFCParameter::Instance().SetFirstStart(true);
        create();
        Presenter->Show(nullptr);
        EXPECT_EQ(Screens->Calls.count("welcome"), 1);
        EXPECT_EQ(Backup->Calls, c.BackupOffered ? QStringList{"backup"} : QStringList{});
        EXPECT_FALSE(TFCParameter::Instance().FirstStart());
        // Not the first start any more.
        EXPECT_FALSE(Presenter->HandleFirstStart());
        EXPECT_EQ(Screens->Calls.count("welcome"), 1);
        Presenter.reset();
        Drives.unplug("flash");
        Volumes::rescan();
        subject().CheckForConnectedDevice();
    }
}

TEST_F(MainPresenterStartTest, ConnectedDeviceAtStartGetsItsModelFromTheCatalogue) {
    connectDevice("MQX07-0042", {{"MirtIdentifiers/Product.DLL", "x"}});
    subject().Device()->Disconnect();
    create();
    Presenter->Show(nullptr);
    ASSERT_NE(context().FCatalogController->CatalogHardwareItem(), nullptr);
    EXPECT_TRUE(subject().Device()->IsConnected());
    EXPECT_TRUE(subject().HasApplicationState(asDeviceConnected));
}

class MainPresenterIdleTest : public MainPresenterStartTest {
protected:
    void writeSearchPaths(const QStringList& Paths) {
        TRegistry registry(rkCurrentUser);
        ASSERT_TRUE(registry.OpenKey("Software\\Trekora\\Trekora", true));
        registry.WriteString("SearchPaths", CommaText::join(Paths));
    }
    // Where nothing more may happen: a key the program does not watch is changed, the next
    // comparison of its registry watcher (which sees every write made so far) is waited for, then
    // the report that may have queued and the idle pass that follows one.
    void settle() {
        auto* watcher = Presenter->Lifecycle().RegMonitor()->findChild<TRegistryWatcher*>();
        ASSERT_NE(watcher, nullptr);
        bool looked = false;
        QObject context;
        QObject::connect(watcher, &TRegistryWatcher::checked, &context, [&looked] { looked = true; });
        TRegistry marker(rkCurrentUser);
        ASSERT_TRUE(marker.OpenKey("Software\\Unwatched", true));
        marker.WriteInteger("Mark", marker.ValueExists("Mark") ? marker.ReadInteger("Mark") + 1 : 1);
        ASSERT_TRUE(RunUntil([&looked] { return looked; }));
        ASSERT_TRUE(TestSync::runPostedEvents());
        ASSERT_TRUE(RunUntil([this] { return !Presenter->Lifecycle().SearchPathChanged(); }));
    }
};

TEST_F(MainPresenterIdleTest, BurstOfSearchPathWritesGivesOneRescan) {
    create();
    ASSERT_TRUE(Presenter->Lifecycle().RegMonitor()->Active());
    const TempFolder a, b, c;
    const QStringList final = {a.path() + "/", c.path() + "/"};
    Allowed->Selections.clear();
    writeSearchPaths({a.path() + "/"});
    writeSearchPaths({a.path() + "/", b.path() + "/"});
    writeSearchPaths(final);
    // The rescan runs when the program is next idle after the change has arrived.
    ASSERT_TRUE(RunUntil([&] {
        return TFCParameter::Instance().HDDSearchPathList() == final && !Presenter->Lifecycle().SearchPathChanged() &&
               Allowed->Selections.size() >= 4;
    }));
    settle();
    // One rescan: the current view shown again, and once more by UpdateUI (each show of the
    // software view and each refresh pass the selection on).
    EXPECT_EQ(Allowed->Selections.size(), 4u);
    EXPECT_FALSE(Presenter->Lifecycle().SearchPathChanged());
}

TEST_F(MainPresenterIdleTest, UnchangedCommaTextGivesNoRescan) {
    create();
    ASSERT_TRUE(Presenter->Lifecycle().RegMonitor()->Active());
    Allowed->Selections.clear();
    writeSearchPaths(TFCParameter::Instance().HDDSearchPathList());
    settle();
    EXPECT_TRUE(Allowed->Selections.empty());
    EXPECT_FALSE(Presenter->Lifecycle().SearchPathChanged());
}

TEST_F(MainPresenterStartTest, MediaEventsShowTheCurrentViewAgain) {
    create();
    Allowed->Selections.clear();
    plugVolume(Drives, "card", "Letter=F\nCapacity=64M\nUsb=reader\n", {{"Version.DLL", "x"}});
    Volumes::rescan();
    TRemovableDrives::Instance().RefreshRemovableDrives();
    // The software view shown again passes the selection on, and the refresh once more.
    const size_t afterArrival = Allowed->Selections.size();
    EXPECT_GE(afterArrival, 2u);
    EXPECT_EQ(afterArrival % 2, 0u);
    Drives.unplug("card");
    Volumes::rescan();
    TRemovableDrives::Instance().RefreshRemovableDrives();
    EXPECT_GE(Allowed->Selections.size(), afterArrival + 2);
}

// Settings that were reset or cannot be kept are told once, at the start, before anything is
// written; a damaged hive is kept beside the new one.
TEST_F(MainPresenterStartTest, ADamagedOrUnwritableHiveIsToldAtTheStart) {
    const QString hive = TRegistry::HiveFilePath(rkCurrentUser);
    {
        QFile junk(hive);
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
        junk.write(QByteArray("\xFF\x00\x01 not a hive", 15));
    }
    create();
    const QStringList damaged = QDir(QFileInfo(hive).path()).entryList({"HKCU.reg.damaged-*"}, QDir::Files);
    ASSERT_EQ(damaged.size(), 1);
    const QString copy = QFileInfo(hive).path() + "/" + damaged[0];
    EXPECT_EQ(messages(),
              QStringList{Text("Title_Warning") + " / " + FormatText(Text("String_Settings_Damaged"), {copy})});
    Presenter.reset();
    Dialogs->Shown.clear();

    // A file where the hive's folder should be.
    TempFolder elsewhere;
    elsewhere.write("blocked", "a file");
    ScopedEnv blocked("TREKORA_REGISTRY_DIR", elsewhere.file("blocked/Trekora"));
    create();
    EXPECT_EQ(messages(),
              QStringList{Text("Title_Warning") + " / " +
                          FormatText(Text("String_Settings_Not_Writable"), {elsewhere.file("blocked/Trekora")})});
}
