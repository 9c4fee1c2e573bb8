// The presenter's side of the GPX manager: the allowed actions of the frame's state reports, which
// files a move leaves out, and install, delete and move requests carried out on the real frame
// over a simulated device and card.
#include "InstallJobsFixture.h"

#include "app/core/UMainDialogs.h"
#include "app/main/UMainDeviceEvents.h"
#include "app/requests/UMainGpxTransfers.h"
#include "gpx/frame/UTransferWindow.h"
#include "gpx/frame/frmGpxManager.h"
#include "gpx/model/UGpxFile.h"
#include "platform/UUiBridge.h"
#include "platform/UVolumes.h"
#include "support/ScriptedModalRunner.h"
#include "support/TestEnvironment.h"
#include "ui/dialogs/FProgress.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

namespace {

QByteArray plainGpx(const QByteArray& Name) {
    return "<gpx><metadata><name>" + Name + "</name></metadata><trk><name>" + Name +
           "</name><trkseg><trkpt lat=\"47.1\" lon=\"11\"/><trkpt lat=\"47.2\" lon=\"11\"/></trkseg></trk></gpx>";
}

// Answers per target what the test sets.
class TFakeRequest : public IRequestInstallation {
public:
    bool InstallationIsAvailable(TAvailableOn OnTarget) override { return Install.contains(OnTarget); }
    bool UnInstallationIsPossible(TAvailableOn FromTarget) override { return Uninstall.contains(FromTarget); }
    int64_t GetRequiredInstallationSpace(TAvailableOn, IFileOperation*, const QString&) override { return 0; }
    IExecuteInstallation* GetExecuteInstallationInterface() override { return nullptr; }
    QList<TAvailableOn> Install;
    QList<TAvailableOn> Uninstall;
};

} // namespace

class MainGpxTransfersTest : public InstallJobsTest {
protected:
    void SetUp() override {
        InstallJobsTest::SetUp();
        FPreviousHook = SetProgressCloseHook([this](TFormProgress& Window) {
            Closed << (Window.LabelSuccess->isHidden() ? QString("ok") : Window.LabelSuccess->text());
            // Once: it may start another transfer.
            if (const std::function<void()> whileOpen = std::exchange(WhileOpen, nullptr))
                whileOpen();
            Window.btnClose->click();
        });
    }
    void TearDown() override {
        SetProgressCloseHook(FPreviousHook);
        InstallJobsTest::TearDown();
    }
    TMainGpxTransfers& gpx() {
        auto* transfers = dynamic_cast<TMainGpxTransfers*>(context().Seams().GpxManager.get());
        EXPECT_NE(transfers, nullptr) << "the presenter's own GPX transfers";
        return *transfers;
    }
    // The device with the navigation software's GPX folders, and the GPX view shown and listed;
    // with Software, the device records its software, so catalogue items fit it.
    TFrameGpxManager& showGpx(bool Software = false) {
        TVolumeFiles files{
            {"MirtIdentifiers/Product.DLL", "x"},
            {"Navigator/Navigator.cfg", "[Paths]\r\nGPXImportPaths={InternalFlash}\\GPX;{SDCard}\\GPX\r\n"},
            {"Navigator/Device.cfg", "[Tracking]\r\nTrackProfileBicyclePath=Tracks\r\n"},
            {"GPX/flash.gpx", plainGpx("F")}};
        if (Software)
            files.push_back({"MirtIdentifiers/Version.DLL", "SW_A\r\nMAP_EU_2_9\r\n"});
        connectDevice("MQX07-0042", files);
        start();
        Presenter->ShowGPXManager();
        TFrameGpxManager* frame = gpx().Frame();
        EXPECT_NE(frame, nullptr);
        frame->SetInhibitBusFactory([] { return MakeDBusInhibitBusStandIn(); });
        PC = frame->GpxManager().GetPCImportFolder();
        return *frame;
    }
    // "walk.gpx" in the PC GPX folder.
    void writeWalk() {
        QDir().mkpath(PC);
        QFile file(PC + "walk.gpx");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(plainGpx("W"));
    }
    void relist(TFrameGpxManager& Frame) {
        Frame.Initialize();
        ASSERT_TRUE(UiBridge::waitFor([&Frame] { return !Frame.Listing(); }, TestPatience));
    }
    void selectFile(TFrameGpxManager& Frame, const QString& Name, TAvailableOn Location) {
        for (const auto& row : Frame.Model().FileRows())
            if (row->File->FilePath().endsWith("/" + Name) && row->File->Location() == Location) {
                Frame.VTGpxFiles->selectionModel()->select(Frame.IndexOf(row.get()),
                                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
                return;
            }
        ADD_FAILURE() << "no row " << Name.toStdString();
    }

    QString PC;
    QStringList Closed;
    std::function<void()> WhileOpen;

private:
    TProgressCloseHook FPreviousHook;
};

TEST_F(MainGpxTransfersTest, StateReportsBecomeTheActionWordFollowedByTheWarnings) {
    start();
    const struct {
        QList<TAvailableOn> Install, Uninstall;
        quint32 Flags;
    } cases[] = {
        {{}, {}, 0},
        {{aoPNDFlash}, {}, 0x0001},
        {{aoPCStorageCard}, {}, 0x0006},
        {{aoPNDStorageCard}, {}, 0x0006},
        {{}, {aoPNDFlash}, 0x0040},
        {{}, {aoPCStorageCard}, 0x0480},
        {{}, {aoPNDStorageCard}, 0x0480},
        {{}, {aoPC}, 0x0100},
        {{aoPNDFlash, aoPCStorageCard}, {aoPC}, 0x0107},
    };
    for (const auto& c : cases) {
        TFakeRequest request;
        request.Install = c.Install;
        request.Uninstall = c.Uninstall;
        Allowed->Applied.clear();
        gpx().StateChanged(nullptr, &request);
        EXPECT_EQ(Allowed->Applied, (QStringList{QString::number(c.Flags, 16), "warnings"})) << c.Flags;
    }
    Allowed->Applied.clear();
    gpx().StateChanged(nullptr, nullptr);
    EXPECT_TRUE(Allowed->Applied.isEmpty());
}

TEST_F(MainGpxTransfersTest, WhatAMoveLeavesOutDependsOnTheTargetAndACurrentDrive) {
    device();
    plugCard("card", "F", "64M");
    start();
    TGpxFile flash, card, pc;
    flash.SetLocation(aoPNDFlash);
    card.SetLocation(aoPCStorageCard);
    pc.SetLocation(aoPC);
    const std::vector<TGpxFile*> files{&flash, &card, &pc};
    const struct {
        TDORequestTarget Target;
        bool CurrentDrive;
        std::vector<TGpxFile*> Left;
    } cases[] = {
        {rtDevice, true, {&flash, &pc}},
        {rtDevice, false, {&flash, &pc}},
        {rtSDCard, true, {&card, &pc}},
        {rtSDCard, false, {&flash, &card, &pc}},
        {rtAuto, true, {&pc}},
        {rtAuto, false, {&flash, &pc}},
        {rtPC, true, {&flash, &card, &pc}},
    };
    for (const auto& c : cases) {
        TRemovableDrives::Instance().SetCurrentDrive(c.CurrentDrive ? drive('F') : nullptr);
        std::vector<TGpxFile*> left;
        EXPECT_EQ(gpx().GetGpxFilesNotMovable(&files, c.Target, &left), !c.Left.empty());
        EXPECT_EQ(left, c.Left) << c.Target << " " << c.CurrentDrive;
    }
    EXPECT_TRUE(gpx().GetGpxFilesNotMovable(nullptr, rtAuto, nullptr));
    std::vector<TGpxFile*> notOnPC;
    EXPECT_TRUE(TMainGpxTransfers::GetGpxFilesNotOnPC(&files, &notOnPC));
    EXPECT_EQ(notOnPC, (std::vector<TGpxFile*>{&flash, &card}));
}

TEST_F(MainGpxTransfersTest, InstallOntoACardLeavesAnEmptyIdentifierFileWhereThereWasNone) {
    TFrameGpxManager& frame = showGpx();
    ASSERT_TRUE(gpx().Visible());
    // A card without the identifier file, made current.
    plugVolume(Drives, "card", "Letter=F\nCapacity=64M\nUsb=reader\n", {});
    settleVolumes();
    TRemovableDrives::Instance().RefreshRemovableDrives();
    TRemovableDrives::Instance().SetCurrentDrive(drive('F'));
    writeWalk();
    relist(frame);
    selectFile(frame, "walk.gpx", aoPC);
    Presenter->RequestInstallation(rtSDCard);
    EXPECT_EQ(Closed, QStringList{"ok"});
    // The card's arrival relists once the transfer has ended.
    relist(frame);
    const QString root = drive('F')->GetRoot();
    EXPECT_TRUE(QFileInfo::exists(root + "GPX/walk.gpx"));
    EXPECT_TRUE(QFileInfo::exists(root + "MirtIdentifiers/Version.DLL"));
    EXPECT_EQ(QFileInfo(root + "MirtIdentifiers/Version.DLL").size(), 0);

    // An identifier file already there is kept as it was.
    QFile identifier(root + "MirtIdentifiers/Version.DLL");
    ASSERT_TRUE(identifier.open(QIODevice::WriteOnly));
    identifier.write("SW_A\r\n");
    identifier.close();
    frame.VTGpxFiles->clearSelection();
    selectFile(frame, "walk.gpx", aoPC);
    Presenter->RequestInstallation(rtSDCard);
    EXPECT_EQ(Closed.size(), 2);
    EXPECT_EQ(QFileInfo(root + "MirtIdentifiers/Version.DLL").size(), 6);
    QDir(PC).removeRecursively();
}

TEST_F(MainGpxTransfersTest, DeleteFromFlashAndPCRunsInOneWindowThatWaitsForClose) {
    TFrameGpxManager& frame = showGpx();
    writeWalk();
    relist(frame);
    selectFile(frame, "flash.gpx", aoPNDFlash);
    selectFile(frame, "walk.gpx", aoPC);
    TScriptedModalRunner runner;
    runner.Expect("FormConfirmDelete", [](QDialog& Dialog) {
        using namespace ModalScript;
        Child<QCheckBox>(Dialog, "cxCheckBoxDevice")->setChecked(true);
        Child<QCheckBox>(Dialog, "cxCheckBoxPC")->setChecked(true);
        Click(Dialog, "cxButtonOK");
    });
    gpx().DeleteGpxFiles(rtAuto);
    EXPECT_EQ(Closed, QStringList{"ok"});
    EXPECT_FALSE(QFileInfo::exists(PC + "walk.gpx"));
    EXPECT_FALSE(QFileInfo::exists(subject().SubstDirInternalFlash() + "GPX/flash.gpx"));
    EXPECT_TRUE(frame.Model().FileRows().empty());
    EXPECT_FALSE(frame.TransferRunning());
    QDir(PC).removeRecursively();
}

TEST_F(MainGpxTransfersTest, RequestsWhileATransferRunsDoNothing) {
    TFrameGpxManager& frame = showGpx();
    relist(frame);
    selectFile(frame, "flash.gpx", aoPNDFlash);
    frame.SetTransferRunning(true);
    // No question, no window: nothing is asked at all.
    gpx().DeleteGpxFiles(rtDevice);
    gpx().InstallGpxFiles(rtAuto);
    gpx().MoveSelectedGpxFiles(rtAuto);
    EXPECT_TRUE(InstallDialogs->Questions.isEmpty());
    EXPECT_TRUE(InstallDialogs->Confirmations.empty());
    EXPECT_TRUE(Closed.isEmpty());
    frame.SetTransferRunning(false);
}

TEST_F(MainGpxTransfersTest, AFrameReleasedWhileItsTransferWaitsGoesOnceTheTransferHasReturned) {
    TFrameGpxManager& frame = showGpx();
    relist(frame);
    selectFile(frame, "flash.gpx", aoPNDFlash);
    const QPointer<TFrameGpxManager> watch(&frame);
    WhileOpen = [&] {
        gpx().Release();
        EXPECT_FALSE(gpx().Exists());
        EXPECT_FALSE(watch.isNull());
    };
    gpx().DeleteGpxFiles(rtDevice);
    EXPECT_EQ(Closed, QStringList{"ok"});
    EXPECT_TRUE(RunUntil([&watch] { return watch.isNull(); }));
}

// A card event while the request's window is open, then the frame is released and the presenter
// goes before the frame does: the listing the event asked for still reads the device through
// what the presenter had made, which goes only with the frame.
TEST_F(MainGpxTransfersTest, AReleasedFrameListsSafelyAfterThePresenterWent) {
    TFrameGpxManager& frame = showGpx();
    relist(frame);
    selectFile(frame, "flash.gpx", aoPNDFlash);
    const QPointer<TFrameGpxManager> watch(&frame);
    WhileOpen = [&] {
        plugCard("card", "F", "64M");
        gpx().Release();
    };
    gpx().DeleteGpxFiles(rtDevice);
    ASSERT_FALSE(watch.isNull());
    ASSERT_TRUE(watch->Listing());
    Presenter.reset();
    // Only the listing's end is served here, not the frame's deletion.
    ASSERT_TRUE(UiBridge::waitFor([&watch] { return !watch->Listing(); }, TestPatience));
    EXPECT_TRUE(RunUntil([&watch] { return watch.isNull(); }));
}

TEST_F(MainGpxTransfersTest, TheAutomaticInstallAsksWithTheFilesNotOnThePCAndTheTargetsThatFit) {
    TFrameGpxManager& frame = showGpx();
    TRemovableDrives::Instance().SetCurrentDrive(nullptr);
    writeWalk();
    relist(frame);
    selectFile(frame, "walk.gpx", aoPC);
    selectFile(frame, "flash.gpx", aoPNDFlash);
    InstallDialogs->Target = itNone;
    gpx().InstallGpxFiles(rtAuto);
    ASSERT_EQ(InstallDialogs->Confirmations.size(), 1u);
    const TInstallationConfirmation& asked = InstallDialogs->Confirmations[0];
    EXPECT_EQ(asked.InstallationText, Text("FormConfirmInstallation_cxLabelConfirmInstallation"));
    EXPECT_EQ(asked.Warnings,
              (QStringList{Text("String_Confirm_Installation_Warning"), QStringLiteral("\u2022 flash.gpx"),
                           Text("String_Confirm_Installation_No_SDCard_Available")}));
    EXPECT_TRUE(asked.EnableDevice);
    EXPECT_FALSE(asked.EnableSDCard);
    EXPECT_EQ(asked.AssignedSDCardDrive, "");
    // Declined: nothing was copied and no window shown.
    EXPECT_TRUE(Closed.isEmpty());
    QDir(PC).removeRecursively();
}

// Without a drive the move asks for one; a dialog that gives none ends the request without a
// question about files left out.
TEST_F(MainGpxTransfersTest, AMoveWithoutADriveEndsQuietlyWhenTheDriveDialogGivesNone) {
    TFrameGpxManager& frame = showGpx();
    TRemovableDrives::Instance().SetCurrentDrive(nullptr);
    relist(frame);
    selectFile(frame, "flash.gpx", aoPNDFlash);
    InstallDialogs->QuestionYes = false;
    gpx().MoveSelectedGpxFiles(rtSDCard);
    EXPECT_EQ(InstallDialogs->DriveRequests, QList<bool>{false});
    EXPECT_TRUE(InstallDialogs->Questions.isEmpty());
    EXPECT_TRUE(Closed.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(subject().SubstDirInternalFlash() + "GPX/flash.gpx"));
}

// A card goes in while the move asks for a drive: the files the move took stay what they were
// until it ends, and the relist the card asks for comes afterwards.
TEST_F(MainGpxTransfersTest, ACardArrivingWhileTheMoveAsksForADriveRelistsOnlyAfterTheMove) {
    TFrameGpxManager& frame = showGpx();
    TRemovableDrives::Instance().SetCurrentDrive(nullptr);
    relist(frame);
    selectFile(frame, "flash.gpx", aoPNDFlash);
    InstallDialogs->OnSelectDrive = [&]() -> TRemovableDrive* {
        plugVolume(Drives, "card", "Letter=F\nCapacity=64M\nUsb=reader\n", {});
        settleVolumes();
        EXPECT_TRUE(UiBridge::waitFor([&frame] { return !frame.Listing(); }, TestPatience));
        return nullptr;
    };
    InstallDialogs->QuestionYes = false;
    gpx().MoveSelectedGpxFiles(rtSDCard);
    EXPECT_EQ(InstallDialogs->DriveRequests, QList<bool>{false});
    EXPECT_TRUE(InstallDialogs->Questions.isEmpty());
    EXPECT_TRUE(Closed.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(subject().SubstDirInternalFlash() + "GPX/flash.gpx"));
    EXPECT_TRUE(frame.Listing());
    relist(frame);
}

// With the flash full, a move from the flash to the card needs room on the card only.
TEST_F(MainGpxTransfersTest, MovingOffAFullFlashChecksTheCardOnly) {
    TFrameGpxManager& frame = showGpx();
    plugCard("card", "F", "64M", "40M");
    TRemovableDrives::Instance().SetCurrentDrive(drive('F'));
    Drives.folder().write("flash.ini", "Letter=E\nCapacity=100M\nFree=1M\nUsb=mirt\n");
    settleVolumes();
    subject().Device()->UpdateDiskSpaces();
    ASSERT_EQ(subject().InternalFlash().FreeDiskSize, 0);
    relist(frame);
    selectFile(frame, "flash.gpx", aoPNDFlash);
    gpx().MoveSelectedGpxFiles(rtSDCard);
    EXPECT_TRUE(InstallDialogs->Previews.empty());
    EXPECT_EQ(Closed, QStringList{"ok"});
    EXPECT_TRUE(QFileInfo::exists(Drives.root("card") + "GPX/flash.gpx"));
    EXPECT_FALSE(QFileInfo::exists(subject().SubstDirInternalFlash() + "GPX/flash.gpx"));
}

// A request that asks for a card in its drive dialog makes the chosen card current, and the card then
// shows as current everywhere, as a card chosen on its arrival does: its bar on the device panel
// enabled and filled, and the GPX manager (shown or only listed before) listing its files.
struct TCardChoiceCase {
    const char* Name;
    bool GpxView; // a GPX manager request; else a catalogue request with the manager listed and hidden
    const char* Select;
    std::function<void(TMainPresenter&)> Request;
};

const std::vector<TCardChoiceCase>& CardChoiceCases() {
    static const std::vector<TCardChoiceCase> cases = {
        {"GpxInstall", true, "walk.gpx", [](TMainPresenter& P) { P.RequestInstallation(rtSDCard); }},
        {"GpxMove", true, "flash.gpx", [](TMainPresenter& P) { P.RequestMoveInstalled(rtSDCard); }},
        {"CatalogueInstall", false, "P", [](TMainPresenter& P) { P.RequestInstallation(rtSDCard); }},
        {"CatalogueMove", false, "F", [](TMainPresenter& P) { P.RequestMoveInstalled(rtSDCard); }},
        {"InstallationPreview", false, "P", [](TMainPresenter& P) { P.RequestInstallationPreview(rtSDCard); }},
    };
    return cases;
}

class CardChosenInARequest : public MainGpxTransfersTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(CardChosenInARequest, ShowsAsCurrentOnThePanelAndInTheGpxManager) {
    const TCardChoiceCase& c = CardChoiceCases()[GetParam()];
    TFrameGpxManager& frame = showGpx(!c.GpxView);
    writeWalk();
    // A card never prepared for the device, holding a track: its arrival makes it no current drive.
    plugVolume(Drives, "card", "Letter=F\nCapacity=64M\nFree=16M\nUsb=reader\n", {{"GPX/card.gpx", plainGpx("C")}});
    settleVolumes();
    TRemovableDrives::Instance().SetCurrentDrive(nullptr);
    relist(frame);
    if (c.GpxView) {
        selectFile(frame, c.Select, c.Select == QString("walk.gpx") ? aoPC : aoPNDFlash);
    } else {
        Presenter->ShowSoftware();
        ASSERT_FALSE(gpx().Visible());
        ASSERT_NE(on("MAP_ALPS", c.Select), nullptr);
        select({"MAP_ALPS"});
    }
    InstallDialogs->OnSelectDrive = [this] { return drive('F'); };
    InstallDialogs->Target = itNone;
    EXPECT_CALL(Window->DeviceView, EnableSDCardDiskUsageStatus()).Times(::testing::AtLeast(1));
    EXPECT_CALL(Window->DeviceView,
                SetSDCardSpaceUsage(UsedPercent(drive('F')->GetTotalCapacity(), drive('F')->GetAvailableCapacity())))
        .Times(::testing::AtLeast(1));
    EXPECT_CALL(Window->DeviceView, SetSDCardCaption(FormatText(Text("FormatString_SDCard"), {"F"})))
        .Times(::testing::AtLeast(1));

    c.Request(*Presenter);

    EXPECT_EQ(InstallDialogs->DriveRequests, QList<bool>{false});
    ASSERT_NE(TRemovableDrives::Instance().GetCurrentDrive(), nullptr);
    EXPECT_EQ(TRemovableDrives::Instance().GetCurrentDrive()->GetDriveLetter(), QChar('F'));
    ASSERT_TRUE(UiBridge::waitFor([&frame] { return !frame.Listing(); }, TestPatience));
    bool listed = false;
    for (const auto& row : frame.Model().FileRows())
        listed = listed || (row->File->FilePath().endsWith("/card.gpx") && row->File->Location() == aoPCStorageCard);
    EXPECT_TRUE(listed) << "the chosen card's files are listed";
    QDir(PC).removeRecursively();
}

INSTANTIATE_TEST_SUITE_P(Requests, CardChosenInARequest, ::testing::Range<size_t>(0, CardChoiceCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& Info) {
                             return std::string(CardChoiceCases()[Info.param].Name);
                         });

using namespace ModalScript;

class MainGpxDialogEvents;

namespace {

// The program's own dialogs, shown through the one modal runner (which the tests script).
class TProgramDialogs : public TFakeDialogs {
public:
    void ShowMessage(QWidget* Owner, const QString& Title, const QString& Text) override {
        FReal.ShowMessage(Owner, Title, Text);
    }
    TRemovableDrive* SelectRemovableDrive(bool ShowVersionDLLOnly) override {
        return FReal.SelectRemovableDrive(ShowVersionDLLOnly);
    }
    bool ShowYesNoQuestion(const QString& Title, const QString& Text, const QString& YesCaption,
                           const QString& NoCaption) override {
        return FReal.ShowYesNoQuestion(Title, Text, YesCaption, NoCaption);
    }
    TInstallationTarget ShowConfirmInstallation(const TInstallationConfirmation& Confirmation) override {
        return FReal.ShowConfirmInstallation(Confirmation);
    }
    bool ShowMemoryPreview(TMemoryPreviewType Type, qint64 CurrentUsed, qint64 CurrentFree, qint64 PreviewUsed,
                           qint64 PreviewFree, bool EnableOk) override {
        return FReal.ShowMemoryPreview(Type, CurrentUsed, CurrentFree, PreviewUsed, PreviewFree, EnableOk);
    }

private:
    TMainDialogs FReal{&TRemovableDrives::Instance()};
};

// What happens while a dialog of a request is open: the device is unplugged, a card arrives, or a
// job queued before the request ends (its end renews the drive list and shows the view again).
enum class TGpxEvent { DeviceGoes, CardArrives, JobEnds };

const char* GpxEventName(TGpxEvent Event) {
    constexpr const char* names[] = {"DeviceGoes", "CardArrives", "AJobEnds"};
    return names[static_cast<int>(Event)];
}

// The events after which a dialog is shown.
enum TGpxEventsShown { ForArrival = 1, ForDeviceGoing = 2, ForJobEnd = 4, ForAll = 7 };

int ShownFor(TGpxEvent Event) {
    return Event == TGpxEvent::CardArrives ? ForArrival : Event == TGpxEvent::DeviceGoes ? ForDeviceGoing : ForJobEnd;
}

// A dialog of a request; Inside: the event comes while it is open.
struct TGpxRequestDialog {
    TStep Step;
    // A card that arrived may become the current drive, or ask which card is; a device that went
    // may end the request with a word.
    int ShownFor = ForAll;
};

struct TGpxRequestCase {
    const char* Name;
    // Media and files; the view is shown and listed afterwards, and then Select runs.
    std::function<void(MainGpxDialogEvents&)> Prepare;
    std::function<void(MainGpxDialogEvents&)> Select;
    std::function<void(MainGpxDialogEvents&)> Run;
    std::vector<TGpxRequestDialog> Dialogs;
    bool FireInWindow; // the event comes while the transfer's window waits for Close
    std::function<void(MainGpxDialogEvents&, TGpxEvent Event)> Check;
};

const std::vector<TGpxRequestCase>& GpxRequestCases();

} // namespace

// Every dialog the presenter's GPX requests can raise (and the frame's, as the requests reach
// them), over the real presenter, frame, state subject, drive list and job queue, with the device
// unplugged, a card arriving or a job ending while the dialog is open. The request goes on with
// what it took, or ends as it would without the device; the relist the event asks for comes once
// the request has ended.
class MainGpxDialogEvents : public MainGpxTransfersTest,
                            public ::testing::WithParamInterface<std::tuple<int, TGpxEvent>> {
public:
    void SetUp() override {
        MainGpxTransfersTest::SetUp();
        Dialogs = std::make_shared<TProgramDialogs>();
        Running = this;
    }
    void TearDown() override {
        Running = nullptr;
        MainGpxTransfersTest::TearDown();
    }
    using MainGpxTransfersTest::Closed;
    using MainGpxTransfersTest::Drives;
    using MainGpxTransfersTest::gpx;
    using MainGpxTransfersTest::selectFile;
    using MainGpxTransfersTest::settleVolumes;
    using MainGpxTransfersTest::subject;
    using MainGpxTransfersTest::writeWalk;
    // A card in a reader, made the current drive unless told otherwise.
    void card(const QByteArray& Free = {}, bool Current = true) {
        plugCard("card", "F", "64M", Free);
        TRemovableDrives::Instance().SetCurrentDrive(Current ? drive('F') : nullptr);
    }
    // A card in a reader that was never prepared for the device: no arrival makes it current.
    void plainCard() {
        plugVolume(Drives, "card", "Letter=F\nCapacity=64M\nUsb=reader\n", {});
        settleVolumes();
        TRemovableDrives::Instance().SetCurrentDrive(nullptr);
    }
    void writeCardFile() { Drives.folder().write("card/GPX/card.gpx", plainGpx("C")); }
    QString flashRoot() const { return Drives.root("flash"); }
    QString flashFile() const { return flashRoot() + "GPX/flash.gpx"; }
    QString cardFile(const QString& Name) const { return Drives.root("card") + "GPX/" + Name; }
    QString stickFile(const QString& Name) const { return Drives.root("stick") + "GPX/" + Name; }
    QChar currentLetter() const {
        const TRemovableDrive* current = TRemovableDrives::Instance().GetCurrentDrive();
        return current ? current->GetDriveLetter() : QChar();
    }

    TFrameGpxManager* Frame = nullptr;
    // The card that arrives is prepared for the device, so the arrival makes it current when no
    // drive is.
    bool PreparedArrival = false;
    // The test that runs, for a dialog's answer that changes the media.
    static inline MainGpxDialogEvents* Running = nullptr;
};

TEST_P(MainGpxDialogEvents, TheRequestHoldsWhatItTookAndTheRelistComesAfterwards) {
    const TGpxRequestCase& c = GpxRequestCases()[static_cast<size_t>(std::get<0>(GetParam()))];
    const TGpxEvent happening = std::get<1>(GetParam());
    TFrameGpxManager& frame = showGpx();
    Frame = &frame;
    c.Prepare(*this);
    relist(frame);
    c.Select(*this);
    const TJobId job = happening == TGpxEvent::JobEnds ? queueAnotherJob() : 0;
    const std::function<void()> event = [this, &frame, happening, job] {
        // The media change as the user makes it, reported by the volume monitor.
        switch (happening) {
        case TGpxEvent::DeviceGoes:
            Drives.unplug("flash");
            settleVolumes();
            break;
        case TGpxEvent::CardArrives:
            plugVolume(Drives, "stick", "Letter=G\nCapacity=64M\nUsb=reader\n",
                       PreparedArrival ? TVolumeFiles{{"MirtIdentifiers/Version.DLL", "\r\n"}} : TVolumeFiles{});
            settleVolumes();
            break;
        case TGpxEvent::JobEnds:
            endJob(job);
            break;
        }
        // A relist that started ends here, and with it the files of the listing before.
        EXPECT_TRUE(UiBridge::waitFor([&frame] { return !frame.Listing(); }, TestPatience));
    };
    std::vector<TStep> steps;
    for (const TGpxRequestDialog& dialog : c.Dialogs)
        if ((dialog.ShownFor & ShownFor(happening)) != 0)
            steps.push_back(dialog.Step);
    TScriptedModalRunner runner;
    const QStringList expected = ExpectSteps(runner, steps, event);
    if (c.FireInWindow)
        WhileOpen = event;
    c.Run(*this);
    WhileOpen = nullptr;
    EXPECT_EQ(runner.Shown(), expected);
    EXPECT_FALSE(frame.TransferRunning());
    // A job's end shows the view again and keeps the listing; the device's events relist it.
    if (happening != TGpxEvent::JobEnds) {
        EXPECT_TRUE(frame.Listing()) << "the relist comes once the request has ended";
    }
    ASSERT_TRUE(UiBridge::waitFor([&frame] { return !frame.Listing(); }, TestPatience));
    c.Check(*this, happening);
    QDir(PC).removeRecursively();
}

namespace {

std::function<void(QDialog&)> click(const char* Button) {
    return [Button](QDialog& D) { Click(D, Button); };
}

// The confirmation's card chosen, as the user chooses it.
void chooseCard(QDialog& D) {
    // The choice's label may be narrower than the button: the key chooses it.
    PressKey(D, Qt::Key_Space, "cxRadioButtonSDCard");
    Click(D, "cxButtonOK");
}

// The answer given, and then card F pulled out before the dialog's loop has returned.
std::function<void(QDialog&)> answerThenCardGoes(std::function<void(QDialog&)> Answer) {
    return [Answer](QDialog& D) {
        Answer(D);
        MainGpxDialogEvents& test = *MainGpxDialogEvents::Running;
        test.Drives.unplug("card");
        test.settleVolumes();
    };
}

const std::vector<TGpxRequestCase>& GpxRequestCases() {
    using F = MainGpxDialogEvents;
    const auto none = [](F&) {};
    const auto walkAndCard = [](F& T) {
        T.writeWalk();
        T.card();
    };
    const auto selectWalk = [](F& T) { T.selectFile(*T.Frame, "walk.gpx", aoPC); };
    const auto selectFlash = [](F& T) { T.selectFile(*T.Frame, "flash.gpx", aoPNDFlash); };
    // The walk reaches the card only while the device that names the card's GPX folder is there.
    const auto walkOnCardUnlessRemoved = [](F& T, TGpxEvent Event) {
        EXPECT_EQ(QFileInfo::exists(T.cardFile("walk.gpx")), Event != TGpxEvent::DeviceGoes);
    };
    const auto walkNowhere = [](F& T, TGpxEvent) { EXPECT_FALSE(QFileInfo::exists(T.cardFile("walk.gpx"))); };
    // The unplugged flash takes its file along and the user is told; a flash still there has it
    // deleted.
    const auto flashFileGone = [](F& T, TGpxEvent Event) {
        EXPECT_FALSE(QFileInfo::exists(T.flashFile()));
        EXPECT_EQ(T.Closed.size(), Event == TGpxEvent::DeviceGoes ? 0 : 1);
    };
    // The message that the request was not carried out, after a device that went.
    const TGpxRequestDialog toldDeviceWent{{"MessageForm", click("cxButtonOK")}, ForDeviceGoing};
    const TGpxRequestDialog told{{"MessageForm", click("cxButtonOK")}};
    const auto flashFileMovedUnlessRemoved = [](F& T, TGpxEvent Event) {
        EXPECT_EQ(QFileInfo::exists(T.cardFile("flash.gpx")), Event != TGpxEvent::DeviceGoes);
    };
    // The flash's file reaches card F chosen for it, never the card that arrived, unless the device
    // went (the user is told then); afterwards F is current, or Arrived after an arrival.
    const auto movedToTheChosenCard = [](QChar Arrived) {
        return [Arrived](F& T, TGpxEvent Event) {
            const bool moved = Event != TGpxEvent::DeviceGoes;
            EXPECT_EQ(QFileInfo::exists(T.cardFile("flash.gpx")), moved);
            EXPECT_FALSE(QFileInfo::exists(T.stickFile("flash.gpx")));
            EXPECT_EQ(T.Closed.size(), moved ? 1 : 0);
            EXPECT_EQ(T.currentLetter(), Event == TGpxEvent::CardArrives ? Arrived : QChar('F'));
        };
    };
    const auto nothingMoved = [](F& T, TGpxEvent) {
        EXPECT_FALSE(QFileInfo::exists(T.cardFile("flash.gpx")));
        EXPECT_FALSE(QFileInfo::exists(T.flashRoot() + "GPX/card.gpx"));
        EXPECT_TRUE(T.Closed.isEmpty());
    };
    static const std::vector<TGpxRequestCase> cases = {
        {"InstallWhichTarget",
         walkAndCard,
         selectWalk,
         [](F& T) { T.gpx().InstallGpxFiles(rtAuto); },
         {{"FormConfirmInstallation", chooseCard, true}},
         false,
         walkOnCardUnlessRemoved},
        {"InstallWhichCard",
         [](F& T) {
             T.writeWalk();
             T.card({}, false);
         },
         selectWalk,
         [](F& T) { T.gpx().InstallGpxFiles(rtSDCard); },
         {{"FormSelectRemovableDriveDlg", click("cxButtonOk"), true}},
         false,
         walkOnCardUnlessRemoved},
        {"InstallNoRoom",
         [](F& T) {
             T.writeWalk();
             T.card("0M");
         },
         selectWalk,
         [](F& T) { T.gpx().InstallGpxFiles(rtSDCard); },
         {{"MessageForm", click("cxButtonOK"), true}},
         false,
         walkNowhere},
        {"InstallItsWindow",
         walkAndCard,
         selectWalk,
         [](F& T) { T.gpx().InstallGpxFiles(rtSDCard); },
         {},
         true,
         [](F& T, TGpxEvent) { EXPECT_TRUE(QFileInfo::exists(T.cardFile("walk.gpx"))); }},
        {"DeleteTheQuestion",
         none,
         selectFlash,
         [](F& T) { T.gpx().DeleteGpxFiles(rtDevice); },
         {{{"FormCallBack", click("btnYes"), true}}, toldDeviceWent},
         false,
         flashFileGone},
        {"DeleteWhichTargets",
         none,
         selectFlash,
         [](F& T) { T.gpx().DeleteGpxFiles(rtAuto); },
         {{{"FormConfirmDelete",
            [](QDialog& D) {
                Child<QCheckBox>(D, "cxCheckBoxDevice")->setChecked(true);
                Click(D, "cxButtonOK");
            },
            true}},
          toldDeviceWent},
         false,
         flashFileGone},
        {"DeleteItsWindow",
         none,
         selectFlash,
         [](F& T) { T.gpx().DeleteGpxFiles(rtDevice); },
         {{"FormCallBack", click("btnYes")}},
         true,
         // The deletion that had started ends in its window, whatever happens meanwhile.
         [](F& T, TGpxEvent) {
             EXPECT_FALSE(QFileInfo::exists(T.flashFile()));
             EXPECT_EQ(T.Closed.size(), 1);
         }},
        {"MoveWhichCard",
         [](F& T) {
             T.plainCard();
             T.PreparedArrival = true;
         },
         selectFlash,
         [](F& T) { T.gpx().MoveSelectedGpxFiles(rtSDCard); },
         // The chosen card becomes the current drive and gets the file without a question, also
         // when a prepared card arriving meanwhile was made current.
         {{{"FormSelectRemovableDriveDlg", click("cxButtonOk"), true}}, toldDeviceWent},
         false,
         movedToTheChosenCard('F')},
        {"MoveNoCardChosen",
         [](F& T) { T.card({}, false); },
         selectFlash,
         [](F& T) { T.gpx().MoveSelectedGpxFiles(rtSDCard); },
         // Cancel in the drive dialog ends the request: no question about the files left out.
         {{"FormSelectRemovableDriveDlg", click("cxButtonCancel"), true}},
         false,
         [](F& T, TGpxEvent Event) {
             EXPECT_FALSE(QFileInfo::exists(T.cardFile("flash.gpx")));
             EXPECT_EQ(QFileInfo::exists(T.flashFile()), Event != TGpxEvent::DeviceGoes);
             EXPECT_TRUE(T.Closed.isEmpty());
         }},
        {"MoveTheChosenCardWent",
         [](F& T) { T.card({}, false); },
         selectFlash,
         [](F& T) { T.gpx().MoveSelectedGpxFiles(rtSDCard); },
         // The card chosen with OK goes before the dialog has returned: no drive, no question.
         {{"FormSelectRemovableDriveDlg", answerThenCardGoes(click("cxButtonOk")), true}},
         false,
         [](F& T, TGpxEvent Event) {
             EXPECT_EQ(QFileInfo::exists(T.flashFile()), Event != TGpxEvent::DeviceGoes);
             EXPECT_TRUE(T.Closed.isEmpty());
         }},
        {"MoveTheFilesLeftOut",
         walkAndCard,
         [](F& T) {
             T.selectFile(*T.Frame, "walk.gpx", aoPC);
             T.selectFile(*T.Frame, "flash.gpx", aoPNDFlash);
         },
         [](F& T) { T.gpx().MoveSelectedGpxFiles(rtSDCard); },
         {{{"FormCallBack", click("btnYes"), true}}, toldDeviceWent},
         false,
         flashFileMovedUnlessRemoved},
        {"MoveNoRoomOnTheFlash",
         [](F& T) {
             T.card();
             T.writeCardFile();
             T.Drives.folder().write("flash.ini", "Letter=E\nCapacity=100M\nFree=1M\nUsb=mirt\n");
             T.settleVolumes();
             T.subject().Device()->UpdateDiskSpaces();
         },
         [](F& T) { T.selectFile(*T.Frame, "card.gpx", aoPCStorageCard); },
         [](F& T) { T.gpx().MoveSelectedGpxFiles(rtDevice); },
         {{"FormMemoryPreview", click("btnCancel"), true}},
         false,
         nothingMoved},
        {"MoveNoRoomOnTheCard",
         [](F& T) { T.card("0M"); },
         selectFlash,
         [](F& T) { T.gpx().MoveSelectedGpxFiles(rtSDCard); },
         {{"FormMemoryPreview", click("btnCancel"), true}},
         false,
         nothingMoved},
        {"MoveItsWindow",
         [](F& T) { T.card(); },
         selectFlash,
         [](F& T) { T.gpx().MoveSelectedGpxFiles(rtSDCard); },
         {},
         true,
         [](F& T, TGpxEvent) { EXPECT_TRUE(QFileInfo::exists(T.cardFile("flash.gpx"))); }},
        // A plain card chosen for the move; a prepared one arriving while the files left out are
        // asked about becomes the current drive, and the move still goes to the chosen card.
        {"MoveTheQuestionWhileAPreparedCardArrives",
         [](F& T) {
             T.writeWalk();
             T.plainCard();
             T.PreparedArrival = true;
         },
         [](F& T) {
             T.selectFile(*T.Frame, "walk.gpx", aoPC);
             T.selectFile(*T.Frame, "flash.gpx", aoPNDFlash);
         },
         [](F& T) { T.gpx().MoveSelectedGpxFiles(rtSDCard); },
         {{{"FormSelectRemovableDriveDlg", click("cxButtonOk")}},
          {{"FormCallBack", click("btnYes"), true}},
          toldDeviceWent},
         false,
         movedToTheChosenCard('G')},
        // The card chosen for the move goes while the files left out are asked about: the user is
        // told, and nothing moves.
        {"MoveTheChosenCardGoesDuringTheQuestion",
         [](F& T) {
             T.writeWalk();
             T.plainCard();
         },
         [](F& T) {
             T.selectFile(*T.Frame, "walk.gpx", aoPC);
             T.selectFile(*T.Frame, "flash.gpx", aoPNDFlash);
         },
         [](F& T) { T.gpx().MoveSelectedGpxFiles(rtSDCard); },
         {{{"FormSelectRemovableDriveDlg", click("cxButtonOk")}},
          {{"FormCallBack", answerThenCardGoes(click("btnYes")), true}},
          told},
         false,
         [](F& T, TGpxEvent Event) {
             EXPECT_EQ(QFileInfo::exists(T.flashFile()), Event != TGpxEvent::DeviceGoes);
             EXPECT_TRUE(T.Closed.isEmpty());
         }},
        // The install confirmed for the current card F: a prepared card arriving meanwhile asks
        // which card is the current one and G is chosen there; the file still goes to F.
        {"InstallConfirmedWhileAPreparedCardArrives",
         [](F& T) {
             T.writeWalk();
             T.card();
             T.PreparedArrival = true;
         },
         selectWalk,
         [](F& T) { T.gpx().InstallGpxFiles(rtAuto); },
         {{{"FormConfirmInstallation", chooseCard, true}},
          {{"FormSelectRemovableDriveDlg",
            [](QDialog& D) {
                PressKey(D, Qt::Key_Down, "GridSelectRemovableDrive");
                Click(D, "cxButtonOk");
            }},
           ForArrival}},
         false,
         [](F& T, TGpxEvent Event) {
             EXPECT_EQ(QFileInfo::exists(T.cardFile("walk.gpx")), Event != TGpxEvent::DeviceGoes);
             EXPECT_FALSE(QFileInfo::exists(T.stickFile("walk.gpx")));
             if (Event == TGpxEvent::CardArrives) {
                 EXPECT_EQ(T.currentLetter(), QChar('G'));
             }
         }},
        // The card the confirmation named goes once it is confirmed: the user is told.
        {"InstallConfirmedForACardThatGoes",
         walkAndCard,
         selectWalk,
         [](F& T) { T.gpx().InstallGpxFiles(rtAuto); },
         {{{"FormConfirmInstallation", answerThenCardGoes(chooseCard), true}}, told},
         false,
         [](F& T, TGpxEvent) {
             EXPECT_FALSE(QFileInfo::exists(T.stickFile("walk.gpx")));
             EXPECT_TRUE(T.Closed.isEmpty());
         }},
        // The card whose file is to be deleted goes once the deletion is confirmed: the user is told.
        {"DeleteFromACardThatGoes",
         [](F& T) {
             T.card();
             T.writeCardFile();
         },
         [](F& T) { T.selectFile(*T.Frame, "card.gpx", aoPCStorageCard); },
         [](F& T) { T.gpx().DeleteGpxFiles(rtSDCard); },
         {{{"FormCallBack", answerThenCardGoes(click("btnYes")), true}}, told},
         false,
         [](F& T, TGpxEvent) { EXPECT_TRUE(T.Closed.isEmpty()); }},
    };
    return cases;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Dialogs, MainGpxDialogEvents,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(GpxRequestCases().size())),
                                            ::testing::Values(TGpxEvent::CardArrives, TGpxEvent::DeviceGoes,
                                                              TGpxEvent::JobEnds)),
                         [](const ::testing::TestParamInfo<std::tuple<int, TGpxEvent>>& Info) {
                             return std::string(GpxRequestCases()[static_cast<size_t>(std::get<0>(Info.param))].Name) +
                                    GpxEventName(std::get<1>(Info.param));
                         });
