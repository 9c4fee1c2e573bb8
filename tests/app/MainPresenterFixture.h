#pragma once
// A main presenter over the device tests' controller fixture (simulated drives, a fresh settings
// object, the catalogue in the download folder), its own hives, the English texts, a fake job
// queue and fakes of every seam.
#include "MainPresenterFakes.h"
#include "app/core/UTerminateRequest.h"
#include "app/main/UMainPresenter.h"
#include "device/ControllerFixture.h"
#include "device/drives/URemovableDrives.h"
#include "foundation/ULanguage.h"
#include "platform/UKeepAwake.h"
#include "platform/UUiBridge.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>

inline QString Text(const char* Key) {
    return TLanguage::Instance()->GetStrRes(QString::fromLatin1(Key));
}

// Serves the user-interface thread (posted events and the workers' synchronised calls) until Done
// holds; false when it still does not after the tests' generous patience.
inline bool RunUntil(const std::function<bool()>& Done) {
    return UiBridge::waitFor(
        [&Done] {
            QCoreApplication::processEvents();
            return Done();
        },
        TestPatience);
}

// Serves the user-interface thread for a while, for tests that look for what must NOT happen
// (a passing such test never depends on the time given).
inline void RunFor(std::chrono::milliseconds Time) {
    (void)UiBridge::waitFor(
        [] {
            QCoreApplication::processEvents();
            return false;
        },
        Time);
}

class MainPresenterTest : public ControllerFixture {
protected:
    // Hives of this test alone, in place before the fixture loads the settings.
    TempFolder Hives;
    ScopedEnv HiveDir{"TREKORA_REGISTRY_DIR", Hives.path()};

    void SetUp() override {
        ControllerFixture::SetUp();
        ResetApplicationTerminateRequest();
        delete TLanguage::Instance();
        ASSERT_TRUE(TLanguage::Instance()->Init(QStringLiteral(TREKORA_SOURCE_DIR "/resources/trekora.en.res")));
        // The product lists its model by the catalogue's hardware id, so its devices are supported.
        WriteCatalog(Download,
                     ControllerCatalog().replace("<Device hardwareID=\"HW_1\"/>", "<Device hardwareID=\"0x2A01\"/>"));
        Internet = true;
    }
    void TearDown() override {
        Presenter.reset();
        ResetApplicationTerminateRequest();
        delete TLanguage::Instance();
        ControllerFixture::TearDown();
    }

    // The environment with every fake; Queue is the fake queue the presenter will own.
    TMainPresenterEnvironment environment() {
        TMainPresenterEnvironment env;
        env.Services.Settings = &TFCParameter::Instance();
        env.Services.Internet = InternetServicesFrom(*env.Services.Settings);
        env.Services.Internet.URLOpener = URLOpener;
        env.Services.StateSubject = &subject();
        env.Services.Drives = &TRemovableDrives::Instance();
        env.ProgramFolder = Program.path() + "/";
        env.GraphicsDirectory = Graphics.path() + "/";
        env.LocalAppDataDirectory = LocalData.path() + "/";
        env.Sleep = [this](int Milliseconds) { Sleeps << Milliseconds; };
        env.IsOSSupported = [this] { return OSSupported; };
        env.IsInternetConnected = [this] { return Internet; };
        env.MakeJobQueue = [this]() -> std::unique_ptr<IJobQueue> {
            auto queue = std::make_unique<TFakeJobQueue>();
            Queue = queue.get();
            QueueLog = queue->Log;
            queue->Counts = InitialCounts;
            return queue;
        };
        env.Seams.WindowFactory = Window;
        env.Seams.Dialogs = Dialogs;
        env.Seams.StartScreens = Screens;
        env.Seams.Updates = Updates;
        env.Seams.Plugins = Plugins;
        env.Seams.NewestMaps = NewestMaps;
        env.Seams.Backup = Backup;
        env.Seams.AllowedActions = Allowed;
        // Foreground work's keep-awake requests: none unless a test hands in a bus.
        env.Seams.OSUpdateWindowFactory = OSUpdateWindows;
        env.MakeInhibitBus = [this]() -> std::unique_ptr<IInhibitBus> { return InhibitBus ? InhibitBus() : nullptr; };
        return env;
    }
    TMainPresenter& create() {
        Presenter = TMainPresenter::Create(environment(), [this](IPresenterMain* Sender) { Closed << Sender; });
        return *Presenter;
    }
    TMainPresenterContext& context() { return Presenter->Context(); }
    // The user pulls the device "flash" out, or plugs it in again with the serial number and files
    // it had; each reaches the presenter through the state subject, as the volume monitor reports it.
    void unplugDevice() {
        Drives.unplug("flash");
        Volumes::rescan();
        subject().HandleEvent(etMassStoragePNDRemoved, QChar('E'));
    }
    void replugDevice(const QString& Serial, TVolumeFiles Files) {
        Files.prepend({"DeviceInfo.txt", Key.signedFile(TDeviceKey::identity("HW_1", Serial))});
        plugVolume(Drives, "flash", "Letter=E\nCapacity=100M\nUsb=mirt\n", Files);
        Volumes::rescan();
        subject().HandleEvent(etMassStoragePNDArrived, QChar('E'));
    }
    // The volume monitor takes in a change of the simulated drives at once and reports it (none
    // when it is not one the program sees), instead of on its own timers while the test runs
    // something else.
    void settleVolumes() { subject().MessageReceiver().CheckNow(); }

    TempFolder Graphics;
    TempFolder LocalData;
    // The waits of the device events, counted instead of waited.
    QList<int> Sleeps;
    bool OSSupported = true;
    bool Internet = true;
    // What the presenter opens addresses and files with (not set: the desktop's handler).
    TURLOpener URLOpener;
    TQueuedJobCounts InitialCounts;
    std::shared_ptr<TFakeWindowFactory> Window = std::make_shared<TFakeWindowFactory>();
    std::shared_ptr<TFakeDialogs> Dialogs = std::make_shared<TFakeDialogs>();
    std::shared_ptr<TFakeStartScreens> Screens = std::make_shared<TFakeStartScreens>();
    std::shared_ptr<TFakeUpdates> Updates = std::make_shared<TFakeUpdates>();
    std::shared_ptr<TFakePlugins> Plugins = std::make_shared<TFakePlugins>();
    std::shared_ptr<TFakeNewestMaps> NewestMaps = std::make_shared<TFakeNewestMaps>();
    std::shared_ptr<TFakeBackup> Backup = std::make_shared<TFakeBackup>();
    std::shared_ptr<TFakeAllowedActions> Allowed = std::make_shared<TFakeAllowedActions>();
    // Valid until the presenter frees its queue; the log stays.
    TFakeJobQueue* Queue = nullptr;
    std::shared_ptr<QStringList> QueueLog;
    QList<IPresenterMain*> Closed;
    std::shared_ptr<TMainPresenter> Presenter;
    std::function<std::unique_ptr<IInhibitBus>()> InhibitBus;
    // Makes the firmware-update window (none: the presenter's default).
    TOSUpdateWindowFactory OSUpdateWindows;
};
