#include "SimDrives.h"
#include "device/drives/URemovableDrive.h"
#include "platform/UBeneath.h"
#include "platform/UTextCodec1252.h"
#include "platform/WinErrors.h"

#include <QRegularExpression>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

class DriveFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Drives.plug("card", "Letter=F\n", {"Maps/a.map", "Maps/b.map", "Maps/Sub/c.map", "Tours/t.tour"});
        Drive = std::make_unique<TRemovableDrive>('F', mtlExtSD);
        // The drive hands device-side work to this fake, which records calls and progress reports
        // and can be told to fail or cancel.
        Drive->SetDevice(Device);
        Root = Drives.root("card");
    }
    QByteArray cleanupBytes() const { return Drives.folder().read("card/MirtIdentifiers/Cleanup.DLL"); }
    // Builds the cleanup file in the same form the drive writes: each line encoded as CP1252 and
    // ended with CRLF.
    void writeCleanup(const QStringList& lines) const {
        QByteArray b;
        for (const QString& l : lines)
            b += Cp1252::encode(l) + "\r\n";
        Drives.folder().write("card/MirtIdentifiers/Cleanup.DLL", b);
    }

    TSimDrives Drives;
    std::shared_ptr<TFakeDevice> Device = std::make_shared<TFakeDevice>();
    std::unique_ptr<TRemovableDrive> Drive;
    QString Root;
};

TEST_F(DriveFilesTest, RenameSharedFileListsItAsDrivePath) {
    EXPECT_FALSE(Drive->RenameSharedFile(""));
    // A stale error code is set first, so the success path is seen to reset it to 0.
    Drive->SetLastError(99);
    ASSERT_TRUE(Drive->RenameSharedFile(Root + "Maps/a.map"));
    EXPECT_EQ(Drive->GetLastError(), 0);
    EXPECT_FALSE(QFile::exists(Root + "Maps/a.map"));
    ASSERT_TRUE(Drive->RenameSharedFile(Root + "Maps/Sub/c.map"));

    const QString text = Cp1252::decode(cleanupBytes());
    // A moved-aside name is the original plus a number and .DELETE. The number is 0 or has no
    // leading zero and at most five digits, so 5, 99999 and 0 fit, while 007 and 100000 do not.
    const QRegularExpression form(
        R"(^F:\\Maps\\a\.map\.(0|[1-9]\d{0,4})\.DELETE\r\nF:\\Maps\\Sub\\c\.map\.\d+\.DELETE\r\n$)");
    EXPECT_TRUE(form.match(text).hasMatch()) << text.toStdString();
    const QString moved = Root + text.section("\r\n", 0, 0).mid(3).replace('\\', '/');
    EXPECT_TRUE(QFile::exists(moved)) << moved.toStdString();
    EXPECT_EQ(Drive->GetCleanupFileName(), Root + "MirtIdentifiers/Cleanup.DLL");

    EXPECT_FALSE(Drive->RenameSharedFile(Drives.folder().file("outside"))) << "not a file of this drive";
}

TEST_F(DriveFilesTest, CleanupFileFoundInAnyLetterCase) {
    // The identifier folder and cleanup file exist only in other letter cases, and the drive must
    // append to them rather than create a second folder beside them.
    Drives.folder().write("card/mirtidentifiers/CLEANUP.dll", "F:\\Maps\\b.map.12.DELETE\r\n");
    ASSERT_TRUE(QFile::rename(Root + "Maps/b.map", Root + "Maps/b.map.12.DELETE"));
    ASSERT_TRUE(Drive->AppendToCleanupFile(Root + "Tours/t.tour"));
    EXPECT_EQ(Drives.folder().read("card/mirtidentifiers/CLEANUP.dll"),
              "F:\\Maps\\b.map.12.DELETE\r\nF:\\Tours\\t.tour\r\n");
    EXPECT_FALSE(QDir(Root + "MirtIdentifiers").exists()) << "no second identifier folder";

    // Only entries of the moved-aside form are deleted, and once the list is worked off the
    // cleanup file itself is removed.
    Drive->ProcessCleanupFile();
    EXPECT_FALSE(QFile::exists(Root + "Maps/b.map.12.DELETE"));
    EXPECT_EQ(Drives.folder().read("card/mirtidentifiers/CLEANUP.dll"), "") << "the file is gone";
    EXPECT_FALSE(QFile::exists(Root + "mirtidentifiers/CLEANUP.dll"));
    EXPECT_TRUE(QFile::exists(Root + "Tours/t.tour")) << "not an entry of the moved-aside form";
}

TEST_F(DriveFilesTest, ProcessCleanupFileKeepsFilesInUseAndRefusesForeignEntries) {
    TempFolder outside;
    outside.write("victim.1.DELETE", "x");
    outside.write("sys/passwd.2.DELETE", "x");
    // A link from the card root to a folder outside the card, holding files named in the
    // moved-aside form, shows whether an entry can reach past the card.
    std::filesystem::create_directory_symlink(outside.path().toStdString(), (Root + "link").toStdString());
    for (const char* f : {"Maps/a.map.5.DELETE", "Maps/b.map.99999.DELETE", "Maps/Sub/c\xE9.map.0.DELETE",
                          "Maps/keep.map.7.DELETE", "Maps/plain.map", "Maps/lead.map.007.DELETE"})
        Drives.folder().write(QString("card/") + QString::fromLatin1(f), "x");
    writeCleanup({
        "F:\\Maps\\a.map.5.DELETE",                               // ours
        "Q:\\Maps\\b.map.99999.DELETE",                           // written when the card had another letter
        QString::fromLatin1("F:\\Maps\\Sub\\c\xE9.map.0.DELETE"), // ANSI name
        "F:\\Maps\\keep.map.7.DELETE",                            // still in use
        "",                                                       // empty line
        "F:\\Maps\\plain.map",                                    // not moved aside by us
        "F:\\Maps\\lead.map.007.DELETE",                          // leading zeros: not ours
        "F:\\Maps\\x.map.100000.DELETE",                          // number out of range
        "F:\\..\\..\\sys\\passwd.2.DELETE",                       // climbs out
        "F:\\link\\victim.1.DELETE",                              // through a link
        "\\\\server\\share\\x.1.DELETE",                          // not a drive path
        outside.file("victim.1.DELETE"),                          // a native path
    });
    // The deleter gets the card root and the entry's path below it. Answering 32 for the keep
    // entry makes it count as in use, while every other entry goes to Beneath::deleteFile.
    Drive->SetCleanupDeleter([](const QString& root, const QString& relative) {
        return relative.endsWith("keep.map.7.DELETE") ? 32 : Beneath::deleteFile(root, relative);
    });

    Drive->ProcessCleanupFile();
    EXPECT_FALSE(QFile::exists(Root + "Maps/a.map.5.DELETE"));
    // The Q: entry is deleted as well, so the letter written in an entry is not matched against
    // the card's current letter.
    EXPECT_FALSE(QFile::exists(Root + "Maps/b.map.99999.DELETE"));
    EXPECT_FALSE(QFile::exists(Root + QString::fromLatin1("Maps/Sub/c\xE9.map.0.DELETE")));
    EXPECT_TRUE(QFile::exists(Root + "Maps/keep.map.7.DELETE"));
    EXPECT_TRUE(QFile::exists(Root + "Maps/plain.map"));
    EXPECT_TRUE(QFile::exists(Root + "Maps/lead.map.007.DELETE"));
    EXPECT_TRUE(QFile::exists(outside.file("victim.1.DELETE")));
    EXPECT_TRUE(QFile::exists(outside.file("sys/passwd.2.DELETE")));
    // Refused and malformed entries are dropped from the list rather than kept for a later pass.
    EXPECT_EQ(cleanupBytes(), "F:\\Maps\\keep.map.7.DELETE\r\n") << "only the entry in use stays";

    // With the deleter reset to nullptr, the remaining entry is worked off and the emptied cleanup
    // file goes away.
    Drive->SetCleanupDeleter(nullptr);
    Drive->ProcessCleanupFile();
    EXPECT_FALSE(QFile::exists(Root + "MirtIdentifiers/Cleanup.DLL"));
}

TEST_F(DriveFilesTest, NothingHappensOnceTheCardIsGone) {
    writeCleanup({"F:\\Maps\\a.map.5.DELETE"});
    // The clone stays bound to the volume that was plugged in when it was made.
    auto worker = Drive->Clone();
    const QByteArray before = cleanupBytes();
    Drive.reset();
    // Puts a bare folder with the same files at the card's path, which the clone must not take for
    // its volume.
    QDir().rename(Root, Drives.folder().file(".aside"));
    QDir().mkpath(Root); // an empty folder where the card was
    Drives.folder().write("card/MirtIdentifiers/Cleanup.DLL", before);
    Drives.folder().write("card/Maps/a.map.5.DELETE", "x");
    worker->ProcessCleanupFile();
    EXPECT_TRUE(QFile::exists(Root + "Maps/a.map.5.DELETE"));
    EXPECT_FALSE(worker->RenameSharedFile(Root + "Maps/a.map.5.DELETE"));
    EXPECT_FALSE(worker->AppendToCleanupFile(Root + "Maps/a.map.5.DELETE"));
    EXPECT_EQ(cleanupBytes(), before);
}

TEST_F(DriveFilesTest, DeleteTransferredFilesRemovesEmptiedFolders) {
    // A missing file in the list is passed over without stopping the rest.
    Drive->AddToFileTransferList(Root + "Tours/t.tour");
    Drive->AddToFileTransferList(Root + "Maps/a.map");
    Drive->AddToFileTransferList(Root + "Maps/missing.map");
    Drive->DeleteTransferredFiles();
    // A folder emptied by the deletions is removed, while Maps stays because b.map is still in it.
    EXPECT_FALSE(QDir(Root + "Tours").exists());
    EXPECT_FALSE(QFile::exists(Root + "Maps/a.map"));
    EXPECT_TRUE(QFile::exists(Root + "Maps/b.map"));
    EXPECT_TRUE(Drive->GetFileTransferList().isEmpty());
}

TEST_F(DriveFilesTest, ScanDirectoryListsEachNameOnce) {
    // A link to the file system root inside the scanned folder must not be followed or listed.
    std::filesystem::create_directory_symlink("/", (Root + "Maps/root-link").toStdString());
    TPathList dirs, files;
    Drive->ScanDirectory(Root + "Maps", true, dirs, files, 7);
    // Folders come deepest first with a trailing slash and carry the value passed in, here 7,
    // while files carry their size.
    EXPECT_EQ(dirs.Paths(), QStringList({Root + "Maps/Sub/", Root + "Maps/"}));
    EXPECT_EQ(files.Paths(), QStringList({Root + "Maps/a.map", Root + "Maps/b.map", Root + "Maps/Sub/c.map"}));
    EXPECT_EQ(dirs[0].Value, 7);
    EXPECT_EQ(files[0].Value, QByteArray("content of Maps/a.map").size());

    // A second scan, also with other letter cases, adds nothing.
    Drive->ScanDirectory(Root + "Maps/", false, dirs, files, 8);
    EXPECT_EQ(dirs.Count(), 2);
    EXPECT_EQ(files.Count(), 3);
    // Lookups ignore letter case, which is why the second scan found nothing new.
    EXPECT_TRUE(files.Contains(Root + "MAPS/A.MAP"));
}

TEST_F(DriveFilesTest, DeleteFilesLocally) {
    const QStringList files{Root + "Maps/a.map", Root + "Maps/Sub/c.map"};
    // Gone/ does not exist and the volume root comes last; neither makes the call fail.
    const QStringList folders{Root + "Maps/Sub/", Root + "Maps/", Root + "Gone/", Root};
    EXPECT_EQ(Drive->DeleteFilesLocally(files, folders), 0);
    EXPECT_FALSE(QFile::exists(Root + "Maps/a.map"));
    EXPECT_FALSE(QDir(Root + "Maps/Sub").exists());
    EXPECT_TRUE(QDir(Root + "Maps").exists()) << "b.map keeps it";
    EXPECT_TRUE(QDir(Root).exists()) << "a volume root is never removed";
    EXPECT_EQ(Device->LastError, 0);
    EXPECT_FALSE(Device->ProgressCancel);
    // Each file gets one report with its index, count and percent done, followed by a final report
    // with an empty name at 2/2 100%.
    EXPECT_EQ(Device->Reports, QStringList({Root + "Maps/a.map 0/2 0%", Root + "Maps/Sub/c.map 1/2 50%", " 2/2 100%"}));

    // Cancelling at report 1, which comes before the second file, leaves b.map deleted and t.tour
    // in place, and the call returns 1223.
    Device->CancelAt = 1;
    EXPECT_EQ(Drive->DeleteFilesLocally({Root + "Maps/b.map", Root + "Tours/t.tour"}, {}), 1223);
    EXPECT_FALSE(QFile::exists(Root + "Maps/b.map"));
    EXPECT_TRUE(QFile::exists(Root + "Tours/t.tour"));
    Device->CancelAt = -1;

    EXPECT_EQ(Drive->DeleteFilesLocally({Root + "Maps/none.map"}, {}), 2) << "neither deleted nor moved aside";
    TempFolder outside;
    outside.write("x", "x");
    EXPECT_NE(Drive->DeleteFilesLocally({outside.file("x")}, {}), 0) << "a file on no volume";
    EXPECT_TRUE(QFile::exists(outside.file("x")));
}

TEST_F(DriveFilesTest, DeleteFilesThroughDevice) {
    const QString a = Root + "Maps/a.map", b = Root + "Maps/b.map";
    // The device refuses to delete b, so the drive renames it inside its own folder instead, which
    // counts as success. Sub/ is then removed through the device.
    Device->FailDelete = {b};
    EXPECT_EQ(Drive->DeleteFilesThroughDevice({a, b}, {Root + "Maps/Sub/"}), 0);
    EXPECT_EQ(Device->Calls, QStringList({"delete " + a, "delete " + b, "rename " + b + " in " + Root + "Maps/",
                                          "rmdir " + Root + "Maps/Sub/"}));
    // An error code from the device's rename becomes the call's result.
    Device->RenameError = 32;
    EXPECT_EQ(Drive->DeleteFilesThroughDevice({b}, {}), 32);
    Device->RenameError = 0;
    Device->LastError = 0;
    Device->FailDelete = {a};
    // A device whose rename fails without setting any error code.
    struct TFailingRename : TFakeDevice {
        bool RenameSharedFile(const QString&, const QString&) override { return false; }
    };
    auto failing = std::make_shared<TFailingRename>();
    failing->FailDelete = {a};
    Drive->SetDevice(failing);
    EXPECT_EQ(Drive->DeleteFilesThroughDevice({a}, {}), 5) << "a failed move without an error code";
    Drive->SetDevice(nullptr);
    // Without any device the call returns 15.
    EXPECT_EQ(Drive->DeleteFilesThroughDevice({a}, {}), 15);
}

} // namespace
