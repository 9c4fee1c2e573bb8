// The presenter's side of the GPX manager: the allowed actions of the frame's state reports, which
// files a move leaves out, and install, delete and move requests carried out on the real frame
// over a simulated device and card.
#include "InstallJobsFixture.h"

#include "app/requests/UMainGpxTransfers.h"
#include "gpx/frame/UTransferWindow.h"
#include "gpx/frame/frmGpxManager.h"
#include "gpx/model/UGpxFile.h"
#include "platform/UUiBridge.h"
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
    // The device with the navigation software's GPX folders, and the GPX view shown and listed.
    TFrameGpxManager& showGpx() {
        connectDevice("MQX07-0042",
                      {{"MirtIdentifiers/Product.DLL", "x"},
                       {"Navigator/Navigator.cfg", "[Paths]\r\nGPXImportPaths={InternalFlash}\\GPX;{SDCard}\\GPX\r\n"},
                       {"Navigator/Device.cfg", "[Tracking]\r\nTrackProfileBicyclePath=Tracks\r\n"},
                       {"GPX/flash.gpx", plainGpx("F")}});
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
    Volumes::rescan();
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

TEST_F(MainGpxTransfersTest, AMoveWithoutADriveListsEveryFileAndCancelEndsIt) {
    TFrameGpxManager& frame = showGpx();
    TRemovableDrives::Instance().SetCurrentDrive(nullptr);
    relist(frame);
    selectFile(frame, "flash.gpx", aoPNDFlash);
    InstallDialogs->QuestionYes = false;
    gpx().MoveSelectedGpxFiles(rtSDCard);
    EXPECT_EQ(InstallDialogs->DriveRequests, QList<bool>{false});
    EXPECT_EQ(InstallDialogs->Questions, QStringList{Text("Title_Note")});
    EXPECT_TRUE(Closed.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(subject().SubstDirInternalFlash() + "GPX/flash.gpx"));
}

// With the flash full, a move from the flash to the card needs room on the card only.
TEST_F(MainGpxTransfersTest, MovingOffAFullFlashChecksTheCardOnly) {
    TFrameGpxManager& frame = showGpx();
    plugCard("card", "F", "64M", "40M");
    TRemovableDrives::Instance().SetCurrentDrive(drive('F'));
    Drives.folder().write("flash.ini", "Letter=E\nCapacity=100M\nFree=1M\nUsb=mirt\n");
    Volumes::rescan();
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
