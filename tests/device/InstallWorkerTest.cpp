// The install worker on a simulated device with the demo-style catalogue.
#include "QtPrinters.h"
#include "SimDrives.h"
#include "WorkerFixture.h"
#include "device/catalog/UCatalogHardwareItem.h"
#include "device/catalog/UProduct.h"
#include "device/install/UUninstall.h"
#include "device/jobs/UJobInterface.h"
#include "device/strategies/UItemInstallation.h"
#include "platform/WinErrors.h"
#include "support/LoopbackHttpServer.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <functional>

namespace {
class InstallWorker : public WorkerOnDevice {
protected:
    // A worker installing Item onto the flash, or onto the card through Drive.
    std::unique_ptr<TInstallItemThread> worker(TAbstractCatalogItem* Item,
                                               const std::shared_ptr<TRemovableDrive>& Drive = nullptr) {
        auto result = std::make_unique<TInstallItemThread>();
        result->SetDevice(Device);
        result->SetCatalogController(&Controller);
        result->SetInstallItem(Item);
        result->SetItemInstallation(TCatalogItemInstaller::GetInstallationForItem(Item));
        result->SetSoftwareInstallationPath(Flash);
        result->SetRemovableDrive(Drive);
        if (Drive) {
            result->SetInstallationTarget(mtlExtSD);
            result->SetInstallationPath(Card);
            result->SetDeviceInstaller(Drive->GetDriveInstallation());
        } else {
            result->SetInstallationTarget(mtlPDA);
            result->SetInstallationPath(Flash);
            result->SetDeviceInstaller(Device.get());
        }
        return result;
    }
    TInstallJob* job(std::unique_ptr<TInstallItemThread> Worker) {
        return makeJob<TInstallJob>("install", std::move(Worker), qtDevice, availabilityLog());
    }
    TMapItem* mapWithCompanion() {
        auto* map = item<TMapItem>("MAP_EU_2024");
        auto* companion = item<TASRMapItem>("MAP_EU_2024_ASR");
        map->SetASR(companion);
        companion->SetASRFor(map);
        return map;
    }
};
} // namespace

TEST_F(InstallWorker, RemovesTheConflictingMapOfItsGroupFirst) {
    TAbstractCatalogItem* old = item("MAP_EU_2024");
    TAbstractCatalogItem* alps = item("MAP_ALPS_2023");
    TAbstractCatalogItem* roads = item("MAP_EU_ROADS");
    installedOn(old, Flash, mtlPDA, {"Maps/Europe/eu.map"});
    installedOn(alps, Flash, mtlPDA, {"Maps/Alps/alps.map"});
    packageOnPC(roads, {{"Maps\\Roads\\roads.map", "roads"}});

    EXPECT_EQ(run(job(worker(roads))), 0);
    EXPECT_EQ(readFile(Flash + "Maps/Roads/roads.map"), "roads");
    EXPECT_FALSE(QFile::exists(Flash + "Maps/Europe/eu.map"));
    EXPECT_TRUE(keysOn(old, mtlPDA).isEmpty());
    // Another group's map stays; the new map itself is recorded by the presenter once the job ended.
    EXPECT_TRUE(QFile::exists(Flash + "Maps/Alps/alps.map"));
    EXPECT_EQ(keysOn(alps, mtlPDA), QStringList{Flash});
    EXPECT_EQ(identifiersOn(Flash), QStringList{"MAP_ALPS_2023"});
    EXPECT_TRUE(keysOn(roads, mtlPDA).isEmpty());

    EXPECT_LT(position("install started"), position("install available MAP_EU_2024"));
    EXPECT_LT(position("install available MAP_EU_2024"), position("install dequeued"));
    const std::vector<int> progress = progressOf("install");
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 100);
    EXPECT_EQ(Device->GetOnDeviceProgress(), nullptr);
}

TEST_F(InstallWorker, MandatoryComponentsAreInstalledWithTheSoftwareWhenTheyCan) {
    struct Case {
        const char* Name;
        bool Package;
        bool Compatible;
        bool Recorded;
    };
    for (const Case& c : {Case{"with its package", true, true, true}, Case{"without a package", false, true, false},
                          Case{"incompatible", true, false, false}}) {
        SCOPED_TRACE(c.Name);
        Controller.AvailableCatalogItems()->RemoveItem("SW_NAV_4_2_0");
        Controller.AvailableCatalogItems()->RemoveItem("COMP_VOICE_ENGINE");
        Log.clear();
        QDir(Flash + "MirtIdentifiers").removeRecursively();
        Controller.SetProduct(Catalog.BuildProduct("Velonix2P"));
        Controller.Incompatible = c.Compatible ? QSet<QString>{} : QSet<QString>{"COMP_VOICE_ENGINE"};
        TAbstractCatalogItem* software = item("SW_NAV_4_2_0");
        TAbstractCatalogItem* voice = item("COMP_VOICE_ENGINE");
        packageOnPC(software, {{"Navigator\\nav.bin", "nav"}});
        if (c.Package)
            packageOnPC(voice, {{"Voice\\engine.dat", "voice"}});

        // A dependent item that cannot be installed does not change the result.
        EXPECT_EQ(run(job(worker(software))), 0);
        EXPECT_EQ(readFile(Flash + "Navigator/nav.bin"), "nav");
        EXPECT_EQ(keysOn(voice, mtlPDA), c.Recorded ? QStringList{Flash} : QStringList{});
        EXPECT_EQ(identifiersOn(Flash), c.Recorded ? QStringList{"COMP_VOICE_ENGINE"} : QStringList{});
        EXPECT_EQ(logged("install available COMP_VOICE_ENGINE"), c.Recorded);
    }
}

TEST_F(InstallWorker, ADeviceUnpluggedDuringAnSDCardInstallEndsIt) {
    Controller.SetProduct(Catalog.BuildProduct("Velonix2P"));
    TMapItem* map = mapWithCompanion();
    QList<PackageEntry> files;
    for (int i = 0; i < 8; ++i)
        files.append({QStringLiteral("Maps\\Europe\\part%1.map").arg(i), QByteArray(64 * 1024, char('a' + i))});
    packageOnPC(map, files);
    packageOnPC(map->ASR(), {{"Maps\\Europe\\eu.asr", "asr"}});
    std::weak_ptr<TDevice> watched = Device;

    bool unplugged = false;
    AfterEvent = [&](TPendingJob*, const std::string& Event) {
        // Once the package is being written: the device goes, and the state subject drops its object.
        if (!unplugged && Event.rfind("install progress ", 0) == 0 && std::stoi(Event.substr(17)) > 33) {
            unplugged = true;
            Drives.unplug("flash");
            Subject->MessageReceiver().CheckNow();
        }
    };
    const std::shared_ptr<TRemovableDrive> card = cardCopy();
    auto install = worker(map, card);
    Device.reset(); // from here only the worker keeps the device object
    EXPECT_EQ(run(job(std::move(install))), WinError::DeviceNotConnected);
    EXPECT_TRUE(unplugged);
    EXPECT_EQ(Subject->Device(), nullptr);
    EXPECT_TRUE(pumpUntil([&] { return watched.expired(); })) << "the worker lets go of the device object";
    EXPECT_FALSE(QFile::exists(Card + "Maps/Europe/eu.asr")) << "no dependent item after the device went";
    EXPECT_TRUE(keysOn(map->ASR(), mtlExtSD).isEmpty());
    EXPECT_TRUE(identifiersOn(Card).isEmpty());
    EXPECT_TRUE(card->GetPNDConnected());
}

// The worker takes the controller's product and hardware item when its run begins and uses those
// to its end, while the controller replaces its own: the component the first product makes
// mandatory is still installed, and the old objects live exactly as long as the worker needs them.
TEST_F(InstallWorker, KeepsTheProductAndHardwareItemItTookWhileTheControllerReplacesThem) {
    Controller.SetProduct(Catalog.BuildProduct("Velonix2P"));
    Controller.HardwareItem = Catalog.BuildHardwareItem("HW_VELONIX_2");
    TAbstractCatalogItem* software = item("SW_NAV_4_2_0");
    TAbstractCatalogItem* voice = item("COMP_VOICE_ENGINE");
    QList<PackageEntry> files;
    for (int i = 0; i < 8; ++i)
        files.append({QStringLiteral("Navigator\\part%1.bin").arg(i), QByteArray(64 * 1024, char('a' + i))});
    packageOnPC(software, files);
    packageOnPC(voice, {{"Voice\\engine.dat", "voice"}});
    const std::weak_ptr<const TProduct> taken = Controller.Product();
    const std::weak_ptr<const TCatalogHardwareItem> takenHardware = Controller.CatalogHardwareItem();

    bool replaced = false;
    AfterEvent = [&](TPendingJob*, const std::string& Event) {
        // While the package is being written: another device's model and product.
        if (!replaced && Event.rfind("install progress ", 0) == 0 && std::stoi(Event.substr(17)) > 33) {
            replaced = true;
            Controller.SetProduct(Catalog.BuildProduct("Trail5"));
            Controller.HardwareItem = Catalog.BuildHardwareItem("HW_TRAIL_5");
            EXPECT_FALSE(taken.expired()) << "the worker holds the product it took";
            EXPECT_FALSE(takenHardware.expired()) << "and the hardware item";
        }
    };
    EXPECT_EQ(run(job(worker(software))), 0);
    EXPECT_TRUE(replaced);
    EXPECT_EQ(keysOn(voice, mtlPDA), QStringList{Flash}) << "installed as the product it took requires";
    EXPECT_EQ(readFile(Flash + "Voice/engine.dat"), "voice");
    EXPECT_TRUE(pumpUntil([&] { return taken.expired() && takenHardware.expired(); })) << "let go at its end";
    EXPECT_EQ(Controller.Product()->ProductID(), "Trail5");
}

// The same install as a presenter queues it: made from its settings, its availability changes and
// its end reach the queue's one receiver, and the settings are still there at the end.
TEST_F(InstallWorker, AsThePresenterQueuesItThroughTheInterface) {
    TAbstractCatalogItem* old = item("MAP_EU_2024");
    TAbstractCatalogItem* roads = item("MAP_EU_ROADS");
    installedOn(old, Flash, mtlPDA, {"Maps/Europe/eu.map"});
    packageOnPC(roads, {{"Maps\\Roads\\roads.map", "roads"}});
    struct TReceiver : IJobQueueEvents {
        std::vector<std::string> Seen;
        QString PathAtEnd;
        void JobQueued(const TPendingJob&) override {}
        void JobStarted(const TPendingJob&) override {}
        void JobProgress(const TPendingJob&, uint16_t) override {}
        void JobDeQueued(const TPendingJob&) override {}
        void JobDiscarded(const TPendingJob&) override {}
        void JobItemAvailabilityChanged(const TPendingJob&, TAbstractCatalogItem* Item) override {
            Seen.push_back("available " + Item->Identifier().toStdString());
        }
        void JobFinished(const TPendingJob& Job, int LastError) override {
            Seen.push_back("finished " + std::to_string(LastError));
            PathAtEnd = InstallSettingsOf(Job)->InstallationPath;
        }
    } receiver;
    Queue->SetEvents(&receiver);
    TInstallJobSettings settings;
    settings.Device = Device;
    settings.CatalogController = &Controller;
    settings.InstallItem = roads;
    settings.ItemInstallation = TCatalogItemInstaller::GetInstallationForItem(roads);
    settings.InstallationPath = Flash;
    settings.DeviceInstaller = Device.get();

    Queue->Enqueue(MakeInstallJob("MAP_EU_ROADS", "Installing", settings));
    ASSERT_TRUE(pumpUntil([&] { return receiver.PathAtEnd == Flash; }));
    EXPECT_EQ(receiver.Seen, (std::vector<std::string>{"available MAP_EU_2024", "finished 0"}));
    EXPECT_EQ(readFile(Flash + "Maps/Roads/roads.map"), "roads");
    EXPECT_TRUE(keysOn(old, mtlPDA).isEmpty());
    Queue->SetEvents(nullptr);
}

// The maps of its group that an install removes go as an ordinary removal takes them, whichever
// medium the install is for: their files, then their folders that are left empty.
TEST_F(InstallWorker, AMapRemovedForAnotherOfItsGroupLeavesNoEmptyFolder) {
    for (const bool toCard : {false, true}) {
        SCOPED_TRACE(toCard ? "installing onto the card" : "installing onto the flash");
        Controller.AvailableCatalogItems()->RemoveItem("MAP_EU_2024");
        Controller.AvailableCatalogItems()->RemoveItem("MAP_EU_ROADS");
        TAbstractCatalogItem* old = item("MAP_EU_2024");
        TAbstractCatalogItem* roads = item("MAP_EU_ROADS");
        old->Uninstall()->DeleteEmptyDirs().Add(std::make_unique<TDirectoryItem>(stAnywhere, "Maps\\Europe"));
        installedOn(old, Flash, mtlPDA, {"Maps/Europe/eu.map"});
        packageOnPC(roads, {{"Maps\\Roads\\roads.map", "roads"}});

        EXPECT_EQ(run(job(worker(roads, toCard ? cardCopy() : nullptr))), 0);
        EXPECT_TRUE(keysOn(old, mtlPDA).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(Flash + "Maps/Europe/eu.map"));
        EXPECT_FALSE(QFileInfo::exists(Flash + "Maps/Europe"));
        EXPECT_EQ(readFile((toCard ? Card : Flash) + "Maps/Roads/roads.map"), "roads");
        Log.clear();
    }
}

// A package on the PC that does not hold to what it declares ends its install with 13 (damaged
// data) and leaves the medium as it was: no file of it, no identifier, no record.
TEST_F(InstallWorker, APackageThatDoesNotHoldToWhatItDeclaresInstallsNothing) {
    constexpr qsizetype MiB = 1024 * 1024;
    const QByteArray stream(4 * MiB, 's');
    const QString package = Packages.file("MAP_EU_ROADS.zip");
    const auto writeBytes = [&](const QByteArray& Bytes) {
        QFile file(package);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(Bytes) == Bytes.size();
    };
    const struct {
        const char* Name;
        std::function<bool()> Write;
    } cases[] = {
        {"64 MiB declared as 1,024 bytes",
         [&] { return writeUnderstatedPackage(package, "Maps\\Roads\\roads.map", QByteArray(64 * MiB, '\0'), 1024); }},
        {"20 entries nested in each other's data", [&] { return writeBytes(nestedEntriesPackage(20, stream)); }},
        {"20 directory records over one local header", [&] { return writeBytes(sharedHeaderPackage(20, stream)); }},
        // The zip library may take either end record; the one checked must be the one extracted.
        {"two directories, the earlier of nested entries",
         [&] { return writeBytes(twoDirectoriesPackage(20, stream.left(4096))); }},
        {"two end records over one directory", [&] { return writeBytes(twoEndRecordsPackage(3, stream.left(4096))); }},
    };
    const auto flashFiles = [&] {
        QStringList found;
        QDirIterator it(Flash, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        found.sort();
        return found;
    };
    const QStringList before = flashFiles();
    TAbstractCatalogItem* roads = item("MAP_EU_ROADS");
    roads->AddAvailableOnFlag(package, mtlHDD);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(c.Write());
        EXPECT_EQ(run(job(worker(roads))), WinError::InvalidData);
        EXPECT_EQ(flashFiles(), before);
        EXPECT_TRUE(identifiersOn(Flash).isEmpty());
        EXPECT_TRUE(keysOn(roads, mtlPDA).isEmpty());
        Log.clear();
    }
}

// A package declaring a size no medium can hold is refused with 13 like a damaged one, before a
// byte is written, and leaves no identifier or record; a sound zip64 package installs whole.
TEST_F(InstallWorker, APackageDeclaringASizeNoMediumHoldsInstallsNothing) {
    const QByteArray stream(4096, 'd');
    const struct {
        const char* Name;
        QByteArray Bytes;
        int Result;
    } cases[] = {
        {"2^64-1", declaredSizePackage({~quint64(0)}, stream), WinError::InvalidData},
        {"2^63", declaredSizePackage({quint64(1) << 63}, stream), WinError::InvalidData},
        {"2^62", declaredSizePackage({quint64(1) << 62}, stream), WinError::InvalidData},
        {"sound zip64", storedEntriesPackage(3, stream, true), WinError::Success},
    };
    const auto flashFiles = [&] { return entriesBelow(Flash.chopped(1)); };
    const QStringList before = flashFiles();
    const QString package = Packages.file("MAP_EU_ROADS.zip");
    TAbstractCatalogItem* roads = item("MAP_EU_ROADS");
    roads->AddAvailableOnFlag(package, mtlHDD);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Packages.write("MAP_EU_ROADS.zip", c.Bytes);
        Log.clear();
        // The space check counts a refused package as nothing, as any damaged one.
        EXPECT_EQ(roads->GetRequiredSpace(), c.Result == WinError::Success ? 3 * 8192 : 0);
        EXPECT_EQ(run(job(worker(roads))), c.Result);
        if (c.Result != WinError::Success) {
            EXPECT_EQ(flashFiles(), before);
            EXPECT_TRUE(keysOn(roads, mtlPDA).isEmpty());
            continue;
        }
        for (const char* name : {"entry0.bin", "entry1.bin", "entry2.bin"})
            EXPECT_EQ(readFile(Flash + name), stream) << name;
    }
}

namespace {
// The card's medium with Free bytes free as the system reports them (the drive keeps its reserve).
void cardWithFree(const TSimDrives& Drives, const QByteArray& Free) {
    Drives.folder().write("card.ini", "Letter=F\nCapacity=64M\nFree=" + Free + "\nUsb=reader\n");
}
} // namespace

// A user POI package is its inner package: 8 MiB of KML packed into a few KiB, wrapped once more.
// The estimate counts what the inner package unpacks to, and on a card with less room than that the
// install is refused with 112 before anything is written there.
TEST_F(InstallWorker, AWrappedPOIPackageCountsItsInnerContent) {
    constexpr qint64 MiB = 1024 * 1024;
    ASSERT_TRUE(writePackage(Packages.file("inner.zip"), {{"Berlin.kml", QByteArray(8 * MiB, ' ')}}));
    const QByteArray inner = Packages.read("inner.zip");
    ASSERT_LT(inner.size(), 64 * 1024);
    ASSERT_TRUE(QFile::remove(Packages.file("inner.zip")));
    std::unique_ptr<TAbstractCatalogItem> owned = std::make_unique<TKMLPOIItem>("USERPOI_1");
    TAbstractCatalogItem* poi = owned.get();
    ASSERT_TRUE(Controller.AvailableCatalogItems()->AddItem(owned));
    const QString package = Packages.file("USERPOI_1.zip");
    ASSERT_TRUE(writePackage(package, {{"USERPOI_1", inner}}));
    poi->AddAvailableOnFlag(package, mtlHDD);

    EXPECT_EQ(poi->GetRequiredSpace(), 8 * MiB);
    // 20 MiB free less the card's 15 MiB reserve: 5 MiB, less than the 8 MiB the package unpacks to.
    cardWithFree(Drives, "20M");
    const QStringList before = entriesBelow(Card.chopped(1));
    EXPECT_EQ(run(job(worker(poi, cardCopy()))), WinError::DiskFull);
    EXPECT_EQ(entriesBelow(Card.chopped(1)), before);
    EXPECT_TRUE(keysOn(poi, mtlExtSD).isEmpty());

    // With room for it the same package installs.
    cardWithFree(Drives, "40M");
    Log.clear();
    EXPECT_EQ(run(job(worker(poi, cardCopy()))), WinError::Success);
    EXPECT_EQ(QFileInfo(Card + "POIData/UserPOIS/Berlin.kml").size(), 8 * MiB);
}

// A download queued for an item that was only on the web had no archive when the install was asked
// for; once it is there, an archive declaring more than the card's free room ends the install with
// 112 before a byte is written.
TEST_F(InstallWorker, AQueuedDownloadLargerThanTheFreeRoomInstallsNothing) {
    constexpr qint64 MiB = 1024 * 1024;
    LoopbackHttpServer server;
    TempFolder downloads;
    ASSERT_TRUE(writePackage(Packages.file("roads.zip"), {{"Maps\\Roads\\roads.map", QByteArray(8 * MiB, '\0')}}));
    server.serveFile("/roads.zip", Packages.read("roads.zip"));
    TAbstractCatalogItem* roads = item("MAP_EU_ROADS");
    roads->SetDownloadURL(server.url("/roads.zip"));
    cardWithFree(Drives, "20M");
    const QStringList before = entriesBelow(Card.chopped(1));

    auto download = std::make_unique<TDownloadItemThread>();
    download->SetDownloadItems({roads});
    download->SetDestinationPath(downloads.path() + "/");
    TPendingJob* first = makeJob("download", std::move(download), qtInternet);
    first->SetSubsequentJob(job(worker(roads, cardCopy())));
    enqueue(first);
    ASSERT_TRUE(pumpUntil([&] { return finishedCode("install") >= 0; }));
    EXPECT_EQ(finishedCode("download"), 0);
    EXPECT_EQ(finishedCode("install"), WinError::DiskFull);
    EXPECT_EQ(entriesBelow(Card.chopped(1)), before);
    EXPECT_TRUE(identifiersOn(Card).isEmpty());
    EXPECT_TRUE(keysOn(roads, mtlExtSD).isEmpty());
}
