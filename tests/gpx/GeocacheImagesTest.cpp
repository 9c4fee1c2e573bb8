// Geocache pictures: references in descriptions, downloads, checks and fitting, and the manager's
// preparation, installation and removal of picture folders.
#include "GpxDeviceFixture.h"
#include "PictureFactory.h"
#include "QtPrinters.h"
#include "device/drives/URemovableDriveFileOperation.h"
#include "gpx/manager/UGpxManager.h"
#include "gpx/model/UDownloadImage.h"
#include "gpx/model/UHTMLParsing.h"
#include "gpx/model/UImageConverter.h"
#include "platform/WinErrors.h"
#include "support/LoopbackHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <gtest/gtest.h>

namespace {

// Lists every file below the folder as a path relative to it, such as "GC1/1desc/001.png". Hidden
// and system files count, and hidden subfolders are walked. A missing or empty folder gives an
// empty list.
QStringList filesBelow(const QString& folder) {
    QStringList found;
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        found << name;
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        for (const QString& name : filesBelow(folder + "/" + sub))
            found << sub + "/" + name;
    // The sort runs after the nested names are added, so the whole relative paths are ordered and
    // the tests can compare against fixed lists whatever order the file system reports.
    found.sort();
    return found;
}

// Answers Aborted from the given call on (0: never), and counts the calls.
class TAbortingProgress : public IProgress {
public:
    explicit TAbortingProgress(int AbortAt = 0) : FAbortAt(AbortAt) {}
    // Each call is recorded, so the size of Percents is also the number of calls made so far.
    void SetProgress(uint8_t PercentDone, bool& Aborted) override {
        Percents.push_back(PercentDone);
        // With AbortAt 3, calls one and two answer false and call three answers true, as does
        // every later call. With 0 the first test fails, so it never aborts.
        Aborted = FAbortAt > 0 && int(Percents.size()) >= FAbortAt;
    }
    void NextPartition() override {}
    std::vector<int> Percents;

private:
    int FAbortAt;
};

// Keeps every info text it is given. Its fixed "Prefix: " lets a test check that texts built on
// GetInfoText start with that prefix.
class TRecordingInfo : public IProgressInfo {
public:
    void SetInfoText(const QString& ProgressInfo, bool) override { Texts << ProgressInfo; }
    QString GetInfoText() const override { return QStringLiteral("Prefix: "); }
    void SetErrorText(const QString&) override {}
    QStringList Texts;
};

// Empties the download folder so that every test starts without pictures of another.
void clearDownloads() {
    const QString folder = TDownloadImage::DownloadFolder();
    // For an empty path QDir means the current directory. The assert stops the test before
    // removeRecursively could empty the working directory.
    ASSERT_FALSE(folder.isEmpty());
    QDir(folder).removeRecursively();
}

TEST(GeocacheImages, PictureReferencesOfDescriptions) {
    const struct {
        const char* Html;
        QStringList Found;
    } cases[] = {
        {"<IMG SRC=\"http://x.org/a.JPG\">", {"http://x.org/a.JPG"}},
        {"<img alt=\"no source\"><img src=\"https://x.org/b.png\">", {"https://x.org/b.png"}},
        {"<p><img src=\"www.x.org/c.gif\"></p><img src=\"http://x.org/d.jpeg\">",
         {"www.x.org/c.gif", "http://x.org/d.jpeg"}},
        // Not a web address, a blank inside, or no picture extension: dropped.
        {"<img src=\"ftp://x.org/e.jpg\"><img src=\"/local/f.jpg\"><img src=\"http://x.org/g h.jpg\">", {}},
        {"<img src=\"http://x.org/page.html\"><img src=\"HTTP://x.org/i.jpg\"><img src=\" http://x.org/j.jpg\">", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::unique_ptr<TDownloadImage>> images;
        // One TDownloadImage is appended per kept reference, and its URL() gives back the
        // reference.
        TGeocacheWayPoint::CollectImageReferences(QString::fromUtf8(c.Html), &images);
        QStringList urls;
        for (const auto& image : images)
            urls << image->URL();
        EXPECT_EQ(urls, c.Found) << c.Html;
    }
}

// If the parser recursed once per open tag, a hundred thousand nested tags would overflow the
// stack. The single picture at the bottom must still be found.
TEST(GeocacheImages, ADescriptionNestedAHundredThousandDeepIsWalkedWithoutRecursion) {
    QString html;
    // This reserves room for 300,000 characters of "<b>" plus the img tag, so building the string
    // does not reallocate again and again.
    html.reserve(600'000);
    for (int i = 0; i < 100'000; ++i)
        html += "<b>";
    html += "<img src=\"http://x.org/deep.jpg\">";
    QStringList references;
    THTMLParser::ParseImages(html, references);
    EXPECT_EQ(references, QStringList{"http://x.org/deep.jpg"});
}

class PictureDownloads : public ::testing::Test {
protected:
    // Downloads are cleared first, so the folder checks see only this test's files. The paths
    // cover a valid 20x10 JPEG, a 404 with an HTML body, a redirect to a file URL, and a body one
    // byte over MaxDownloadBytes.
    void SetUp() override {
        clearDownloads();
        Server.serveFile("/pics/a.jpg", PictureFactory::encoded("jpeg", 20, 10), "image/jpeg");
        Server.serveStatus("/pics/missing.jpg", 404, "<html>not here</html>");
        // The redirect leads away from the web to a local file URL and must be refused.
        Server.serveRedirect("/pics/elsewhere.jpg", 302, "file:///etc/passwd");
        Server.serveGenerated("/pics/huge.jpg", TDownloadImage::MaxDownloadBytes + 1);
    }
    LoopbackHttpServer Server;
};

TEST_F(PictureDownloads, OutcomesAndWhatIsLeftInTheDownloadFolder) {
    const QString folder = TDownloadImage::DownloadFolder();
    const struct {
        const char* Path;
        int Code;
    } cases[] = {
        {"/pics/missing.jpg", 404},
        {"/pics/elsewhere.jpg", -1}, // refused, whatever the code
        {"/pics/huge.jpg", WinError::FileTooLarge},
    };
    for (const auto& c : cases) {
        TDownloadImage image(Server.url(c.Path));
        const int rc = image.Download(TInternetServices{}, nullptr);
        if (c.Code >= 0) {
            EXPECT_EQ(rc, c.Code) << c.Path;
        }
        EXPECT_NE(rc, 0) << c.Path;
        // Each failure clears the local path and leaves nothing in the download folder, not even a
        // partial file.
        EXPECT_TRUE(image.LocalPath().isEmpty()) << c.Path;
        EXPECT_EQ(filesBelow(folder), QStringList{}) << c.Path;
    }
    // The same name twice: the second is numbered.
    TDownloadImage first(Server.url("/pics/a.jpg")), second(" " + Server.url("/pics/a.jpg") + " ");
    ASSERT_EQ(first.Download(TInternetServices{}, nullptr), 0);
    ASSERT_EQ(second.Download(TInternetServices{}, nullptr), 0);
    EXPECT_EQ(first.LocalPath(), folder + "a.jpg");
    EXPECT_EQ(second.LocalPath(), folder + "a(1).jpg");
    // The size matches the served bytes exactly, so a plain download stores the file unchanged.
    EXPECT_EQ(QFile(second.LocalPath()).size(), PictureFactory::encoded("jpeg", 20, 10).size());
    // Deleting removes the file and clears LocalPath, and the first download stays untouched.
    second.DeleteLocalFile();
    EXPECT_TRUE(second.LocalPath().isEmpty());
    EXPECT_EQ(filesBelow(folder), QStringList{"a.jpg"});
}

// A last path segment that is empty, "." or "..", and an empty URL, all give InvalidData. The
// empty request log shows this happens before any connection is made.
TEST_F(PictureDownloads, NamesThatAreNoPlainNamesAreNeverFetched) {
    for (const QString& path : {QStringLiteral("/pics/"), QStringLiteral("/pics/.."), QStringLiteral("/pics/.")}) {
        TDownloadImage image(Server.url(path));
        EXPECT_EQ(image.Download(TInternetServices{}, nullptr), WinError::InvalidData) << path.toStdString();
    }
    EXPECT_EQ(TDownloadImage("").Download(TInternetServices{}, nullptr), WinError::InvalidData);
    EXPECT_TRUE(Server.requests().empty());
}

TEST_F(PictureDownloads, CancelStopsAStalledTransferAtOnce) {
    // The server sends "head", then waits 30 seconds before "tail". Only the progress sink can end
    // the download sooner.
    Server.serveStalled("/pics/stalled.jpg", "head", std::chrono::seconds(30), "tail");
    // The sink is asked while nothing arrives; its third answer cancels.
    TAbortingProgress cancel(3);
    QElapsedTimer clock;
    clock.start();
    TDownloadImage image(Server.url("/pics/stalled.jpg"));
    EXPECT_EQ(image.Download(TInternetServices{}, &cancel), WinError::Cancelled);
    // Finishing well under the 30-second stall shows the cancel is acted on while no bytes arrive,
    // not after the transfer resumes.
    EXPECT_LT(clock.elapsed(), 15'000);
    EXPECT_TRUE(image.LocalPath().isEmpty());
    EXPECT_EQ(filesBelow(TDownloadImage::DownloadFolder()), QStringList{});
}

// Each size is fitted into a 240x320 box and never enlarged. For example, 1024x768 scales by
// 240/1024 to 240x180, while 100x80 stays as it is.
TEST(ImageConverter, FittedSizesKeepTheProportions) {
    const struct {
        int W, H, FitW, FitH;
    } cases[] = {
        {1024, 768, 240, 180},
        {600, 1200, 160, 320},
        {240, 320, 240, 320},
        {100, 80, 100, 80},
        {800, 600, 240, 180},
        {300, 300, 240, 240},
        // Portrait whose width would be too wide at full height: the width decides.
        {330, 400, 240, 291},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TImageConverter::FittedSize(c.W, c.H, 240, 320), QSize(c.FitW, c.FitH)) << c.W << "x" << c.H;
}

// One downloaded file through LoadImage, FixImageExtension and PrepareGeocacheImage.
TEST(ImageConverter, PreparationOfDownloadedPictures) {
    // clearDownloads removes the folder itself, so it is made again before the test writes files
    // straight into it.
    clearDownloads();
    const QString folder = TDownloadImage::DownloadFolder();
    QDir().mkpath(folder);
    // This 640x480 JPEG only serves to make the truncated case, its first 300 bytes.
    const QByteArray jpeg = PictureFactory::encoded("jpeg", 640, 480);
    const struct {
        const char* Name;
        QByteArray Bytes;
        bool Prepared;
        const char* Extension; // of the prepared file
        QSize Size;
        const char* Format; // as the prepared file reads
    } cases[] = {
        {"png-named.jpg", PictureFactory::encoded("png", 100, 80), true, ".png", {100, 80}, "png"},
        {"small.gif", PictureFactory::gif(100, 80), true, ".jpg", {100, 80}, "jpeg"},
        {"large.gif", PictureFactory::gif(800, 600), true, ".jpg", {240, 180}, "jpeg"},
        {"wide.jpg", PictureFactory::encoded("jpeg", 1024, 768), true, ".jpg", {240, 180}, "jpeg"},
        {"tall.jpeg", PictureFactory::encoded("jpeg", 600, 1200), true, ".jpg", {160, 320}, "jpeg"},
        {"wide.png", PictureFactory::encoded("png", 1024, 768), true, ".png", {240, 180}, "png"},
        {"square.bmp", PictureFactory::encoded("bmp", 300, 300), true, ".jpg", {240, 240}, "jpeg"},
        {"error-page.jpg", "<html><body>404 Not Found</body></html>", false, "", {}, ""},
        {"bomb.png", PictureFactory::pngHeader(60000, 60000), false, "", {}, ""},
        // Decodable by Qt, but wider than a picture may be.
        {"strip.png", PictureFactory::encoded("png", 9000, 10), false, "", {}, ""},
        {"truncated.jpg", jpeg.left(300), false, "", {}, ""},
        // Kinds Qt could decode but the device never gets: no decoder but the four is ever used.
        {"icon.bmp", PictureFactory::encoded("ico", 32, 32), false, "", {}, ""},
        {"vector.png", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>", false, "", {}, ""},
    };
    // The icon is one Qt itself would read.
    ASSERT_FALSE(QImage::fromData(PictureFactory::encoded("ico", 32, 32)).isNull());
    for (const auto& c : cases) {
        const QString local = folder + c.Name;
        QFile file(local);
        // Both the open and a full write are asserted, so a short write cannot pass as a bad
        // picture.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(c.Bytes) == c.Bytes.size());
        file.close();
        TDownloadImage image("http://x.org/" + QString(c.Name));
        // Setting the local path by hand puts the file where a finished download would be, so no
        // server is needed.
        image.SetLocalPath(local);
        // Loading, fixing the extension, then preparing is the order under test. FixImageExtension
        // may rename the file before PrepareGeocacheImage converts or fits it.
        std::unique_ptr<TPicture> picture = TImageConverter::LoadImage(local);
        TGpxManager::FixImageExtension(&image, picture.get());
        const bool prepared = TGpxManager::PrepareGeocacheImage(&image, picture.get());
        EXPECT_EQ(prepared, c.Prepared) << c.Name;
        if (prepared) {
            // Checking both the extension and the format QImageReader detects shows the name
            // matches the content after preparation.
            EXPECT_EQ(TImageConverter::ExtensionOfName(image.LocalPath(), false), c.Extension) << c.Name;
            QImageReader reader(image.LocalPath());
            EXPECT_EQ(reader.format(), QByteArray(c.Format)) << c.Name;
            EXPECT_EQ(reader.size(), c.Size) << c.Name;
        }
        // Whatever came of it, one file is left for the caller to place or delete.
        image.DeleteLocalFile();
        EXPECT_EQ(filesBelow(folder), QStringList{}) << c.Name;
    }
}

// A GPX file with geocaches whose pictures the loopback server serves.
class GeocachePictures : public GpxDeviceFixture {
protected:
    // Downloads are cleared after the device fixture is set up. The served pictures are a 50x40
    // PNG, a 480x640 portrait JPEG and a 404.
    void SetUp() override {
        GpxDeviceFixture::SetUp();
        clearDownloads();
        Server.serveFile("/p/ok.png", PictureFactory::encoded("png", 50, 40), "image/png");
        Server.serveFile("/p/big.jpg", PictureFactory::encoded("jpeg", 480, 640), "image/jpeg");
        Server.serveStatus("/p/gone.jpg", 404);
    }
    // Geocaches as (name, picture paths on the server).
    QString writeGpx(const QString& name, const std::vector<std::pair<QString, QStringList>>& geocaches) {
        QByteArray gpx = "<gpx xmlns:groundspeak=\"http://www.groundspeak.com/cache/1/0\">";
        for (const auto& [cache, pictures] : geocaches) {
            QString html;
            for (const QString& picture : pictures)
                html += "<img src=\"" + Server.url(picture) + "\">";
            // The picture tags are escaped, so they sit in the long description as text. The
            // loader reads them back as HTML when it looks for references.
            gpx += "<wpt lat=\"47\" lon=\"11\"><name>" + cache.toHtmlEscaped().toUtf8() +
                   "</name><sym>Geocache</sym><groundspeak:cache><groundspeak:name>" + cache.toUtf8() +
                   "</groundspeak:name><groundspeak:long_description>" + html.toHtmlEscaped().toUtf8() +
                   "</groundspeak:long_description></groundspeak:cache></wpt>";
        }
        // Root.write returns the path of the written file below "pc/", and load takes that path.
        return Root.write("pc/" + name, gpx + "</gpx>");
    }
    std::unique_ptr<TGpxFile> load(const QString& path) {
        auto file = std::make_unique<TGpxFile>();
        // EXPECT instead of ASSERT, so the file is returned even when loading fails and the test
        // reports its own checks as well.
        EXPECT_TRUE(file->LoadFromGpxFile(path)) << path.toStdString();
        return file;
    }

    LoopbackHttpServer Server;
    TGpxManager Manager{Device, nullptr, TInternetServices{}};
};

TEST_F(GeocachePictures, PopulateNumbersPerGeocacheAndInstallMovesTheTreeOntoTheDevice) {
    auto file = load(writeGpx("walk.gpx", {{"GC1", {"/p/ok.png", "/p/big.jpg", "/p/ok.png"}},
                                           {"GC2", {"/p/big.jpg", "/p/ok.png", "/p/ok.png"}}}));
    const std::vector<TGpxFile*> files{file.get()};
    TAbortingProgress progress;
    TRecordingInfo info;
    int missing = -1;
    QStringList faulty;
    // Each geocache's three references yield two numbered files here, numbered from 001 per
    // geocache in reference order. The tree is temp/<GPX base name>/<geocache>/1desc/NNN.<ext>.
    EXPECT_EQ(Manager.PopulateGeocacheImages(&files, 2, &info, &progress, missing, &faulty), 0);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(faulty, QStringList{});
    const QString temp = TGpxManager::GetImageTempPath(file.get());
    EXPECT_EQ(temp, TGpxManager::GetImageTempBasePath() + "walk/");
    EXPECT_EQ(filesBelow(temp),
              (QStringList{"GC1/1desc/001.png", "GC1/1desc/002.jpg", "GC2/1desc/001.jpg", "GC2/1desc/002.png"}));
    // The 480x640 portrait is fitted into the 240x320 box, which it matches exactly at half size.
    EXPECT_EQ(QImageReader(temp + "GC1/1desc/002.jpg").size(), QSize(240, 320));
    ASSERT_EQ(info.Texts.size(), 4);
    EXPECT_TRUE(info.Texts[3].startsWith("Prefix: ")) << info.Texts[3].toStdString();
    EXPECT_FALSE(progress.Percents.empty());

    // Installing moves the tree below the flash import folder named after the GPX file and removes
    // the temporary folder.
    EXPECT_EQ(Manager.InstallGeocacheImages(file.get(), temp, nullptr, Device.Flash), 0);
    EXPECT_EQ(filesBelow(flashImport("walk")),
              (QStringList{"GC1/1desc/001.png", "GC1/1desc/002.jpg", "GC2/1desc/001.jpg", "GC2/1desc/002.png"}));
    EXPECT_FALSE(QFileInfo::exists(temp));
}

TEST_F(GeocachePictures, FailedPicturesTakeNoNumberAndListTheirGeocaches) {
    auto file = load(writeGpx(
        "mixed.gpx",
        {{"GC1", {"/p/ok.png", "/p/gone.jpg", "/p/ok.png"}}, {"../up", {"/p/ok.png"}}, {"GC3", {"/p/ok.png"}}}));
    const std::vector<TGpxFile*> files{file.get()};
    int missing = -1;
    QStringList faulty;
    // Missing is 2: gone.jpg, and the one picture of "../up". The failed picture takes no number,
    // so GC1's two PNGs are 001 and 002, and faulty lists each affected geocache once, in file
    // order.
    EXPECT_EQ(Manager.PopulateGeocacheImages(&files, -1, nullptr, nullptr, missing, &faulty), 9002);
    EXPECT_EQ(missing, 2);
    EXPECT_EQ(faulty, (QStringList{"GC1", "../up"}));
    // The geocache whose name is no plain name gets no folder and asked for nothing.
    EXPECT_EQ(filesBelow(TGpxManager::GetImageTempBasePath()),
              (QStringList{"mixed/GC1/1desc/001.png", "mixed/GC1/1desc/002.png", "mixed/GC3/1desc/001.png"}));
}

TEST_F(GeocachePictures, CancelAnswers1223AndAFileNamedLikeNoFolderGetsNoPictures) {
    auto file = load(writeGpx("walk.gpx", {{"GC1", {"/p/ok.png", "/p/ok.png", "/p/ok.png"}}}));
    const std::vector<TGpxFile*> files{file.get()};
    int missing = -1;
    QStringList faulty;
    // The fourth progress call cancels. Only one request for ok.png proves no later picture is
    // fetched after the cancel.
    TAbortingProgress cancel(4); // file, geocache, first picture, then the second's step
    EXPECT_EQ(Manager.PopulateGeocacheImages(&files, -1, nullptr, &cancel, missing, &faulty), WinError::Cancelled);
    EXPECT_EQ(Server.requestsFor("/p/ok.png").size(), 1u);

    // "..gpx" has the base name ".": no temporary folder, no pictures, the geocache listed.
    auto dotted = load(writeGpx("..gpx", {{"GC9", {"/p/ok.png"}}}));
    // The base name "." gives no temporary path, so nothing may be written for this file.
    EXPECT_EQ(TGpxManager::GetImageTempPath(dotted.get()), "");
    const std::vector<TGpxFile*> both{dotted.get()};
    faulty.clear();
    EXPECT_EQ(Manager.PopulateGeocacheImages(&both, -1, nullptr, nullptr, missing, &faulty), 9002);
    EXPECT_EQ(faulty, QStringList{"GC9"});
    // Installing a file that has no valid picture folder name is refused with InvalidData.
    EXPECT_EQ(Manager.InstallGeocacheImages(dotted.get(), TGpxManager::GetImageTempBasePath(), nullptr, Device.Flash),
              WinError::InvalidData);
    // Deleting its temporary pictures leaves the download folder and the others alone.
    QFile other(TGpxManager::GetImageTempBasePath() + "keep.jpg");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    // Only this file's temporary pictures may go. keep.jpg directly in the base path must survive.
    Manager.DeleteTempImageFiles(&both);
    EXPECT_TRUE(QFileInfo::exists(TGpxManager::GetImageTempBasePath() + "keep.jpg"));
}

TEST_F(GeocachePictures, CancelReachesAStalledPictureAtOnce) {
    Server.serveStalled("/p/stalled.jpg", "head", std::chrono::seconds(30), "tail");
    auto file = load(writeGpx("slow.gpx", {{"GC1", {"/p/stalled.jpg", "/p/ok.png"}}}));
    const std::vector<TGpxFile*> files{file.get()};
    int missing = -1;
    QStringList faulty;
    // File, geocache and picture steps pass; the window's Cancel comes while the transfer stalls.
    TAbortingProgress cancel(6);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Manager.PopulateGeocacheImages(&files, -1, nullptr, &cancel, missing, &faulty), WinError::Cancelled);
    EXPECT_LT(clock.elapsed(), 15'000);
    EXPECT_TRUE(Server.requestsFor("/p/ok.png").empty());
    EXPECT_EQ(filesBelow(TGpxManager::GetImageTempBasePath()), QStringList{});
}

TEST_F(GeocachePictures, InstallKeepsPlacesBelowTheSourceAndUnmovedPictures) {
    // The GPX file "caches.gpx" has a folder of the same name above its pictures.
    const QString source = Root.file("caches/x/");
    Root.write("caches/x/GC1/1desc/001.jpg", "one");
    Root.write("caches/x/GC1/1desc/002.jpg", "two");
    Root.write("caches/x/GC2/1desc/001.jpg", "three");
    auto file = load(Root.write("pc/caches.gpx", "<gpx/>"));
    // A folder in the way of one picture: that one stays where it is.
    QDir().mkpath(flashImport("caches/GC2/1desc/001.jpg/occupied"));
    TAbortingProgress progress;
    EXPECT_NE(Manager.InstallGeocacheImages(file.get(), source, &progress, Device.Flash), 0);
    // One step per file of three, in whole percents: 1/3 gives 33, 2/3 gives 66, and the last
    // gives 100.
    EXPECT_EQ(progress.Percents, (std::vector<int>{33, 66, 100}));
    EXPECT_EQ(Root.read("flash/GPX/caches/GC1/1desc/001.jpg"), "one");
    EXPECT_EQ(Root.read("flash/GPX/caches/GC1/1desc/002.jpg"), "two");
    // Moved pictures leave the source, and the blocked one stays. The target folder takes the GPX
    // base name "caches", not the source folder name "x".
    EXPECT_EQ(filesBelow(source), QStringList{"GC2/1desc/001.jpg"});

    // Onto the card once the way is free: everything moved, the source goes.
    EXPECT_EQ(Manager.InstallGeocacheImages(file.get(), source, nullptr, Device.Card), 0);
    EXPECT_EQ(Root.read("card/GPX/caches/GC2/1desc/001.jpg"), "three");
    // With every picture moved, the now empty source folder is removed too.
    EXPECT_FALSE(QFileInfo::exists(source));
    // A base path on no storage of the device has no import folder.
    EXPECT_EQ(Manager.InstallGeocacheImages(file.get(), source, nullptr, Root.file("pc/")), WinError::InvalidDrive);
}

TEST_F(GeocachePictures, DeletingAPictureFolderStaysInsideTheGpxFolders) {
    TempFolder outside;
    outside.write("precious.jpg", "keep");
    Root.write("flash/GPX/walk.gpx", "<gpx/>");
    Root.write("flash/GPX/walk/GC1/1desc/001.jpg", "1");
    Root.write("flash/GPX/walk/GC2/1desc/001.jpg", "2");
    // The links point outside the device. Deleting the folder must remove the links themselves and
    // never follow them to the file or folder they point at.
    ASSERT_TRUE(QFile::link(outside.file("precious.jpg"), flashImport("walk/GC1/link.jpg")));
    ASSERT_TRUE(QFile::link(outside.path(), flashImport("walk/GC2/linked-folder")));
    TAbortingProgress progress;
    EXPECT_EQ(Manager.DeleteGeocacheImageFolder(flashImport("walk.gpx"), Device.Flash, &progress), 0);
    EXPECT_FALSE(QFileInfo::exists(flashImport("walk")));
    EXPECT_TRUE(QFileInfo::exists(flashImport("walk.gpx")));
    EXPECT_EQ(outside.read("precious.jpg"), "keep");
    EXPECT_FALSE(progress.Percents.empty());

    // A hidden file keeps the folder: 9003, the GPX folder itself untouched.
    Root.write("flash/GPX/walk/GC1/1desc/001.jpg", "1");
    Root.write("flash/GPX/walk/GC1/.hidden", "h");
    // The visible picture is still deleted, and only the hidden file is left, but the result is
    // 9003 and the folder remains.
    EXPECT_EQ(Manager.DeleteGeocacheImageFolder(flashImport("walk.gpx"), Device.Flash, nullptr), 9003);
    EXPECT_EQ(filesBelow(flashImport("walk")), QStringList{"GC1/.hidden"});

    // Folders outside the device's GPX folders are not the manager's to delete.
    Root.write("pc/walk/GC1/1desc/001.jpg", "pc");
    // A GPX file on the PC, and "GPX.gpx", whose picture folder would be the device's GPX folder
    // itself, are both refused with AccessDenied.
    EXPECT_EQ(Manager.DeleteGeocacheImageFolder(Root.file("pc/walk.gpx"), Device.Flash, nullptr),
              WinError::AccessDenied);
    EXPECT_EQ(Manager.DeleteGeocacheImageFolder(Root.file("flash/GPX.gpx"), Device.Flash, nullptr),
              WinError::AccessDenied);
    EXPECT_EQ(Root.read("pc/walk/GC1/1desc/001.jpg"), "pc");
}

TEST_F(GeocachePictures, UninstallingAFileWithPicturesTakesItsPictureFolderFirst) {
    const QString gpx = writeGpx("walk.gpx", {{"GC1", {"/p/ok.png"}}});
    ASSERT_TRUE(QFile::copy(gpx, flashImport("walk.gpx")));
    Root.write("flash/GPX/walk/GC1/1desc/001.png", "1");
    Root.write("flash/GPX/walk/GC1/.hidden", "h");
    auto file = std::make_unique<TGpxFile>();
    ASSERT_TRUE(file->LoadFromGpxFile(flashImport("walk.gpx")));
    // The description's img reference is what makes the loaded file report geocache pictures.
    ASSERT_TRUE(file->HasGeocacheImages());
    TRemovableDriveFileOperation operation;
    // The folder cannot go (a hidden file): the GPX file stays.
    EXPECT_EQ(Manager.UninstallFile(file.get(), aoPNDFlash, nullptr, Device.Flash, &operation), 9003);
    EXPECT_TRUE(QFileInfo::exists(flashImport("walk.gpx")));
    QFile::remove(flashImport("walk/GC1/.hidden"));
    EXPECT_EQ(Manager.UninstallFile(file.get(), aoPNDFlash, nullptr, Device.Flash, &operation), 0);
    EXPECT_FALSE(QFileInfo::exists(flashImport("walk.gpx")));
    EXPECT_FALSE(QFileInfo::exists(flashImport("walk")));
    // After a full uninstall, the GPX import folder that held both is still there.
    EXPECT_TRUE(QFileInfo::exists(flashImport("")));
}

} // namespace
