// The demo environment as the program meets it: its settings, drives, device, catalogue and
// packages must fit together, or trying the program by hand shows nothing.
#include "QtPrinters.h"
#include "device/catalog/UCatalogHardwareItem.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/catalog/UProduct.h"
#include "device/controller/UCatalogController.h"
#include "device/drives/URemovableDrives.h"
#include "device/hardware/UHardware.h"
#include "device/hardware/UMessageHandling.h"
#include "device/install/UVersionDLL.h"
#include "device/install/UZipReader.h"
#include "device/strategies/UItemInstallation.h"
#include "foundation/UParameter.h"
#include "platform/UVolumes.h"
#include "support/FCParameterTestAccess.h"
#include "support/TestEnvironment.h"
#include "tools/catalog/UCatalogGenerator.h"
#include "tools/demo/UDemoEnvironment.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

namespace {
const QString Nowhere = QStringLiteral("http://127.0.0.1:9/");

// The program's view of the demo: its drives, key and hives, as scripts/demo sets them.
class DemoEnvironmentTest : public ::testing::Test {
protected:
    void TearDown() override {
        OwnedSubject.reset();
        TFCParameterTestAccess::drop();
    }
    TempFolder Root;
    const QString Demo = Root.file("demo/");
    const ScopedEnv Drives{"TREKORA_DRIVES", Demo + "drives"};
    const ScopedEnv Keys{"TREKORA_KEY_DIR", Demo + "keys"};
    const ScopedEnv Registry{"TREKORA_REGISTRY_DIR", Demo + "registry"};
    std::unique_ptr<TStateSubject> OwnedSubject;
};
} // namespace

TEST_F(DemoEnvironmentTest, TheProgramFindsWhatTheDemoPromises) {
    const QString& demo = Demo;
    QString error;
    ASSERT_TRUE(DemoEnvironment::Create(Root.file("demo"), 64 * 1024, error)) << error.toStdString();
    EXPECT_FALSE(DemoEnvironment::Create(Root.file("demo"), 64 * 1024, error)) << "never over an existing one";
    EXPECT_EQ(QFile(demo + "keys/demo-device.pem").permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

    TFCParameter& settings = TFCParameterTestAccess::fresh();
    EXPECT_EQ(settings.InternetDownloadDir(), demo + "downloads/");
    EXPECT_EQ(settings.HDDSearchPathList(), QStringList{demo + "packages/"});
    EXPECT_EQ(settings.DefaultBackupDir(), demo + "backup/");
    EXPECT_TRUE(settings.URLSoftwareUpdateInfo().startsWith(Nowhere));
    EXPECT_TRUE(settings.ShopBaseURL().startsWith(Nowhere));

    Volumes::rescan();
    OwnedSubject = std::make_unique<TStateSubject>(TRemovableDrives::Instance());
    TStateSubject& subject = *OwnedSubject;
    EXPECT_EQ(subject.CDROMDrives(), QStringList{demo + "drives/disc/"});
    ASSERT_EQ(subject.CheckForConnectedDevice(), ctMassStorage);
    const auto device = subject.Device();
    ASSERT_TRUE(device && device->Connect());

    TCatalogController controller(settings, subject, Root.file("program/"));
    ASSERT_TRUE(controller.LoadMainCatalog());
    EXPECT_TRUE(controller.GetCatalogDownloadURL().startsWith(Nowhere));
    std::unique_ptr<TCatalogHardwareItem> model = controller.BuildHardwareItem(device->GetHardwareIdentifier());
    ASSERT_FALSE(model->HardwareName().isEmpty()) << "the catalogue knows the device's model";
    device->UpdateDevice(*model);
    // The theft-protection dialog is offered for a device that carries its program.
    QStringList theftProtection;
    EXPECT_TRUE(device->GetFileListFromFolder(device->GetInternalFlashPath(), &theftProtection, "TheftProt.exe"));
    std::unique_ptr<TProduct> product = controller.CheckForProduct();
    ASSERT_NE(product, nullptr);
    // A product supports a device by its model's internal id.
    EXPECT_TRUE(product->Devices().contains(model->InternalHWID()));
    controller.SetProduct(std::move(product));
    controller.SetCatalogHardwareItem(std::move(model));

    // Every item on the device and the card is a catalogue item; the software fits the product
    // and everything else fits the software.
    TCatalogItems& items = *controller.AvailableCatalogItems();
    const QStringList onFlash = TVersionDLL::GetInstalledIdentifiers(*device, demo + "drives/flash/");
    const QStringList onCard = TVersionDLL::GetInstalledIdentifiers(*device, demo + "drives/card/");
    ASSERT_FALSE(onFlash.isEmpty());
    ASSERT_FALSE(onCard.isEmpty());
    const QStringList installed = onFlash + onCard;
    controller.AddIdentifierListToAvailableIdentifiers(installed);
    for (const QString& identifier : onFlash) {
        EXPECT_GT(TVersionDLL::GetLastModifiedDate(*device, demo + "drives/flash/", identifier), 0);
        ASSERT_NE(items.Find(identifier), nullptr) << identifier.toStdString();
        items.Find(identifier)->AddAvailableOnFlag("\\Flash\\", mtlPDA);
    }
    TSoftwareItem* software = controller.DetectInstalledSoftwareItem();
    ASSERT_NE(software, nullptr);
    EXPECT_TRUE(controller.IsCatalogItemCompatible(software));
    controller.SetInstalledSoftwareItem(software);
    for (const QString& identifier : installed) {
        ASSERT_NE(items.Find(identifier), nullptr) << identifier.toStdString();
        EXPECT_TRUE(controller.IsCatalogItemCompatible(items.Find(identifier))) << identifier.toStdString();
    }

    // Each package was found where it lies, is a readable archive and fits the device.
    QStringList packages;
    for (const QString& folder : {demo + "packages/", demo + "downloads/", demo + "drives/disc/voices/"})
        for (const QString& name : QDir(folder).entryList({"*.zip"}, QDir::Files))
            packages << folder + name;
    EXPECT_GE(packages.size(), 10);
    for (const QString& package : packages) {
        SCOPED_TRACE(package.toStdString());
        const TAbstractCatalogItem* item = items.Find(QFileInfo(package).completeBaseName());
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->IsAvailableOn(package.contains("/disc/") ? mtlCDROM : mtlHDD, package));
        EXPECT_TRUE(item->DownloadURL().startsWith(Nowhere));
        EXPECT_TRUE(TZipReader(package).IsOpen());
        EXPECT_TRUE(controller.IsCatalogItemCompatible(item));
    }

    // Installing a map replaces the maps of its region: the catalogue has a few maps per region, as
    // real ones do, and the map on the PC is of a region of its own, so installing it keeps the
    // maps on the device and on the card.
    QMap<QString, int> mapsPerRegion;
    for (int number = 0; number < DemoEnvironment::CatalogItems; ++number)
        if (const auto map = controller.BuildCatalogItem(CatalogGenerator::IdentifierOf("MAP_", number), false))
            ++mapsPerRegion[TCatalogController::GetGroupForItem(map.get())];
    EXPECT_GE(mapsPerRegion.size(), 3) << mapsPerRegion.keys().join(", ").toStdString();
    for (auto region = mapsPerRegion.cbegin(); region != mapsPerRegion.cend(); ++region)
        EXPECT_LE(region.value(), 4) << region.key().toStdString();
    for (const QString& identifier : onCard)
        items.Find(identifier)->AddAvailableOnFlag(demo + "drives/card/", mtlExtSD);
    QStringList mapPackages;
    for (const QString& package : packages) {
        TAbstractCatalogItem* item = items.Find(QFileInfo(package).completeBaseName());
        if (dynamic_cast<TMapItem*>(item) == nullptr)
            continue;
        mapPackages << package;
        TCatalogItemList conflicted;
        EXPECT_TRUE(TCatalogItemInstaller::GetInstallationForItem(item)->IsInstallable(item, &items, &conflicted));
        QStringList removed;
        for (const TAbstractCatalogItem* other : conflicted)
            removed << other->Identifier();
        EXPECT_EQ(removed, QStringList{}) << package.toStdString();
    }
    EXPECT_FALSE(mapPackages.isEmpty());
}
