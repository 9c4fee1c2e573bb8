// The GPX manager frame over files on simulated drives: listing, rows, selection, commands, the
// contracts with the main presenter, the detail load and the frame's mends.
#include "GpxDeviceFixture.h"
#include "device/drives/URemovableDriveFileOperation.h"
#include "foundation/UFormatText.h"
#include "foundation/UInternetInterface.h"
#include "foundation/ULanguage.h"
#include "foundation/UParameter.h"
#include "gpx/frame/frmGpxManager.h"
#include "platform/UShowInFolder.h"
#include "platform/UUiBridge.h"
#include "support/ScriptedModalRunner.h"
#include "support/TestEnvironment.h"
#include "support/TestSync.h"
#include "ui/TranslationCheck.h"
#include "ui/dialogs/FMessageForm.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace ModalScript;

namespace {

// Builds a GPX text with metadata (name Name, description "file text"), then Extra, then one track
// "<Name> track" described as "track text" with Points points, and one route "<Name> route" of two
// points. Labels the tests expect, such as "B track (Track)", "B route (Route)" and "file text",
// come from these strings.
QByteArray trackGpx(const QByteArray& Name, int Points, const QByteArray& Extra = {}) {
    QByteArray gpx = "<gpx><metadata><name>" + Name + "</name><desc>file text</desc></metadata>" + Extra +
                     "<trk><name>" + Name + " track</name><desc>track text</desc><trkseg>";
    // Each point gets its own latitude, an elevation that climbs in 5 m steps and falls back every
    // 40 points, and a time of day. For i = 65 that is lat "47.1065", ele 500 + 25·5 = 625 (65 %
    // 40 = 25), and time 08:11:25 (minute 10 + 65/60 = 11, second 10 + 65 % 50 = 25).
    for (int i = 0; i < Points; ++i)
        gpx += "<trkpt lat=\"47." + QByteArray::number(1000 + i) + "\" lon=\"11.0\"><ele>" +
               QByteArray::number(500 + (i % 40) * 5) +
               "</ele><time>2024-07-14T08:" + QByteArray::number(10 + (i / 60) % 50) + ":" +
               QByteArray::number(10 + i % 50) + "Z</time></trkpt>";
    // The tests find the track as a file row's first child and this route as its second.
    return gpx + "</trkseg></trk><rte><name>" + Name + " route</name><rtept lat=\"47.1\" lon=\"11\"/>" +
           "<rtept lat=\"47.2\" lon=\"11\"/></rte></gpx>";
}

// Two waypoints: a plain one and a geocache with its groundspeak name. In the listing the file
// holding them gets a "1 waypoints" row and a "GC12345: Old Mill" row after its track and route,
// four children in all.
const QByteArray Caches =
    "<wpt lat=\"1\" lon=\"2\"><name>Spring</name></wpt>"
    "<wpt lat=\"1\" lon=\"2\"><name>GC12345</name><sym>Geocache</sym><groundspeak:cache "
    "xmlns:groundspeak=\"g\"><groundspeak:name>Old Mill</groundspeak:name></groundspeak:cache></wpt>";

// Counts every state change the frame reports and keeps the last sender and request. A test can
// then check that the frame named itself as both.
class TCountingNotify : public INotifyStateChange {
public:
    void StateChanged(QObject* Sender, IRequestInstallation* Request) override {
        ++Calls;
        LastSender = Sender;
        LastRequest = Request;
    }
    int Calls = 0;
    QObject* LastSender = nullptr;
    IRequestInstallation* LastRequest = nullptr;
};

// Fixture on top of GpxDeviceFixture's simulated drives. Each test gets a fresh frame over Device,
// an emptied PC import folder, a fake subject for device events and a record of what the frame
// hands to the desktop.
class GpxFrame : public GpxDeviceFixture {
protected:
    void SetUp() override {
        GpxDeviceFixture::SetUp();
        // English is loaded before the frame is built, since the tests compare its texts with
        // English strings such as "Import GPX files".
        LoadProgramLanguage("en");
        TInternetServices internet;
        // Folders the frame opens are recorded, never handed to the desktop.
        internet.URLOpener = [this](const QUrl& Url) {
            Opened << Url;
            return OpenerAnswer;
        };
        // The frame registers itself with Subject here; the device events the tests fire reach it
        // that way.
        Frame = std::make_unique<TFrameGpxManager>(Device, TFCParameter::Instance(), internet, &Subject);
        Frame->SetOnNotifyStateChange(&Notify);
        Frame->resize(900, 700);
        // PC is the folder the manager imports into. Names are appended to it directly, so it ends
        // in a separator.
        PC = Frame->GpxManager().GetPCImportFolder();
        ASSERT_FALSE(PC.isEmpty());
        // Emptied and made again, so files another test left there do not join this test's
        // listing.
        QDir(PC).removeRecursively();
        QDir().mkpath(PC);
    }
    void TearDown() override {
        // The frame goes first, while the PC folder, the loaded language and the base fixture it
        // was built on still exist.
        Frame.reset();
        QDir(PC).removeRecursively();
        // The language loaded in SetUp is freed; each test loads its own.
        delete TLanguage::Instance();
        GpxDeviceFixture::TearDown();
    }
    // The usual three files: a PC file, one on the flash with waypoints and a geocache, one on the card.
    void writeThree() {
        // Bravo holds the waypoints and the geocache; its five points and the caches keep it
        // larger than alpha.
        Root.write("flash/GPX/Bravo.gpx", trackGpx("B", 5, Caches));
        writePC("alpha.gpx", trackGpx("A", 3));
        // The 4000 added spaces make charlie the largest file, which the size column's expected
        // order relies on: alpha < Bravo < charlie.
        Root.write("card/GPX/charlie.gpx", trackGpx("C", 4) + QByteArray(4000, ' '));
    }
    // Writes the bytes unchanged into the PC import folder under Name, replacing any file of that
    // name.
    void writePC(const QString& Name, const QByteArray& Bytes) {
        QFile file(PC + Name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
    }
    void listAndWait() {
        // Initialize starts a listing. The wait polls Listing() until it turns false; if
        // TestPatience runs out first, the test fails.
        Frame->Initialize();
        ASSERT_TRUE(UiBridge::waitFor([this] { return !Frame->Listing(); }, TestPatience));
    }
    TGpxTreeRow* fileRow(const QString& Name) const {
        // Matches on the path's end after a separator, so "alpha.gpx" never matches "xalpha.gpx".
        // The comparison is case-sensitive, and with two files of one name the first row in model
        // order is returned.
        for (const auto& row : Frame->Model().FileRows())
            if (row->File->FilePath().endsWith("/" + Name))
                return row.get();
        // With no row of that name the failure is recorded and nullptr comes back.
        ADD_FAILURE() << "no row " << Name.toStdString();
        return nullptr;
    }
    QStringList fileOrder() const {
        // Only file rows, by the last path section, in the model's current order; child rows are
        // left out.
        QStringList names;
        for (const auto& row : Frame->Model().FileRows())
            names << row->File->FilePath().section('/', -1);
        return names;
    }
    // Selects the rows as a user would: the first becomes current.
    void select(std::initializer_list<TGpxTreeRow*> Rows) {
        // The first row is made current with ClearAndSelect, which also drops any earlier
        // selection; the others are only added. Making a file row current is what the tests below
        // use to start its detail load.
        QItemSelectionModel* selection = Frame->VTGpxFiles->selectionModel();
        selection->clearSelection();
        bool first = true;
        for (TGpxTreeRow* row : Rows) {
            const QModelIndex index = Frame->IndexOf(row);
            if (first)
                selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            else
                selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            first = false;
        }
    }
    // Waits only while a load runs: for a file whose load has not started the wait ends at once.
    // Callers therefore select the row before calling it.
    void waitLoaded(const TGpxFile* File) {
        ASSERT_TRUE(UiBridge::waitFor([File] { return !File->WayPointsLoading(); }, TestPatience));
    }

    // Tests raise device events through Subject.Fire; the frame is attached to it from
    // construction on.
    TFakeSubject Subject;
    TCountingNotify Notify;
    // Every URL the frame asks the desktop to open, in order.
    QList<QUrl> Opened;
    // What the desktop answers when the frame hands it a folder.
    bool OpenerAnswer = true;
    std::unique_ptr<TFrameGpxManager> Frame;
    QString PC;
};

} // namespace

// Right after construction: English texts in place, the frame attached once to the subject, no
// listing yet. Destroying the frame detaches it again.
TEST_F(GpxFrame, CreatesTranslatedAndAttached) {
    EXPECT_EQ(Frame->objectName(), "FrameGpxManager");
    EXPECT_FALSE(Frame->Initialized());
    EXPECT_EQ(Subject.Observers.count(Frame.get()), 1u);
    EXPECT_EQ(Frame->OpenDialogTitle, "Import GPX files");
    // The top splitter's handle offers to hide the details pane.
    EXPECT_EQ(Frame->SplitterTop->handle(1)->toolTip(), "Hide the details");
    EXPECT_EQ(Frame->VTGpxFiles->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(Frame->Model().headerData(1, Qt::Horizontal).toString(), "Date");
    EXPECT_TRUE(Frame->PanelMap->isHidden());
    EXPECT_TRUE(Frame->acImport->isEnabled());
    // Destroying the frame must leave no observer behind in the subject.
    Frame.reset();
    EXPECT_TRUE(Subject.Observers.empty());
}

TEST_F(GpxFrame, ListsEveryFileWithItsRowsSortedByName) {
    writeThree();
    // Not waited for here, so the state while the listing runs can be checked.
    Frame->Initialize();
    // While listing the tree is hidden and nothing may work on the list.
    EXPECT_TRUE(Frame->VTGpxFiles->isHidden());
    EXPECT_FALSE(Frame->PanelProgress->isHidden());
    EXPECT_EQ(Frame->LabelProgress->text(), "Searching for GPX files …");
    EXPECT_FALSE(Frame->acImport->isEnabled());
    EXPECT_TRUE(Frame->Initialized());
    ASSERT_TRUE(UiBridge::waitFor([this] { return !Frame->Listing(); }, TestPatience));
    EXPECT_FALSE(Frame->VTGpxFiles->isHidden());
    EXPECT_TRUE(Frame->PanelProgress->isHidden());
    EXPECT_TRUE(Frame->acImport->isEnabled());
    // Names are ordered regardless of case. With a case-sensitive order "Bravo.gpx" would come
    // first, since 'B' sorts before 'a'.
    EXPECT_EQ(fileOrder(), QStringList({"alpha.gpx", "Bravo.gpx", "charlie.gpx"}));
    const TGpxTreeRow* bravo = fileRow("Bravo.gpx");
    // Four children: track, route, the waypoints row and one row for the geocache.
    ASSERT_EQ(bravo->Children.size(), 4u);
    const QModelIndex waypoints = Frame->Model().IndexOf(bravo->Children[2].get());
    // Of Caches' two waypoints only the plain one is counted here; the geocache has its own row
    // below.
    EXPECT_EQ(waypoints.data().toString(), "1 waypoints");
    EXPECT_EQ(Frame->Model().IndexOf(bravo->Children[3].get()).data().toString(), "GC12345: Old Mill");
    // The listing reported a change at least once, naming the frame as sender and as the
    // installation request.
    EXPECT_GT(Notify.Calls, 0);
    EXPECT_EQ(Notify.LastSender, Frame.get());
    EXPECT_EQ(Notify.LastRequest, static_cast<IRequestInstallation*>(Frame.get()));
}

// Without a connected device a PC file's date cell stays empty, while the next column still shows
// a value.
TEST_F(GpxFrame, PcFilesWithoutADeviceShowNoDate) {
    writePC("alpha.gpx", trackGpx("A", 3));
    Device.Connected = false;
    listAndWait();
    ASSERT_EQ(Frame->Model().FileRows().size(), 1u);
    EXPECT_EQ(Frame->Model().index(0, 1).data().toString(), "");
    EXPECT_FALSE(Frame->Model().index(0, 2).data().toString().isEmpty());
}

// For each of the four columns, one click sorts ascending and the next one descending.
TEST_F(GpxFrame, SortsEachColumnAscendingThenDescending) {
    writeThree();
    listAndWait();
    // Dates: alpha oldest, charlie newest; sizes: alpha < Bravo < charlie.
    const auto setDate = [this](const char* Name, double Date) { fileRow(Name)->File->SetDate(Date); };
    // The dates rise from alpha to charlie, so the date column's ascending order equals the name
    // order.
    setDate("alpha.gpx", 45000.7);
    setDate("Bravo.gpx", 45001.2);
    setDate("charlie.gpx", 45002.1);
    struct TCase {
        int Column;
        QStringList Ascending;
    };
    const TCase cases[] = {{0, {"alpha.gpx", "Bravo.gpx", "charlie.gpx"}},
                           {1, {"alpha.gpx", "Bravo.gpx", "charlie.gpx"}},
                           {2, {"alpha.gpx", "Bravo.gpx", "charlie.gpx"}},
                           // The higher picture index first: card (2), PC (1), flash (0).
                           {3, {"charlie.gpx", "alpha.gpx", "Bravo.gpx"}}};
    for (const TCase& c : cases) {
        // Column 0 is left for column 1 first; every other column is left for column 0.
        Frame->HeaderClick(c.Column == 0 ? 1 : 0); // away, so the click starts ascending
        Frame->HeaderClick(c.Column);
        EXPECT_EQ(fileOrder(), c.Ascending) << c.Column;
        EXPECT_EQ(Frame->SortOrder(), Qt::AscendingOrder);
        Frame->HeaderClick(c.Column);
        QStringList descending = c.Ascending;
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(fileOrder(), descending) << c.Column;
        // The descending order also shows in the header's sort indicator, not only in the frame's
        // own state.
        EXPECT_EQ(Frame->VTGpxFiles->header()->sortIndicatorOrder(), Qt::DescendingOrder);
        // Child rows keep their order.
        EXPECT_EQ(fileRow("Bravo.gpx")->Children[0]->Kind, TGpxTreeRow::rkTrack);
    }
}

TEST_F(GpxFrame, FilterHidesFileRowsByName) {
    writeThree();
    listAndWait();
    // The expression matches names regardless of case: "BRA" leaves only Bravo.gpx visible.
    Frame->FilterGPXFiles("BRA");
    QStringList visible;
    // Rows are checked by index under the root; fileOrder gives the file name at each index.
    for (int i = 0; i < 3; ++i)
        if (!Frame->VTGpxFiles->isRowHidden(i, {}))
            visible << fileOrder()[i];
    EXPECT_EQ(visible, QStringList{"Bravo.gpx"});
    // The stored expression is applied again after a listing.
    listAndWait();
    // Row 0 is alpha.gpx, which "BRA" hides.
    EXPECT_TRUE(Frame->VTGpxFiles->isRowHidden(0, {}));
    // An empty expression shows every row again.
    Frame->FilterGPXFiles("");
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(Frame->VTGpxFiles->isRowHidden(i, {}));
}

// Per selection, which commands and presenter contracts are on. By the table, show folder needs
// exactly one file, and edit needs one file or one track. Backup needs device files only. Move to
// flash needs a card file and move to card a flash file. Installing needs the PC file alone, and
// removing from the flash needs the flash file alone.
TEST_F(GpxFrame, ActionsAndContractsFollowTheSelection) {
    writeThree();
    listAndWait();
    TGpxTreeRow* pc = fileRow("alpha.gpx");
    TGpxTreeRow* flash = fileRow("Bravo.gpx");
    TGpxTreeRow* card = fileRow("charlie.gpx");
    TGpxTreeRow* track = flash->Children[0].get();
    TGpxTreeRow* caches = flash->Children[3].get();
    struct TCase {
        const char* Name;
        std::vector<TGpxTreeRow*> Rows;
        bool ShowFolder, Edit, Backup, ToFlash, ToCard, InstallFlash, UninstallFlash, TargetFlash;
    };
    const TCase cases[] = {
        {"pc file", {pc}, true, true, false, false, false, true, false, false},
        {"flash file", {flash}, true, true, true, false, true, false, true, true},
        {"card file", {card}, true, true, true, true, false, false, false, false},
        {"flash and card", {flash, card}, false, false, true, false, false, false, false, true},
        {"pc and flash", {pc, flash}, false, false, false, false, false, false, false, true},
        {"track", {track}, false, true, false, false, false, false, false, false},
        {"geocaches", {caches}, false, false, false, false, false, false, false, false},
        // The walk of TargetExists stops at the track, before the flash file.
        {"track and flash", {track, flash}, false, false, false, false, false, false, false, true},
    };
    // Each case starts from an empty selection and selects its rows without making any of them
    // current.
    for (const TCase& c : cases) {
        QItemSelectionModel* selection = Frame->VTGpxFiles->selectionModel();
        selection->clearSelection();
        for (TGpxTreeRow* row : c.Rows)
            selection->select(Frame->IndexOf(row), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        EXPECT_EQ(Frame->acShowFolder->isEnabled(), c.ShowFolder) << c.Name;
        EXPECT_EQ(Frame->acEdit->isEnabled(), c.Edit) << c.Name;
        EXPECT_EQ(Frame->ButtonEdit->isEnabled(), c.Edit) << c.Name;
        EXPECT_EQ(Frame->acBackupFromDevice->isEnabled(), c.Backup) << c.Name;
        EXPECT_EQ(Frame->acMoveToFlash->isEnabled(), c.ToFlash) << c.Name;
        EXPECT_EQ(Frame->acMoveToSDCard->isEnabled(), c.ToCard) << c.Name;
        EXPECT_EQ(Frame->miMove->isEnabled(), c.ToFlash || c.ToCard) << c.Name;
        // One expectation serves the flash and the card: either target is expected to give the
        // same answer.
        EXPECT_EQ(Frame->InstallationIsAvailable(aoPNDFlash), c.InstallFlash) << c.Name;
        EXPECT_EQ(Frame->InstallationIsAvailable(aoPCStorageCard), c.InstallFlash) << c.Name;
        // Nothing in any of these cases can be installed onto the PC.
        EXPECT_FALSE(Frame->InstallationIsAvailable(aoPC)) << c.Name;
        EXPECT_EQ(Frame->UnInstallationIsPossible(aoPNDFlash), c.UninstallFlash) << c.Name;
        EXPECT_EQ(Frame->TargetExists(aoPNDFlash), c.TargetFlash) << c.Name;
    }
    // The last case's selection is still in: the track and the flash file. Only the file comes
    // back; the track adds none.
    std::vector<TGpxFile*> files;
    Frame->GetSelectedFiles(&files);
    EXPECT_EQ(files, std::vector<TGpxFile*>{flash->File});
    // A null list is accepted.
    Frame->GetSelectedFiles(nullptr);
    // Without a current card nothing moves to one.
    Device.Card.clear();
    select({flash});
    EXPECT_FALSE(Frame->acMoveToSDCard->isEnabled());
}

// Clicks and keys on rows whose details are in: what the click or key selects stays selected (the
// row's mark takes nothing out), and the commands follow that selection.
TEST_F(GpxFrame, AClickOrKeySelectsTheRowWhoseDetailsAreIn) {
    // Each file is selected and loaded first, so every click below meets details that are already
    // in.
    writeThree();
    listAndWait();
    TGpxTreeRow* pc = fileRow("alpha.gpx");
    TGpxTreeRow* flash = fileRow("Bravo.gpx");
    TGpxTreeRow* card = fileRow("charlie.gpx");
    TGpxTreeRow* caches = flash->Children[3].get();
    for (TGpxTreeRow* row : {pc, flash, card}) {
        select({row});
        waitLoaded(row->File);
    }
    // Shown, so that rows have places on screen for the mouse clicks.
    Frame->show();
    QTreeView* tree = Frame->VTGpxFiles;
    // Bravo's rows are opened, so its geocache row can be clicked.
    tree->expand(Frame->IndexOf(flash));
    const auto click = [tree, this](TGpxTreeRow* Row, Qt::KeyboardModifiers Modifiers) {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Modifiers, tree->visualRect(Frame->IndexOf(Row)).center());
    };
    struct TCase {
        const char* Name;
        std::function<void()> Input;
        std::vector<TGpxTreeRow*> Selected;
        bool Edit, Backup;
    };
    // Cases run in order, each on the selection the previous one left. The key down starts on
    // alpha, the first row, and moves to Bravo below it. A selection of two rows turns edit off;
    // any PC file or geocache row in it turns backup off.
    const TCase cases[] = {
        {"click on the flash file", [&] { click(flash, {}); }, {flash}, true, true},
        {"click on the card file", [&] { click(card, {}); }, {card}, true, true},
        {"ctrl+click on the flash file", [&] { click(flash, Qt::ControlModifier); }, {card, flash}, false, true},
        {"click on the PC file", [&] { click(pc, {}); }, {pc}, true, false},
        {"key down to the flash file", [&] { QTest::keyClick(tree, Qt::Key_Down); }, {flash}, true, true},
        {"click on the geocaches", [&] { click(caches, {}); }, {caches}, false, false},
        {"ctrl+click on the card file", [&] { click(card, Qt::ControlModifier); }, {caches, card}, false, false},
    };
    for (const TCase& c : cases) {
        c.Input();
        // Both lists are sorted by pointer, so the order in which the frame returns the rows does
        // not count.
        std::vector<TGpxTreeRow*> selected = Frame->SelectedRows();
        std::vector<TGpxTreeRow*> expected = c.Selected;
        std::sort(selected.begin(), selected.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(selected, expected) << c.Name;
        EXPECT_EQ(Frame->acEdit->isEnabled(), c.Edit) << c.Name;
        EXPECT_EQ(Frame->ButtonEdit->isEnabled(), c.Edit) << c.Name;
        EXPECT_EQ(Frame->acBackupFromDevice->isEnabled(), c.Backup) << c.Name;
        EXPECT_EQ(Frame->ButtonBackup->isEnabled(), c.Backup) << c.Name;
    }
}

// The first click of every user: on a file whose details are not in yet. While they load the row
// may leave the selection to show its bar; once they are in, the clicked row is selected and the
// commands follow it, unless the user has chosen something else meanwhile.
TEST_F(GpxFrame, AClickOnAFileWhoseDetailsAreNotInSelectsItOnceTheyAre) {
    // A thousand points per file, so a load lasts long enough for input to arrive during it.
    Root.write("flash/GPX/Bravo.gpx", trackGpx("B", 1000, Caches));
    writePC("alpha.gpx", trackGpx("A", 1000));
    Root.write("card/GPX/charlie.gpx", trackGpx("C", 1000));
    Frame->show();
    QTreeView* tree = Frame->VTGpxFiles;
    const auto clickRow = [tree, this](const TGpxTreeRow* Row, Qt::KeyboardModifiers Modifiers = {}) {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Modifiers, tree->visualRect(Frame->IndexOf(Row)).center());
    };
    const auto click = [&](const char* Name, Qt::KeyboardModifiers Modifiers = {}) {
        clickRow(fileRow(Name), Modifiers);
    };
    // The PC file's rows open, its details in.
    const auto openPCFile = [tree, this] {
        const TGpxFile* file = fileRow("alpha.gpx")->File;
        tree->expand(Frame->IndexOf(fileRow("alpha.gpx")));
        waitLoaded(file);
    };
    // A point 5 pixels above the viewport's bottom. The assertion checks that it is below every
    // row, so the click hits none.
    const auto clickBelowTheRows = [tree] {
        const QPoint below(5, tree->viewport()->height() - 5);
        ASSERT_FALSE(tree->indexAt(below).isValid());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, below);
    };
    // True once the named file row is no longer selected.
    const auto away = [tree, this](const char* Name) {
        return !tree->selectionModel()->isSelected(Frame->IndexOf(fileRow(Name)));
    };
    struct TCase {
        const char* Name;
        // Before the click.
        std::function<void()> Before;
        const char* Clicked;
        // Right after the click, before any of the load's reports has been served.
        std::function<void()> AtOnce;
        // Once the load has taken the clicked row out of the selection to show its bar.
        std::function<void()> WhileLoading;
        QStringList Selected;
        bool Edit, Backup;
    };
    // If the ctrl+click comes at once, Bravo is still selected and both stay, turning edit off.
    // Once Bravo has left the selection, a ctrl+click on charlie chooses charlie alone and Bravo
    // does not come back. With alpha's rows opened, the row above Bravo is alpha's last child, its
    // route.
    const TCase cases[] = {
        {"the flash file", nullptr, "Bravo.gpx", nullptr, nullptr, {"Bravo.gpx"}, true, true},
        {"the card file", nullptr, "charlie.gpx", nullptr, nullptr, {"charlie.gpx"}, true, true},
        {"the PC file", nullptr, "alpha.gpx", nullptr, nullptr, {"alpha.gpx"}, true, false},
        {"the card file added at once by ctrl+click",
         nullptr,
         "Bravo.gpx",
         [&] { click("charlie.gpx", Qt::ControlModifier); },
         nullptr,
         {"Bravo.gpx", "charlie.gpx"},
         false,
         true},
        {"the PC file clicked at once",
         nullptr,
         "Bravo.gpx",
         [&] { click("alpha.gpx"); },
         nullptr,
         {"alpha.gpx"},
         true,
         false},
        {"the PC file clicked while loading",
         nullptr,
         "Bravo.gpx",
         nullptr,
         [&] { click("alpha.gpx"); },
         {"alpha.gpx"},
         true,
         false},
        {"the card file added by ctrl+click while loading",
         nullptr,
         "Bravo.gpx",
         nullptr,
         [&] { click("charlie.gpx", Qt::ControlModifier); },
         {"charlie.gpx"},
         true,
         true},
        {"key down to the card file while loading",
         nullptr,
         "Bravo.gpx",
         nullptr,
         [&] { QTest::keyClick(tree, Qt::Key_Down); },
         {"charlie.gpx"},
         true,
         true},
        {"a click below the rows while loading", nullptr, "Bravo.gpx", nullptr, clickBelowTheRows, {}, false, false},
        {"a track of the PC file clicked while loading",
         openPCFile,
         "Bravo.gpx",
         nullptr,
         [&] { clickRow(fileRow("alpha.gpx")->Children[0].get()); },
         {"A track"},
         true,
         false},
        {"key up to the route of the PC file while loading",
         openPCFile,
         "Bravo.gpx",
         nullptr,
         [&] { QTest::keyClick(tree, Qt::Key_Up); },
         {"A route"},
         true,
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new listing: no file's details are in.
        listAndWait();
        if (c.Before)
            c.Before();
        // The clicked file's details must not be in yet, since that is what each case is about.
        ASSERT_FALSE(fileRow(c.Clicked)->File->WayPointsLoaded());
        click(c.Clicked);
        if (c.AtOnce)
            c.AtOnce();
        if (c.WhileLoading) {
            // First the clicked row has to leave the selection, which shows that the load has
            // begun showing its bar.
            ASSERT_TRUE(UiBridge::waitFor([&] { return away(c.Clicked); }, TestPatience));
            // Each percent waits for this thread to take it, so a thousand points are still being
            // read: the input comes while the file loads.
            ASSERT_TRUE(fileRow(c.Clicked)->File->WayPointsLoading());
            c.WhileLoading();
        }
        // Then every load has to end: the clicked file's and any the input started.
        ASSERT_TRUE(UiBridge::waitFor(
            [this] {
                const auto& rows = Frame->Model().FileRows();
                return std::none_of(rows.begin(), rows.end(),
                                    [](const auto& Row) { return Row->File->WayPointsLoading(); });
            },
            TestPatience));
        QStringList selected;
        for (const TGpxTreeRow* row : Frame->SelectedRows())
            selected << (row->Kind == TGpxTreeRow::rkFile ? row->File->FilePath().section('/', -1)
                                                          : row->Path()->Name());
        EXPECT_EQ(selected, c.Selected);
        EXPECT_EQ(Frame->acEdit->isEnabled(), c.Edit);
        EXPECT_EQ(Frame->ButtonEdit->isEnabled(), c.Edit);
        EXPECT_EQ(Frame->acBackupFromDevice->isEnabled(), c.Backup);
        EXPECT_EQ(Frame->ButtonBackup->isEnabled(), c.Backup);
    }
}

// alpha and delta sit on the PC, with a 100-byte alpha.gpx on the flash. With sizes a and d, the
// card request with an operation is 2·(a+d) − 100 and the flash request without one is 2·(a+d).
// For a = 300 and d = 500 that gives 1500 and 1600.
TEST_F(GpxFrame, RequiredSpaceCountsWhatASameNamedFileFrees) {
    writePC("alpha.gpx", trackGpx("A", 3));
    writePC("delta.gpx", trackGpx("D", 6));
    Root.write("flash/GPX/alpha.gpx", QByteArray(100, 'x'));
    listAndWait();
    TGpxTreeRow* alpha = fileRow("alpha.gpx");
    TGpxTreeRow* delta = fileRow("delta.gpx");
    select({alpha, delta});
    TRemovableDriveFileOperation operation;
    const int64_t expected = 2 * (alpha->File->Size() + delta->File->Size()) - 100;
    EXPECT_EQ(Frame->GetRequiredInstallationSpace(aoPCStorageCard, &operation, Device.Flash), expected);
    EXPECT_EQ(Frame->GetRequiredInstallationSpace(aoPNDFlash, nullptr, Device.Flash), expected + 100);
    // The frame serves as its own executor.
    EXPECT_EQ(Frame->GetExecuteInstallationInterface(), static_cast<IExecuteInstallation*>(Frame.get()));
}

TEST_F(GpxFrame, SetProgressGoesToTheFirstMarkedRowAndUnselectsIt) {
    writeThree();
    listAndWait();
    TGpxTreeRow* card = fileRow("charlie.gpx");
    TGpxTreeRow* pc = fileRow("alpha.gpx");
    // The focused file row is marked while its details load.
    select({card, pc});
    EXPECT_TRUE(card->ProgressMark);
    bool aborted = false;
    // Only the first marked row takes the percent: the card shows 40, pc keeps 0. The card then
    // leaves the selection, pc stays, and aborted is left false.
    Frame->SetProgress(40, aborted);
    EXPECT_EQ(card->ProgressPercent, 40);
    EXPECT_EQ(pc->ProgressPercent, 0);
    EXPECT_FALSE(aborted);
    EXPECT_EQ(Frame->SelectedRows(), std::vector<TGpxTreeRow*>{pc});
}

TEST_F(GpxFrame, DeviceEventsThatRelist) {
    listAndWait();
    // A listing follows the PND storage's arrival or removal, a USB device's removal, and a
    // medium's arrival or removal. A USB device's arrival, a CD, the program's start and unknown
    // events start none.
    const std::pair<TEventTypes, bool> cases[] = {{etMassStoragePNDArrived, true},
                                                  {etMassStoragePNDRemoved, true},
                                                  {etUSBDeviceRemoved, true},
                                                  {etUSBMediumArrived, true},
                                                  {etUSBMediumRemoved, true},
                                                  {etUSBDeviceArrived, false},
                                                  {etCDArrived, false},
                                                  {etApplicationStart, false},
                                                  {etUnknown, false}};
    for (const auto& [event, relists] : cases) {
        Subject.Fire(event);
        EXPECT_EQ(Frame->Listing(), relists) << event;
        // Each listing ends before the next event, so Listing() answers for that event alone.
        ASSERT_TRUE(UiBridge::waitFor([this] { return !Frame->Listing(); }, TestPatience));
    }
    // Once detached, a direct UpdateObserver call starts no listing, even with an event that
    // otherwise would.
    Frame->RemoveSubject(&Subject);
    Subject.Event = etUSBMediumArrived;
    Frame->UpdateObserver();
    EXPECT_FALSE(Frame->Listing());
}

// What a save killed half-way left beside the user's files goes at the next listing; another
// program's temporary file kept beside them stays.
TEST_F(GpxFrame, ListingRemovesWhatDeadSavesLeft) {
    writePC("alpha.gpx", trackGpx("A", 3));
    writePC(".alpha.gpx.4711.trekora.tmp", "<gpx><trk>");
    writePC(".report.odt.4711.tmp", "another program's");
    Root.write("flash/GPX/.Bravo.gpx.12.trekora.tmp", "<gpx>");
    Root.write("card/GPX/.charlie.gpx.99.trekora.tmp", "");
    listAndWait();
    EXPECT_FALSE(QFileInfo::exists(PC + ".alpha.gpx.4711.trekora.tmp"));
    EXPECT_FALSE(QFileInfo::exists(Root.file("flash/GPX/.Bravo.gpx.12.trekora.tmp")));
    EXPECT_FALSE(QFileInfo::exists(Root.file("card/GPX/.charlie.gpx.99.trekora.tmp")));
    EXPECT_TRUE(QFileInfo::exists(PC + ".report.odt.4711.tmp"));
    EXPECT_EQ(fileOrder(), QStringList{"alpha.gpx"});
}

TEST_F(GpxFrame, DeviceEventDuringATransferRelistsOnlyAfterwards) {
    writePC("alpha.gpx", trackGpx("A", 3));
    listAndWait();
    const TGpxFile* before = fileRow("alpha.gpx")->File;
    // While a transfer runs, two events start no listing and the file object behind the row stays
    // the same.
    Frame->SetTransferRunning(true);
    Subject.Fire(etUSBMediumArrived);
    Subject.Fire(etMassStoragePNDRemoved);
    EXPECT_FALSE(Frame->Listing());
    EXPECT_EQ(fileRow("alpha.gpx")->File, before);
    // Ending the transfer starts one listing for both events, and it shows the one file once.
    Frame->SetTransferRunning(false);
    EXPECT_TRUE(Frame->Listing());
    ASSERT_TRUE(UiBridge::waitFor([this] { return !Frame->Listing(); }, TestPatience));
    EXPECT_EQ(Frame->Model().FileRows().size(), 1u);
}

// As the presenter deletes: every device file selected, the focus on the first and its details
// loading. Each row that goes moves the focus on to a file about to be deleted as well.
TEST_F(GpxFrame, DeletingSelectedDeviceFilesWhileDetailsLoadReadsNoFreedFile) {
    // Rounds of 2 and then 7 flash files, 20000 points each: all selected, the first current and
    // loading. Each round writes its files anew after the previous round deleted them.
    for (const int count : {2, 7}) {
        SCOPED_TRACE(count);
        QStringList names;
        for (int i = 0; i < count; ++i) {
            names << QString("f%1.gpx").arg(i);
            Root.write("flash/GPX/" + names.back(), trackGpx("F", 20000));
        }
        listAndWait();
        std::vector<TGpxTreeRow*> rows;
        for (const QString& name : names)
            rows.push_back(fileRow(name));
        QItemSelectionModel* selection = Frame->VTGpxFiles->selectionModel();
        selection->setCurrentIndex(Frame->IndexOf(rows[0]),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        for (TGpxTreeRow* row : rows)
            selection->select(Frame->IndexOf(row), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        ASSERT_TRUE(rows[0]->File->WayPointsLoading());

        // Same order as the presenter: the detail load is killed, the transfer flag set, the files
        // deleted, the flag cleared.
        Frame->KillLoadTrackDetailThread();
        Frame->SetTransferRunning(true);
        TRemovableDriveFileOperation files;
        EXPECT_EQ(Frame->Delete(aoPNDFlash, &files, Device.Flash, nullptr, nullptr), 0);
        Frame->SetTransferRunning(false);
        // Everything goes, rows and files, and the length label falls back to "--".
        EXPECT_TRUE(Frame->Model().FileRows().empty());
        for (const QString& name : names)
            EXPECT_FALSE(QFileInfo::exists(Root.file("flash/GPX/" + name)));
        EXPECT_EQ(Frame->LabelLengthValue->text(), "--");
    }
}

// A click on a row while a transfer's window runs events starts nothing; the row's details come
// when the transfer ends.
TEST_F(GpxFrame, AClickDuringATransferLoadsTheDetailsOnlyAfterwards) {
    writeThree();
    listAndWait();
    TGpxTreeRow* flash = fileRow("Bravo.gpx");
    TGpxTreeRow* pc = fileRow("alpha.gpx");
    // While the transfer flag is on, neither a selection nor an expand starts a load or sets the
    // mark, and the description stays empty.
    Frame->SetTransferRunning(true);
    select({flash});
    EXPECT_FALSE(flash->File->WayPointsLoading());
    EXPECT_FALSE(flash->ProgressMark);
    Frame->VTGpxFiles->expand(Frame->IndexOf(pc));
    EXPECT_FALSE(pc->File->WayPointsLoading());
    EXPECT_EQ(Frame->MemoDescription->toPlainText(), "");
    // Clearing the flag starts the selected file's load and fills in its description at once.
    Frame->SetTransferRunning(false);
    EXPECT_TRUE(flash->File->WayPointsLoading());
    EXPECT_EQ(Frame->MemoDescription->toPlainText(), "file text");
    waitLoaded(flash->File);
    EXPECT_TRUE(flash->File->WayPointsLoaded());
}

// A file that leaves the manager's list while its details load: the load ends before it goes.
TEST_F(GpxFrame, AFileDeletedUnderItsDetailLoadIsFreedOnlyAfterTheLoadEnded) {
    writePC("large.gpx", trackGpx("L", 40000));
    listAndWait();
    TGpxTreeRow* row = fileRow("large.gpx");
    TGpxFile* file = row->File;
    select({row});
    ASSERT_TRUE(file->WayPointsLoading());
    // The row leaves the model first; then the manager deletes the file while its 40000 points are
    // still being read.
    Frame->Model().RemoveFileRow(row);
    EXPECT_EQ(Frame->GpxManager().DeleteFile(file, nullptr), 0);
    // The delete succeeds and leaves no file in the manager's list.
    EXPECT_TRUE(Frame->GpxManager().GPXFiles().empty());
}

TEST_F(GpxFrame, TrackDetailsBeforeAndAfterLoading) {
    Root.write("flash/GPX/Bravo.gpx", trackGpx("B", 120));
    listAndWait();
    TGpxTreeRow* file = fileRow("Bravo.gpx");
    TGpxTreeRow* track = file->Children[0].get();
    // Before its file has loaded a track has no figures yet.
    select({track});
    // The label joins the track's name with its kind.
    EXPECT_EQ(Frame->LabelTrackDetails->text(), "B track (Track)");
    EXPECT_EQ(Frame->LabelLengthValue->text(), "0.0 km");
    EXPECT_EQ(Frame->LabelTimeNeededValue->text(), "--");
    // The description is the track's own, shown even before its file is read.
    EXPECT_EQ(Frame->MemoDescription->toPlainText(), "track text");
    // The file row starts its load.
    select({file});
    EXPECT_TRUE(file->File->WayPointsLoading());
    // A file row shows the file's description from the metadata.
    EXPECT_EQ(Frame->MemoDescription->toPlainText(), "file text");
    waitLoaded(file->File);
    EXPECT_TRUE(file->File->WayPointsLoaded());
    // Once the load ends, the row's mark is gone.
    EXPECT_FALSE(file->ProgressMark);
    select({track});
    EXPECT_NE(Frame->LabelLengthValue->text(), "0.0 km");
    EXPECT_NE(Frame->LabelTimeNeededValue->text(), "--");
    EXPECT_TRUE(Frame->LabelDurationBicycle->text().startsWith("approx. "))
        << Frame->LabelDurationBicycle->text().toStdString();
    EXPECT_TRUE(Frame->LabelDurationPedestrian->text().endsWith(" on foot"));
    // A route draws nothing and, without speeds of its own, takes 0:00.
    select({file->Children[1].get()});
    EXPECT_EQ(Frame->LabelTrackDetails->text(), "B route (Route)");
    EXPECT_EQ(Frame->LabelDurationBicycle->text(), "approx. 0:00 h by bicycle");
    // Two rows selected: the second one's details do not show.
    Frame->VTGpxFiles->selectionModel()->setCurrentIndex(Frame->IndexOf(track),
                                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(Frame->LabelTrackDetails->text(), "");
}

// A track loaded with no device connected: the bicycle label asks for one and the pedestrian label
// is empty.
TEST_F(GpxFrame, WithoutADeviceDurationsAskForOne) {
    writePC("alpha.gpx", trackGpx("A", 30));
    Device.Connected = false;
    listAndWait();
    TGpxTreeRow* file = fileRow("alpha.gpx");
    select({file});
    waitLoaded(file->File);
    select({file->Children[0].get()});
    EXPECT_EQ(Frame->LabelDurationBicycle->text(), "Connect a device to see the durations.");
    EXPECT_EQ(Frame->LabelDurationPedestrian->text(), "");
    // With no device the track's duration for argument 0 comes out as 0.
    EXPECT_EQ(file->File->Tracks()[0]->CalculateDuration(0), 0);
}

// States are set by hand: Bravo is flagged as loading with no load running, and charlie as loaded
// without having been read.
TEST_F(GpxFrame, ExpandingLoadedLoadingAndFreshFiles) {
    writeThree();
    listAndWait();
    TGpxTreeRow* fresh = fileRow("alpha.gpx");
    TGpxTreeRow* loading = fileRow("Bravo.gpx");
    TGpxTreeRow* loaded = fileRow("charlie.gpx");
    loading->File->SetWayPointsLoading(true);
    loaded->File->SetWayPointsLoaded(true);
    select({fresh});
    waitLoaded(fresh->File);
    select({loaded});

    // Expanding the loaded row marks it and leaves the selection as it was.
    Frame->VTGpxFiles->expand(Frame->IndexOf(loaded));
    EXPECT_TRUE(loaded->ProgressMark);
    EXPECT_EQ(Frame->SelectedRows(), std::vector<TGpxTreeRow*>{loaded}) << "opening rows chooses nothing";
    // Expanding the flagged row moves the mark to it. With its loading flag on, nothing starts, so
    // it stays unloaded.
    Frame->VTGpxFiles->expand(Frame->IndexOf(loading));
    EXPECT_TRUE(loading->ProgressMark);
    EXPECT_FALSE(loaded->ProgressMark);
    EXPECT_FALSE(loading->File->WayPointsLoaded());
    // Once the flag is cleared, collapsing and expanding again starts a real load, which then
    // finishes.
    loading->File->SetWayPointsLoading(false);
    Frame->VTGpxFiles->collapse(Frame->IndexOf(loading));
    Frame->VTGpxFiles->expand(Frame->IndexOf(loading));
    EXPECT_TRUE(loading->File->WayPointsLoading());
    waitLoaded(loading->File);
    EXPECT_TRUE(loading->File->WayPointsLoaded());
}

// The rows selected, each as the file's name and, for a child row, its place under the file.
QStringList selectedNames(TFrameGpxManager& Frame) {
    QStringList names;
    for (const TGpxTreeRow* row : Frame.SelectedRows()) {
        const TGpxTreeRow* file = row->Parent ? row->Parent : row;
        // A child row carries its Position: Bravo's track reads "Bravo.gpx/0". The names are
        // sorted so the order of the selection does not count.
        names << file->File->FilePath().section('/', -1) + (row->Parent ? "/" + QString::number(row->Position) : "");
    }
    names.sort();
    return names;
}

// A click on a row, with modifiers, and one on the arrow left of a file row that opens its rows.
void clickRow(TFrameGpxManager& Frame, const TGpxTreeRow* Row, Qt::KeyboardModifiers Modifiers = {}) {
    QTreeView* tree = Frame.VTGpxFiles;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Modifiers, tree->visualRect(Frame.IndexOf(Row)).center());
}
void clickArrow(TFrameGpxManager& Frame, const TGpxTreeRow* Row) {
    QTreeView* tree = Frame.VTGpxFiles;
    // Qt draws a top row's branch arrow in the indentation left of its cell, and the click lands
    // halfway into it. For a cell starting at x = 20 with an indentation of 20, that is x = 10.
    const QRect cell = tree->visualRect(Frame.IndexOf(Row));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      QPoint(cell.left() - tree->indentation() / 2, cell.center().y()));
}

// Two flash files selected; the user opens the rows of one, then of the other, with clicks on
// their arrows, whether its details are in or not: both stay selected, and what works on them
// (moving to the card, backing up, removing from the flash) stays on.
TEST_F(GpxFrame, AClickOnAnExpandArrowKeepsTheSelection) {
    // Bravo is small and gets loaded by its click. delta's 300 points are not read before its
    // arrow is clicked.
    Root.write("flash/GPX/Bravo.gpx", trackGpx("B", 5, Caches));
    Root.write("flash/GPX/delta.gpx", trackGpx("D", 300));
    writePC("alpha.gpx", trackGpx("A", 3));
    listAndWait();
    Frame->show();
    TGpxTreeRow* bravo = fileRow("Bravo.gpx");
    TGpxTreeRow* delta = fileRow("delta.gpx");
    clickRow(*Frame, bravo);
    waitLoaded(bravo->File);
    // The ctrl+click adds delta without starting its load, as the assertions below check.
    clickRow(*Frame, delta, Qt::ControlModifier);
    ASSERT_EQ(selectedNames(*Frame), (QStringList{"Bravo.gpx", "delta.gpx"}));
    ASSERT_TRUE(bravo->File->WayPointsLoaded());
    ASSERT_FALSE(delta->File->WayPointsLoaded() || delta->File->WayPointsLoading());
    // delta first, whose details are not in, then bravo, whose details are.
    for (TGpxTreeRow* row : {delta, bravo}) {
        const std::string name = row->File->FilePath().section('/', -1).toStdString();
        clickArrow(*Frame, row);
        EXPECT_TRUE(Frame->VTGpxFiles->isExpanded(Frame->IndexOf(row))) << name;
        // A row that left the selection to show its load's bar is back in once the load has ended.
        waitLoaded(row->File);
        // Posted events are served, so the row's return to the selection has happened before it is
        // checked.
        ASSERT_TRUE(TestSync::runPostedEvents());
        EXPECT_EQ(selectedNames(*Frame), (QStringList{"Bravo.gpx", "delta.gpx"})) << name;
        EXPECT_TRUE(Frame->acMoveToSDCard->isEnabled()) << name;
        EXPECT_TRUE(Frame->acBackupFromDevice->isEnabled()) << name;
        EXPECT_TRUE(Frame->UnInstallationIsPossible(aoPNDFlash)) << name;
    }
}

// A card comes and the files are listed again: the files still there keep their rows open and
// selected as the user left them (a track row among them), and a file that went meanwhile takes
// its part along.
TEST_F(GpxFrame, ARelistKeepsTheOpenAndSelectedRowsOfFilesStillThere) {
    writeThree();
    Root.write("card/GPX/echo.gpx", trackGpx("E", 3));
    listAndWait();
    Frame->show();
    TGpxTreeRow* bravo = fileRow("Bravo.gpx");
    // The user leaves Bravo expanded, and Bravo, its track, charlie and echo selected. echo is
    // then deleted on disk before a card arrival relists.
    clickRow(*Frame, bravo);
    waitLoaded(bravo->File);
    clickArrow(*Frame, bravo);
    clickRow(*Frame, fileRow("charlie.gpx"), Qt::ControlModifier);
    clickRow(*Frame, fileRow("echo.gpx"), Qt::ControlModifier);
    clickRow(*Frame, bravo->Children[0].get(), Qt::ControlModifier);
    ASSERT_EQ(selectedNames(*Frame), (QStringList{"Bravo.gpx", "Bravo.gpx/0", "charlie.gpx", "echo.gpx"}));
    ASSERT_TRUE(QFile::remove(Root.file("card/GPX/echo.gpx")));

    Subject.Fire(etUSBMediumArrived);
    // Both the listing and the manager's loading have to end before the rows are compared.
    ASSERT_TRUE(
        UiBridge::waitFor([this] { return !Frame->Listing() && !Frame->GpxManager().Loading(); }, TestPatience));
    EXPECT_EQ(fileOrder(), (QStringList{"alpha.gpx", "Bravo.gpx", "charlie.gpx"}));
    // echo's part of the selection goes with it; the rest is kept, the track row included.
    EXPECT_EQ(selectedNames(*Frame), (QStringList{"Bravo.gpx", "Bravo.gpx/0", "charlie.gpx"}));
    QTreeView* tree = Frame->VTGpxFiles;
    EXPECT_TRUE(tree->isExpanded(Frame->IndexOf(fileRow("Bravo.gpx"))));
    EXPECT_FALSE(tree->isExpanded(Frame->IndexOf(fileRow("charlie.gpx"))));
    EXPECT_FALSE(tree->isExpanded(Frame->IndexOf(fileRow("alpha.gpx"))));
    // The rows are those of the new listing: a click on a kept row shows its details as ever.
    clickRow(*Frame, fileRow("charlie.gpx"));
    EXPECT_EQ(selectedNames(*Frame), QStringList{"charlie.gpx"});
    waitLoaded(fileRow("charlie.gpx")->File);
    EXPECT_EQ(Frame->MemoDescription->toPlainText(), "file text");
}

TEST_F(GpxFrame, RelistingDuringADetailLoadStopsItFirst) {
    writePC("large.gpx", trackGpx("L", 40000));
    listAndWait();
    TGpxTreeRow* file = fileRow("large.gpx");
    // Selecting starts the 40000-point load the two listings then run into.
    select({file});
    ASSERT_TRUE(file->File->WayPointsLoading());
    // Twice in a row, while the points are being read: the load ends before its file goes.
    Frame->Initialize();
    Frame->Initialize();
    // Both listings have ended, the first one too, which must change nothing.
    ASSERT_TRUE(
        UiBridge::waitFor([this] { return !Frame->Listing() && !Frame->GpxManager().Loading(); }, TestPatience));
    // One row, no load running, and the length label reset.
    EXPECT_EQ(Frame->Model().FileRows().size(), 1u);
    EXPECT_FALSE(Frame->Model().FileRows()[0]->File->WayPointsLoading());
    EXPECT_EQ(Frame->LabelLengthValue->text(), "--");
}

TEST_F(GpxFrame, EditSavesOrPutsTheOldTextsBack) {
    writePC("alpha.gpx", trackGpx("A", 3));
    listAndWait();
    TGpxTreeRow* track = fileRow("alpha.gpx")->Children[0].get();
    select({track});
    TScriptedModalRunner runner;
    // The runner answers dialogs by object name, in the order they are expected. Here it renames
    // the track and saves.
    runner.Expect("FormEditGpx", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Edit track");
        Child<QLineEdit>(d, "EditName")->setText("Renamed");
        Click(d, "ButtonSave");
    });
    Frame->acEdit->trigger();
    // Both the track and its row show the new name.
    EXPECT_EQ(track->Track->Name(), "Renamed");
    EXPECT_EQ(Frame->Model().IndexOf(track).data().toString(), "Renamed (Track)");

    // The file becomes a link: the save is refused, and so is the new name.
    const QString path = PC + "alpha.gpx";
    ASSERT_TRUE(QFile::rename(path, PC + "real.gpx"));
    ASSERT_TRUE(QFile::link(PC + "real.gpx", path));
    runner.Expect("FormEditGpx", [](QDialog& d) {
        Child<QLineEdit>(d, "EditName")->setText("Lost");
        Child<QPlainTextEdit>(d, "MemoDescription")->setPlainText("lost text");
        Click(d, "ButtonSave");
    });
    // The refusal's text names the file's path; done(1) closes it.
    runner.Expect("MessageForm", [&path](QDialog& d) {
        EXPECT_TRUE(Child<QTextEdit>(d, "RichEditText")->toPlainText().contains(path));
        d.done(1);
    });
    Frame->acEdit->trigger();
    // Name and description both keep the values they had before this edit.
    EXPECT_EQ(track->Track->Name(), "Renamed");
    EXPECT_EQ(track->Track->Description(), "track text");
    EXPECT_EQ(runner.Shown(), QStringList({"FormEditGpx", "FormEditGpx", "MessageForm"}));
}

// The device goes while the edit dialog is open: the save still reaches the file, and the relist
// the removal asks for comes once the edit is done.
TEST_F(GpxFrame, ADeviceRemovedWhileTheEditDialogIsOpenRelistsOnlyAfterTheSave) {
    writePC("alpha.gpx", trackGpx("A", 3));
    listAndWait();
    Frame->show();
    // Selected, not made current: a current row's file row would expand as the tree shows.
    Frame->VTGpxFiles->selectionModel()->select(Frame->IndexOf(fileRow("alpha.gpx")->Children[0].get()),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    TScriptedModalRunner runner;
    runner.Expect("FormEditGpx", [this](QDialog& d) {
        // Inside the dialog the device goes and its removal is fired. The wait passes while no
        // listing runs, and the name is then saved.
        Device.Connected = false;
        Subject.Fire(etMassStoragePNDRemoved);
        EXPECT_TRUE(UiBridge::waitFor([this] { return !Frame->Listing(); }, TestPatience));
        Child<QLineEdit>(d, "EditName")->setText("Renamed");
        Click(d, "ButtonSave");
    });
    QTest::mouseClick(Frame->ButtonEdit, Qt::LeftButton);
    EXPECT_EQ(runner.Shown(), QStringList{"FormEditGpx"});
    TGpxFile saved;
    // The save reached the file on disk.
    ASSERT_TRUE(saved.LoadFromGpxFile(PC + "alpha.gpx"));
    EXPECT_EQ(saved.Tracks()[0]->Name(), "Renamed");
    // The relist the removal asked for has started only now that the dialog is gone, and it shows
    // the new name.
    EXPECT_TRUE(Frame->Listing());
    ASSERT_TRUE(UiBridge::waitFor([this] { return !Frame->Listing(); }, TestPatience));
    EXPECT_EQ(Frame->Model().IndexOf(fileRow("alpha.gpx")->Children[0].get()).data().toString(), "Renamed (Track)");
}

// A card goes in while the backup's hint is shown: the backup copies what was selected, and the
// relist comes afterwards.
TEST_F(GpxFrame, ACardEventWhileTheBackupHintIsShownRelistsOnlyAfterTheBackup) {
    writeThree();
    listAndWait();
    Frame->show();
    TFCParameter& settings = TFCParameter::Instance();
    // The setting is kept and put back, so showing the hint here does not change it for other
    // tests.
    const bool before = settings.ShowGPXBackupDirHint();
    settings.SetShowGPXBackupDirHint(true);
    select({fileRow("Bravo.gpx"), fileRow("charlie.gpx")});
    TScriptedModalRunner runner;
    // A card event arrives while the hint is on screen, then the hint is confirmed.
    runner.Expect("MessageForm", [this](QDialog& d) {
        Subject.Fire(etUSBMediumArrived);
        EXPECT_TRUE(UiBridge::waitFor([this] { return !Frame->Listing(); }, TestPatience));
        Click(d, "cxButtonOK");
    });
    QTest::mouseClick(Frame->ButtonBackup, Qt::LeftButton);
    settings.SetShowGPXBackupDirHint(before);
    EXPECT_EQ(runner.Shown(), QStringList{"MessageForm"});
    // Both selected device files were copied to the PC.
    EXPECT_TRUE(QFileInfo::exists(PC + "Bravo.gpx"));
    EXPECT_TRUE(QFileInfo::exists(PC + "charlie.gpx"));
    EXPECT_TRUE(Frame->Listing());
    ASSERT_TRUE(UiBridge::waitFor([this] { return !Frame->Listing(); }, TestPatience));
    // After the relist each copied file is listed twice, as its PC copy and its device original:
    // five rows in all.
    EXPECT_EQ(fileOrder(), QStringList({"alpha.gpx", "Bravo.gpx", "Bravo.gpx", "charlie.gpx", "charlie.gpx"}));
}

// Only the description changed: the file's long name is written back as it was.
TEST_F(GpxFrame, EditKeepsALongNameWhole) {
    // 300 characters, to check that no length limit cuts the name on the way back.
    const QByteArray name(300, 'n');
    writePC("alpha.gpx", trackGpx(name, 3));
    listAndWait();
    TGpxTreeRow* file = fileRow("alpha.gpx");
    select({file});
    waitLoaded(file->File);
    select({file});
    TScriptedModalRunner runner;
    runner.Expect("FormEditGpx", [](QDialog& d) {
        Child<QPlainTextEdit>(d, "MemoDescription")->setPlainText("new text");
        Click(d, "ButtonSave");
    });
    Frame->acEdit->trigger();
    EXPECT_EQ(runner.Shown(), QStringList{"FormEditGpx"});
    TGpxFile saved;
    ASSERT_TRUE(saved.LoadFromGpxFile(PC + "alpha.gpx"));
    // All 300 characters come back, with only the description changed.
    EXPECT_EQ(saved.Name(), QString::fromLatin1(name));
    EXPECT_EQ(saved.Description(), "new text");
}

TEST_F(GpxFrame, ShowFolderSelectsTheFileOrOpensItsFolder) {
    writePC("alpha.gpx", trackGpx("A", 3));
    listAndWait();
    select({fileRow("alpha.gpx")});
    QStringList shown;
    bool answer = true;
    // The call that hands files to a file manager is replaced. When it answers true, the file's
    // URL goes to it and the desktop opener is not used; when it answers false, the opener gets
    // the file's folder.
    ShowInFolder::setShowItemsCall([&shown, &answer](const QStringList& Uris) {
        shown << Uris;
        return answer;
    });
    Frame->acShowFolder->trigger();
    EXPECT_EQ(shown, QStringList{QUrl::fromLocalFile(PC + "alpha.gpx").toString()});
    EXPECT_TRUE(Opened.isEmpty());
    answer = false;
    Frame->acShowFolder->trigger();
    ASSERT_EQ(Opened.size(), 1);
    // cleanPath on both sides, so PC's trailing separator does not count.
    EXPECT_EQ(QDir::cleanPath(Opened[0].toLocalFile()), QDir::cleanPath(PC));
    // The replaced call is put back for later tests.
    ShowInFolder::setShowItemsCall(nullptr);
}

// Where neither a file manager nor the desktop opens the file's folder, "Show folder" of the
// file's context menu, chosen with the mouse, tells the user so over the frame and names the
// folder, so that it can be opened some other way.
TEST_F(GpxFrame, AFolderNothingOpensIsNamedToTheUser) {
    writePC("alpha.gpx", trackGpx("A", 3));
    listAndWait();
    Frame->show();
    // The row must be on screen before its place can be clicked.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame.get()));
    TGpxTreeRow* row = fileRow("alpha.gpx");
    ASSERT_NE(row, nullptr);
    QTreeView* tree = Frame->VTGpxFiles;
    const QPoint at = tree->visualRect(Frame->IndexOf(row)).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    // Wait until this row alone is selected, so the menu acts on it.
    ASSERT_TRUE(
        UiBridge::waitFor([&] { return Frame->SelectedRows() == std::vector<TGpxTreeRow*>{row}; }, TestPatience));
    QStringList shown;
    ShowInFolder::setShowItemsCall([&shown](const QStringList& Uris) {
        shown << Uris;
        return false;
    });
    // The guard puts the call back even when an assertion below ends the test early.
    const auto restore = qScopeGuard([] { ShowInFolder::setShowItemsCall(nullptr); });
    // The desktop refuses too, so neither way opens the folder.
    OpenerAnswer = false;
    TScriptedModalRunner runner;
    QString heading, told;
    const QWidget* owner = nullptr;
    runner.Expect("MessageForm", [&](QDialog& d) {
        auto& message = dynamic_cast<TMessageForm&>(d);
        heading = message.cxLabelHeading->text();
        told = message.PlainText();
        owner = d.parentWidget();
        ModalScript::Click(d, "cxButtonOK");
    });
    // The right button's context menu, then its entry.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(tree->viewport(), &menuEvent);
    QMenu* menu = Frame->PopupMenuTreeView;
    ASSERT_TRUE(menu->isVisible());
    ASSERT_TRUE(Frame->miShowFolder->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(Frame->miShowFolder).center());

    // The folder named is the absolute path of the file's folder.
    const QString folder = QFileInfo(PC + "alpha.gpx").absolutePath();
    EXPECT_EQ(shown, QStringList{QUrl::fromLocalFile(PC + "alpha.gpx").toString()});
    EXPECT_EQ(Opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
    EXPECT_EQ(runner.Shown(), QStringList{"MessageForm"});
    EXPECT_EQ(heading, LanguageText("String_Not_Opened_Heading"));
    // Expected text: the language text with the folder filled in. Its "\r\n" line ends become "\n"
    // to match the message's plain text.
    EXPECT_EQ(told, FormatText(LanguageText("String_Not_Opened_Text"), {folder}).replace("\r\n", "\n"));
    // The message is owned by the frame.
    EXPECT_EQ(owner, Frame.get());
}

TEST_F(GpxFrame, SplitterHandleClickFoldsAndRestores) {
    Frame->show();
    QSplitter* splitter = Frame->SplitterBottom;
    // Sizes with the bottom pane open, the state to return to.
    const QList<int> open = splitter->sizes();
    ASSERT_GT(open[1], 0);
    QWidget* handle = splitter->handle(1);
    QTest::mouseClick(handle, Qt::LeftButton, {}, handle->rect().center());
    // The first click folds the second pane to zero and switches the tooltip to "Show the
    // profiles".
    EXPECT_EQ(splitter->sizes()[1], 0);
    EXPECT_EQ(handle->toolTip(), "Show the profiles");
    QTest::mouseClick(handle, Qt::LeftButton, {}, handle->rect().center());
    // The second click gives back exactly the sizes from before.
    EXPECT_EQ(splitter->sizes(), open);
    EXPECT_EQ(handle->toolTip(), "Hide the profiles");
}

// For every program language, no visible text of a fresh frame is empty.
TEST(GpxFrameLanguages, NoTranslatedComponentIsBlank) {
    TFakeGpxDevice device;
    for (const char* code : ProgramLanguages) {
        LoadProgramLanguage(code);
        // Built with no subject, over a fake device.
        TFrameGpxManager frame(device, TFCParameter::Instance(), TInternetServices{}, nullptr);
        // Our own components; Qt's inner ones (the tab bar's scroll buttons) carry no text.
        for (const QLabel* label : frame.findChildren<QLabel*>()) {
            EXPECT_FALSE(label->text().isEmpty()) << code << " " << label->objectName().toStdString();
            // Texts of GPX files are shown as they are: a name like <img src=...> loads nothing.
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        }
        for (const QPushButton* button : frame.findChildren<QPushButton*>())
            EXPECT_FALSE(button->text().isEmpty()) << code << " " << button->objectName().toStdString();
        for (const QAction* action : frame.actions())
            EXPECT_FALSE(action->text().isEmpty()) << code << " " << action->objectName().toStdString();
        for (QAction* action : frame.PopupMenuTreeView->findChildren<QAction*>()) {
            // Separators and unnamed actions carry no text of their own and are skipped.
            if (!action->isSeparator() && !action->objectName().isEmpty()) {
                EXPECT_FALSE(action->text().isEmpty()) << code << " " << action->objectName().toStdString();
            }
        }
        EXPECT_FALSE(frame.miMove->title().isEmpty()) << code;
        EXPECT_FALSE(frame.PageControlProfiles->tabText(0).isEmpty()) << code;
        EXPECT_FALSE(frame.PageControlProfiles->tabText(1).isEmpty()) << code;
        // All four column headers.
        for (int column = 0; column < 4; ++column)
            EXPECT_FALSE(frame.Model().headerData(column, Qt::Horizontal).toString().isEmpty()) << code;
    }
    // The language loaded last is freed.
    delete TLanguage::Instance();
}
