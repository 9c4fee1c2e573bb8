// The newest-maps offer and its downloads, the map reports posted at start, and what the presenter
// does when the computer goes to sleep and wakes up.
#include "InstallJobsFixture.h"
#include "LatchedInstallation.h"

#include "app/main/UMainContentViews.h"
#include "app/main/UMainDeviceEvents.h"
#include "app/updates/UMainNewestMaps.h"
#include "device/catalog/UProduct.h"
#include "device/controller/UCatalogController.h"
#include "device/update/UNewestMaps.h"
#include "foundation/UWebServices.h"
#include "platform/UPaths.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "ui/dialogs/FMemoryPreview.h"
#include "ui/dialogs/FMessageForm.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <mutex>

using ::testing::InSequence;
using ::testing::InvokeWithoutArgs;
using ::testing::Mock;

namespace {

// The smallest valid zip archive: an end record without entries.
const QByteArray EmptyZip = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
// The path on the loopback server where map reports arrive; reportsReceived and the report tests
// filter requests by it.
const QString ReportPath = QStringLiteral("/csv_upload.php");

// The consent question on a script; it records what it asked.
class TConsentDialogs : public TInstallDialogs {
public:
    // One entry per consent question. The body is kept as text, and IsRtf tells its format.
    struct TAsked {
        QString Heading, Body, Yes, No, Checkbox, LinkCaption, LinkTarget;
        bool IsRtf = false;
    };
    // Records the question, fails non-fatally if the box arrives ticked, and runs OnAsk before
    // answering. State a test changes in OnAsk, such as unplugging the device, is therefore in
    // place when the presenter gets the answer.
    bool ShowLinkedConsentQuestion(const QString& Heading, const TDialogBody& Body, const QString& YesCaption,
                                   const QString& NoCaption, const QString& CheckboxCaption, bool& Checked,
                                   const QString& LinkCaption, const QString& LinkTarget) override {
        Asked.push_back(
            {Heading, Body.Text(), YesCaption, NoCaption, CheckboxCaption, LinkCaption, LinkTarget, Body.IsRtf()});
        EXPECT_FALSE(Checked) << "the box starts clear";
        if (OnAsk)
            OnAsk();
        Checked = Consent.Checked;
        return Consent.Yes;
    }
    std::vector<TAsked> Asked;
    // The first field is Yes and the second is Checked, so by default the offer is accepted with
    // the box ticked.
    TAnswer Consent{true, true};
    std::function<void()> OnAsk;
};

} // namespace

// Builds on the install-jobs fixture: three newest-maps archives are served behind basic
// authentication, and the web services point at that server.
class MainPresenterNewestMapsTest : public InstallJobsTest {
protected:
    void SetUp() override {
        InstallJobsTest::SetUp();
        recordViews();
        // Swapped in before any test creates the presenter, so the presenter asks Consent.
        Dialogs = Consent;
        // The presenter's own newest maps, map reports and resume message.
        NewestMaps.reset();
        // The credentials come from the settings, so the server demands exactly the account the
        // presenter reads there.
        User = TFCParameter::Instance().NewestMapsLoginName().toUtf8();
        Password = TFCParameter::Instance().NewestMapsPassword().toUtf8();
        // Only these three are served; UNKNOWN_MAP gets no handler.
        for (const char* id : {"MAP_ALPS", "MAP_EU_2_10", "POI_FUEL"})
            Server.serveWithBasicAuth(offered(id), User, Password, EmptyZip);
        // Overwrites the catalogue the base SetUp wrote with one that carries the offer.
        WriteCatalog(Download, catalogue());
        // TearDown resets this before the base teardown, while the server member still exists.
        WebServices::SetBaseAddress(Server.baseUrl());
    }
    void TearDown() override {
        WebServices::SetBaseAddress({});
        InstallJobsTest::TearDown();
    }

    // offered("MAP_ALPS") gives "/newest/MAP_ALPS.zip"; the same path is used to serve the item
    // and to check what was fetched.
    static QString offered(const char* Identifier) { return QStringLiteral("/newest/%1.zip").arg(Identifier); }
    // The test catalogue with the product's newest maps: three items the catalogue knows (two maps
    // and a POI package) and one it does not, whose address answers nothing.
    QByteArray catalogue() const {
        QByteArray text = ControllerCatalog();
        // The device entry gets the same hardware id that the base SetUp swaps in, plus the
        // newestMaps feature and a reference to template NM.
        text.replace("<Device hardwareID=\"HW_1\"/>", "<Device hardwareID=\"0x2A01\"/><Feature>newestMaps</Feature>"
                                                      "<NewestMapsTemplateRef newestMapsID=\"NM\"/>");
        QByteArray offer = "<NewestMapsTemplateSets><NewestMapsTemplate newestMapsID=\"NM\">";
        // Pairs of group name and identifier, in the order the offer lists them; the ordered-queue
        // test depends on it.
        const char* const items[][2] = {
            {"Alps", "MAP_ALPS"}, {"Europe", "MAP_EU_2_10"}, {"Nowhere", "UNKNOWN_MAP"}, {"Fuel", "POI_FUEL"}};
        for (const auto& item : items)
            offer += QByteArray("<NewestMapItem><GroupRef name=\"") + item[0] + "\"/><NewestMapsURL>" +
                     Server.url(offered(item[1])).toUtf8() + "</NewestMapsURL></NewestMapItem>";
        offer += "</NewestMapsTemplate></NewestMapsTemplateSets>";
        // The offer is spliced into the templates section right after the existing template sets.
        text.replace("</TemplateSets></Templates>", "</TemplateSets>" + offer + "</Templates>");
        return text;
    }
    // Valid only after the presenter is created; the cast yields null if the seam is some other
    // type.
    TMainNewestMaps& own() { return *std::dynamic_pointer_cast<TMainNewestMaps>(context().Env.Seams.NewestMaps); }
    QStringList listed() { return own().ItemsToDownload(); }
    // The alert expected for a code without its own text; for example, unavailable(777) carries
    // "777" as its argument.
    static QString unavailable(int Code) {
        return alert("Title_Error", "String_Newest_Maps_Server_Unavailable", {QString::number(Code)}, false, true);
    }
    // A device whose navigator (and, cross-hybrid, its outdoor software) left a report each.
    void reportingDevice(bool CrossHybrid) {
        // The navigator's configuration points its map reporter at MapReports on internal flash,
        // where a.csv waits.
        TVolumeFiles files{{"MirtIdentifiers/Product.DLL", "x"},
                           {"MirtIdentifiers/Version.DLL", "SW_A\r\n"},
                           {"Navigator/Navigator.cfg", "[Paths]\r\nMapReporterPath={InternalFlash}\\MapReports\r\n"},
                           {"MapReports/a.csv", "bridge missing"}};
        if (CrossHybrid)
            files << TVolumeFiles{{"Outdoor/productfeature.dll", "x"},
                                  {"Outdoor/Navigator.cfg", "[Paths]\r\nMapReporterPath={InternalFlash}\\Trails\r\n"},
                                  {"Trails/b.csv", "trail closed"}};
        connectDevice("MQX07-0042", files);
    }
    // Keeps only parts with a file name other than "upload", each as "name content", for example
    // "a.csv bridge missing".
    QStringList reportsReceived() const {
        QStringList out;
        for (const LoopbackRequest& request : Server.requestsFor(ReportPath))
            for (const LoopbackRequest::Part& part : request.Parts)
                if (!part.FileName.isEmpty() && part.FileName != "upload")
                    out << QString::fromUtf8(part.FileName + " " + part.Content);
        return out;
    }
    QString onFlash(const QString& Relative) const { return Drives.root("flash") + Relative; }

    LoopbackHttpServer Server;
    QByteArray User, Password;
    std::shared_ptr<TConsentDialogs> Consent = std::make_shared<TConsentDialogs>();
};

// --- The offer

TEST_F(MainPresenterNewestMapsTest, NoOfferWithoutAConnectedDevice) {
    // Without a device no question is asked, and no offer object exists.
    start();
    Presenter->RequestNewestMaps();
    EXPECT_TRUE(Consent->Asked.empty());
    EXPECT_EQ(own().NewestMaps(), nullptr);
}

TEST_F(MainPresenterNewestMapsTest, TheQuestionAndADeclinedConsentQueueNothing) {
    device();
    start();
    // The three ways to decline: No with the box ticked, Yes with it clear, and No with it clear.
    // Only Yes with a ticked box accepts.
    const TFakeDialogs::TAnswer declines[] = {{false, true}, {true, false}, {false, false}};
    for (const TFakeDialogs::TAnswer& answer : declines) {
        Consent->Consent = answer;
        Presenter->RequestNewestMaps();
        EXPECT_TRUE(queued().isEmpty()) << answer.Yes << answer.Checked;
        EXPECT_TRUE(listed().isEmpty());
    }
    ASSERT_EQ(Consent->Asked.size(), 3u);
    // A declined offer keeps its object until the next offer.
    const TNewestMaps* offer = own().NewestMaps();
    ASSERT_NE(offer, nullptr);
    EXPECT_FALSE(offer->NewestMapVersion().isEmpty());

    const TConsentDialogs::TAsked& asked = Consent->Asked.back();
    EXPECT_EQ(asked.Heading, Text("String_Newest_Maps_Download"));
    // The unknown item's address gave no length: the sum of the others is shown.
    EXPECT_EQ(asked.Body,
              Text("String_Newest_Maps_Description") + "\r\n\r\n" +
                  FormatText(Text("String_Newest_Maps_Data_Size"),
                             {offer->NewestMapVersion(), TFormMemoryPreview::FormatMemoryWithGB(3 * EmptyZip.size())}));
    // The body is plain text; the expected size comes from the three served archives of 22 bytes
    // each, 66 bytes in all.
    EXPECT_FALSE(asked.IsRtf);
    EXPECT_EQ(asked.Yes, Text("String_Newest_Maps_Button_Download"));
    EXPECT_EQ(asked.No, Text("String_Newest_Maps_Button_Cancel"));
    EXPECT_EQ(asked.Checkbox, Text("String_Newest_Maps_Checkbox_Accept"));
    EXPECT_EQ(asked.LinkCaption, Text("String_Newest_Maps_Privacy_Policy"));
    // The notice is expected beside the running program, under the file name given in the texts.
    const QString policy = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath() + "/" +
                           Text("String_Newest_Maps_Filename_Privacy_Policy");
    EXPECT_TRUE(QFileInfo(policy).isFile()) << "the build puts the notice beside the program";
    EXPECT_EQ(asked.LinkTarget, policy);
}

TEST_F(MainPresenterNewestMapsTest, AnAcceptedOfferQueuesOneDownloadPerOfferedItemInOrder) {
    device();
    start();
    Presenter->RequestNewestMaps();
    // The item the catalogue does not know is left out.
    EXPECT_EQ(queued(), (QStringList{"MAP_ALPS download", "MAP_EU_2_10 download", "POI_FUEL download"}));
    EXPECT_EQ(listed(), (QStringList{"MAP_ALPS", "MAP_EU_2_10", "POI_FUEL"}));
    QStringList descriptions;
    // Each internet job is described by its item's identifier and version.
    for (const TJobHandle& job : RealQueue->QueuedJobs(qtInternet))
        descriptions << job->JobDescription();
    const QString format = Text("String_Downloading_NewestMap_Item");
    EXPECT_EQ(descriptions,
              (QStringList{FormatText(format, {"MAP_ALPS (2.12)"}), FormatText(format, {"MAP_EU_2_10 (2.10)"}),
                           FormatText(format, {"POI_FUEL (1.0)"})}));
    // A queued item carries the offered address as its download URL.
    EXPECT_EQ(find("MAP_ALPS")->DownloadURL(), Server.url(offered("MAP_ALPS")));
    // One progress entry is created per queued item, in offer order.
    EXPECT_EQ(ProgressLog, (QStringList{"create MAP_ALPS", "create MAP_EU_2_10", "create POI_FUEL"}));

    // A second offer while those wait would forget them: the jobs are shown instead.
    EXPECT_CALL(Window->MainView, ShowCurrentActions()).Times(1);
    // The second request asks nothing new and adds no job: Asked stays at 1 and three jobs remain.
    Presenter->RequestNewestMaps();
    EXPECT_EQ(Consent->Asked.size(), 1u);
    EXPECT_EQ(queued().size(), 3);
    EXPECT_EQ(listed().size(), 3);
}

TEST_F(MainPresenterNewestMapsTest, DownloadsCarryTheAccountOnlyAsBasicAuthentication) {
    // Collects log lines so that the end of the test can check that the password never reached
    // them.
    TLogCapture logs;
    device();
    start(true);
    // Already in the download folder: kept, not fetched again, and counted as downloaded.
    Download.write("MAP_EU_2_10.zip", EmptyZip);
    // The archive already in the download folder must not be fetched, as the fetched-paths checks
    // below confirm.
    Presenter->RequestNewestMaps();
    // The offer object goes away only after the last download ends, so this waits out all three.
    ASSERT_TRUE(RunUntil([&] { return own().NewestMaps() == nullptr; }));

    EXPECT_TRUE(listed().isEmpty());
    for (const char* id : {"MAP_ALPS", "MAP_EU_2_10", "POI_FUEL"}) {
        // A finished download clears the item's URL and makes it available on the computer.
        EXPECT_TRUE(find(id)->DownloadURL().isEmpty()) << id;
        EXPECT_TRUE(find(id)->IsAvailableOn(mtlHDD)) << id;
    }
    // Every download is reported; the offer's result is 0, which adds nothing.
    EXPECT_EQ(Alerts, (QStringList{alert("Title_Note", "String_Download_Successful", {"MAP_ALPS (2.12)"}),
                                   alert("Title_Note", "String_Download_Successful", {"MAP_EU_2_10 (2.10)"}),
                                   alert("Title_Note", "String_Download_Successful", {"POI_FUEL (1.0)"})}));

    QStringList fetched;
    int authorised = 0;
    // The only form in which the account may travel: "Basic " followed by the base64 of
    // "user:password".
    const QByteArray basic = "Basic " + (User + ":" + Password).toBase64();
    for (const LoopbackRequest& request : Server.requests()) {
        if (request.Method == "GET")
            fetched << QString::fromUtf8(request.Path);
        // Neither part of the account may appear in the request target, so it is never sent in the
        // address.
        EXPECT_FALSE(request.Target.contains(Password)) << request.Target.constData();
        EXPECT_FALSE(request.Target.contains(User)) << request.Target.constData();
        if (request.hasHeader("Authorization")) {
            EXPECT_EQ(request.header("Authorization"), basic);
            ++authorised;
        }
    }
    EXPECT_TRUE(fetched.contains(offered("MAP_ALPS")));
    EXPECT_TRUE(fetched.contains(offered("POI_FUEL")));
    EXPECT_FALSE(fetched.contains(offered("MAP_EU_2_10")));
    // At least the two archives actually fetched carried the header.
    EXPECT_GE(authorised, 2);
    // Neither the alerts nor the captured log lines may show the password.
    for (const QString& text : Alerts + logs.Lines())
        EXPECT_FALSE(text.contains(QString::fromUtf8(Password))) << text.toStdString();
}

// OnAsk pulls the device while the question is open; the default answer accepts, yet nothing may
// be queued.
TEST_F(MainPresenterNewestMapsTest, ADeviceUnpluggedWhileTheQuestionIsOpenGetsNoJob) {
    device();
    start();
    Consent->OnAsk = [this] {
        Drives.unplug("flash");
        Volumes::rescan();
        subject().HandleEvent(etMassStoragePNDRemoved, QChar('E'));
    };
    Presenter->RequestNewestMaps();
    ASSERT_EQ(Consent->Asked.size(), 1u);
    EXPECT_TRUE(queued().isEmpty());
    EXPECT_TRUE(listed().isEmpty());
}

// --- Ends of the downloads

TEST_F(MainPresenterNewestMapsTest, EachEndedDownloadIsCountedAndTheLastShowsTheResultOnce) {
    device();
    // The fake queue keeps no job, so every offer starts afresh.
    create();
    Presenter->Show(nullptr);
    int mapRefills = 0, poiRefills = 0;
    // Refills are counted per list so that each row can check how many happened during its own
    // call.
    ON_CALL(Window->MainView, PopulateAdditionalMaps(_)).WillByDefault(InvokeWithoutArgs([&] { ++mapRefills; }));
    ON_CALL(Window->MainView, PopulatePOIs(_)).WillByDefault(InvokeWithoutArgs([&] { ++poiRefills; }));
    // Ending a download refills a list but must never switch the display to it.
    EXPECT_CALL(Window->MainView, DisplayAdditionalMaps()).Times(0);
    EXPECT_CALL(Window->MainView, DisplayPOIs()).Times(0);

    // Five codes, listed or not, last or not, three views and two items give 120 rows.
    for (const int code : {0, 404, 9027, 1223, 500})
        for (const bool isListed : {true, false})
            for (const bool last : {true, false})
                for (const TAvailableViewTypes view : {vtAdditionalMaps, vtPOIs, vtSoftware})
                    for (const char* id : {"MAP_ALPS", "POI_FUEL"}) {
                        const std::string row = QStringLiteral("%1 listed %2 last %3 view %4 %5")
                                                    .arg(code)
                                                    .arg(isListed)
                                                    .arg(last)
                                                    .arg(int(view))
                                                    .arg(id)
                                                    .toStdString();
                        Presenter->RequestNewestMaps();
                        ASSERT_NE(own().NewestMaps(), nullptr) << row;
                        // The list is returned by reference, so each row rewrites it: the item is
                        // on it or not, and MAP_EU_2_10 stays behind when the item is not meant to
                        // be the last.
                        QStringList& list = own().ItemsToDownload();
                        list.clear();
                        if (isListed)
                            list << id;
                        if (!last)
                            list << "MAP_EU_2_10";
                        Presenter->ContentViews().SetCurrentView(view);
                        TAbstractCatalogItem* item = find(id);
                        const int maps = mapRefills, pois = poiRefills;
                        Alerts.clear();

                        // Reaches the presenter's own newest-maps object through the seams, as a
                        // download job's end would.
                        context().Seams().NewestMaps->NewestMapsDownloadFinished(item, code);

                        // Codes 0, 404 and 9027 count as an ended download, and only for a listed
                        // item. Trace for 404, listed, last, view vtAdditionalMaps, MAP_ALPS: the
                        // URL clears, the item leaves the list, maps refill once, the empty list
                        // ends the offer, and unavailable(404) is shown. Code 500 on a listed item
                        // stays on the list and shows its alert at once.
                        const bool counted = isListed && (code == 0 || code == 404 || code == 9027);
                        const bool isMap = QString(id) == "MAP_ALPS";
                        EXPECT_EQ(item->DownloadURL().isEmpty(), counted) << row;
                        EXPECT_EQ(list.contains(id), isListed && !counted) << row;
                        EXPECT_EQ(mapRefills - maps, counted && isMap && view == vtAdditionalMaps ? 1 : 0) << row;
                        EXPECT_EQ(poiRefills - pois, counted && !isMap && view == vtPOIs ? 1 : 0) << row;
                        const bool ended = counted && last;
                        EXPECT_EQ(own().NewestMaps() == nullptr, ended) << row;
                        // The result shown is the download's own code.
                        const bool shown = (ended && code != 0) || (isListed && !counted);
                        EXPECT_EQ(Alerts, shown ? QStringList{unavailable(code)} : QStringList{}) << row;
                    }
}

TEST_F(MainPresenterNewestMapsTest, ResultTexts) {
    start();
    // A download folder too long to show whole is shortened in its middle, as every path in an alert.
    TFCParameter& settings = TFCParameter::Instance();
    const QString folder = settings.InternetDownloadDir();
    // Six repeats make the folder longer than an alert shows whole.
    const QString longFolder = folder + QStringLiteral("Karten der Alpen und der Voralpen/").repeated(6);
    settings.SetInternetDownloadDir(longFolder);
    const QString shownFolder = Paths::shortenedForMessage(longFolder);
    // Guards the case: with no shortening, the disk-full row would not test it.
    ASSERT_LT(shownFolder.size(), longFolder.size());
    const struct {
        int Code;
        QString Expected;
    } cases[] = {
        {1, alert("Title_Error", "String_Newest_Maps_Already_Downloaded", {}, false, true)},
        {401, alert("Title_Error", "String_Newest_Maps_Server_Login_Failed", {}, false, true)},
        {9023, alert("Title_Error", "String_Newest_Maps_Server_Request_Failed", {"9023"}, false, true)},
        {9024, alert("Title_Error", "String_Newest_Maps_Server_Request_Failed", {"9024"}, false, true)},
        {9025, alert("Title_Error", "String_Newest_Maps_Download_Disk_Full", {shownFolder}, false, true)},
        {9028, alert("Title_Error", "String_Newest_Maps_Server_Download_Incomplete", {}, false, true)},
        {777, unavailable(777)},
    };
    // Result 0 shows nothing.
    own().ShowNewestMapsResult(0);
    EXPECT_TRUE(Alerts.isEmpty());
    for (const auto& c : cases) {
        Alerts.clear();
        // Each code gets its own text, and an unmatched one such as 777 falls back to the
        // unavailable alert with the code.
        own().ShowNewestMapsResult(c.Code);
        EXPECT_EQ(Alerts, QStringList{c.Expected}) << c.Code;
    }
    // Restores the folder so later tests see the original.
    settings.SetInternetDownloadDir(folder);
}

// --- Map reports

TEST_F(MainPresenterNewestMapsTest, TheNavigatorsMapReportsArePostedAtStart) {
    Server.serveFormEcho(ReportPath);
    reportingDevice(false);
    start();
    // The report is posted at start and, once accepted, removed from the device.
    EXPECT_EQ(reportsReceived(), QStringList{"a.csv bridge missing"});
    EXPECT_FALSE(QFileInfo::exists(onFlash("MapReports/a.csv")));
}

TEST_F(MainPresenterNewestMapsTest, ACrossHybridProductPostsTheOutdoorSoftwaresReportsToo) {
    Server.serveFormEcho(ReportPath);
    reportingDevice(true);
    start();
    // The navigator's report comes before the outdoor software's.
    EXPECT_EQ(reportsReceived(), (QStringList{"a.csv bridge missing", "b.csv trail closed"}));
    EXPECT_FALSE(QFileInfo::exists(onFlash("Trails/b.csv")));
}

TEST_F(MainPresenterNewestMapsTest, NoMapReportsWithoutADevice) {
    Server.serveFormEcho(ReportPath);
    start();
    // Called directly with no device connected, it sends nothing.
    own().UploadMapReports();
    EXPECT_TRUE(Server.requestsFor(ReportPath).empty());
}

TEST_F(MainPresenterNewestMapsTest, AReportServiceThatNeverAnswersDoesNotHoldTheStart) {
    // The service delays its answer by five minutes, while a 200 ms read timeout lets the start go
    // on.
    Server.serveFormEcho(ReportPath, 200, std::chrono::minutes(5));
    TFCParameter::Instance().SetReadTimeoutMilliSeconds(200);
    reportingDevice(false);
    start();
    // The report was sent once and was not retried.
    EXPECT_EQ(Server.requestsFor(ReportPath).size(), 1u);
    // Not accepted: the report stays for the next start.
    EXPECT_TRUE(QFileInfo::exists(onFlash("MapReports/a.csv")));
}

// --- Standby and resume

TEST_F(MainPresenterNewestMapsTest, SuspendForgetsTheDeviceAtOnceAndRefreshesThePanelAfterwards) {
    device();
    // A second volume, the card, holds POI_FUEL, so the suspend has items on both the device and
    // the card to forget.
    plugVolume(Drives, "card", "Letter=F\nCapacity=64M\nUsb=reader\n",
               {{"MirtIdentifiers/Version.DLL", "POI_FUEL\r\n"}});
    start();
    TCatalogController& controller = *context().FCatalogController;
    ASSERT_TRUE(find("MAP_EU_2_9")->IsAvailableOn(mtlPDA));
    ASSERT_TRUE(find("POI_FUEL")->IsAvailableOn(mtlExtSD));
    ASSERT_NE(controller.Product(), nullptr);
    {
        // The panel must be cleared in exactly this order.
        InSequence order;
        EXPECT_CALL(Window->DeviceView, HideSDCardStatus());
        EXPECT_CALL(Window->DeviceView, DisableDeviceDiskUsageStatus());
        EXPECT_CALL(Window->DeviceView, DisableSDCardDiskUsageStatus());
        EXPECT_CALL(Window->DeviceView, SetDeviceSpaceUsage(0));
        EXPECT_CALL(Window->DeviceView, SetSDCardSpaceUsage(0));
        EXPECT_CALL(Window->DeviceView, SetDeviceInfoFreeSpace(QString()));
        EXPECT_CALL(Window->DeviceView, SetSDCardInfoFreeSpace(QString()));
        EXPECT_CALL(Window->DeviceView, SetSDCardCaption(QString()));
    }
    // The refresh waits for the timer.
    EXPECT_CALL(Window->DeviceView, SetProductName(_)).Times(0);

    Presenter->APMSuspendDetected();
    // Verifies and drops the ordered expectations, so the later SetProductName expectation stands
    // on its own.
    Mock::VerifyAndClearExpectations(&Window->DeviceView);
    // After the suspend, no item of any class remains on the device or on the card.
    for (TCatalogItemClass kind : {cicMap, cicPOI, cicSoftware}) {
        TCatalogItemDictionary all;
        controller.AvailableCatalogItems()->GetAvailableItems(kind, &all);
        for (const TAbstractCatalogItem* item : all)
            EXPECT_FALSE(item->IsAvailableOn(mtlPDA) || item->IsAvailableOn(mtlExtSD))
                << item->Identifier().toStdString();
    }
    EXPECT_EQ(controller.InstalledSoftwareItem(), nullptr);
    EXPECT_EQ(controller.CatalogHardwareItem(), nullptr);
    EXPECT_EQ(controller.Product(), nullptr);
    EXPECT_TRUE(Presenter->DeviceEvents().HardwareIdentifier().isEmpty());
    EXPECT_FALSE(subject().Device()->IsConnected());

    EXPECT_CALL(Window->DeviceView, SetProductName(Text("String_No_Device"))).Times(::testing::AtLeast(1));
    // The refresh runs only once posted events are processed.
    QCoreApplication::processEvents();
}

TEST_F(MainPresenterNewestMapsTest, SuspendWithoutADeviceClearsThePanel) {
    start();
    EXPECT_CALL(Window->DeviceView, SetSDCardCaption(QString()));
    // With no device, the panel's card caption is still cleared.
    Presenter->APMSuspendDetected();
    EXPECT_EQ(context().FCatalogController->Product(), nullptr);
}

TEST_F(MainPresenterNewestMapsTest, SuspendWhileAnInstallWorkerRunsLeavesItItsOwnReferences) {
    device();
    start(true);
    TCatalogController& controller = *context().FCatalogController;
    const std::shared_ptr<TDevice> plugged = subject().Device();
    // The latched strategy holds the job inside its install until Release, so the suspend lands
    // while the worker is running.
    auto strategy = std::make_shared<TLatchedInstallation>();
    RealQueue->Enqueue(MakeLatchedInstallJob(plugged, controller, find("MAP_ALPS"), strategy));
    ASSERT_TRUE(RunUntil([&] { return strategy->Entered.load(); }));

    // A weak pointer watches the product's lifetime without keeping it alive itself.
    const std::weak_ptr<const TProduct> product = controller.Product();
    Presenter->APMSuspendDetected();
    EXPECT_EQ(controller.Product(), nullptr);
    EXPECT_FALSE(product.expired()) << "the worker holds the product it took";

    strategy->Release();
    ASSERT_TRUE(RunUntil([&] { return RealQueue->CountAllQueuedJobs().Total() == 0; }));
    // The worker still saw the product and model taken before the suspend.
    EXPECT_EQ(strategy->SeenProduct, "Velonix2P");
    EXPECT_EQ(strategy->SeenModel, "0x2A01");
}

TEST_F(MainPresenterNewestMapsTest, TheResumeMessageClosesByOKByItsTimerAndOnArrival) {
    device();
    start();
    QList<int> intervals;
    std::vector<std::function<void()>> timeouts;
    // Records each interval and keeps each timeout callback so the test can fire it; a plain
    // QObject stands in as the timer.
    own().SetResumeTimerFactory([&](int Milliseconds, std::function<void()> OnTimeout) -> QObject* {
        intervals << Milliseconds;
        timeouts.push_back(std::move(OnTimeout));
        return new QObject;
    });
    // Deletes the objects already scheduled with deleteLater, so the QPointer checks see the
    // closed forms and timers gone.
    const auto settle = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };

    Presenter->APMResumeDetected();
    QPointer<TMessageForm> first = own().ResumeForm();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    EXPECT_TRUE(first->cxCheckBox->isHidden());
    EXPECT_EQ(first->Headline(), Text("String_Suspend_Resume_Form_Heading"));
    EXPECT_EQ(first->PlainText(), Text("String_Suspend_Resume_Form_Text"));
    EXPECT_EQ(intervals, QList<int>{TMainNewestMaps::ResumeMessageMilliseconds});
    // The message stays for ten seconds unless something else closes it first.
    EXPECT_EQ(TMainNewestMaps::ResumeMessageMilliseconds, 10000);

    // A second resume: one message, and the first one's timer is gone with it.
    QPointer<QObject> firstTimer = own().ResumeTimer();
    // A second resume replaces the open message instead of stacking another.
    Presenter->APMResumeDetected();
    QPointer<TMessageForm> second = own().ResumeForm();
    ASSERT_TRUE(second);
    EXPECT_NE(second.data(), first.data());
    settle();
    EXPECT_FALSE(first);
    EXPECT_FALSE(firstTimer);
    EXPECT_TRUE(second->isVisible());

    // OK closes the message and drops its timer at once; the form itself is deleted later.
    second->cxButtonOK->click();
    EXPECT_EQ(own().ResumeForm(), nullptr);
    EXPECT_EQ(own().ResumeTimer(), nullptr);
    settle();
    EXPECT_FALSE(second);

    Presenter->APMResumeDetected();
    QPointer<TMessageForm> third = own().ResumeForm();
    // Firing the latest timeout closes the third message.
    timeouts.back()();
    EXPECT_EQ(own().ResumeForm(), nullptr);
    settle();
    EXPECT_FALSE(third);
    // None open: nothing happens.
    own().CloseResumeMessage();

    Presenter->APMResumeDetected();
    QPointer<TMessageForm> fourth = own().ResumeForm();
    // A device arrival also closes an open resume message.
    Presenter->HandleDeviceEvent(etMassStoragePNDArrived, QChar('E'));
    EXPECT_EQ(own().ResumeForm(), nullptr);
    settle();
    EXPECT_FALSE(fourth);
}
