// The delete and move workers on a simulated device with the demo-style catalogue.
#include "QtPrinters.h"
#include "WorkerFixture.h"
#include "device/strategies/UItemInstallation.h"
#include "platform/WinErrors.h"

namespace {
// The device's installer, except that the FailAt-th uninstall answers 32 without doing anything.
class TFailingUninstall : public IInstaller {
public:
    // Inner is held by reference and must outlive this wrapper. FailAt counts from 1, so a FailAt
    // of 0 or below never fails.
    TFailingUninstall(IInstaller& Inner, int FailAt) : FInner(Inner), FFailAt(FailAt) {}
    TMediumTypeLocation GetWorkingMediumTypeLocation() override { return FInner.GetWorkingMediumTypeLocation(); }
    int Install(const QString& Zip, const QString& Password, const QString& Anywhere, bool Relative) override {
        return FInner.Install(Zip, Password, Anywhere, Relative);
    }
    // FCalls goes up before the comparison. With FailAt 2, the first call is forwarded, the second
    // returns SharingViolation without reaching Inner, and the third and later calls are forwarded
    // again.
    int Uninstall(const TUninstall* Rules, const QString& Anywhere) override {
        return ++FCalls == FFailAt ? WinError::SharingViolation : FInner.Uninstall(Rules, Anywhere);
    }
    int64_t GetFreeableSpace(const TUninstall* Rules, const QString& Anywhere, bool Relative) override {
        return FInner.GetFreeableSpace(Rules, Anywhere, Relative);
    }
    int64_t GetTotalSizeToMove(const TUninstall* Rules, TPathList& Files, const QString& Anywhere, bool Relative,
                               bool IgnoreAsSoftware) override {
        return FInner.GetTotalSizeToMove(Rules, Files, Anywhere, Relative, IgnoreAsSoftware);
    }
    int Move(const TUninstall* Rules, const QString& From, const QString& To, IFileOperation* Files) override {
        return FInner.Move(Rules, From, To, Files);
    }

private:
    IInstaller& FInner;
    int FFailAt;
    int FCalls = 0;
};

class DeleteWorker : public WorkerOnDevice {
protected:
    // Installer may be null for a delete from the PC, as the package test passes it. Only a flash
    // target (mtlPDA) gets a target path; every other target gets an empty one.
    std::unique_ptr<TDeleteItemThread> worker(TAbstractCatalogItem* Item, TMediumTypeLocation Target,
                                              IInstaller* Installer) {
        auto result = std::make_unique<TDeleteItemThread>();
        result->SetDevice(Device);
        result->SetCatalogController(&Controller);
        result->SetDeleteItem(Item);
        result->SetItemInstallation(TCatalogItemInstaller::GetInstallationForItem(Item));
        result->SetSoftwareInstallationPath(Flash);
        result->SetTargetPath(Target == mtlPDA ? Flash : QString());
        result->SetDeviceInstaller(Installer);
        result->SetDeleteTarget(Target);
        return result;
    }
    // Only the delete job gets availabilityLog(), and only the delete tests look for "delete
    // available" entries with position and logged.
    TDeleteJob* job(std::unique_ptr<TDeleteItemThread> Worker) {
        return makeJob<TDeleteJob>("delete", std::move(Worker), qtDevice, availabilityLog());
    }
    // The device software on the flash with an installed component, announcer and map.
    void softwareWithDependents() {
        installedOn(item("SW_NAV_4_2_0"), Flash, mtlPDA, {"Navigator/nav.bin", "Navigator/data/x.dat"});
        installedOn(item("COMP_VOICE_ENGINE"), Flash, mtlPDA);
        installedOn(item("ANN_DE_ANNA"), Flash, mtlPDA);
        installedOn(item("MAP_EU_2024"), Flash, mtlPDA, {"Maps/Europe/eu.map"});
    }
};

class MoveWorker : public WorkerOnDevice {
protected:
    // CardCopy is taken after the base SetUp, so it copies a card drive the fixture has already
    // made.
    void SetUp() override {
        WorkerOnDevice::SetUp();
        CardCopy = cardCopy();
    }
    // The device is both the source installer and the source file operation, while the card copy's
    // operations write the target. The source directory is the flash whatever Source says.
    std::unique_ptr<TMoveItemThread> worker(TAbstractCatalogItem* Item, TMediumTypeLocation Source) {
        auto result = std::make_unique<TMoveItemThread>();
        result->SetDevice(Device);
        result->SetRemovableDrive(CardCopy);
        result->SetCatalogController(&Controller);
        result->SetMoveItem(Item);
        result->SetSourceLocation(Source);
        result->SetTargetLocation(mtlExtSD);
        result->SetSourceDir(Flash);
        result->SetTargetDir(Card);
        result->SetSourceInstaller(Device.get());
        result->SetSourceFileOperation(Device.get());
        result->SetTargetFileOperation(CardCopy->GetDriveFileOperation());
        return result;
    }
    // Europe's detailed map on the flash; on the card another detailed map of its group and its
    // major-roads map.
    void mapsOnBothMedia() {
        // Giving the Alps map the group "Europe" puts it in the same group as the Europe map. The
        // roads map is left in a group of its own.
        installedOn(item("MAP_EU_2024"), Flash, mtlPDA, {"Maps/Europe/eu.map"});
        item<TMapItem>("MAP_ALPS_2023")->SetGroup("Europe");
        installedOn(item("MAP_ALPS_2023"), Card, mtlExtSD, {"Maps/Alps/alps.map"});
        installedOn(item("MAP_EU_ROADS"), Card, mtlExtSD, {"Maps/Roads/roads.map"});
    }

    // Shared with each worker through SetRemovableDrive.
    std::shared_ptr<TRemovableDrive> CardCopy;
};
} // namespace

TEST_F(DeleteWorker, SoftwareGoesAfterTheItemsThatDependOnIt) {
    softwareWithDependents();
    TAbstractCatalogItem* software = item("SW_NAV_4_2_0");

    // run returns the job's result code, and 0 here means the delete succeeded.
    EXPECT_EQ(run(job(worker(software, mtlPDA, Device.get()))), 0);
    EXPECT_FALSE(QFile::exists(Flash + "Navigator/nav.bin"));
    EXPECT_FALSE(QFile::exists(Flash + "Navigator/data/x.dat"));
    for (const char* dependent : {"COMP_VOICE_ENGINE", "ANN_DE_ANNA"}) {
        EXPECT_TRUE(keysOn(item(dependent), mtlPDA).isEmpty()) << dependent;
        // Each dependent must be logged as available before the job is dequeued, which shows the
        // dependents went first.
        EXPECT_LT(position(std::string("delete available ") + dependent), position("delete dequeued"));
    }
    // The software itself is unrecorded by the presenter once the job has ended; the map is no dependent.
    EXPECT_EQ(identifiersOn(Flash), QStringList({"SW_NAV_4_2_0", "MAP_EU_2024"}));
    // The flash key stays recorded for the software, because changing that record is the
    // presenter's job.
    EXPECT_EQ(keysOn(software, mtlPDA), QStringList{Flash});
    EXPECT_TRUE(QFile::exists(Flash + "Maps/Europe/eu.map"));
    // The last progress report of a finished delete is 100.
    EXPECT_EQ(progressOf("delete").back(), 100);
}

TEST_F(DeleteWorker, TheFirstFailingDependentEndsTheJobAndSparesTheItem) {
    softwareWithDependents();
    TAbstractCatalogItem* software = item("SW_NAV_4_2_0");
    // The second uninstall fails. Per the test's own account, the component is uninstalled first
    // and goes through, then the announcer hits the failure.
    TFailingUninstall installer(*Device, 2);

    // The job's result is the failing uninstall's code, passed through unchanged.
    EXPECT_EQ(run(job(worker(software, mtlPDA, &installer))), WinError::SharingViolation);
    // The component went before, the announcer failed, and the software was never touched.
    EXPECT_TRUE(keysOn(item("COMP_VOICE_ENGINE"), mtlPDA).isEmpty());
    EXPECT_EQ(keysOn(item("ANN_DE_ANNA"), mtlPDA), QStringList{Flash});
    EXPECT_EQ(identifiersOn(Flash), QStringList({"SW_NAV_4_2_0", "ANN_DE_ANNA", "MAP_EU_2024"}));
    EXPECT_TRUE(QFile::exists(Flash + "Navigator/nav.bin"));
    // A dependent whose uninstall failed is never reported as available.
    EXPECT_FALSE(logged("delete available ANN_DE_ANNA"));
}

TEST_F(DeleteWorker, OnThePCTheItemsPackagesGo) {
    TAbstractCatalogItem* map = item("MAP_EU_2024");
    packageOnPC(map, {{"Maps\\Europe\\eu.map", "map"}});
    EXPECT_EQ(run(job(worker(map, mtlHDD, nullptr))), 0);
    EXPECT_TRUE(keysOn(map, mtlHDD).isEmpty());
    EXPECT_FALSE(QFile::exists(Packages.file("MAP_EU_2024.zip")));

    // Clearing the log keeps the first run's entries out of the second run.
    Log.clear();
    // A delete aimed at the web medium fails with InvalidData.
    EXPECT_EQ(run(job(worker(map, mtlWeb, nullptr))), WinError::InvalidData);
}

TEST_F(MoveWorker, FlashToCardRemovesTheConflictingMapFromTheCardFirst) {
    mapsOnBothMedia();
    TAbstractCatalogItem* map = item("MAP_EU_2024");
    // Made without availabilityLog, so this test checks only files, keys and progress.
    TMoveJob* move = makeJob<TMoveJob>("move", worker(map, mtlPDA), qtDevice);

    EXPECT_EQ(run(move), 0);
    // The file on the card must have the content the flash copy had, so a bare directory entry is
    // not enough.
    EXPECT_EQ(readFile(Card + "Maps/Europe/eu.map"), "content of Maps/Europe/eu.map");
    EXPECT_FALSE(QFile::exists(Flash + "Maps/Europe/eu.map"));
    // The Alps map shares the group, so it is removed from the card before the move.
    EXPECT_TRUE(keysOn(item("MAP_ALPS_2023"), mtlExtSD).isEmpty());
    // A map of another type is no conflict; the moved map's own records are the presenter's to change.
    EXPECT_EQ(keysOn(item("MAP_EU_ROADS"), mtlExtSD), QStringList{Card});
    EXPECT_EQ(identifiersOn(Card), QStringList{"MAP_EU_ROADS"});
    // The moved map still shows its flash key, since its records are left for the presenter to
    // update.
    EXPECT_EQ(keysOn(map, mtlPDA), QStringList{Flash});
    EXPECT_EQ(progressOf("move").back(), 100);
}

TEST_F(MoveWorker, AMoveFromAnyOtherMediumRemovesNoConflict) {
    mapsOnBothMedia();
    // With mtlHDD as the source, the file is still copied from the flash to the card, but no map
    // of the same group is removed.
    EXPECT_EQ(run(makeJob<TMoveJob>("move", worker(item("MAP_EU_2024"), mtlHDD), qtDevice)), 0);
    EXPECT_TRUE(QFile::exists(Card + "Maps/Europe/eu.map"));
    EXPECT_EQ(keysOn(item("MAP_ALPS_2023"), mtlExtSD), QStringList{Card});
    EXPECT_EQ(identifiersOn(Card), QStringList({"MAP_ALPS_2023", "MAP_EU_ROADS"}));
}
