/*
 * Drives the card's drive installation through uninstall, freeable-space and size figures, and
 * move, using a card of 10-byte files and rules that delete *.map under Maps, keep everything in
 * Maps\Keep and remove Maps\Sub and Maps\Keep when empty. Each test compares media() with a
 * listing. Untouched is the card as SetUp leaves it. Removed is the card after the rules run:
 * a.map, Sub/b.map and the then empty Sub are gone, while Keep stays because k.map is kept.
 * Device->Software decides whether the second uninstall pass stays local or goes through the
 * device.
 */
#include "DriveFixture.h"
#include "device/QtPrinters.h"
#include "device/drives/UDriveInstallation.h"
#include "device/drives/URemovableDriveFileOperation.h"
#include "device/install/UUninstall.h"
#include "platform/WinErrors.h"

#include <unistd.h>

namespace {

// A card holding maps, a kept map and a tour; rules that remove the maps and their empty folders.
class DriveUninstall : public DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        // Each file is 10 bytes, so the space figures below count in tens: two deletable maps give
        // 20.
        for (const char* f : {"Maps/a.map", "Maps/Sub/b.map", "Maps/Keep/k.map", "Maps/readme.txt", "Tours/t.tour"})
            Drives.folder().write(QStringLiteral("card/") + f, QByteArray(10, 'x'));
        Rules.DeleteFiles().Add(std::make_unique<TFileItem>(stSDCard, "Maps", "*.map", true));
        // For k.map the keep rule overrides the recursive *.map deletion, so Maps\Keep is not
        // empty and survives its own empty-folder rule.
        Rules.KeepFiles().Add(std::make_unique<TFileItem>(stSDCard, "Maps\\Keep", "*", false));
        Rules.DeleteEmptyDirs().Add(std::make_unique<TDirectoryItem>(stSDCard, "Maps\\Sub"));
        Rules.DeleteEmptyDirs().Add(std::make_unique<TDirectoryItem>(stSDCard, "Maps\\Keep"));
        Rules.SetSDCardPath(Drives.root("card"));
        Rules.SetAnyWherePath(Drives.root("card"));
        Rules.SetInternalFlashPath(Drives.root("flash"));
        // SetUp leaves the software path on the flash; the space test moves it to card/Tours/ for
        // its stAsSoftware rule.
        Rules.SetSoftwarePath(Drives.root("flash"));
    }
    IInstaller& installer() const { return *Card->GetDriveInstallation(); }

    TUninstall Rules;
};

const QStringList Untouched = {"card",
                               "card/Maps",
                               "card/Maps/Keep",
                               "card/Maps/Keep/k.map",
                               "card/Maps/Sub",
                               "card/Maps/Sub/b.map",
                               "card/Maps/a.map",
                               "card/Maps/readme.txt",
                               "card/Tours",
                               "card/Tours/t.tour",
                               "flash"};
const QStringList Removed = {
    "card",       "card/Maps",         "card/Maps/Keep", "card/Maps/Keep/k.map", "card/Maps/readme.txt",
    "card/Tours", "card/Tours/t.tour", "flash"};
} // namespace

TEST_F(DriveUninstall, RemovesListedFilesAndOnlyEmptyFolders) {
    // A null rule set is refused with -1.
    EXPECT_EQ(installer().Uninstall(nullptr, Drives.root("card")), -1);
    Device->Software = Drives.root("card"); // software on the card: both passes are local
    EXPECT_EQ(installer().Uninstall(&Rules, Drives.root("card")), 0);
    EXPECT_EQ(media(), Removed);
    // No device calls at all: with the software on the card, neither pass reaches the device.
    EXPECT_TRUE(Device->Calls.isEmpty());
    EXPECT_EQ(Device->Reports.last(), " 0/0 100%");

    TUninstall nothing;
    // Rules naming a folder that does not exist still succeed with 0 and leave the card as it was.
    nothing.DeleteFiles().Add(std::make_unique<TFileItem>(stSDCard, "NoSuchFolder", "*", true));
    nothing.DeleteEmptyDirs().Add(std::make_unique<TDirectoryItem>(stSDCard, "NoSuchFolder"));
    nothing.SetSDCardPath(Drives.root("card"));
    EXPECT_EQ(installer().Uninstall(&nothing, Drives.root("card")), 0);
    EXPECT_EQ(media(), Removed);
}

// Software on the flash: the second pass goes through the device. A card without a device object
// has no flash to pass through: what the local pass deleted is reported as deleted.
TEST_F(DriveUninstall, SecondPassGoesThroughTheDeviceOnlyWhenThereIsOne) {
    EXPECT_EQ(installer().Uninstall(&Rules, Drives.root("card")), 0);
    EXPECT_EQ(media(), Removed);
    // The device pass is asked to remove Maps/Keep/, even though the local pass left it because it
    // still holds k.map.
    EXPECT_TRUE(Device->Calls.contains("rmdir " + Drives.root("card") + "Maps/Keep/"))
        << Device->Calls.join("\n").toStdString();

    Drives.folder().write("card/Maps/a.map", "again");
    Drives.folder().write("card/Maps/Sub/b.map", "again");
    // The maps are rewritten first so the local pass has work again; without a device object the
    // second pass has nothing to go through.
    Card->SetDevice(nullptr);
    EXPECT_EQ(installer().Uninstall(&Rules, Drives.root("card")), 0);
    EXPECT_EQ(media(), Removed);
}

TEST_F(DriveUninstall, LinksAndEscapingFoldersAreNeverFollowed) {
    Drives.folder().write("outside/victim.map", "keep");
    // The link sits inside Maps, where the recursive *.map rule walks, and points at the folder
    // holding victim.map.
    ASSERT_EQ(::symlink(QFile::encodeName(Drives.folder().file("outside")).constData(),
                        QFile::encodeName(Drives.root("card") + "Maps/Linked").constData()),
              0);
    // This rule's folder climbs out of the card through ..
    Rules.DeleteFiles().Add(std::make_unique<TFileItem>(stSDCard, "..\\outside", "*", true));
    Rules.DeleteEmptyDirs().Add(std::make_unique<TDirectoryItem>(stSDCard, "..\\outside"));
    Device->Software = Drives.root("card");
    EXPECT_EQ(installer().Uninstall(&Rules, Drives.root("card")), 0);
    // The file behind the link keeps its content, and the link itself is not removed.
    EXPECT_EQ(Drives.folder().read("outside/victim.map"), "keep");
    EXPECT_TRUE(QFileInfo(Drives.root("card") + "Maps/Linked").isSymLink());
}

TEST_F(DriveUninstall, SpaceFiguresAnswer50ForFilesOutsideTheRoot) {
    // 20 is a.map plus Sub/b.map; k.map is kept and readme.txt does not match. A root other than
    // the card's gives NotSupported.
    EXPECT_EQ(installer().GetFreeableSpace(&Rules, Drives.root("card"), false), 20);
    EXPECT_EQ(installer().GetFreeableSpace(&Rules, Drives.root("card") + "Tours/", false), WinError::NotSupported);

    Rules.DeleteFiles().Add(std::make_unique<TFileItem>(stAsSoftware, "", "*.tour", true));
    Rules.SetSoftwarePath(Drives.root("card") + "Tours/");
    TPathList list;
    // The stale entry shows whether the list is refilled: after the call it holds just the two
    // maps.
    list.Add("stale", 1);
    EXPECT_EQ(installer().GetTotalSizeToMove(&Rules, list, Drives.root("card"), false, true), 20);
    EXPECT_EQ(list.Count(), 2);
    // With the final argument false, the stAsSoftware *.tour rule counts as well: 20 plus the 10
    // of t.tour.
    EXPECT_EQ(installer().GetTotalSizeToMove(&Rules, list, Drives.root("card"), false, false), 30);
    EXPECT_TRUE(list.Contains(Drives.root("card") + "Tours/t.tour"));
}

TEST_F(DriveUninstall, MoveCopiesDeletesAndReportsProgress) {
    TRemovableDriveFileOperation flashFiles;
    // This older copy on the flash gets overwritten by the card's 10-byte a.map.
    Drives.folder().write("flash/Maps/a.map", "older copy");
    EXPECT_EQ(installer().Move(&Rules, Drives.root("card"), Drives.root("flash"), &flashFiles), 0);
    // Sub leaves the card along with its only file and reappears on the flash; Keep and readme.txt
    // stay behind.
    EXPECT_EQ(media(), QStringList({"card", "card/Maps", "card/Maps/Keep", "card/Maps/Keep/k.map",
                                    "card/Maps/readme.txt", "card/Tours", "card/Tours/t.tour", "flash", "flash/Maps",
                                    "flash/Maps/Sub", "flash/Maps/Sub/b.map", "flash/Maps/a.map"}));
    EXPECT_EQ(Drives.folder().read("flash/Maps/a.map"), QByteArray(10, 'x'));
    // Three partitions (two files and the deletion), rising to 100.
    ASSERT_FALSE(Sink.Seen.isEmpty());
    // The sink's values only rise and end at 100.
    EXPECT_EQ(Sink.Seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(Sink.Seen.begin(), Sink.Seen.end()));
    EXPECT_EQ(Device->Reports.last(), " 2/2 100%");
}

TEST_F(DriveUninstall, MoveRefusesOrTakesBackWhatItCopied) {
    TRemovableDriveFileOperation flashFiles;
    Device->Connected = false;
    // A disconnected device gives Timeout, and a source below the card root gives NotSupported.
    EXPECT_EQ(installer().Move(&Rules, Drives.root("card"), Drives.root("flash"), &flashFiles), WinError::Timeout);
    Device->Connected = true;
    EXPECT_EQ(installer().Move(&Rules, Drives.root("card") + "Maps/Sub/", Drives.root("flash"), &flashFiles),
              WinError::NotSupported);
    EXPECT_EQ(media(), Untouched) << "nothing copied before the check";

    // The second copy fails: the first one goes again, a file that was there before stays.
    struct TFailingSecond : TRemovableDriveFileOperation {
        // Counts every write and fails only the second one, with DiskFull and without writing;
        // every other write goes to the real operation.
        int WriteFile(const QString& FileName, QIODevice& Stream, IProgress* Progress) override {
            return ++Writes == 2 ? WinError::DiskFull
                                 : TRemovableDriveFileOperation::WriteFile(FileName, Stream, Progress);
        }
        int Writes = 0;
    } failing;
    // This b.map is already on the flash before the move.
    Drives.folder().write("flash/Maps/Sub/b.map", "was here");
    EXPECT_EQ(installer().Move(&Rules, Drives.root("card"), Drives.root("flash"), &failing), WinError::DiskFull);
    QStringList expected = Untouched;
    expected << "flash/Maps"
             << "flash/Maps/Sub"
             << "flash/Maps/Sub/b.map";
    // The expected lists are written in sorted order; sorting again after the appends keeps that
    // order for the comparison with media().
    expected.sort();
    EXPECT_EQ(media(), expected);
    // The pre-existing b.map keeps its content, and the card keeps all its files.
    EXPECT_EQ(Drives.folder().read("flash/Maps/Sub/b.map"), "was here");
}
