/*
 * Drives TDownloadController against a local HTTP server: plain file downloads into a target
 * folder, and the catalogue download that unpacks Cat5.xml. A download is expected to replace the
 * target only when complete, to return the HTTP status, a WinError code or DownloadCancelled
 * otherwise, and to leave nothing behind in the target folder or the private temporary folder.
 * Credentials go only as a Basic Authorization header. The catalogue tests cover the Last-Modified
 * time, archives without a catalogue, damaged or oversized archives, and a user's file already
 * named Cat5.xml.
 */
#include "SimDrives.h"
#include "device/PackageBuilder.h"
#include "device/install/UCatalogFile.h"
#include "device/install/UControllers.h"
#include "platform/UShellFolders.h"
#include "platform/WinErrors.h"
#include "support/LoopbackHttpServer.h"

#include <QDir>
#include <cmath>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
class DownloadController : public ::testing::Test {
protected:
    // Three routes: the full body, a 404, and the same body sent slowly enough for a cancel at the
    // first progress report to land before it ends.
    void SetUp() override {
        Server.serveFile("/item.zip", Body);
        Server.serveStatus("/missing.zip", 404, "not here");
        Server.serveSlowly("/slow.zip", Body, 20000, std::chrono::milliseconds(5));
    }
    // Every download goes to item.zip in Dest, without credentials and with the given sink or
    // none.
    int download(const QString& path, IProgress* progress = nullptr) const {
        return TDownloadController::GetInternetFileOverTempDir(TInternetServices{}, Server.url(path), Dest.path() + "/",
                                                               "item.zip", progress);
    }
    // Nothing may be left beside the target or in the private temporary folder.
    QStringList leftovers() const {
        // item.zip and Cat5.xml are the expected results, so they are removed before checking; any
        // other entry counts as left over.
        QStringList all = QDir(Dest.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        all.removeAll("item.zip");
        all.removeAll("Cat5.xml");
        for (const QString& f : QDir(SpecialFolders::privateTempDir()).entryList(QDir::Files | QDir::Hidden))
            all << "temp/" + f;
        return all;
    }

    LoopbackHttpServer Server;
    TempFolder Dest;
    const QByteArray Body = QByteArray(300000, 'z');
};

// Builds the TDateTime of a UTC moment, to compare with the catalogue's Last-Modified time.
TDateTime utc(int y, int mo, int d, int h, int mi, int s) {
    return DateTimeScale::fromQDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC));
}
} // namespace

TEST_F(DownloadController, ReplacesTheTargetOnlyWithACompleteDownload) {
    Dest.write("item.zip", "old version");
    TRecordingProgress progress;
    EXPECT_EQ(download("/item.zip", &progress), 0);
    EXPECT_EQ(Dest.read("item.zip"), Body);
    EXPECT_FALSE(progress.Seen.isEmpty());
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();

    Dest.write("item.zip", "old version");
    // A 404 comes back as the status itself and leaves the old file in place.
    EXPECT_EQ(download("/missing.zip"), 404);
    EXPECT_EQ(Dest.read("item.zip"), "old version");

    TRecordingProgress cancel;
    cancel.AbortAt = 1;
    // AbortAt 1 cancels at the first report; the partial body must neither replace the old file
    // nor stay in the temporary folder.
    EXPECT_EQ(download("/slow.zip", &cancel), TDownloadController::DownloadCancelled);
    EXPECT_EQ(Dest.read("item.zip"), "old version");
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

TEST_F(DownloadController, ATargetThatCannotGoIsReported) {
    Dest.write("item.zip", "read-only");
    // Mode 0444 makes the target read-only, so replacing it gives access denied and the old
    // content stays.
    ASSERT_EQ(::chmod(QFile::encodeName(Dest.file("item.zip")).constData(), 0444), 0);
    EXPECT_EQ(download("/item.zip"), WinError::AccessDenied);
    EXPECT_EQ(Dest.read("item.zip"), "read-only");
    // A target folder that does not exist gives path not found.
    EXPECT_EQ(TDownloadController::GetInternetFileOverTempDir(TInternetServices{}, Server.url("/item.zip"),
                                                              Dest.file("none/"), "item.zip", nullptr),
              WinError::PathNotFound);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

TEST_F(DownloadController, CredentialsTravelAsBasicAuthenticationOnly) {
    Server.serveWithBasicAuth("/account/item.zip", "walker", "s3cret", Body);
    const QString url = Server.url("/account/item.zip");
    // Without credentials the server's 401 is returned; with them the body arrives and the header
    // holds the Base64 of user:password.
    EXPECT_EQ(TDownloadController::GetInternetFileOverTempDir(TInternetServices{}, url, Dest.path() + "/", "item.zip",
                                                              nullptr),
              401);
    EXPECT_EQ(TDownloadController::GetInternetFileOverTempDir(TInternetServices{}, url, Dest.path() + "/", "item.zip",
                                                              nullptr, {"walker", "s3cret"}),
              0);
    EXPECT_EQ(Dest.read("item.zip"), Body);
    const LoopbackRequest request = Server.lastRequest("/account/item.zip");
    EXPECT_EQ(request.Target, "/account/item.zip");
    EXPECT_EQ(request.header("Authorization"), "Basic " + QByteArray("walker:s3cret").toBase64());
}

TEST_F(DownloadController, LatestCatalogUnpacksCat5Xml) {
    TempFolder packages;
    // The archive also holds an entry whose name climbs above the folder; the leftovers check
    // shows nothing but the catalogue lands in Dest.
    ASSERT_TRUE(writePackage(packages.file("cat.zip"), {{"Cat5.xml", "<Catalog/>"}, {"../evil.xml", "x"}}));
    ASSERT_TRUE(writePackage(packages.file("empty.zip"), {{"other.xml", "<x/>"}}));
    Server.serveFile("/Cat5.zip", packages.read("cat.zip"), "application/zip",
                     {{"Last-Modified", "Wed, 21 Oct 2015 07:28:00 GMT"}});
    Server.serveFile("/empty/Cat5.zip", packages.read("empty.zip"));
    // The first 40 bytes of a valid archive make a damaged one.
    Server.serveFile("/broken/Cat5.zip", packages.read("cat.zip").left(40));

    TDateTime modified = 0;
    ASSERT_TRUE(TDownloadController::GetLatestCatalog(TInternetServices{}, Server.url("/Cat5.zip"), Dest.path() + "/",
                                                      modified));
    EXPECT_EQ(Dest.read("Cat5.xml"), "<Catalog/>");
    // The Last-Modified header becomes the catalogue's time.
    EXPECT_NEAR(modified, utc(2015, 10, 21, 7, 28, 0), 1e-6);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();

    // No catalogue in the archive: still a success, and the old catalogue stays.
    EXPECT_TRUE(TDownloadController::GetLatestCatalog(TInternetServices{}, Server.url("/empty/Cat5.zip"),
                                                      Dest.path() + "/", modified));
    EXPECT_EQ(Dest.read("Cat5.xml"), "<Catalog/>");
    // A damaged archive is a failure that keeps the old catalogue.
    EXPECT_FALSE(TDownloadController::GetLatestCatalog(TInternetServices{}, Server.url("/broken/Cat5.zip"),
                                                       Dest.path() + "/", modified));
    EXPECT_EQ(Dest.read("Cat5.xml"), "<Catalog/>");

    // Without an answer to the time query the time is now.
    modified = 0;
    EXPECT_FALSE(TDownloadController::GetLatestCatalog(TInternetServices{}, Server.url("/missing.zip"),
                                                       Dest.path() + "/", modified));
    // When TDateTime counts days, 1.0/24/60 is one minute, so the time must be within a minute of
    // now.
    EXPECT_LT(std::abs(modified - DateTimeScale::now()), 1.0 / 24 / 60);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();

    // A file of the catalogue's name that is no catalogue is the user's: it is kept as it is, and the
    // catalogue takes its place.
    Dest.write("Cat5.xml", "my own notes");
    ASSERT_TRUE(TDownloadController::GetLatestCatalog(TInternetServices{}, Server.url("/Cat5.zip"), Dest.path() + "/",
                                                      modified));
    EXPECT_EQ(Dest.read("Cat5.xml"), "<Catalog/>");
    // The user's file is set aside under the next free name, Cat5 (1).xml.
    EXPECT_EQ(Dest.read("Cat5 (1).xml"), "my own notes");
}

// The catalogue's archive is never taken past its own bound, and a catalogue in it that declares
// more than any catalogue holds is refused before anything is written or set aside: the user's file
// of the catalogue's name keeps its name, the old catalogue stays.
TEST_F(DownloadController, LatestCatalogRefusesAnArchiveOrACatalogueLargerThanAny) {
    // An archive holding padding of MaxArchiveBytes is larger than the archive bound allows.
    const QByteArray padding(CatalogFile::MaxArchiveBytes, 'x');
    Server.serveFile("/large/Cat5.zip", storedEntriesPackage(1, padding, false));
    TempFolder packages;
    // This archive's Cat5.xml declares MaxBytes + 1 as its size, one past the catalogue bound,
    // while its real content is small.
    ASSERT_TRUE(writeUnderstatedPackage(packages.file("huge.zip"), "Cat5.xml", "<Catalog/>",
                                        quint32(CatalogFile::MaxBytes + 1)));
    Server.serveFile("/huge/Cat5.zip", packages.read("huge.zip"));
    ASSERT_TRUE(writePackage(packages.file("fits.zip"), {{"Cat5.xml", "<Catalog/>"}}));
    Server.serveFile("/fits/Cat5.zip", packages.read("fits.zip"));

    // Each refusal is tried with an older catalogue and with a user's file in place; both must
    // stay unchanged and nothing may be left over.
    for (const QString& held :
         {QStringLiteral("<Catalog><Version>old</Version></Catalog>"), QStringLiteral("my own notes")}) {
        SCOPED_TRACE(held.toStdString());
        Dest.write("Cat5.xml", held.toUtf8());
        TDateTime modified = 0;
        EXPECT_FALSE(TDownloadController::GetLatestCatalog(TInternetServices{}, Server.url("/large/Cat5.zip"),
                                                           Dest.path() + "/", modified));
        EXPECT_FALSE(TDownloadController::GetLatestCatalog(TInternetServices{}, Server.url("/huge/Cat5.zip"),
                                                           Dest.path() + "/", modified));
        EXPECT_EQ(Dest.read("Cat5.xml"), held.toUtf8());
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    }
    // Within both bounds the catalogue arrives.
    TDateTime modified = 0;
    EXPECT_TRUE(TDownloadController::GetLatestCatalog(TInternetServices{}, Server.url("/fits/Cat5.zip"),
                                                      Dest.path() + "/", modified));
    EXPECT_EQ(Dest.read("Cat5.xml"), "<Catalog/>");
}
