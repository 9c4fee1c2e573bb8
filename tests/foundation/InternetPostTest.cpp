// Multipart posts with TInternetInterface::PostData, and the map-report form of the web services.
#include "InternetTestSupport.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"

#include "foundation/UInternetInterface.h"
#include "foundation/UWebServices.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

TEST(InternetPost, FieldsArriveAsTheServerReadsThemWithTheContentEncodingHeader) {
    LoopbackHttpServer server;
    server.serveFormEcho("/upload");
    TempFolder temp;
    const QByteArray content = patternBytes(3000);
    // The file sits in a subfolder; only its base name, "Errors 1.csv" with its space, must reach
    // the server.
    const QString file = temp.write("reports/Errors 1.csv", content);
    TMultiPartFormData form;
    form.AddFormField("report", "upload");
    form.AddFormField("note", QStringLiteral("Grüße"));
    // "report" names both a plain field and a file part, and the server must receive both.
    form.AddFile("report", file, "multipart/form-data");

    TInternetInterface client(SettingsInternet());
    MemoryStream answer;
    ASSERT_TRUE(client.PostData(server.url("/upload"), &form, &answer));
    EXPECT_EQ(answer.bytes(), "ok");

    const LoopbackRequest r = server.lastRequest("/upload");
    EXPECT_EQ(r.Method, "POST");
    // The post carries this exact Content-Encoding value, compared byte for byte.
    EXPECT_EQ(r.header("Content-Encoding"), "txt/plain; charset=utf-8");
    EXPECT_TRUE(r.header("Content-Type").startsWith("multipart/form-data; boundary="));
    ASSERT_EQ(r.Parts.size(), 3);
    std::vector<LoopbackRequest::Part> reports;
    // The only other part is the note, whose UTF-8 bytes must arrive unchanged.
    for (const auto& p : r.Parts) {
        if (p.Name == "report")
            reports.push_back(p);
        else
            EXPECT_EQ(p.Content, QStringLiteral("Grüße").toUtf8());
    }
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].Content, "upload");
    EXPECT_TRUE(reports[0].FileName.isEmpty());
    EXPECT_EQ(reports[1].FileName, "Errors 1.csv");
    EXPECT_EQ(reports[1].ContentType, "multipart/form-data");
    EXPECT_EQ(reports[1].Content, content);
}

// Only 200 counts as success. 201 gives false, while its status can still be read through
// GetResponseData.
TEST(InternetPost, TrueExactlyForStatus200) {
    LoopbackHttpServer server;
    server.serveFormEcho("/ok", 200);
    server.serveFormEcho("/created", 201);
    server.serveFormEcho("/rejected", 500);
    TMultiPartFormData form;
    form.AddFormField("a", "b");
    TInternetInterface client(SettingsInternet());
    EXPECT_TRUE(client.PostData(server.url("/ok"), &form, nullptr));
    EXPECT_FALSE(client.PostData(server.url("/created"), &form, nullptr));
    EXPECT_EQ(client.GetResponseData().ResponseCode, 201);
    MemoryStream answer;
    EXPECT_FALSE(client.PostData(server.url("/rejected"), &form, &answer));
    EXPECT_EQ(client.GetResponseData().ResponseCode, 500);
    // A failed post writes nothing into the answer stream.
    EXPECT_TRUE(answer.bytes().isEmpty());
    EXPECT_FALSE(client.PostData("http:/", &form, nullptr));
    // A malformed address and a null form both give false rather than throwing.
    EXPECT_FALSE(client.PostData(server.url("/ok"), nullptr, nullptr));
}

TEST(InternetPost, SocketFailureRaisesTheNoticeAndTheSettingsTimeOutsDoNotApply) {
    LoopbackHttpServer server;
    server.serveFormEcho("/slow", 200, 800ms);
    TMultiPartFormData form;
    form.AddFormField("a", "b");
    TInternetInterface client(SettingsInternet());
    int notices = 0;
    client.OnConnectionFailed = [&] { ++notices; };
    // A refused post raises OnConnectionFailed, just as a refused download does.
    EXPECT_FALSE(client.PostData(QStringLiteral("http://127.0.0.1:%1/x").arg(refusedPort()), &form, nullptr));
    EXPECT_EQ(notices, 1);

    TInternetSettings s;
    // If this 100 ms read time-out applied, it would fail the 800 ms reply. PostData goes by its
    // own time-outs, so the post succeeds.
    s.ReadTimeoutMilliSeconds = 100;
    ScopedInternetSettings scoped(s);
    EXPECT_TRUE(client.PostData(server.url("/slow"), &form, nullptr));
}

// BoundedRequestTimeouts turns each negative value into 15000 ms and keeps every other value, 0
// included.
TEST(InternetBounds, SettingsValuesWinElseFifteenSeconds) {
    struct Row {
        int Connect, Read, WantConnect, WantRead;
    };
    // For example, {-5, 40} gives a connect time-out of 15000, because -5 is negative, and keeps
    // the read time-out at 40.
    const Row table[] = {{-1, -1, 15000, 15000}, {0, -1, 0, 15000}, {250, 900, 250, 900}, {-5, 40, 15000, 40}};
    for (const Row& r : table) {
        TInternetSettings s;
        s.ConnectionTimeoutMilliSeconds = r.Connect;
        s.ReadTimeoutMilliSeconds = r.Read;
        const TRequestBounds b = BoundedRequestTimeouts(s);
        EXPECT_EQ(b.ConnectionTimeoutMilliSeconds, r.WantConnect) << r.Connect;
        EXPECT_EQ(b.ReadTimeoutMilliSeconds, r.WantRead) << r.Read;
    }
}

TEST(InternetBounds, ABoundPostAndExistenceCheckGiveUpOnAServerThatDoesNotAnswer) {
    LoopbackHttpServer server;
    server.serveFormEcho("/slow", 200, 800ms);
    server.serveLate("/late", 800ms);
    TMultiPartFormData form;
    form.AddFormField("a", "b");
    TInternetSettings s;
    s.ReadTimeoutMilliSeconds = 100;
    ScopedInternetSettings scoped(s);
    TInternetInterface client(SettingsInternet());
    // BoundRequestTime takes the settings' read time-out of 100 ms, and the default bound for the
    // connection, whose setting stays at the default. The 800 ms answers then exceed the bound.
    client.BoundRequestTime();
    EXPECT_EQ(client.ReadTimeout, 100);
    EXPECT_EQ(client.ConnectionTimeout, DefaultRequestBoundMilliSeconds);
    EXPECT_FALSE(client.PostData(server.url("/slow"), &form, nullptr));
    // CheckURLExists builds its own client from the settings, which is bounded the same way, so a
    // reply 800 ms late counts as absent.
    EXPECT_FALSE(CheckURLExists(SettingsInternet(), server.url("/late")));
}

TEST(WebServices, MapReportFormReachesTheReportServiceAsItExpects) {
    LoopbackHttpServer server;
    server.serveFormEcho(WebServices::MapReportPath);
    // The service addresses now point at the loopback server. The reset below runs before any
    // ASSERT, so a failing check cannot leave this address for later tests.
    WebServices::SetBaseAddress(server.baseUrl());
    TempFolder temp;
    const QString file = temp.write("crash.log.csv", "line1\r\nline2\r\n");
    // MapReportForm gives two parts under the name "report": the field "upload", then the file
    // with the content type multipart/form-data.
    const TMultiPartFormData form = WebServices::MapReportForm(file);
    TInternetInterface client(SettingsInternet());
    EXPECT_TRUE(client.PostData(WebServices::MapReportURL(), &form, nullptr));
    WebServices::SetBaseAddress({});
    const LoopbackRequest r = server.lastRequest(WebServices::MapReportPath);
    ASSERT_EQ(r.Parts.size(), 2);
    EXPECT_EQ(r.Parts[0].Name, "report");
    EXPECT_EQ(r.Parts[0].Content, "upload");
    EXPECT_EQ(r.Parts[1].Name, "report");
    EXPECT_EQ(r.Parts[1].FileName, "crash.log.csv");
    EXPECT_EQ(r.Parts[1].ContentType, "multipart/form-data");
    // The CRLF line endings of the file arrive unchanged.
    EXPECT_EQ(r.Parts[1].Content, "line1\r\nline2\r\n");
}

} // namespace
