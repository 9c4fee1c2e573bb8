// Every drive routine that deletes or writes over a file, with a link planted at each level of
// what it acts on: the uninstall by rules (files and the folders it removes when empty), the move
// of an item (its deletion of the source), the cleanup file's run and the drive's stream write.
// Nothing outside the card is deleted, written, renamed or made, whatever the link points at.
#include "DriveFixture.h"
#include "device/drives/UDriveInstallation.h"
#include "device/drives/URemovableDriveFileOperation.h"
#include "device/install/UUninstall.h"

#include <QBuffer>

namespace {

enum class TRoutine { rtUninstall, rtMove, rtCleanup, rtWriteStream };

struct TCase {
    TRoutine Routine;
    TLinkLevel Level;
};

std::string caseName(const TCase& Case) {
    static const char* const routines[] = {"Uninstall", "Move", "Cleanup", "WriteStream"};
    static const char* const levels[] = {"LinkAtFolder", "LinkAtParent", "LinkAtName"};
    return std::string(routines[int(Case.Routine)]) + levels[int(Case.Level)];
}

std::string nameOf(const ::testing::TestParamInfo<TCase>& Info) {
    return caseName(Info.param);
}

void PrintTo(const TCase& Case, std::ostream* Out) {
    *Out << caseName(Case);
}

// Each routine acts on "Data/Maps" of the card: a.map, the set-aside a.map.7.DELETE and the empty
// folder Sub. Outside holds the same names; the case's link points there.
class DriveLinkedFolders : public DriveFixture, public ::testing::WithParamInterface<TCase> {
protected:
    void plant(TLinkLevel Level) {
        for (const char* f : {"Data/Maps/a.map", "Data/Maps/a.map.7.DELETE", "Data/keep.txt"})
            Outside.write(f, "theirs");
        QDir().mkpath(Outside.file("Data/Maps/Sub"));
        ASSERT_TRUE(plantLink(Level, Drives.root("card").chopped(1), Outside.path(), "Data", "Maps",
                              {"a.map", "a.map.7.DELETE"}));
        if (Level == TLinkLevel::llName)
            QDir().mkpath(Drives.root("card") + "Data/Maps/Sub");
        Before = contentsBelow(Outside.path());
    }

    void run(TRoutine Routine) {
        TUninstall rules;
        rules.DeleteFiles().Add(std::make_unique<TFileItem>(stSDCard, "Data\\Maps", "*", true));
        rules.DeleteEmptyDirs().Add(std::make_unique<TDirectoryItem>(stSDCard, "Data\\Maps\\Sub"));
        rules.DeleteEmptyDirs().Add(std::make_unique<TDirectoryItem>(stSDCard, "Data\\Maps"));
        rules.SetSDCardPath(Drives.root("card"));
        rules.SetAnyWherePath(Drives.root("card"));
        rules.SetInternalFlashPath(Drives.root("flash"));
        rules.SetSoftwarePath(Drives.root("card"));
        Device->Software = Drives.root("card"); // both passes of the uninstall are local
        IInstaller& installer = *Card->GetDriveInstallation();
        TRemovableDriveFileOperation flashFiles;
        switch (Routine) {
        case TRoutine::rtUninstall:
            (void)installer.Uninstall(&rules, Drives.root("card"));
            break;
        case TRoutine::rtMove:
            (void)installer.Move(&rules, Drives.root("card"), Drives.root("flash"), &flashFiles);
            break;
        case TRoutine::rtCleanup:
            Drives.folder().write("card/MirtIdentifiers/Cleanup.DLL", "F:\\Data\\Maps\\a.map.7.DELETE\r\n");
            Card->ProcessCleanupFile();
            break;
        case TRoutine::rtWriteStream: {
            QByteArray bytes("ours");
            QBuffer stream(&bytes);
            stream.open(QIODevice::ReadOnly);
            (void)Card->WriteStreamToFile(stream, Drives.root("card") + "Data/Maps/a.map");
            break;
        }
        }
    }

    TempFolder Outside;
    QMap<QString, QByteArray> Before;
};

TEST_P(DriveLinkedFolders, NothingOutsideTheCardIsDeleted) {
    plant(GetParam().Level);
    if (HasFatalFailure())
        return;
    run(GetParam().Routine);
    EXPECT_EQ(contentsBelow(Outside.path()), Before);
}

INSTANTIATE_TEST_SUITE_P(
    EveryLevel, DriveLinkedFolders,
    ::testing::Values(
        TCase{TRoutine::rtUninstall, TLinkLevel::llFolder}, TCase{TRoutine::rtUninstall, TLinkLevel::llParent},
        TCase{TRoutine::rtUninstall, TLinkLevel::llName}, TCase{TRoutine::rtMove, TLinkLevel::llFolder},
        TCase{TRoutine::rtMove, TLinkLevel::llParent}, TCase{TRoutine::rtMove, TLinkLevel::llName},
        TCase{TRoutine::rtCleanup, TLinkLevel::llFolder}, TCase{TRoutine::rtCleanup, TLinkLevel::llParent},
        TCase{TRoutine::rtCleanup, TLinkLevel::llName}, TCase{TRoutine::rtWriteStream, TLinkLevel::llFolder},
        TCase{TRoutine::rtWriteStream, TLinkLevel::llParent}, TCase{TRoutine::rtWriteStream, TLinkLevel::llName}),
    nameOf);

} // namespace
