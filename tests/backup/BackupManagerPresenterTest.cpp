#include "EventWait.h"
#include "backup/UBackupManagerPresenter.h"
#include "backup/UBackupSet.h"
#include "backup/URegistryBackupSets.h"
#include "device/DeviceFixture.h"
#include "device/FakeStateSubject.h"
#include "device/SignedDevice.h"
#include "device/drives/URemovableDriveFileOperation.h"
#include "foundation/UGuiInterfaces.h"
#include "foundation/ULanguage.h"
#include "platform/UKeepAwake.h"
#include "platform/UPaths.h"
#include "platform/UUiBridge.h"
#include "support/CopyLatch.h"
#include "support/LogCapture.h"
#include "support/MockBackupManager.h"
#include "support/MockInhibitBus.h"
#include "support/ScriptedModalRunner.h"
#include "support/TestEnvironment.h"
#include "ui/dialogs/FMessageForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

namespace {

// The wizard's progress page: records what reaches it; may ask to stop or run a step on a report.
class TRecordingPage : public IProgress, public IProgressInfo {
public:
    void SetProgress(uint8_t, bool& Aborted) override {
        ++Reports;
        if (OnReport)
            OnReport();
        Aborted = Abort;
    }
    void NextPartition() override {}
    void SetInfoText(const QString& Text, bool) override {
        Info = Text;
        Infos << Text;
    }
    QString GetInfoText() const override { return Info; }
    void SetErrorText(const QString& Text) override { Errors << Text; }

    int Reports = 0;
    bool Abort = false;
    std::function<void()> OnReport;
    QString Info;
    QStringList Infos;
    QStringList Errors;
};

// A wizard form: a GMock view that owns its progress page and, like the real forms, reports its
// destruction to the presenter.
class TFakeWizard : public TMockViewBackupManager, public IView {
public:
    TFakeWizard(TBackupMode Mode, bool* Destroyed) : FMode(Mode), FDestroyed(Destroyed) {
        ON_CALL(*this, SetPresenter(_)).WillByDefault([this](IPresenterBackupManager* p) { Presenter = p; });
    }
    ~TFakeWizard() override {
        if (FDestroyed)
            *FDestroyed = true;
        if (Presenter) {
            if (FMode == TBackupMode::bmBackup)
                Presenter->BackupWizardFinished();
            else if (FMode == TBackupMode::bmRestore)
                Presenter->RestoreWizardFinished();
            else
                Presenter->DeleteBackupSetsWizardFinished();
        }
    }
    QWidget* GetClientArea() override { return nullptr; }
    void Show(QWidget*) override {
        if (ShowScript)
            ShowScript();
    }

    IPresenterBackupManager* Presenter = nullptr;
    std::function<void()> ShowScript;
    TRecordingPage Page;

private:
    TBackupMode FMode;
    bool* FDestroyed;
};

// The device's file interface; reading a file whose name ends in the shared text fails (30).
class TFlakyFileOperation : public TRemovableDriveFileOperation {
public:
    explicit TFlakyFileOperation(std::shared_ptr<const QString> FailRead) : FFailRead(std::move(FailRead)) {}
    int ReadFile(const QString& Name, std::unique_ptr<QIODevice>& Stream, IProgress* Progress) override {
        if (!FFailRead->isEmpty() && Name.endsWith(*FFailRead))
            return 30;
        return TRemovableDriveFileOperation::ReadFile(Name, Stream, Progress);
    }

private:
    std::shared_ptr<const QString> FFailRead;
};

// The device as the subject hands it out, and the latest event a test sets.
class TEventSubject : public TFakeStateSubject {
public:
    TEventTypes GetLatestEvent(QChar& Drive) const override {
        Drive = ' ';
        return Latest;
    }
    void AttachObserver(IObserver* Observer) override { Observers << Observer; }
    void DetachObserver(IObserver* Observer) override { Observers.removeAll(Observer); }
    TEventTypes Latest = etUnknown;
    QList<IObserver*> Observers;
};

class BackupManagerPresenterTest : public DeviceFixture {
protected:
    TempFolder FPC;
    ScopedEnv FReg{"TREKORA_REGISTRY_DIR", FPC.file("reg")};
    TEventSubject FSubject;
    TMockInhibitBus* FBus = nullptr;
    TFakeWizard* FWizard = nullptr;
    bool FWizardDestroyed = false;
    // Reads of the device's file whose name ends so fail.
    std::shared_ptr<QString> FFailRead = std::make_shared<QString>();
    std::shared_ptr<TBackupManagerPresenter> FPresenter;
    QString FSerial;

    void SetUp() override {
        DeviceFixture::SetUp();
        // The device's files are reached for real.
        TRemovableDrives::Instance().DriveServices()->SetOperationsFactory(
            [this](TRemovableDrive&, TMediumTypeLocation) {
                TDriveOperations result;
                result.DriveInstallation = std::make_unique<TRecordingOperations>(Calls);
                result.DriveFileOperation = std::make_unique<TFlakyFileOperation>(FFailRead);
                return result;
            });
        QDir().mkpath(FPC.file("reg"));
        QByteArray keys;
        for (const char* key : {"String_Backup_Manager_Backup_Successful",
                                "String_Backup_Manager_Backup_Canceled",
                                "String_Backup_Manager_Restore_Successful",
                                "String_Backup_Manager_Restore_Canceled",
                                "String_Backup_Manager_Delete_Backup_Sets_Delete_Successful",
                                "String_Backup_Manager_Delete_Backup_Sets_Canceled",
                                "String_Backup_Manager_Backup_Busy",
                                "String_Backup_Manager_Restore_Busy",
                                "String_Backup_Manager_Delete_Backup_Sets_Busy",
                                "String_Backup_Manager_Visible",
                                "String_Backup_Manager_Backup_Interrupted_Caption",
                                "String_Backup_Manager_Backup_Interrupted_Text",
                                "String_Backup_Manager_Restore_Interrupted_Caption",
                                "String_Backup_Manager_Restore_Interrupted_Text",
                                "String_Windows_Error_2",
                                "String_Windows_Error_3",
                                "String_Windows_Error_5",
                                "String_Windows_Error_112",
                                "String_Windows_Error_31",
                                "String_Windows_Error_19",
                                "String_Windows_Error_21",
                                "String_Windows_Error_29",
                                "String_Windows_Error_30",
                                "String_Windows_Error_33",
                                "String_Windows_Error_1392",
                                "String_Backup_Manager_Backup_Stopping_Text",
                                "String_Backup_Manager_Leftover_Removing_Text",
                                "String_Backup_Manager_Leftover_Removed_Text",
                                "FormBackupDeviceWizard"})
            keys += QByteArray(key) + "\t" + key + "\n";
        keys += "String_Windows_Error_Generic\tGeneric %s\n";
        keys += "String_Backup_Manager_Restore_Not_Written_Text\tNot written: %s\n";
        keys += "String_Backup_Manager_Backup_Interrupted_Left_Text\tLeft: %s\n";
        keys += "String_Backup_Manager_Leftover_Left_Text\tLeft by the last run: %s\n";
        keys += "String_Backup_Manager_Incomplete_Backup_Left\tLeft in %s\n";
        keys += "String_Backup_Manager_Backup_Not_Stored\tNot stored: %s\n";
        keys += "String_Backup_Manager_Restore_Stopped_At_End_Text\tRestore of %s onto %s stopped at the end\n";
        keys += "FormatString_Kilobytes\t%s KB\nFormatString_Megabytes\t%s MB\n";
        keys += "String_Backup_Manager_Backup_Progress_Text\t%1/%2\n";
        keys += "String_Backup_Manager_Remove_Incomplete_Backup_Progress_Text\t%1/%2\n";
        keys += "String_Backup_Manager_Restore_Progress_Text\t%1/%2\n";
        keys += "String_Backup_Manager_Delete_Backup_Sets_Delete_Progress_Text\t%1/%2\n";
        TLanguage::Instance()->Init(FPC.write("lang.res", keys));

        FSubject.HeldDevice = connectedDevice();
        ASSERT_TRUE(FSubject.HeldDevice);
        FSerial = FSubject.HeldDevice->GetSerialNumber();
        Drives.folder().write("flash/Maps/x.map", "map");
        Drives.folder().write("flash/Maps/y.map", "y");
        makePresenter();
    }
    void TearDown() override {
        FPresenter.reset();
        TCopyFilesThread::SetFileHook({});
        TCopyFilesThread::SetGoneHook({});
        DeviceFixture::TearDown();
    }

    // The presenter over the subject, with a keep-awake bus of its own.
    void makePresenter() {
        auto bus = std::make_unique<NiceMock<TMockInhibitBus>>();
        FBus = bus.get();
        ON_CALL(*FBus, inhibitSleep(_, _)).WillByDefault(Return(-1));
        ON_CALL(*FBus, inhibitScreenSaver(_, _)).WillByDefault(Return(std::optional<quint32>(7)));
        FPresenter = std::make_shared<TBackupManagerPresenter>(
            &FSubject, TRemovableDrives::Instance(),
            [this](TBackupMode mode, QWidget*) {
                auto wizard = std::make_unique<NiceMock<TFakeWizard>>(mode, &FWizardDestroyed);
                FWizard = wizard.get();
                if (FPrepare)
                    FPrepare(*wizard);
                TBackupWizardForm form;
                form.View = wizard.get();
                form.Form = std::move(wizard);
                return form;
            },
            std::move(bus));
    }

    // Serves the user-interface thread until the presenter has no work left.
    bool waitIdle() {
        return UiBridge::waitFor(
            [this] {
                QCoreApplication::processEvents();
                QString busy;
                FPresenter->IsCloseOK(busy);
                return busy != "String_Backup_Manager_Backup_Busy" && busy != "String_Backup_Manager_Restore_Busy" &&
                       busy != "String_Backup_Manager_Delete_Backup_Sets_Busy";
            },
            TestPatience);
    }

    // Opens the wizard of Mode; Prepare sets the wizard up before it is filled and shown.
    void show(TBackupMode Mode, std::function<void(TFakeWizard&)> Prepare) {
        FPresenter->SetBackupMode(Mode);
        FPresenter->SetProductName("Outdoor 5");
        FPresenter->SetProductID("P5");
        FPresenter->SetBackupDirectory(FPC.path());
        FWizardDestroyed = false;
        FPrepare = std::move(Prepare);
        FPresenter->Show(nullptr);
    }

    // Starts a backup from the wizard's own data and page, as the backup wizard does.
    static void startBackup(TFakeWizard& Wizard, TDODeviceBackup& Data) {
        Wizard.Presenter->ExecuteDeviceBackup(&Data, &Wizard.Page, &Wizard.Page);
    }

    // Keeps the store the wizard is given for a restore in Sets.
    static void keepRestoreSets(TFakeWizard& Wizard, std::shared_ptr<IBackupSetIterator>& Sets) {
        ON_CALL(Wizard, PopulateRestoreSettings(_)).WillByDefault([&Sets](const TDODeviceRestore& data) {
            Sets = data.AvailableBackupSets;
        });
    }

    // Starts a backup into the PC folder, or a restore of the first of Sets, through Wizard's page;
    // with Card, of that card as well.
    void startWork(TBackupMode Mode, TFakeWizard& Wizard, const std::shared_ptr<IBackupSetIterator>& Sets,
                   TRemovableDrive* Card = nullptr) {
        if (Mode == TBackupMode::bmBackup) {
            TDODeviceBackup data;
            data.TargetFolder = FPC.path();
            data.BackupSDCard = Card != nullptr;
            data.ChosenSDCard = Card;
            startBackup(Wizard, data);
        } else {
            TDODeviceRestore data;
            data.ChosenBackupSet = Sets ? Sets->First() : nullptr;
            data.RestoreSDCard = Card != nullptr;
            data.ChosenSDCard = Card;
            FPresenter->ExecuteDeviceRestore(&data, &Wizard.Page, &Wizard.Page);
        }
    }

    // Backs up through the wizard; at the copy's first report the device goes (its removal reaches
    // the presenter, and with Unplugged its drive is gone too). Answers once the wizard was closed by
    // force; it is told of no end.
    void backUpLosingTheDevice(bool Unplugged) {
        bool closed = false;
        show(TBackupMode::bmBackup, [&](TFakeWizard& wizard) {
            // The form closes; Show returns and frees it.
            EXPECT_CALL(wizard, CloseWizard(true)).WillOnce([&] { closed = true; });
            EXPECT_CALL(wizard, NotifyBackupFinished()).Times(0);
            wizard.Page.OnReport = [&, Unplugged] {
                if (wizard.Page.Reports != 1)
                    return;
                if (Unplugged) {
                    Drives.unplug("flash");
                    Volumes::rescan();
                }
                FSubject.Latest = etMassStoragePNDRemoved;
                FPresenter->UpdateObserver();
            };
            wizard.ShowScript = [&] {
                TDODeviceBackup data;
                data.TargetFolder = FPC.path();
                startBackup(wizard, data);
                ASSERT_TRUE(waitForEvent(closed));
            };
        });
    }

    [[nodiscard]] int setCount() const { return TRegistryBackupSets(FSerial).Count(); }
    [[nodiscard]] bool backupFolderEmpty() const {
        return QDir(FPC.file("Backup/" + FSerial)).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    std::function<void(TFakeWizard&)> FPrepare;
};

// The next message the user is shown: its heading and text, once it has been closed with OK.
struct TShownMessage {
    QString Heading;
    QString Text;
    bool Shown = false;
};
// The message that stands for work running without its wizard: how it read when it came (while the
// work still ran: OK disabled), and how it read when the work had ended, once closed with OK.
struct TRemovalShown {
    QString RunningText;
    bool RunningOkEnabled = true;
    bool WorkRanWhenShown = false;
    TShownMessage Final;
};
// OnShown runs as the message comes (the test may let the work go on from there).
void expectRemovalMessage(TScriptedModalRunner& Runner, TRemovalShown& Shown, TBackupManagerPresenter*& Presenter,
                          std::function<void()> OnShown = {}) {
    Runner.Expect("MessageForm", [&Shown, &Presenter, OnShown](QDialog& d) {
        auto& form = dynamic_cast<TMessageForm&>(d);
        QString busy;
        Shown.WorkRanWhenShown = Presenter && !Presenter->IsCloseOK(busy);
        Shown.RunningText = form.PlainText();
        Shown.RunningOkEnabled = form.cxButtonOK->isEnabled();
        if (OnShown)
            OnShown();
        // The message stays up, with its OK, until the work has ended.
        EXPECT_TRUE(waitForWorkMessageEnd(form));
        Shown.Final = {form.cxLabelHeading->text(), form.PlainText(), true};
        ModalScript::Click(d, "cxButtonOK");
    });
}

void expectMessage(TScriptedModalRunner& Runner, TShownMessage& Message) {
    Runner.Expect("MessageForm", [&Message](QDialog& d) {
        auto& form = dynamic_cast<TMessageForm&>(d);
        Message = {form.cxLabelHeading->text(), form.PlainText(), true};
        ModalScript::Click(d, "cxButtonOK");
    });
}

TEST_F(BackupManagerPresenterTest, ObservesTheSubjectForItsWholeLife) {
    EXPECT_EQ(FSubject.Observers.size(), 1);
    FPresenter.reset();
    EXPECT_TRUE(FSubject.Observers.isEmpty());
}

TEST_F(BackupManagerPresenterTest, ErrorTextsFollowTheTable) {
    const std::pair<int, QString> table[] = {
        {2, "String_Windows_Error_2"},       {3, "String_Windows_Error_3"},    {5, "String_Windows_Error_5"},
        {8, "String_Windows_Error_112"},     {14, "String_Windows_Error_112"}, {39, "String_Windows_Error_112"},
        {112, "String_Windows_Error_112"},   {15, "String_Windows_Error_31"},  {20, "String_Windows_Error_31"},
        {55, "String_Windows_Error_31"},     {19, "String_Windows_Error_19"},  {21, "String_Windows_Error_21"},
        {29, "String_Windows_Error_29"},     {30, "String_Windows_Error_30"},  {32, "String_Windows_Error_33"},
        {1392, "String_Windows_Error_1392"}, {1460, "Generic 1460"},           {31, "Generic 31"},
    };
    for (const auto& [code, expected] : table)
        EXPECT_EQ(TBackupManagerPresenter::GetWindowsErrorText(code), expected) << code;
    EXPECT_EQ(TBackupManagerPresenter::ErrorTextWithFileName(112, "/m/x.map"),
              "String_Windows_Error_112\r\n(/m/x.map)");
    EXPECT_EQ(TBackupManagerPresenter::ErrorTextWithFileName(112, ""), "String_Windows_Error_112");
}

// A backup run from the wizard: the set is complete, records no card when none was chosen, and the
// presenter's own keep-awake request is held exactly while the work runs.
TEST_F(BackupManagerPresenterTest, BackupFromTheWizard) {
    QString busy;
    bool heldDuring = false;
    QString reportedPath;
    FPresenter->SetOnDefaultBackupPathChanged([&](IPresenterBackupManager* sender, const QString& path) {
        EXPECT_EQ(sender, FPresenter.get());
        reportedPath = path;
    });
    EXPECT_CALL(*FBus, inhibitScreenSaver(_, _)).Times(1);
    EXPECT_CALL(*FBus, uninhibitScreenSaver(7)).Times(1);
    show(TBackupMode::bmBackup, [&](TFakeWizard& wizard) {
        EXPECT_CALL(wizard, PopulateBackupSettings(_)).WillOnce([&](const TDODeviceBackup& data) {
            EXPECT_TRUE(data.Description.startsWith("Outdoor 5, "));
            EXPECT_EQ(data.TargetFolder, FPC.path());
            // The card of the fixture holds no "Version.DLL": it is no prepared card.
            EXPECT_TRUE(data.AvailableSDCards.isEmpty());
            EXPECT_FALSE(data.BackupSDCard);
        });
        EXPECT_CALL(wizard, NotifyBackupFinished()).Times(1);
        wizard.ShowScript = [&] {
            EXPECT_FALSE(FPresenter->IsCloseOK(busy));
            EXPECT_EQ(busy, "String_Backup_Manager_Visible");
            TDODeviceBackup data;
            data.TargetFolder = FPC.path();
            data.Description = "mine";
            // The option is on but no card was chosen.
            data.BackupSDCard = true;
            startBackup(wizard, data);
            heldDuring = FPresenter->KeepAwakeHeld();
            EXPECT_FALSE(FPresenter->IsCloseOK(busy));
            EXPECT_EQ(busy, "String_Backup_Manager_Backup_Busy");
            EXPECT_EQ(FPresenter->ExitView(false), 170);
            ASSERT_TRUE(waitIdle());
            EXPECT_EQ(wizard.Page.Info, "String_Backup_Manager_Backup_Successful");
            EXPECT_TRUE(wizard.Page.Errors.isEmpty());
        };
    });
    EXPECT_TRUE(heldDuring);
    EXPECT_FALSE(FPresenter->KeepAwakeHeld());
    EXPECT_FALSE(TKeepAwake::instance().isHeld());
    EXPECT_TRUE(FWizardDestroyed);
    EXPECT_EQ(reportedPath, FPC.path());
    EXPECT_TRUE(FPresenter->IsCloseOK(busy));
    EXPECT_TRUE(busy.isEmpty());

    TRegistryBackupSets store(FSerial);
    ASSERT_EQ(store.Count(), 1);
    TBackupSet* set = store.First();
    EXPECT_FALSE(set->IsIncomplete());
    EXPECT_EQ(set->Description(), "mine");
    EXPECT_EQ(set->ProductID(), "P5");
    EXPECT_FALSE(set->IncludesSDCard());
    EXPECT_EQ(set->SizeSDCard(), 0);
    EXPECT_TRUE(QFileInfo::exists(set->PathFlash() + "Maps/x.map"));
}

// Files that came onto the device while it was connected count: the progress texts of a backup and
// of its restore total the device's figures as they are when the backup starts, not as they were
// read when the device was connected.
TEST_F(BackupManagerPresenterTest, ProgressTextsTotalTheCurrentFigures) {
    // The flash's free space follows its files; its figures are read as at the connection.
    Drives.folder().write("flash.ini", "Letter=E\nCapacity=100M\nUsb=mirt\n");
    FSubject.HeldDevice->UpdateDiskSpaces();
    Drives.folder().write("flash/Maps/added.big", QByteArray(3 << 20, 'a'));
    const QString flash = Drives.root("flash");
    const QString total = "/" + FormatByteSizeDecimals(TDevice::GetTotalSpace(flash) - TDevice::GetDiskSpace(flash), 2);
    for (const TBackupMode mode : {TBackupMode::bmBackup, TBackupMode::bmRestore}) {
        SCOPED_TRACE(mode == TBackupMode::bmBackup ? "backup" : "restore");
        std::shared_ptr<IBackupSetIterator> sets;
        QStringList texts;
        show(mode, [&](TFakeWizard& wizard) {
            keepRestoreSets(wizard, sets);
            wizard.ShowScript = [&] {
                startWork(mode, wizard, sets);
                ASSERT_TRUE(waitIdle());
                EXPECT_TRUE(wizard.Page.Errors.isEmpty()) << wizard.Page.Errors.join(" ").toStdString();
                texts = wizard.Page.Infos.filter("/");
            };
        });
        ASSERT_FALSE(texts.isEmpty());
        for (const QString& text : texts)
            EXPECT_TRUE(text.endsWith(total)) << text.toStdString() << " of " << total.toStdString();
    }
}

// Two backups within one minute get two sets and two folders.
TEST_F(BackupManagerPresenterTest, BackupsWithinOneMinuteDoNotShareASet) {
    for (int i = 0; i < 2; ++i)
        show(TBackupMode::bmBackup, [&](TFakeWizard& wizard) {
            wizard.ShowScript = [&] {
                TDODeviceBackup data;
                data.TargetFolder = FPC.path();
                startBackup(wizard, data);
                ASSERT_TRUE(waitIdle());
            };
        });
    TRegistryBackupSets store(FSerial);
    ASSERT_EQ(store.Count(), 2);
    TBackupSet* first = store.First();
    TBackupSet* second = store.Next();
    EXPECT_NE(first->PathFlash(), second->PathFlash());
    EXPECT_TRUE(QFileInfo::exists(first->PathFlash() + "Maps/x.map"));
    EXPECT_TRUE(QFileInfo::exists(second->PathFlash() + "Maps/x.map"));
}

// A cancelled backup: its set and folders are removed, the backup stays busy until then, and the
// wizard is told to forget the cancel once the removal has gathered its files.
TEST_F(BackupManagerPresenterTest, CancelledBackupIsRemoved) {
    QStringList order;
    QString busyDuringRemoval;
    show(TBackupMode::bmBackup, [&](TFakeWizard& wizard) {
        wizard.Page.Abort = true;
        EXPECT_CALL(wizard, ResetAbortedState()).WillOnce([&] {
            order << "reset";
            EXPECT_FALSE(FPresenter->IsCloseOK(busyDuringRemoval));
            wizard.Page.Abort = false;
        });
        EXPECT_CALL(wizard, NotifyBackupFinished()).WillOnce([&] {
            order << "finished";
            EXPECT_TRUE(FPresenter->KeepAwakeHeld());
        });
        wizard.ShowScript = [&] {
            TDODeviceBackup data;
            data.TargetFolder = FPC.path();
            startBackup(wizard, data);
            ASSERT_TRUE(waitIdle());
            EXPECT_EQ(wizard.Page.Errors.value(0), "Generic 9000");
            EXPECT_EQ(wizard.Page.Errors.last(), "String_Backup_Manager_Backup_Canceled");
        };
    });
    EXPECT_EQ(order, QStringList({"reset", "finished"}));
    EXPECT_EQ(busyDuringRemoval, "String_Backup_Manager_Backup_Busy");
    EXPECT_EQ(setCount(), 0);
    EXPECT_TRUE(backupFolderEmpty());
    EXPECT_FALSE(FPresenter->KeepAwakeHeld());
}

// A backup that fails on a file: once its set is removed, its final page still names the file
// with the error, which tells the user what failed.
TEST_F(BackupManagerPresenterTest, FailedBackupKeepsTheFileNameOnItsFinalPage) {
    *FFailRead = "Maps/y.map";
    show(TBackupMode::bmBackup, [&](TFakeWizard& wizard) {
        EXPECT_CALL(wizard, NotifyBackupFinished()).WillOnce([&] {
            EXPECT_EQ(wizard.Page.Errors.last(), "String_Windows_Error_30\r\n(" + Drives.root("flash") + "Maps/y.map)");
        });
        wizard.ShowScript = [&] {
            TDODeviceBackup data;
            data.TargetFolder = FPC.path();
            startBackup(wizard, data);
            ASSERT_TRUE(waitIdle());
        };
    });
    EXPECT_EQ(setCount(), 0);
    EXPECT_TRUE(backupFolderEmpty());
}

// The device goes while the copy runs: the wizard is closed by force and freed with its page; the
// copy's later reports and its end reach nothing that was freed.
TEST_F(BackupManagerPresenterTest, DeviceRemovedDuringBackup) {
    // The copy waits before its second file until the message has come.
    std::atomic<bool> release{false};
    TCopyFilesThread::SetFileHook([&](const TFileTransfer& File, const std::function<bool()>&) {
        if (File.SourcePath.endsWith("Maps/y.map"))
            (void)UiBridge::waitFor([&] { return release.load(); }, TestPatience);
    });
    TScriptedModalRunner runner;
    TRemovalShown shown;
    TBackupManagerPresenter* presenter = FPresenter.get();
    expectRemovalMessage(runner, shown, presenter, [&] { release = true; });
    backUpLosingTheDevice(false);
    EXPECT_TRUE(FWizardDestroyed);
    QString busy;
    EXPECT_FALSE(FPresenter->IsCloseOK(busy));
    EXPECT_EQ(busy, "String_Backup_Manager_Backup_Busy");
    EXPECT_EQ(FPresenter->ExitView(true), 995);
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(FPresenter->IsCloseOK(busy));
    EXPECT_FALSE(FPresenter->KeepAwakeHeld());
    // Everything had been copied when the device went: the message ends saying so.
    ASSERT_TRUE(waitForEvent(shown.Final.Shown));
    TCopyFilesThread::SetFileHook({});
    EXPECT_EQ(shown.Final.Text, "String_Backup_Manager_Backup_Successful");
}

// The device is unplugged while its backup copies it: the wizard is closed by force and the user
// learns at once, in one message, that the backup stopped and that its copy is being removed; the
// message shows the removal as running work (its OK waits) and, at the end, what is left: nothing,
// or the folder of what could not be deleted.
TEST_F(BackupManagerPresenterTest, BackupStoppedByAnUnplugIsToldAtOnceWithItsRemovalRunning) {
    for (const bool stuck : {false, true}) {
        SCOPED_TRACE(stuck ? "a part that cannot be deleted" : "all removed");
        // The copy waits before its second file until the message has come.
        std::atomic<bool> release{false};
        TCopyFilesThread::SetFileHook([&](const TFileTransfer& File, const std::function<bool()>&) {
            // Before the first file the set's folder stands, and the removal has not begun: the
            // card's copy folder is made no folder of the set any more, so it is not deleted.
            const qsizetype flash = File.TargetPath.lastIndexOf("/Flash/");
            if (stuck && File.SourcePath.endsWith("Maps/x.map") && flash > 0) {
                const QString set = File.TargetPath.left(flash);
                EXPECT_TRUE(QDir(set + "/SD").removeRecursively());
                QFile notOurs(set + "/SD");
                EXPECT_TRUE(notOurs.open(QIODevice::WriteOnly) && notOurs.write("not ours") == 8);
            }
            if (File.SourcePath.endsWith("Maps/y.map"))
                (void)UiBridge::waitFor([&] { return release.load(); }, TestPatience);
        });
        TScriptedModalRunner runner;
        TRemovalShown shown;
        TBackupManagerPresenter* presenter = FPresenter.get();
        QString setFolder;
        expectRemovalMessage(runner, shown, presenter, [&] {
            TRegistryBackupSets store(FSerial);
            ASSERT_NE(store.First(), nullptr);
            setFolder = Paths::excludeTrailingDelimiter(
                Paths::folderOf(Paths::excludeTrailingDelimiter(store.First()->PathFlash())));
            release = true;
        });
        backUpLosingTheDevice(true);
        EXPECT_TRUE(FWizardDestroyed);
        ASSERT_TRUE(waitIdle());
        ASSERT_TRUE(waitForEvent(shown.Final.Shown));
        TCopyFilesThread::SetFileHook({});
        EXPECT_TRUE(shown.WorkRanWhenShown) << "told only after the removal";
        EXPECT_FALSE(shown.RunningOkEnabled);
        EXPECT_TRUE(shown.RunningText.startsWith("String_Backup_Manager_Backup_Stopping_Text"))
            << shown.RunningText.toStdString();
        EXPECT_EQ(shown.Final.Heading, "String_Backup_Manager_Backup_Interrupted_Caption");
        EXPECT_EQ(shown.Final.Text,
                  stuck ? "Left: " + setFolder : QString("String_Backup_Manager_Backup_Interrupted_Text"));
        EXPECT_EQ(setCount(), 0);
        EXPECT_EQ(QFileInfo::exists(setFolder), stuck);
        QDir(FPC.file("Backup")).removeRecursively();
        // The device comes back for the next case.
        Key.plugDevice(Drives, "flash", "Letter=E\nCapacity=100M\nFree=60M\nUsb=mirt\n", "MIRT-OUTDOOR-5",
                       {{"Maps/x.map", "map"}, {"Maps/y.map", "y"}});
        Volumes::rescan();
        FSubject.HeldDevice = connectedDevice();
        ASSERT_TRUE(FSubject.HeldDevice);
        FSubject.Latest = etUnknown;
    }
}

// The device goes while a cancelled backup's set is being removed: the removal still runs to its
// end on a freed wizard's behalf, and until then the program may not close. Its wizard gone, the
// user is told that no set was kept.
TEST_F(BackupManagerPresenterTest, DeviceRemovedDuringRemovalOfAFailedBackup) {
    TScriptedModalRunner runner;
    TRemovalShown shown;
    TBackupManagerPresenter* presenter = FPresenter.get();
    expectRemovalMessage(runner, shown, presenter);
    bool closed = false;
    show(TBackupMode::bmBackup, [&](TFakeWizard& wizard) {
        wizard.Page.Abort = true;
        EXPECT_CALL(wizard, ResetAbortedState()).WillOnce([&] {
            wizard.Page.Abort = false;
            FSubject.Latest = etMassStoragePNDRemoved;
            FPresenter->UpdateObserver();
        });
        EXPECT_CALL(wizard, CloseWizard(true)).WillOnce([&] { closed = true; });
        EXPECT_CALL(wizard, NotifyBackupFinished()).Times(0);
        wizard.ShowScript = [&] {
            TDODeviceBackup data;
            data.TargetFolder = FPC.path();
            startBackup(wizard, data);
            ASSERT_TRUE(waitForEvent(closed));
        };
    });
    EXPECT_TRUE(FWizardDestroyed);
    QString busy;
    EXPECT_FALSE(FPresenter->IsCloseOK(busy));
    EXPECT_EQ(FPresenter->ExitView(false), 170);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(setCount(), 0);
    EXPECT_FALSE(FPresenter->KeepAwakeHeld());
    ASSERT_TRUE(waitForEvent(shown.Final.Shown));
    EXPECT_EQ(shown.Final.Heading, "String_Backup_Manager_Backup_Interrupted_Caption");
    EXPECT_EQ(shown.Final.Text, "String_Backup_Manager_Backup_Interrupted_Text");
}

// A backup or a restore whose card part still copies when the presenter that owns it goes (the
// program ends): while it runs the program may not close; the presenter tells the copy to stop and
// waits for its end before anything the copy uses goes (AddressSanitizer watches the card, the
// progress relay and the manager). The stopped backup's set is not removed inside the end: it stays
// marked as unfinished, and the next start removes it and tells the user before that start returns,
// without a command, leaving no work that would turn a command away. The stopped restore, which
// nobody can be shown any more, is logged.
TEST_F(BackupManagerPresenterTest, WorkStillCopyingTheCardWhenThePresenterGoesIsStoppedAndWaitedFor) {
    Drives.folder().write("card/Maps/b.map", "b");
    Volumes::rescan();
    TRemovableDrives::Instance().RefreshRemovableDrives();
    QList<TRemovableDrive*> cards;
    TRemovableDrives::Instance().GetRemovableDrives(&cards, false);
    ASSERT_EQ(cards.size(), 1);
    TRemovableDrive* card = cards.first();
    const QString cardRoot = Drives.root("card");
    ASSERT_EQ(card->GetRoot(), cardRoot);
    // A complete set with the card's copy, for the restore.
    show(TBackupMode::bmBackup, [&](TFakeWizard& wizard) {
        wizard.ShowScript = [&] {
            TDODeviceBackup data;
            data.TargetFolder = FPC.path();
            data.BackupSDCard = true;
            data.ChosenSDCard = card;
            startBackup(wizard, data);
            ASSERT_TRUE(waitIdle());
        };
    });
    ASSERT_EQ(setCount(), 1);

    for (const TBackupMode mode : {TBackupMode::bmBackup, TBackupMode::bmRestore}) {
        const bool backup = mode == TBackupMode::bmBackup;
        SCOPED_TRACE(backup ? "backup" : "restore");
        TCopyLatch latch(cardRoot);
        TLogCapture log;
        QString busy;
        std::shared_ptr<IBackupSetIterator> sets;
        show(mode, [&](TFakeWizard& wizard) {
            keepRestoreSets(wizard, sets);
            wizard.ShowScript = [&] {
                startWork(mode, wizard, sets, card);
                ASSERT_TRUE(UiBridge::waitFor(
                    [&] {
                        QCoreApplication::processEvents();
                        return latch.Reached.load();
                    },
                    TestPatience));
            };
        });
        // The wizard is gone; its work still copies the card.
        EXPECT_TRUE(FWizardDestroyed);
        EXPECT_FALSE(FPresenter->IsCloseOK(busy));
        EXPECT_EQ(busy, backup ? "String_Backup_Manager_Backup_Busy" : "String_Backup_Manager_Restore_Busy");

        sets.reset();
        FPresenter.reset();
        const bool endedFirst = latch.Left;
        // Whatever the presenter did, the copy has gone on by now (and reached nothing freed).
        EXPECT_TRUE(UiBridge::waitFor(
            [&] {
                QCoreApplication::processEvents();
                return latch.Left.load();
            },
            TestPatience));
        EXPECT_TRUE(endedFirst) << "the presenter went before its copy ended";
        EXPECT_TRUE(latch.Stopped) << "the copy was not told to stop";
        const auto setFolders = [&] {
            return QDir(FPC.file("Backup/" + FSerial)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
        };
        if (backup) {
            // The stopped backup's set is still there, marked as unfinished, with its folder.
            EXPECT_EQ(setCount(), 2);
            int unfinished = 0;
            TRegistryBackupSets left(FSerial);
            for (TBackupSet* set = left.First(); set; set = left.HasNext() ? left.Next() : nullptr)
                unfinished += set->IsIncomplete() ? 1 : 0;
            EXPECT_EQ(unfinished, 1);
            EXPECT_EQ(setFolders(), 2);

            // The next start.
            makePresenter();
            TScriptedModalRunner runner;
            TRemovalShown removal;
            TBackupManagerPresenter* presenter = FPresenter.get();
            expectRemovalMessage(runner, removal, presenter);
            FPresenter->TellWorkLeftByEarlierRun();
            EXPECT_TRUE(removal.Final.Shown) << "the start returned before the user was told";
            EXPECT_EQ(removal.Final.Text, "String_Backup_Manager_Leftover_Removed_Text");
            EXPECT_TRUE(FPresenter->IsCloseOK(busy)) << busy.toStdString();
            EXPECT_EQ(setFolders(), 1);
        }
        // Only the complete set of before is recorded.
        EXPECT_EQ(setCount(), 1);
        TRegistryBackupSets store(FSerial);
        ASSERT_NE(store.First(), nullptr);
        EXPECT_FALSE(store.First()->IsIncomplete());
        if (!backup) {
            const QStringList lines = log.Lines().filter("restore");
            EXPECT_EQ(lines.filter("may be incomplete").size(), 1) << lines.join(" | ").toStdString();
        }
        makePresenter();
    }
}

// A backup or restore whose file outlasts the way out's patience when its presenter goes (the
// program ends): the presenter lets go of it, and the worker ends on its own without waiting for
// the user-interface thread, which serves nobody any more. The next start shows no stale set: the
// stopped backup's set is removed then and the user is told so; a restore stopped so is told of as
// one that may have left the device incomplete.
TEST_F(BackupManagerPresenterTest, WorkOutlastingThePatienceIsLetGoAndPutRightAtTheNextStart) {
    for (const TBackupMode mode : {TBackupMode::bmBackup, TBackupMode::bmRestore}) {
        const bool backup = mode == TBackupMode::bmBackup;
        SCOPED_TRACE(backup ? "backup" : "restore");
        if (!backup) {
            show(TBackupMode::bmBackup, [&](TFakeWizard& wizard) {
                wizard.ShowScript = [&] {
                    TDODeviceBackup data;
                    data.TargetFolder = FPC.path();
                    startBackup(wizard, data);
                    ASSERT_TRUE(waitIdle());
                };
            });
            ASSERT_EQ(setCount(), 1);
            ASSERT_FALSE(TRegistryBackupSets(FSerial).First()->IsIncomplete());
        }
        // The file is held (a slow disk, a large map) until the test lets it go.
        std::atomic<bool> reached{false};
        std::atomic<bool> release{false};
        TCopyFilesThread::SetFileHook([&](const TFileTransfer& File, const std::function<bool()>&) {
            if (!File.SourcePath.endsWith("Maps/y.map"))
                return;
            reached = true;
            (void)UiBridge::waitFor([&] { return release.load(); }, TestPatience);
        });
        std::shared_ptr<IBackupSetIterator> sets;
        show(mode, [&](TFakeWizard& wizard) {
            keepRestoreSets(wizard, sets);
            wizard.ShowScript = [&] {
                startWork(mode, wizard, sets);
                ASSERT_TRUE(UiBridge::waitFor(
                    [&] {
                        QCoreApplication::processEvents();
                        return reached.load();
                    },
                    TestPatience));
            };
        });
        ASSERT_TRUE(reached);
        sets.reset();
        std::atomic<bool> gone{false};
        TCopyFilesThread::SetGoneHook([&] { gone = true; });
        FPresenter->SetEndOfWorkPatience(std::chrono::milliseconds(0));
        TLogCapture log;
        FPresenter.reset();
        // Nothing serves the user-interface thread from here on: this thread only waits, elsewhere,
        // for the worker to be over.
        release = true;
        bool workerEnded = false;
        std::thread([&] { workerEnded = UiBridge::waitFor([&] { return gone.load(); }, TestPatience); }).join();
        TCopyFilesThread::SetFileHook({});
        TCopyFilesThread::SetGoneHook({});
        EXPECT_TRUE(workerEnded) << "the worker waits for a thread that serves nobody";

        // The next start.
        makePresenter();
        TScriptedModalRunner runner;
        TRemovalShown removal;
        TShownMessage restoreMessage;
        TBackupManagerPresenter* presenter = FPresenter.get();
        if (backup)
            expectRemovalMessage(runner, removal, presenter);
        else
            expectMessage(runner, restoreMessage);
        FPresenter->TellWorkLeftByEarlierRun();
        ASSERT_TRUE(waitIdle());
        TRegistryBackupSets store(FSerial);
        for (TBackupSet* set = store.First(); set; set = store.HasNext() ? store.Next() : nullptr)
            EXPECT_FALSE(set->IsIncomplete()) << "a stale set is left for the wizards to show";
        if (backup) {
            ASSERT_TRUE(waitForEvent(removal.Final.Shown));
            EXPECT_EQ(removal.Final.Heading, "String_Backup_Manager_Backup_Interrupted_Caption");
            EXPECT_EQ(removal.Final.Text, "String_Backup_Manager_Leftover_Removed_Text");
            EXPECT_EQ(setCount(), 0);
            EXPECT_TRUE(backupFolderEmpty());
        } else {
            EXPECT_TRUE(restoreMessage.Shown);
            EXPECT_EQ(restoreMessage.Heading, "String_Backup_Manager_Restore_Interrupted_Caption");
            EXPECT_TRUE(restoreMessage.Text.startsWith("Restore of ")) << restoreMessage.Text.toStdString();
            EXPECT_TRUE(restoreMessage.Text.contains(FSerial));
            EXPECT_EQ(setCount(), 1);
        }
        // Told once: a later start has nothing to tell.
        FPresenter->TellWorkLeftByEarlierRun();
        EXPECT_TRUE(waitIdle());
    }
}

// Every file is copied, but the record of the backup's completion cannot be written (here the
// settings folder's lock cannot be taken, as a full disk or a read-only folder refuses it): the
// backup is told as failed with the reason, never as successful, and is removed like any failed
// backup. At the next start the record the hive kept, still saying "incomplete", is no evidence of
// an unfinished backup: nothing is removed and nothing is said.
TEST_F(BackupManagerPresenterTest, ACompletionThatCannotBeStoredIsToldAsAFailure) {
    const QString lock = FPC.file("reg/.HKCU.reg.lock");
    TCopyFilesThread::SetFileHook([&](const TFileTransfer& File, const std::function<bool()>&) {
        if (File.SourcePath.endsWith("Maps/y.map")) {
            QFile::remove(lock);
            EXPECT_TRUE(QDir().mkpath(lock));
        }
    });
    show(TBackupMode::bmBackup, [&](TFakeWizard& wizard) {
        EXPECT_CALL(wizard, NotifyBackupFinished()).Times(1);
        wizard.ShowScript = [&] {
            TDODeviceBackup data;
            data.TargetFolder = FPC.path();
            startBackup(wizard, data);
            ASSERT_TRUE(waitIdle());
            EXPECT_NE(wizard.Page.Info, "String_Backup_Manager_Backup_Successful");
            ASSERT_FALSE(wizard.Page.Errors.isEmpty());
            EXPECT_TRUE(wizard.Page.Errors.last().startsWith("Not stored: "))
                << wizard.Page.Errors.last().toStdString();
            EXPECT_TRUE(wizard.Page.Errors.last().contains("registry")) << wizard.Page.Errors.last().toStdString();
        };
    });
    TCopyFilesThread::SetFileHook({});
    EXPECT_TRUE(backupFolderEmpty());
    ASSERT_TRUE(QDir(lock).removeRecursively());
    const auto noneListedComplete = [this] {
        TRegistryBackupSets store(FSerial);
        for (TBackupSet* set = store.First(); set; set = store.HasNext() ? store.Next() : nullptr)
            if (!set->IsIncomplete())
                return false;
        return true;
    };
    EXPECT_TRUE(noneListedComplete()) << "a backup told as failed is listed complete";
    // The next start: no message (the runner expects none), no work.
    TScriptedModalRunner runner;
    FPresenter->TellWorkLeftByEarlierRun();
    QString busy;
    EXPECT_TRUE(FPresenter->IsCloseOK(busy)) << busy.toStdString();
    EXPECT_TRUE(noneListedComplete());
}

class BackupManagerPresenterRestoreTest : public BackupManagerPresenterTest {
protected:
    void SetUp() override {
        BackupManagerPresenterTest::SetUp();
        show(TBackupMode::bmBackup, [&](TFakeWizard& wizard) {
            wizard.ShowScript = [&] {
                TDODeviceBackup data;
                data.TargetFolder = FPC.path();
                startBackup(wizard, data);
                ASSERT_TRUE(waitIdle());
            };
        });
        Drives.folder().write("flash/Maps/x.map", "changed");
    }

    // Restores the one set; Prepare may change it or the page first. Answers whether
    // OnDeviceRestoreFinished fired.
    bool restore(const std::function<void(TBackupSet&, TFakeWizard&)>& Prepare, QString* Shown = nullptr) {
        int fired = 0;
        FPresenter->SetOnDeviceRestoreFinished([&](IPresenterBackupManager* sender) {
            EXPECT_EQ(sender, FPresenter.get());
            ++fired;
        });
        show(TBackupMode::bmRestore, [&](TFakeWizard& wizard) {
            EXPECT_CALL(wizard, PopulateRestoreSettings(_)).WillOnce([&](const TDODeviceRestore& data) {
                ASSERT_TRUE(data.AvailableBackupSets);
                TBackupSet* set = data.AvailableBackupSets->First();
                ASSERT_NE(set, nullptr);
                wizard.ShowScript = [&, set] {
                    Prepare(*set, wizard);
                    TDODeviceRestore request;
                    request.ChosenBackupSet = set;
                    EXPECT_CALL(wizard, NotifyRestoreFinished()).Times(1);
                    FPresenter->ExecuteDeviceRestore(&request, &wizard.Page, &wizard.Page);
                    QString busy;
                    EXPECT_EQ(FPresenter->ExitView(false), 170);
                    EXPECT_FALSE(FPresenter->IsCloseOK(busy));
                    EXPECT_EQ(busy, "String_Backup_Manager_Restore_Busy");
                    ASSERT_TRUE(waitIdle());
                    if (Shown)
                        *Shown = wizard.Page.Errors.isEmpty() ? wizard.Page.Info : wizard.Page.Errors.last();
                };
            });
        });
        return fired == 1;
    }
};

TEST_F(BackupManagerPresenterRestoreTest, RestoreEndsAndTellsTheMainPresenterWhenTheDeviceChanged) {
    QString shown;
    EXPECT_TRUE(restore([](TBackupSet&, TFakeWizard&) {}, &shown));
    EXPECT_EQ(shown, "String_Backup_Manager_Restore_Successful");
    QFile file(Drives.root("flash") + "Maps/x.map");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "map");
    // Cancelled after it wrote: the device changed, so the main presenter hears of it.
    EXPECT_TRUE(restore([](TBackupSet&, TFakeWizard& wizard) { wizard.Page.Abort = true; }, &shown));
    EXPECT_EQ(shown, "String_Backup_Manager_Restore_Canceled");
    // Stopped by its checks before anything was written: not a word.
    EXPECT_FALSE(restore([](TBackupSet& set, TFakeWizard&) { set.SetPathFlash(set.PathFlash() + "gone/"); }, &shown));
    EXPECT_TRUE(shown.startsWith("String_Windows_Error_3")) << shown.toStdString();
}

// The device goes after a restore that did not finish, while its wizard still shows how it ended,
// or while the restore still runs: the wizard closes and a message says what happened. Only a
// restore that wrote to the device says that the device may now be incomplete; one refused before
// it wrote anything says why it ended and that the device is unchanged.
TEST_F(BackupManagerPresenterRestoreTest, UnplugAfterAnUnfinishedRestoreTellsWhatHappened) {
    const QString written = "String_Backup_Manager_Restore_Interrupted_Text";
    const auto missingCopy = [](TBackupSet& Set, TFakeWizard&) { Set.SetPathFlash(Set.PathFlash() + "gone/"); };
    const struct {
        const char* Name;
        std::function<void(TBackupSet&, TFakeWizard&)> Prepare;
        bool WhileItRuns;
        // Empty: the refusal's own text, "Not written: " and the error of the missing copy.
        QString Text;
    } cases[] = {
        {"cancelled after it wrote", [](TBackupSet&, TFakeWizard& Wizard) { Wizard.Page.Abort = true; }, false,
         written},
        {"refused: its copy is missing", missingCopy, false, {}},
        {"refused: its copy is missing, unplugged before its end", missingCopy, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedModalRunner runner;
        TShownMessage message;
        expectMessage(runner, message);
        QString missing;
        const auto removeDevice = [&] {
            FSubject.Latest = etMassStoragePNDRemoved;
            FPresenter->UpdateObserver();
        };
        show(TBackupMode::bmRestore, [&](TFakeWizard& wizard) {
            EXPECT_CALL(wizard, PopulateRestoreSettings(_)).WillOnce([&](const TDODeviceRestore& data) {
                TBackupSet* set = data.AvailableBackupSets->First();
                ASSERT_NE(set, nullptr);
                wizard.ShowScript = [&, set] {
                    c.Prepare(*set, wizard);
                    missing = set->PathFlash();
                    TDODeviceRestore request;
                    request.ChosenBackupSet = set;
                    EXPECT_CALL(wizard, CloseWizard(true)).Times(1);
                    FPresenter->ExecuteDeviceRestore(&request, &wizard.Page, &wizard.Page);
                    if (c.WhileItRuns)
                        removeDevice();
                    ASSERT_TRUE(waitIdle());
                    EXPECT_FALSE(wizard.Page.Errors.isEmpty());
                    if (!c.WhileItRuns)
                        removeDevice();
                };
            });
        });
        ASSERT_TRUE(waitForEvent(message.Shown));
        EXPECT_EQ(message.Heading, "String_Backup_Manager_Restore_Interrupted_Caption");
        const QString expected = !c.Text.isEmpty() ? c.Text : "Not written: String_Windows_Error_3\n(" + missing + ")";
        EXPECT_EQ(message.Text, expected);
        FSubject.Latest = etUnknown;
    }
}

TEST_F(BackupManagerPresenterRestoreTest, ForcedExitDuringRestoreAnswers995AndFreesTheWizard) {
    show(TBackupMode::bmRestore, [&](TFakeWizard& wizard) {
        EXPECT_CALL(wizard, PopulateRestoreSettings(_)).WillOnce([&](const TDODeviceRestore& data) {
            TBackupSet* set = data.AvailableBackupSets->First();
            wizard.ShowScript = [&, set] {
                TDODeviceRestore request;
                request.ChosenBackupSet = set;
                FPresenter->ExecuteDeviceRestore(&request, &wizard.Page, &wizard.Page);
            };
        });
    });
    // Show ended with a forced exit: the wizard and its store are gone, the restore runs on.
    EXPECT_TRUE(FWizardDestroyed);
    EXPECT_EQ(FPresenter->ExitView(false), 170);
    EXPECT_EQ(FPresenter->ExitView(true), 995);
    // The set the engine works on lives on with the store the manager holds; the restore completes.
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(FPresenter->ExitView(false), 0);
    QFile file(Drives.root("flash") + "Maps/x.map");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "map");
}

TEST_F(BackupManagerPresenterRestoreTest, DeleteWizardDeletesTheChosenSetsAndStaysOnDeviceRemoval) {
    show(TBackupMode::bmDelete, [&](TFakeWizard& wizard) {
        EXPECT_CALL(wizard, PopulateDeleteBackupSetsSettings(_)).WillOnce([&](const TDODeleteBackupSets& data) {
            TBackupSet* set = data.AvailableBackupSets->First();
            wizard.ShowScript = [&, set] {
                EXPECT_CALL(wizard, CloseWizard(_)).Times(0);
                FSubject.Latest = etMassStoragePNDRemoved;
                FPresenter->UpdateObserver();
                EXPECT_CALL(wizard, NotifyDeleteFinished()).Times(1);
                TDODeleteBackupSets request;
                request.ChosenBackupSets = {set};
                FPresenter->ExecuteDeleteBackupSets(&request, &wizard.Page, &wizard.Page);
                ASSERT_TRUE(waitIdle());
                EXPECT_EQ(wizard.Page.Info, "String_Backup_Manager_Delete_Backup_Sets_Delete_Successful");
            };
        });
    });
    EXPECT_EQ(setCount(), 0);
    EXPECT_TRUE(backupFolderEmpty());
}

// A request from Wizard for an operation of Mode, on the first set of the wizard's store.
void request(TBackupMode Mode, TFakeWizard& Wizard, IBackupSetIterator* Sets, const QString& Target) {
    IPresenterBackupManager& presenter = *Wizard.Presenter;
    if (Mode == TBackupMode::bmBackup) {
        TDODeviceBackup data;
        data.TargetFolder = Target;
        presenter.ExecuteDeviceBackup(&data, &Wizard.Page, &Wizard.Page);
    } else if (Mode == TBackupMode::bmRestore) {
        TDODeviceRestore data;
        data.ChosenBackupSet = Sets ? Sets->First() : nullptr;
        presenter.ExecuteDeviceRestore(&data, &Wizard.Page, &Wizard.Page);
    } else {
        TDODeleteBackupSets data;
        if (TBackupSet* set = Sets ? Sets->First() : nullptr)
            data.ChosenBackupSets = {set};
        presenter.ExecuteDeleteBackupSets(&data, &Wizard.Page, &Wizard.Page);
    }
}

// One operation at a time. While a backup, restore or deletion runs whose wizard is gone (closed
// by force when the device went, or closed by the user), a second backup, restore or deletion is
// answered at once: the running operation's busy text on the asking wizard's page and exactly one
// end event for it. The running operation still ends, showing nothing.
TEST_F(BackupManagerPresenterRestoreTest, RequestWhileAnOperationRunsIsAnswered) {
    const std::pair<TBackupMode, QString> modes[] = {
        {TBackupMode::bmBackup, "String_Backup_Manager_Backup_Busy"},
        {TBackupMode::bmRestore, "String_Backup_Manager_Restore_Busy"},
        {TBackupMode::bmDelete, "String_Backup_Manager_Delete_Backup_Sets_Busy"},
    };
    // Fills Wizard's store into Sets and counts its end events into Ends.
    auto watch = [](TFakeWizard& Wizard, std::shared_ptr<IBackupSetIterator>& Sets, int& Ends) {
        ON_CALL(Wizard, PopulateRestoreSettings(_)).WillByDefault([&](const TDODeviceRestore& data) {
            Sets = data.AvailableBackupSets;
        });
        ON_CALL(Wizard, PopulateDeleteBackupSetsSettings(_)).WillByDefault([&](const TDODeleteBackupSets& data) {
            Sets = data.AvailableBackupSets;
        });
        ON_CALL(Wizard, NotifyBackupFinished()).WillByDefault([&] { ++Ends; });
        ON_CALL(Wizard, NotifyRestoreFinished()).WillByDefault([&] { ++Ends; });
        ON_CALL(Wizard, NotifyDeleteFinished()).WillByDefault([&] { ++Ends; });
    };
    // A backup the device's going stopped is told of in a message that waits for its end.
    TScriptedModalRunner runner;
    runner.Answer("MessageForm", [](QDialog& d) {
        auto& form = dynamic_cast<TMessageForm&>(d);
        EXPECT_TRUE(waitForWorkMessageEnd(form));
        ModalScript::Click(d, "cxButtonOK");
    });
    // Plain names rather than structured bindings: the lambdas below capture them.
    for (const auto& runningMode : modes)
        for (const auto& askedMode : modes) {
            const TBackupMode running = runningMode.first;
            const QString& busyText = runningMode.second;
            const TBackupMode asked = askedMode.first;
            SCOPED_TRACE(testing::Message() << "running " << int(running) << ", asked " << int(asked));
            if (running == TBackupMode::bmDelete)
                show(TBackupMode::bmBackup, [&](TFakeWizard& wizard) {
                    wizard.ShowScript = [&] {
                        request(TBackupMode::bmBackup, wizard, nullptr, FPC.path());
                        ASSERT_TRUE(waitIdle());
                    };
                });
            const int setsBefore = setCount();
            std::shared_ptr<IBackupSetIterator> runningSets;
            int runningEnds = 0;
            show(running, [&](TFakeWizard& wizard) {
                watch(wizard, runningSets, runningEnds);
                wizard.ShowScript = [&] {
                    request(running, wizard, runningSets.get(), FPC.path());
                    // The device goes: the backup and restore wizards close by force; the delete
                    // wizard is closed by its user.
                    FSubject.Latest = etMassStoragePNDRemoved;
                    FPresenter->UpdateObserver();
                };
            });
            runningSets.reset();
            EXPECT_TRUE(FWizardDestroyed);
            EXPECT_EQ(FPresenter->ExitView(false), 170);

            std::shared_ptr<IBackupSetIterator> askedSets;
            int askedEnds = 0;
            QStringList shown;
            show(asked, [&](TFakeWizard& wizard) {
                watch(wizard, askedSets, askedEnds);
                wizard.ShowScript = [&] {
                    request(asked, wizard, askedSets.get(), FPC.path());
                    EXPECT_EQ(askedEnds, 1);
                    shown = wizard.Page.Errors;
                };
            });
            EXPECT_EQ(shown, QStringList{busyText});
            EXPECT_EQ(runningEnds, 0);
            ASSERT_TRUE(waitIdle());
            EXPECT_EQ(FPresenter->ExitView(false), 0);
            EXPECT_FALSE(FPresenter->KeepAwakeHeld());
            // The running operation did its work, the refused one none.
            const int expected = running == TBackupMode::bmBackup   ? setsBefore + 1
                                 : running == TBackupMode::bmDelete ? setsBefore - 1
                                                                    : setsBefore;
            EXPECT_EQ(setCount(), expected);
        }
}

TEST_F(BackupManagerPresenterTest, DriveEventsRefreshTheCardListOfAnOpenWizard) {
    show(TBackupMode::bmRestore, [&](TFakeWizard& wizard) {
        wizard.ShowScript = [&] {
            EXPECT_CALL(wizard, UpdateAvailableSDCards(_)).WillOnce([](const TDODeviceBackup& data) {
                // All cards for a restore, the device's own drive never.
                ASSERT_EQ(data.AvailableSDCards.size(), 1);
                EXPECT_FALSE(data.AvailableSDCards[0]->IsMassStorageDevice());
            });
            FSubject.Latest = etUSBMediumArrived;
            FPresenter->UpdateObserver();
        };
    });
    show(TBackupMode::bmBackup, [&](TFakeWizard& wizard) {
        wizard.ShowScript = [&] {
            // Only prepared cards for a backup.
            EXPECT_CALL(wizard, UpdateAvailableSDCards(_)).WillOnce([](const TDODeviceBackup& data) {
                EXPECT_TRUE(data.AvailableSDCards.isEmpty());
            });
            FSubject.Latest = etUSBMediumRemoved;
            FPresenter->UpdateObserver();
        };
    });
    // Without a wizard nothing is refreshed or called.
    FSubject.Latest = etUSBDeviceArrived;
    FPresenter->UpdateObserver();
}

} // namespace
