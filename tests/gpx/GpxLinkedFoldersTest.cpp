// Every GPX routine that deletes or writes over a file, with a link planted at each level of its
// folder: the PC folder's delete and import, the device's removal, the copy onto the card and the
// pictures' move with a file, and the listing's removal of what dead saves left. Nothing outside the folder is deleted
// or written, whatever the link points at.
#include "GpxDeviceFixture.h"
#include "device/SimDrives.h"
#include "device/drives/URemovableDriveFileOperation.h"
#include "gpx/manager/UGpxManager.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

const QByteArray Ours = "<gpx><trk><name>ours</name><trkseg><trkpt lat=\"47\" lon=\"11\"/></trkseg></trk></gpx>";
const QByteArray Theirs = "<gpx><trk><name>theirs</name><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk></gpx>";

enum class TRoutine {
    rtPcDelete,
    rtPcImport,
    rtDeviceRemove,
    rtCardInstall,
    rtPicturesMove,
    rtDeviceListing,
    rtPcListing
};

struct TCase {
    TRoutine Routine;
    TLinkLevel Level;
};

std::string caseName(const TCase& Case) {
    static const char* const routines[] = {"PcDelete",     "PcImport",      "DeviceRemove", "CardInstall",
                                           "PicturesMove", "DeviceListing", "PcListing"};
    static const char* const levels[] = {"LinkAtFolder", "LinkAtParent", "LinkAtName"};
    return std::string(routines[int(Case.Routine)]) + levels[int(Case.Level)];
}

std::string nameOf(const ::testing::TestParamInfo<TCase>& Info) {
    return caseName(Info.param);
}

void PrintTo(const TCase& Case, std::ostream* Out) {
    *Out << caseName(Case);
}

// The flash (E) and the card (F) are simulated drives, so the device routines run through the
// drives' own file operations; the GPX import folders are "Data/GPX" on both, the PC GPX folder
// "TrekoraData/GPX" below the documents folder. Each routine acts on "walk.gpx" in its folder.
class GpxLinkedFolders : public ::testing::TestWithParam<TCase> {
protected:
    void SetUp() override {
        Drives.plug("flash", "Letter=E\n");
        Drives.plug("card", "Letter=F\n");
        Drives.folder().write("flash/Navigator/Device.cfg", "[Tracking]\r\nTrackProfileBicyclePath=Tracks\r\n");
        Drives.folder().write("flash/Navigator/Navigator.cfg",
                              "[Paths]\r\nGPXImportPaths={InternalFlash}\\Data\\GPX;{SDCard}\\Data\\GPX\r\n");
        // Flash and card are volumes of their own, whatever another test left as the volume roots.
        Roots =
            std::make_unique<TOwnVolumeRoots>(QStringList{Drives.folder().file("flash"), Drives.folder().file("card")});
        Device.Flash = Drives.root("flash");
        Device.Card = Drives.root("card");
        Documents = GpxDocumentsFolder();
        ASSERT_FALSE(Documents.isEmpty());
        QDir(Documents + "TrekoraData").removeRecursively();
        Source = Elsewhere.write("import/walk.gpx", Ours);
    }
    void TearDown() override {
        Roots.reset();
        QFile::remove(Documents + "TrekoraData");
        QDir(Documents + "TrekoraData").removeRecursively();
    }

    // The routine's folder ("<top>/GPX") with walk.gpx in it, and the link of the case planted:
    // in place of the folder, of its parent, or of the file, pointing into Outside's copy.
    void plant(const QString& Top, TLinkLevel Level) {
        Outside.write("Data/GPX/walk.gpx", Theirs);
        Outside.write("Data/GPX/other.gpx", Theirs);
        Outside.write("Data/keep.txt", "kept");
        // As a save that died with its process leaves it: a listing of the folder removes it.
        Outside.write("Data/GPX/.walk.gpx.4711.trekora.tmp", Theirs);
        QDir().mkpath(Outside.file("Data/GPX/walk/empty"));
        ASSERT_TRUE(plantLink(Level, Top, Outside.path(), "Data", "GPX", {"walk.gpx", "walk"}));
        Before = contentsBelow(Outside.path());
    }

    // Runs the routine on walk.gpx of its folder (planted first).
    void run(TRoutine Routine, TLinkLevel Level) {
        TRemovableDriveFileOperation files;
        QString reason;
        TGpxFile* added = nullptr;
        std::unique_ptr<TGpxFile> existing;
        TGpxFile file;
        switch (Routine) {
        case TRoutine::rtPcDelete:
            // PC paths are named "TrekoraData/GPX"; the planted "Data" stands for "TrekoraData".
            plant(Documents.chopped(1), Level);
            ASSERT_TRUE(QFile::rename(Documents + "Data", Documents + "TrekoraData"));
            ASSERT_TRUE(file.LoadFromGpxFile(Source));
            (void)Manager.DeleteFile(&file, nullptr);
            break;
        case TRoutine::rtPcImport:
            plant(Documents.chopped(1), Level);
            ASSERT_TRUE(QFile::rename(Documents + "Data", Documents + "TrekoraData"));
            (void)Manager.ImportFile(Source, Manager.GetPCImportFolder() + "walk.gpx", reason, added, existing);
            break;
        case TRoutine::rtDeviceRemove: {
            plant(Drives.root("flash").chopped(1), Level);
            const QString path = Drives.root("flash") + "Data/GPX/walk.gpx";
            ASSERT_TRUE(file.LoadFromGpxFile(path));
            (void)Manager.UninstallFile(&file, aoPNDFlash, nullptr, Device.Flash, &files);
            break;
        }
        case TRoutine::rtCardInstall:
            // The write half of a move onto the card, and any copy onto it over a file there.
            plant(Drives.root("card").chopped(1), Level);
            ASSERT_TRUE(file.LoadFromGpxFile(Source));
            file.SetLocation(aoPC);
            (void)Manager.InstallFile(&file, aoPCStorageCard, existing, added, nullptr, 0, Device.Card, &files);
            break;
        case TRoutine::rtPicturesMove:
            // The pictures of a GPX file moved from the flash to the card: their folder beside it.
            plant(Drives.root("flash").chopped(1), Level);
            ASSERT_TRUE(file.LoadFromGpxFile(Source));
            (void)Manager.InstallGeocacheImages(&file, Drives.root("flash") + "Data/GPX/walk/", nullptr, Device.Card);
            break;
        case TRoutine::rtDeviceListing:
        case TRoutine::rtPcListing: {
            if (Routine == TRoutine::rtPcListing) {
                plant(Documents.chopped(1), Level);
                ASSERT_TRUE(QFile::rename(Documents + "Data", Documents + "TrekoraData"));
            } else {
                plant(Drives.root("card").chopped(1), Level);
            }
            const auto loader =
                std::make_shared<TLoadGPXFilesThread>(Device, Device.Flash, Device.Card, Manager.GetPCImportFolder());
            loader->Start();
            loader->WaitFor();
            break;
        }
        }
    }

    TSimDrives Drives;
    TFolderGpxDevice Device;
    TGpxManager Manager{Device, nullptr, TInternetServices{}};
    TempFolder Outside;
    TempFolder Elsewhere;
    QString Documents;
    QString Source;
    QMap<QString, QByteArray> Before;
    std::unique_ptr<TOwnVolumeRoots> Roots;
};

TEST_P(GpxLinkedFolders, NothingOutsideTheFolderIsDeletedOrWritten) {
    const TCase c = GetParam();
    run(c.Routine, c.Level);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(contentsBelow(Outside.path()), Before);
}

INSTANTIATE_TEST_SUITE_P(
    EveryLevel, GpxLinkedFolders,
    ::testing::Values(
        TCase{TRoutine::rtPcDelete, TLinkLevel::llFolder}, TCase{TRoutine::rtPcDelete, TLinkLevel::llParent},
        TCase{TRoutine::rtPcDelete, TLinkLevel::llName}, TCase{TRoutine::rtPcImport, TLinkLevel::llFolder},
        TCase{TRoutine::rtPcImport, TLinkLevel::llParent}, TCase{TRoutine::rtPcImport, TLinkLevel::llName},
        TCase{TRoutine::rtDeviceRemove, TLinkLevel::llFolder}, TCase{TRoutine::rtDeviceRemove, TLinkLevel::llParent},
        TCase{TRoutine::rtDeviceRemove, TLinkLevel::llName}, TCase{TRoutine::rtCardInstall, TLinkLevel::llFolder},
        TCase{TRoutine::rtCardInstall, TLinkLevel::llParent}, TCase{TRoutine::rtCardInstall, TLinkLevel::llName},
        TCase{TRoutine::rtPicturesMove, TLinkLevel::llFolder}, TCase{TRoutine::rtPicturesMove, TLinkLevel::llParent},
        TCase{TRoutine::rtPicturesMove, TLinkLevel::llName}, TCase{TRoutine::rtDeviceListing, TLinkLevel::llFolder},
        TCase{TRoutine::rtDeviceListing, TLinkLevel::llParent}, TCase{TRoutine::rtPcListing, TLinkLevel::llFolder},
        TCase{TRoutine::rtPcListing, TLinkLevel::llParent}),
    nameOf);

} // namespace
