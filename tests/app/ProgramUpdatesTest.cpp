// The presenter's program and catalogue updates against a loopback update server: the check's
// messages, the installer download with its retry, verification and start, the catalogue dates
// and the catalogue update around the device's removal and arrival.
#include "InstallJobsFixture.h"

#include "TrekoraVersion.h"
#include "app/main/UMainContentViews.h"
#include "app/main/UMainLifecycle.h"
#include "app/requests/UForegroundWork.h"
#include "app/updates/UMainProgramUpdates.h"
#include "device/update/USoftwareUpdate.h"
#include "device/update/UUpdateInfos.h"
#include "foundation/UWebServices.h"
#include "platform/UShellFolders.h"
#include "support/CryptoApiBlob.h"
#include "support/LoopbackHttpServer.h"
#include "support/MisbehavingHttpServer.h"
#include "support/MockPresenters.h"
#include "support/ScriptedModalRunner.h"
#include "tools/demo/UDemoFiles.h"
#include "tools/signing/UUpdateSigner.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <httplib.h>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// The update information the check fetches; SetUp points the web services' base address at the
// loopback server, so this path is served by it.
const QString InfoPath = QStringLiteral("/wayhub/update/wayhub_update.xml");
// The catalogue archive; SetUp turns the catalogue's download address to this path on the server.
const QString CatalogPath = QStringLiteral("/Cat5.zip");

// The running program's major, minor and patch with a chosen build: TREKORA_VERSION_BUILD itself
// reads as up to date, one more as a newer version.
QString versionWithBuild(int Build) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(TREKORA_VERSION_MAJOR)
        .arg(TREKORA_VERSION_MINOR)
        .arg(TREKORA_VERSION_PATCH + 0)
        .arg(Build);
}

// Version, id, download address and MD5 go into the document as given; empty ones leave their
// element empty, and an id other than SoftwareUpdateID marks another program's update.
QByteArray updateDocument(const QString& Version, const QString& Url = {}, const QString& Md5 = {},
                          const QString& Id = QLatin1String(SoftwareUpdateID)) {
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?><software-update>)"
                          R"(<name><text lang="en">Trekora</text></name><versioninfo><text lang="en">Notes</text>)"
                          R"(</versioninfo><version>%1</version><id>%2</id><download-url>%3</download-url>)"
                          R"(<download-size>10</download-size><md5sum>%4</md5sum></software-update>)")
        .arg(Version, Id, Url, Md5)
        .toUtf8();
}

// The main window as a real widget, so that its enabling can be seen.
class TWidgetWindowFactory : public TFakeWindowFactory {
public:
    // Window is const, hence the mutable widget; the tests read its enabled state while work runs.
    QWidget* Window() const override { return &Widget; }
    mutable QWidget Widget;
};

// A presenter with its own update part, backup side and main window over a device with software
// 4.1; the update information and the catalogue archive come from a loopback server, the installer
// is checked against a test update key.
class ProgramUpdatesTest : public InstallJobsTest {
protected:
    // The handlers answer requests while the test changes what they return, so each shared status
    // and body is read and written under ServerLock.
    void SetUp() override {
        Server = std::make_unique<LoopbackHttpServer>();
        WebServices::SetBaseAddress(Server->baseUrl());
        // Answers with whatever setInfo last stored; by default the running version, so start()
        // finds nothing newer.
        Server->serveCustom(InfoPath, [this](const httplib::Request&, httplib::Response& Response) {
            const std::lock_guard lock(ServerLock);
            Response.status = InfoStatus;
            Response.set_content(InfoBody.constData(), size_t(InfoBody.size()), "text/xml");
        });
        // HEAD always answers 200 with the server's date, so the date can be read while no archive
        // is published; GET waits while Stalled and is 404 until publishCatalog stores a body.
        Server->serveCustom(CatalogPath, [this](const httplib::Request& Request, httplib::Response& Response) {
            if (Request.method != "HEAD")
                holdWhileStalled();
            const std::lock_guard lock(ServerLock);
            Response.status = CatalogBody.isEmpty() && Request.method != "HEAD" ? 404 : 200;
            // A fixed date later than the loaded catalogue's time stamp, which
            // CatalogueUpdateIsNeededByEitherDate asserts.
            Response.set_header("Last-Modified", "Tue, 02 Jul 2030 10:00:00 GMT");
            if (Request.method != "HEAD")
                Response.set_content(CatalogBody.constData(), size_t(CatalogBody.size()), "application/zip");
        });
        InstallJobsTest::SetUp();
        // The saved settings checked at the end of
        // StartWithANewerVersionInstallsWithoutAskingAndEndsTheRun read this value back.
        TFCParameter::Instance().SetFirstStart(false);
        // The catalogue in the download folder, with the sample hardware id replaced by 0x2A01, as
        // publishCatalog does too, and its archive address turned to the loopback server.
        WriteCatalog(Download, ControllerCatalog()
                                   .replace("<Device hardwareID=\"HW_1\"/>", "<Device hardwareID=\"0x2A01\"/>")
                                   .replace("http://127.0.0.1:9/Cat5.zip", Server->url(CatalogPath).toUtf8()));
        // Emptied, so the presenter brings its own update part and backup side instead of the base
        // fixture's.
        Updates.reset();
        Backup.reset();
        Window = MainWindow;
        // Beside the device's key, in the key folder of the test.
        QFile pub(qEnvironmentVariable("TREKORA_KEY_DIR") + "/" + UpdateSigner::PublicKeyFileName);
        ASSERT_TRUE(pub.open(QIODevice::WriteOnly));
        pub.write(key().PublicKeyPem());
        // An installer left from another test would make the checks of its absence meaningless.
        QFile::remove(TSoftwareUpdate::InstallerPath());
        // Each bus made counts the screen saver inhibits and uninhibits, the marks of foreground
        // work; every inhibit returns the same handle.
        InhibitBus = [this]() -> std::unique_ptr<IInhibitBus> {
            auto bus = std::make_unique<NiceMock<TMockInhibitBus>>();
            ON_CALL(*bus, inhibitSleep(_, _)).WillByDefault(Return(-1));
            ON_CALL(*bus, inhibitScreenSaver(_, _)).WillByDefault([this](const QString&, const QString&) {
                ++ForegroundRequests;
                return std::optional<quint32>(9);
            });
            ON_CALL(*bus, uninhibitScreenSaver(_)).WillByDefault([this](quint32) { ++ForegroundReleases; });
            return bus;
        };
    }
    void TearDown() override {
        // Cleared first, so a handler held in holdWhileStalled returns and the server can be shut
        // down.
        Stalled = false;
        CancelTimer.stop();
        // Removes any hook a test set for the progress wait.
        SetProgressWaitHook(nullptr);
        InstallJobsTest::TearDown();
        QFile::remove(TSoftwareUpdate::InstallerPath());
        WebServices::SetBaseAddress({});
        Server.reset();
    }

    // One shared 2048-bit test key; SetUp writes its public part where the installer's signature
    // is checked, so SignSha256 over the installer verifies and over other bytes fails.
    static const TCryptoApiKey& key() { return CryptoApiTestKey::shared(2048).key(); }
    void setInfo(int Status, const QByteArray& Body) {
        const std::lock_guard lock(ServerLock);
        InfoStatus = Status;
        InfoBody = Body;
    }
    // The installer on the server (signed as given) and a newer version naming it; Md5 empty: its own.
    void publishInstaller(const QString& Path, const QByteArray& Installer, const QByteArray& Signature,
                          QString Md5 = {}) {
        Server->serveFile(Path, Installer);
        Server->serveFile(Path + ".sig", Signature);
        if (Md5.isEmpty())
            Md5 = QString::fromLatin1(QCryptographicHash::hash(Installer, QCryptographicHash::Md5).toHex());
        setInfo(200, updateDocument(versionWithBuild(TREKORA_VERSION_BUILD + 1), Server->url(Path), Md5));
    }
    // dynamic_cast on a reference throws if the update seam is of another type.
    TMainProgramUpdates& updates() { return dynamic_cast<TMainProgramUpdates&>(*context().Seams().Updates); }
    // The messages shown, as "title|text".
    QStringList messages() {
        QStringList result;
        for (const TFakeDialogs::TShown& shown : InstallDialogs->Shown)
            result << shown.Title + "|" + shown.Text;
        return result;
    }
    // Both keys translated with Text, as the dialogs show them.
    static QString message(const char* Title, const char* Key) { return Text(Title) + "|" + Text(Key); }
    // A catalogue archive whose catalogue has that time stamp.
    void publishCatalog(const QByteArray& Timestamp) {
        const TempFolder folder;
        const QString zip = folder.file("Cat5.zip");
        const QByteArray xml =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><Catalog>" +
            ControllerCatalog(Timestamp).replace("<Device hardwareID=\"HW_1\"/>", "<Device hardwareID=\"0x2A01\"/>") +
            "</Catalog>";
        ASSERT_TRUE(DemoFiles::writeZip(zip, {{"Cat5.xml", xml}}));
        QFile file(zip);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::lock_guard lock(ServerLock);
        CatalogBody = file.readAll();
    }

    // A stalled resource answers nothing (a silent server) until Stalled is cleared.
    void holdWhileStalled() const {
        while (Stalled)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Only GET counts: the HEAD requests for the date do not fetch the resource.
    bool asked(const QString& Path) const {
        for (const LoopbackRequest& request : Server->requestsFor(Path))
            if (request.Method == "GET")
                return true;
        return false;
    }
    // Once Ready holds, presses Cancel of the progress window shown (Yes answers its question) and
    // notes when.
    void cancelWhen(std::function<bool()> Ready) {
        CancelTimer.setInterval(10);
        QObject::connect(&CancelTimer, &QTimer::timeout, [this, Ready] {
            if (!Ready())
                return;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* form = qobject_cast<TFormProgress*>(widget); form && form->isVisible()) {
                    CancelTimer.stop();
                    // Taken just before the click, so sinceCancel spans from the press to the end
                    // of the request.
                    CancelledAt = std::chrono::steady_clock::now();
                    form->btnCancel->click();
                    return;
                }
        });
        CancelTimer.start();
    }
    // Bounds that never end a request in these tests: only the window's Cancel can.
    static TRequestLimits farBounds() {
        TRequestLimits limits;
        limits.MinimumSpeedWindowMilliSeconds = 3600000;
        limits.TotalDeadlineMilliSeconds = 3600000;
        return limits;
    }
    // Reads CancelledAt unchecked; the callers assert it has a value first.
    long long sinceCancel() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - *CancelledAt)
            .count();
    }

    std::unique_ptr<LoopbackHttpServer> Server;
    // Atomic, as the server's handlers read it while the test sets it.
    std::atomic<bool> Stalled{false};
    QTimer CancelTimer;
    std::optional<std::chrono::steady_clock::time_point> CancelledAt;
    std::mutex ServerLock;
    int InfoStatus = 200;
    // The running version, so the start's own check offers nothing.
    QByteArray InfoBody = updateDocument(versionWithBuild(TREKORA_VERSION_BUILD + 0));
    QByteArray CatalogBody;
    // Holds the marker files the installers write.
    TempFolder Keys;
    // The presenter is given this as its window while the tests keep reading the widget.
    std::shared_ptr<TWidgetWindowFactory> MainWindow = std::make_shared<TWidgetWindowFactory>();
    // Counted by the buses made in SetUp; compared before and after a check to see its foreground
    // work begun and ended.
    std::atomic<int> ForegroundRequests{0};
    std::atomic<int> ForegroundReleases{0};
};

} // namespace

// Each answer of the server is checked loud and silent; the check returns false throughout, and
// only a loud one shows its message.
TEST_F(ProgramUpdatesTest, TheChecksMessagesSilentAndNot) {
    start();
    const struct {
        const char* Name;
        int Status;
        QByteArray Body;
        QStringList Shown; // when not silent; the silent check shows nothing
    } cases[] = {
        {"up to date",
         200,
         updateDocument(versionWithBuild(TREKORA_VERSION_BUILD + 0)),
         {message("Title_Note", "String_Software_Up_To_Date")}},
        {"an older version", 200, updateDocument("0.1"), {message("Title_Note", "String_Software_Up_To_Date")}},
        {"another program's update",
         200,
         updateDocument(versionWithBuild(TREKORA_VERSION_BUILD + 1), {}, {}, "X"),
         {message("Title_Error", "String_Software_Update_Info_Invalid")}},
        // Unreadable information is a failed download of it; only a readable one names a program.
        {"broken XML",
         200,
         "<software-update><name>",
         {message("Title_Error", "String_Software_Update_Info_Download_Error")}},
        {"no information (404)", 404, "", {message("Title_Error", "String_No_Update_Info_Available")}},
        {"server error", 500, "", {message("Title_Error", "String_Software_Update_Info_Download_Error")}},
    };
    for (const auto& c : cases) {
        setInfo(c.Status, c.Body);
        for (const bool silent : {false, true}) {
            InstallDialogs->Shown.clear();
            // No case installs anything, so each check returns false.
            EXPECT_FALSE(updates().CheckSoftwareUpdate(silent)) << c.Name;
            EXPECT_EQ(messages(), silent ? QStringList() : c.Shown) << c.Name << " silent " << silent;
        }
    }

    // A newer version offered and declined: nothing more.
    setInfo(200, updateDocument(versionWithBuild(TREKORA_VERSION_BUILD + 1), Server->url("/never"), "00"));
    InstallDialogs->Shown.clear();
    {
        TScriptedModalRunner runner;
        // Cancel declines the offered version.
        runner.Expect("FormSoftwareUpdateDlg", [](QDialog& Dialog) { ModalScript::Click(Dialog, "ButtonCancel"); });
        EXPECT_FALSE(updates().CheckSoftwareUpdate(false));
    }
    EXPECT_TRUE(messages().isEmpty());
    // Declining fetches nothing from the download address.
    EXPECT_TRUE(Server->requestsFor("/never").empty());

    // The server cannot be reached: without internet one message per run, with internet the error.
    Server.reset();
    Internet = true;
    EXPECT_FALSE(updates().CheckSoftwareUpdate(false));
    EXPECT_EQ(messages(), QStringList{message("Title_Error", "String_Software_Update_Info_Download_Error")});
    Internet = false;
    InstallDialogs->Shown.clear();
    // The silent check shows nothing; the two loud ones together show the no-internet message
    // once.
    EXPECT_FALSE(updates().CheckSoftwareUpdate(true));
    EXPECT_FALSE(updates().CheckSoftwareUpdate(false));
    EXPECT_FALSE(updates().CheckSoftwareUpdate(false));
    EXPECT_EQ(messages(),
              QStringList{message("String_No_Internet_Connection_Caption", "String_No_Internet_Connection_Text")});
    // None of these failures ends the run.
    EXPECT_FALSE(IsApplicationTerminateRequested());
}

// A newer version found at the start is downloaded, verified and started with no dialog or
// question, and the run is ended as a closed window ends it.
TEST_F(ProgramUpdatesTest, StartWithANewerVersionInstallsWithoutAskingAndEndsTheRun) {
    const QString marker = Keys.file("started");
    // A shell script that writes the marker; the marker's content proves the installer was
    // started.
    const QByteArray installer = "#!/bin/sh\necho started > '" + marker.toUtf8() + "'\n";
    publishInstaller("/files/setup.bin", installer, key().SignSha256(installer));

    start();
    EXPECT_TRUE(IsApplicationTerminateRequested());
    EXPECT_TRUE(Presenter->Lifecycle().Exited()) << "the run was ended as a closed window ends it";
    EXPECT_TRUE(InstallDialogs->Shown.empty());
    EXPECT_TRUE(InstallDialogs->Questions.isEmpty());
    // The installer runs apart from the test, so the loop is run until the marker is written.
    EXPECT_TRUE(RunUntil([&] { return QFileInfo(marker).size() > 0; })) << "the installer did not run";
    // One foreground request for the install, released again, and the main window enabled
    // afterwards.
    EXPECT_EQ(ForegroundRequests, 1);
    EXPECT_EQ(ForegroundReleases, 1);
    EXPECT_TRUE(MainWindow->Widget.isEnabled());

    // The settings were saved on the way out.
    Presenter.reset();
    EXPECT_FALSE(TFCParameterTestAccess::fresh().FirstStart());
}

// Either failed check, digest or signature, reports the invalid checksum and the installer error,
// asks no retry, leaves no installer file and lets the run go on.
TEST_F(ProgramUpdatesTest, AnInstallerThatDoesNotVerifyIsNeverStarted) {
    start();
    const QByteArray installer = "#!/bin/sh\nexit 0\n";
    const struct {
        const char* Name;
        QString Path;
        QByteArray Signature;
        QString Md5;
    } cases[] = {
        {"wrong digest", "/files/a.bin", key().SignSha256(installer), "0123456789abcdef0123456789abcdef"},
        {"bad signature", "/files/b.bin", key().SignSha256("other bytes"), {}},
    };
    for (const auto& c : cases) {
        // Each case has its own path, so one case's files are not served for the other.
        publishInstaller(c.Path, installer, c.Signature, c.Md5);
        InstallDialogs->Shown.clear();
        EXPECT_FALSE(updates().CheckSoftwareUpdate(true)) << c.Name;
        EXPECT_EQ(messages(), (QStringList{message("Title_Error", "String_Software_Update_Invalid_Checksum"),
                                           message("Title_Error", "String_Software_Update_Installer_Error")}))
            << c.Name;
        EXPECT_TRUE(InstallDialogs->Questions.isEmpty()) << c.Name << ": no retry";
        EXPECT_FALSE(QFileInfo::exists(TSoftwareUpdate::InstallerPath())) << c.Name;
        EXPECT_FALSE(IsApplicationTerminateRequested()) << c.Name;
    }
}

// The first request of the installer gets 500 and each later one the installer; a declined retry
// ends in the installer error, a taken one downloads again and starts the installer.
TEST_F(ProgramUpdatesTest, AFailedDownloadWaitsForCloseAndAsksToRetry) {
    start();
    const QByteArray installer = "#!/bin/sh\nexit 0\n";
    std::atomic<int> requests{0};
    Server->serveCustom("/files/flaky.bin", [&](const httplib::Request&, httplib::Response& Response) {
        if (++requests == 1) {
            Response.status = 500;
            return;
        }
        Response.set_content(installer.constData(), size_t(installer.size()), "application/octet-stream");
    });
    Server->serveFile("/files/flaky.bin.sig", key().SignSha256(installer));
    setInfo(200,
            updateDocument(versionWithBuild(TREKORA_VERSION_BUILD + 1), Server->url("/files/flaky.bin"),
                           QString::fromLatin1(QCryptographicHash::hash(installer, QCryptographicHash::Md5).toHex())));
    QStringList seen;
    // Called while the failed download's progress window waits: records the window's kind, the
    // main window's state and whether a close would be allowed, then closes the window.
    SetProgressWaitHook([&](TFormProgress& Form) {
        QString busy;
        seen << QStringLiteral("kind %1 main window %2 close %3")
                    .arg(Form.ProgessFormType() == ptSoftwareUpdate)
                    .arg(MainWindow->Widget.isEnabled())
                    .arg(Presenter->IsCloseOK(busy));
        // While the window waits the presenter refuses a close and names the busy state.
        EXPECT_EQ(busy, Text("String_Application_Busy"));
        Form.btnClose->click();
    });

    // The catalogue downloads of the start were foreground work of their own.
    const int requestsBefore = ForegroundRequests;
    const int releasesBefore = ForegroundReleases;
    // Retry declined: the installer error. A job's keep-awake request stands meanwhile.
    TKeepAwake::instance().disableStandby();
    InstallDialogs->QuestionYes = false;
    EXPECT_FALSE(updates().CheckSoftwareUpdate(true));
    // One wait, of the software update kind, with the main window disabled and closing refused.
    EXPECT_EQ(seen, QStringList{"kind 1 main window 0 close 0"});
    // The retry question asked once, under the callback heading.
    EXPECT_EQ(InstallDialogs->Questions, QStringList{Text("String_Software_Update_Callback_Heading")});
    EXPECT_EQ(messages(), QStringList{message("Title_Error", "String_Software_Update_Installer_Error")});
    EXPECT_TRUE(MainWindow->Widget.isEnabled());
    QString busy;
    EXPECT_TRUE(Presenter->IsCloseOK(busy));
    EXPECT_TRUE(TKeepAwake::instance().isHeld()) << "the job's request is not the foreground work's";
    // The failed check began and ended its foreground work once.
    EXPECT_EQ(ForegroundRequests - requestsBefore, 1);
    EXPECT_EQ(ForegroundReleases - releasesBefore, 1);

    // Retried: the second download arrives and the installer starts.
    requests = 0;
    seen.clear();
    InstallDialogs->QuestionYes = true;
    InstallDialogs->Shown.clear();
    EXPECT_TRUE(updates().CheckSoftwareUpdate(true));
    // The first download's failure still brings one wait before the retry question.
    EXPECT_EQ(seen.size(), 1);
    EXPECT_EQ(requests, 2);
    EXPECT_TRUE(messages().isEmpty());
    // The installer started, so the run is ended.
    EXPECT_TRUE(IsApplicationTerminateRequested());
    // Every foreground request has been released.
    EXPECT_EQ(ForegroundRequests, ForegroundReleases);
}

// The menu's update runs a loud check; the default information is the running version, so the note
// says up to date.
TEST_F(ProgramUpdatesTest, TheMenuCommandChecksAndReports) {
    start();
    Presenter->UpdateSoftware();
    EXPECT_EQ(messages(), QStringList{message("Title_Note", "String_Software_Up_To_Date")});
}

// A backup that goes on without its wizard (the device went) keeps the program's installer from
// starting as it keeps the window from closing: the menu's update is refused with the backup
// manager's busy message under the close's heading; nothing is downloaded or started and the run
// goes on.
TEST_F(ProgramUpdatesTest, TheMenuUpdateIsRefusedWhileABackupRuns) {
    start();
    const QString marker = Keys.file("started");
    const QByteArray installer = "#!/bin/sh\necho started > '" + marker.toUtf8() + "'\n";
    publishInstaller("/files/setup.bin", installer, key().SignSha256(installer));
    // The backup manager refuses the close and names its busy text.
    auto backup = std::make_shared<NiceMock<TMockPresenter>>();
    ON_CALL(*backup, IsCloseOK(_)).WillByDefault([](QString& Busy) {
        Busy = Text("String_Backup_Manager_Backup_Busy");
        return false;
    });
    Presenter->SetBackupManager(backup);
    InstallDialogs->Shown.clear();
    TScriptedModalRunner runner;
    // Answer would press Install if the offer appeared; the empty Shown list below proves it never
    // did.
    runner.Answer("FormSoftwareUpdateDlg", [](QDialog& Dialog) { ModalScript::Click(Dialog, "ButtonInstall"); });
    Presenter->UpdateSoftware();
    EXPECT_EQ(messages(), QStringList{message("String_Application_Busy_Caption", "String_Backup_Manager_Backup_Busy")});
    EXPECT_TRUE(runner.Shown().isEmpty()) << runner.Shown().join(", ").toStdString();
    // The installer was never fetched.
    EXPECT_FALSE(asked("/files/setup.bin"));
    EXPECT_FALSE(IsApplicationTerminateRequested());
    EXPECT_FALSE(Presenter->Lifecycle().Exited());
    EXPECT_FALSE(QFileInfo::exists(marker));
}

// The update is needed when the stored time stamp is newer than the loaded catalogue or the
// server's date newer than the stored one; with no catalogue loaded it is never needed.
TEST_F(ProgramUpdatesTest, CatalogueUpdateIsNeededByEitherDate) {
    start();
    TFCParameter& settings = TFCParameter::Instance();
    // Fetches the server's information, including the archive's date read below.
    ASSERT_TRUE(Presenter->UpdateState().FUpdateInfos->GatherUpdateInformation(context().FCatalogController.get()));
    const TDateTime loaded = context().FCatalogController->GetCatalogTimeStamp();
    const TDateTime server = Presenter->UpdateState().FUpdateInfos->CatalogLastModified();
    ASSERT_GT(server, loaded) << "the server's date is read";
    const struct {
        const char* Name;
        TDateTime StoredTimestamp;
        TDateTime StoredLastModified;
        bool Needed;
    } cases[] = {
        {"both dates current", loaded, server, false},
        {"stored time stamp newer than the loaded catalogue", loaded + 1, server, true},
        {"server newer than the stored date", loaded, server - 1, true},
        {"older stored time stamp", loaded - 1, server + 1, false},
    };
    for (const auto& c : cases) {
        settings.SetCatalogTimestamp(c.StoredTimestamp);
        settings.SetCatalogLastModified(c.StoredLastModified);
        EXPECT_EQ(updates().IsCatalogUpdateNeeded(), c.Needed) << c.Name;
    }
    // Without the catalogue-loaded state even a newer stored time stamp asks for nothing.
    subject().RemoveApplicationState(asCatalogLoaded);
    settings.SetCatalogTimestamp(loaded + 1);
    EXPECT_FALSE(updates().IsCatalogUpdateNeeded()) << "no catalogue loaded";
}

// A missing archive fails the update with no device refresh; a published one reloads the
// catalogue, stores both its dates and finds the connected device's software again.
TEST_F(ProgramUpdatesTest, CatalogueUpdateReloadsAroundTheDevice) {
    device();
    start();
    TFCParameter& settings = TFCParameter::Instance();
    const std::shared_ptr<TDevice> connected = subject().Device();

    // The archive is missing: false, and nothing is refreshed.
    EXPECT_CALL(Window->DeviceView, SetProductName(_)).Times(0);
    // CatalogBody is still empty, so the archive's GET gets 404.
    EXPECT_FALSE(updates().RunCatalogUpdate());
    ::testing::Mock::VerifyAndClearExpectations(&Window->DeviceView);

    publishCatalog("2031-01-01T00:00:00");
    // Cleared, so the equality below can hold only if the reload set the path anew.
    connected->SetSubstDirSoftware(QString());
    // The device view's product name is set again during the reload.
    EXPECT_CALL(Window->DeviceView, SetProductName(_)).Times(::testing::AtLeast(1));
    EXPECT_TRUE(updates().RunCatalogUpdate());
    ::testing::Mock::VerifyAndClearExpectations(&Window->DeviceView);
    TCatalogController& controller = *context().FCatalogController;
    // The stored time stamp is the reloaded catalogue's.
    EXPECT_EQ(controller.GetCatalogTimeStamp(), settings.CatalogTimestamp());
    EXPECT_GT(settings.CatalogTimestamp(), 0);
    EXPECT_EQ(settings.CatalogLastModified(), Presenter->UpdateState().FUpdateInfos->CatalogLastModified())
        << "the server's date";
    // Removed and arrived again inside the reload: the device's software is known anew.
    ASSERT_NE(controller.InstalledSoftwareItem(), nullptr);
    EXPECT_EQ(controller.InstalledSoftwareItem()->Identifier(), "SW_A");
    EXPECT_EQ(connected->GetSubstDirSoftware(), controller.InstalledSoftwareItem()->GetInstallationPath());
    EXPECT_TRUE(messages().isEmpty());
}

// A download folder that no longer exists brings the folder dialog; cancelling it shows the
// warning, leaves the setting as it was and fetches nothing.
TEST_F(ProgramUpdatesTest, AMissingDownloadFolderIsAskedFor) {
    start();
    TFCParameter& settings = TFCParameter::Instance();
    const QString missing = Download.file("gone/");
    settings.SetInternetDownloadDir(missing);
    // The count so far, so any new request of the archive would show.
    const size_t asked = Server->requestsFor(CatalogPath).size();
    {
        TScriptedModalRunner runner;
        runner.Expect("FormDownloadDir", [](QDialog& Dialog) { ModalScript::Click(Dialog, "ButtonCancel"); });
        EXPECT_FALSE(updates().RunCatalogUpdate());
    }
    EXPECT_EQ(messages(), QStringList{message("Title_Warning", "String_Update_Check_Invalid_Directory")});
    EXPECT_EQ(settings.InternetDownloadDir(), missing);
    EXPECT_EQ(Server->requestsFor(CatalogPath).size(), asked);
}

TEST_F(ProgramUpdatesTest, ChoosingTheDownloadFolderMovesTheCatalogueOnlyToAnotherFolder) {
    start();
    TFCParameter& settings = TFCParameter::Instance();
    const QString old = settings.InternetDownloadDir();
    // Each answer types the folder into the dialog's field and confirms it.
    const auto choose = [](const QString& Folder) {
        return [Folder](QDialog& Dialog) {
            ModalScript::Child<QLineEdit>(Dialog, "EditDir")->setText(Folder);
            ModalScript::Click(Dialog, "ButtonOk");
        };
    };
    {
        TScriptedModalRunner runner;
        runner.Expect("FormDownloadDir", choose(old));
        updates().ChooseDownloadDirectory();
    }
    EXPECT_EQ(settings.InternetDownloadDir(), old);
    EXPECT_TRUE(QFileInfo::exists(Download.file("Cat5.xml")));

    const TempFolder other;
    {
        TScriptedModalRunner runner;
        runner.Expect("FormDownloadDir", choose(other.path() + "/"));
        updates().ChooseDownloadDirectory();
    }
    // The folder is stored as typed, trailing slash included.
    EXPECT_EQ(settings.InternetDownloadDir(), other.path() + "/");
    EXPECT_TRUE(QFileInfo::exists(other.file("Cat5.xml")));
    EXPECT_FALSE(QFileInfo::exists(Download.file("Cat5.xml")));
}

// The newer software is offered only when that version is on the device's flash and the software
// view is not already shown; Yes opens the software view.
TEST_F(ProgramUpdatesTest, DeviceAndSoftwareChecksAndTheNewerSoftwareOffer) {
    // The device's software is 4.1 (SW_A); 4.2 (SW_B) is on the device's flash too and on the PC.
    device();
    start();
    TCatalogController& controller = *context().FCatalogController;
    TAbstractCatalogItem* newer = find("SW_B");
    const struct {
        const char* Name;
        bool NewerOnDevice;
        TAvailableViewTypes View;
        bool Asked;
    } cases[] = {
        {"a newer version on the device and the PC", true, vtInstalledMaps, true},
        {"the software view is shown", true, vtSoftware, false},
        {"the newer version only on the PC", false, vtInstalledMaps, false},
    };
    for (const auto& c : cases) {
        // Each case starts from the availability given here alone: on the PC always, on the
        // device's flash only when the case says so.
        newer->ClearAvailabelOnFlags();
        newer->AddAvailableOnFlag(Search.file("SW_B.zip"), mtlHDD);
        if (c.NewerOnDevice)
            newer->AddAvailableOnFlag(flashKey(), mtlPDA);
        Presenter->ContentViews().SetCurrentView(c.View);
        InstallDialogs->Questions.clear();
        // Declined, so the view stays as the case set it.
        InstallDialogs->QuestionYes = false;
        updates().OfferNavigatorSoftwareUpdate();
        EXPECT_EQ(!InstallDialogs->Questions.isEmpty(), c.Asked) << c.Name;
    }
    // Yes opens the software view.
    Presenter->ContentViews().SetCurrentView(vtInstalledMaps);
    InstallDialogs->QuestionYes = true;
    // Back on the device's flash, so the offer is asked again.
    newer->AddAvailableOnFlag(flashKey(), mtlPDA);
    updates().OfferNavigatorSoftwareUpdate();
    EXPECT_EQ(Presenter->ContentViews().CurrentView(), vtSoftware);

    // A connected device with its software known: no catalogue update and no message.
    InstallDialogs->Shown.clear();
    // The count before, to see whether the check fetches the archive.
    const size_t asked = Server->requestsFor(CatalogPath).size();
    updates().CheckDeviceAndSoftware();
    EXPECT_EQ(Server->requestsFor(CatalogPath).size(), asked);
    // A device without known software: the catalogue is asked for, then the message.
    controller.SetInstalledSoftwareItem(nullptr);
    updates().CheckDeviceAndSoftware();
    EXPECT_GT(Server->requestsFor(CatalogPath).size(), asked);
    EXPECT_EQ(messages(), QStringList{message("Title_Error", "String_No_Software_Installed")});
    // A device that is not connected (not supported).
    InstallDialogs->Shown.clear();
    // A disconnected device is reported as not supported.
    subject().Device()->Disconnect();
    updates().CheckDeviceAndSoftware();
    EXPECT_EQ(messages(), QStringList{message("Title_Warning", "String_Device_Not_Supported")});
}

// While the archive's GET hangs, the catalogue is fetched under a progress window of its own kind
// over the disabled main window; Cancel, confirmed with Yes, ends the update with nothing
// reloaded, no message and no temporary archive left.
TEST_F(ProgramUpdatesTest, TheCatalogueComesUnderAProgressWindowWhoseCancelEndsIt) {
    device();
    start();
    publishCatalog("2031-01-01T00:00:00");
    const TDateTime loaded = context().FCatalogController->GetCatalogTimeStamp();
    // Limits far off, so only Cancel can end the stalled request.
    context().Env.Services.Internet.Limits = farBounds();
    Stalled = true;
    TScriptedModalRunner runner;
    // The question Cancel asks, answered Yes.
    runner.Expect("FormCallBack", [](QDialog& Dialog) { ModalScript::Click(Dialog, "btnYes"); });
    bool windowShown = false;
    // Checked on each tick until Cancel: notes whether the visible progress window is the
    // catalogue's over a disabled main window, and lets Cancel be pressed once the GET has reached
    // the server.
    cancelWhen([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<TFormProgress*>(widget); form && form->isVisible())
                windowShown = form->ProgessFormType() == ptUpdateCatalog && !MainWindow->Widget.isEnabled();
        return asked(CatalogPath);
    });
    EXPECT_FALSE(updates().RunCatalogUpdate()) << "cancelled";
    ASSERT_TRUE(CancelledAt.has_value()) << "the download never reached the server";
    // The time from Cancel to the end is printed, not asserted.
    std::printf("[ cancel ] catalogue ended %lld ms after Cancel\n", sinceCancel());
    EXPECT_TRUE(windowShown) << "a catalogue window over the disabled main window";
    EXPECT_TRUE(MainWindow->Widget.isEnabled());
    EXPECT_EQ(context().FCatalogController->GetCatalogTimeStamp(), loaded) << "nothing reloaded";
    EXPECT_TRUE(messages().isEmpty());
    // No Cat5 file, hidden ones included, is left in the private temporary folder.
    EXPECT_TRUE(QDir(SpecialFolders::privateTempDir()).entryList({"Cat5*"}, QDir::Files | QDir::Hidden).isEmpty());
}

// The installer arrives but the request for its signature hangs; Cancel ends that download, the
// wait's window is closed, the retry is declined, and the check ends in the installer error with
// nothing kept or started.
TEST_F(ProgramUpdatesTest, CancelEndsTheSignatureDownload) {
    start();
    const QByteArray installer = "#!/bin/sh\nexit 0\n";
    const QByteArray signature = key().SignSha256(installer);
    Server->serveFile("/files/s.bin", installer);
    Server->serveCustom("/files/s.bin.sig", [this, signature](const httplib::Request&, httplib::Response& Response) {
        holdWhileStalled();
        Response.set_content(signature.constData(), size_t(signature.size()), "application/octet-stream");
    });
    setInfo(200,
            updateDocument(versionWithBuild(TREKORA_VERSION_BUILD + 1), Server->url("/files/s.bin"),
                           QString::fromLatin1(QCryptographicHash::hash(installer, QCryptographicHash::Md5).toHex())));
    context().Env.Services.Internet.Limits = farBounds();
    Stalled = true;
    TScriptedModalRunner runner;
    runner.Expect("FormCallBack", [](QDialog& Dialog) { ModalScript::Click(Dialog, "btnYes"); });
    // Closes the progress window left after the cancelled download.
    SetProgressWaitHook([](TFormProgress& Form) { Form.btnClose->click(); });
    InstallDialogs->QuestionYes = false; // no second try
    cancelWhen([this] { return asked("/files/s.bin.sig"); });
    EXPECT_FALSE(updates().CheckSoftwareUpdate(true));
    ASSERT_TRUE(CancelledAt.has_value()) << "the signature was never asked for";
    std::printf("[ cancel ] signature ended %lld ms after Cancel\n", sinceCancel());
    EXPECT_EQ(messages(), QStringList{message("Title_Error", "String_Software_Update_Installer_Error")});
    // The downloaded installer was not kept.
    EXPECT_FALSE(QFileInfo::exists(TSoftwareUpdate::InstallerPath()));
    EXPECT_FALSE(IsApplicationTerminateRequested());
    EXPECT_TRUE(MainWindow->Widget.isEnabled());
}
