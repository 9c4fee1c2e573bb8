// Firmware updates of the device: refused while jobs wait, the package fetched or taken from the
// PC, copied onto the flash, then the window that waits for the device to come back.
#include "InstallJobsFixture.h"

#include "app/requests/UForegroundWork.h"
#include "app/requests/UMainFirmwareUpdate.h"
#include "app/updates/UMainProgramUpdates.h"
#include "tools/demo/UDemoFiles.h"

#include <QPointer>
#include <QPushButton>

namespace {

// The window as the presenter drives it, recording what it is told.
class TFakeOSUpdateWindow : public QWidget, public IOSUpdateWindow {
public:
    // Log is held by reference, so the test's list must outlive the window; Owner becomes its Qt
    // parent.
    explicit TFakeOSUpdateWindow(QWidget* Owner, QStringList& Log) : QWidget(Owner), FLog(Log) {}
    TOSUpdateValues& Values() override { return FValues; }
    bool CloseEnabled() const override { return FCloseEnabled; }
    // Records the new state as "close enabled 1" or "close enabled 0", the bool formatted as a
    // number, which is the form the tests compare with.
    void SetCloseEnabled(bool Value) override {
        FCloseEnabled = Value;
        FLog << QStringLiteral("close enabled %1").arg(Value);
    }
    // The presenter's handler is only stored; a test calls OnFinished itself to stand for the user
    // closing the window.
    void SetOnFinished(std::function<void()> Handler) override { OnFinished = std::move(Handler); }
    // Each text setter and show or hide leaves only its name in the log, so WindowLog gives the
    // order in which the presenter drove the window.
    void SetSuccessText() override { FLog << "success text"; }
    void SetFailureText() override { FLog << "failure text"; }
    void show() override { FLog << "show"; }
    void hide() override { FLog << "hide"; }
    QWidget* Window() override { return this; }

    std::function<void()> OnFinished;

private:
    QStringList& FLog;
    // What the presenter fills in (UUID, identifier, software flag, success), read or altered by
    // the tests through Values().
    TOSUpdateValues FValues;
    bool FCloseEnabled = false;
};

// A connected device (software 4.1) whose software 4.2 carries firmware; the presenter's own update
// part over a stopped queue, the firmware window a fake.
class FirmwareUpdateTest : public InstallJobsTest {
protected:
    // The catalogue is rewritten before the presenter starts. The device entry takes the same
    // hardware ID the other catalogues of these tests use. SW_B gets osUpdate="OsAndSoftware",
    // which makes it a software item that carries firmware.
    void SetUp() override {
        InstallJobsTest::SetUp();
        WriteCatalog(Download, ControllerCatalog()
                                   .replace("<Device hardwareID=\"HW_1\"/>", "<Device hardwareID=\"0x2A01\"/>")
                                   .replace("<SoftwareItemVersion><GenericItemVersion><Identifier>SW_B<",
                                            "<SoftwareItemVersion osUpdate=\"OsAndSoftware\"><GenericItemVersion>"
                                            "<Identifier>SW_B<"));
        // Dropping the fake update part lets the presenter build its own; firmware() below casts
        // to that and would throw std::bad_cast otherwise.
        Updates.reset();
        // Every window the presenter asks for is a fake writing to WindowLog. It is kept in
        // Windows through a QPointer, so a test sees the entry turn null once Qt has deleted the
        // window.
        OSUpdateWindows = [this](QWidget* Owner) -> IOSUpdateWindow* {
            auto* window = new TFakeOSUpdateWindow(Owner, WindowLog);
            Windows << window;
            return window;
        };
        // Runs whenever a progress form waits for its Close button. It records the form's kind and
        // whether closing the program is allowed at that moment, tries a second firmware update,
        // then clicks Close so the wait ends and the test goes on.
        SetProgressWaitHook([this](TFormProgress& Form) {
            QString busy;
            Waits << QStringLiteral("kind %1 close allowed %2")
                         .arg(Form.ProgessFormType())
                         .arg(Presenter->IsCloseOK(busy));
            // A second update meanwhile does nothing.
            firmware().StartFirmwareUpdate(find("OS_3"));
            Form.btnClose->click();
        });
        // Read before start so the window's UUID can be compared with that of the device connected
        // here.
        Uuid = device()->GetUUIDString();
        start();
    }
    void TearDown() override {
        // The hook captures this fixture, so it is cleared before the base teardown and the
        // presenter's end can reach it. Windows still alive are deleted last; deleting the null
        // QPointers of windows already gone does nothing.
        SetProgressWaitHook(nullptr);
        InstallJobsTest::TearDown();
        qDeleteAll(Windows.begin(), Windows.end());
    }
    TMainFirmwareUpdate& firmware() {
        // A dynamic_cast to a reference: it throws std::bad_cast unless the presenter's Updates
        // seam is the program's own update part.
        return dynamic_cast<TMainProgramUpdates&>(*context().Seams().Updates).Firmware();
    }
    TFakeOSUpdateWindow* window() {
        // The newest window, or nullptr when none was made or the last one has already been
        // deleted.
        return Windows.isEmpty() ? nullptr : dynamic_cast<TFakeOSUpdateWindow*>(Windows.back().data());
    }
    // The package of OS_3 on the PC: a valid archive, or bytes that are none.
    QString packageOnPC(bool Valid = true) {
        // Both forms lie at the path where sized records the item on the PC, with a 1024-byte
        // catalogue size; the invalid form makes the copy to the flash fail.
        const QString path = Download.file("OS_3.zip");
        if (Valid)
            EXPECT_TRUE(DemoFiles::writeZip(path, {{"Firmware/os.bin", "firmware"}}));
        else
            Download.write("OS_3.zip", "not an archive");
        sized("OS_3", 1024);
        return path;
    }
    void unplugAndReport() {
        // The flash leaves the simulated drives and the volume list before the removal event, so
        // the presenter finds the device gone when it handles the event.
        Drives.unplug("flash");
        Volumes::rescan();
        Presenter->HandleDeviceEvent(etMassStoragePNDRemoved, QChar('E'));
    }

    QString Uuid;
    QStringList WindowLog;
    QList<QPointer<QWidget>> Windows;
    QStringList Waits;
};

} // namespace

// The install job stays queued because the queue is stopped. With it waiting, the update is denied
// by a message alone: no question and no window.
TEST_F(FirmwareUpdateTest, RefusedWhileAJobWaits) {
    ASSERT_TRUE(requests().CreateInstallJobsOnCurrentMedium(find("MAP_ALPS"), itDevice));
    firmware().StartFirmwareUpdate(find("OS_3"));
    ASSERT_EQ(InstallDialogs->Shown.size(), 1u);
    EXPECT_EQ(InstallDialogs->Shown[0].Title, Text("String_OSUpdate_Denied_Caption"));
    EXPECT_EQ(InstallDialogs->Shown[0].Text, Text("String_OSUpdate_Denied_Text"));
    EXPECT_TRUE(InstallDialogs->Questions.isEmpty());
    EXPECT_TRUE(Windows.isEmpty());
}

TEST_F(FirmwareUpdateTest, APackageOnThePCIsCopiedAndTheWindowWaitsForTheSameDevice) {
    const QString package = packageOnPC();
    select({"OS_3"});
    // OS_3 selected alone turns the install request into a firmware update; the scripted question
    // answers Yes.
    Presenter->RequestInstallation(rtDevice);
    EXPECT_EQ(InstallDialogs->Questions, QStringList{Text("String_OSUpdate_Caption")});
    EXPECT_TRUE(Waits.isEmpty()) << "nothing downloaded, the copy succeeded";
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->Values().UUID, Uuid);
    EXPECT_EQ(window()->Values().Identifier, "OS_3");
    EXPECT_FALSE(window()->Values().ContainsSoftware);
    EXPECT_EQ(WindowLog, QStringList{"show"});
    EXPECT_NE(Presenter->Context().Seams().Updates->FirmwareUpdateWindow(), nullptr);
    // No backup is allowed while the update window is open.
    EXPECT_FALSE(Presenter->IsBackupAllowed());

    // Unplugged for the update: the package goes and the timer runs for 500 s.
    unplugAndReport();
    EXPECT_FALSE(QFileInfo::exists(package));
    ASSERT_TRUE(Presenter->UpdateState().FTimerOSUpdate->isActive());
    EXPECT_EQ(Presenter->UpdateState().FTimerOSUpdate->interval(), 500 * 1000);

    // The same device again: success, the firmware recorded on the flash.
    WindowLog.clear();
    // The same serial is connected again, so the device's UUID matches the one the window holds
    // and the arrival counts as its return.
    device();
    Presenter->HandleDeviceEvent(etMassStoragePNDArrived, QChar('E'));
    EXPECT_FALSE(Presenter->UpdateState().FTimerOSUpdate->isActive());
    EXPECT_TRUE(window()->Values().OSUpdateSuccessful);
    EXPECT_EQ(WindowLog, (QStringList{"success text", "close enabled 1"}));
    EXPECT_TRUE(Drives.folder().read("flash/MirtIdentifiers/Version.DLL").contains("OS_3"));

    // OK: a stand-alone firmware offers no backup; the window goes after the current event.
    packageOnPC();
    // Stands for the user pressing OK in the window.
    window()->OnFinished();
    EXPECT_FALSE(QFileInfo::exists(package)) << "deleted again when the window closes";
    EXPECT_EQ(Presenter->Context().Seams().Updates->FirmwareUpdateWindow(), nullptr);
    EXPECT_TRUE(Backup->Calls.isEmpty());
    // The window is freed by a deferred delete; sending the posted DeferredDelete events runs it
    // now, after which the QPointer is null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Windows.back(), nullptr);
}

TEST_F(FirmwareUpdateTest, TheTimerEndsTheWaitAndAnotherDeviceClosesTheWindow) {
    packageOnPC();
    firmware().StartFirmwareUpdate(find("OS_3"));
    ASSERT_NE(window(), nullptr);
    unplugAndReport();
    WindowLog.clear();
    // Called directly instead of waiting out the 500 s timer.
    firmware().FirmwareUpdateTimeout();
    EXPECT_FALSE(Presenter->UpdateState().FTimerOSUpdate->isActive());
    EXPECT_EQ(WindowLog, (QStringList{"failure text", "close enabled 1"}));

    // Another device arrives: the window is freed.
    window()->Values().UUID = "another";
    device();
    Presenter->HandleDeviceEvent(etMassStoragePNDArrived, QChar('E'));
    EXPECT_EQ(firmware().FirmwareUpdateWindow(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Windows.back(), nullptr);
}

TEST_F(FirmwareUpdateTest, AFailedCopyOpensNoWindowAndNothingStartsMeanwhile) {
    packageOnPC(false);
    firmware().StartFirmwareUpdate(find("OS_3"));
    // The copy failed and waited for Close; closing the program and a second update were refused.
    EXPECT_EQ(Waits, QStringList{QStringLiteral("kind %1 close allowed 0").arg(ptCopyPCToFlash)});
    // Only the update's own question was asked, and once the wait is over, closing the program is
    // allowed again.
    EXPECT_EQ(InstallDialogs->Questions.size(), 1);
    EXPECT_TRUE(Windows.isEmpty());
    QString busy;
    EXPECT_TRUE(Presenter->IsCloseOK(busy));
}

TEST_F(FirmwareUpdateTest, AnUpdateTooLargeForTheFlashOffersThePreviewOfTheInternalMemory) {
    packageOnPC();
    // 1 << 40 bytes exceeds the flash's room, so the insufficient-memory question and then the
    // preview follow the update question.
    sized("OS_3", qint64(1) << 40);
    firmware().StartFirmwareUpdate(find("OS_3"));
    EXPECT_EQ(InstallDialogs->Questions,
              (QStringList{Text("String_OSUpdate_Caption"), Text("String_Callback_Insufficient_Memory_Caption")}));
    ASSERT_EQ(InstallDialogs->QuestionTexts.size(), 2);
    EXPECT_EQ(InstallDialogs->QuestionTexts.back(), Text("String_Callback_Insufficient_Memory_Flash_Text"));
    ASSERT_EQ(InstallDialogs->Previews.size(), 1u);
    EXPECT_EQ(InstallDialogs->Previews.front().Type, mpCopyPCToFlash);
    // The preview is shown with OK disabled, and the fake returns false from it, so no window
    // opens.
    EXPECT_FALSE(InstallDialogs->Previews.front().EnableOk);
    EXPECT_EQ(window(), nullptr);
}

TEST_F(FirmwareUpdateTest, WithoutInternetOneAlertAndNoWait) {
    recordViews();
    Internet = false;
    // Without a connection, each attempt asks its question. The no-internet alert appears only
    // once; its flags 010 mean no warning, an error, and no confirmation, in the form recordViews
    // writes.
    firmware().StartFirmwareUpdate(find("OS_3"));
    firmware().StartFirmwareUpdate(find("OS_3"));
    EXPECT_EQ(InstallDialogs->Questions.size(), 2);
    EXPECT_EQ(Alerts, QStringList{QStringLiteral("%1|%2|010")
                                      .arg(Text("String_No_Internet_Connection_Caption"),
                                           Text("String_No_Internet_Connection_Text"))});
    EXPECT_TRUE(Waits.isEmpty());
    EXPECT_TRUE(Windows.isEmpty());
    EXPECT_GE(Probe->Probes, 2);

    // With the internet there the failed download waits for Close.
    Internet = true;
    firmware().StartFirmwareUpdate(find("OS_3"));
    // With the connection back, the download fails and its progress form waits for Close while
    // closing the program is refused; no second alert is added.
    EXPECT_EQ(Waits, QStringList{QStringLiteral("kind %1 close allowed 0").arg(ptInternetDownload)});
    EXPECT_EQ(Alerts.size(), 1);
}

TEST_F(FirmwareUpdateTest, FirmwareOfASoftwareItemOffersTheBackupAfterSuccess) {
    TAbstractCatalogItem* software = find("SW_B");
    InstallDialogs->QuestionYes = false;
    // The fake's answer to the question decides whether the offer goes on.
    firmware().OfferFirmwareUpdateOfSoftware(software, flashKey(), mtlPDA);
    EXPECT_TRUE(Windows.isEmpty()) << "declined";

    InstallDialogs->QuestionYes = true;
    firmware().OfferFirmwareUpdateOfSoftware(software, flashKey(), mtlPDA);
    ASSERT_NE(window(), nullptr);
    EXPECT_TRUE(window()->Values().ContainsSoftware);
    EXPECT_EQ(window()->Values().Identifier, "SW_B");
    EXPECT_EQ(window()->Values().InstallationPath, flashKey());
    EXPECT_EQ(window()->Values().UUID, Uuid);
    // Only one window at a time.
    firmware().OfferFirmwareUpdateOfSoftware(software, flashKey(), mtlPDA);
    EXPECT_EQ(Windows.size(), 1);

    // Success is set by hand because no arrival event is sent here. With software in the update,
    // finishing offers the backup and frees the window.
    window()->Values().OSUpdateSuccessful = true;
    window()->OnFinished();
    EXPECT_EQ(Backup->Calls, QStringList{"backup"});
    EXPECT_EQ(firmware().FirmwareUpdateWindow(), nullptr);
}

TEST_F(FirmwareUpdateTest, DeletingAPackageTouchesOnlyAPlainFileOfAPlainName) {
    // OS_1.zip is a symbolic link to a file in another folder, and POI\\ODD's package name holds a
    // backslash; neither file may be removed.
    const TempFolder elsewhere;
    const QString target = elsewhere.write("kept.zip", "kept");
    ASSERT_TRUE(QFile::link(target, Download.file("OS_1.zip")));
    TAbstractCatalogItem* linked = find("OS_1");
    linked->AddAvailableOnFlag(Download.file("OS_1.zip"), mtlHDD);
    TAbstractCatalogItem* odd = find("POI\\ODD");
    odd->AddAvailableOnFlag(Download.file("POI\\ODD.zip"), mtlHDD);
    Download.write("POI\\ODD.zip", "x");

    firmware().DeleteFirmwarePackage("OS_1");
    firmware().DeleteFirmwarePackage("POI\\ODD");
    EXPECT_TRUE(QFileInfo(Download.file("OS_1.zip")).isSymLink()) << "a link is not followed";
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_TRUE(QFileInfo::exists(Download.file("POI\\ODD.zip")));
    // The PC records go in any case.
    EXPECT_FALSE(linked->IsAvailableOn(mtlHDD));
    EXPECT_FALSE(odd->IsAvailableOn(mtlHDD));
}

TEST(FirmwareSelection, OnlyASingleStandAloneUpdate) {
    // GetSelectedStandAloneOSUpdate holds true only for a list of exactly one stand-alone update,
    // which it returns in found. For a software item it gives false and sets found to nullptr; the
    // same item twice and an empty list also give false.
    TStandAloneOSUpdateItem firmware("OS_1");
    TSoftwareItem software("SW_A");
    TStandAloneOSUpdateItem* found = nullptr;
    EXPECT_TRUE(GetSelectedStandAloneOSUpdate({&firmware}, found));
    EXPECT_EQ(found, &firmware);
    EXPECT_FALSE(GetSelectedStandAloneOSUpdate({&software}, found));
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(GetSelectedStandAloneOSUpdate({&firmware, &firmware}, found));
    EXPECT_FALSE(GetSelectedStandAloneOSUpdate({}, found));
}
