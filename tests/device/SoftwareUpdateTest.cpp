// The program's update check against a loopback update server: the update information, the
// verified installer download and its start.
#include "QtPrinters.h"
#include "TrekoraVersion.h"
#include "device/install/UControllers.h"
#include "device/install/UZipFileSource.h"
#include "device/update/USoftwareUpdate.h"
#include "foundation/UGuiInterfaces.h"
#include "foundation/USystemRoutines.h"
#include "foundation/UWebServices.h"
#include "platform/UUiBridge.h"
#include "platform/WinErrors.h"
#include "support/CryptoApiBlob.h"
#include "support/FCParameterTestAccess.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "tools/signing/UUpdateSigner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace SoftwareUpdateResult;

// The path the update check fetches below the base address.
const QString InfoPath = QStringLiteral("/wayhub/update/wayhub_update.xml");
const QString SetupPath = QStringLiteral("/files/setup.bin");

// The program's own four-part version, for the not-newer case.
QString runningVersion() {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(TREKORA_VERSION_MAJOR)
        .arg(TREKORA_VERSION_MINOR)
        .arg(TREKORA_VERSION_PATCH + 0)
        .arg(TREKORA_VERSION_BUILD + 0);
}

// The running major.minor.patch with the given build. The default document uses the running build
// + 1, so it is judged Newer.
QString versionWithBuild(int build) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(TREKORA_VERSION_MAJOR)
        .arg(TREKORA_VERSION_MINOR)
        .arg(TREKORA_VERSION_PATCH + 0)
        .arg(build);
}

struct TUpdateDocument {
    QString Version = versionWithBuild(TREKORA_VERSION_BUILD + 1);
    QString Id = QLatin1String(SoftwareUpdateID);
    QString Url;
    QString Md5;
    QString Size = QStringLiteral("1234");
    // The "EN" language tag in upper case checks that the lookup by language ignores case.
    QString Name = R"(<name><text lang="de">Trekora DE</text><text lang="EN">Trekora EN</text></name>)";
    QString Notes = R"(<versioninfo><text lang="en">Fixes</text></versioninfo>)";

    // The seven fields fill %1 to %7 in order. Name and Notes carry their own tags, so clearing
    // one drops its element.
    QByteArray xml() const {
        return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?><software-update>%1%2<version>%3</version>)"
                              R"(<id>%4</id><download-url>%5</download-url><download-size>%6</download-size>)"
                              R"(<md5sum>%7</md5sum></software-update>)")
            .arg(Name, Notes, Version, Id, Url, Size, Md5)
            .toUtf8();
    }
};

// Lowercase hex, as the download check accepts; the upper-case case relies on this.
QString md5Of(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// An update server on loopback that the settings' update address points at, and the program's
// update key in a key folder of its own. A path serves what it was first given, so a case that
// publishes other files starts a new server.
class SoftwareUpdateTest : public ::testing::Test {
protected:
    // The members, and so KeyDir, are initialised before this body runs. It starts a server,
    // removes any installer left behind, and writes the update public key as PEM into the key
    // folder.
    SoftwareUpdateTest() {
        restartServer();
        QFile::remove(TSoftwareUpdate::InstallerPath());
        EXPECT_FALSE(Keys.write(UpdateSigner::PublicKeyFileName, key().PublicKeyPem()).isEmpty());
    }
    // Clears the address and the settings, so the next test starts without this server.
    ~SoftwareUpdateTest() override {
        WebServices::SetBaseAddress({});
        TFCParameterTestAccess::drop();
    }

    // The 2048-bit shared test key; the 1024-bit one plays the stranger below.
    static const TCryptoApiKey& key() { return CryptoApiTestKey::shared(2048).key(); }

    // A new server has its own base URL, so the address is set again and the settings are renewed
    // after it.
    LoopbackHttpServer& restartServer() {
        Server = std::make_unique<LoopbackHttpServer>();
        WebServices::SetBaseAddress(Server->baseUrl());
        TFCParameterTestAccess::fresh();
        return *Server;
    }
    // The installer and its signature on the server, and an update information naming them.
    TUpdateDocument publishInstaller(const QByteArray& installer, const QByteArray& signature) {
        // With an empty signature no .sig is served, and the test can serve a status of its own
        // there.
        Server->serveFile(SetupPath, installer);
        if (!signature.isEmpty())
            Server->serveFile(SetupPath + ".sig", signature);
        TUpdateDocument doc;
        doc.Url = Server->url(SetupPath);
        doc.Md5 = md5Of(installer);
        return doc;
    }
    // An update object filled from the document as the server publishes it.
    std::unique_ptr<TSoftwareUpdate> loaded(const TUpdateDocument& doc) {
        // The document is served before the update object is made, and loading it must return 0.
        Server->serveFile(InfoPath, doc.xml(), "text/xml");
        auto update = std::make_unique<TSoftwareUpdate>(TFCParameter::Instance(), TInternetServices{});
        EXPECT_EQ(update->DownloadSoftwareUpdateInformation(), 0);
        return update;
    }

    std::unique_ptr<LoopbackHttpServer> Server;
    TempFolder Keys;
    ScopedEnv KeyDir{"TREKORA_KEY_DIR", Keys.path()};
};

TEST_F(SoftwareUpdateTest, UpdateInformationIsReadAndJudged) {
    TUpdateDocument newer;
    newer.Url = "http://example.invalid/setup.bin";
    newer.Md5 = "0123456789abcdef0123456789abcdef";
    auto update = loaded(newer);
    EXPECT_EQ(update->Version(), newer.Version);
    EXPECT_EQ(update->Id(), QLatin1String(SoftwareUpdateID));
    EXPECT_EQ(update->DownloadURL(), newer.Url);
    EXPECT_EQ(update->DownloadSize(), 1234);
    EXPECT_EQ(update->Md5sum(), newer.Md5);
    EXPECT_EQ(update->GetLocalName("de"), "Trekora DE");
    EXPECT_EQ(update->GetLocalName("DE"), "Trekora DE");
    EXPECT_EQ(update->GetLocalName("en"), "Trekora EN");
    // A language with no text gives an empty string.
    EXPECT_EQ(update->GetLocalName("fr"), "");
    EXPECT_EQ(update->GetLocalVersionInfo("EN"), "Fixes");
    EXPECT_EQ(update->IsSoftwareUpdate(), Newer);

    const struct {
        const char* name;
        QString version;
        QString id;
        int expected;
    } judged[] = {
        {"the running version", runningVersion(), QLatin1String(SoftwareUpdateID), NotNewer},
        {"an older version", "0.9", QLatin1String(SoftwareUpdateID), NotNewer},
        {"a newer major version", QString::number(TREKORA_VERSION_MAJOR + 1), QLatin1String(SoftwareUpdateID), Newer},
        {"no number", "x.y", QLatin1String(SoftwareUpdateID), NotNewer},
        {"another program's identifier", newer.Version, "00000000-0000-0000-0000-000000000000", InvalidInformation},
        {"the identifier in lower case", newer.Version, QString::fromLatin1(SoftwareUpdateID).toLower(),
         InvalidInformation},
    };
    for (const auto& c : judged) {
        // A path keeps its first content, so each document needs a new server.
        restartServer();
        TUpdateDocument doc;
        doc.Version = c.version;
        // A lower-case identifier is refused, so the identifier comparison is case-sensitive.
        doc.Id = c.id;
        EXPECT_EQ(loaded(doc)->IsSoftwareUpdate(), c.expected) << c.name;
    }
    // Loading leaves no copy of the information in the temporary folder.
    EXPECT_FALSE(QFileInfo::exists(GetTempDirectory() + UpdateInformationFileName));
}

TEST_F(SoftwareUpdateTest, OddButReadableInformationLoads) {
    TUpdateDocument doc;
    doc.Name = "<name/>";
    doc.Size = "many";
    auto update = loaded(doc);
    // An empty name element and a non-numeric size still load, and the size reads as 0.
    EXPECT_TRUE(update->Name().isEmpty());
    EXPECT_EQ(update->DownloadSize(), 0);
}

// The announced size is bounded where it is read, as a catalogue's is: a figure past the bound
// reads as the bound, and the download cap made from it holds.
TEST_F(SoftwareUpdateTest, TheAnnouncedSizeIsBoundedWhereRead) {
    // Large figures, including ones too big for a 64-bit integer, read as this bound, while a
    // negative one reads as 0.
    const qint64 bound = qint64(MaxDeclaredZipBytes);
    const struct {
        const char* Text;
        qint64 Size;
    } cases[] = {{"1234", 1234},
                 {"140737488355328", bound},
                 {"140737488355329", bound},
                 {"9223372036854775807", bound},
                 {"18446744073709551616", bound},
                 {"-5", 0}};
    for (const auto& c : cases) {
        restartServer();
        TUpdateDocument doc;
        doc.Size = c.Text;
        const auto update = loaded(doc);
        EXPECT_EQ(update->DownloadSize(), c.Size) << c.Text;
        // The cap made from the size is never below the size itself.
        EXPECT_GE(TDownloadController::AnnouncedSizeCap(update->DownloadSize()), c.Size) << c.Text;
    }
}

TEST_F(SoftwareUpdateTest, FailuresOfTheInformationGiveTheirCodes) {
    TUpdateDocument noName;
    noName.Name.clear();
    TUpdateDocument noNotes;
    noNotes.Notes.clear();
    const struct {
        const char* name;
        std::function<void(LoopbackHttpServer&)> serve;
        int expected;
    } cases[] = {
        {"not well-formed", [](LoopbackHttpServer& s) { s.serveFile(InfoPath, "<software-update><name>"); },
         InvalidInformation},
        {"another root", [](LoopbackHttpServer& s) { s.serveFile(InfoPath, "<update/>"); }, InvalidInformation},
        {"no name", [&](LoopbackHttpServer& s) { s.serveFile(InfoPath, noName.xml()); }, InvalidInformation},
        {"no versioninfo", [&](LoopbackHttpServer& s) { s.serveFile(InfoPath, noNotes.xml()); }, InvalidInformation},
        {"404", [](LoopbackHttpServer& s) { s.serveStatus(InfoPath, 404); }, NoInformation},
        // The server answers, but the body stops before its announced end.
        {"cut short", [](LoopbackHttpServer& s) { s.serveShortBody(InfoPath, "<software-update>", 500); },
         DownloadFailed},
    };
    for (const auto& c : cases) {
        // Each case's answer goes on a new server.
        c.serve(restartServer());
        TSoftwareUpdate update(TFCParameter::Instance(), TInternetServices{});
        EXPECT_EQ(update.DownloadSoftwareUpdateInformation(), c.expected) << c.name;
        // No failure leaves the information file behind.
        EXPECT_FALSE(QFileInfo::exists(GetTempDirectory() + UpdateInformationFileName)) << c.name;
    }

    const QString gone = Server->baseUrl();
    // The address still names the destroyed server, so the request finds nothing listening and
    // gives NoConnection.
    Server.reset();
    WebServices::SetBaseAddress(gone);
    TFCParameterTestAccess::fresh();
    TSoftwareUpdate update(TFCParameter::Instance(), TInternetServices{});
    EXPECT_EQ(update.DownloadSoftwareUpdateInformation(), NoConnection);
}

TEST_F(SoftwareUpdateTest, InformationThatCannotBeStoredIsAFileError) {
    Server->serveFile(InfoPath, TUpdateDocument().xml());
    const QString blocked = GetTempDirectory() + UpdateInformationFileName;
    // A folder under the information file's name stops it from being written.
    ASSERT_TRUE(QDir().mkpath(blocked));
    TSoftwareUpdate update(TFCParameter::Instance(), TInternetServices{});
    const int code = update.DownloadSoftwareUpdateInformation();
    // Removed before the check, so the path is free again even when the check fails.
    QDir().rmdir(blocked);
    // Any of these file error codes, or OtherError, is accepted.
    EXPECT_TRUE(code == 2 || code == 3 || code == 5 || code == 13 || code == 29 || code == OtherError) << code;
}

TEST_F(SoftwareUpdateTest, SignedInstallerWithMatchingDigestIsKeptAndStarted) {
    const TempFolder out;
    const QString marker = out.file("started");
    // The installer writes its working folder into marker, which shows where it ran.
    const QByteArray installer = "#!/bin/sh\npwd > '" + marker.toUtf8() + "'\n";
    auto update = loaded(publishInstaller(installer, key().SignSha256(installer)));

    EXPECT_EQ(update->DownloadSoftwareUpdate(nullptr), 0);
    // The signature is fetched exactly once and not left in the temporary folder.
    EXPECT_EQ(Server->requestsFor(SetupPath + ".sig").size(), 1u);
    QFile file(TSoftwareUpdate::InstallerPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), installer);
    EXPECT_FALSE(QFileInfo::exists(GetTempDirectory() + InstallerSignatureFileName));

    ASSERT_TRUE(update->InstallSoftwareUpdate());
    (void)UiBridge::waitFor([&marker] { return QFile(marker).size() > 0; }, TestPatience);
    QFile started(marker);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly)) << "the installer did not run";
    // Started in the temporary folder, and left there for the installer to read itself.
    EXPECT_EQ(QFileInfo(QString::fromUtf8(started.readAll().trimmed())).canonicalFilePath(),
              QFileInfo(GetTempDirectory()).canonicalFilePath());
    EXPECT_TRUE(QFileInfo::exists(TSoftwareUpdate::InstallerPath()));
}

TEST_F(SoftwareUpdateTest, RejectedInstallersAreDeletedAndNeverStarted) {
    const QByteArray installer = "#!/bin/sh\nexit 0\n";
    const TCryptoApiKey& stranger = CryptoApiTestKey::shared(1024).key();
    const struct {
        const char* name;
        QByteArray signature;
        bool upperCaseMd5;
        bool withKey;
        int expected;
    } cases[] = {
        {"digest in upper case", key().SignSha256(installer), true, true, InvalidInstaller},
        {"signed by another key", stranger.SignSha256(installer), false, true, InvalidInstaller},
        {"signature of other bytes", key().SignSha256(installer + "x"), false, true, InvalidInstaller},
        {"no update key shipped", key().SignSha256(installer), false, false, InvalidInstaller},
    };
    for (const auto& c : cases) {
        restartServer();
        TUpdateDocument doc = publishInstaller(installer, c.signature);
        if (c.upperCaseMd5)
            doc.Md5 = doc.Md5.toUpper();
        if (!c.withKey)
            QFile::remove(Keys.file(UpdateSigner::PublicKeyFileName));
        auto update = loaded(doc);
        EXPECT_EQ(update->DownloadSoftwareUpdate(nullptr), c.expected) << c.name;
        EXPECT_FALSE(QFileInfo::exists(TSoftwareUpdate::InstallerPath())) << c.name;
        EXPECT_FALSE(update->InstallSoftwareUpdate()) << c.name;
        // A digest mismatch is found before the signature is fetched.
        EXPECT_EQ(Server->requestsFor(SetupPath + ".sig").size(), c.upperCaseMd5 ? 0u : 1u) << c.name;
    }
}

TEST_F(SoftwareUpdateTest, FailedDownloadsReturnTheirCodeAndLeaveNoInstaller) {
    const QByteArray installer = "#!/bin/sh\nexit 0\n";
    // An installer of an earlier attempt must not survive a failed one.
    QFile stale(TSoftwareUpdate::InstallerPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(installer);
    stale.close();

    TUpdateDocument doc = publishInstaller(installer, {});
    Server->serveStatus(SetupPath + ".sig", 404);
    auto update = loaded(doc);
    // A missing signature is a failed download, which the presenter offers to try again.
    EXPECT_EQ(update->DownloadSoftwareUpdate(nullptr), 404);
    EXPECT_FALSE(QFileInfo::exists(TSoftwareUpdate::InstallerPath()));

    restartServer();
    // A missing installer returns 404 before any signature request.
    doc.Url = Server->url("/files/missing.bin");
    update = loaded(doc);
    EXPECT_EQ(update->DownloadSoftwareUpdate(nullptr), 404);
    EXPECT_FALSE(QFileInfo::exists(TSoftwareUpdate::InstallerPath()));
    EXPECT_TRUE(Server->requestsFor("/files/missing.bin.sig").empty());
}

TEST_F(SoftwareUpdateTest, AnInstallerLargerThanAnnouncedIsRefusedAndLeavesNothing) {
    // 4 MiB where the information announces 1234 bytes.
    Server->serveGenerated(SetupPath, 4 << 20);
    TUpdateDocument doc;
    doc.Url = Server->url(SetupPath);
    auto update = loaded(doc);
    EXPECT_EQ(update->DownloadSoftwareUpdate(nullptr), WinError::FileTooLarge);
    EXPECT_FALSE(QFileInfo::exists(TSoftwareUpdate::InstallerPath()));
    EXPECT_TRUE(Server->requestsFor(SetupPath + ".sig").empty());
}

TEST_F(SoftwareUpdateTest, ACancelledDownloadLeavesNoInstaller) {
    Server->serveGenerated(SetupPath, 4 << 20);
    TUpdateDocument doc;
    doc.Url = Server->url(SetupPath);
    // The announced size matches, so only the cancel stops the download.
    doc.Size = QString::number(4 << 20);
    auto update = loaded(doc);
    struct TCancelAtOnce : IProgress {
        void SetProgress(uint8_t, bool& Aborted) override { Aborted = true; }
        void NextPartition() override {}
    } cancel;
    // Aborting at the first progress call returns 10002 and deletes the partial installer, and the
    // signature is never requested.
    EXPECT_EQ(update->DownloadSoftwareUpdate(&cancel), 10002);
    EXPECT_FALSE(QFileInfo::exists(TSoftwareUpdate::InstallerPath()));
    EXPECT_TRUE(Server->requestsFor(SetupPath + ".sig").empty());
}

} // namespace
