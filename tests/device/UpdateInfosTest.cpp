// The server's date of the catalogue archive, with the settings as the fallback.
#include "FakeCatalogController.h"
#include "device/update/UUpdateInfos.h"
#include "foundation/UParameter.h"
#include "support/FCParameterTestAccess.h"
#include "support/LoopbackHttpServer.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// Each test gets fresh settings holding StoredTimestamp as the catalogue timestamp, a loopback
// HTTP server, and a fake controller whose CatalogURL points at that server. The destructor drops
// the settings again.
class UpdateInfosTest : public ::testing::Test {
protected:
    UpdateInfosTest() : Settings(TFCParameterTestAccess::fresh()) { Settings.SetCatalogTimestamp(StoredTimestamp); }
    ~UpdateInfosTest() override { TFCParameterTestAccess::drop(); }

    // Compared exactly, so the fallback has to return the stored value unchanged.
    static constexpr TDateTime StoredTimestamp = 45000.5;
    TFCParameter& Settings;
    LoopbackHttpServer Server;
    TFakeCatalogController Controller;
};

// The Last-Modified header of a HEAD request becomes CatalogLastModified in local time. Before
// gathering, the value is 0 and Gathered is false.
TEST_F(UpdateInfosTest, TheServersDateOfTheCatalogueIsGathered) {
    Server.serveFile("/Cat5.zip", "zip", "application/zip", {{"Last-Modified", "Tue, 03 Mar 2020 10:00:00 GMT"}});
    Controller.CatalogURL = Server.url("/Cat5.zip");
    TUpdateInfos infos(Settings, TInternetServices{});
    EXPECT_FALSE(infos.Gathered());
    EXPECT_EQ(infos.CatalogLastModified(), 0);

    EXPECT_TRUE(infos.GatherUpdateInformation(&Controller));
    EXPECT_TRUE(infos.Gathered());
    const QDateTime expected(QDate(2020, 3, 3), QTime(10, 0), Qt::UTC);
    EXPECT_EQ(DateTimeScale::toQDateTime(infos.CatalogLastModified()), expected.toLocalTime());
    EXPECT_EQ(Server.requestsFor("/Cat5.zip").at(0).Method, "HEAD");
}

// A 404 answer or an empty URL keeps the stored timestamp while gathering still succeeds. Only a
// null controller makes it fail.
TEST_F(UpdateInfosTest, WithoutAnAnswerTheStoredTimestampCounts) {
    Server.serveStatus("/Cat5.zip", 404);
    for (const QString& url : {Server.url("/Cat5.zip"), QString()}) {
        Controller.CatalogURL = url;
        TUpdateInfos infos(Settings, TInternetServices{});
        EXPECT_TRUE(infos.GatherUpdateInformation(&Controller));
        EXPECT_TRUE(infos.Gathered());
        EXPECT_EQ(infos.CatalogLastModified(), StoredTimestamp);
    }
    TUpdateInfos none(Settings, TInternetServices{});
    EXPECT_FALSE(none.GatherUpdateInformation(nullptr));
    EXPECT_FALSE(none.Gathered());
}

} // namespace
