// Downloads with TInternetInterface::GetData against the loopback server: result codes, bodies,
// progress, cancellation, time-outs and the connection-failed notice.
#include "InternetTestSupport.h"
#include "support/LoopbackHttpServer.h"

#include "foundation/UInternetInterface.h"
#include "platform/WinErrors.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// 5000 patterned bytes shared by most cases; the work-event test later checks that exactly this
// length is reported.
const QByteArray Body = patternBytes(5000);

// One row of the table. Ok and Code are GetData's return value and the code it writes. Delivered
// is what the stream must hold afterwards, even when the download fails.
struct GetCase {
    const char* Name;
    QString Path;
    bool HandleRedirects;
    int RedirectMaximum;
    bool Ok;
    int Code;
    QByteArray Delivered; // what the stream holds afterwards
};

void PrintTo(const GetCase& c, std::ostream* os) {
    *os << c.Name;
}

// SetUpTestSuite starts one server whose routes every row reuses; TearDownTestSuite deletes it and
// resets S, so no server outlives the suite.
class GetCodes : public ::testing::TestWithParam<GetCase> {
protected:
    static void SetUpTestSuite() {
        S = new LoopbackHttpServer;
        S->serveFile("/file", Body);
        S->serveStatus("/missing", 404, "no such page");
        S->serveStatus("/forbidden", 403, "forbidden page");
        S->serveStatus("/broken", 500, "server error page");
        S->serveWithBasicAuth("/private", "user", "pw", Body);
        S->serveRedirect("/moved", 302, "/file");
        S->serveRedirect("/hop1", 301, "/hop2");
        S->serveRedirect("/hop2", 307, "/file");
        S->serveRedirect("/to-file-scheme", 302, "file:///etc/hostname");
        // The server announces 5000 bytes but sends only the first 1000. The BodyCutShort row
        // expects this to give HandleEOF, with those 1000 bytes left in the stream.
        S->serveShortBody("/short", Body.left(1000), 5000);
        // Sends the body without a length and ends it by closing; ClosedAfterBody expects this to
        // count as a full success.
        S->serveWithoutLength("/closed", Body);
    }
    static void TearDownTestSuite() {
        delete S;
        S = nullptr;
    }
    static LoopbackHttpServer* S;
};
LoopbackHttpServer* GetCodes::S = nullptr;

TEST_P(GetCodes, ResultAndBody) {
    const GetCase& c = GetParam();
    TInternetInterface client(SettingsInternet());
    client.HandleRedirects = c.HandleRedirects;
    client.RedirectMaximum = c.RedirectMaximum;
    MemoryStream stream;
    // -1 is not among the expected codes, so a GetData that never writes code fails the check.
    int code = -1;
    // A path starting with '/' is a route of the shared server; any other path is a whole address
    // passed as it is, for the malformed and other-scheme rows.
    const QString url = c.Path.startsWith('/') ? S->url(c.Path) : c.Path;
    EXPECT_EQ(client.GetData(url, &stream, nullptr, code), c.Ok);
    EXPECT_EQ(code, c.Code);
    EXPECT_EQ(stream.bytes(), c.Delivered);
}

// RedirectChainFollowed and RedirectMaximumExceeded share the chain /hop1 -> /hop2 -> /file. A
// maximum of 2 reaches the file; a maximum of 1 stops at the second redirect and reports its 307.
// Error rows expect an empty stream, so a failing status writes no error page into it.
INSTANTIATE_TEST_SUITE_P(
    Table, GetCodes,
    ::testing::Values(GetCase{"Ok", "/file", false, 15, true, 0, Body},
                      GetCase{"NotFound", "/missing", false, 15, false, 404, {}},
                      GetCase{"Forbidden", "/forbidden", false, 15, false, 403, {}},
                      GetCase{"ServerError", "/broken", false, 15, false, 500, {}},
                      GetCase{"Unauthorized", "/private", false, 15, false, 401, {}},
                      GetCase{"RedirectNotFollowed", "/moved", false, 15, false, 302, {}},
                      GetCase{"RedirectFollowed", "/moved", true, 15, true, 0, Body},
                      GetCase{"RedirectChainFollowed", "/hop1", true, 2, true, 0, Body},
                      GetCase{"RedirectMaximumExceeded", "/hop1", true, 1, false, 307, {}},
                      GetCase{"RedirectToOtherScheme", "/to-file-scheme", true, 15, false, WinError::InvalidData, {}},
                      GetCase{"BodyCutShort", "/short", false, 15, false, InternetError::HandleEOF, Body.left(1000)},
                      GetCase{"ClosedAfterBody", "/closed", false, 15, true, 0, Body},
                      GetCase{"AddressTooShort", "http:/", false, 15, false, WinError::InvalidData, {}},
                      GetCase{"OtherScheme", "ftp://127.0.0.1/file", false, 15, false, WinError::InvalidData, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(InternetGet, RefusedConnectionGivesTheSocketError) {
    TInternetInterface client(SettingsInternet());
    MemoryStream stream;
    int code = -1;
    // refusedPort gives a port where the connection is refused; the code must be the socket error,
    // not a generic failure.
    EXPECT_FALSE(client.GetData(QStringLiteral("http://127.0.0.1:%1/x").arg(refusedPort()), &stream, nullptr, code));
    EXPECT_EQ(code, InternetError::WSAConnectionRefused);
}

TEST(InternetGet, ProgressRisesToHundredAndStaysZeroWithoutALength) {
    LoopbackHttpServer server;
    // /slow sends Body in 1000-byte pieces 5 ms apart, so five pieces give several progress
    // reports. /unknown sends no length, so no percentage can be computed.
    server.serveSlowly("/slow", Body, 1000, 5ms);
    server.serveWithoutLength("/unknown", Body);
    TInternetInterface client(SettingsInternet());

    RecordingProgress known;
    MemoryStream a;
    int code = -1;
    ASSERT_TRUE(client.GetData(server.url("/slow"), &a, &known, code));
    ASSERT_FALSE(known.Percents.empty());
    // Percents must never fall, must end at exactly 100 and must have more than one entry, so a
    // single final 100 would not pass.
    EXPECT_TRUE(std::is_sorted(known.Percents.begin(), known.Percents.end()));
    EXPECT_EQ(known.Percents.back(), 100);
    EXPECT_GT(known.Percents.size(), 1u);

    RecordingProgress unknown;
    MemoryStream b;
    ASSERT_TRUE(client.GetData(server.url("/unknown"), &b, &unknown, code));
    ASSERT_FALSE(unknown.Percents.empty());
    // Without a length every report must be 0, never an estimate.
    for (int p : unknown.Percents)
        EXPECT_EQ(p, 0);
}

TEST(InternetGet, SinkAnsweringAbortedCancelsWith1223) {
    LoopbackHttpServer server;
    // 64 MiB is far more than can arrive before the first progress call cancels the transfer.
    server.serveGenerated("/big", 64 * 1024 * 1024);
    TInternetInterface client(SettingsInternet());
    RecordingProgress progress;
    // Abort is answered on the very first call; the later size check of 1 shows that GetData asks
    // for progress no more after a cancel.
    progress.AbortWhen = [](size_t, uint8_t) { return true; };
    MemoryStream stream;
    int code = -1;
    EXPECT_FALSE(client.GetData(server.url("/big"), &stream, &progress, code));
    EXPECT_EQ(code, WinError::Cancelled);
    EXPECT_EQ(progress.Percents.size(), 1u);
    // The stream may keep what arrived before the cancel, but never the whole body.
    EXPECT_LT(stream.bytes().size(), 64 * 1024 * 1024);
}

TEST(InternetGet, AnExceptionOfTheSinkReachesTheCallerAndTheClientStaysUsable) {
    LoopbackHttpServer server;
    server.serveFile("/file", Body);
    TInternetInterface client(SettingsInternet());
    // This sink throws from SetProgress. The exception must reach the caller of GetData, and the
    // same client must finish a later download without a sink.
    struct Throwing : IProgress {
        void SetProgress(uint8_t, bool&) override { throw std::runtime_error("sink failed"); }
        void NextPartition() override {}
    } sink;
    MemoryStream stream;
    int code = -1;
    EXPECT_THROW(client.GetData(server.url("/file"), &stream, &sink, code), std::runtime_error);
    MemoryStream again;
    EXPECT_TRUE(client.GetData(server.url("/file"), &again, nullptr, code));
    EXPECT_EQ(again.bytes(), Body);
}

TEST(InternetGet, CancelIsHeardWhileTheServerIsSilent) {
    LoopbackHttpServer server;
    // The server sends "head", stays silent for 60 s, then sends "tail". The abort answer comes
    // only from the second progress call, so progress must keep being asked during the silence for
    // the cancel to be heard.
    server.serveStalled("/stall", "head", 60s, "tail");
    TInternetInterface client(SettingsInternet());
    RecordingProgress progress;
    progress.AbortWhen = [](size_t call, uint8_t) { return call > 1; };
    MemoryStream stream;
    int code = -1;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(client.GetData(server.url("/stall"), &stream, &progress, code));
    EXPECT_EQ(code, WinError::Cancelled);
    // 30 s is half the silence, so passing shows the cancel did not wait for the server to speak
    // again.
    EXPECT_LT(timer.elapsed(), 30000); // far below the server's silence
}

TEST(InternetGet, ReadTimeOutMeansNoByteForThatLong) {
    LoopbackHttpServer server;
    // 3 s of silence against a 1000 ms ReadTimeout must end with Timeout.
    server.serveStalled("/stall", "head", 3s, "tail");
    // Longer in all than the time-out, but its gaps a hundredth of it: a busy machine that runs the
    // server late stretches a gap far less than that.
    server.serveSlowly("/trickle", Body.left(2000), 10, 10ms);
    TInternetInterface client(SettingsInternet());
    // ReadTimeout is in milliseconds and bounds a gap with no byte, not the whole transfer; the
    // /trickle half shows this.
    client.ReadTimeout = 1000;
    MemoryStream a;
    int code = -1;
    EXPECT_FALSE(client.GetData(server.url("/stall"), &a, nullptr, code));
    EXPECT_EQ(code, WinError::Timeout);
    MemoryStream b;
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(client.GetData(server.url("/trickle"), &b, nullptr, code)) << code;
    EXPECT_EQ(b.bytes(), Body.left(2000));
    // The trickle is 200 pieces of 10 bytes, 10 ms apart, about 2 s in all. It outlasts the
    // time-out yet succeeds, so the time-out is no limit on the total time.
    EXPECT_GT(timer.elapsed(), client.ReadTimeout) << "the whole answer took longer than the time-out";
}

TEST(InternetGet, SettingsTimeOutsReplaceTheClientsForOneRequestOnly) {
    LoopbackHttpServer server;
    // 1500 ms of silence: longer than the client's 300 ms, shorter than the 8000 ms of the scoped
    // settings.
    server.serveStalled("/stall", "head", 1500ms, "tail");
    TInternetInterface client(SettingsInternet());
    client.ReadTimeout = 300;
    int code = -1;
    {
        TInternetSettings s;
        s.ReadTimeoutMilliSeconds = 8000;
        // While scoped is alive, s is the current setting, and its read time-out replaces the
        // client's for each request.
        ScopedInternetSettings scoped(s);
        MemoryStream stream;
        EXPECT_TRUE(client.GetData(server.url("/stall"), &stream, nullptr, code)) << code;
        EXPECT_EQ(stream.bytes(), "headtail");
    }
    // The override never writes back into the client's own field.
    EXPECT_EQ(client.ReadTimeout, 300);
    {
        TInternetSettings s; // -1: the client's own 300 ms again
        ScopedInternetSettings scoped(s);
        MemoryStream stream;
        EXPECT_FALSE(client.GetData(server.url("/stall"), &stream, nullptr, code));
        EXPECT_EQ(code, WinError::Timeout);
    }
}

// The notice fires on the first socket failure of a run. Only a successful request ends the run;
// an HTTP error does not.
TEST(InternetGet, ConnectionFailedNoticeFiresOncePerRunOfFailures) {
    LoopbackHttpServer server;
    server.serveFile("/file", "x");
    const QString dead = QStringLiteral("http://127.0.0.1:%1/x").arg(refusedPort());
    TInternetInterface client(SettingsInternet());
    int notices = 0;
    client.OnConnectionFailed = [&] { ++notices; };
    MemoryStream stream;
    int code = -1;
    EXPECT_FALSE(client.GetData(dead, &stream, nullptr, code));
    EXPECT_FALSE(client.GetData(dead, &stream, nullptr, code));
    // Two refusals in a row give one notice.
    EXPECT_EQ(notices, 1);
    // An HTTP error is no socket failure: it neither fires nor re-arms the notice.
    EXPECT_FALSE(client.GetData(server.url("/none"), &stream, nullptr, code));
    EXPECT_FALSE(client.GetData(dead, &stream, nullptr, code));
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(client.GetData(server.url("/file"), &stream, nullptr, code));
    EXPECT_FALSE(client.GetData(dead, &stream, nullptr, code));
    // The success on /file ended the run, so the next refusal fires again and notices becomes 2.
    EXPECT_EQ(notices, 2);

    TInternetInterface silent(SettingsInternet());
    // With ConnectionCheckSilent set, the failure is not announced, so the count stays at 2.
    silent.ConnectionCheckSilent = true;
    silent.OnConnectionFailed = [&] { ++notices; };
    EXPECT_FALSE(silent.GetData(dead, &stream, nullptr, code));
    EXPECT_EQ(notices, 2);
}

TEST(InternetGet, WorkEventsReportTheTransferAndSurviveAProgressDownload) {
    LoopbackHttpServer server;
    server.serveFile("/file", Body);
    TInternetInterface client(SettingsInternet());
    // begins and works record the mode and number each event carries; ends counts OnWorkEnd calls.
    std::vector<std::pair<TWorkMode, int64_t>> begins, works;
    int ends = 0;
    client.OnWorkBegin = [&](TWorkMode m, int64_t max) { begins.emplace_back(m, max); };
    client.OnWork = [&](TWorkMode m, int64_t count) { works.emplace_back(m, count); };
    client.OnWorkEnd = [&](TWorkMode) { ++ends; };
    RecordingProgress progress;
    MemoryStream a;
    int code = -1;
    ASSERT_TRUE(client.GetData(server.url("/file"), &a, &progress, code));
    MemoryStream b;
    // This overload takes no progress sink and no code. Both downloads must still raise begin and
    // end, two of each.
    ASSERT_TRUE(client.GetData(server.url("/file"), &b));
    ASSERT_EQ(begins.size(), 2u);
    // The first begin carries the full 5000-byte length as its maximum, and the last OnWork
    // reports all 5000 bytes.
    EXPECT_EQ(begins[0], std::make_pair(TWorkMode::wmRead, int64_t{5000}));
    EXPECT_EQ(ends, 2);
    ASSERT_FALSE(works.empty());
    EXPECT_EQ(works.back(), std::make_pair(TWorkMode::wmRead, int64_t{5000}));
}

TEST(InternetGet, CustomHeadersAndCookiesTravelWithTheRequest) {
    LoopbackHttpServer server;
    // /login sets a cookie. The request to /page must send it back, so the client keeps cookies
    // from one GetData call to the next.
    server.serveFile("/login", "in", "text/plain", {{"Set-Cookie", "session=abc123; Path=/"}});
    server.serveFile("/page", "page");
    TInternetInterface client(SettingsInternet());
    client.CustomHeaders = {QStringLiteral("X-Trekora-Test: yes")};
    MemoryStream stream;
    int code = -1;
    ASSERT_TRUE(client.GetData(server.url("/login"), &stream, nullptr, code));
    ASSERT_TRUE(client.GetData(server.url("/page"), &stream, nullptr, code));
    const LoopbackRequest page = server.lastRequest("/page");
    EXPECT_EQ(page.header("X-Trekora-Test"), "yes");
    EXPECT_EQ(page.header("Cookie"), "session=abc123");
    ASSERT_EQ(client.CookieManager().size(), 1);
    // The stored cookie line ends with the name and the value, separated by a tab.
    EXPECT_TRUE(client.CookieManager().first().endsWith("session\tabc123"));

    TInternetInterface noCookies(SettingsInternet());
    // With AllowCookies false, the Set-Cookie is neither stored nor sent back.
    noCookies.AllowCookies = false;
    ASSERT_TRUE(noCookies.GetData(server.url("/login"), &stream, nullptr, code));
    ASSERT_TRUE(noCookies.GetData(server.url("/page"), &stream, nullptr, code));
    EXPECT_FALSE(server.lastRequest("/page").hasHeader("Cookie"));
    EXPECT_TRUE(noCookies.CookieManager().isEmpty());
}

TEST(InternetGet, ResponseDataHoldsStatusAndHeadersOfTheLastRequest) {
    LoopbackHttpServer server;
    server.serveStatus("/gone", 410, "gone", {{"X-Reason", "retired"}});
    TInternetInterface client(SettingsInternet());
    MemoryStream stream;
    int code = -1;
    EXPECT_FALSE(client.GetData(server.url("/gone"), &stream, nullptr, code));
    const THTTPResponse& r = client.GetResponseData();
    EXPECT_EQ(r.ResponseCode, 410);
    EXPECT_TRUE(r.ResponseText.startsWith("HTTP/1.1 410"));
    // The header is looked up in lower case against the server's X-Reason, so name matching
    // ignores case. ContentLength 4 is the length of the body "gone".
    EXPECT_EQ(r.Header("x-reason"), "retired");
    EXPECT_EQ(r.ContentLength, 4);
}

} // namespace
