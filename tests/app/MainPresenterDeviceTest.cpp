// Device events and the device panel: arrival and removal, cards and their panel, the SD-card
// hint, the waits, and events that arrive while one is being handled.
#include "LatchedInstallation.h"
#include "MainPresenterFixture.h"

#include "app/main/UMainContentViews.h"
#include "app/main/UMainDeviceEvents.h"

#include "app/core/UMainDialogs.h"
#include "device/catalog/UCatalogHardwareItem.h"
#include "device/catalog/UCatalogItem.h"
#include "device/catalog/UCatalogItems.h"
#include "device/controller/UCatalogController.h"
#include "device/install/UVersionDLL.h"
#include "device/jobs/UJobInterface.h"
#include "device/jobs/UJobThread.h"
#include "device/strategies/UItemInstallation.h"
#include "foundation/UFormatText.h"
#include "foundation/USystemRoutines.h"
#include "support/ScriptedModalRunner.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <atomic>
#include <condition_variable>
#include <mutex>

using ::testing::_;
using ::testing::AnyNumber;

// UsedPercent rounds halves to the even neighbour. For 800 total and 100 free, 87.5 % rounds to
// 88. For 300 free, 62.5 % rounds to 62. For 1000 total and 5 free, 99.5 % rounds to 100, and 995
// free gives 0.5 %, which rounds to 0. A zero or negative total gives 0.
TEST(UsedPercent, HalvesRoundToEven) {
    constexpr int64_t GiB = 1024LL * 1024 * 1024;
    const struct {
        int64_t Total, Free;
        int Used;
    } cases[] = {
        {8 * GiB, 2 * GiB, 75}, {800, 100, 88}, {800, 300, 62}, {1000, 5, 100}, {1000, 995, 0}, {0, 0, 0}, {-1, -1, 0},
        {100, 100, 0},          {100, 0, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UsedPercent(c.Total, c.Free), c.Used) << c.Total << " " << c.Free;
}

// Every device test starts as a non-first run. TearDown clears the current drive of the
// TRemovableDrives singleton so no drive pointer outlives the test.
class MainPresenterDeviceTest : public MainPresenterTest {
protected:
    void SetUp() override {
        MainPresenterTest::SetUp();
        TFCParameter::Instance().SetFirstStart(false);
    }
    // A supported device: its product file names the product whose device list holds its model;
    // its identifier file lists a map, the software and an identifier the catalogue lacks.
    std::shared_ptr<TDevice> supportedDevice() { return connectDevice("MQX07-0042", SupportedDeviceFiles); }
    const TVolumeFiles SupportedDeviceFiles{
        {"MirtIdentifiers/Product.DLL", "x"},
        {"MirtIdentifiers/Version.DLL", "SW_A\r\nMAP_EU_2_9\r\nNOT_IN_CATALOG\r\n"}};
    // Mounts a volume described by the ini text, carrying a Version.DLL that lists POI_FUEL. It
    // then rescans the volumes and refreshes the drive list so the card is known before the
    // presenter looks.
    void plugCard(const QString& Name, const QByteArray& Ini) {
        plugVolume(Drives, Name, Ini, {{"MirtIdentifiers/Version.DLL", "POI_FUEL\r\n"}});
        Volumes::rescan();
        TRemovableDrives::Instance().RefreshRemovableDrives();
    }
    // Looks the identifier up among the controller's available catalogue items; null when the
    // catalogue has no such item.
    TAbstractCatalogItem* item(const QString& Identifier) {
        return context().FCatalogController->AvailableCatalogItems()->Find(Identifier);
    }
    void TearDown() override {
        TRemovableDrives::Instance().SetCurrentDrive(nullptr);
        MainPresenterTest::TearDown();
    }
};

// The device is plugged in before create, so Show handles its arrival. The arrival gives the
// controller the model, the product and the installed software, marks catalogue items on the
// flash, switches to the software view and stores both identifiers in the settings.
TEST_F(MainPresenterDeviceTest, ArrivalConnectsTheDeviceToTheCatalogue) {
    supportedDevice();
    create();
    Presenter->ContentViews().SetCurrentView(vtTours);
    // The catch-all comes first because gMock tries the newest expectation first. Other product
    // names are tolerated, but the expected name must be set at least once.
    EXPECT_CALL(Window->DeviceView, SetProductName(_)).Times(AnyNumber());
    EXPECT_CALL(Window->DeviceView, SetProductName(QString("Velonix 2 Plus"))).Times(::testing::AtLeast(1));
    Presenter->Show(nullptr);

    TCatalogController& controller = *context().FCatalogController;
    const auto model = controller.CatalogHardwareItem();
    ASSERT_NE(model, nullptr);
    const std::shared_ptr<TDevice> device = subject().Device();
    ASSERT_TRUE(device && device->IsConnected());
    EXPECT_EQ(model->InternalFlashPath(), device->GetInternalFlashPath());
    EXPECT_EQ(model->InternalFlashPath(), subject().SubstDirInternalFlash());
    ASSERT_NE(controller.Product(), nullptr);
    EXPECT_EQ(controller.Product()->ProductID(), "Velonix2P");

    ASSERT_NE(item("MAP_EU_2_9"), nullptr);
    EXPECT_TRUE(item("MAP_EU_2_9")->IsAvailableOn(mtlPDA, model->InternalFlashPath()));
    // An identifier listed on the device but missing from the catalogue gets no item.
    EXPECT_EQ(item("NOT_IN_CATALOG"), nullptr);
    // The arrival shows the software view.
    EXPECT_EQ(Presenter->ContentViews().CurrentView(), vtSoftware);
    EXPECT_EQ(TFCParameter::Instance().HardwareGUID(), device->GetHardwareIdentifier());
    EXPECT_FALSE(TFCParameter::Instance().HardwareGUID().isEmpty());
    ASSERT_NE(controller.InstalledSoftwareItem(), nullptr);
    EXPECT_EQ(TFCParameter::Instance().SoftwareGUID(), "SW_A");
    EXPECT_TRUE(subject().HasApplicationState(asDeviceIdentifierOK));
    // An arrival records no waits; only removals sleep.
    EXPECT_TRUE(Sleeps.isEmpty());
}

TEST_F(MainPresenterDeviceTest, DeviceMissingFromItsProductIsDisconnected) {
    // No product file: no product, so the device is not supported.
    connectDevice("SN-9", {{"MirtIdentifiers/Version.DLL", "MAP_EU_2_9\r\n"}});
    create();
    Presenter->Show(nullptr);
    // Without a product file the device is disconnected again. Its map is either absent or not
    // marked as on the device.
    EXPECT_FALSE(subject().Device()->IsConnected());
    EXPECT_EQ(context().FCatalogController->Product(), nullptr);
    const TAbstractCatalogItem* map = item("MAP_EU_2_9");
    EXPECT_TRUE(map == nullptr || !map->IsAvailableOn(mtlPDA));
}

// An unsupported device that stays plugged in remains the subject's device but never sets
// asDeviceConnected. The software list must equal the one shown with no device, and the
// compatibility display must never be switched on.
TEST_F(MainPresenterDeviceTest, AnUnsupportedDeviceThatStaysPluggedInIsNoConnectedDeviceForTheViews) {
    QStringList shown;
    int compatibilityShown = 0;
    // Each PopulateSoftware call replaces the captured identifiers, so shown holds the latest
    // list.
    ON_CALL(Window->MainView, PopulateSoftware(_)).WillByDefault([&shown](const QList<TDOCatalogItem>& Rows) {
        shown.clear();
        for (const TDOCatalogItem& row : Rows)
            shown << row.Identifier;
    });
    // Adds one for each call that switches the compatibility display on.
    ON_CALL(Window->MainView, EnableCompatibilityDisplay(_)).WillByDefault([&](bool On) { compatibilityShown += On; });
    create();
    Presenter->Show(nullptr);
    Presenter->ShowSoftware();
    const QStringList withoutDevice = shown;
    // No product file: not supported, disconnected, but still the subject's device.
    connectDevice("SN-9", {{"MirtIdentifiers/Version.DLL", "MAP_EU_2_9\r\n"}});
    Presenter->HandleDeviceEvent(etMassStoragePNDArrived, QChar('E'));
    ASSERT_NE(subject().Device(), nullptr);
    ASSERT_FALSE(subject().HasApplicationState(asDeviceConnected));
    Presenter->ShowSoftware();
    EXPECT_EQ(shown, withoutDevice);
    EXPECT_EQ(compatibilityShown, 0);
}

// Removal with a card in a reader records four 200 ms waits. It clears the availability marks on
// the flash and on the card, and the controller forgets the software item, the model and the
// product.
TEST_F(MainPresenterDeviceTest, RemovalTearsDownTheDeviceStateWithFourWaits) {
    supportedDevice();
    plugCard("card", "Letter=F\nCapacity=64M\nUsb=reader\n");
    create();
    Presenter->Show(nullptr);
    ASSERT_TRUE(item("MAP_EU_2_9")->IsAvailableOn(mtlPDA));
    ASSERT_TRUE(item("POI_FUEL") && item("POI_FUEL")->IsAvailableOn(mtlExtSD));
    EXPECT_CALL(Window->MainView, DisplaySoftware()).Times(::testing::AtLeast(1));
    // Only the removal's own waits are counted.
    Sleeps.clear();

    unplugDevice();
    EXPECT_EQ(Sleeps, (QList<int>{200, 200, 200, 200}));
    EXPECT_FALSE(item("MAP_EU_2_9")->IsAvailableOn(mtlPDA));
    EXPECT_FALSE(item("POI_FUEL")->IsAvailableOn(mtlExtSD));
    TCatalogController& controller = *context().FCatalogController;
    EXPECT_EQ(controller.InstalledSoftwareItem(), nullptr);
    EXPECT_EQ(controller.CatalogHardwareItem(), nullptr);
    EXPECT_EQ(controller.Product(), nullptr);
}

// A card in a reader stays the current card while the device is unplugged and plugged in again:
// the removal forgets every card location, so the arrival reads the card's records anew, and its
// maps are listed as installed again.
TEST_F(MainPresenterDeviceTest, TheCurrentCardsItemsAreMarkedAgainWhenTheDeviceComesBack) {
    supportedDevice();
    plugVolume(Drives, "card", "Letter=F\nCapacity=64M\nUsb=reader\n",
               {{"MirtIdentifiers/Version.DLL", "MAP_ALPS\r\nPOI_FUEL\r\n"}});
    Volumes::rescan();
    TRemovableDrives::Instance().RefreshRemovableDrives();
    TFCParameter::Instance().SetShowSDCardUnsupportedHint(false);
    QStringList installedMaps;
    // Keeps only rows marked as on the SD card, from the latest PopulateInstalledMaps call.
    ON_CALL(Window->MainView, PopulateInstalledMaps(_)).WillByDefault([&](const QList<TDOCatalogItem>& Rows) {
        installedMaps.clear();
        for (const TDOCatalogItem& row : Rows)
            if (row.OnSDCard)
                installedMaps << row.Identifier;
    });
    create();
    Presenter->Show(nullptr);
    // Empty when no drive is current, so a non-empty root proves a card is current.
    const auto cardRoot = [] {
        const TRemovableDrive* card = TRemovableDrives::Instance().GetCurrentDrive();
        return card ? card->GetRoot() : QString();
    };
    const QString root = cardRoot();
    ASSERT_FALSE(root.isEmpty());
    ASSERT_TRUE(item("MAP_ALPS")->IsAvailableOn(mtlExtSD, root));

    unplugDevice();
    ASSERT_FALSE(item("MAP_ALPS")->IsAvailableOn(mtlExtSD));
    ASSERT_EQ(cardRoot(), root) << "the card stays current";

    // Only one card is plugged in, so the arrival takes it without a drive dialog.
    replugDevice("MQX07-0042", SupportedDeviceFiles);
    ASSERT_TRUE(subject().Device() && subject().Device()->IsConnected());
    EXPECT_TRUE(Dialogs->DriveRequests.isEmpty());
    EXPECT_EQ(cardRoot(), root);
    EXPECT_TRUE(item("MAP_ALPS")->IsAvailableOn(mtlExtSD, root));
    EXPECT_TRUE(item("POI_FUEL")->IsAvailableOn(mtlExtSD, root));
    Presenter->ShowInstalledMaps();
    // POI_FUEL is marked on the card too, but only MAP_ALPS appears among the installed maps.
    EXPECT_EQ(installedMaps, QStringList{"MAP_ALPS"});
}

// Only etUSBDeviceRemoved waits, once. Medium removal, unknown and CD arrival events record no
// wait.
TEST_F(MainPresenterDeviceTest, CardEventsWaitOnlyForADeviceRemoval) {
    create();
    Presenter->Show(nullptr);
    const struct {
        TEventTypes Event;
        int Waits;
    } cases[] = {{etUSBDeviceRemoved, 1}, {etUSBMediumRemoved, 0}, {etUnknown, 0}, {etCDArrived, 0}};
    for (const auto& c : cases) {
        Sleeps.clear();
        Presenter->HandleDeviceEvent(c.Event, QChar('F'));
        EXPECT_EQ(Sleeps.size(), c.Waits) << int(c.Event);
    }
    // etUnknown only refreshes the view: the software view passes the selection on, then the refresh.
    Allowed->Selections.clear();
    Presenter->HandleDeviceEvent(etUnknown, QChar(' '));
    // One selection from the software view plus one from the refresh makes two.
    EXPECT_EQ(Allowed->Selections.size(), 2u);
}

// An 8 GiB card with 2 GiB free has 6 GiB used, which is 75 %. The free-space text formats used
// and free bytes with two decimals, and the caption names the drive letter F.
TEST_F(MainPresenterDeviceTest, OneCardIsTakenAndShownWithItsSpace) {
    supportedDevice();
    plugCard("card", "Letter=F\nCapacity=8G\nFree=2G\nUsb=reader\n");
    create();
    QList<double> usage;
    QStringList freeTexts, captions;
    EXPECT_CALL(Window->DeviceView, SetSDCardSpaceUsage(_)).WillRepeatedly([&](double v) { usage << v; });
    EXPECT_CALL(Window->DeviceView, SetSDCardInfoFreeSpace(_)).WillRepeatedly([&](const QString& t) {
        freeTexts << t;
    });
    EXPECT_CALL(Window->DeviceView, SetSDCardCaption(_)).WillRepeatedly([&](const QString& t) { captions << t; });
    Presenter->Show(nullptr);
    EXPECT_TRUE(Dialogs->DriveRequests.isEmpty());
    const TRemovableDrive* card = TRemovableDrives::Instance().GetCurrentDrive();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->GetDriveLetter(), QChar('F'));
    EXPECT_TRUE(item("POI_FUEL")->IsAvailableOn(mtlExtSD, card->GetRoot()));

    const int64_t total = card->GetTotalCapacity(), free = card->GetAvailableCapacity();
    ASSERT_GT(total, 0);
    ASSERT_FALSE(usage.isEmpty());
    EXPECT_EQ(usage.last(), UsedPercent(total, free));
    EXPECT_EQ(usage.last(), 75);
    ASSERT_FALSE(freeTexts.isEmpty());
    EXPECT_EQ(freeTexts.last(), FormatText(Text("FormatString_FreeSpace"),
                                           {FormatByteSizeDecimals(total - free, 2), FormatByteSizeDecimals(free, 2)}));
    ASSERT_FALSE(captions.isEmpty());
    EXPECT_EQ(captions.last(), FormatText(Text("FormatString_SDCard"), {QString("F")}));
}

// With two cards the arrival opens the drive dialog with true as its argument. The fake answers
// with no drive, so no card becomes current and the card panel is hidden.
TEST_F(MainPresenterDeviceTest, TwoCardsAskForPreparedCardsOnlyAndCancelHidesThePanel) {
    supportedDevice();
    plugCard("card", "Letter=F\nCapacity=64M\nUsb=reader\n");
    plugCard("card2", "Letter=G\nCapacity=64M\nUsb=reader\n");
    create();
    EXPECT_CALL(Window->DeviceView, HideSDCardStatus()).Times(::testing::AtLeast(1));
    Presenter->Show(nullptr);
    ASSERT_FALSE(Dialogs->DriveRequests.isEmpty());
    EXPECT_EQ(Dialogs->DriveRequests.first(), true);
    EXPECT_EQ(TRemovableDrives::Instance().GetCurrentDrive(), nullptr);
}

// The catalogue is edited so the device's hardware id matches and its product carries the
// sdCardUnsupported feature. The first answer leaves the box unticked, so the hint stays on. The
// second arrival ticks it, switching the hint off, and the third arrival shows no hint.
TEST_F(MainPresenterDeviceTest, SDCardHintOncePerArrivalUntilTicked) {
    // A product that cannot use a card inserted in the device.
    WriteCatalog(Download, ControllerCatalog()
                               .replace("<Device hardwareID=\"HW_1\"/>", "<Device hardwareID=\"0x2A01\"/>")
                               .replace("<Product pid=\"Velonix2P\">",
                                        "<Product pid=\"Velonix2P\"><Feature>sdCardUnsupported</Feature>"));
    supportedDevice();
    ASSERT_TRUE(TFCParameter::Instance().ShowSDCardUnsupportedHint());
    Dialogs->Answers.push_back({true, false});
    create();
    Presenter->Show(nullptr);
    // Counts the dialogs with the hint's caption and checks the kind, text and checkbox caption of
    // each.
    const auto hints = [&] {
        int count = 0;
        for (const auto& shown : Dialogs->Shown)
            if (shown.Title == Text("String_Internal_SDCard_Not_Supported_Caption")) {
                EXPECT_EQ(shown.Kind, "message+box");
                EXPECT_EQ(shown.Text, Text("String_Internal_SDCard_Not_Supported_Text"));
                EXPECT_EQ(shown.CheckboxCaption, Text("String_Internal_SDCard_Not_Supported_CheckBox"));
                ++count;
            }
        return count;
    };
    ASSERT_EQ(hints(), 1);
    EXPECT_TRUE(TFCParameter::Instance().ShowSDCardUnsupportedHint());

    Dialogs->Answers.push_back({true, true});
    Presenter->HandleDeviceEvent(etMassStoragePNDArrived, QChar('E'));
    EXPECT_EQ(hints(), 2);
    EXPECT_FALSE(TFCParameter::Instance().ShowSDCardUnsupportedHint());
    Presenter->HandleDeviceEvent(etMassStoragePNDArrived, QChar('E'));
    EXPECT_EQ(hints(), 2);
}

TEST_F(MainPresenterDeviceTest, AnUnplugWhileTheDriveDialogIsOpenIsHandledAfterTheArrival) {
    supportedDevice();
    plugCard("card", "Letter=F\nCapacity=64M\nUsb=reader\n");
    plugCard("card2", "Letter=G\nCapacity=64M\nUsb=reader\n");
    TFCParameter::Instance().SetShowSDCardUnsupportedHint(false);
    create();
    QList<int> sleepsWhileOpen;
    // The device is pulled and a media change arrives while the drive dialog is still open.
    Dialogs->OnSelectDrive = [&]() -> TRemovableDrive* {
        // The user pulls the device and a card event arrives while the dialog runs its loop.
        unplugDevice();
        Presenter->RemovableMediaChanged();
        sleepsWhileOpen = Sleeps;
        return TRemovableDrives::Instance().GetDriveByIndex(0);
    };
    Presenter->Show(nullptr);
    // No waits while the dialog is open shows that the removal was deferred. The four waits
    // afterwards and the single dialog show it ran once, after the arrival finished.
    EXPECT_TRUE(sleepsWhileOpen.isEmpty()) << "the removal ran inside the arrival";
    EXPECT_EQ(Sleeps, (QList<int>{200, 200, 200, 200}));
    EXPECT_EQ(Dialogs->DriveRequests.size(), 1) << "a second drive dialog opened";
    EXPECT_EQ(context().FCatalogController->CatalogHardwareItem(), nullptr);
    EXPECT_EQ(context().FCatalogController->Product(), nullptr);
}

// An open firmware window whose UUID matches the arriving device is resolved. The timer stops, the
// window stays and reports success, and the firmware identifier is written into the flash's
// Version.DLL.
TEST_F(MainPresenterDeviceTest, FirmwareUpdateResolvedWhenTheSameDeviceComesBack) {
    const std::shared_ptr<TDevice> plugged = supportedDevice();
    const QString uuid = plugged->GetUUIDString();
    create();
    Updates->FirmwareWindowOpen = true;
    Updates->Window.FUUID = uuid;
    Updates->Window.FIdentifier = "OS_1";
    Presenter->Show(nullptr);
    EXPECT_TRUE(Updates->Calls.contains("StopFirmwareUpdateTimer"));
    EXPECT_FALSE(Updates->Calls.contains("FreeFirmwareUpdateWindow"));
    EXPECT_EQ(Updates->Window.Calls, (QStringList{"successful", "show success"}));
    // The firmware item is recorded on the flash.
    EXPECT_TRUE(Drives.folder().read("flash/MirtIdentifiers/Version.DLL").contains("OS_1"));

    // Another device: the window goes.
    Updates->Calls.clear();
    // A different UUID makes the next arrival free the window instead.
    Updates->Window.FUUID = "another";
    Presenter->HandleDeviceEvent(etMassStoragePNDArrived, QChar('E'));
    EXPECT_TRUE(Updates->Calls.contains("FreeFirmwareUpdateWindow"));
}

// Removal during a firmware update deletes the package and starts the update timer. A package that
// also holds software is not deleted.
TEST_F(MainPresenterDeviceTest, RemovalDuringAFirmwareUpdateDropsThePackageAndWaitsForTheDevice) {
    supportedDevice();
    create();
    Presenter->Show(nullptr);
    Updates->FirmwareWindowOpen = true;
    Updates->Window.FIdentifier = "OS_3";
    Updates->Calls.clear();
    Drives.unplug("flash");
    Volumes::rescan();
    Presenter->HandleDeviceEvent(etMassStoragePNDRemoved, QChar('E'));
    EXPECT_TRUE(Updates->Calls.contains("DeleteFirmwarePackage OS_3"));
    EXPECT_TRUE(Updates->Calls.contains("StartFirmwareUpdateTimer"));

    // A package that holds software is kept.
    Updates->Calls.clear();
    Updates->Window.FContainsSoftware = true;
    Presenter->HandleDeviceEvent(etMassStoragePNDRemoved, QChar('E'));
    EXPECT_FALSE(Updates->Calls.join(",").contains("DeleteFirmwarePackage"));
}

// The breaking-record update throws during the arrival. The override cursor must still be removed,
// the next event must still be handled, and a CD arrival repeats the two breaking-record calls in
// construction order.
TEST_F(MainPresenterDeviceTest, AFailingEventRestoresTheCursorAndTheNextOneRuns) {
    create();
    Presenter->Show(nullptr);
    Updates->ThrowOnBreaking = true;
    supportedDevice();
    Presenter->HandleDeviceEvent(etMassStoragePNDArrived, QChar('E'));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    Updates->ThrowOnBreaking = false;
    Allowed->Selections.clear();
    Presenter->HandleDeviceEvent(etUnknown, QChar(' '));
    EXPECT_FALSE(Allowed->Selections.empty());
    // A CD event rescans the CD drives and the breaking records.
    Updates->Calls.clear();
    Presenter->HandleDeviceEvent(etCDArrived, QChar('G'));
    EXPECT_EQ(Updates->Calls, (QStringList{"UpdateBreakingFromDevice", "CleanBreakingEntriesOfLocalItems"}));
}

TEST_F(MainPresenterDeviceTest, ShippedNoDevicePictureIsAPicture) {
    // The nodevice.png file in the graphics directory must load as a PNG image.
    const QImage picture(GetGraphicsDirectory() + "nodevice.png", "PNG");
    EXPECT_FALSE(picture.isNull());
}

// The scripted runner answers the real modal dialogs by their object name.
class MainDialogsTest : public MainPresenterDeviceTest {
protected:
    TScriptedModalRunner Runner;
};

// Cancel yields null and OK yields a drive carrying a Version.DLL. A TMainDialogs built without a
// drive list yields null.
TEST_F(MainDialogsTest, DriveDialogAnswersTheChosenDriveOrNone) {
    plugCard("card", "Letter=F\nCapacity=64M\nUsb=reader\n");
    plugCard("card2", "Letter=G\nCapacity=64M\nUsb=reader\n");
    TMainDialogs dialogs(&TRemovableDrives::Instance());
    Runner.Expect("FormSelectRemovableDriveDlg",
                  [](QDialog& Dialog) { ModalScript::Child<QAbstractButton>(Dialog, "cxButtonCancel")->click(); });
    EXPECT_EQ(dialogs.SelectRemovableDrive(true), nullptr);
    Runner.Expect("FormSelectRemovableDriveDlg",
                  [](QDialog& Dialog) { ModalScript::Child<QAbstractButton>(Dialog, "cxButtonOk")->click(); });
    TRemovableDrive* chosen = dialogs.SelectRemovableDrive(true);
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(chosen->HasVersionDLL());
    EXPECT_EQ(TMainDialogs().SelectRemovableDrive(true), nullptr);
}

// The catalogue is edited so the device matches and COMP_ON is a variable component. A
// sub-catalogue in the download folder adds KML_CAMP. Lastmodified.dll pairs an identifier with a
// timestamp, separated by a tab.
TEST_F(MainPresenterDeviceTest, FlashItemsGetTheirDatesAndKmlPoisTheirLocation) {
    WriteCatalog(Download,
                 ControllerCatalog()
                     .replace("<Device hardwareID=\"HW_1\"/>", "<Device hardwareID=\"0x2A01\"/>")
                     .replace("<SoftwareComponent><GenericItemVersion><Identifier>COMP_ON<",
                              "<SoftwareComponent variable=\"true\"><GenericItemVersion><Identifier>COMP_ON<"));
    // A sub-catalogue of points of interest in the download folder.
    Download.write("campsites.xml", "<Catalog><Version>3.0</Version><POIItems><POIItem><POIItemVersion>"
                                    "<GenericItemVersion><Identifier>KML_CAMP</Identifier><Name><GenericName>Camp"
                                    "</GenericName></Name><Version>1</Version></GenericItemVersion>"
                                    "</POIItemVersion></POIItem></POIItems></Catalog>");
    connectDevice("MQX07-0042", {{"MirtIdentifiers/Product.DLL", "x"},
                                 {"MirtIdentifiers/Version.DLL", "COMP_ON\r\nKML_CAMP\r\n"},
                                 {"MirtIdentifiers/Lastmodified.dll", "COMP_ON\t3/15/2024 2:05:09 PM\r\n"}});
    create();
    Presenter->Show(nullptr);
    const QString flash = context().FCatalogController->CatalogHardwareItem()->InternalFlashPath();

    auto* component = dynamic_cast<TVariableComponentItem*>(item("COMP_ON"));
    ASSERT_NE(component, nullptr);
    EXPECT_TRUE(component->IsAvailableOn(mtlPDA, flash));
    // The installed timestamp is the Lastmodified.dll text converted by TVersionDLL::TextToDate,
    // and it must be positive.
    EXPECT_EQ(component->InstalledVersionTimestamp(), TVersionDLL::TextToDate("3/15/2024 2:05:09 PM"));
    EXPECT_GT(component->InstalledVersionTimestamp(), 0);

    ASSERT_NE(item("KML_CAMP"), nullptr);
    EXPECT_TRUE(item("KML_CAMP")->IsAvailableOn(mtlPDA, flash));
}

// A latched install job runs on the real queue while the device is removed. The controller drops
// its product and model, but the worker keeps its own references until the job ends.
TEST_F(MainPresenterDeviceTest, RemovalWhileAnInstallWorkerRunsLeavesItItsOwnReferences) {
    const std::shared_ptr<TDevice> plugged = supportedDevice();
    TMainPresenterEnvironment env = environment();
    env.MakeJobQueue = nullptr; // the real queues
    Presenter = TMainPresenter::Create(std::move(env), {});
    Presenter->Show(nullptr);
    TCatalogController& controller = *context().FCatalogController;
    const std::shared_ptr<TDevice> device = subject().Device();
    ASSERT_TRUE(device && device->IsConnected());

    auto strategy = std::make_shared<TLatchedInstallation>();
    context().FJobQueue->Enqueue(MakeLatchedInstallJob(device, controller, item("MAP_EU_2_9"), strategy));
    // Waiting until the strategy has entered makes the removal happen while the job is still
    // running.
    ASSERT_TRUE(RunUntil([&] { return strategy->Entered.load(); }));

    // Weak pointers observe the product and model without keeping them alive.
    const std::weak_ptr<const TProduct> product = controller.Product();
    const std::weak_ptr<const TCatalogHardwareItem> model = controller.CatalogHardwareItem();
    Drives.unplug("flash");
    Volumes::rescan();
    Presenter->HandleDeviceEvent(etMassStoragePNDRemoved, QChar('E'));
    EXPECT_EQ(controller.Product(), nullptr);
    EXPECT_EQ(controller.CatalogHardwareItem(), nullptr);
    EXPECT_FALSE(product.expired()) << "the worker holds the product it took";
    EXPECT_FALSE(model.expired()) << "and the model";

    strategy->Release();
    // Release lets the job finish, and the queue must drain to zero jobs.
    ASSERT_TRUE(RunUntil([&] { return context().FJobQueue->CountAllQueuedJobs().Total() == 0; }));
    EXPECT_EQ(strategy->SeenProduct, "Velonix2P");
    EXPECT_EQ(strategy->SeenModel, "0x2A01");
    // Once the job is gone no reference remains, so both weak pointers expire.
    EXPECT_TRUE(RunUntil([&] { return product.expired() && model.expired(); })) << "let go at its end";
}
