// The flag word of one catalogue item: where it may be installed and moved, where it may be deleted
// from, and what its kind, compatibility and records take away.
#include "app/core/UItemActionFlags.h"
#include "device/ControllerFixture.h"

namespace {

// These keys are shared with recorded(), so the records an item gets under FlashKey, DeviceSDKey
// and DriveKey match exactly what the snapshot names as the flash, the device's SD and the current
// card.
const QString FlashKey = "/media/flash/";
const QString DeviceSDKey = "/media/devicesd/";
// DriveKey is the current card's root; the record under "/media/other/" uses a different root on
// the same medium, and the cases expect that record to add nothing.
const QString DriveKey = "/media/card/";

// Records of an item, by medium.
enum TRecord : unsigned {
    // Each record is its own bit so a case can combine several with |; for example, rDeviceSD |
    // rCard is 16 + 32 = 48, which adds two records.
    rPC = 1,
    rCD = 2,
    rWeb = 4,
    rFlash = 8,
    rDeviceSD = 16,
    rCard = 32,
    rCardElsewhere = 64,
};

} // namespace

// Loads a catalogue in which MAP_ALPS has deletion rules, then builds items with chosen records
// and snapshots with fixed answers, so each case controls every input of GetItemActionFlags.
class ItemActionFlagsTest : public ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        // The map can be deleted; the others keep the catalogue's rule (nothing to delete).
        const QByteArray uninstall = "<Uninstall><DeleteFiles><FileItem><Directory>X</Directory><FileMask>*</FileMask>"
                                     "</FileItem></DeleteFiles></Uninstall>";
        // The uninstall block goes right after MAP_ALPS's identifier, so only that item gains
        // deletion rules; MAP_EU_2_10 keeps the catalogue's own rule, which the "not deletable"
        // case relies on.
        WriteCatalog(Download, ControllerCatalog().replace("<Identifier>MAP_ALPS</Identifier>",
                                                           "<Identifier>MAP_ALPS</Identifier>" + uninstall));
        ASSERT_TRUE(controller().LoadMainCatalog());
        // The model's flash and SD paths are set to the same keys the snapshot carries.
        Model->SetInternalFlashPath(FlashKey);
        Model->SetSDCardPath(DeviceSDKey);
    }
    TAbstractCatalogItem* recorded(const QString& Identifier, unsigned Records) {
        TAbstractCatalogItem* item = this->item(Identifier);
        // Clearing first makes a case's Records bits the item's only records, since several cases
        // reuse the same identifier.
        item->ClearAvailabelOnFlags();
        const struct {
            TRecord Record;
            QString Key;
            TMediumTypeLocation Location;
        } keys[] = {{rPC, "/pc/" + Identifier + ".zip", mtlHDD},
                    {rCD, "/cd/" + Identifier + ".zip", mtlCDROM},
                    {rWeb, "http://127.0.0.1:9/" + Identifier + ".zip", mtlWeb},
                    {rFlash, FlashKey, mtlPDA},
                    {rDeviceSD, DeviceSDKey, mtlPDA},
                    {rCard, DriveKey, mtlExtSD},
                    {rCardElsewhere, "/media/other/", mtlExtSD}};
        // Each set bit adds one record with its key and medium; for example, rFlash | rWeb adds
        // FlashKey on mtlPDA and the web URL on mtlWeb.
        for (const auto& key : keys)
            if (Records & key.Record)
                item->AddAvailableOnFlag(key.Key, key.Location);
        return item;
    }
    // The rules ignore their argument: every path gets the same Allowed set, and every item gets
    // the same compatibility answer.
    TItemFlagSnapshot snapshot(TInstallationLocationSet Allowed, bool Compatible, bool Connected, bool WithDrive) {
        TItemFlagSnapshot snapshot;
        snapshot.DeviceConnected = Connected;
        snapshot.FlashKey = FlashKey;
        snapshot.DeviceSDKey = DeviceSDKey;
        // Without a drive the key is a null QString, so a card record under DriveKey no longer
        // matches; the "without a current drive" case then expects 0.
        snapshot.DriveKey = WithDrive ? DriveKey : QString();
        snapshot.HardwareItem = Model;
        snapshot.AllowedLocations = [Allowed](const QString&) { return Allowed; };
        snapshot.IsCompatible = [Compatible](const TAbstractCatalogItem*) { return Compatible; };
        return snapshot;
    }

    std::shared_ptr<TCatalogHardwareItem> Model = std::make_shared<TCatalogHardwareItem>("HW_1");
};

TEST_F(ItemActionFlagsTest, WordPerKindRecordsLocationsAndDevice) {
    const TInstallationLocationSet all{ilInternalFlash, ilSDCard, ilExternalSDCard};
    const TInstallationLocationSet flashOnly{ilInternalFlash};
    const TInstallationLocationSet cardOnly{ilExternalSDCard};
    const struct {
        const char* Name;
        QString Identifier;
        unsigned Records;
        TInstallationLocationSet Allowed;
        bool Compatible, Connected, WithDrive;
        TItemActionFlags Expected;
    } cases[] = {
        {"a map on the web, all allowed", "MAP_ALPS", rWeb, all, true, true, true, 0x0007},
        {"only in the shop: nothing to install", "MAP_ALPS", 0, all, true, true, true, 0x0000},
        {"on the PC", "MAP_ALPS", rPC, flashOnly, true, true, true, 0x0101},
        {"only on a CD", "MAP_ALPS", rCD, flashOnly, true, true, true, 0x0201},
        {"on the flash: delete and move to cards", "MAP_ALPS", rFlash, all, true, true, true, 0x0860},
        {"on the device's SD: delete there, move to the flash", "MAP_ALPS", rDeviceSD, all, true, true, true, 0x0090},
        {"on the card: delete there, move to the flash", "MAP_ALPS", rCard, all, true, true, true, 0x1400},
        {"on the device's SD and the card: 0080 wins", "MAP_ALPS", rDeviceSD | rCard, flashOnly, true, true, true,
         0x1090},
        {"on another card only", "MAP_ALPS", rCardElsewhere, all, true, true, true, 0x0000},
        {"card record without a current drive: no 0400", "MAP_ALPS", rCard | rCardElsewhere, all, true, true, false,
         0x0000},
        {"no device: no delete flags", "MAP_ALPS", rFlash | rPC, cardOnly, true, false, true, 0x0904},
        {"incompatible: deletable, not installable or movable", "MAP_ALPS", rFlash | rWeb, all, false, true, true,
         0x0040},
        {"not deletable: no delete or move", "MAP_EU_2_10", rFlash | rWeb, all, true, true, true, 0x0007},
        {"software: never deleted", "SW_B", rFlash | rPC, all, true, true, true, 0x0107},
        {"firmware on the flash: not installed again", "OS_1", rFlash | rWeb, all, true, true, true, 0x0000},
        {"firmware elsewhere: installable", "OS_1", rWeb, flashOnly, true, true, true, 0x0001},
    };
    // Rows combine: the device's SD alone gives 0x0090 and the card alone gives 0x1400, but
    // together under flashOnly the word is 0x1090, so the 0x0400 bit is dropped while 0x0080 is
    // set.
    for (const auto& c : cases) {
        TAbstractCatalogItem* item = recorded(c.Identifier, c.Records);
        // The row's name is streamed into the failure message, so a mismatch names its case.
        EXPECT_EQ(GetItemActionFlags(item, snapshot(c.Allowed, c.Compatible, c.Connected, c.WithDrive)), c.Expected)
            << c.Name;
    }
    // A null item yields 0 whatever the snapshot says.
    EXPECT_EQ(GetItemActionFlags(nullptr, snapshot(all, true, true, true)), 0);
}
