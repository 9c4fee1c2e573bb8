// The GPX manager frame's transfers over simulated drives: install (with geocache pictures from the
// loopback server), delete, moves both ways, import and backup, one transfer at a time, and the
// transfer's own keep-awake request.
#include "GpxDeviceFixture.h"
#include "PictureFactory.h"
#include "device/drives/URemovableDriveFileOperation.h"
#include "foundation/UFormatText.h"
#include "foundation/ULanguage.h"
#include "foundation/UParameter.h"
#include "gpx/frame/frmGpxManager.h"
#include "gpx/model/UDownloadImage.h"
#include "platform/UKeepAwake.h"
#include "platform/UUiBridge.h"
#include "platform/WinErrors.h"
#include "support/LoopbackHttpServer.h"
#include "support/ScriptedModalRunner.h"
#include "support/TestEnvironment.h"
#include "ui/dialogs/FProgress.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>

using namespace ModalScript;

namespace {

// Looks a string up by key in the language singleton that SetUp loads from the English resource
// file, so expectations follow whatever text that file holds rather than literals written in the
// test.
QString Text(const char* Key) {
    return TLanguage::Instance()->GetStrRes(QString::fromLatin1(Key));
}

// Puts Name both in the metadata and as the single track's name, so File->Name() and
// Tracks()[0]->Name() both read it back: plainGpx("A") yields a file whose first track is "A",
// which the edit cases later compare against "Renamed" or "A".
QByteArray plainGpx(const QByteArray& Name) {
    return "<gpx><metadata><name>" + Name + "</name></metadata><trk><name>" + Name +
           "</name><trkseg><trkpt lat=\"47.1\" lon=\"11\"/><trkpt lat=\"47.2\" lon=\"11\"/></trkseg></trk></gpx>";
}

// Lists every file below Folder recursively, paths relative to Folder and sorted; directories
// themselves are not listed, so empty folders left behind go unseen and a missing folder gives an
// empty list.
QStringList filesBelow(const QString& Folder) {
    QStringList files;
    QDirIterator it(Folder, QDir::Files, QDirIterator::Subdirectories);
    // The prefix is cut by length, so Folder must end in a separator for entries such as
    // walk/GC1/1desc/001.png; PC does, since writePC appends bare names to it.
    while (it.hasNext())
        files << it.next().mid(Folder.size());
    files.sort();
    return files;
}

// Counts the keep-awake requests that reach the bus and those handed back.
class TCountingBus : public IInhibitBus {
public:
    // Binds the fixture's counter by reference, so every bus the frame's factory creates adds to
    // and takes from the same count.
    explicit TCountingBus(int& Held) : FHeld(Held) {}
    // Sleep requests are answered but not counted; only screen-saver requests move the counter.
    int inhibitSleep(const QString&, const QString&) override { return -1; }
    // Each request raises the count and hands back a fixed cookie; release lowers it whatever
    // cookie comes back, so Held returns to 0 only when every request has been handed back.
    std::optional<quint32> inhibitScreenSaver(const QString&, const QString&) override {
        ++FHeld;
        return 7;
    }
    void uninhibitScreenSaver(quint32) override { --FHeld; }

private:
    // Refers to the fixture's Held, which must outlive every bus made from it.
    int& FHeld;
};

// Plain local file operations that fail (as a pulled card does) once Remaining writes are used up.
class TUnpluggingFiles : public TRemovableDriveFileOperation {
public:
    // Post-decrement: with Remaining = 1 the first write goes through and the second fails, and
    // every later write fails too, because the count only keeps falling.
    int WriteFile(const QString& FileName, QIODevice& Stream, IProgress* Progress) override {
        if (Remaining-- <= 0)
            return WinError::DeviceNotConnected;
        return TRemovableDriveFileOperation::WriteFile(FileName, Stream, Progress);
    }
    // Large enough that a move in these tests does not reach the failing write unless a test
    // lowers it.
    int Remaining = 1000;
};

// What the progress window showed when the transfer waited for Close.
struct TOutcome {
    TProgessFormType Type = ptDeleteOnFlash;
    QString Info;
    QString Failure; // empty on success
    // Set from Held inside the close hook, so it shows whether the transfer held a keep-awake
    // request while its window was still open, not after the transfer returned.
    bool KeepAwakeHeld = false;
};

// Builds the frame over the simulated device with English resources, a counting keep-awake bus, an
// emptied PC import folder and picture download folder, and a close hook that records each
// progress window and presses its Close button.
class GpxTransfers : public GpxDeviceFixture {
protected:
    void SetUp() override {
        GpxDeviceFixture::SetUp();
        // The language singleton is deleted before being initialised from the English resource
        // file, so the frame's texts and Text() read that file.
        delete TLanguage::Instance();
        ASSERT_TRUE(TLanguage::Instance()->Init(QStringLiteral(TREKORA_SOURCE_DIR "/resources/trekora.en.res")));
        // Subject is the fake event source through which tests fire device arrival and removal at
        // the frame.
        Frame = std::make_unique<TFrameGpxManager>(Device, TFCParameter::Instance(), TInternetServices{}, &Subject);
        Frame->resize(900, 700);
        // Each keep-awake request the frame makes goes through a new counting bus that shares
        // Held, so tests can check that the count is raised during a transfer and back at 0 after
        // it.
        Frame->SetInhibitBusFactory([this] { return std::make_unique<TCountingBus>(Held); });
        PC = Frame->GpxManager().GetPCImportFolder();
        // An empty path would make QDir refer to the current directory, which the next line would
        // remove; the assertion ends SetUp before that.
        ASSERT_FALSE(PC.isEmpty());
        QDir(PC).removeRecursively();
        QDir().mkpath(PC);
        // Pictures left by an earlier test would spoil the later checks that the download folder
        // ends empty.
        QDir(TDownloadImage::DownloadFolder()).removeRecursively();
        // The previous hook is kept for TearDown. The new one runs when a transfer's progress
        // window waits for Close, records what it shows, runs WhileOpen once, and then presses
        // Close, which lets the transfer return to the test.
        FPreviousHook = SetProgressCloseHook([this](TFormProgress& Window) {
            TOutcome outcome;
            outcome.Type = Window.ProgessFormType();
            outcome.Info = Window.GetInfoText();
            // The success label is visible only when it carries a failure message, so its hidden
            // state is recorded as an empty failure.
            outcome.Failure = Window.LabelSuccess->isHidden() ? QString() : Window.LabelSuccess->text();
            outcome.KeepAwakeHeld = Held > 0;
            Outcomes.push_back(outcome);
            // While the window waits, the frame must still count the transfer as running; commands
            // started from WhileOpen rely on that to be refused.
            EXPECT_TRUE(Frame->TransferRunning());
            // Once: it may start another transfer.
            if (const std::function<void()> whileOpen = std::exchange(WhileOpen, nullptr))
                whileOpen();
            Window.btnClose->click();
        });
    }
    // The hook is restored before the frame is destroyed, then the folders and the language
    // singleton are removed, the reverse of SetUp.
    void TearDown() override {
        SetProgressCloseHook(FPreviousHook);
        Frame.reset();
        QDir(PC).removeRecursively();
        QDir(TDownloadImage::DownloadFolder()).removeRecursively();
        delete TLanguage::Instance();
        GpxDeviceFixture::TearDown();
    }
    // Writes Bytes to a bare name inside the PC import folder, replacing any file of that name.
    void writePC(const QString& Name, const QByteArray& Bytes) {
        QFile file(PC + Name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
    }
    // Initialize starts a listing that runs asynchronously; the wait ends once Listing() is false,
    // so rows exist before a test selects them, or fails after TestPatience.
    void listAndWait() {
        Frame->Initialize();
        ASSERT_TRUE(UiBridge::waitFor([this] { return !Frame->Listing(); }, TestPatience));
    }
    // The row of that file name (at that location, when one is given).
    TGpxTreeRow* row(const QString& Name, std::optional<TAvailableOn> Location = std::nullopt) const {
        // Matching "/" + Name means "a.gpx" does not match ".../pa.gpx". Without Location the
        // first matching row in model order is returned; null means no row.
        for (const auto& fileRow : Frame->Model().FileRows())
            if (fileRow->File->FilePath().endsWith("/" + Name) && (!Location || fileRow->File->Location() == *Location))
                return fileRow.get();
        return nullptr;
    }
    // Base names of the rows at one location, sorted; a file listed twice would appear twice,
    // which the move tests rely on to see duplicates.
    QStringList rowsAt(TAvailableOn Location) const {
        QStringList names;
        for (const auto& fileRow : Frame->Model().FileRows())
            if (fileRow->File->Location() == Location)
                names << fileRow->File->FilePath().section(u'/', -1);
        names.sort();
        return names;
    }
    // Replaces the selection with whole rows; an unknown name fails the assertion, and a name
    // present at two locations selects only the row that row() finds first unless Location is
    // given.
    void select(const QStringList& Names, std::optional<TAvailableOn> Location = std::nullopt) {
        Frame->VTGpxFiles->clearSelection();
        for (const QString& name : Names) {
            TGpxTreeRow* fileRow = row(name, Location);
            ASSERT_NE(fileRow, nullptr) << name.toStdString();
            Frame->VTGpxFiles->selectionModel()->select(Frame->IndexOf(fileRow),
                                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // Builds the resource key String_Windows_Error_<Code>, so the expected text comes from the
    // same resource file as the window's failure message.
    static QString errorText(int Code) {
        return Text(QString("String_Windows_Error_%1").arg(Code).toLatin1().constData());
    }

    // The fixture's fields are shared with the close hook: Held is the keep-awake count, Outcomes
    // gets one entry per window that reached Close, and WhileOpen runs inside the next such
    // window.
    TFakeSubject Subject;
    std::unique_ptr<TFrameGpxManager> Frame;
    QString PC;
    int Held = 0;
    std::vector<TOutcome> Outcomes;
    std::function<void()> WhileOpen;
    // Plain file operations without injected failures, used where a test needs writes to succeed.
    TRemovableDriveFileOperation LocalFiles;

private:
    // Restored in TearDown so the hook does not outlive this fixture.
    TProgressCloseHook FPreviousHook;
};

TEST_F(GpxTransfers, InstallCopiesEverySelectedFileAndShowsTheLastFailureOfAnyFile) {
    writePC("alpha.gpx", plainGpx("A"));
    writePC("bravo.gpx", plainGpx("B"));
    writePC("charlie.gpx", plainGpx("C"));
    listAndWait();
    select({"alpha.gpx", "bravo.gpx", "charlie.gpx"});
    // The second write fails; the third succeeds.
    struct TFailSecond : TRemovableDriveFileOperation {
        int calls = 0;
        int WriteFile(const QString& FileName, QIODevice& Stream, IProgress* Progress) override {
            if (++calls == 2)
                return WinError::AccessDenied;
            return TRemovableDriveFileOperation::WriteFile(FileName, Stream, Progress);
        }
    } failSecond;
    // Install still reports true when one file failed; the room given is 1 << 30 bytes, far more
    // than these files need.
    EXPECT_TRUE(Frame->Install(aoPNDFlash, &failSecond, Device.Flash, int64_t(1) << 30, nullptr));
    ASSERT_EQ(Outcomes.size(), 1u);
    EXPECT_EQ(Outcomes[0].Type, ptCopyGpxFilesFromPCToDevice);
    // The failure text carries the resource message of the code the failing write returned.
    EXPECT_TRUE(Outcomes[0].Failure.contains(errorText(5))) << Outcomes[0].Failure.toStdString();
    EXPECT_TRUE(Outcomes[0].KeepAwakeHeld);
    // Back to 0 after the transfer returned: every keep-awake request made for it was handed back.
    EXPECT_EQ(Held, 0);
    EXPECT_FALSE(Frame->TransferRunning());
    // Two of the three files reach the flash, and only they get flash rows; the three PC rows
    // stay.
    const QStringList installed = filesBelow(flashImport(""));
    EXPECT_EQ(installed.size(), 2) << installed.join(',').toStdString();
    EXPECT_EQ(rowsAt(aoPNDFlash).size(), 2);
    EXPECT_EQ(rowsAt(aoPC).size(), 3);
    // The last installed row is selected alone.
    const std::vector<TGpxTreeRow*> selected = Frame->SelectedRows();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0]->File->Location(), aoPNDFlash);

    // All good: success, and the card's type.
    Outcomes.clear();
    // alpha.gpx now also has a flash row, so the PC row is picked explicitly.
    select({"alpha.gpx"}, aoPC);
    EXPECT_TRUE(Frame->Install(aoPCStorageCard, &LocalFiles, Device.Card, int64_t(1) << 30, nullptr));
    ASSERT_EQ(Outcomes.size(), 1u);
    EXPECT_EQ(Outcomes[0].Type, ptCopyGpxFilesFromPCToSDCard);
    EXPECT_EQ(Outcomes[0].Failure, "");
    EXPECT_TRUE(QFileInfo::exists(cardImport("alpha.gpx")));
    // No file interface or another target: nothing at all.
    EXPECT_FALSE(Frame->Install(aoPC, &LocalFiles, PC, 1 << 30, nullptr));
    EXPECT_FALSE(Frame->Install(aoPNDFlash, nullptr, Device.Flash, 1 << 30, nullptr));
    // Neither refused call opened a progress window: the count is still the one from the card
    // install.
    EXPECT_EQ(Outcomes.size(), 1u);
}

// Geocaches whose pictures the loopback server serves.
class GpxPictureTransfers : public GpxTransfers {
protected:
    // Serves a small PNG, a larger JPEG, a 404 and a body one byte over
    // TDownloadImage::MaxDownloadBytes, so one picture fails by status and another by size.
    void SetUp() override {
        GpxTransfers::SetUp();
        Server.serveFile("/p/ok.png", PictureFactory::encoded("png", 50, 40), "image/png");
        Server.serveFile("/p/big.jpg", PictureFactory::encoded("jpeg", 480, 640), "image/jpeg");
        Server.serveStatus("/p/gone.jpg", 404);
        Server.serveGenerated("/p/huge.jpg", TDownloadImage::MaxDownloadBytes + 1);
    }
    // Each geocache becomes a waypoint with sym Geocache whose long description holds img tags
    // pointing at the loopback server. The HTML is escaped so the tags stay text inside the XML
    // element, as the frame finds them.
    QByteArray cachesGpx(const std::vector<std::pair<QString, QStringList>>& Geocaches) {
        QByteArray gpx = "<gpx xmlns:groundspeak=\"http://www.groundspeak.com/cache/1/0\">";
        for (const auto& [cache, pictures] : Geocaches) {
            QString html;
            for (const QString& picture : pictures)
                html += "<img src=\"" + Server.url(picture) + "\">";
            gpx += "<wpt lat=\"47\" lon=\"11\"><name>" + cache.toUtf8() +
                   "</name><sym>Geocache</sym><groundspeak:cache><groundspeak:name>" + cache.toUtf8() +
                   "</groundspeak:name><groundspeak:long_description>" + html.toHtmlEscaped().toUtf8() +
                   "</groundspeak:long_description></groundspeak:cache></wpt>";
        }
        return gpx + "</gpx>";
    }
    // The picture question answered with Yes and at most Count pictures per geocache.
    void answerPictures(TScriptedModalRunner& Runner, int Count) {
        // Ticks installing pictures, picks the limited choice with Count per geocache and saves.
        Runner.Expect("FormInstallGeocacheImages", [Count](QDialog& Dialog) {
            Child<QCheckBox>(Dialog, "CheckBoxInstallGeocacheImages")->setChecked(true);
            Click(Dialog, "RadioButtonLimitedImages");
            Child<QSpinBox>(Dialog, "SpinEditImageCount")->setValue(Count);
            Click(Dialog, "ButtonSave");
        });
    }
    // Local HTTP server; its urls are written into the geocache descriptions.
    LoopbackHttpServer Server;
};

TEST_F(GpxPictureTransfers, PicturesLandBesideTheFileAndTheFaultyGeocachesAreListed) {
    // With a limit of 2: GC1 tries ok.png and gone.jpg and keeps one picture, GC2 tries big.jpg
    // and huge.jpg and keeps one, and GC3 keeps two ok.png copies. That gives four picture files,
    // numbered per geocache from 001 with the served type's extension.
    writePC("walk.gpx", cachesGpx({{"GC1", {"/p/ok.png", "/p/gone.jpg", "/p/big.jpg"}},
                                   {"GC2", {"/p/big.jpg", "/p/huge.jpg", "/p/ok.png", "/p/ok.png"}},
                                   {"GC3", {"/p/ok.png", "/p/ok.png", "/p/ok.png"}}}));
    // A file without geocaches installed alongside; it gets no picture folder.
    writePC("plain.gpx", plainGpx("P"));
    listAndWait();
    select({"walk.gpx", "plain.gpx"});
    TScriptedModalRunner runner;
    answerPictures(runner, 2);
    EXPECT_TRUE(Frame->Install(aoPNDFlash, &LocalFiles, Device.Flash, int64_t(1) << 30, nullptr));
    ASSERT_EQ(Outcomes.size(), 1u);
    EXPECT_EQ(Outcomes[0].Failure, "");
    // Two tries per geocache at most: GC1 and GC2 lost one each to the 404 and the size limit.
    EXPECT_TRUE(Outcomes[0].Info.contains(
        FormatText(Text("String_Geocache_Images_Error_Not_All_Images_Transferred"), {QString("2"), QString("2")})))
        << Outcomes[0].Info.toStdString();
    // The bullet list names only the geocaches that lost a picture; GC3 got both of its allowed
    // pictures and is left out.
    EXPECT_TRUE(Outcomes[0].Info.contains("\u2022 GC1") && Outcomes[0].Info.contains("\u2022 GC2"));
    EXPECT_FALSE(Outcomes[0].Info.contains("\u2022 GC3"));
    EXPECT_EQ(filesBelow(flashImport("")),
              (QStringList{"plain.gpx", "walk.gpx", "walk/GC1/1desc/001.png", "walk/GC2/1desc/001.jpg",
                           "walk/GC3/1desc/001.png", "walk/GC3/1desc/002.png"}));
    // Downloaded pictures are temporary: nothing is left in the download folder once the install
    // ends.
    EXPECT_EQ(filesBelow(TDownloadImage::DownloadFolder()), QStringList{});
}

TEST_F(GpxPictureTransfers, NotEnoughRoomForThePicturesPreviewsAndCopiesNothing) {
    writePC("walk.gpx", cachesGpx({{"GC1", {"/p/ok.png", "/p/big.jpg"}}}));
    listAndWait();
    select({"walk.gpx"});
    TScriptedModalRunner runner;
    // The 100 bytes of room given to Install below cannot hold the pictures, so a confirmation and
    // then the room preview follow the picture question.
    answerPictures(runner, 5);
    runner.Expect("FormCallBack", [](QDialog& Dialog) { Click(Dialog, "btnYes"); });
    // Starts true so the check fails if the preview never shows.
    bool okEnabled = true;
    runner.Expect("FormMemoryPreview", [&okEnabled](QDialog& Dialog) {
        okEnabled = Child<QWidget>(Dialog, "btnOk")->isEnabled();
        Click(Dialog, "btnCancel");
    });
    // Install reports false, the window still shows the failure, and neither the GPX file nor any
    // picture reaches the flash.
    EXPECT_FALSE(Frame->Install(aoPNDFlash, &LocalFiles, Device.Flash, 100, nullptr));
    EXPECT_FALSE(okEnabled);
    ASSERT_EQ(Outcomes.size(), 1u);
    EXPECT_TRUE(Outcomes[0].Failure.contains(errorText(112)));
    EXPECT_EQ(filesBelow(flashImport("")), QStringList{});
    EXPECT_EQ(filesBelow(TDownloadImage::DownloadFolder()), QStringList{});
}

TEST_F(GpxPictureTransfers, CancellingDuringThePicturesCopiesNothingAndLeavesNoTemporaryPictures) {
    writePC("walk.gpx", cachesGpx({{"GC1", {"/p/ok.png", "/p/ok.png", "/p/ok.png"}}}));
    listAndWait();
    select({"walk.gpx"});
    TScriptedModalRunner runner;
    answerPictures(runner, 5);
    // Cancel is pressed as soon as the picture window shows; the window asks and Yes cancels.
    runner.Expect("FormCallBack", [](QDialog& Dialog) { Click(Dialog, "btnYes"); });
    // Stays at this value if the timer never finds a progress window, which would fail the check
    // below.
    TProgessFormType typeWhenCancelled = ptDeleteOnFlash;
    // A zero timer runs on the first pass of an event loop after Install starts; it finds the
    // progress window among the frame's children and presses Cancel.
    QTimer::singleShot(0, Frame.get(), [this, &typeWhenCancelled] {
        auto* window = Frame->findChild<TFormProgress*>();
        ASSERT_NE(window, nullptr);
        typeWhenCancelled = window->ProgessFormType();
        window->btnCancel->click();
    });
    EXPECT_FALSE(Frame->Install(aoPNDFlash, &LocalFiles, Device.Flash, int64_t(1) << 30, nullptr));
    // Proves the cancel landed in the picture download window, before any file was written.
    EXPECT_EQ(typeWhenCancelled, ptGeocacheImageDownload);
    ASSERT_EQ(Outcomes.size(), 1u);
    // The failure carries the resource message of the cancel code; neither the flash nor the
    // download folder keeps a file.
    EXPECT_TRUE(Outcomes[0].Failure.contains(errorText(1223)));
    EXPECT_EQ(filesBelow(flashImport("")), QStringList{});
    EXPECT_EQ(filesBelow(TDownloadImage::DownloadFolder()), QStringList{});
}

// Every dialog a command of the frame can raise, with the device going, a device arriving or a job
// ending while it is open (the dialog's loop runs the event, and a relist it starts runs to its
// end). A job's end reaches the frame as the main presenter's refresh of the view shown: the view
// is hidden and shown again and initialised. The command works on what it took, or fails as it
// would without the device; the relist comes once the command has ended.
TEST_F(GpxPictureTransfers, ADeviceEventInsideAnyDialogOfACommandFreesNothingItHolds) {
    // Files imported in these cases come from this folder, outside the PC import folder.
    const QString outside = Root.file("outside/");
    struct TCase {
        const char* Name;
        // Prepare, Run and Check are closures over the fixture; Dialogs lists the expected dialogs
        // in order with their answers, and the step flagged true is the one in whose loop the
        // event fires.
        std::function<void()> Prepare; // files, then listed, then the selection
        std::function<void()> Run;     // the command as the user gives it
        std::vector<TStep> Dialogs;
        bool FireInWindow; // the event comes while the transfer's window waits for Close
        std::function<void(bool Removal)> Check;
    };
    // Writes the files, lists them and selects the file rows named.
    const auto listed = [this](std::function<void()> Write, QStringList Names = {},
                               std::optional<TAvailableOn> Location = std::nullopt) {
        return [this, Write, Names, Location] {
            Write();
            listAndWait();
            if (!Names.isEmpty())
                select(Names, Location);
        };
    };
    // Selects the first track of the file, not as the current row (whose file row would expand).
    const auto track = [this](std::function<void()> Write) {
        return [this, Write] {
            Write();
            listAndWait();
            Frame->VTGpxFiles->clearSelection();
            Frame->VTGpxFiles->selectionModel()->select(Frame->IndexOf(row("alpha.gpx")->Children[0].get()),
                                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        };
    };
    // Reads the first track's name back from disk; an empty string means the file did not load or
    // holds no track.
    const auto trackName = [](const QString& Path) {
        TGpxFile file;
        return file.LoadFromGpxFile(Path) && !file.Tracks().empty() ? file.Tracks()[0]->Name() : QString();
    };
    // Checks one file's first track name; the removal flag is ignored because the outcome is the
    // same whatever the event.
    const auto named = [&](const QString& File, const QString& Name) {
        return [&, File, Name](bool) { EXPECT_EQ(trackName(File), Name); };
    };
    const auto pcFiles = [this](QStringList Files) {
        return [this, Files](bool) { EXPECT_EQ(filesBelow(PC), Files); };
    };
    const auto onMedia = [this](QStringList Flash, QStringList Card) {
        return [this, Flash, Card](bool) {
            EXPECT_EQ(filesBelow(flashImport("")), Flash);
            EXPECT_EQ(filesBelow(cardImport("")), Card);
        };
    };
    const auto click = [](const char* Button) { return [Button](QDialog& D) { Click(D, Button); }; };
    // Takes a pointer to one of the frame's buttons and clicks it with QTest, so the click goes
    // through the button as a user's would.
    const auto press = [this](QPushButton* TFrameGpxManager::*Button) {
        return [this, Button] { QTest::mouseClick((*Frame).*Button, Qt::LeftButton); };
    };
    const auto rename = [](const char* Editor, const char* Name, const char* Save) {
        return [Editor, Name, Save](QDialog& D) {
            Child<QLineEdit>(D, Editor)->setText(Name);
            Click(D, Save);
        };
    };
    // The result is discarded; each case judges the outcome by the files left behind.
    const auto install = [this](int64_t Room) {
        return [this, Room] { (void)Frame->Install(aoPNDFlash, &LocalFiles, Device.Flash, Room, nullptr); };
    };
    const auto allPictures = [](QDialog& D) {
        Click(D, "RadioButtonAllImages");
        Click(D, "ButtonSave");
    };
    // Unticking the box installs the GPX file without pictures.
    const auto noPictures = [](QDialog& D) {
        Child<QCheckBox>(D, "CheckBoxInstallGeocacheImages")->setChecked(false);
        Click(D, "ButtonSave");
    };
    const auto alpha = [this] { writePC("alpha.gpx", plainGpx("A")); };
    // Listed as a file, then made a link (which a save refuses).
    const auto alphaLink = [this] {
        // alpha.gpx was listed as a plain file; after this it is a link to real.gpx, so the edit's
        // save is refused and real.gpx keeps track name "A".
        ASSERT_TRUE(QFile::rename(PC + "alpha.gpx", PC + "real.gpx"));
        ASSERT_TRUE(QFile::link(PC + "real.gpx", PC + "alpha.gpx"));
    };
    // Same name in the PC folder and outside, with different track names, so the check shows which
    // copy won.
    const auto taken = [this] {
        writePC("taken.gpx", plainGpx("old"));
        Root.write("outside/taken.gpx", plainGpx("new"));
    };
    const auto flashOne = [this] { Root.write("flash/GPX/one.gpx", plainGpx("1")); };
    const auto flashOneAndPC = [this] {
        Root.write("flash/GPX/one.gpx", plainGpx("1"));
        writePC("one.gpx", plainGpx("old"));
    };
    const auto pictures = [this](QStringList Names) {
        return [this, Names] { writePC("walk.gpx", cachesGpx({{"GC1", Names}})); };
    };
    // The backup hint setting is global; its value is kept and restored at the end because cases
    // change it.
    TFCParameter& settings = TFCParameter::Instance();
    const bool hintBefore = settings.ShowGPXBackupDirHint();
    const TCase cases[] = {
        {"edit",
         track(alpha),
         press(&TFrameGpxManager::ButtonEdit),
         {{"FormEditGpx", rename("EditName", "Renamed", "ButtonSave"), true}},
         false,
         named(PC + "alpha.gpx", "Renamed")},
        {"edit: the save fails",
         [&] {
             // The link is made after listing, so the frame holds a row for a path that has become
             // a link.
             track(alpha)();
             alphaLink();
         },
         press(&TFrameGpxManager::ButtonEdit),
         {{"FormEditGpx", rename("EditName", "Lost", "ButtonSave")}, {"MessageForm", click("cxButtonOK"), true}},
         false,
         named(PC + "real.gpx", "A")},
        {"import: the file dialog",
         listed([this] { Root.write("outside/new.gpx", plainGpx("N")); }),
         press(&TFrameGpxManager::ButtonImport),
         {{"OpenDialogImport",
           [&](QDialog& D) {
               // The file dialog is driven directly: the outside file is selected and the dialog
               // accepted.
               static_cast<QFileDialog&>(D).selectFile(outside + "new.gpx");
               D.accept();
           },
           true}},
         false,
         pcFiles({"new.gpx"})},
        {"import: the name is taken",
         listed(taken),
         [&] { Frame->ImportFiles({outside + "taken.gpx"}); },
         {{"FormCallbackTripleButton", click("btnYes"), true}},
         false,
         named(PC + "taken.gpx", "new")},
        {"import: another name",
         listed(taken),
         [&] { Frame->ImportFiles({outside + "taken.gpx"}); },
         {{"FormCallbackTripleButton", click("btnNo")},
          {"FormChangeFilename", rename("EditFilename", "other", "btnSave"), true}},
         false,
         named(PC + "other.gpx", "new")},
        {"import: the file does not load",
         listed([this] { Root.write("outside/broken.gpx", "<gpx><trk>"); }),
         [&] { Frame->ImportFiles({outside + "broken.gpx"}); },
         {{"MessageForm", click("cxButtonOK"), true}},
         false,
         pcFiles({})},
        {"backup: the hint",
         listed(
             [&] {
                 // The hint is switched on inside Prepare because each run resets it to false
                 // before Prepare.
                 flashOne();
                 settings.SetShowGPXBackupDirHint(true);
             },
             {"one.gpx"}),
         press(&TFrameGpxManager::ButtonBackup),
         {{"MessageForm", click("cxButtonOK"), true}},
         false,
         named(PC + "one.gpx", "1")},
        {"backup: the name is taken",
         listed(flashOneAndPC, {"one.gpx"}, aoPNDFlash),
         press(&TFrameGpxManager::ButtonBackup),
         {{"FormCallbackTripleButton", click("btnYes"), true}},
         false,
         named(PC + "one.gpx", "1")},
        {"backup: another name",
         listed(flashOneAndPC, {"one.gpx"}, aoPNDFlash),
         press(&TFrameGpxManager::ButtonBackup),
         {{"FormCallbackTripleButton", click("btnNo")},
          {"FormChangeFilename", rename("EditFilename", "other", "btnSave"), true}},
         false,
         named(PC + "other.gpx", "1")},
        {"backup: the file has gone",
         [&] {
             // The flash file is removed after listing, so the backup meets a file it listed but
             // can no longer read.
             listed(flashOne, {"one.gpx"})();
             QFile::remove(flashImport("one.gpx"));
         },
         press(&TFrameGpxManager::ButtonBackup),
         {{"MessageForm", click("cxButtonOK"), true}},
         false,
         pcFiles({})},
        {"move to the card: no room",
         listed(
             [&] {
                 flashOne();
                 // Ten bytes of card room are too few for one.gpx, so the move stops with a
                 // message and the file stays on the flash.
                 Device.CardAvailable = 10;
             },
             {"one.gpx"}),
         [this] { Frame->acMoveToSDCardExecute(); },
         {{"MessageForm", click("cxButtonOK"), true}},
         false,
         onMedia({"one.gpx"}, {})},
        {"move to the card: its window",
         listed(flashOne, {"one.gpx"}),
         [this] { Frame->acMoveToSDCardExecute(); },
         {},
         true,
         onMedia({}, {"one.gpx"})},
        {"move to the flash: its window",
         listed([this] { Root.write("card/GPX/two.gpx", plainGpx("2")); }, {"two.gpx"}),
         [this] { Frame->acMoveToFlashExecute(); },
         {},
         true,
         onMedia({"two.gpx"}, {})},
        {"install: the picture question",
         listed(pictures({"/p/ok.png"}), {"walk.gpx"}),
         install(int64_t(1) << 30),
         {{"FormInstallGeocacheImages", noPictures, true}},
         false,
         [&](bool Removal) {
             // Without the device there is no GPX folder to install into.
             onMedia(Removal ? QStringList{} : QStringList{"walk.gpx"}, {})(Removal);
         }},
        {"install: no room for the pictures",
         listed(pictures({"/p/ok.png", "/p/big.jpg"}), {"walk.gpx"}),
         install(100),
         {{"FormInstallGeocacheImages", allPictures},
          {"FormCallBack", click("btnYes"), true},
          {"FormMemoryPreview", click("btnCancel")}},
         false,
         onMedia({}, {})},
        {"install: the room preview",
         listed(pictures({"/p/ok.png", "/p/big.jpg"}), {"walk.gpx"}),
         install(100),
         {{"FormInstallGeocacheImages", allPictures},
          {"FormCallBack", click("btnYes")},
          {"FormMemoryPreview", click("btnCancel"), true}},
         false,
         onMedia({}, {})},
        {"install: its window",
         listed(
             [&] {
                 // Two files, so the install window opens once for both while the event fires
                 // inside it.
                 alpha();
                 writePC("bravo.gpx", plainGpx("B"));
             },
             {"alpha.gpx", "bravo.gpx"}),
         install(int64_t(1) << 30),
         {},
         true,
         onMedia({"alpha.gpx", "bravo.gpx"}, {})},
    };
    // Each event is run against every case: 3 events times 17 cases gives 51 runs.
    enum TEvent { DeviceArrives, DeviceGoes, JobEnds };
    for (const TEvent happening : {DeviceArrives, DeviceGoes, JobEnds}) {
        // Only the device's going changes outcomes; the install-without-pictures case then finds
        // no GPX folder.
        const bool removal = happening == DeviceGoes;
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (happening == DeviceGoes      ? ", the device goes"
                                                : happening == DeviceArrives ? ", a device arrives"
                                                                             : ", a job ends"));
            // Every run starts from empty folders, so files left by one case cannot satisfy the
            // next case's checks.
            for (const QString& folder : {PC, flashImport(""), cardImport(""), outside}) {
                QDir(folder).removeRecursively();
                QDir().mkpath(folder);
            }
            // Device, card room and hint are reset, since earlier cases and the removal event
            // change them.
            Device.Connected = true;
            Device.CardAvailable = int64_t(1) << 30;
            settings.SetShowGPXBackupDirHint(false);
            Outcomes.clear();
            c.Prepare();
            // Shown before the event so the job-end event's hide and show act on a visible view.
            Frame->show();
            const std::function<void()> event = [this, happening] {
                switch (happening) {
                case DeviceGoes:
                    // Connected is cleared before the event fires, so the frame's handling finds
                    // the device already gone.
                    Device.Connected = false;
                    Subject.Fire(etMassStoragePNDRemoved);
                    break;
                case DeviceArrives:
                    Subject.Fire(etMassStoragePNDArrived);
                    break;
                case JobEnds:
                    // Hide, show, pending events and Initialize reproduce the main presenter's
                    // refresh after a job ends.
                    Frame->hide();
                    Frame->show();
                    QCoreApplication::processEvents();
                    Frame->Initialize();
                    break;
                }
                // A relist that started ends here, and with it the files of the listing before.
                EXPECT_TRUE(UiBridge::waitFor([this] { return !Frame->Listing(); }, TestPatience));
            };
            TScriptedModalRunner runner;
            // The expected list of dialog names comes from the scripted steps; the event is bound
            // to the flagged step.
            const QStringList expected = ExpectSteps(runner, c.Dialogs, event);
            if (c.FireInWindow)
                WhileOpen = event;
            c.Run();
            // Cleared in case the window never opened, so the event cannot leak into the next run.
            WhileOpen = nullptr;
            EXPECT_EQ(runner.Shown(), expected);
            EXPECT_FALSE(Frame->TransferRunning());
            // The event's relist waits until the command has ended, so a listing is still under
            // way right after Run returns.
            EXPECT_TRUE(Frame->Listing()) << "the relist comes once the command has ended";
            ASSERT_TRUE(UiBridge::waitFor([this] { return !Frame->Listing(); }, TestPatience));
            // Checked only after that relist ends, so the files and rows reflect the finished
            // command.
            c.Check(removal);
        }
    }
    // Restores the hint setting read before the cases ran.
    settings.SetShowGPXBackupDirHint(hintBefore);
}

TEST_F(GpxTransfers, DeleteStopsAtAFileAlreadyGoneAndRemovesItsRow) {
    Root.write("flash/GPX/a.gpx", plainGpx("A"));
    Root.write("flash/GPX/b.gpx", plainGpx("B"));
    writePC("c.gpx", plainGpx("C"));
    listAndWait();
    select({"a.gpx", "b.gpx", "c.gpx"});
    // Removed after listing, so the frame still holds a row for a file that is no longer on disk.
    QFile::remove(flashImport("a.gpx"));
    // Sorted by name: a.gpx comes first, is gone already and stops the deletion.
    EXPECT_EQ(Frame->Delete(aoPNDFlash, &LocalFiles, Device.Flash, nullptr, nullptr), WinError::FileNotFound);
    // The stale row is dropped even though the deletion failed on it.
    EXPECT_EQ(row("a.gpx"), nullptr);
    EXPECT_NE(row("b.gpx"), nullptr);
    EXPECT_TRUE(QFileInfo::exists(flashImport("b.gpx")));
    // The PC file is not touched by a deletion from the flash.
    EXPECT_TRUE(QFileInfo::exists(PC + "c.gpx"));
    EXPECT_NE(row("c.gpx"), nullptr);
    // Another target does nothing.
    EXPECT_EQ(Frame->Delete(aoPNDStorageCard, &LocalFiles, Device.Flash, nullptr, nullptr), 0);
}

// Deleting files from the middle of the list under the transfer flag, as the presenter does: what
// the selection answers afterwards, and after a sort, is what a fresh selection of the same rows
// answers.
TEST_F(GpxTransfers, AfterADeleteTheSelectionAnswersAsAFreshOneDoes) {
    // PC holds a, c, d and f and the flash holds b and e, so the rows deleted from the PC sit
    // between the flash rows.
    for (const char* name : {"a.gpx", "c.gpx", "d.gpx", "f.gpx"})
        writePC(name, plainGpx(name));
    Root.write("flash/GPX/b.gpx", plainGpx("B"));
    Root.write("flash/GPX/e.gpx", plainGpx("E"));
    listAndWait();
    // Captures the selected rows plus every enable answer, so two selections can be compared with
    // one equality.
    struct TAnswers {
        std::vector<TGpxTreeRow*> Rows;
        std::vector<bool> Flags;
        bool operator==(const TAnswers&) const = default;
    };
    // Three answers for each of three targets and five action states: 14 flags in all.
    const auto answers = [this] {
        TAnswers a{Frame->SelectedRows(), {}};
        for (const TAvailableOn target : {aoPNDFlash, aoPC, aoPCStorageCard})
            a.Flags.insert(a.Flags.end(), {Frame->InstallationIsAvailable(target),
                                           Frame->UnInstallationIsPossible(target), Frame->TargetExists(target)});
        for (const QAction* action : {Frame->acShowFolder, Frame->acEdit, Frame->acBackupFromDevice,
                                      Frame->acMoveToFlash, Frame->acMoveToSDCard})
            a.Flags.push_back(action->isEnabled());
        return a;
    };
    // Each file row's model index must match its position in FileRows, so no stale indexes remain
    // after removals or a sort.
    const auto rowsKnowTheirPlaces = [this] {
        const auto& rows = Frame->Model().FileRows();
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(Frame->IndexOf(rows[i].get()).row(), static_cast<int>(i));
    };

    select({"a.gpx", "c.gpx", "e.gpx", "f.gpx"});
    // Deleting under the transfer flag, as the presenter does it; the flag is cleared afterwards
    // before the answers are read.
    Frame->SetTransferRunning(true);
    // No file interface or drive path is given because the target is the PC; only the selected PC
    // files a, c and f go, and the flash row e stays selected.
    EXPECT_EQ(Frame->Delete(aoPC, nullptr, QString(), nullptr, nullptr), WinError::Success);
    Frame->SetTransferRunning(false);
    EXPECT_EQ(rowsAt(aoPC), QStringList{"d.gpx"});
    rowsKnowTheirPlaces();
    const TAnswers afterDelete = answers();
    // After the delete only e.gpx is still selected, and a fresh selection of e alone must give
    // the same answers.
    EXPECT_EQ(afterDelete.Rows, std::vector<TGpxTreeRow*>{row("e.gpx")});
    select({"e.gpx"});
    EXPECT_EQ(answers(), afterDelete);
    // The flash file alone: deletable from the flash, backed up, moved to the card, edited, shown.
    EXPECT_EQ(afterDelete.Flags, (std::vector<bool>{false, true, true, false, false, false, false, false, false, true,
                                                    true, true, false, true}));

    select({"b.gpx", "d.gpx", "e.gpx"});
    Frame->HeaderClick(0); // descending
    rowsKnowTheirPlaces();
    const TAnswers afterSort = answers();
    // The descending sort puts e, d, b first; the selection must follow the rows to their new
    // places.
    EXPECT_EQ(afterSort.Rows, (std::vector<TGpxTreeRow*>{row("e.gpx"), row("d.gpx"), row("b.gpx")}));
    select({"b.gpx", "d.gpx", "e.gpx"});
    EXPECT_EQ(answers(), afterSort);
}

TEST_F(GpxTransfers, MovesGoLastFileFirstWithTheirPicturesBothWays) {
    Root.write("flash/GPX/one.gpx", plainGpx("1"));
    // A geocache naming a picture: its pictures lie beside the file and move with it.
    Root.write("flash/GPX/two.gpx",
               "<gpx xmlns:groundspeak=\"g\"><wpt lat=\"47\" lon=\"11\"><name>GC1</name><sym>Geocache</sym>"
               "<groundspeak:cache><groundspeak:name>GC1</groundspeak:name><groundspeak:long_description>"
               "&lt;img src=\"http://127.0.0.1:9/a.jpg\"&gt;</groundspeak:long_description></groundspeak:cache>"
               "</wpt></gpx>");
    // The picture folder is named after the file and lies beside it; the move must carry it along.
    Root.write("flash/GPX/two/GC1/1desc/001.jpg", "jpeg");
    Root.write("card/GPX/three.gpx", plainGpx("3"));
    listAndWait();
    ASSERT_TRUE(row("two.gpx")->File->HasGeocacheImages());
    select({"one.gpx", "two.gpx"});
    std::vector<TGpxFile*> files;
    Frame->GetSelectedFiles(&files);
    // Sorted by path so the card-bound list is one.gpx then two.gpx, and the order of the log can
    // be checked.
    std::sort(files.begin(), files.end(),
              [](const TGpxFile* A, const TGpxFile* B) { return A->FilePath() < B->FilePath(); });
    std::vector<TGpxFile*> toDevice{row("three.gpx")->File};
    // toDevice moves three.gpx from the card to the flash; files moves one and two from the flash
    // to the card; 0 is success.
    EXPECT_EQ(Frame->MoveGpxFiles(&toDevice, &files), 0);
    ASSERT_EQ(Outcomes.size(), 1u);
    EXPECT_EQ(Outcomes[0].Type, ptMoveGpxFilesBidirectional);
    EXPECT_EQ(Outcomes[0].Failure, "");
    EXPECT_TRUE(Outcomes[0].KeepAwakeHeld);
    // The second of the card's list first.
    const qsizetype one = Outcomes[0].Info.indexOf("one.gpx"), two = Outcomes[0].Info.indexOf("two.gpx");
    EXPECT_TRUE(two >= 0 && one > two) << Outcomes[0].Info.toStdString();
    EXPECT_EQ(rowsAt(aoPCStorageCard), (QStringList{"one.gpx", "two.gpx"}));
    EXPECT_EQ(rowsAt(aoPNDFlash), QStringList{"three.gpx"});
    // two.gpx's picture folder arrived with it and nothing of it is left on the flash.
    EXPECT_EQ(filesBelow(cardImport("")), (QStringList{"one.gpx", "two.gpx", "two/GC1/1desc/001.jpg"}));
    EXPECT_EQ(filesBelow(flashImport("")), QStringList{"three.gpx"});
    // The keep-awake count is back to 0 once the move returned.
    EXPECT_EQ(Held, 0);
}

TEST_F(GpxTransfers, ACardPulledHalfwayEndsTheMoveWithTheErrorAndKeepsTheSources) {
    Root.write("flash/GPX/one.gpx", plainGpx("1"));
    Root.write("flash/GPX/two.gpx", plainGpx("2"));
    listAndWait();
    TUnpluggingFiles card;
    // One write succeeds and the next fails, as if the card were pulled after the first file.
    card.Remaining = 1;
    // The card's file operations are replaced for this test and reset at its end, before card goes
    // out of scope.
    Device.CardFiles = &card;
    select({"one.gpx", "two.gpx"});
    std::vector<TGpxFile*> files;
    Frame->GetSelectedFiles(&files);
    // One direction only, so the window is the flash-to-card type, and the move returns the code
    // of the failed write.
    EXPECT_EQ(Frame->MoveGpxFiles(nullptr, &files), WinError::DeviceNotConnected);
    ASSERT_EQ(Outcomes.size(), 1u);
    EXPECT_EQ(Outcomes[0].Type, ptMoveFlashToExternalSDCard);
    EXPECT_TRUE(Outcomes[0].Failure.contains(errorText(2250)));
    // The file that reached the card left the flash; the other is still there, listed once.
    EXPECT_EQ(filesBelow(cardImport("")).size() + filesBelow(flashImport("")).size(), 2);
    EXPECT_EQ(filesBelow(flashImport("")).size(), 1);
    EXPECT_EQ(rowsAt(aoPNDFlash).size() + rowsAt(aoPCStorageCard).size(), 2);
    Device.CardFiles = nullptr;
}

// The name's number is the WinError::InvalidDrive value that the final call checks.
TEST_F(GpxTransfers, AMoveThatDoesNotFitMovesNothingAndNoCardMeans15) {
    Root.write("flash/GPX/one.gpx", plainGpx("1"));
    listAndWait();
    select({"one.gpx"});
    std::vector<TGpxFile*> files;
    Frame->GetSelectedFiles(&files);
    // Ten bytes of card room cannot hold the file, so the move is refused after a message.
    Device.CardAvailable = 10;
    TScriptedModalRunner runner;
    runner.Expect("MessageForm", [](QDialog& Dialog) { Click(Dialog, "cxButtonOK"); });
    EXPECT_EQ(Frame->MoveGpxFiles(nullptr, &files), WinError::NotEnoughMemory);
    EXPECT_TRUE(Outcomes.size() == 1 && Outcomes[0].Failure.contains(errorText(8)));
    EXPECT_EQ(filesBelow(flashImport("")), QStringList{"one.gpx"});
    // Without a card path the move is refused before any window opens, so the outcome count stays
    // at one.
    Device.Card.clear();
    EXPECT_EQ(Frame->MoveGpxFiles(nullptr, &files), WinError::InvalidDrive);
    EXPECT_EQ(Outcomes.size(), 1u);
}

// Each direction is checked with its own files: after the first direction the selection holds
// only what it moved, and a full card must still stop the second.
TEST_F(GpxTransfers, TheSecondDirectionOfAMoveIsCheckedWithItsOwnFiles) {
    // The padding makes one.gpx thousands of bytes larger than three.gpx; the card offers 4000
    // bytes.
    Root.write("flash/GPX/one.gpx", plainGpx("1") + QByteArray(3000, ' '));
    Root.write("card/GPX/three.gpx", plainGpx("3"));
    listAndWait();
    std::vector<TGpxFile*> toCard{row("one.gpx")->File};
    std::vector<TGpxFile*> toDevice{row("three.gpx")->File};
    select({"one.gpx", "three.gpx"});
    Device.CardAvailable = 4000;
    TScriptedModalRunner runner;
    runner.Expect("MessageForm", [](QDialog& Dialog) { Click(Dialog, "cxButtonOK"); });
    // toDevice moves first: three.gpx reaches the flash, then one.gpx is stopped, stays on the
    // flash, and the card ends empty.
    EXPECT_EQ(Frame->MoveGpxFiles(&toDevice, &toCard), WinError::NotEnoughMemory);
    EXPECT_EQ(filesBelow(flashImport("")), (QStringList{"one.gpx", "three.gpx"}));
    EXPECT_EQ(filesBelow(cardImport("")), QStringList{});
}

// Same-named files moved both ways: the card's file replaces the flash file of its name before
// the second direction starts, which then finds that file gone and moves nothing of it.
TEST_F(GpxTransfers, AMoveBothWaysOfSameNamedFilesSkipsTheFileTheFirstDirectionReplaced) {
    Root.write("flash/GPX/same.gpx", plainGpx("flash"));
    Root.write("flash/GPX/other.gpx", plainGpx("other"));
    Root.write("card/GPX/same.gpx", plainGpx("card"));
    listAndWait();
    // Both same.gpx rows are picked by location, since the name alone would match whichever row
    // comes first.
    std::vector<TGpxFile*> toDevice{row("same.gpx", aoPCStorageCard)->File};
    std::vector<TGpxFile*> toCard{row("same.gpx", aoPNDFlash)->File, row("other.gpx")->File};
    EXPECT_EQ(Frame->MoveGpxFiles(&toDevice, &toCard), 0);
    ASSERT_EQ(Outcomes.size(), 1u);
    EXPECT_EQ(Outcomes[0].Failure, "");
    EXPECT_EQ(filesBelow(flashImport("")), QStringList{"same.gpx"});
    EXPECT_EQ(filesBelow(cardImport("")), QStringList{"other.gpx"});
    // The flash's same.gpx now holds the card's content, and the flash's old same.gpx never
    // reached the card.
    EXPECT_EQ(Root.read("flash/GPX/same.gpx"), plainGpx("card"));
    EXPECT_EQ(rowsAt(aoPNDFlash), QStringList{"same.gpx"});
    EXPECT_EQ(rowsAt(aoPCStorageCard), QStringList{"other.gpx"});
}

TEST_F(GpxTransfers, NothingElseStartsWhileATransfersWindowIsOpen) {
    Root.write("flash/GPX/one.gpx", plainGpx("1"));
    writePC("pc.gpx", plainGpx("P"));
    // Written outside the PC folder so an import of it would be visible as PC + new.gpx.
    const QString outside = Root.write("outside/new.gpx", plainGpx("N"));
    listAndWait();
    select({"one.gpx"}, aoPNDFlash);
    std::vector<TGpxFile*> files;
    Frame->GetSelectedFiles(&files);
    int inner = -1;
    // Runs inside the move's progress window: a second move must return Busy, and import, backup
    // and install must start nothing.
    WhileOpen = [&] {
        inner = Frame->MoveGpxFiles(nullptr, &files);
        Frame->ImportFiles({outside});
        Frame->acBackupFromDeviceExecute();
        EXPECT_FALSE(Frame->acImport->isEnabled());
        EXPECT_FALSE(Frame->Install(aoPNDFlash, &LocalFiles, Device.Flash, 1 << 30, nullptr));
    };
    EXPECT_EQ(Frame->MoveGpxFiles(nullptr, &files), 0);
    // The inner move was refused with Busy while the outer one completed with 0.
    EXPECT_EQ(inner, WinError::Busy);
    EXPECT_EQ(Outcomes.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(PC + "new.gpx"));
    // Import is enabled again once the transfer has ended.
    EXPECT_TRUE(Frame->acImport->isEnabled());
}

// What the import does with a name already in the PC GPX folder.
TEST_F(GpxTransfers, ImportAsksForTakenNamesAndAFailedCopyLeavesTheOldFileAndRow) {
    writePC("taken.gpx", plainGpx("old"));
    listAndWait();
    // Same name as the PC file but a different track name, so the result shows which copy won.
    const QString fresh = Root.write("in/taken.gpx", plainGpx("new"));
    const QString broken = Root.write("broken/taken.gpx", "<gpx><trk>");
    const QString text = Root.write("in/notes.txt", plainGpx("T"));
    // The cases run in order over one PC folder: the save as case leaves other.gpx, and the
    // overwrite case then replaces taken.gpx.
    const struct {
        const char* What;
        QString Source;
        std::function<void(TScriptedModalRunner&)> Script;
        QStringList PCFiles;
        QString TakenName; // the name in taken.gpx afterwards
    } cases[] = {
        {"cancel",
         fresh,
         [](TScriptedModalRunner& R) {
             R.Expect("FormCallbackTripleButton", [](QDialog& D) { Click(D, "ButtonCancel"); });
         },
         {"taken.gpx"},
         "old"},
        {"save as cancelled",
         fresh,
         [](TScriptedModalRunner& R) {
             R.Expect("FormCallbackTripleButton", [](QDialog& D) { Click(D, "btnNo"); });
             R.Expect("FormChangeFilename", [](QDialog& D) { Click(D, "btnCancel"); });
         },
         {"taken.gpx"},
         "old"},
        {"broken over the old one",
         broken,
         [](TScriptedModalRunner& R) {
             R.Expect("FormCallbackTripleButton", [](QDialog& D) { Click(D, "btnYes"); });
             R.Expect("MessageForm", [](QDialog& D) { Click(D, "cxButtonOK"); });
         },
         {"taken.gpx"},
         "old"},
        {"save as",
         fresh,
         [](TScriptedModalRunner& R) {
             R.Expect("FormCallbackTripleButton", [](QDialog& D) { Click(D, "btnNo"); });
             R.Expect("FormChangeFilename", [](QDialog& D) {
                 Child<QLineEdit>(D, "EditFilename")->setText("other");
                 Click(D, "btnSave");
             });
         },
         {"other.gpx", "taken.gpx"},
         "old"},
        {"overwrite",
         fresh,
         [](TScriptedModalRunner& R) { R.Expect("FormCallbackTripleButton", [](QDialog& D) { Click(D, "btnYes"); }); },
         {"other.gpx", "taken.gpx"},
         "new"},
        {"a text file", text, [](TScriptedModalRunner&) {}, {"other.gpx", "taken.gpx"}, "new"},
    };
    for (const auto& c : cases) {
        TScriptedModalRunner runner;
        // Each case gets a fresh runner holding only its own scripted answers.
        c.Script(runner);
        Frame->ImportFiles({c.Source});
        EXPECT_EQ(filesBelow(PC), c.PCFiles) << c.What;
        TGpxTreeRow* taken = row("taken.gpx");
        ASSERT_NE(taken, nullptr) << c.What;
        EXPECT_EQ(taken->File->Name(), c.TakenName) << c.What;
        // The rows must match the files on disk: a failed or cancelled import leaves the old row
        // in place.
        EXPECT_EQ(rowsAt(aoPC), c.PCFiles) << c.What;
    }
    // Imports open no progress window, so the close hook never ran.
    EXPECT_TRUE(Outcomes.empty());
}

TEST_F(GpxTransfers, DroppedGpxFilesAreImportedAndOthersIgnored) {
    listAndWait();
    const QString gpx = Root.write("drop/walk.gpx", plainGpx("W"));
    const QString txt = Root.write("drop/walk.txt", plainGpx("T"));
    QMimeData data;
    // The text file comes first, so the drop must skip it and still import the GPX file after it.
    data.setUrls({QUrl::fromLocalFile(txt), QUrl::fromLocalFile(gpx)});
    // As the presenter makes it.
    Frame->setAcceptDrops(true);
    // Copy action with the left button, carrying both urls.
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Delivered as the window system's drop reaches the frame.
    static_cast<QObject*>(Frame.get())->event(&drop);
    EXPECT_EQ(filesBelow(PC), QStringList{"walk.gpx"});
    const std::vector<TGpxTreeRow*> selected = Frame->SelectedRows();
    ASSERT_EQ(selected.size(), 1u);
    // The imported file's row ends up as the only selected row.
    EXPECT_TRUE(selected[0]->File->FilePath().endsWith("/walk.gpx"));
}

TEST_F(GpxTransfers, BackupShowsTheHintUntilItsBoxIsTickedAndCopiesIntoThePCFolder) {
    Root.write("flash/GPX/one.gpx", plainGpx("1"));
    Root.write("card/GPX/two.gpx", plainGpx("2"));
    listAndWait();
    TFCParameter& settings = TFCParameter::Instance();
    // The global hint setting is saved and restored at the end of the test.
    const bool before = settings.ShowGPXBackupDirHint();
    settings.SetShowGPXBackupDirHint(true);
    {
        TScriptedModalRunner runner;
        QString hint;
        runner.Expect("MessageForm", [&hint](QDialog& D) {
            // The box's text is kept to compare it with the resource string; ticking it switches
            // the hint off.
            hint = D.findChild<QCheckBox*>("cxCheckBox")->text();
            Child<QCheckBox>(D, "cxCheckBox")->setChecked(true);
            Click(D, "cxButtonOK");
        });
        select({"one.gpx", "two.gpx"});
        // Backs up both the flash and the card file into the PC folder after the hint.
        Frame->acBackupFromDeviceExecute();
        EXPECT_EQ(hint, Text("String_GpxFiles_Backup_Do_Not_Show_Hint_Again"));
    }
    // Ticking the box cleared the setting, so the next backup shows no hint.
    EXPECT_FALSE(settings.ShowGPXBackupDirHint());
    EXPECT_EQ(filesBelow(PC), (QStringList{"one.gpx", "two.gpx"}));
    EXPECT_EQ(rowsAt(aoPC), (QStringList{"one.gpx", "two.gpx"}));
    // No hint now; the name is taken and overwritten.
    {
        TScriptedModalRunner runner;
        // one.gpx now exists in the PC folder, so the backup asks about the taken name, and Yes
        // overwrites.
        runner.Expect("FormCallbackTripleButton", [](QDialog& D) { Click(D, "btnYes"); });
        select({"one.gpx"}, aoPNDFlash);
        Frame->acBackupFromDeviceExecute();
    }
    // Overwriting keeps a single PC row for one.gpx rather than adding a second.
    EXPECT_EQ(rowsAt(aoPC), (QStringList{"one.gpx", "two.gpx"}));
    settings.SetShowGPXBackupDirHint(before);
}

} // namespace
