// Every request ends and none grows past its cap: the client's requests against servers that
// stay silent, trickle, never end or send more than they may, with short bounds set by the test.
#include "InternetTestSupport.h"
#include "QtPrinters.h"
#include "support/MisbehavingHttpServer.h"
#include "support/TestEnvironment.h"

#include "foundation/UInternetInterface.h"
#include "platform/WinErrors.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using B = TServerBehaviour;

// A request still running after this is stuck (the bounds here are one and two seconds).
constexpr std::chrono::milliseconds Watchdog = 20s;
constexpr int64_t FileCap = 512 * 1024;

QStringList leftOver(const TempFolder& Folder) {
    return QDir(Folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

struct TKind {
    const char* Name;
    // Runs the request against the address; its outcome as text.
    std::function<QString(const TInternetServices& Net, const QString& URL, const TempFolder& Folder)> Run;
    // The outcome for each behaviour, in the order of the enumeration.
    QStringList Expected;
};

QString code(int Code) {
    return QString::number(Code);
}

const QString Timeout = code(WinError::Timeout);
const QString TooLarge = code(WinError::FileTooLarge);

const TKind Kinds[] = {
    // The update information, like every request without a progress sink.
    {"small document without sink",
     [](const TInternetServices& Net, const QString& URL, const TempFolder&) {
         MemoryStream body;
         int error = -1;
         DownloadStreamFromURL(Net, URL, &body, nullptr, error);
         EXPECT_LE(body.bytes().size(), Net.Limits.SmallDocumentMaxBytes);
         return code(error);
     },
     {Timeout, Timeout, Timeout, TooLarge, TooLarge, TooLarge}},
    // A HEAD never reads a body: the body kinds answer at once.
    {"existence check",
     [](const TInternetServices& Net, const QString& URL, const TempFolder&) {
         return QString(CheckURLExists(Net, URL) ? "exists" : "not found");
     },
     {"not found", "not found", "exists", "exists", "exists", "exists"}},
    // The map-report upload; its reply is read (and dropped) only up to the small-document cap.
    {"post and its reply",
     [](const TInternetServices& Net, const QString& URL, const TempFolder& Folder) {
         TMultiPartFormData form;
         form.AddFormField("report", "upload");
         form.AddFile("report", Folder.write("report.csv", "a;b\n"));
         TInternetInterface client(Net);
         return QString(client.PostData(URL, &form, nullptr) ? "posted" : "failed");
     },
     {"failed", "failed", "failed", "failed", "failed", "failed"}},
    // A picture or package fetched with a sink that never cancels: only the minimum speed and its
    // cap end it, and nothing is left.
    {"file with a sink",
     [](const TInternetServices& Net, const QString& URL, const TempFolder& Folder) {
         RecordingProgress sink;
         int error = -1;
         DownloadFileFromURL(Net, URL, Folder.file("picture.png"), &sink, error, {}, FileCap);
         EXPECT_EQ(leftOver(Folder), QStringList()) << "nothing left on disk";
         return code(error);
     },
     {Timeout, Timeout, Timeout, TooLarge, TooLarge, TooLarge}},
};

const B Behaviours[] = {B::Silent,      B::TrickleHeaders,      B::TrickleBody,
                        B::EndlessBody, B::LongerThanAnnounced, B::AnnouncedTooLarge};

} // namespace

TEST(RequestBounds, EveryKindEndsWithItsCodeWhateverTheServerDoes) {
    const TInternetServices net = SettingsInternet(ShortTestLimits());
    for (const TKind& kind : Kinds) {
        for (size_t b = 0; b < std::size(Behaviours); ++b) {
            const B behaviour = Behaviours[b];
            // More than every cap of the table; a terabyte for the announced length.
            const int64_t size = behaviour == B::AnnouncedTooLarge ? int64_t(1) << 40 : 2 * FileCap;
            auto server = std::make_unique<MisbehavingHttpServer>(behaviour, size);
            const QString url = server->url("/doc");
            const TempFolder folder;
            const TBoundedRun run = RunBounded([&] { return kind.Run(net, url, folder); }, server, Watchdog);
            const std::string what = std::string(kind.Name) + " / " + behaviourName(behaviour);
            EXPECT_TRUE(run.Ended) << what << ": still running after " << Watchdog.count() << " ms";
            EXPECT_EQ(run.Result.toStdString(), kind.Expected.value(qsizetype(b)).toStdString()) << what;
            if (server) {
                EXPECT_LE(server->bodyBytesSent(), 4 * FileCap) << what;
            }
            std::printf("[ table ] %-28s %-30s %-10s %6lld ms\n", kind.Name, behaviourName(behaviour),
                        qPrintable(run.Result), static_cast<long long>(run.Took.count()));
        }
    }
}

// Faster than the minimum speed but never done: a request without a sink meets its overall
// deadline, one with a sink goes on until its sink cancels.
TEST(RequestBounds, OnlyRequestsWithoutSinkHaveAnOverallDeadline) {
    TRequestLimits short_ = ShortTestLimits();
    short_.MinimumBytesPerSecond = 1;
    const TInternetServices net = SettingsInternet(short_);
    // One header line or one byte per 100 ms: far above one byte a second.
    for (const B behaviour : {B::TrickleHeaders, B::TrickleBody}) {
        auto server = std::make_unique<MisbehavingHttpServer>(behaviour);
        const QString url = server->url("/doc");
        const TBoundedRun bounded = RunBounded(
            [&] {
                MemoryStream body;
                int error = -1;
                DownloadStreamFromURL(net, url, &body, nullptr, error);
                return code(error);
            },
            server, Watchdog);
        EXPECT_TRUE(bounded.Ended) << behaviourName(behaviour);
        EXPECT_EQ(bounded.Result.toStdString(), Timeout.toStdString()) << behaviourName(behaviour);
    }
    // With a sink the body runs past the two-second deadline: 30 bytes come in three seconds.
    auto server = std::make_unique<MisbehavingHttpServer>(B::TrickleBody);
    const QString url = server->url("/doc");
    const TBoundedRun cancelled = RunBounded(
        [&] {
            MemoryStream body;
            RecordingProgress sink;
            sink.AbortWhen = [&body](size_t, uint8_t) { return body.bytes().size() >= 30; };
            int error = -1;
            DownloadStreamFromURL(net, url, &body, &sink, error);
            return code(error);
        },
        server, Watchdog);
    EXPECT_TRUE(cancelled.Ended);
    EXPECT_EQ(cancelled.Result.toStdString(), code(WinError::Cancelled).toStdString());
}
