// The device pictures: the cache, fetching once, and identifiers that never become file names.
#include "app/UDevicePictures.h"
#include "device/catalog/UProduct.h"
#include "foundation/UWebServices.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
QByteArray png(const QColor& colour) {
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

class DevicePicturesTest : public ::testing::Test {
protected:
    void SetUp() override { WebServices::SetBaseAddress(Server.baseUrl()); }
    void TearDown() override { WebServices::SetBaseAddress({}); }
    TDevicePictureFolders folders() const { return {Graphics.path() + "/", Local.path() + "/"}; }
    QString cached(const QString& Name) const { return Local.file("DeviceImg/" + Name); }

    LoopbackHttpServer Server;
    TempFolder Graphics, Local;
};

TEST_F(DevicePicturesTest, FetchedOnceThenTakenFromTheCache) {
    Server.serveFile("/wayhub/device/Velonix2P.png", png(Qt::red), "image/png");
    const TProduct product("Velonix2P");
    const QImage first = GetDeviceImage("Velonix2P", &product, folders());
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_TRUE(QFileInfo(cached("Velonix2P.png")).isFile());
    EXPECT_FALSE(GetDeviceImage("Velonix2P", &product, folders()).isNull());
    EXPECT_EQ(Server.requestsFor("/wayhub/device/Velonix2P.png").size(), 1u);
}

TEST_F(DevicePicturesTest, ACachedPictureIsNeverFetched) {
    Local.write("DeviceImg/Trail5.png", png(Qt::blue));
    Server.serveFile("/wayhub/device/Trail5.png", png(Qt::red), "image/png");
    const TProduct product("Trail5");
    EXPECT_EQ(GetDeviceImage("Trail5", &product, folders()).pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_TRUE(Server.requests().empty());
}

TEST_F(DevicePicturesTest, FailuresGiveNoPictureAndLeaveNoFile) {
    Server.serveStatus("/wayhub/device/Gone.png", 404);
    const TProduct gone("Gone");
    EXPECT_TRUE(GetDeviceImage("Gone", &gone, folders()).isNull());
    EXPECT_FALSE(QFileInfo::exists(cached("Gone.png")));

    // A cached file that is no PNG picture gives none either.
    Local.write("DeviceImg/Broken.png", "not a picture");
    const TProduct broken("Broken");
    EXPECT_TRUE(GetDeviceImage("Broken", &broken, folders()).isNull());
}

TEST_F(DevicePicturesTest, OnlyThePlainIdentifierOfTheProductGetsAPicture) {
    Server.serveFile("/wayhub/device/Velonix2P.png", png(Qt::red), "image/png");
    const TProduct other("Velonix2P");
    EXPECT_TRUE(GetDeviceImage("Trail5", &other, folders()).isNull());
    EXPECT_TRUE(GetDeviceImage("Velonix2P", nullptr, folders()).isNull());
    for (const QString& id : {QString("a/b"), QString(".."), QString(), QString("x\\y")}) {
        const TProduct product(id);
        EXPECT_TRUE(GetDeviceImage(id, &product, folders()).isNull()) << id.toStdString();
    }
    EXPECT_TRUE(Server.requests().empty());
    EXPECT_TRUE(QDir(Local.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(DevicePicturesTest, NoDevicePictureShippedOrFetchedOutsideTheCache) {
    Server.serveFile("/wayhub/device/nodevice.png", png(Qt::green), "image/png");
    EXPECT_EQ(GetDeviceImage("n/a", nullptr, folders()).pixelColor(0, 0), QColor(Qt::green));
    EXPECT_TRUE(QFileInfo(Local.file("graphics/nodevice.png")).isFile());
    EXPECT_FALSE(QFileInfo::exists(cached("nodevice.png")));
    // The shipped picture wins and is never fetched.
    Graphics.write("nodevice.png", png(Qt::black));
    EXPECT_EQ(GetDeviceImage("n/a", nullptr, folders()).pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(Server.requestsFor("/wayhub/device/nodevice.png").size(), 1u);
}
