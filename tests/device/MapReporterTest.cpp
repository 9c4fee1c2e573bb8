// Map reports of a simulated device posted to a loopback report service over TLS.
#include "DeviceFixture.h"
#include "QtPrinters.h"
#include "device/update/UMapReporter.h"
#include "foundation/UWebServices.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestCertificates.h"

#include <QFileInfo>

namespace {

// Every report is posted to this path under the base address set in SetUp; received() and the
// request checks filter by it.
const QString UploadPath = QStringLiteral("/csv_upload.php");

// The flash drive's plain file operations, as the device uses them for reports.
class TPlainFileOperations : public IFileOperation {
public:
    // Only deleting, the existence checks and the size touch the file system. DeleteFile gives 2
    // when removal fails, and each other operation returns 50 without doing anything.
    int DeleteFile(const QString& FileName) override { return QFile::remove(FileName) ? 0 : 2; }
    int MoveFile(const QString&, const QString&) override { return 50; }
    int ReadFile(const QString&, std::unique_ptr<QIODevice>&, IProgress*) override { return 50; }
    int WriteFile(const QString&, QIODevice&, IProgress*) override { return 50; }
    int ForceDirectories(const QString&, const QString&) override { return 50; }
    bool DirectoryExists(const QString& Dir) override { return QFileInfo(Dir).isDir(); }
    bool FileExists(const QString& FileName) override { return QFileInfo(FileName).isFile(); }
    int64_t GetFileSize(const QString& FileName) override { return QFileInfo(FileName).size(); }
};

// One authority per process: the loopback server's certificate and the client's trusted CA file
// must come from the same one for the TLS handshake to succeed.
const TestCertificateAuthority& authority() {
    static const TestCertificateAuthority ca;
    return ca;
}

// The signed device on drive E with a navigator whose reports go to "MapReports", the report
// service on an https loopback server.
class MapReporterTest : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        // Every drive gets these plain operations, so reports are read and deleted straight in the
        // temporary drive folders.
        TRemovableDrives::Instance().DriveServices()->SetOperationsFactory([](TRemovableDrive&, TMediumTypeLocation) {
            TDriveOperations result;
            result.DriveFileOperation = std::make_unique<TPlainFileOperations>();
            return result;
        });
        TInternetInterface::SetTrustedCAFile(authority().caFile());
        WebServices::SetBaseAddress(Server.baseUrl());
        // Points the report folder at MapReports on the internal flash; tests that need another
        // folder rewrite this file before calling upload().
        writeOnFlash("Navigator/Navigator.cfg", "[Paths]\r\nMapReporterPath={InternalFlash}\\MapReports\r\n");
    }
    void TearDown() override {
        WebServices::SetBaseAddress({});
        TInternetInterface::SetTrustedCAFile({});
        DeviceFixture::TearDown();
    }

    QString flash() const { return Drives.root("flash"); }
    QString writeOnFlash(const QString& relative, const QByteArray& bytes) const {
        return Drives.folder().write("flash/" + relative, bytes);
    }
    int upload() {
        // The device is connected only here, so a reporter built without calling connectedDevice
        // sees no device.
        Device = connectedDevice();
        TMapReporter reporter(*Subject, flash() + "Navigator/", Local.path(), TInternetServices{});
        return reporter.UploadMapReporterData();
    }
    // File name and content of every report the service received, in order.
    QStringList received() const {
        QStringList out;
        // Each part becomes "name file-name content", so a part without a file name shows two
        // spaces, as in "report  upload".
        for (const LoopbackRequest& r : Server.requestsFor(UploadPath))
            for (const LoopbackRequest::Part& p : r.Parts)
                out << QString::fromUtf8(p.Name + " " + p.FileName + " " + p.Content);
        return out;
    }

    LoopbackHttpServer Server{authority()};
    TempFolder Local;
    std::shared_ptr<TDevice> Device;
};

TEST_F(MapReporterTest, EachReportIsPostedThenDeletedFromTheDevice) {
    const QString first = writeOnFlash("MapReports/a.csv", "lat;lon;bridge missing");
    const QString second = writeOnFlash("MapReports/b.txt", "road closed");
    const QString crash = writeOnFlash("Navigator/crash.log", "fault at 0x1");
    Server.serveFormEcho(UploadPath);

    EXPECT_EQ(upload(), 0);
    // Each report goes out as two parts: first one without a file name whose content is upload,
    // then the file itself. The crash log from the Navigator folder is sent last, with .csv
    // appended to its name.
    EXPECT_EQ(received(),
              (QStringList{"report  upload", "report a.csv lat;lon;bridge missing", "report  upload",
                           "report b.txt road closed", "report  upload", "report crash.log.csv fault at 0x1"}));
    const LoopbackRequest request = Server.lastRequest(UploadPath);
    EXPECT_EQ(request.Method, "POST");
    ASSERT_EQ(request.Parts.size(), 2);
    EXPECT_EQ(request.Parts[1].ContentType, "multipart/form-data");
    for (const QString& file : {first, second, crash})
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_TRUE(QDir(Local.path()).isEmpty()) << "local copies are removed";
}

TEST_F(MapReporterTest, AReportTheServiceRefusesStaysAndItsStatusIsTheResult) {
    const QString refused = writeOnFlash("MapReports/a.csv", "refused");
    const QString accepted = writeOnFlash("MapReports/b.csv", "accepted");
    // Only the request whose file part is a.csv is refused, with 500.
    Server.serveFormEcho(UploadPath, [](const LoopbackRequest& r) {
        return r.Parts.size() == 2 && r.Parts[1].FileName == "a.csv" ? 500 : 200;
    });

    // The refused report's HTTP status becomes the result, yet the later report is still posted
    // and deleted.
    EXPECT_EQ(upload(), 500);
    EXPECT_TRUE(QFileInfo::exists(refused));
    EXPECT_FALSE(QFileInfo::exists(accepted));
    EXPECT_TRUE(QDir(Local.path()).isEmpty());
}

TEST_F(MapReporterTest, WithoutAnyAnswerEveryReportStays) {
    const QString report = writeOnFlash("MapReports/a.csv", "kept");
    const QString crash = writeOnFlash("Navigator/crash.log", "kept too");
    int failures = 0;
    {
        // The server is destroyed when this block ends, so the base address then points at a port
        // where nothing answers.
        const LoopbackHttpServer closed(authority());
        WebServices::SetBaseAddress(closed.baseUrl());
    }
    Device = connectedDevice();
    TMapReporter reporter(*Subject, flash() + "Navigator/", Local.path(), TInternetServices{});
    reporter.SetOnConnectionFailed([&] { ++failures; });
    const int result = reporter.UploadMapReporterData();
    EXPECT_NE(result, 0);
    // No answer gives NoAnswer and fires the connection-failure callback at least once; no file is
    // deleted.
    EXPECT_EQ(result, TMapReporter::NoAnswer);
    EXPECT_GE(failures, 1);
    EXPECT_TRUE(QFileInfo::exists(report));
    EXPECT_TRUE(QFileInfo::exists(crash));
}

TEST_F(MapReporterTest, NoReportFolderMeansNothingIsUploaded) {
    Server.serveFormEcho(UploadPath);
    const QString crash = writeOnFlash("Navigator/crash.log", "fault");
    const QString outside = Drives.folder().write("pc/reports/secret.csv", "not the device's");

    // A missing key, a missing folder and a folder outside the flash each give NoReportFolder.
    const struct {
        const char* name;
        QByteArray config;
    } cases[] = {
        {"no MapReporterPath", "[Paths]\r\nGPXImportPaths={InternalFlash}\\Tracks\r\n"},
        {"a folder that does not exist", "[Paths]\r\nMapReporterPath={InternalFlash}\\Missing\r\n"},
        {"a folder beside the device", "[Paths]\r\nMapReporterPath=" + QFileInfo(outside).path().toUtf8() + "\r\n"},
    };
    for (const auto& c : cases) {
        writeOnFlash("Navigator/Navigator.cfg", c.config);
        EXPECT_EQ(upload(), TMapReporter::NoReportFolder) << c.name;
    }
    // A report folder on the flash that is a link to the PC.
    ASSERT_TRUE(QFile::link(QFileInfo(outside).path(), flash() + "MapReports"));
    writeOnFlash("Navigator/Navigator.cfg", "[Paths]\r\nMapReporterPath={InternalFlash}\\MapReports\r\n");
    EXPECT_EQ(upload(), TMapReporter::NoReportFolder);

    // Without a report folder nothing is posted, not even the crash log, and the file outside the
    // device stays.
    EXPECT_TRUE(Server.requestsFor(UploadPath).empty());
    EXPECT_TRUE(QFileInfo::exists(crash));
    EXPECT_TRUE(QFileInfo::exists(outside));
}

TEST_F(MapReporterTest, LinksInTheReportFolderAreNeitherSentNorDeleted) {
    Server.serveFormEcho(UploadPath);
    const QString outside = Drives.folder().write("pc/secret.txt", "not the device's");
    writeOnFlash("MapReports/a.csv", "report");
    // A link inside the real report folder that points at a PC file.
    ASSERT_TRUE(QFile::link(outside, flash() + "MapReports/link.csv"));

    EXPECT_EQ(upload(), 0);
    // Only the regular file is sent; the link is neither followed nor removed.
    EXPECT_EQ(received(), (QStringList{"report  upload", "report a.csv report"}));
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo(flash() + "MapReports/link.csv").isSymLink());
}

TEST_F(MapReporterTest, WithoutAConnectedDeviceTheResultIsFive) {
    writeOnFlash("MapReports/a.csv", "report");
    // connectedDevice() is never called here, so the reporter finds no device.
    TMapReporter reporter(*Subject, flash() + "Navigator/", Local.path(), TInternetServices{});
    EXPECT_EQ(reporter.UploadMapReporterData(), TMapReporter::NoDevice);
}

} // namespace
