// Proxy selection before every request, and https with the test certificate authority.
#include "InternetTestSupport.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackProxy.h"
#include "support/TestCertificates.h"
#include "support/TestEnvironment.h"

#include "foundation/UInternetInterface.h"
#include "foundation/UInternetSettings.h"
#include "foundation/UParameter.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The two proxy sets differ in server, port and user, so each result shows which set was chosen.
TInternetSettings proxySettings() {
    TInternetSettings s;
    s.UseProxyServer = true;
    s.HTTPProxyServer = "http-proxy";
    s.HTTPProxyPort = 3128;
    s.HTTPProxyUserName = "hu";
    s.HTTPProxyPassword = "hp";
    s.SSLProxyServer = "ssl-proxy";
    s.SSLProxyPort = 8443;
    s.SSLProxyUserName = "su";
    s.SSLProxyPassword = "sp";
    return s;
}

// With UseProxyServer off, there is no proxy at all. With it on, http uses the HTTP proxy, and
// https uses the SSL proxy only when InheritProxySettings is off, otherwise the HTTP one.
TEST(ProxySelection, FollowsSchemeAndInheritance) {
    struct Row {
        bool Use;
        bool Inherit;
        const char* URL;
        const char* Server;
        int Port;
        const char* User;
    };
    const Row table[] = {
        {false, true, "http://host/x", "", 0, ""},
        {false, false, "https://host/x", "", 0, ""},
        {true, true, "http://host/x", "http-proxy", 3128, "hu"},
        {true, false, "http://host/x", "http-proxy", 3128, "hu"},
        {true, true, "https://host/x", "http-proxy", 3128, "hu"},
        {true, false, "https://host/x", "ssl-proxy", 8443, "su"},
        {true, false, "HTTPS://host/x", "ssl-proxy", 8443, "su"},
        {true, false, "www.host.com", "http-proxy", 3128, "hu"},
    };
    for (const Row& r : table) {
        TInternetSettings s = proxySettings();
        s.UseProxyServer = r.Use;
        s.InheritProxySettings = r.Inherit;
        const TProxyChoice c = SelectProxy(r.URL, s);
        EXPECT_EQ(c.Server, r.Server) << r.URL << r.Use << r.Inherit;
        EXPECT_EQ(c.Port, r.Port) << r.URL;
        EXPECT_EQ(c.UserName, r.User) << r.URL;
    }
}

class Https : public ::testing::Test {
protected:
    // The trusted authority file is set through a static member, so TearDown clears it to keep it
    // from reaching later tests.
    void SetUp() override { TInternetInterface::SetTrustedCAFile(Authority().caFile()); }
    void TearDown() override { TInternetInterface::SetTrustedCAFile({}); }
    static const TestCertificateAuthority& Authority() {
        // Built once and shared by every test of this fixture and its subclass, so servers made in
        // different tests chain to the same authority.
        static TestCertificateAuthority ca;
        return ca;
    }
};

TEST_F(Https, TrustedServerAnswersUnderBothNames) {
    LoopbackHttpServer server(Authority());
    server.serveFile("/file", "secure");
    TInternetInterface client(SettingsInternet());
    MemoryStream a, b;
    int code = -1;
    ASSERT_TRUE(client.GetData(server.url("/file"), &a, nullptr, code)) << code;
    EXPECT_EQ(a.bytes(), "secure");
    ASSERT_TRUE(client.GetData(server.urlOnHost("localhost", "/file"), &b, nullptr, code)) << code;
    EXPECT_TRUE(client.URLExists(server.url("/file")));
    EXPECT_EQ(client.GetContentLength(server.url("/file")), 6);
}

TEST_F(Https, CertificateOfAnotherAuthorityIsRefused) {
    // The server's certificate comes from an unrelated authority that the client does not trust.
    TestCertificateAuthority stranger;
    LoopbackHttpServer server(stranger);
    server.serveFile("/file", "secure");
    TInternetInterface client(SettingsInternet());
    MemoryStream stream;
    int code = -1;
    int notices = 0;
    client.OnConnectionFailed = [&] { ++notices; };
    EXPECT_FALSE(client.GetData(server.url("/file"), &stream, nullptr, code));
    EXPECT_EQ(code, InternetError::SecureFailure);
    EXPECT_TRUE(stream.bytes().isEmpty());
    EXPECT_FALSE(client.URLExists(server.url("/file")));
    // A certificate failure is of the Secure kind, not a socket failure, so no connection notice
    // fires.
    EXPECT_EQ(notices, 0);
    // The handshake fails before any request reaches the server.
    EXPECT_TRUE(server.requests().empty());
}

// The fixture holds a plain and an https origin server and two recording proxies.
// settings(inherit) points both proxy slots at those proxies with distinct credentials.
class ThroughProxy : public Https {
protected:
    LoopbackHttpServer Plain;
    LoopbackHttpServer Secure{Authority()};
    LoopbackProxy HttpProxy;
    LoopbackProxy SslProxy;

    void SetUp() override {
        Https::SetUp();
        Plain.serveFile("/file", "plain");
        Secure.serveFile("/file", "secure");
    }
    TInternetSettings settings(bool inherit) const {
        TInternetSettings s;
        s.UseProxyServer = true;
        s.InheritProxySettings = inherit;
        s.HTTPProxyServer = "127.0.0.1";
        s.HTTPProxyPort = HttpProxy.port();
        s.HTTPProxyUserName = "hu";
        s.HTTPProxyPassword = "hp";
        s.SSLProxyServer = "127.0.0.1";
        s.SSLProxyPort = SslProxy.port();
        s.SSLProxyUserName = "su";
        s.SSLProxyPassword = "sp";
        return s;
    }
    static QByteArray basic(const char* credentials) { return "Basic " + QByteArray(credentials).toBase64(); }
};

TEST_F(ThroughProxy, HttpGoesToTheHttpProxyInAbsoluteForm) {
    ScopedInternetSettings scoped(settings(false));
    TInternetInterface client(SettingsInternet());
    MemoryStream stream;
    int code = -1;
    ASSERT_TRUE(client.GetData(Plain.url("/file"), &stream, nullptr, code)) << code;
    EXPECT_EQ(stream.bytes(), "plain");
    const auto records = HttpProxy.records();
    ASSERT_EQ(records.size(), 1u);
    // Through an HTTP proxy, a plain request puts the whole address in its request line and
    // carries the HTTP proxy's credentials.
    EXPECT_EQ(records[0].RequestLine, "GET " + Plain.url("/file").toUtf8() + " HTTP/1.1");
    EXPECT_EQ(records[0].ProxyAuthorization, basic("hu:hp"));
    EXPECT_TRUE(SslProxy.records().empty());
}

TEST_F(ThroughProxy, HttpsUsesTheSslProxyUnlessItInherits) {
    // For https the client opens a CONNECT tunnel to the server's address and port.
    const QByteArray connect = "CONNECT 127.0.0.1:" + QByteArray::number(Secure.port()) + " HTTP/1.1";
    MemoryStream stream;
    int code = -1;
    {
        ScopedInternetSettings scoped(settings(false));
        TInternetInterface client(SettingsInternet());
        ASSERT_TRUE(client.GetData(Secure.url("/file"), &stream, nullptr, code)) << code;
        TInternetInterface other(SettingsInternet()); // a fresh connection, so the HEAD asks the proxy again
        EXPECT_TRUE(other.URLExists(Secure.url("/file")));
    }
    auto ssl = SslProxy.records();
    // Two CONNECTs are recorded, one for the GET and one for the HEAD of the second client.
    ASSERT_EQ(ssl.size(), 2u);
    EXPECT_EQ(ssl[0].RequestLine, connect);
    EXPECT_EQ(ssl[0].ProxyAuthorization, basic("su:sp"));
    EXPECT_TRUE(HttpProxy.records().empty());
    {
        ScopedInternetSettings scoped(settings(true));
        TInternetInterface client(SettingsInternet());
        // With inheritance, the https request tunnels through the HTTP proxy and uses its
        // credentials.
        ASSERT_TRUE(client.GetData(Secure.url("/file"), &stream, nullptr, code)) << code;
    }
    const auto http = HttpProxy.records();
    ASSERT_EQ(http.size(), 1u);
    EXPECT_EQ(http[0].RequestLine, connect);
    EXPECT_EQ(http[0].ProxyAuthorization, basic("hu:hp"));
}

TEST_F(ThroughProxy, WithoutTheSettingNoProxyIsUsedNotEvenTheEnvironments) {
    // The proxy variables of the environment point at HttpProxy. With UseProxyServer off, neither
    // proxy sees a request, so the client does not fall back to them.
    ScopedEnv a("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(HttpProxy.port()));
    ScopedEnv b("https_proxy", QStringLiteral("http://127.0.0.1:%1").arg(HttpProxy.port()));
    TInternetSettings s = settings(true);
    s.UseProxyServer = false;
    ScopedInternetSettings scoped(s);
    TInternetInterface client(SettingsInternet());
    MemoryStream stream;
    int code = -1;
    ASSERT_TRUE(client.GetData(Plain.url("/file"), &stream, nullptr, code)) << code;
    ASSERT_TRUE(client.GetData(Secure.url("/file"), &stream, nullptr, code)) << code;
    EXPECT_TRUE(HttpProxy.records().empty());
    EXPECT_TRUE(SslProxy.records().empty());
}

// The network page rewrites the proxy values at every keystroke while downloads run on workers: each
// request must go out with one whole set, never the server of one and the credentials of another.
TEST_F(ThroughProxy, EveryRequestUsesOneConsistentSetWhileTheValuesAreRewritten) {
    // a and b differ in port and credentials, and b's user name is longer, so a copy that mixes
    // the two is noticed.
    TInternetSettings a = settings(true);
    a.HTTPProxyUserName = "user-a";
    a.HTTPProxyPassword = "secret-a";
    TInternetSettings b = a;
    // b routes through SslProxy's port, so the proxy that logged a request shows which set that
    // request used.
    b.HTTPProxyPort = SslProxy.port();
    b.HTTPProxyUserName = "user-b-with-a-longer-name";
    b.HTTPProxyPassword = "secret-b";
    ScopedInternetSettings scoped(a);

    constexpr int Requests = 24;
    std::atomic<int> done{0};
    std::atomic<int> failures{0};
    std::atomic<int> torn{0};
    std::thread downloads([&] {
        for (int i = 0; i < Requests; ++i) {
            TInternetInterface client(SettingsInternet());
            MemoryStream stream;
            int code = -1;
            if (!client.GetData(Plain.url("/file"), &stream, nullptr, code) || stream.bytes() != "plain")
                ++failures;
            // Between requests, many more copies than requests: each is one of the two sets.
            for (int copy = 0; copy < 2000; ++copy) {
                const TInternetSettings s = SettingsInternet().CurrentSettings();
                // The port decides which set the copy should be, and its credentials must match
                // that same set.
                const TInternetSettings& expected = s.HTTPProxyPort == a.HTTPProxyPort ? a : b;
                if (s.HTTPProxyUserName != expected.HTTPProxyUserName ||
                    s.HTTPProxyPassword != expected.HTTPProxyPassword)
                    ++torn;
            }
            ++done;
        }
    });
    TFCParameter& parameter = TFCParameter::Instance();
    // The writer alternates a and b at least 1000 times and keeps writing until every download is
    // done, so the writes overlap all requests.
    for (int writes = 0; writes < 1000 || done < Requests; ++writes)
        parameter.SetInternetSettings(writes % 2 ? a : b);
    downloads.join();

    EXPECT_EQ(failures, 0);
    EXPECT_EQ(torn, 0);
    const auto throughA = HttpProxy.records();
    const auto throughB = SslProxy.records();
    // Every request reached exactly one of the two proxies.
    EXPECT_EQ(throughA.size() + throughB.size(), size_t(Requests));
    // Each proxy saw only the credentials of the set that names its port.
    for (const auto& r : throughA)
        EXPECT_EQ(r.ProxyAuthorization, basic("user-a:secret-a"));
    for (const auto& r : throughB)
        EXPECT_EQ(r.ProxyAuthorization, basic("user-b-with-a-longer-name:secret-b"));
}

} // namespace
