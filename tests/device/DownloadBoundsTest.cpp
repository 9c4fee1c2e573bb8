// Downloads of packages and of the catalogue end and stay within their caps whatever the server
// does, leave nothing behind, and downloads of one name at the same time keep apart.
#include "QtPrinters.h"
#include "SimDrives.h"
#include "device/catalog/UCatalogItems.h"
#include "device/install/UControllers.h"
#include "device/jobs/UItemDownload.h"
#include "platform/UShellFolders.h"
#include "platform/WinErrors.h"
#include "support/LoopbackHttpServer.h"
#include "support/MisbehavingHttpServer.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using B = TServerBehaviour;

constexpr std::chrono::milliseconds Watchdog = 20s;
// The catalogue's size of the package, and the free space the catalogue's download may fill.
constexpr int64_t PackageSize = 100 * 1024;
constexpr int64_t FreeSpace = 512 * 1024;

const QString Timeout = QString::number(WinError::Timeout);
const QString TooLarge = QString::number(WinError::FileTooLarge);

class DownloadBounds : public ::testing::Test {
protected:
    // Everything in the target folder and the private temporary folder.
    QStringList leftOver() const {
        QStringList all = QDir(Dest.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& f : QDir(SpecialFolders::privateTempDir()).entryList(QDir::Files | QDir::Hidden))
            all << "temp/" + f;
        return all;
    }

    TempFolder Dest;
};

} // namespace

TEST_F(DownloadBounds, PackagesAndTheCatalogueEndWithTheirCodeAndLeaveNothing) {
    TInternetServices net;
    net.Limits = ShortTestLimits();
    const struct {
        const char* Name;
        std::function<QString(const QString& URL, const QString& Dest)> Run;
    } kinds[] = {
        // A package job or a firmware package in the foreground: its sink never cancels here. The
        // file system's free space is far above the bodies, so the announced size alone caps it.
        {"package",
         [&net](const QString& URL, const QString& Dest) {
             TMapItem item("PKG_1");
             item.GenericItemVersion()->SetSize(PackageSize);
             item.SetDownloadURL(URL);
             TRecordingProgress sink;
             return QString::number(DownloadItemPackage(net, &item, Dest, &sink));
         }},
        // The catalogue archive: no size of its own, only the free space caps it.
        {"catalogue archive",
         [&net](const QString& URL, const QString&) {
             TRecordingProgress sink;
             return QString::number(TDownloadController::GetInternetFileOverTempDir(
                 net, URL, SpecialFolders::privateTempDir(), "Cat5.zip", &sink, {}, 0,
                 [](const QString&) { return FreeSpace; }));
         }},
    };
    const B behaviours[] = {B::Silent,      B::TrickleHeaders,      B::TrickleBody,
                            B::EndlessBody, B::LongerThanAnnounced, B::AnnouncedTooLarge};
    const QStringList expected = {Timeout, Timeout, Timeout, TooLarge, TooLarge, TooLarge};
    // Above both caps (the package's is its size with a margin of a tenth and a MiB).
    const int64_t larger = 2 * 1024 * 1024;
    ASSERT_LT(TDownloadController::AnnouncedSizeCap(PackageSize), larger);
    for (const auto& kind : kinds) {
        for (size_t b = 0; b < std::size(behaviours); ++b) {
            const B behaviour = behaviours[b];
            auto server = std::make_unique<MisbehavingHttpServer>(
                behaviour, behaviour == B::AnnouncedTooLarge ? int64_t(1) << 40 : larger);
            const QString url = server->url("/PKG_1.zip");
            const QString dest = Dest.path() + "/";
            const TBoundedRun run = RunBounded([&] { return kind.Run(url, dest); }, server, Watchdog);
            const std::string what = std::string(kind.Name) + " / " + behaviourName(behaviour);
            EXPECT_TRUE(run.Ended) << what << ": still running after " << Watchdog.count() << " ms";
            EXPECT_EQ(run.Result.toStdString(), expected.value(qsizetype(b)).toStdString()) << what;
            EXPECT_EQ(leftOver(), QStringList()) << what << ": nothing left on disk";
            std::printf("[ table ] %-28s %-30s %-10s %6lld ms\n", kind.Name, behaviourName(behaviour),
                        qPrintable(run.Result), static_cast<long long>(run.Took.count()));
        }
    }
}

TEST_F(DownloadBounds, CapsComeFromTheAnnouncedSizeAndTheFreeSpace) {
    EXPECT_EQ(TDownloadController::AnnouncedSizeCap(0), 0) << "unknown size: no cap of its own";
    EXPECT_EQ(TDownloadController::AnnouncedSizeCap(10 * 1024 * 1024), 11 * 1024 * 1024 + 1024 * 1024);

    // A package as large as the catalogue says arrives; a free space below its size refuses it.
    LoopbackHttpServer server;
    const QByteArray body(PackageSize, 'p');
    server.serveFile("/exact.bin", body);
    TRecordingProgress sink;
    const QString dest = Dest.path() + "/";
    EXPECT_EQ(TDownloadController::GetInternetFileOverTempDir(
                  TInternetServices{}, server.url("/exact.bin"), dest, "a.bin", &sink, {},
                  TDownloadController::AnnouncedSizeCap(PackageSize), [](const QString&) { return FreeSpace; }),
              0);
    EXPECT_EQ(Dest.read("a.bin"), body);
    EXPECT_EQ(TDownloadController::GetInternetFileOverTempDir(TInternetServices{}, server.url("/exact.bin"), dest,
                                                              "b.bin", &sink, {}, 0,
                                                              [](const QString&) { return PackageSize - 1; }),
              WinError::FileTooLarge);
    EXPECT_EQ(leftOver(), QStringList{"a.bin"});
}

// Two downloads of one file name in flight together (two jobs, or a job and the foreground): each
// gets its own body, whatever order they end in.
TEST_F(DownloadBounds, SameNamedDownloadsAtOnceKeepApart) {
    LoopbackHttpServer server;
    const QByteArray first(200000, '1');
    const QByteArray second(200000, '2');
    server.serveSlowly("/first.zip", first, 20000, 2ms);
    server.serveSlowly("/second.zip", second, 20000, 2ms);
    const TempFolder other;
    for (int round = 0; round < 10; ++round) {
        // Both are under way before either goes on. A download that ends without a block (it
        // failed) lets the other go on, so a failure shows as its code, never as a hang.
        struct Meeting {
            std::mutex Lock;
            std::condition_variable Changed;
            int Arrived = 0;
            int Ended = 0;
            void Mark(int& Count) {
                {
                    std::lock_guard guard(Lock);
                    ++Count;
                }
                Changed.notify_all();
            }
        } meet;
        const auto download = [&](const QString& Path, const QString& Folder, int& Code) {
            class Sink : public IProgress {
            public:
                explicit Sink(Meeting& Meet) : FMeet(Meet) {}
                void SetProgress(uint8_t, bool&) override {
                    if (FMet)
                        return;
                    FMet = true;
                    FMeet.Mark(FMeet.Arrived);
                    std::unique_lock guard(FMeet.Lock);
                    FMeet.Changed.wait_for(guard, TestPatience, [this] { return FMeet.Arrived + FMeet.Ended >= 2; });
                }
                void NextPartition() override {}

            private:
                Meeting& FMeet;
                bool FMet = false;
            } sink(meet);
            Code = TDownloadController::GetInternetFileOverTempDir(TInternetServices{}, server.url(Path), Folder + "/",
                                                                   "PKG.zip", &sink);
            meet.Mark(meet.Ended);
        };
        int a = -1;
        int b = -1;
        std::thread one([&] { download("/first.zip", Dest.path(), a); });
        std::thread two([&] { download("/second.zip", other.path(), b); });
        one.join();
        two.join();
        ASSERT_EQ(a, 0) << "round " << round;
        ASSERT_EQ(b, 0) << "round " << round;
        ASSERT_EQ(Dest.read("PKG.zip"), first) << "round " << round;
        ASSERT_EQ(other.read("PKG.zip"), second) << "round " << round;
    }
    EXPECT_EQ(leftOver(), QStringList{"PKG.zip"});
}
