// The GPX manager's file list and file operations, and the two background loaders.
#include "GpxDeviceFixture.h"
#include "QtPrinters.h"
#include "device/drives/URemovableDriveFileOperation.h"
#include "foundation/USystemRoutines.h"
#include "gpx/manager/UGpxLoaders.h"
#include "gpx/manager/UGpxManager.h"
#include "gpx/model/UGpxReader.h"
#include "platform/UUiBridge.h"
#include "platform/WinErrors.h"
#include "support/FileAccessWatch.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Builds an in-memory GPX document with tracks named t0, t1 and so on, each holding `points` track
// points. The latitude text grows with the index and the elevation wraps at 300, so point 305 gets
// ele 5. With tracks=1 and points=3 it yields one track "t0" of three points.
QByteArray gpxWithTracks(int tracks, int points) {
    QByteArray gpx = "<gpx><metadata><name>m</name></metadata>";
    for (int t = 0; t < tracks; ++t) {
        gpx += "<trk><name>t" + QByteArray::number(t) + "</name><trkseg>";
        for (int i = 0; i < points; ++i)
            gpx += "<trkpt lat=\"47." + QByteArray::number(i) + "\" lon=\"11\"><ele>" + QByteArray::number(i % 300) +
                   "</ele></trkpt>";
        gpx += "</trkseg></trk>";
    }
    return gpx + "</gpx>";
}

// Good is a small document the reader accepts. Broken is an unterminated document that every test
// expects to fail loading.
const QByteArray Good = gpxWithTracks(1, 3);
const QByteArray Broken = "<gpx><trk>";

// Records each percentage it is given and counts partitions. Every SetProgress answers with the
// abort flag fixed at construction, so a sink built with true asks the caller to cancel at its
// first report.
class TCountingProgress : public IProgress {
public:
    explicit TCountingProgress(bool Abort = false) : FAbort(Abort) {}
    void SetProgress(uint8_t PercentDone, bool& Aborted) override {
        Percents.push_back(PercentDone);
        Aborted = FAbort;
    }
    void NextPartition() override { ++Partitions; }
    std::vector<int> Percents;
    int Partitions = 0;

private:
    bool FAbort;
};

class GpxManagerTest : public GpxDeviceFixture {
protected:
    // The PC import folder comes from the manager and is emptied, then recreated, so each test
    // starts with no PC files. The assertion ends SetUp before an empty path could reach
    // removeRecursively.
    void SetUp() override {
        GpxDeviceFixture::SetUp();
        PC = Manager.GetPCImportFolder();
        ASSERT_FALSE(PC.isEmpty());
        QDir(PC).removeRecursively();
        QDir().mkpath(PC);
    }
    // The PC folder is removed before the fixture's own teardown, so no test leaves files behind
    // for the next one.
    void TearDown() override {
        QDir(PC).removeRecursively();
        GpxDeviceFixture::TearDown();
    }
    // Missing parent folders are created first, so a path into a new subfolder works. A file that
    // cannot be opened fails the test at once.
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // An unreadable file yields "<missing>" rather than an empty array, so comparing it with
    // expected contents fails visibly instead of matching an empty file.
    static QByteArray readFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Loads the lists and waits for the end handler; the number of handler calls.
    int loadAndWait(const QString& flash, const QString& card, int starts = 1) {
        // The end handler captures this counter by reference. The wait below keeps this frame
        // alive until every started loader has ended.
        int loaded = 0;
        Manager.SetOnFilesLoaded([&loaded](TWorkerThread*) { ++loaded; });
        // Starting several loads back to back lets each later start supersede the earlier ones.
        // Callers then expect exactly one report.
        for (int i = 0; i < starts; ++i)
            Manager.LoadFiles(flash, card);
        // Every loader has ended, a superseded one included, which must not report.
        EXPECT_TRUE(UiBridge::waitFor([&] { return loaded > 0 && !Manager.Loading(); }, TestPatience));
        return loaded;
    }
    // Entries are rendered as "location path" and sorted, so comparisons do not depend on the
    // order in which the loader found the files. The location is the numeric value the listing
    // test expects: 0 for flash and its track folder, 2 for the PC, 5 for the card.
    QStringList listed() const {
        QStringList paths;
        for (const auto& file : Manager.GPXFiles())
            paths << QString::number(file->Location()) + " " + file->FilePath();
        paths.sort();
        return paths;
    }
    // A linear search by exact path, where nullptr means not listed. The pointer belongs to the
    // manager's list and is only meaningful while that entry stays listed.
    TGpxFile* entry(const QString& path) const {
        for (const auto& file : Manager.GPXFiles())
            if (file->FilePath() == path)
                return file.get();
        return nullptr;
    }

    TGpxManager Manager{Device, nullptr, TInternetServices{}};
    QString PC;
};

// The PC folder is special folder 5 plus a fixed subpath. A device import folder resolves to "GPX"
// under flash or card; a PC path, an empty path or a disconnected device resolves to an empty
// string.
TEST_F(GpxManagerTest, FoldersOfThePcAndTheDevice) {
    QString documents;
    ASSERT_TRUE(GetSpecialFolderPath(5, false, documents));
    EXPECT_EQ(PC, documents + "TrekoraData/GPX/");
    EXPECT_EQ(Manager.GetDeviceImportFolder(Device.Flash + "Navigator/"), Root.file("flash/GPX"));
    EXPECT_EQ(Manager.GetDeviceImportFolder(Device.Card), Root.file("card/GPX"));
    EXPECT_EQ(Manager.GetDeviceImportFolder(PC), "");
    EXPECT_EQ(Manager.GetDeviceImportFolder(""), "");
    // A cross-hybrid product keeps its configuration in "Outdoor/".
    Root.write("flash/Outdoor/productfeature.dll", "");
    Root.write("flash/Outdoor/Device.cfg", "[Tracking]\r\nTrackProfileBicyclePath=Tracks\r\n");
    Root.write("flash/Outdoor/Navigator.cfg", "[Paths]\r\nGPXImportPaths={InternalFlash}\\OutdoorGPX\r\n");
    // With the "Outdoor/" configuration present, GPXImportPaths "{InternalFlash}\OutdoorGPX"
    // replaces the plain "GPX" folder under flash.
    EXPECT_EQ(Manager.GetDeviceImportFolder(Device.Flash), Root.file("flash/OutdoorGPX"));
    Device.Connected = false;
    EXPECT_EQ(Manager.GetDeviceImportFolder(Device.Flash), "");
}

// notes.txt holds a loadable document but is left out, while f.GPX is listed. The listing
// therefore picks files by a ".gpx" extension in any letter case, and it skips broken.gpx because
// it does not load.
TEST_F(GpxManagerTest, ListsEveryFolderWithItsLocationAndLeavesOutWhatDoesNotLoad) {
    writeFile(track("t.gpx"), Good);
    writeFile(flashImport("f.GPX"), Good);
    writeFile(flashImport("broken.gpx"), Broken);
    writeFile(flashImport("notes.txt"), Good);
    writeFile(cardImport("c.gpx"), Good);
    writeFile(PC + "p.gpx", Good);
    EXPECT_EQ(loadAndWait(Device.Flash, Device.Card), 1);
    EXPECT_EQ(listed(), (QStringList{"0 " + flashImport("f.GPX"), "0 " + track("t.gpx"), "2 " + PC + "p.gpx",
                                     "5 " + cardImport("c.gpx")}));
    // While the device is connected, file times are asked of the device, and the PC entry gets a
    // nonzero date.
    EXPECT_GT(Device.FileTimeCalls.load(), 0);
    EXPECT_NE(entry(PC + "p.gpx")->Date(), 0);
    EXPECT_EQ(entry(PC + "p.gpx")->Size(), Good.size());

    // Without a device only the PC folder counts, whatever flash and card are given.
    Device.Connected = false;
    Device.FileTimeCalls = 0;
    EXPECT_EQ(loadAndWait(Device.Flash, Device.Card), 1);
    EXPECT_EQ(listed(), QStringList{"2 " + PC + "p.gpx"});
    // Disconnected, the PC entry's date stays 0 and the device's file-time counter stays at 0.
    EXPECT_EQ(entry(PC + "p.gpx")->Date(), 0);
    EXPECT_EQ(Device.FileTimeCalls.load(), 0);
}

// Three starts in a row over 20 PC files end in a single report, and all 20 files are listed.
TEST_F(GpxManagerTest, LoadsInARowGiveOneListAndOneReport) {
    for (int i = 0; i < 20; ++i)
        writeFile(PC + QString("p%1.gpx").arg(i), Good);
    EXPECT_EQ(loadAndWait(Device.Flash, "", 3), 1);
    EXPECT_EQ(Manager.GPXFiles().size(), 20u);
    // A manager that goes while its loader runs waits for it (and leaks nothing).
    {
        // This manager is destroyed while its second loader may still run. The block passes only
        // if destruction neither hangs nor crashes.
        TGpxManager transient(Device, nullptr, TInternetServices{});
        transient.LoadFiles(Device.Flash, "");
        transient.LoadFiles(Device.Flash, "");
    }
}

// A new listing starts while the one before still reads the same device configuration: each
// must list what is on the device, whatever the other reads meanwhile.
TEST_F(GpxManagerTest, LoadersSideBySideEachListTheDeviceFiles) {
    writeFile(flashImport("f.gpx"), Good);
    // Forty rounds give the two loaders many chances to overlap while they read the same
    // configuration.
    for (int round = 0; round < 40; ++round) {
        std::shared_ptr<TLoadGPXFilesThread> loaders[] = {
            std::make_shared<TLoadGPXFilesThread>(Device, Device.Flash, Device.Card, PC),
            std::make_shared<TLoadGPXFilesThread>(Device, Device.Flash, Device.Card, PC)};
        for (const auto& loader : loaders)
            loader->Start();
        for (const auto& loader : loaders) {
            loader->WaitFor();
            // Files are taken only after WaitFor. The card and PC folders are empty, so each
            // loader must hold exactly the one flash file.
            const TGpxFileList files = loader->TakeFiles();
            ASSERT_EQ(files.size(), 1u) << "round " << round;
            EXPECT_EQ(files.front()->FilePath(), flashImport("f.gpx"));
        }
    }
}

// A successful import answers 0, creates the missing "sub" folder, and lists the copy as a PC
// entry whose size matches the source.
TEST_F(GpxManagerTest, ImportCopiesOnlyAFileThatLoads) {
    const QString source = Root.write("elsewhere/walk.gpx", Good);
    const QString broken = Root.write("elsewhere/broken.gpx", Broken);
    QString reason;
    TGpxFile* added = nullptr;
    std::unique_ptr<TGpxFile> existing;
    EXPECT_EQ(Manager.ImportFile(source, PC + "sub/walk.gpx", reason, added, existing), 0);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Location(), aoPC);
    EXPECT_EQ(added->Size(), Good.size());
    EXPECT_EQ(existing, nullptr);
    EXPECT_EQ(entry(PC + "sub/walk.gpx"), added);

    // A broken file answers the parser's code and reason; nothing is copied, a good file stays.
    EXPECT_NE(Manager.ImportFile(broken, PC + "new.gpx", reason, added, existing), 0);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(added, nullptr);
    EXPECT_FALSE(QFileInfo::exists(PC + "new.gpx"));
    EXPECT_NE(Manager.ImportFile(broken, PC + "sub/walk.gpx", reason, added, existing), 0);
    EXPECT_EQ(readFile(PC + "sub/walk.gpx"), Good);
    EXPECT_NE(entry(PC + "sub/walk.gpx"), nullptr);
    // Hidden files are included in the filter so that a leftover temporary file from the failed
    // import would show up. Only walk.gpx may remain.
    EXPECT_EQ(QDir(PC + "sub").entryList(QDir::Files | QDir::Hidden), QStringList{"walk.gpx"});

    // Importing onto a listed path hands the old entry back and lists the new one.
    const TGpxFile* before = entry(PC + "sub/walk.gpx");
    // Two tracks of two points make the re-imported entry distinguishable from the first one by
    // its track count.
    writeFile(source, gpxWithTracks(2, 2));
    EXPECT_EQ(Manager.ImportFile(source, PC + "sub/walk.gpx", reason, added, existing), 0);
    EXPECT_EQ(existing.get(), before);
    EXPECT_EQ(added->Tracks().size(), 2u);
    // The old entry leaves the list when it is handed back through existing, so exactly one entry
    // remains.
    EXPECT_EQ(Manager.GPXFiles().size(), 1u);
}

// A listed file that has grown larger than any GPX file (its tail a hole) is not read again: the
// copy onto the device, the import, the edit and the next listing each treat it as a file that
// does not load, and nothing is written anywhere.
TEST_F(GpxManagerTest, AFileLargerThanAnyIsNeitherReadNorCopiedNorEdited) {
    writeFile(PC + "walk.gpx", Good);
    EXPECT_EQ(loadAndWait("", ""), 1);
    TGpxFile* pcFile = entry(PC + "walk.gpx");
    ASSERT_NE(pcFile, nullptr);
    // Resizing extends the file one byte past GpxReader::MaxFileBytes without writing data. From
    // the next line on, the watch counts every read in the PC folder.
    ASSERT_TRUE(QFile::resize(PC + "walk.gpx", GpxReader::MaxFileBytes + 1));
    FileAccessWatch watch(PC);
    ASSERT_TRUE(watch.ok());

    TRemovableDriveFileOperation operation;
    std::unique_ptr<TGpxFile> existing;
    TGpxFile* installed = nullptr;
    // Installing the oversized file onto flash answers InvalidData, and nothing is created in the
    // flash import folder.
    EXPECT_EQ(Manager.InstallFile(pcFile, aoPNDFlash, existing, installed, nullptr, 0, Device.Flash, &operation),
              WinError::InvalidData);
    EXPECT_EQ(installed, nullptr);
    EXPECT_FALSE(QFileInfo::exists(flashImport("walk.gpx")));
    QString reason;
    TGpxFile* imported = nullptr;
    EXPECT_EQ(Manager.ImportFile(PC + "walk.gpx", PC + "sub/walk.gpx", reason, imported, existing),
              WinError::InvalidData);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(PC + "sub/walk.gpx"));
    // Renaming and then saving the entry is refused with false, which is the edit half of the
    // test.
    pcFile->SetName("renamed");
    EXPECT_FALSE(pcFile->UpdateGpxFile());
    EXPECT_EQ(watch.take("walk.gpx").Reads, 0) << "not a byte of it read";

    // The next listing drops the entry without reading it, and the unchanged size shows that
    // nothing truncated the file.
    EXPECT_EQ(loadAndWait("", ""), 1);
    EXPECT_EQ(entry(PC + "walk.gpx"), nullptr);
    EXPECT_EQ(watch.take("walk.gpx").Reads, 0);
    EXPECT_EQ(QFileInfo(PC + "walk.gpx").size(), GpxReader::MaxFileBytes + 1);
}

// A null file answers InvalidParameter. A present source is copied into the PC folder and answers
// 0. Once the source is removed, the same backup answers FileNotFound.
TEST_F(GpxManagerTest, BackupOfAFileThatIsGoneAnswers2) {
    const QString path = flashImport("gone.gpx");
    writeFile(path, Good);
    TGpxFile file;
    ASSERT_TRUE(file.LoadFromGpxFile(path));
    QString reason;
    TGpxFile* backup = nullptr;
    std::unique_ptr<TGpxFile> existing;
    EXPECT_EQ(Manager.BackupFile(nullptr, PC + "x.gpx", reason, backup, existing), WinError::InvalidParameter);
    EXPECT_EQ(Manager.BackupFile(&file, PC + "gone.gpx", reason, backup, existing), 0);
    EXPECT_EQ(backup->FilePath(), PC + "gone.gpx");
    QFile::remove(path);
    EXPECT_EQ(Manager.BackupFile(&file, PC + "gone.gpx", reason, backup, existing), WinError::FileNotFound);
}

TEST_F(GpxManagerTest, InstallUninstallAndDelete) {
    writeFile(PC + "walk.gpx", Good);
    EXPECT_EQ(loadAndWait("", ""), 1);
    TGpxFile* pcFile = entry(PC + "walk.gpx");
    ASSERT_NE(pcFile, nullptr);
    TRemovableDriveFileOperation operation;
    std::unique_ptr<TGpxFile> existing;
    TGpxFile* installed = nullptr;
    // Installing copies the PC file into the flash import folder under the same name, byte for
    // byte, and lists it with location aoPNDFlash.
    ASSERT_EQ(Manager.InstallFile(pcFile, aoPNDFlash, existing, installed, nullptr, 0, Device.Flash, &operation), 0);
    EXPECT_EQ(installed->FilePath(), flashImport("walk.gpx"));
    EXPECT_EQ(installed->Location(), aoPNDFlash);
    EXPECT_EQ(installed->Size(), Good.size());
    EXPECT_EQ(readFile(flashImport("walk.gpx")), Good);
    // Again: the listed device file is handed back.
    TGpxFile* first = installed;
    // The second install targets a path that is already listed, so the entry from the first
    // install comes back through existing.
    ASSERT_EQ(Manager.InstallFile(pcFile, aoPNDFlash, existing, installed, nullptr, 0, Device.Flash, &operation), 0);
    EXPECT_EQ(existing.get(), first);
    // The test now owns the handed-back entry, and resetting it destroys it.
    existing.reset();
    TGpxFile* none = nullptr;
    // The PC folder is not a device drive, so the install answers InvalidDrive.
    EXPECT_EQ(Manager.InstallFile(pcFile, aoPNDFlash, existing, none, nullptr, 0, PC, &operation),
              WinError::InvalidDrive);

    // Removal from the device: gone already answers 2 and still leaves the list.
    TCountingProgress progress;
    // The file is removed behind the manager's back, so the uninstall finds nothing to delete yet
    // still drops the entry.
    QFile::remove(flashImport("walk.gpx"));
    EXPECT_EQ(Manager.UninstallFile(installed, aoPNDFlash, &progress, Device.Flash, &operation),
              WinError::FileNotFound);
    EXPECT_EQ(entry(flashImport("walk.gpx")), nullptr);

    // Only a regular file inside a device GPX folder is deleted.
    pcFile = entry(PC + "walk.gpx");
    EXPECT_EQ(Manager.UninstallFile(pcFile, aoPC, &progress, Device.Flash, &operation), WinError::AccessDenied);
    EXPECT_TRUE(QFileInfo::exists(PC + "walk.gpx"));
    TempFolder outside;
    const QString target = outside.write("target.gpx", Good);
    // A symbolic link in the flash import folder points outside it. The uninstall refuses with
    // AccessDenied and the link survives.
    ASSERT_TRUE(QFile::link(target, flashImport("link.gpx")));
    TGpxFile link;
    ASSERT_TRUE(link.LoadFromGpxFile(flashImport("link.gpx")));
    EXPECT_EQ(Manager.UninstallFile(&link, aoPNDFlash, &progress, Device.Flash, &operation), WinError::AccessDenied);
    EXPECT_TRUE(QFileInfo(flashImport("link.gpx")).isSymLink());
    EXPECT_EQ(Manager.UninstallFile(nullptr, aoPNDFlash, &progress, Device.Flash, &operation),
              WinError::InvalidParameter);

    // Deleting on the PC: an aborting sink answers 1223 though the file is gone.
    TCountingProgress aborting(true);
    // The aborting sink asks to cancel, so the answer is Cancelled, but the file is already
    // deleted and the list is empty.
    EXPECT_EQ(Manager.DeleteFile(pcFile, &aborting), WinError::Cancelled);
    EXPECT_FALSE(QFileInfo::exists(PC + "walk.gpx"));
    EXPECT_TRUE(Manager.GPXFiles().empty());
    // A link in the PC folder (the listing never shows one) goes itself, never its target.
    ASSERT_TRUE(QFile::link(target, PC + "link.gpx"));
    EXPECT_EQ(loadAndWait("", ""), 1);
    EXPECT_TRUE(Manager.GPXFiles().empty());
    EXPECT_EQ(Manager.DeleteFile(&link, nullptr), 0);
    EXPECT_FALSE(QFileInfo(PC + "link.gpx").isSymLink());
    // The target's unchanged contents show the deletion never followed the link.
    EXPECT_EQ(outside.read("target.gpx"), Good);
}

// Receives the detail loader's progress on the user-interface thread.
class TUiProgress : public IProgress {
public:
    void SetProgress(uint8_t PercentDone, bool& Aborted) override {
        // Every report must arrive on the user-interface thread, whichever thread loads the
        // points.
        EXPECT_TRUE(UiBridge::isUiThread());
        Percents.push_back(PercentDone);
        Aborted = true; // not used by the loader
    }
    void NextPartition() override {}
    std::vector<int> Percents;
};

// Wires a detail loader to the file, the progress sink and the callbacks, then runs it to its end
// before returning. The next-track callback also receives the thread, so it can terminate the run.
std::shared_ptr<TLoadGpxFileDetailsThread> runDetails(TGpxFile& file, IProgress* progress,
                                                      std::function<void(TGeoPath*, TLoadGpxFileDetailsThread&)> next,
                                                      int& finished) {
    auto loader = std::make_shared<TLoadGpxFileDetailsThread>();
    loader->SetGpxFile(&file);
    loader->SetOnTrackProgress(progress);
    // The handlers capture the raw pointer; capturing the shared_ptr would make the loader own
    // itself through its own handlers.
    TLoadGpxFileDetailsThread* raw = loader.get();
    loader->SetOnNotifyNextTrack([raw, next](TGeoPath* track) { next(track, *raw); });
    loader->SetOnNotifyFinishedTrack([&finished](TLoadGpxFileDetailsThread*) { ++finished; });
    // The frame waits under the thread's lock; the end handler takes it again on this thread.
    loader->SetOnTerminate([raw](TWorkerThread*) {
        raw->Lock();
        raw->UnLock();
    });
    // The lock is held across Start and WaitFor, and is released only after the loader has ended.
    loader->Lock();
    loader->Start();
    loader->WaitFor();
    loader->UnLock();
    return loader;
}

// Terminating while the second track is announced leaves only t0 loaded, with one finished
// notification. A second run then announces t1 and t2 only, skipping the track already loaded, and
// finishes twice.
TEST(GpxDetailLoader, TerminatedBetweenTracksLeavesTheRestForTheNextRun) {
    TempFolder dir;
    TGpxFile file;
    ASSERT_TRUE(file.LoadFromGpxFile(dir.write("three.gpx", gpxWithTracks(3, 5))));
    int finished = 0;
    std::vector<QString> announced;
    auto loader = runDetails(
        file, nullptr,
        [&announced](TGeoPath* track, TLoadGpxFileDetailsThread& thread) {
            announced.push_back(track->Name());
            if (announced.size() == 2)
                thread.Terminate();
        },
        finished);
    EXPECT_TRUE(loader->Aborted());
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(file.Tracks()[0]->PointsLoaded());
    EXPECT_FALSE(file.Tracks()[1]->PointsLoaded());
    EXPECT_FALSE(file.Tracks()[2]->PointsLoaded());

    announced.clear();
    finished = 0;
    loader = runDetails(
        file, nullptr, [&announced](TGeoPath* track, auto&) { announced.push_back(track->Name()); }, finished);
    EXPECT_FALSE(loader->Aborted());
    EXPECT_EQ(announced, (std::vector<QString>{"t1", "t2"}));
    EXPECT_EQ(finished, 2);
    EXPECT_TRUE(file.Tracks()[2]->PointsLoaded());
}

// Loading 100,000 points must report progress between 100 and 101 times on the user-interface
// thread, and the last report must be 100.
TEST(GpxDetailLoader, AHundredThousandPointsCrossIntoTheUserInterfaceAtMost101Times) {
    TempFolder dir;
    TGpxFile file;
    ASSERT_TRUE(file.LoadFromGpxFile(dir.write("long.gpx", gpxWithTracks(1, 100'000))));
    TUiProgress progress;
    int finished = 0;
    auto loader = runDetails(
        file, &progress, [](TGeoPath*, auto&) {}, finished);
    EXPECT_FALSE(loader->Aborted());
    EXPECT_TRUE(file.Tracks()[0]->PointsLoaded());
    EXPECT_EQ(file.Tracks()[0]->Points().size(), 100'000u);
    EXPECT_LE(progress.Percents.size(), 101u);
    EXPECT_GE(progress.Percents.size(), 100u);
    // The final report of 100 shows the run completed, even though the sink answered every report
    // with aborted set to true.
    EXPECT_EQ(progress.Percents.back(), 100);
}

} // namespace
