/*
 * Builds the test catalogue and a gtest fixture for catalogue controller tests. ControllerCatalog
 * joins a version header with ControllerCatalogItems and ControllerCatalogTemplates into one
 * catalogue body, and loaded() writes it to the download folder and loads it through the
 * controller. SetUp points fresh settings at the download and search folders, and the controller
 * is made on first use from those settings, the state subject and the program folder. TearDown
 * releases the controller before the subject, then drops the settings.
 */
#pragma once
// A catalogue controller over simulated drives, its own program, download and search folders, a
// fresh settings object and, on request, a connected signed device.
#include "SignedDevice.h"
#include "device/CatalogFixture.h"
#include "device/QtPrinters.h"
#include "device/catalog/UCatalogHardwareItem.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/catalog/UProduct.h"
#include "device/controller/UCatalogController.h"
#include "device/drives/URemovableDrives.h"
#include "device/hardware/UHardware.h"
#include "device/hardware/UMessageHandling.h"
#include "device/hardware/UProductFile.h"
#include "platform/UVolumes.h"
#include "support/FCParameterTestAccess.h"

#include <gtest/gtest.h>

// Software 4.1.0 (with a patch), 4.2.0 and 5.0.0 of one product, two stand-alone OS updates,
// components on each of the product's lists, maps of two groups whose templates cover 4.1.x, 4.x
// and 5.x, a POI package and an announcer.
inline QByteArray ControllerCatalogItems() {
    // Every record's name equals its identifier and its download address is built from the
    // identifier; extra is appended inside the record.
    const auto version = [](const QByteArray& id, const QByteArray& text, const QByteArray& extra = {}) {
        return "<GenericItemVersion><Identifier>" + id + "</Identifier><Name><GenericName>" + id +
               "</GenericName></Name><Version>" + text + "</Version><DownloadURL>http://127.0.0.1:9/" + id +
               ".zip</DownloadURL>" + extra + "</GenericItemVersion>";
    };
    // A shop address built from the identifier.
    const auto shop = [](const QByteArray& id) { return "<ShopURL>http://127.0.0.1:9/shop/" + id + "</ShopURL>"; };
    // The version text is major.minor with release 0 in SoftwareVersion; patches go after
    // SoftwareVersion inside the item.
    const auto software = [&](const QByteArray& id, int major, int minor, const QByteArray& patches = {}) {
        return "<SoftwareItemVersion>" + version(id, QByteArray::number(major) + "." + QByteArray::number(minor)) +
               "<SoftwareVersion major=\"" + QByteArray::number(major) + "\" minor=\"" + QByteArray::number(minor) +
               "\" release=\"0\"/>" + patches + "</SoftwareItemVersion>";
    };
    // OS-only updates versioned 2024.minor; the product lists only OS_1 and OS_3, so OS_2 is in
    // the catalogue but not offered for it.
    const auto os = [&](const QByteArray& id, int minor) {
        return "<SoftwareItemVersion osUpdate=\"OsOnly\">" + version(id, "2024." + QByteArray::number(minor)) +
               "<SoftwareVersion major=\"2024\" minor=\"" + QByteArray::number(minor) +
               "\" release=\"0\"/></SoftwareItemVersion>";
    };
    // Each component is version 1.0 with a shop address.
    const auto component = [&](const QByteArray& id) {
        return "<SoftwareComponent>" + version(id, "1.0", shop(id)) + "</SoftwareComponent>";
    };
    // Every map is a DetailedMap with one template reference; passing false for withShop leaves
    // out the shop address, which only MAP_EU_41 does.
    const auto map = [&](const QByteArray& id, const QByteArray& text, const QByteArray& templ,
                         const QByteArray& extra = {}, bool withShop = true) {
        return "<MapItem mapType=\"DetailedMap\">" + version(id, text, withShop ? shop(id) : QByteArray()) +
               "<MapTemplateRef compatibleMapID=\"" + templ + "\"/>" + extra + "</MapItem>";
    };
    // The patch sits inside SW_A and carries it to 4.1.1.
    const QByteArray patch = "<Patches><PatchItem>" + version("PATCH_A1", "4.1.1") +
                             "<SoftwareVersion major=\"4\" minor=\"1\" release=\"1\"/></PatchItem></Patches>";
    // Europe holds 2.9 and 2.10, which order differently as text and as numbers; MAP_EU_3 carries
    // an ASR companion, MAP_NOGROUP sits in a group with an empty name, and POI\ODD has a
    // backslash in its identifier.
    return "<CatalogItems><SoftwareItems><SoftwareGroup name=\"Navigator\">" + software("SW_A", 4, 1, patch) +
           software("SW_B", 4, 2) + software("SW_C", 5, 0) + os("OS_1", 1) + os("OS_2", 2) + os("OS_3", 3) +
           "</SoftwareGroup></SoftwareItems>"
           "<SoftwareComponents><ComponentGroup name=\"Extras\">" +
           component("COMP_MAND") + component("COMP_OFF") + component("COMP_ON") + component("COMP_SHOP") +
           "</ComponentGroup></SoftwareComponents>"
           "<MapItems><MapGroup name=\"Europe\">" +
           map("MAP_EU_2_9", "2.9", "MAPS_4") + map("MAP_EU_2_10", "2.10", "MAPS_4") +
           map("MAP_EU_3", "3.0", "MAPS_5",
               "<ASR><Identifier>MAP_EU_3_ASR</Identifier><DownloadURL>http://127.0.0.1:9/asr.zip</DownloadURL></"
               "ASR>") +
           map("MAP_EU_41", "2.11", "MAPS_41", {}, false) + "</MapGroup><MapGroup name=\"Alps\">" +
           map("MAP_ALPS", "2.12", "MAPS_4") + "</MapGroup><MapGroup name=\"\">" + map("MAP_NOGROUP", "9.0", "MAPS_4") +
           "</MapGroup></MapItems>"
           "<POIItems><POIGroup name=\"Fuel\"><POIItem>" +
           version("POI_FUEL", "1.0") + "<POITemplateRef compatiblePOIID=\"MAPS_4\"/></POIItem><POIItem>" +
           version("POI\\ODD", "1.0") +
           "<POITemplateRef compatiblePOIID=\"MAPS_4\"/></POIItem></POIGroup></POIItems>"
           "<AnnouncerItems><AnnouncerGroup name=\"Voices\"><AnnouncerItem>" +
           version("ANN_ANNA", "1.0") +
           "<AnnouncerTemplateRef compatibleAnnouncerID=\"MAPS_4\"/></AnnouncerItem></AnnouncerGroup></AnnouncerItems>"
           "</CatalogItems>";
}

inline QByteArray ControllerCatalogTemplates() {
    // A Template with a From bound and, when upto is not empty, an Upto bound; MAPS_5 is given
    // none, so it has no upper end.
    const auto range = [](const QByteArray& id, const QByteArray& from, const QByteArray& upto) {
        return "<Template id=\"" + id + "\"><From><CompatibleVersion " + from + "/></From>" +
               (upto.isEmpty() ? QByteArray() : "<Upto><CompatibleVersion " + upto + "/></Upto>") + "</Template>";
    };
    // The product refers to sw_b and comp_off in lower case while the items are SW_B and COMP_OFF,
    // and Trail5 has no devices or software; HW_1 has hwid 0x2A01 and an InternalFlash folder.
    return "<Templates><TemplateSets>" +
           range("MAPS_41", "major=\"4\" minor=\"1\" release=\"0\"", "major=\"4\" minor=\"1\" release=\"99\"") +
           range("MAPS_4", "major=\"4\" minor=\"0\" release=\"0\"", "major=\"4\" minor=\"99\" release=\"99\"") +
           range("MAPS_5", "major=\"5\" minor=\"0\" release=\"0\"", {}) +
           "</TemplateSets></Templates>"
           "<Products><Product pid=\"Velonix2P\"><Name><GenericName>Velonix 2 Plus</GenericName></Name>"
           "<Device hardwareID=\"HW_1\"/><Software>"
           "<SoftwareItem><IdentifierRef>SW_A</IdentifierRef></SoftwareItem>"
           "<SoftwareItem><IdentifierRef>sw_b</IdentifierRef></SoftwareItem>"
           "<SoftwareItem><IdentifierRef>SW_C</IdentifierRef></SoftwareItem>"
           "<SoftwareItem><IdentifierRef>OS_1</IdentifierRef></SoftwareItem>"
           "<SoftwareItem><IdentifierRef>OS_3</IdentifierRef></SoftwareItem>"
           "<MandatoryComponents><IdentifierRef>COMP_MAND</IdentifierRef></MandatoryComponents>"
           "<OptionalComponents><Offline><IdentifierRef>comp_off</IdentifierRef></Offline>"
           "<Online><IdentifierRef>COMP_ON</IdentifierRef></Online>"
           "<Shop><IdentifierRef>COMP_SHOP</IdentifierRef></Shop></OptionalComponents></Software></Product>"
           "<Product pid=\"Trail5\"><Name><GenericName>Trail 5</GenericName></Name></Product></Products>"
           "<HardwareItems><HardwareItem><HardwareIdentifier hwid=\"0x2A01\" name=\"Velonix 2 Plus\">HW_1"
           "</HardwareIdentifier><InternalFlash>Flash</InternalFlash></HardwareItem></HardwareItems>";
}

// Passing another time stamp gives a catalogue that differs from the default only in that value.
inline QByteArray ControllerCatalog(const QByteArray& Timestamp = "2024-03-15T08:30:00") {
    return "<Version>5.0</Version><Timestamp>" + Timestamp +
           "</Timestamp><DownloadURL>http://127.0.0.1:9/Cat5.zip</DownloadURL>" + ControllerCatalogItems() +
           ControllerCatalogTemplates();
}

class ControllerFixture : public ::testing::Test {
protected:
    // Each test gets fresh settings whose download folder and only HDD search path are its own
    // temporary folders, each with a trailing slash.
    void SetUp() override {
        TFCParameter& settings = TFCParameterTestAccess::fresh();
        settings.SetInternetDownloadDir(Download.path() + "/");
        settings.HDDSearchPathList() = {Search.path() + "/"};
    }
    // The controller, which was built on the subject, goes first, and the settings are dropped
    // last.
    void TearDown() override {
        FController.reset();
        freeSubject();
        TFCParameterTestAccess::drop();
    }

    // The state subject, made once the drives of the test are plugged in.
    TStateSubject& subject() {
        if (!FSubject) {
            // Rescanning first lets the new subject start with the drives plugged in so far.
            Volumes::rescan();
            FSubject = std::make_unique<TStateSubject>(TRemovableDrives::Instance());
        }
        return *FSubject;
    }
    // Frees the subject (detaching its observers); the next subject() makes a new one.
    void freeSubject() { FSubject.reset(); }
    // Made on first use; subject() is called first so the subject exists before the controller is
    // given it.
    TCatalogController& controller() {
        if (!FController) {
            subject();
            FController =
                std::make_unique<TCatalogController>(TFCParameter::Instance(), subject(), Program.path() + "/");
        }
        return *FController;
    }
    // The catalogue items the controller currently offers.
    TCatalogItems& items() { return *controller().AvailableCatalogItems(); }
    // The controller with the test catalogue loaded from the download folder.
    TCatalogController& loaded() {
        WriteCatalog(Download, ControllerCatalog());
        EXPECT_TRUE(controller().LoadMainCatalog());
        return controller();
    }
    // Finds an item by identifier, or has the controller build it and adds it to the list, with a
    // failed expectation and a null result if that fails. The cast is unchecked, so T must be the
    // item's real type.
    template <typename T = TAbstractCatalogItem> T* item(const QString& Identifier) {
        TAbstractCatalogItem* found = items().Find(Identifier);
        if (!found) {
            auto built = controller().BuildCatalogItem(Identifier);
            found = built.get();
            EXPECT_TRUE(built && items().AddItem(built)) << Identifier.toStdString();
        }
        return static_cast<T*>(found);
    }

    // Plugs in a signed device "flash" (E) for HW_1 with the serial number and files given, connects
    // it and places it on its flash as the presenter does.
    std::shared_ptr<TDevice> connectDevice(const QString& Serial = "SN-1", TVolumeFiles Files = {}) {
        // A DeviceInfo.txt signed with the fixture key and naming HW_1 and the serial is put ahead
        // of the given files.
        Files.prepend({"DeviceInfo.txt", Key.signedFile(TDeviceKey::identity("HW_1", Serial))});
        plugVolume(Drives, "flash", "Letter=E\nCapacity=100M\nUsb=mirt\n", Files);
        Volumes::rescan();
        // After the rescan the subject must see the new drive as a mass-storage device.
        EXPECT_EQ(subject().CheckForConnectedDevice(), ctMassStorage);
        auto device = subject().Device();
        EXPECT_TRUE(device && device->Connect());
        // UpdateDevice is handed a model with identifier HW_1 only when a device was found.
        TCatalogHardwareItem model("HW_1");
        if (device)
            device->UpdateDevice(model);
        return device;
    }

    // Drives and Key are used by connectDevice; Program is the controller's program folder, and
    // Download and Search are set up in SetUp.
    TSimDrives Drives;
    TDeviceKey Key;
    TempFolder Program, Download, Search;

private:
    std::unique_ptr<TStateSubject> FSubject;
    std::unique_ptr<TCatalogController> FController;
};
