// The download worker through the internet queue against a loopback server.
#include "QtPrinters.h"
#include "WorkerFixture.h"
#include "device/PackageBuilder.h"
#include "device/install/UControllers.h"
#include "device/jobs/UJobThreads.h"
#include "platform/WinErrors.h"
#include "support/LoopbackHttpServer.h"

#include <QDir>

namespace {
// Each test gets its own loopback server, destination folder and package folder; SetUp writes one
// valid archive so every test can serve the same bytes and compare the saved file with them.
class DownloadWorker : public ::testing::Test, public TJobHarness, public TCatalogItemsHarness {
protected:
    void SetUp() override {
        // A single 5000-byte entry is enough for a well-formed archive; the ASSERT stops the test
        // at once if the package cannot be written.
        ASSERT_TRUE(writePackage(Packages.file("good.zip"), {{"Maps/x.map", QByteArray(5000, 'm')}}));
        Package = Packages.read("good.zip");
    }
    // The item, downloading from Path of the loopback server.
    TAbstractCatalogItem* served(const QString& Identifier, const QString& Path) {
        TAbstractCatalogItem* result = item(Identifier);
        result->SetDownloadURL(Server.url(Path));
        return result;
    }
    std::unique_ptr<TDownloadItemThread> worker(const TCatalogItemList& List, bool SkipExisting = false) {
        auto result = std::make_unique<TDownloadItemThread>();
        result->SetDownloadItems(List);
        // Items are saved under this folder as their identifier plus .zip, as the tests below
        // expect; the folder is given with a trailing separator.
        result->SetDestinationPath(Dest.path() + "/");
        result->SetSkipExistingFiles(SkipExisting);
        return result;
    }
    // Runs the worker as the only job of the internet queue and answers its result.
    int run(std::unique_ptr<TDownloadItemThread> Worker) {
        enqueue(makeJob("download", std::move(Worker), qtInternet));
        // EXPECT rather than ASSERT: on a timeout the wait fails the test but run still returns,
        // and finishedCode stays negative, so the caller's own check fails as well.
        EXPECT_TRUE(pumpUntil([&] { return finishedCode("download") >= 0; }));
        return finishedCode("download");
    }
    // Hidden files are listed too, so a temporary or partial file left behind would show up in the
    // comparisons.
    QStringList files() const { return QDir(Dest.path()).entryList(QDir::Files | QDir::Hidden); }

    LoopbackHttpServer Server;
    TempFolder Dest, Packages;
    QByteArray Package;
};
} // namespace

TEST_F(DownloadWorker, ASecondItemFailingKeepsTheFirstAndNeverFetchesTheThird) {
    Server.serveFile("/map.zip", Package);
    Server.serveStatus("/poi.zip", 404);
    Server.serveFile("/tour.zip", Package);
    TAbstractCatalogItem* map = served("MAP_EU_2024", "/map.zip");
    TAbstractCatalogItem* poi = served("POI_FUEL", "/poi.zip");
    TAbstractCatalogItem* tour = served("TOUR_BAVARIA_LAKES", "/tour.zip");

    // The run answers the status of the failing request, 404, and stops there.
    EXPECT_EQ(run(worker({map, poi, tour})), 404);
    EXPECT_EQ(files(), QStringList{"MAP_EU_2024.zip"});
    EXPECT_EQ(Dest.read("MAP_EU_2024.zip"), Package);
    EXPECT_EQ(keysOn(map, mtlHDD), QStringList{Dest.file("MAP_EU_2024.zip")});
    EXPECT_TRUE(keysOn(poi, mtlHDD).isEmpty());
    EXPECT_TRUE(keysOn(tour, mtlHDD).isEmpty());
    // No request for the third path shows that the worker stops at the first failure instead of
    // going on to later items.
    EXPECT_TRUE(Server.requestsFor("/tour.zip").empty());
    // One partition per item: the first ends at a third, the second never gets beyond its share.
    const std::vector<int> progress = progressOf("download");
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // With three items the second share ends near 66.7, so a last report of at most 67 shows
    // progress never entered the third share.
    EXPECT_LE(progress.back(), 67);
    // 33 is the first third, 100/3 with the fraction dropped, reported when the first item
    // finished.
    EXPECT_NE(std::find(progress.begin(), progress.end(), 33), progress.end());
}

TEST_F(DownloadWorker, ADamagedArchiveIsRefusedAndDeleted) {
    const struct {
        const char* Path;
        QByteArray Body;
    } cases[] = {
        {"/cut.zip", Package.left(Package.size() / 2)},
        {"/nested-entries.zip", nestedEntriesPackage(20, QByteArray(64 * 1024, 's'))},
        {"/declares-2^64-1.zip", declaredSizePackage({~quint64(0)}, QByteArray(4096, 'd'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        Server.serveFile(c.Path, c.Body);
        TAbstractCatalogItem* map = served("MAP_EU_2024", c.Path);
        // Each damaged body, whether cut short, built of nested entries or declaring a size of
        // 2^64 - 1 bytes, is expected to end the job with DownloadedFileInvalid.
        EXPECT_EQ(run(worker({map})), TDownloadItemThread::DownloadedFileInvalid);
        // An empty folder shows the refused file was deleted, not kept beside the others.
        EXPECT_TRUE(files().isEmpty());
        EXPECT_TRUE(keysOn(map, mtlHDD).isEmpty());
        // Every case runs a job named "download", so the harness log is cleared before the next
        // one.
        Log.clear();
    }
}

TEST_F(DownloadWorker, SkippingExistingPackagesStillRecordsThem) {
    Server.serveFile("/map.zip", "never fetched");
    Server.serveFile("/poi.zip", Package);
    TAbstractCatalogItem* map = served("MAP_EU_2024", "/map.zip");
    TAbstractCatalogItem* poi = served("POI_FUEL", "/poi.zip");
    Dest.write("MAP_EU_2024.zip", Package);

    EXPECT_EQ(run(worker({map, poi}, true)), 0);
    EXPECT_TRUE(Server.requestsFor("/map.zip").empty());
    EXPECT_EQ(Server.requestsFor("/poi.zip").size(), 1u);
    // A skipped item is still recorded on mtlHDD, with the path of the file that was already
    // there.
    EXPECT_EQ(keysOn(map, mtlHDD), QStringList{Dest.file("MAP_EU_2024.zip")});
    EXPECT_EQ(keysOn(poi, mtlHDD), QStringList{Dest.file("POI_FUEL.zip")});
    EXPECT_EQ(eventsOf("download").front(), "queued");
    EXPECT_EQ(eventsOf("download")[1], "started");
}

TEST_F(DownloadWorker, AnItemsAccountGoesOnlyWithItsOwnRequest) {
    Server.serveWithBasicAuth("/account/map.zip", "walker", "s3cret", Package);
    Server.serveFile("/poi.zip", Package);
    TAbstractCatalogItem* map = served("MAP_EU_2024", "/account/map.zip");
    TAbstractCatalogItem* poi = served("POI_FUEL", "/poi.zip");
    auto download = worker({map, poi});
    // The credentials are bound to the map item alone; the poi item has none.
    download->SetCredentials(map, {"walker", "s3cret"});

    EXPECT_EQ(run(std::move(download)), 0);
    const LoopbackRequest withAccount = Server.lastRequest("/account/map.zip");
    EXPECT_EQ(withAccount.Target, "/account/map.zip");
    // Basic authentication: the word Basic followed by the base64 of user name, colon and
    // password.
    EXPECT_EQ(withAccount.header("Authorization"), "Basic " + QByteArray("walker:s3cret").toBase64());
    // The second item's request carries no Authorization header, so the account did not leak to
    // it.
    EXPECT_FALSE(Server.lastRequest("/poi.zip").hasHeader("Authorization"));
    EXPECT_EQ(files(), (QStringList{"MAP_EU_2024.zip", "POI_FUEL.zip"}));
}

TEST_F(DownloadWorker, AbortingARunningDownloadLeavesNothingBehind) {
    // The first part arrives, the rest only after the abort could ever come: the download cannot end
    // by itself before the test aborts it, however slowly the test runs.
    Server.serveStalled("/slow.zip", QByteArray(4000, 's'), TestPatience, QByteArray(396000, 's'));
    TAbstractCatalogItem* map = served("MAP_EU_2024", "/slow.zip");
    TPendingJob* job = makeJob("download", worker({map}), qtInternet);
    enqueue(job);
    // Waits for a report above zero, which can only follow the first part of the stalled body.
    ASSERT_TRUE(pumpUntil([&] {
        const std::vector<int> seen = progressOf("download");
        return !seen.empty() && seen.back() > 0;
    }));
    // The finish event is checked right after AbortJob with no further pumping, so the abort is
    // expected to have ended the job by the time it returns.
    job->AbortJob();
    EXPECT_EQ(eventsOf("download").back(), "finished 1223");
    // No file and no key: the partial download is removed and never recorded.
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(keysOn(map, mtlHDD).isEmpty());
}
