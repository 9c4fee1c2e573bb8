#pragma once
// Real job workers run through the job queue over items of the demo-style catalogue.
#include "CatalogFixture.h"
#include "DeviceFixture.h"
#include "FakeCatalogController.h"
#include "JobQueueFixture.h"
#include "device/PackageBuilder.h"
#include "device/catalog/UCatalog.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/jobs/UJobThreads.h"

#include <QStringList>

// The items of tests/fixtures/catalog/Cat5.xml, built on demand into the container of a fake
// catalogue controller.
class TCatalogItemsHarness {
public:
    TCatalogItemsHarness() {
        EXPECT_TRUE(Catalog.LoadXMLFile(CatalogFixture("Cat5.xml"))) << Catalog.LoadError().toStdString();
    }

    // The container's item of that identifier, built from the catalogue the first time.
    TAbstractCatalogItem* item(const QString& Identifier) {
        TCatalogItems& items = *Controller.AvailableCatalogItems();
        if (TAbstractCatalogItem* found = items.Find(Identifier))
            return found;
        std::unique_ptr<TAbstractCatalogItem> built = Catalog.BuildCatalogItem(Identifier);
        EXPECT_NE(built, nullptr) << Identifier.toStdString();
        TAbstractCatalogItem* raw = built.get();
        EXPECT_TRUE(items.AddItem(built));
        return raw;
    }
    template <typename T> T* item(const QString& Identifier) { return dynamic_cast<T*>(item(Identifier)); }
    // The keys of the item's records of one location.
    static QStringList keysOn(const TAbstractCatalogItem* Item, TMediumTypeLocation Location) {
        QStringList keys;
        for (const TAvailableOnEntry& entry : Item->AvailableOnList())
            if (entry.Location == Location)
                keys << entry.Key;
        return keys;
    }

    TCatalog Catalog;
    TFakeCatalogController Controller;
};

// The signed device of DeviceFixture, connected, with the drives' own installers and file
// operations; its software lies on the flash. Card is the card's root, Flash the flash's.
class WorkerOnDevice : public DeviceFixture, public TJobHarness, public TCatalogItemsHarness {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        TRemovableDrives::Instance().DriveServices()->SetOperationsFactory(nullptr);
        Device = connectedDevice();
        ASSERT_NE(Device, nullptr);
        Flash = Device->GetInternalFlashPath();
        ASSERT_FALSE(Flash.isEmpty());
        Device->SetSubstDirSoftware(Flash);
        Card = Drives.root("card");
    }

    // A package of the item on the PC, recorded there as its installable archive.
    void packageOnPC(TAbstractCatalogItem* Item, const QList<PackageEntry>& Entries) {
        const QString file = Packages.file(Item->Identifier() + ".zip");
        ASSERT_TRUE(writePackage(file, Entries));
        Item->AddAvailableOnFlag(file, mtlHDD);
    }
    // The item lies on the medium whose root is Root: its files, its record and its identifier.
    void installedOn(TAbstractCatalogItem* Item, const QString& Root, TMediumTypeLocation Medium,
                     const QStringList& Files = {}) {
        for (const QString& file : Files)
            writeFile(Root + file, "content of " + file.toUtf8());
        Item->AddAvailableOnFlag(Root, Medium);
        writeFile(Root + "MirtIdentifiers/Version.DLL",
                  readFile(Root + "MirtIdentifiers/Version.DLL") + Item->Identifier().toUtf8() + "\r\n");
    }
    // The identifiers "Version.DLL" of that medium lists.
    static QStringList identifiersOn(const QString& Root) {
        return QString::fromLatin1(readFile(Root + "MirtIdentifiers/Version.DLL")).split("\r\n", Qt::SkipEmptyParts);
    }
    // A copy of the card's drive object, as the presenter hands one to a job.
    static std::shared_ptr<TRemovableDrive> cardCopy() {
        return std::make_shared<TRemovableDrive>('F', mtlExtSD, TRemovableDrives::Instance().DriveServices());
    }
    // Logs "<job> available <identifier>" for the job's availability events.
    TJobItemAvailabilityChangedEvent availabilityLog() {
        return [this](TPendingJob* Job, TAbstractCatalogItem* Item) {
            Log.push_back(Job->Identifier().toStdString() + " available " + Item->Identifier().toStdString());
        };
    }
    // Runs the job as the only one of the device queue and answers its result.
    int run(TPendingJob* Job) {
        const std::string name = Job->Identifier().toStdString();
        enqueue(Job);
        EXPECT_TRUE(pumpUntil([&] { return finishedCode(name) >= 0; }));
        return finishedCode(name);
    }

    static void writeFile(const QString& Path, const QByteArray& Bytes) {
        QDir().mkpath(QFileInfo(Path).path());
        QFile file(Path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
    }
    static QByteArray readFile(const QString& Path) {
        QFile file(Path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::shared_ptr<TDevice> Device;
    QString Flash, Card;
    TempFolder Packages;
};
