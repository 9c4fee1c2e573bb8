// The device pictures: the cache, fetching in the background once, and identifiers that never
// become file names.
#include "app/main/UDevicePictures.h"
#include "device/catalog/UProduct.h"
#include "foundation/UWebServices.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
// Builds a 4 by 3 image of one colour and encodes it as PNG bytes in memory; the tests read only
// pixel (0, 0), so the colour alone shows which source a picture came from.
QByteArray png(const QColor& colour) {
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Serves the user-interface thread's events until the condition holds (generously bounded).
bool serveUntil(const std::function<bool()>& Condition) {
    // Each round waits at most 20 ms for events, so announcements that a background fetch posts to
    // this thread are handled here; the result is the condition's last value, not whether the
    // deadline ran out.
    QDeadlineTimer deadline(20000);
    while (!Condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return Condition();
}

// The picture threads of the process.
int pictureThreads() {
    // Counts the threads of the process named exactly "trk-picture" by reading each task's comm
    // entry under /proc, trimmed of its newline, which ties this check to Linux.
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + "/comm");
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "trk-picture")
            ++count;
    }
    return count;
}
} // namespace

class DevicePicturesTest : public ::testing::Test {
protected:
    // Points the web services at the loopback server so that every picture address resolves there;
    // TearDown clears it again so that no later test reaches a server that is gone.
    void SetUp() override { WebServices::SetBaseAddress(Server.baseUrl()); }
    void TearDown() override { WebServices::SetBaseAddress({}); }
    // The shipped graphics folder comes first and the local folder second, each ending in "/"; the
    // last test shows that a shipped picture wins over a cached one.
    TDevicePictureFolders folders() const { return {Graphics.path() + "/", Local.path() + "/"}; }
    // Fetched product pictures are expected in the DeviceImg folder under the local folder.
    QString cached(const QString& Name) const { return Local.file("DeviceImg/" + Name); }

    LoopbackHttpServer Server;
    TempFolder Graphics, Local;
    // Collects each file name the fetcher announces; the failing cases expect it to stay empty.
    QStringList Arrived;
};

TEST_F(DevicePicturesTest, ThePictureIsTakenFromTheCacheAndNeverFetchedOnTheCallersThread) {
    Server.serveFile("/wayhub/device/Trail5.png", png(Qt::red), "image/png");
    const TProduct product("Trail5");
    // The server could serve the picture, but nothing is cached yet, so the lookup gives a null
    // image.
    EXPECT_TRUE(GetDeviceImage("Trail5", &product, folders()).isNull());
    Local.write("DeviceImg/Trail5.png", png(Qt::blue));
    EXPECT_EQ(GetDeviceImage("Trail5", &product, folders()).pixelColor(0, 0), QColor(Qt::blue));
    // A cached file that is no PNG picture gives none.
    Local.write("DeviceImg/Broken.png", "not a picture");
    const TProduct broken("Broken");
    EXPECT_TRUE(GetDeviceImage("Broken", &broken, folders()).isNull());
    // None of the three lookups sent a request, so GetDeviceImage reads only the cache.
    EXPECT_TRUE(Server.requests().empty());
}

TEST_F(DevicePicturesTest, AMissingPictureIsFetchedOnceInTheBackgroundAndAnnouncedWhenItCame) {
    Server.serveFile("/wayhub/device/Velonix2P.png", png(Qt::red), "image/png");
    const TProduct product("Velonix2P");
    TDevicePictureFetcher fetcher(TInternetServices{}, [this](const QString& File) { Arrived << File; });
    const TDevicePictureSource source = DevicePictureSource("Velonix2P", &product, folders());
    EXPECT_EQ(source.FileName, cached("Velonix2P.png"));
    fetcher.Fetch(source);
    fetcher.Fetch(source); // already on its way
    ASSERT_TRUE(serveUntil([&] { return !Arrived.isEmpty(); }));
    EXPECT_EQ(Arrived, QStringList{cached("Velonix2P.png")});
    EXPECT_EQ(GetDeviceImage("Velonix2P", &product, folders()).pixelColor(0, 0), QColor(Qt::red));
    // Once the file exists, Fetch starts nothing, so IsFetching is false at once and the server
    // has counted a single request.
    fetcher.Fetch(source); // cached now
    EXPECT_FALSE(fetcher.IsFetching(source.FileName));
    EXPECT_EQ(Server.requestsFor("/wayhub/device/Velonix2P.png").size(), 1u);
}

TEST_F(DevicePicturesTest, AFailedOrOversizedFetchLeavesNoFileAndAnnouncesNothing) {
    Server.serveStatus("/wayhub/device/Gone.png", 404);
    // One byte over the limit is enough to be refused.
    Server.serveGenerated("/wayhub/device/Huge.png", MaxDevicePictureBytes + 1);
    TDevicePictureFetcher fetcher(TInternetServices{}, [this](const QString& File) { Arrived << File; });
    for (const char* id : {"Gone", "Huge"}) {
        SCOPED_TRACE(id);
        const TProduct product(id);
        const TDevicePictureSource source = DevicePictureSource(id, &product, folders());
        fetcher.Fetch(source);
        // Waits on IsFetching rather than on Arrived, since a failed fetch announces nothing.
        ASSERT_TRUE(serveUntil([&] { return !fetcher.IsFetching(source.FileName); }));
        EXPECT_FALSE(QFileInfo::exists(source.FileName));
        EXPECT_TRUE(GetDeviceImage(id, &product, folders()).isNull());
    }
    EXPECT_TRUE(Arrived.isEmpty());
    // Hidden entries are listed too, so no leftover partial file may remain in the cache folder.
    EXPECT_TRUE(
        QDir(Local.file("DeviceImg")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST_F(DevicePicturesTest, ASilentServerHoldsOnlyTheFetchWhichEndsWithTheFetcher) {
    // The server takes the request and never answers.
    Server.serveLate("/wayhub/device/Silent.png", LoopbackHttpServer::Millis{600000});
    const TProduct product("Silent");
    const TDevicePictureSource source = DevicePictureSource("Silent", &product, folders());
    {
        TDevicePictureFetcher fetcher(TInternetServices{}, [this](const QString& File) { Arrived << File; });
        fetcher.Fetch(source);
        // The caller goes on at once while the fetch waits for the server.
        EXPECT_TRUE(fetcher.IsFetching(source.FileName));
        // Waiting until the server has seen the request makes sure the thread is blocked in the
        // fetch before the threads are counted.
        ASSERT_TRUE(serveUntil([&] { return !Server.requestsFor("/wayhub/device/Silent.png").empty(); }));
        EXPECT_EQ(pictureThreads(), 1);
    }
    // Leaving the scope destroys the fetcher, and its thread must be gone although the server
    // would not answer for ten minutes.
    EXPECT_EQ(pictureThreads(), 0);
    EXPECT_TRUE(Arrived.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(source.FileName));
}

TEST_F(DevicePicturesTest, OnlyThePlainIdentifierOfTheProductGetsAPicture) {
    const TProduct other("Velonix2P");
    // The identifier must equal the product's own, or there is no source.
    EXPECT_TRUE(DevicePictureSource("Trail5", &other, folders()).IsEmpty());
    // A null product gives no source for a product identifier; "n/a" in the last test is the one
    // case shown that still gets one.
    EXPECT_TRUE(DevicePictureSource("Velonix2P", nullptr, folders()).IsEmpty());
    // Path separators of both kinds, a parent reference and the empty string must never become a
    // file name in the cache.
    for (const QString& id : {QString("a/b"), QString(".."), QString(), QString("x\\y")}) {
        const TProduct product(id);
        EXPECT_TRUE(DevicePictureSource(id, &product, folders()).IsEmpty()) << id.toStdString();
        EXPECT_TRUE(GetDeviceImage(id, &product, folders()).isNull()) << id.toStdString();
    }
    // No lookup above may create anything under the local folder, not even the DeviceImg folder.
    EXPECT_TRUE(QDir(Local.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(DevicePicturesTest, NoDevicePictureShippedOrFetchedOutsideTheCache) {
    Server.serveFile("/wayhub/device/nodevice.png", png(Qt::green), "image/png");
    // With no product, "n/a" maps to the picture for no device, which is fetched into a graphics
    // folder under the local folder rather than into DeviceImg.
    const TDevicePictureSource fetched = DevicePictureSource("n/a", nullptr, folders());
    EXPECT_EQ(fetched.FileName, Local.file("graphics/nodevice.png"));
    {
        TDevicePictureFetcher fetcher(TInternetServices{}, [this](const QString& File) { Arrived << File; });
        fetcher.Fetch(fetched);
        ASSERT_TRUE(serveUntil([&] { return !Arrived.isEmpty(); }));
    }
    EXPECT_EQ(GetDeviceImage("n/a", nullptr, folders()).pixelColor(0, 0), QColor(Qt::green));
    EXPECT_FALSE(QFileInfo::exists(cached("nodevice.png")));
    // The shipped picture wins and has no address to fetch from.
    Graphics.write("nodevice.png", png(Qt::black));
    EXPECT_EQ(GetDeviceImage("n/a", nullptr, folders()).pixelColor(0, 0), QColor(Qt::black));
    EXPECT_TRUE(DevicePictureSource("n/a", nullptr, folders()).URL.isEmpty());
    // Only the first fetch reached the server; the shipped picture needs no address, so it adds no
    // request.
    EXPECT_EQ(Server.requestsFor("/wayhub/device/nodevice.png").size(), 1u);
}

TEST_F(DevicePicturesTest, OnlyAPictureThatDecodesIsKeptAndADamagedOneIsFetchedAgain) {
    // An error page answered with 200, and a picture cut short.
    Server.serveFile("/wayhub/device/Page.png", "<html>Service unavailable</html>", "text/html");
    // The first 20 bytes of a valid PNG give a header without the rest of the picture.
    Server.serveFile("/wayhub/device/Cut.png", png(Qt::red).left(20), "image/png");
    Server.serveFile("/wayhub/device/Fine.png", png(Qt::red), "image/png");
    TDevicePictureFetcher fetcher(TInternetServices{}, [this](const QString& File) { Arrived << File; });
    for (const char* id : {"Page", "Cut"}) {
        SCOPED_TRACE(id);
        const TProduct product(id);
        const TDevicePictureSource source = DevicePictureSource(id, &product, folders());
        fetcher.Fetch(source);
        ASSERT_TRUE(serveUntil([&] { return !fetcher.IsFetching(source.FileName); }));
        EXPECT_FALSE(QFileInfo::exists(source.FileName)) << "not kept as the picture";
        // Nothing was kept, so a second Fetch asks the server again, which makes two requests for
        // each identifier.
        fetcher.Fetch(source);
        ASSERT_TRUE(serveUntil([&] { return !fetcher.IsFetching(source.FileName); }));
        EXPECT_EQ(Server.requestsFor(QStringLiteral("/wayhub/device/%1.png").arg(id)).size(), 2u) << "asked again";
    }
    EXPECT_TRUE(Arrived.isEmpty());

    // A damaged copy in the cache (from an older run) is replaced by the picture.
    Local.write("DeviceImg/Fine.png", "<html>Service unavailable</html>");
    const TProduct product("Fine");
    fetcher.Fetch(DevicePictureSource("Fine", &product, folders()));
    ASSERT_TRUE(serveUntil([&] { return !Arrived.isEmpty(); }));
    EXPECT_EQ(GetDeviceImage("Fine", &product, folders()).pixelColor(0, 0), QColor(Qt::red));
}
