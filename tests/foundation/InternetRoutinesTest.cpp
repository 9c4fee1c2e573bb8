// The free routines: file and stream downloads, existence and time queries, the connectivity
// test, opening addresses and the syntax checks.
#include "InternetTestSupport.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"

#include "foundation/UInternetInterface.h"
#include "foundation/UWebServices.h"
#include "platform/WinErrors.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Each test gets its own loopback server and temporary folder, and SetUp gives the server four
// routes: the body itself, a 404, a 302 redirect onto /file, and a page that answers only to basic
// authentication with me and pw.
class Downloads : public ::testing::Test {
protected:
    LoopbackHttpServer Server;
    TempFolder Temp;
    // At 200000 bytes the body is far above the 1000-byte limit used below, and patternBytes makes
    // a truncated or shifted copy compare unequal.
    const QByteArray Body = patternBytes(200000);

    void SetUp() override {
        Server.serveFile("/file", Body);
        Server.serveStatus("/missing", 404, "not here");
        Server.serveRedirect("/moved", 302, "/file");
        Server.serveWithBasicAuth("/private", "me", "pw", "private");
    }
    // Names in the folder besides the expected ones show a left-over partial file.
    QStringList entries() const { return QDir(Temp.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
};

// The download goes to /moved and then on to /file. On success the code is 0, and afterwards the
// folder holds only the target, so no partial or temporary file is left behind.
TEST_F(Downloads, FileArrivesWholeFollowingRedirects) {
    const QString target = Temp.file("item.zip");
    int code = -1;
    ASSERT_TRUE(DownloadFileFromURL(SettingsInternet(), Server.url("/moved"), target, nullptr, code)) << code;
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Temp.read("item.zip"), Body);
    EXPECT_EQ(entries(), QStringList{"item.zip"});
}

TEST_F(Downloads, FailureOrCancelLeavesNoFileAndAnExistingOneIntact) {
    int code = -1;
    // A failed request into a new name reports the HTTP status itself as the code and creates
    // nothing.
    EXPECT_FALSE(DownloadFileFromURL(SettingsInternet(), Server.url("/missing"), Temp.file("new.zip"), nullptr, code));
    EXPECT_EQ(code, 404);
    EXPECT_TRUE(entries().isEmpty());

    Temp.write("old.zip", "previous contents");
    RecordingProgress cancel;
    // Aborting at the very first progress report cancels the transfer while an older file of the
    // same name exists.
    cancel.AbortWhen = [](size_t, uint8_t) { return true; };
    EXPECT_FALSE(DownloadFileFromURL(SettingsInternet(), Server.url("/file"), Temp.file("old.zip"), &cancel, code));
    EXPECT_EQ(code, WinError::Cancelled);
    // After the cancel and a further 404 into the same name, the earlier contents and the folder
    // listing must be unchanged.
    EXPECT_FALSE(DownloadFileFromURL(SettingsInternet(), Server.url("/missing"), Temp.file("old.zip"), nullptr, code));
    EXPECT_EQ(Temp.read("old.zip"), "previous contents");
    EXPECT_EQ(entries(), QStringList{"old.zip"});
}

TEST_F(Downloads, ByteLimitRefusesALargerBodyAndLeavesNoFile) {
    // This route sends the body with no length header, so only counting the arriving bytes can
    // find it too large.
    Server.serveWithoutLength("/unannounced", Body);
    int code = -1;
    // Announced larger, or growing past the limit without an announcement: stopped, nothing kept.
    for (const QString& path : {QStringLiteral("/file"), QStringLiteral("/unannounced")}) {
        // The final argument is the byte limit, here 1000 against a 200000-byte body.
        EXPECT_FALSE(
            DownloadFileFromURL(SettingsInternet(), Server.url(path), Temp.file("big.bin"), nullptr, code, {}, 1000))
            << path.toStdString();
        EXPECT_EQ(code, WinError::FileTooLarge) << path.toStdString();
        EXPECT_TRUE(entries().isEmpty()) << path.toStdString();
    }
    // A body of exactly the limit passes.
    ASSERT_TRUE(DownloadFileFromURL(SettingsInternet(), Server.url("/file"), Temp.file("fits.bin"), nullptr, code, {},
                                    Body.size()));
    EXPECT_EQ(Temp.read("fits.bin"), Body);
}

TEST_F(Downloads, TargetThatCannotBeMadeOrOpenedGivesItsFileCode) {
    int code = -1;
    // A target inside folders that do not exist reports AccessDenied, and a target that names an
    // existing folder reports FileNotFound.
    EXPECT_FALSE(
        DownloadFileFromURL(SettingsInternet(), Server.url("/file"), Temp.file("no/such/folder/x.zip"), nullptr, code));
    EXPECT_EQ(code, WinError::AccessDenied);
    QDir(Temp.path()).mkdir("folder");
    EXPECT_FALSE(DownloadFileFromURL(SettingsInternet(), Server.url("/file"), Temp.file("folder"), nullptr, code));
    EXPECT_EQ(code, WinError::FileNotFound);
    // The server saw no request, so the target is made or opened before anything is fetched.
    EXPECT_TRUE(Server.requests().empty());
}

TEST_F(Downloads, StreamDownloadSendsBasicAuthenticationAtOnce) {
    MemoryStream stream;
    int code = -1;
    // The credentials come from the user part of the address. A single request to /private shows
    // that they go out with the first request, rather than after a refusal.
    ASSERT_TRUE(DownloadStreamFromURL(SettingsInternet(),
                                      QStringLiteral("http://me:pw@127.0.0.1:%1/private").arg(Server.port()), &stream,
                                      nullptr, code))
        << code;
    EXPECT_EQ(stream.bytes(), "private");
    EXPECT_EQ(Server.requestsFor("/private").size(), 1u);
}

TEST_F(Downloads, ExistenceCheckFollowsRedirectsToTheFinalAnswer) {
    // /dead-link redirects onto the 404 route, so following it ends in a missing page.
    Server.serveRedirect("/dead-link", 302, "/missing");
    EXPECT_TRUE(CheckURLExists(SettingsInternet(), Server.url("/moved")));
    EXPECT_FALSE(CheckURLExists(SettingsInternet(), Server.url("/dead-link")));
    TInternetInterface plain(SettingsInternet()); // without following, the redirect itself counts
    EXPECT_TRUE(plain.URLExists(Server.url("/dead-link")));
}

TEST_F(Downloads, FileTimeOfAnEmptyAddressIsZeroAndFalse) {
    // Starting at 5 shows that the failing call still overwrites the value with 0.
    TDateTime t = 5;
    EXPECT_FALSE(GetInternetFileTime(SettingsInternet(), QString(), t));
    EXPECT_EQ(t, 0);
    // The route sends a Last-Modified header, so the query returns true and a positive time.
    Server.serveFile("/cat", "x", "text/plain", {{"Last-Modified", "Wed, 21 Oct 2015 07:28:00 GMT"}});
    EXPECT_TRUE(GetInternetFileTime(SettingsInternet(), Server.url("/cat"), t));
    EXPECT_GT(t, 0);
}

// Resets the shared base address after each test, so a loopback address set by one test cannot
// reach the next.
class Connectivity : public ::testing::Test {
protected:
    void TearDown() override { WebServices::SetBaseAddress({}); }
};

TEST_F(Connectivity, NeedsTheSystemsConnectionAndAnExistingHomePage) {
    LoopbackHttpServer home;
    home.serveFile("/", "home");
    WebServices::SetBaseAddress(home.baseUrl());
    bool system = true;
    TInternetServices net = SettingsInternet();
    // The lambda stands in for the system's connection state. It captures system by reference, so
    // later assignments to that variable change the answer.
    net.ConnectionState = [&] { return system; };
    EXPECT_TRUE(IsInternetConnected(net));
    // The home page is probed with a HEAD request, so no body is fetched.
    EXPECT_EQ(home.lastRequest("/").Method, "HEAD");

    system = false;
    // Counting requests before and after shows that, when the system reports no connection, the
    // answer is false without asking the home page.
    const size_t asked = home.requests().size();
    EXPECT_FALSE(IsInternetConnected(net));
    EXPECT_EQ(home.requests().size(), asked);

    system = true;
    // With the system connected but the home address on a port where nothing listens, the refused
    // connection also gives false.
    WebServices::SetBaseAddress(QStringLiteral("http://127.0.0.1:%1").arg(refusedPort()));
    EXPECT_FALSE(IsInternetConnected(net));
}

TEST_F(Connectivity, AForbiddenHomePageIsNoConnection) {
    LoopbackHttpServer home;
    // A 403 answer counts as no connection even though the server was reached.
    home.serveStatus("/", 403);
    WebServices::SetBaseAddress(home.baseUrl());
    TInternetServices net = SettingsInternet();
    net.ConnectionState = [] { return true; };
    EXPECT_FALSE(IsInternetConnected(net));
}

TEST(OpenURL, OnlyWebAddressesReachTheDesktopAndLocalFilesOnlyThroughTheirOwnRoutine) {
    std::vector<QUrl> opened;
    // The opener records each address instead of handing it to the desktop, and reports success.
    const TURLOpener opener = [&](const QUrl& u) {
        opened.push_back(u);
        return true;
    };
    TempFolder temp;
    const QString manual = temp.write("Manual.pdf", "%PDF");
    // Files named like addresses in the working folder stay addresses.
    temp.write("www.evil.desktop", "[Desktop Entry]");
    temp.write("evil.desktop", "[Desktop Entry]");
    const QString previous = QDir::currentPath();
    // Relative names in the table resolve against the temporary folder until the old working
    // folder is restored below.
    ASSERT_TRUE(QDir::setCurrent(temp.path()));
    struct Row {
        const char* Routine;
        QString Text;
        QString Opened; // empty: refused
    };
    const std::vector<Row> table = {
        {"url", "www.example.org/shop", "http://www.example.org/shop"},
        {"url", "https://shop.example.org/a?b=c", "https://shop.example.org/a?b=c"},
        {"url", "HTTP://example.org/", "http://example.org/"},
        {"url", "www.evil.desktop", "http://www.evil.desktop"},
        {"url", "evil.desktop", {}},
        {"url", manual, {}},
        {"url", "ftp://example.org/file", {}},
        {"url", "file:///etc/passwd", {}},
        {"url", "javascript:alert(1)", {}},
        {"url", "mailto:someone@example.org", {}},
        {"url", "", {}},
        {"file", manual, QUrl::fromLocalFile(manual).toString()},
        {"file", temp.path(), QUrl::fromLocalFile(temp.path()).toString()},
        {"file", "evil.desktop", {}},
        {"file", temp.file("missing.pdf"), {}},
        {"file", "https://example.org/", {}},
        {"file", "", {}},
    };
    for (const Row& r : table) {
        // Labels each failure with the routine and the text of its row.
        SCOPED_TRACE(std::string(r.Routine) + " " + r.Text.toStdString());
        opened.clear();
        const bool accepted =
            QLatin1String(r.Routine) == "url" ? OpenURL(opener, r.Text) : OpenLocalFile(opener, r.Text);
        // A call is accepted exactly when its row expects an address, and then the opener saw that
        // one address only.
        EXPECT_EQ(accepted, !r.Opened.isEmpty());
        if (r.Opened.isEmpty()) {
            EXPECT_TRUE(opened.empty());
        } else {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0].toString(), r.Opened);
        }
    }
    QDir::setCurrent(previous);
    // An opener that reports failure makes both routines return false, even for input they
    // otherwise accept.
    const TURLOpener refusing = [](const QUrl&) { return false; };
    EXPECT_FALSE(OpenURL(refusing, "https://example.org/"));
    EXPECT_FALSE(OpenLocalFile(refusing, manual));
}

TEST(Syntax, ValidURL) {
    const std::vector<std::pair<QString, bool>> table = {
        {"http://example.org/x", true},  {"https://example.org", true}, {"www.example.org", true},
        {"HTTP://example.org", false},   {"Www.example.org", false},    {"http://two words", false},
        {"ftp://example.org", false},    {"example.org", false},        {"", false},
        {"https://a.b/c?d=e%20f", true}, {" www.example.org", false},
    };
    for (const auto& [text, valid] : table)
        EXPECT_EQ(IsValidURL(text), valid) << text.toStdString();
}

// An address needs text before the @ and a domain with an inner dot. A domain that starts or ends
// with a dot fails, while a second @ is accepted.
TEST(Syntax, ValidEmailAddress) {
    const std::vector<std::pair<QString, bool>> table = {
        {"a@bc.de", true},  {"a@b.c", true},   {"first.last@mail.example.org", true},
        {"@bc.de", false},  {"a@.de", false},  {"a@bc.", false},
        {"abc.de", false},  {"", false},       {"a@bcde", false},
        {"a@b@c.de", true}, {"a.b@cd", false},
    };
    for (const auto& [text, valid] : table)
        EXPECT_EQ(IsValidEmailAddress(text), valid) << text.toStdString();
}

} // namespace
