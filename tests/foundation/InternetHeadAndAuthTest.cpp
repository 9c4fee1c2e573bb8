// HEAD queries (existence, length, modification time) and how credentials are offered.
#include "InternetTestSupport.h"
#include "support/LoopbackHttpServer.h"

#include "foundation/UInternetInterface.h"
#include "platform/WinErrors.h"

#include <gtest/gtest.h>

namespace {

// For URLExists, 200, the redirects 301, 302 and 307, and 401 count as present; 403, 404, 500, 303
// and 308 do not. A refused connection gives false.
TEST(InternetHead, URLExistsCountsTheStatusesThatMeanThere) {
    LoopbackHttpServer server;
    const std::vector<std::pair<int, bool>> table = {{200, true},  {301, true},  {302, true},  {307, true},
                                                     {401, true},  {403, false}, {404, false}, {500, false},
                                                     {303, false}, {308, false}};
    // Every 3xx route gets a Location header, so it is a real redirect and the expected result
    // rests on the status alone.
    for (const auto& [status, exists] : table)
        server.serveStatus(QStringLiteral("/s%1").arg(status), status, "x",
                           status / 100 == 3 ? QList<QPair<QByteArray, QByteArray>>{{"Location", "/elsewhere"}}
                                             : QList<QPair<QByteArray, QByteArray>>{});
    TInternetInterface client(SettingsInternet());
    for (const auto& [status, exists] : table)
        EXPECT_EQ(client.URLExists(server.url(QStringLiteral("/s%1").arg(status))), exists) << status;
    EXPECT_FALSE(client.URLExists(QStringLiteral("http://127.0.0.1:%1/").arg(refusedPort())));
    // The probe must use HEAD, not GET.
    EXPECT_EQ(server.lastRequest("/s200").Method, "HEAD");
}

// -1 means the answer had no Content-Length. 0 covers an error status, even though the 404 page
// has a length, and a failed connection.
TEST(InternetHead, ContentLengthIsZeroOnErrorsAndUnknownWithoutTheHeader) {
    LoopbackHttpServer server;
    server.serveFile("/file", patternBytes(12345));
    server.serveStatus("/missing", 404, "a not-found page with a length");
    server.serveWithoutLength("/unknown", "abc");
    TInternetInterface client(SettingsInternet());
    EXPECT_EQ(client.GetContentLength(server.url("/file")), 12345);
    EXPECT_EQ(client.GetContentLength(server.url("/missing")), 0);
    EXPECT_EQ(client.GetContentLength(server.url("/unknown")), -1);
    EXPECT_EQ(client.GetContentLength(QStringLiteral("http://127.0.0.1:%1/").arg(refusedPort())), 0);
}

// When both Last-Modified and Date are present, Last-Modified wins; /dateonly falls back to Date.
// A route with neither, or an error status even with a Date, gives false and sets t to 0.
TEST(InternetHead, FileTimeTakesLastModifiedElseDate) {
    LoopbackHttpServer server;
    server.serveFile("/both", "x", "text/plain",
                     {{"Last-Modified", "Wed, 21 Oct 2015 07:28:00 GMT"}, {"Date", "Thu, 01 Jan 2026 00:00:00 GMT"}});
    server.serveFile("/dateonly", "x", "text/plain", {{"Date", "Sun, 06 Nov 1994 08:49:37 GMT"}});
    server.serveFile("/none", "x");
    server.serveStatus("/missing", 404, "", {{"Date", "Sun, 06 Nov 1994 08:49:37 GMT"}});
    // utc builds the expected value through the same DateTimeScale conversion, so the comparison
    // only needs to allow for rounding.
    const auto utc = [](int y, int mo, int d, int h, int mi, int s) {
        return DateTimeScale::fromQDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC));
    };
    TInternetInterface client(SettingsInternet());
    // t starts at -1, so the later 0 shows that GetINetFileTime wrote it on failure.
    TDateTime t = -1;
    EXPECT_TRUE(client.GetINetFileTime(server.url("/both"), t));
    EXPECT_NEAR(t, utc(2015, 10, 21, 7, 28, 0), 1e-9);
    EXPECT_TRUE(client.GetINetFileTime(server.url("/dateonly"), t));
    EXPECT_NEAR(t, utc(1994, 11, 6, 8, 49, 37), 1e-9);
    EXPECT_FALSE(client.GetINetFileTime(server.url("/none"), t));
    EXPECT_EQ(t, 0);
    EXPECT_FALSE(client.GetINetFileTime(server.url("/missing"), t));
    EXPECT_EQ(t, 0);
}

TEST(InternetAuth, BasicAuthenticationIsSentAtOnceOrOnlyAfterAChallenge) {
    LoopbackHttpServer server;
    // The password holds '@' and ':', characters that also split an address and a user:password
    // pair.
    server.serveWithBasicAuth("/private", "user", "p@ss:word", "secret");
    MemoryStream stream;
    int code = -1;

    TInternetInterface atOnce(SettingsInternet());
    atOnce.BasicAuthentication = true;
    atOnce.Username = "user";
    atOnce.Password = "p@ss:word";
    ASSERT_TRUE(atOnce.GetData(server.url("/private"), &stream, nullptr, code)) << code;
    // BasicAuthentication sends the credentials with the first request, so only one request
    // reaches the route.
    EXPECT_EQ(server.requestsFor("/private").size(), 1u);

    TInternetInterface challenged(SettingsInternet());
    challenged.Username = "user";
    challenged.Password = "p@ss:word";
    ASSERT_TRUE(challenged.GetData(server.url("/private"), &stream, nullptr, code)) << code;
    const auto all = server.requestsFor("/private");
    // Without BasicAuthentication, the client first asks without credentials and retries after the
    // 401 challenge. all[0] is the earlier request of atOnce, which is why three are recorded.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_FALSE(all[1].hasHeader("Authorization"));
    EXPECT_TRUE(all[2].hasHeader("Authorization"));

    TInternetInterface wrong(SettingsInternet());
    wrong.BasicAuthentication = true;
    wrong.Username = "user";
    wrong.Password = "guess";
    EXPECT_FALSE(wrong.GetData(server.url("/private"), &stream, nullptr, code));
    // A wrong password ends with the server's 401 as the code.
    EXPECT_EQ(code, 401);
}

TEST(InternetAuth, CredentialsInTheAddressAreSentAsAuthenticationOnly) {
    LoopbackHttpServer server;
    server.serveWithBasicAuth("/maps.zip", "account", "pw", "zipdata");
    TInternetInterface client(SettingsInternet());
    client.BasicAuthentication = true;
    MemoryStream stream;
    int code = -1;
    // Credentials in the address are sent as authentication and removed from the request target,
    // which stays /maps.zip.
    ASSERT_TRUE(client.GetData(QStringLiteral("http://account:pw@127.0.0.1:%1/maps.zip").arg(server.port()), &stream,
                               nullptr, code))
        << code;
    EXPECT_EQ(stream.bytes(), "zipdata");
    EXPECT_EQ(server.lastRequest("/maps.zip").Target, "/maps.zip");
}

// GetINetFileTime sends Basic credentials at once even though BasicAuthentication is not set, so
// exactly one request arrives.
TEST(InternetAuth, FileTimeQuerySendsBasicAuthenticationAtOnce) {
    LoopbackHttpServer server;
    server.serveWithBasicAuth("/cat", "u", "p", "x");
    TInternetInterface client(SettingsInternet());
    client.Username = "u";
    client.Password = "p";
    TDateTime t = 0;
    (void)client.GetINetFileTime(server.url("/cat"), t);
    const auto all = server.requestsFor("/cat");
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].header("Authorization"), "Basic " + QByteArray("u:p").toBase64());
}

TEST(InternetAuth, RedirectToAnotherHostDropsTheCredentials) {
    LoopbackHttpServer server;
    server.serveRedirect("/start", 302, server.urlOnHost("localhost", "/landing"));
    server.serveFile("/landing", "landed");
    TInternetInterface client(SettingsInternet());
    client.HandleRedirects = true;
    client.BasicAuthentication = true;
    client.Username = "user";
    client.Password = "pw";
    MemoryStream stream;
    int code = -1;
    ASSERT_TRUE(client.GetData(server.url("/start"), &stream, nullptr, code)) << code;
    EXPECT_TRUE(server.lastRequest("/start").hasHeader("Authorization"));
    // The credentials go only to the first host; the request on the new host carries no
    // Authorization.
    EXPECT_FALSE(server.lastRequest("/landing").hasHeader("Authorization"));
    EXPECT_EQ(stream.bytes(), "landed");
}

} // namespace
