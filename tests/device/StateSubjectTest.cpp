/*
 * Runs a single TStateSubject over simulated removable drives and checks which events its
 * observers hear, in what order, what the subject knows about the connected device, and when it
 * cleans up. Each fixture test makes the subject in SetUp and attaches a recording observer. It
 * then uses step to change the simulated drives and make the message receiver look at once, so the
 * events a change causes can be compared as a list of strings. TMessageReceiver::Translate is also
 * tested on its own, turning a set of volume changes into events. Only one subject may exist at a
 * time (a second one throws), so TearDown destroys it and resets the shared TRemovableDrives
 * instance before the next test.
 */
#include "DeviceFixture.h"
#include "QtPrinters.h"
#include "ZipFixture.h"
#include "device/catalog/UCatalogItems.h"
#include "device/controller/UCatalogController.h"
#include "device/hardware/UHardwareController.h"
#include "foundation/UFileRoutines.h"
#include "foundation/UParameter.h"
#include "platform/UVolumeMonitor.h"
#include "platform/WinErrors.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The array is indexed by the enum's value, so its order has to follow the declaration order of
// TEventTypes, or events print under the wrong names.
QString eventName(TEventTypes e) {
    static const char* names[] = {"PNDArrived",       "PNDRemoved",    "USBDeviceArrived", "USBDeviceRemoved",
                                  "MediumArrived",    "MediumRemoved", "CDArrived",        "CDRemoved",
                                  "ApplicationStart", "Unknown"};
    return names[e];
}

// What each observer call saw: the latest event, its drive, and whether a device was connected.
class TRecordingObserver : public IObserver {
public:
    // The subject is looked up through TStateSubject::Existing(), so each line shows the subject's
    // state at the moment it notifies. A drive of ' ' means the event has none and adds no letter;
    // for example etMassStoragePNDArrived at E with a connected device reads "PNDArrived E
    // connected".
    void UpdateObserver() override {
        TStateSubject& s = *TStateSubject::Existing();
        QChar drive;
        const TEventTypes e = s.GetLatestEvent(drive);
        Seen << (eventName(e) + (drive == ' ' ? QString() : " " + QString(drive)) +
                 (s.PNDConnected() ? " connected" : ""));
        // The hook runs after the line is recorded, so a test can inspect the subject or detach
        // observers while the subject is still notifying.
        if (OnUpdate)
            OnUpdate();
    }
    // Records each subject that drops this observer, whether by detaching it or by being
    // destroyed.
    void RemoveSubject(ISubject* Subject) override { Removed << Subject; }
    // Hands back what was seen since the last call and empties the list, so each step's result
    // holds only its own events.
    QStringList take() { return std::exchange(Seen, {}); }

    QStringList Seen;
    QList<ISubject*> Removed;
    std::function<void()> OnUpdate;
};

// Simulated drives start empty; each step changes them and lets the receiver look at once.
class StateSubjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The volume list is rescanned before the subject exists, so the subject's starting view
        // matches the simulated drives and only later changes produce events.
        Volumes::rescan();
        makeSubject();
    }
    void TearDown() override {
        // The subject goes first, which notifies and detaches the observer; then the current drive
        // is cleared and the drives refreshed, so the shared TRemovableDrives instance carries
        // nothing into the next test.
        OwnedSubject.reset();
        TRemovableDrives::Instance().SetCurrentDrive(nullptr);
        TRemovableDrives::Instance().RefreshRemovableDrives();
    }
    // The subject over the drives as they are now, observed by Observer.
    void makeSubject() {
        // Only one TStateSubject may exist at a time, so any earlier one must be reset before this
        // runs, as DiscsInOpticalDrives does.
        OwnedSubject = std::make_unique<TStateSubject>(TRemovableDrives::Instance());
        Subject = OwnedSubject.get();
        Subject->AttachObserver(&Observer);
    }
    // Applies the change, then makes the receiver check at once instead of waiting for the
    // monitor, so every event the change causes has been delivered before the observer's record is
    // taken.
    QStringList step(const std::function<void()>& change) {
        change();
        Subject->MessageReceiver().CheckNow();
        return Observer.take();
    }
    void plugDevice(const QString& name = "flash", char letter = 'E') {
        // Adds a volume whose ini gives the letter and a USB device of the same name; the tests
        // show the subject takes it as the device (PNDArrived with its letter, connected).
        Key.plugDevice(Drives, name, QByteArray("Letter=") + letter + "\nUsb=" + name.toUtf8() + "\n", "MIRT-5");
    }
    void setMedium(const QString& name, bool present, char letter) {
        // Rewrites the reader's ini with only the medium flag changed, so one step toggles the
        // medium and nothing else.
        Drives.folder().write(name + ".ini", QByteArray("Letter=") + letter + "\nUsb=" + name.toUtf8() +
                                                 (present ? "\nMedium=yes\n" : "\nMedium=no\n"));
    }

    TSimDrives Drives;
    TDeviceKey Key;
    TRecordingObserver Observer;
    std::unique_ptr<TStateSubject> OwnedSubject;
    // A plain alias of OwnedSubject; once OwnedSubject is reset it dangles and must not be used.
    TStateSubject* Subject = nullptr;
};

TEST_F(StateSubjectTest, DeviceAndCardReaderComeAndGo) {
    QChar drive = 'x';
    // Before any event the subject reports etUnknown and sets the drive to ' ', overwriting the
    // 'x' above.
    EXPECT_EQ(Subject->GetLatestEvent(drive), etUnknown);
    EXPECT_EQ(drive, ' ');

    // The USB device is reported before its volume, and only the volume event already sees the
    // device connected.
    EXPECT_EQ(step([&] { plugDevice(); }), QStringList({"USBDeviceArrived", "PNDArrived E connected"}));
    const auto device = Subject->Device();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(Subject->ConnectionType(), ctMassStorage);
    EXPECT_TRUE(Subject->HasApplicationState(asDeviceConnected));
    // The presenter places the device once the catalogue knows the model.
    device->UpdateDevice(model());
    // With the model known, the internal flash maps to the flash volume's root; no SD card is set
    // up, so that folder reads "n/a".
    EXPECT_EQ(Subject->SubstDirInternalFlash(), Drives.root("flash"));
    EXPECT_EQ(Subject->SubstDirSDCard(), "n/a");

    // A second USB device arrives while the device is connected: its volume F is reported as a
    // medium arrival, not as the device.
    EXPECT_EQ(step([&] {
                  plugVolume(Drives, "reader", "Letter=F\nUsb=reader\n", {{"a.map", "x"}});
              }),
              QStringList({"USBDeviceArrived connected", "MediumArrived F connected"}));
    // Removal reverses the order of arrival: the medium first, then the USB device.
    EXPECT_EQ(step([&] { Drives.unplug("reader"); }),
              QStringList({"MediumRemoved F connected", "USBDeviceRemoved connected"}));

    // The device object is gone before the observers hear of the removal.
    Observer.OnUpdate = [&] { EXPECT_EQ(Subject->Device(), nullptr); };
    EXPECT_EQ(step([&] { Drives.unplug("flash"); }), QStringList({"PNDRemoved E", "USBDeviceRemoved"}));
    // The shared pointer taken earlier still holds the object, now disconnected, although the
    // subject has let go of it.
    EXPECT_FALSE(device->IsConnected());
    EXPECT_EQ(Subject->ConnectionType(), ctNone);
    EXPECT_FALSE(Subject->HasApplicationState(asDeviceConnected));
    EXPECT_EQ(Subject->GetLatestEvent(drive), etUSBDeviceRemoved);
}

TEST_F(StateSubjectTest, CardReaderWithoutTheDevice) {
    // An empty reader yields only the USB device event, as there is no medium to report.
    EXPECT_EQ(step([&] { plugVolume(Drives, "reader", "Letter=F\nUsb=reader\nMedium=no\n", {}); }),
              QStringList({"USBDeviceArrived"}));
    // Without a device object a volume means nothing; the medium itself is reported without a drive.
    EXPECT_EQ(step([&] { setMedium("reader", true, 'F'); }), QStringList({"MediumArrived"}));
    EXPECT_EQ(step([&] { setMedium("reader", false, 'F'); }), QStringList({"MediumRemoved"}));
    EXPECT_EQ(step([&] { Drives.unplug("reader"); }), QStringList({"USBDeviceRemoved"}));
    EXPECT_EQ(Subject->Device(), nullptr);
}

TEST_F(StateSubjectTest, VolumesThatAreNotTheConnectedDevice) {
    // An identity file that does not verify makes no device.
    EXPECT_EQ(step([&] {
                  plugVolume(Drives, "fake", "Letter=E\n",
                             {{"DeviceInfo.txt", ";Sig:00\r\n[DeviceInfo]\r\nHardwareString=X\r\n"}});
              }),
              QStringList({"USBDeviceArrived"}));
    EXPECT_EQ(Subject->Device(), nullptr);
    EXPECT_EQ(Subject->ConnectionType(), ctNone);

    // A device object that is not connected (the catalogue did not know the model) is replaced by
    // a new search on the next volume arrival.
    EXPECT_EQ(step([&] { plugDevice("flash", 'G'); }), QStringList({"USBDeviceArrived", "PNDArrived G connected"}));
    const auto idle = Subject->Device();
    ASSERT_NE(idle, nullptr);
    idle->Disconnect();
    // Because the held object is not connected, the search runs again, reports H with a new device
    // object and drops the idle one.
    EXPECT_EQ(step([&] { plugVolume(Drives, "card", "Letter=H\n", {}); }),
              QStringList({"USBDeviceArrived", "PNDArrived H connected"}));
    EXPECT_NE(Subject->Device(), idle);

    // The volume of a device object that is not connected goes without an event; the object stays.
    const auto device = Subject->Device();
    device->UpdateDevice(model());
    device->Disconnect();
    EXPECT_EQ(step([&] { Drives.unplug("flash"); }), QStringList({"USBDeviceRemoved"}));
    EXPECT_EQ(Subject->Device(), device);
}

TEST_F(StateSubjectTest, OwnLetterAgainIsNoEventAndCleanupRunsOnArrivals) {
    // Card F holds a file marked for deletion and a cleanup list naming it; the card is plugged
    // before the device and made the current drive below.
    plugVolume(Drives, "card", "Letter=F\nUsb=card\n",
               {{"old.map.5.DELETE", "x"}, {"MirtIdentifiers/Cleanup.DLL", "F:\\old.map.5.DELETE\r\n"}});
    step([&] { plugDevice(); });
    Subject->Device()->UpdateDevice(model());
    TRemovableDrive* card = nullptr;
    ASSERT_TRUE(TRemovableDrives::Instance().GetDriveByLetter('F', card));
    TRemovableDrives::Instance().SetCurrentDrive(card);

    // The device's own letter arriving again is ignored: no observer call and no cleanup.
    Subject->HandleEvent(etMassStoragePNDArrived, 'E');
    EXPECT_EQ(Observer.take(), QStringList());
    EXPECT_TRUE(QFile::exists(Drives.root("card") + "old.map.5.DELETE")) << "not on a volume arrival";
    // A new USB device arriving while a current drive is set runs the cleanup list on that drive,
    // removing the listed file and then the list itself.
    EXPECT_EQ(step([&] { plugVolume(Drives, "reader", "Letter=G\nUsb=reader\nMedium=no\n", {}); }),
              QStringList({"USBDeviceArrived connected"}));
    EXPECT_FALSE(QFile::exists(Drives.root("card") + "old.map.5.DELETE"));
    EXPECT_FALSE(QFile::exists(Drives.root("card") + "MirtIdentifiers/Cleanup.DLL"));
}

TEST_F(StateSubjectTest, DiscsInOpticalDrives) {
    // The subject is remade after the empty optical drive exists, so the drive is part of its
    // starting state and adds no event.
    OwnedSubject.reset();
    Drives.folder().write("dvd.ini", "Letter=D\nKind=optical\nMedium=no\n");
    QDir().mkpath(Drives.folder().file("dvd"));
    Volumes::rescan();
    makeSubject();
    // CDROMDrives lists only drives holding a disc, so the empty drive is not in it.
    EXPECT_EQ(Subject->CDROMDrives(), QStringList());

    // An ini without a Medium line counts as a disc present, which is reported as CDArrived with
    // the drive's letter.
    EXPECT_EQ(step([&] { Drives.folder().write("dvd.ini", "Letter=D\nKind=optical\n"); }),
              QStringList({"CDArrived D"}));
    EXPECT_EQ(Subject->CDROMDrives(), QStringList({Drives.root("dvd")}));
    EXPECT_EQ(step([&] { Drives.folder().write("dvd.ini", "Letter=D\nKind=optical\nMedium=no\n"); }),
              QStringList({"CDRemoved D"}));
    EXPECT_EQ(Subject->CDROMDrives(), QStringList());
}

TEST_F(StateSubjectTest, Observers) {
    TRecordingObserver second;
    // Observer is already attached by makeSubject; attaching it again, or attaching nullptr, adds
    // no second call.
    Subject->AttachObserver(&Observer);
    Subject->AttachObserver(nullptr);
    Subject->AttachObserver(&second);
    Subject->HandleEvent(etUSBDeviceArrived, ' ');
    EXPECT_EQ(Observer.take(), QStringList({"USBDeviceArrived"})) << "attached once";
    EXPECT_EQ(second.take(), QStringList({"USBDeviceArrived"}));

    // An observer detached while others are told is not called any more.
    Observer.OnUpdate = [&] { Subject->DetachObserver(&second); };
    Subject->HandleEvent(etUSBDeviceRemoved, ' ');
    EXPECT_EQ(Observer.take().size(), 1);
    EXPECT_EQ(second.take(), QStringList());
    // Detaching passes the subject to the detached observer's RemoveSubject.
    EXPECT_EQ(second.Removed, QList<ISubject*>({Subject}));
    Observer.OnUpdate = nullptr;

    // Neither call reaches an observer: etUnknown is never reported, and with no device the
    // removal at E is not reported either.
    Subject->HandleEvent(etUnknown, 'E');
    Subject->HandleEvent(etMassStoragePNDRemoved, 'E');
    EXPECT_EQ(Observer.take(), QStringList()) << "etUnknown tells nobody";

    TRecordingObserver stranger;
    // Detaching an observer that was never attached still calls its RemoveSubject.
    Subject->DetachObserver(&stranger);
    EXPECT_EQ(stranger.Removed.size(), 1);

    try {
        // While a subject exists, constructing another throws EStateSubject.
        TStateSubject direct(TRemovableDrives::Instance());
        FAIL() << "a second subject was made";
    } catch (const EStateSubject& e) {
        EXPECT_STREQ(e.what(), "Direct instantiation of this class is prohibited!");
    }
    TStateSubject* const old = Subject;
    // Destroying the subject tells each attached observer and clears the process-wide pointer.
    OwnedSubject.reset();
    EXPECT_EQ(Observer.Removed, QList<ISubject*>({old}));
    EXPECT_EQ(TStateSubject::Existing(), nullptr);
}

TEST_F(StateSubjectTest, VariableComponentsAreDatedThroughTheDevice) {
    const QString withFeature = Drives.folder().file("feature.zip");
    const QString plain = Drives.folder().file("plain.zip");
    // The archive with a .feature file carries its own date in its Timestamp line; the plain
    // archive has none and gets a fixed modification time below.
    ASSERT_TRUE(writeZip(withFeature, {{"Comp/x.feature", "[General]\r\nTimestamp=2019-05-06\r\n"}}));
    ASSERT_TRUE(writeZip(plain, {{"Comp/x.map", "map"}}));
    const QDateTime when(QDate(2020, 2, 3), QTime(12, 0), Qt::UTC);
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime));
    file.close();
    // The date source comes from the catalogue controller, which is built over the subject and so
    // follows the device state.
    TCatalogController controller(TFCParameter::Instance(), *Subject);
    const TVariableComponentDateSource& dates = *controller.VariableComponentDates();

    // Dates are counted in days from 1899-12-30, so 2019-05-06 comes out as that day's whole day
    // count with no time part.
    EXPECT_EQ(TVariableComponentItem::ArchiveDate(withFeature, dates),
              double(QDate(1899, 12, 30).daysTo(QDate(2019, 5, 6))));
    EXPECT_EQ(TVariableComponentItem::ArchiveDate(plain, dates), 0.0) << "no connected device";
    step([&] { plugDevice(); });
    // With a device connected, the plain archive is dated by its file's modification time, floored
    // to whole days so the 12:00 is dropped.
    EXPECT_EQ(TVariableComponentItem::ArchiveDate(plain, dates), std::floor(FileTimeToDateTime(when)));
}

TEST(MessageReceiver, VolumeChangesBecomeEventsInSystemOrder) {
    // A letter of 0 gives a null QChar, that is, a volume with no drive letter.
    const auto volume = [](char letter, TVolumeKind kind, const QString& usb, bool medium = true) {
        TVolume v;
        v.Letter = letter ? QChar(letter) : QChar();
        v.Kind = kind;
        v.UsbDevice = usb;
        v.HasMedium = medium;
        return v;
    };
    using E = TMessageReceiver::TEvent;
    // The six parts of TVolumeChanges, as the cases use them: volumes added, volumes removed,
    // media inserted, media removed, USB devices arrived, USB devices removed.
    const struct {
        const char* Name;
        TVolumeChanges Changes;
        QList<E> Events;
    } cases[] = {
        {"device plugged in",
         {{volume('F', vkRemovable, "dev"), volume('E', vkRemovable, "dev")}, {}, {}, {}, {"dev"}, {}},
         {{etUSBDeviceArrived, ' '}, {etMassStoragePNDArrived, 'E'}, {etMassStoragePNDArrived, 'F'}}},
        {"device unplugged",
         {{}, {volume('E', vkRemovable, "dev")}, {}, {}, {}, {"dev"}},
         {{etMassStoragePNDRemoved, 'E'}, {etUSBDeviceRemoved, ' '}}},
        {"empty reader plugged in",
         {{volume('G', vkRemovable, "r", false)}, {}, {}, {}, {"r"}, {}},
         {{etUSBDeviceArrived, ' '}}},
        {"card swapped",
         {{}, {}, {volume('G', vkRemovable, "r")}, {volume('G', vkRemovable, "r")}, {}, {}},
         {{etMassStoragePNDRemoved, 'G'},
          {etUSBMediumRemoved, ' '},
          {etUSBMediumArrived, ' '},
          {etMassStoragePNDArrived, 'G'}}},
        {"disc inserted and drive plugged",
         {{volume('D', vkOptical, "")}, {}, {volume('H', vkOptical, "")}, {}, {}, {}},
         {{etCDArrived, 'H'}, {etCDArrived, 'D'}}},
        {"fixed and letterless volumes",
         {{volume('K', vkFixed, ""), volume(0, vkRemovable, "x")}, {}, {}, {}, {}, {}},
         {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TMessageReceiver::Translate(c.Changes), c.Events) << c.Name;
}

TEST_F(StateSubjectTest, TheMonitorReportsByItself) {
    // There is no step here: the change is left for the volume monitor to notice while the Qt
    // event loop runs.
    plugDevice();
    QElapsedTimer timer;
    timer.start();
    // Waits for the two events of a plug for up to TestPatience, processing events in slices of at
    // most 50 ms.
    while (Observer.Seen.size() < 2 && timer.elapsed() < std::chrono::milliseconds(TestPatience).count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(Observer.take(), QStringList({"USBDeviceArrived", "PNDArrived E connected"}));
}

TEST_F(StateSubjectTest, WorkersKeepTheirDeviceAfterRemoval) {
    QStringList calls;
    // Every drive's file operations are replaced by recording ones that write into calls. The
    // lambda captures calls by reference, so the factory is reset below before calls goes out of
    // scope.
    TRemovableDrives::Instance().DriveServices()->SetOperationsFactory([&](TRemovableDrive&, TMediumTypeLocation) {
        TDriveOperations ops;
        ops.DriveFileOperation = std::make_unique<TRecordingOperations>(calls);
        return ops;
    });
    plugVolume(Drives, "card", "Letter=F\nUsb=card\n", {});
    step([&] { plugDevice(); });
    const std::shared_ptr<TDevice> held = Subject->Device();
    ASSERT_NE(held, nullptr);
    held->UpdateDevice(model());
    TRemovableDrive* card = nullptr;
    ASSERT_TRUE(TRemovableDrives::Instance().GetDriveByLetter('F', card));
    // The card's drive object is copied while the device is connected, so a write through the copy
    // can be tried after the device is gone.
    const std::unique_ptr<TRemovableDrive> cardCopy = card->Clone();

    std::atomic<bool> stop{false};
    std::atomic<int> last{-1};
    // The worker holds its own shared pointer, so the device object stays alive after the subject
    // drops it, and its calls return an error instead.
    std::thread worker([&] {
        // A job's worker: it holds the device it was handed and keeps calling it.
        const std::shared_ptr<TDevice> device = held;
        while (!stop) {
            last = device->ForceDirectories(Drives.root("flash"), "Maps");
            (void)device->GetInternalFlash();
            (void)device->GetHardwareID();
        }
    });
    // Spins until the worker's latest result equals code or TestPatience passes, then returns the
    // last result seen, so a timeout shows the wrong value.
    const auto waitFor = [&](int code) {
        QElapsedTimer timer;
        timer.start();
        while (last != code && timer.elapsed() < std::chrono::milliseconds(TestPatience).count())
            std::this_thread::yield();
        return int(last);
    };
    EXPECT_EQ(waitFor(105), 105) << "forwarded while the device is there";
    step([&] { Drives.unplug("flash"); });
    // After the unplug, the same held object answers WinError::InvalidDrive.
    EXPECT_EQ(waitFor(WinError::InvalidDrive), WinError::InvalidDrive);
    // The worker is stopped and joined before the factory is reset, so no call can still reach the
    // recording operations.
    stop = true;
    worker.join();
    TRemovableDrives::Instance().DriveServices()->SetOperationsFactory(nullptr);
    EXPECT_EQ(Subject->Device(), nullptr);
    EXPECT_FALSE(held->IsConnected());
    calls.clear();

    // A card write that has not yet seen the device connected stops with 2250.
    QByteArray bytes(100, 'x');
    QBuffer data(&bytes);
    data.open(QIODevice::ReadOnly);
    EXPECT_FALSE(cardCopy->WriteStreamToFile(data, Drives.root("card") + "new.map"));
    EXPECT_EQ(cardCopy->GetLastError(), WinError::DeviceNotConnected);
}

} // namespace
