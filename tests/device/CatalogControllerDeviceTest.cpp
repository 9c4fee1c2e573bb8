#include "ControllerFixture.h"

namespace {
using CatalogControllerDevice = ControllerFixture;

struct ProductCase {
    const char* Title;
    const char* Serial;
    const char* FileName; // nullptr: no product file
    QByteArray Content;
    const char* Expected; // nullptr: no product
};
} // namespace

// The product file names the product for its own device only; a serial number beginning with
// "MQX07" is a Velonix 2 Plus whatever a (non-empty) file says.
TEST_F(CatalogControllerDevice, ProductRule) {
    const QByteArray trailForSN1 = ProductFile::Encode("Trail5", "SN-1");
    // Surrounding blanks are no part of the content: the file just fits its limit, or passes it.
    const QByteArray trailAtLimit = trailForSN1 + QByteArray(ProductFile::MaxBytes - trailForSN1.size(), ' ');
    const ProductCase cases[] = {
        {"the file's product", "SN-1", "MirtIdentifiers/Product.DLL", trailForSN1, "Trail5"},
        {"names found in any letter case", "SN-1", "mirtidentifiers/PRODUCT.dll", trailForSN1, "Trail5"},
        {"a file made for another device", "SN-2", "MirtIdentifiers/Product.DLL", trailForSN1, nullptr},
        {"no file", "SN-1", nullptr, {}, nullptr},
        {"an empty file", "SN-1", "MirtIdentifiers/Product.DLL", {}, nullptr},
        {"a product the catalogue lacks", "SN-1", "MirtIdentifiers/Product.DLL",
         ProductFile::Encode("Nowhere9", "SN-1"), nullptr},
        {"MQX07 with any content", "MQX07-0042", "MirtIdentifiers/Product.DLL", "x", "Velonix2P"},
        {"MQX07 over the file's product", "MQX07-0042", "MirtIdentifiers/Product.DLL",
         ProductFile::Encode("Trail5", "MQX07-0042"), "Velonix2P"},
        {"MQX07 needs a file", "MQX07-0042", nullptr, {}, nullptr},
        {"MQX07 needs content", "MQX07-0042", "MirtIdentifiers/Product.DLL", {}, nullptr},
        {"a file of its size limit", "SN-1", "MirtIdentifiers/Product.DLL", trailAtLimit, "Trail5"},
        {"a file over its size limit", "SN-1", "MirtIdentifiers/Product.DLL", trailAtLimit + ' ', nullptr},
        {"MQX07 with a file over the limit", "MQX07-0042", "MirtIdentifiers/Product.DLL", trailAtLimit + ' ', nullptr},
        {"the prefix counts letter case", "mqx07-0042", "MirtIdentifiers/Product.DLL", "x", nullptr},
    };
    loaded();
    EXPECT_EQ(controller().CheckForProduct(), nullptr) << "no device";
    for (const ProductCase& c : cases) {
        SCOPED_TRACE(c.Title);
        TVolumeFiles files;
        if (c.FileName)
            files << qMakePair(QString::fromLatin1(c.FileName), c.Content);
        ASSERT_NE(connectDevice(c.Serial, files), nullptr);
        const std::unique_ptr<TProduct> product = controller().CheckForProduct();
        EXPECT_EQ(product ? product->ProductID() : QString(), c.Expected ? QString(c.Expected) : QString());
        Drives.unplug("flash");
    }
    EXPECT_EQ(controller().GetProductName("Velonix2P"), "Velonix 2 Plus");
    EXPECT_EQ(controller().GetProductName("velonix2p"), "");
}

TEST_F(CatalogControllerDevice, InstalledSoftwareAndLatestOSUpdate) {
    loaded();
    EXPECT_EQ(controller().DetectInstalledSoftwareItem(), nullptr);
    item("SW_A")->AddAvailableOnFlag("\\Flash\\", mtlPDA);
    item("SW_C")->AddAvailableOnFlag("/media/SD/", mtlExtSD);
    item("SW_B")->AddAvailableOnFlag("/pc/SW_B.zip", mtlHDD);
    item("PATCH_A1")->AddAvailableOnFlag("\\Flash\\", mtlPDA);
    item("OS_3")->AddAvailableOnFlag("\\Flash\\", mtlPDA);
    EXPECT_EQ(controller().DetectInstalledSoftwareItem(), item("SW_C")) << "the last of several";

    // OS updates the product lists (OS_1, OS_3), the highest version; none without a product.
    for (const char* id : {"OS_1", "OS_2", "OS_3"})
        item(id);
    EXPECT_EQ(controller().GetLatestStandAloneOSUpdate(), nullptr);
    controller().SetProduct(controller().BuildProduct("Velonix2P"));
    controller().SetInstalledSoftwareItem(item<TSoftwareItem>("SW_B"));
    EXPECT_EQ(controller().GetLatestStandAloneOSUpdate(), item("OS_3"));
    items().RemoveItem("OS_3");
    EXPECT_EQ(controller().GetLatestStandAloneOSUpdate(), item("OS_1"));
}

// A holder of the product or hardware item keeps the one it took, whole, while the controller
// replaces or drops its own; the controller answers the new one.
TEST_F(CatalogControllerDevice, AReplacementDropsOnlyTheControllersReference) {
    loaded();
    controller().SetProduct(controller().BuildProduct("Velonix2P"));
    controller().SetCatalogHardwareItem(controller().BuildHardwareItem("HW_1"));
    const std::shared_ptr<const TProduct> product = controller().Product();
    const std::shared_ptr<const TCatalogHardwareItem> hardware = controller().CatalogHardwareItem();
    ASSERT_NE(product, nullptr);
    ASSERT_NE(hardware, nullptr);

    controller().SetProduct(controller().BuildProduct("Trail5"));
    controller().SetCatalogHardwareItem(nullptr);
    EXPECT_EQ(product->ProductID(), "Velonix2P");
    EXPECT_EQ(product->Name(), "Velonix 2 Plus");
    EXPECT_EQ(hardware->HardwareName(), "Velonix 2 Plus");
    EXPECT_EQ(controller().Product()->ProductID(), "Trail5");
    EXPECT_EQ(controller().CatalogHardwareItem(), nullptr);
    EXPECT_EQ(product.use_count(), 1) << "the controller let go of it";
}
