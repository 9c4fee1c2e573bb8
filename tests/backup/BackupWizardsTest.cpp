#include "backup/FBackupWizards.h"
#include "backup/UBackupManagerPresenter.h"
#include "backup/UBackupSet.h"
#include "backup/URegistryBackupSets.h"
#include "device/DeviceFixture.h"
#include "device/FakeStateSubject.h"
#include "device/SignedDevice.h"
#include "device/drives/URemovableDriveFileOperation.h"
#include "device/drives/URemovableDrives.h"
#include "foundation/ULanguage.h"
#include "platform/UPaths.h"
#include "platform/UUiBridge.h"
#include "platform/UVolumes.h"
#include "support/MockBackupManager.h"
#include "support/MockInhibitBus.h"
#include "support/ScriptedModalRunner.h"
#include "support/TestEnvironment.h"
#include "support/TestSync.h"
#include "ui/TranslationCheck.h"
#include "ui/dialogs/FMessageForm.h"
#include "ui/dialogs/UDriveRows.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeView>
#include <atomic>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace ModalScript;
using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

namespace {

class TEventSubject : public TFakeStateSubject {
public:
    TEventTypes GetLatestEvent(QChar& Drive) const override {
        Drive = ' ';
        return Latest;
    }
    TEventTypes Latest = etUnknown;
};

TFormBMWizard& form(QDialog& Dialog) {
    return dynamic_cast<TFormBMWizard&>(Dialog);
}

// The name of the frame shown.
QString page(QDialog& Dialog) {
    TWizardPage* current = form(Dialog).Wizard->CurrentPage();
    return current && current->ThePage() ? current->ThePage()->objectName() : QString();
}

bool nextEnabled(QDialog& Dialog) {
    return form(Dialog).ButtonNext->isEnabled();
}

// Clicks Next until the page named Last is shown (or Next is disabled); answers the pages passed.
QStringList nextUntil(QDialog& Dialog, const QString& Last) {
    QStringList pages{page(Dialog)};
    while (page(Dialog) != Last && nextEnabled(Dialog) && pages.size() < 10) {
        Click(Dialog, "ButtonNext");
        pages << page(Dialog);
    }
    return pages;
}

// Types Text into the named edit as the user would, then presses Enter there.
void typeInto(QDialog& Dialog, const QString& Edit, const QString& Text) {
    auto* edit = Child<QLineEdit>(Dialog, Edit);
    if (!edit)
        return;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, Text);
    PressKey(Dialog, Qt::Key_Return, Edit);
}

class BackupWizardsTest : public DeviceFixture {
protected:
    TempFolder FPC;
    ScopedEnv FReg{"TREKORA_REGISTRY_DIR", FPC.file("reg")};
    TEventSubject FSubject;
    std::shared_ptr<TBackupManagerPresenter> FPresenter;
    QString FSerial;

    void SetUp() override {
        DeviceFixture::SetUp();
        TRemovableDrives::Instance().DriveServices()->SetOperationsFactory(
            [this](TRemovableDrive&, TMediumTypeLocation) {
                TDriveOperations result;
                result.DriveInstallation = std::make_unique<TRecordingOperations>(Calls);
                result.DriveFileOperation = std::make_unique<TRemovableDriveFileOperation>();
                return result;
            });
        QDir().mkpath(FPC.file("reg"));
        QDir().mkpath(FPC.file("Backup"));
        LoadProgramLanguage("en");
        FSubject.HeldDevice = connectedDevice();
        ASSERT_TRUE(FSubject.HeldDevice);
        FSerial = FSubject.HeldDevice->GetSerialNumber();
        TRemovableDrives::Instance().RefreshRemovableDrives();
        Drives.folder().write("flash/Maps/x.map", "map");
        auto bus = std::make_unique<NiceMock<TMockInhibitBus>>();
        ON_CALL(*bus, inhibitSleep(_, _)).WillByDefault(Return(-1));
        FPresenter = std::make_shared<TBackupManagerPresenter>(&FSubject, TRemovableDrives::Instance(),
                                                               MakeBackupWizardFactory(&FSubject), std::move(bus));
        FPresenter->SetProductName("Outdoor 5");
        FPresenter->SetProductID("P5");
        FPresenter->SetBackupDirectory(FPC.file("Backup/"));
        FPresenter->SetOnGetProductName([](const QString& id) { return id == "P5" ? "Outdoor 5" : QString(); });
    }
    void TearDown() override {
        FPresenter.reset();
        DeviceFixture::TearDown();
    }

    // The card "card" (F) prepared for the device, and Count - 1 more prepared cards (G, H, ...).
    void prepareCards(int Count) {
        if (Count > 0)
            Drives.folder().write("card/MirtIdentifiers/Version.DLL", "1");
        for (int i = 1; i < Count; ++i)
            if (!QDir(Drives.root(QString("card%1").arg(i))).exists())
                plugVolume(Drives, QString("card%1").arg(i), QByteArray("Letter=") + char('F' + i) + "\nCapacity=32M\n",
                           {{"MirtIdentifiers/Version.DLL", "1"}, {"Maps/b.map", "b"}});
        Volumes::rescan();
        TRemovableDrives::Instance().RefreshRemovableDrives();
    }

    void show(TBackupMode Mode) {
        FPresenter->SetBackupMode(Mode);
        FPresenter->Show(nullptr);
    }

    void drivesChanged(TEventTypes Event) {
        Volumes::rescan();
        FSubject.Latest = Event;
        FPresenter->UpdateObserver();
    }

    static bool waitFinished(QDialog& Dialog) {
        return UiBridge::waitFor(
            [&] {
                QCoreApplication::processEvents();
                return form(Dialog).HasFinished();
            },
            TestPatience);
    }

    // Runs a backup with the wizard's defaults (card option as offered) and closes it with OK.
    void backUp() {
        TScriptedModalRunner runner;
        runner.Expect("FormBackupDeviceWizard", [&](QDialog& d) {
            nextUntil(d, "FrameBMConfirmation");
            Click(d, "ButtonNext");
            ASSERT_TRUE(waitFinished(d));
            Click(d, "ButtonNext");
        });
        show(TBackupMode::bmBackup);
    }

    // The row of the card grid that shows the drive at Root; -1 when none does.
    static int rowOf(QTreeView* Grid, const QString& Root) {
        const auto& rows = static_cast<TDriveRowsModel*>(Grid->model())->Rows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].Drive->GetRoot() == Root)
                return int(i);
        return -1;
    }
};

TEST_F(BackupWizardsTest, BackupPageSequences) {
    struct TCase {
        int Cards;
        bool Option;
        QStringList Pages;
    };
    const QStringList tail{"FrameBMSelectBackupTarget", "FrameBMConfirmation"};
    const TCase cases[] = {
        {0, true, QStringList{"FrameBMWelcome"} + tail},
        {1, true, QStringList{"FrameBMWelcome", "FrameBMBackupSDCard"} + tail},
        {2, true, QStringList{"FrameBMWelcome", "FrameBMBackupSDCard", "FrameBMSelectSDCard"} + tail},
        {2, false, QStringList{"FrameBMWelcome", "FrameBMBackupSDCard"} + tail},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Cards << " cards, option " << c.Option);
        prepareCards(c.Cards);
        TScriptedModalRunner runner;
        runner.Expect("FormBackupDeviceWizard", [&](QDialog& d) {
            auto& wizard = dynamic_cast<TFormBackupDeviceWizard&>(d);
            EXPECT_FALSE(wizard.ButtonBack->isEnabled());
            EXPECT_EQ(wizard.windowTitle(), "Back up device");
            QStringList pages{page(d)};
            while (page(d) != "FrameBMConfirmation" && pages.size() < 10) {
                if (page(d) == "FrameBMBackupSDCard") {
                    EXPECT_TRUE(wizard.FrameBackupSDCard->IncludeSDCard());
                    if (!c.Option) {
                        QCheckBox* box = wizard.FrameBackupSDCard->CheckBoxBackupSDCard;
                        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
                    }
                }
                if (page(d) == "FrameBMSelectSDCard") {
                    // The first card is focused and chosen.
                    ASSERT_NE(wizard.FrameSelectSDCard->ChosenSDCard(), nullptr);
                    EXPECT_EQ(wizard.FrameSelectSDCard->ChosenSDCard()->GetRoot(), Drives.root("card"));
                }
                ASSERT_TRUE(nextEnabled(d)) << page(d).toStdString();
                Click(d, "ButtonNext");
                EXPECT_TRUE(wizard.ButtonBack->isEnabled());
                pages << page(d);
            }
            EXPECT_EQ(pages.join(' ').toStdString(), c.Pages.join(' ').toStdString());
            EXPECT_EQ(wizard.ButtonNext->text(), "&Back up");
            const QStringList text = wizard.FrameConfirmation->ConfirmationText();
            EXPECT_EQ(text.first(), "Please check your choices:");
            EXPECT_EQ(text.contains("  \u2022 Back up the SD card too"), c.Cards > 0 && c.Option);
            EXPECT_TRUE(text.contains("    " + FPC.file("Backup/")));
            const bool withCard = c.Cards > 0 && c.Option;
            EXPECT_EQ(text.filter("Total: ").size(), withCard ? 1 : 0);
            if (withCard) {
                const int total = int(text.indexOf(QRegularExpression("^  Total: .*")));
                ASSERT_GT(total, 0);
                EXPECT_EQ(text[total - 1], "  " + QString((text[total].size() - 2) * 2, '-'));
            }
            EXPECT_EQ(wizard.FrameConfirmation->CheckBoxSDCardConfirmation->isChecked(), withCard);
            // Back to the first page and forwards again keeps the choices.
            while (wizard.ButtonBack->isEnabled())
                Click(d, "ButtonBack");
            EXPECT_EQ(page(d), "FrameBMWelcome");
            EXPECT_EQ(nextUntil(d, "FrameBMConfirmation").join(' ').toStdString(), c.Pages.join(' ').toStdString());
            Click(d, "ButtonNext");
            EXPECT_EQ(page(d), "FrameBMProgress");
            EXPECT_FALSE(wizard.ButtonBack->isEnabled());
            ASSERT_TRUE(waitFinished(d));
            EXPECT_EQ(wizard.ButtonNext->text(), "&OK");
            EXPECT_EQ(wizard.FrameProgress->GetInfoText(), "The backup was completed successfully.");
            Click(d, "ButtonNext");
        });
        show(TBackupMode::bmBackup);
        TRegistryBackupSets store(FSerial);
        ASSERT_GT(store.Count(), 0);
        TBackupSet* newest = store.First();
        while (store.HasNext())
            if (TBackupSet* next = store.Next(); next->Timestamp() > newest->Timestamp())
                newest = next;
        EXPECT_EQ(newest->IncludesSDCard(), c.Cards > 0 && c.Option);
        EXPECT_FALSE(newest->IsIncomplete());
    }
}

// The target is checked trimmed and used trimmed; relative targets, the device, a card, a folder
// holding drives and folders that do not exist are refused; Enter in the folder edit only checks
// again.
TEST_F(BackupWizardsTest, TargetCheck) {
    const QString good = FPC.file("Backup/");
    struct TCase {
        QString Description;
        QString Target;
        bool Next;
        QString Error;
    };
    const QString space = "There is not enough free space in the target folder, or the folder does not exist.";
    const QString drive = "Backups cannot be written to this drive. Please choose a folder on your PC's hard disk.";
    const TCase cases[] = {
        {"mine", good, true, ""},
        {"mine", "  " + good, true, ""},
        {"mine", FPC.file("Backup/new"), true, ""},
        {"   ", good, false, ""},
        {"mine", "", false, space},
        {"mine", "relative/folder/", false, drive},
        {"mine", Drives.root("flash") + "Backup/", false, drive},
        {"mine", Drives.root("card") + "Backup/", false, drive},
        {"mine", Drives.folder().path(), false, drive},
        {"mine", FPC.file("gone/deeper/"), false, space},
    };
    TScriptedModalRunner runner;
    runner.Expect("FormBackupDeviceWizard", [&](QDialog& d) {
        auto& wizard = dynamic_cast<TFormBackupDeviceWizard&>(d);
        nextUntil(d, "FrameBMSelectBackupTarget");
        ASSERT_EQ(page(d), "FrameBMSelectBackupTarget");
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Target.toStdString() + " / " + c.Description.toStdString());
            typeInto(d, "EditDescription", c.Description);
            typeInto(d, "EditTargetDirectory", c.Target);
            EXPECT_EQ(page(d), "FrameBMSelectBackupTarget");
            EXPECT_EQ(nextEnabled(d), c.Next);
            QLabel* error = wizard.FrameSelectBackupTarget->LabelErrorMessage;
            EXPECT_EQ(error->isVisibleTo(&wizard), !c.Error.isEmpty());
            EXPECT_EQ(error->text(), c.Error);
        }
        typeInto(d, "EditTargetDirectory", "  " + good);
        Click(d, "ButtonNext");
        EXPECT_EQ(wizard.TargetFolder(), good);
        Click(d, "ButtonCancel");
    });
    show(TBackupMode::bmBackup);
}

// The description holds at most 255 characters.
TEST_F(BackupWizardsTest, DescriptionIsLimited) {
    TFormBackupDeviceWizard wizard(&FSubject);
    EXPECT_EQ(wizard.FrameSelectBackupTarget->EditDescription->maxLength(), 255);
}

// Cards inserted and removed while the wizard is open: the chosen card is found again by its
// volume, or there is none; nothing freed by the drive list is read.
TEST_F(BackupWizardsTest, CardsChangeWhileTheBackupWizardIsOpen) {
    prepareCards(2);
    TScriptedModalRunner runner;
    runner.Expect("FormBackupDeviceWizard", [&](QDialog& d) {
        auto& wizard = dynamic_cast<TFormBackupDeviceWizard&>(d);
        nextUntil(d, "FrameBMSelectSDCard");
        ASSERT_EQ(page(d), "FrameBMSelectSDCard");
        QTreeView* grid = wizard.FrameSelectSDCard->GridBMSelectSDCard;
        ASSERT_EQ(grid->model()->rowCount(), 2);
        const QString second = Drives.root("card1");
        ASSERT_GE(rowOf(grid, second), 0);
        grid->setCurrentIndex(grid->model()->index(rowOf(grid, second), 1));
        ASSERT_EQ(wizard.FrameSelectSDCard->ChosenSDCard()->GetRoot(), second);

        plugVolume(Drives, "card2", "Letter=H\nCapacity=32M\n", {{"MirtIdentifiers/Version.DLL", "1"}});
        drivesChanged(etUSBMediumArrived);
        EXPECT_EQ(grid->model()->rowCount(), 3);
        ASSERT_NE(wizard.FrameSelectSDCard->ChosenSDCard(), nullptr);
        EXPECT_EQ(wizard.FrameSelectSDCard->ChosenSDCard()->GetRoot(), second);
        EXPECT_TRUE(nextEnabled(d));
        Click(d, "ButtonNext");
        ASSERT_EQ(page(d), "FrameBMSelectBackupTarget");
        EXPECT_EQ(wizard.ChosenSDCard()->GetRoot(), second);

        Drives.unplug("card1");
        drivesChanged(etUSBMediumRemoved);
        EXPECT_EQ(wizard.ChosenSDCard(), nullptr);
        Click(d, "ButtonBack");
        ASSERT_EQ(page(d), "FrameBMSelectSDCard");
        EXPECT_EQ(grid->model()->rowCount(), 2);
        // The focus went to the first row; its card is the one chosen now.
        EXPECT_EQ(rowOf(grid, second), -1);
        EXPECT_EQ(wizard.FrameSelectSDCard->ChosenSDCard(),
                  static_cast<TDriveRowsModel*>(grid->model())->Rows()[0].Drive);
        Click(d, "ButtonCancel");
    });
    show(TBackupMode::bmBackup);
}

// The restore wizard's card page follows cards coming and going: the chosen card stays chosen
// while it is there; once it is gone none is, and without any card the page says so.
TEST_F(BackupWizardsTest, CardsChangeWhileTheRestoreWizardIsOpen) {
    prepareCards(1);
    backUp();
    TScriptedModalRunner runner;
    runner.Expect("FormRestoreDeviceWizard", [&](QDialog& d) {
        auto& wizard = dynamic_cast<TFormRestoreDeviceWizard&>(d);
        EXPECT_EQ(nextUntil(d, "FrameBMSelectSDCard").join(' ').toStdString(),
                  "FrameBMWelcome FrameBMSelectBackupSet FrameBMSelectSDCard");
        TFrameBMSelectSDCard* cards = wizard.FrameSelectSDCard;
        ASSERT_NE(cards->ChosenSDCard(), nullptr);
        const QString first = cards->ChosenSDCard()->GetRoot();
        EXPECT_TRUE(nextEnabled(d));

        plugVolume(Drives, "other", "Letter=K\nCapacity=2G\n", {});
        drivesChanged(etUSBMediumArrived);
        EXPECT_EQ(cards->GridBMSelectSDCard->model()->rowCount(), 2);
        ASSERT_NE(cards->ChosenSDCard(), nullptr);
        EXPECT_EQ(cards->ChosenSDCard()->GetRoot(), first);

        Drives.unplug(QFileInfo(first.chopped(1)).fileName());
        drivesChanged(etUSBMediumRemoved);
        EXPECT_EQ(cards->GridBMSelectSDCard->model()->rowCount(), 1);
        // The focus moved to the remaining card, which becomes the choice.
        ASSERT_NE(cards->ChosenSDCard(), nullptr);
        EXPECT_EQ(cards->ChosenSDCard()->GetRoot(), Drives.root("other"));
        EXPECT_EQ(wizard.ChosenSDCard(), cards->ChosenSDCard());

        Drives.unplug("other");
        drivesChanged(etUSBMediumRemoved);
        EXPECT_EQ(cards->ChosenSDCard(), nullptr);
        EXPECT_FALSE(nextEnabled(d));
        EXPECT_EQ(cards->LabelSelectSDCard->text(),
                  "No SD card was found. Please insert an SD card, or go back and clear the SD card option.");
        Click(d, "ButtonCancel");
    });
    show(TBackupMode::bmRestore);
}

// While the work runs, Escape, the close box and Cancel do not close the wizard; Cancel on the
// backup's progress page asks the work to stop once.
TEST_F(BackupWizardsTest, ProgressPageRefusesToCloseUntilTheEnd) {
    for (const TBackupMode mode : {TBackupMode::bmBackup, TBackupMode::bmRestore, TBackupMode::bmDelete}) {
        SCOPED_TRACE(int(mode));
        NiceMock<TMockPresenterBackupManager> presenter;
        std::unique_ptr<TFormBMWizard> wizard(
            static_cast<TFormBMWizard*>(MakeBackupWizardFactory(&FSubject)(mode, nullptr).Form.release()));
        wizard->SetPresenter(&presenter);
        bool started = false;
        ON_CALL(presenter, ExecuteDeviceBackup(_, _, _)).WillByDefault([&] { started = true; });
        ON_CALL(presenter, ExecuteDeviceRestore(_, _, _)).WillByDefault([&] { started = true; });
        ON_CALL(presenter, ExecuteDeleteBackupSets(_, _, _)).WillByDefault([&] { started = true; });
        wizard->show();
        // Straight from the first page to the progress page.
        for (int i = 1; i < wizard->Wizard->PageCount() - 1; ++i)
            wizard->Wizard->GetPage(i)->SetIsActive(false);
        wizard->ButtonNext->setEnabled(true);
        Click(*wizard, "ButtonNext");
        ASSERT_EQ(page(*wizard), "FrameBMProgress");
        EXPECT_TRUE(started);
        EXPECT_FALSE(wizard->ButtonNext->isEnabled());
        EXPECT_FALSE(wizard->ButtonBack->isEnabled());
        EXPECT_EQ(wizard->ButtonCancel->isEnabled(), mode == TBackupMode::bmBackup);
        PressKey(*wizard, Qt::Key_Escape);
        EXPECT_TRUE(wizard->isVisible());
        CloseBox(*wizard);
        EXPECT_TRUE(wizard->isVisible());
        if (mode == TBackupMode::bmBackup) {
            Click(*wizard, "ButtonCancel");
            EXPECT_TRUE(wizard->isVisible());
            EXPECT_TRUE(wizard->FrameProgress->Aborted());
            EXPECT_FALSE(wizard->ButtonCancel->isEnabled());
            bool aborted = false;
            wizard->FrameProgress->SetProgress(50, aborted);
            EXPECT_TRUE(aborted);
            wizard->NotifyBackupFinished();
        } else if (mode == TBackupMode::bmRestore) {
            wizard->NotifyRestoreFinished();
        } else {
            wizard->NotifyDeleteFinished();
        }
        EXPECT_TRUE(wizard->ButtonNext->isEnabled());
        EXPECT_EQ(wizard->ButtonNext->text(), "&OK");
        CloseBox(*wizard);
        EXPECT_FALSE(wizard->isVisible());
    }
}

// Restores a backup after the device changed: files added since are gone, changed ones are back.
// Then the set's folder is moved and restored through the missing-data page; the registry keeps
// the new paths.
TEST_F(BackupWizardsTest, RestoreAfterChangesAndFromAMovedFolder) {
    backUp();
    Drives.folder().write("flash/Maps/x.map", "changed");
    Drives.folder().write("flash/Maps/added.map", "new");
    TScriptedModalRunner runner;
    runner.Expect("FormRestoreDeviceWizard", [&](QDialog& d) {
        auto& wizard = dynamic_cast<TFormRestoreDeviceWizard&>(d);
        EXPECT_EQ(nextUntil(d, "FrameBMConfirmation"),
                  (QStringList{"FrameBMWelcome", "FrameBMSelectBackupSet", "FrameBMConfirmation"}));
        EXPECT_EQ(wizard.FrameSelectBackupSet->ListBoxBackupSets->count(), 1);
        const QStringList text = wizard.FrameConfirmation->ConfirmationText();
        ASSERT_GE(text.size(), 4);
        EXPECT_TRUE(text[2].startsWith("  \u2022 ")) << text[2].toStdString();
        EXPECT_TRUE(text[2].endsWith(", Outdoor 5 :")) << text[2].toStdString();
        EXPECT_TRUE(text[3].startsWith("    \"Outdoor 5, ")) << text[3].toStdString();
        EXPECT_EQ(wizard.ButtonNext->text(), "&Restore");
        Click(d, "ButtonNext");
        ASSERT_TRUE(waitFinished(d));
        EXPECT_EQ(wizard.FrameProgress->GetInfoText(), "The backup was restored successfully.");
        Click(d, "ButtonNext");
    });
    show(TBackupMode::bmRestore);
    QFile x(Drives.root("flash") + "Maps/x.map");
    ASSERT_TRUE(x.open(QIODevice::ReadOnly));
    EXPECT_EQ(x.readAll(), "map");
    EXPECT_FALSE(QFile::exists(Drives.root("flash") + "Maps/added.map"));

    // The whole backup folder moved elsewhere.
    const QString moved = FPC.file("Moved/");
    ASSERT_TRUE(QDir().rename(FPC.file("Backup"), FPC.file("Moved")));
    Drives.folder().write("flash/Maps/x.map", "changed again");
    QString newFlash;
    runner.Expect("FormRestoreDeviceWizard", [&](QDialog& d) {
        auto& wizard = dynamic_cast<TFormRestoreDeviceWizard&>(d);
        EXPECT_EQ(nextUntil(d, "FrameBMBackupDataMissing"),
                  (QStringList{"FrameBMWelcome", "FrameBMSelectBackupSet", "FrameBMBackupDataMissing"}));
        EXPECT_FALSE(nextEnabled(d));
        TBackupSet* set = wizard.ChosenBackupSet();
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(wizard.FrameBackupDataMissing->ExpectedPath(), set->PathFlash());
        newFlash = QString(set->PathFlash()).replace(FPC.file("Backup/"), moved);
        typeInto(d, "EditNewPath", FPC.file("Moved/elsewhere/"));
        EXPECT_FALSE(nextEnabled(d));
        typeInto(d, "EditNewPath", newFlash);
        EXPECT_EQ(page(d), "FrameBMBackupDataMissing");
        EXPECT_TRUE(nextEnabled(d));
        EXPECT_EQ(nextUntil(d, "FrameBMConfirmation"),
                  (QStringList{"FrameBMBackupDataMissing", "FrameBMConfirmation"}));
        Click(d, "ButtonNext");
        ASSERT_TRUE(waitFinished(d));
        Click(d, "ButtonNext");
    });
    show(TBackupMode::bmRestore);
    x.close();
    ASSERT_TRUE(x.open(QIODevice::ReadOnly));
    EXPECT_EQ(x.readAll(), "map");
    TRegistryBackupSets store(FSerial);
    ASSERT_EQ(store.Count(), 1);
    EXPECT_EQ(store.First()->PathFlash(), newFlash);
}

// The device goes while a backup is being restored onto it. Whether its removal is noticed while
// the copy still runs or only once the restore has ended with its error, the wizard closes and the
// user is told that the restore did not finish, that the device may be incomplete and that the
// backup is intact. A device pulled after a restore that finished leaves nothing to tell.
TEST_F(BackupWizardsTest, RestoreStoppedByAnUnplugIsReported) {
    // Large enough to be pulled away from in the middle.
    Drives.folder().write("flash/Maps/b.big", QByteArray(10 << 20, 'b'));
    backUp();
    const QString flash = Paths::excludeTrailingDelimiter(Drives.root("flash"));
    const QString moved = Drives.folder().file("moved");
    enum class TRemoval { WhileCopying, AfterTheFailedEnd, AfterASuccess };
    const struct {
        const char* Name;
        TRemoval Removal;
    } cases[] = {{"noticed while copying", TRemoval::WhileCopying},
                 {"noticed after the failed end", TRemoval::AfterTheFailedEnd},
                 {"pulled after a success", TRemoval::AfterASuccess}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::atomic<bool> pulled = false;
        std::promise<void> removalSeen;
        std::future<void> seen = removalSeen.get_future();
        const auto pull = [&] {
            EXPECT_TRUE(QDir().rename(flash, moved));
            (void)Volumes::rescan();
            pulled = true;
        };
        if (c.Removal != TRemoval::AfterASuccess)
            TRemovableDriveFileOperation::SetBlockHook([&, armed = true](int64_t Copied) mutable {
                if (!armed || Copied < (4 << 20))
                    return;
                armed = false;
                pull();
                // The copy goes on (and fails) only once the removal has reached the presenter.
                if (c.Removal == TRemoval::WhileCopying)
                    (void)seen.wait_for(TestPatience);
            });
        const auto removed = [&] {
            FSubject.Latest = etMassStoragePNDRemoved;
            FPresenter->UpdateObserver();
        };
        TScriptedModalRunner runner;
        runner.Expect("FormRestoreDeviceWizard", [&](QDialog& d) {
            nextUntil(d, "FrameBMConfirmation");
            Click(d, "ButtonNext");
            if (c.Removal == TRemoval::WhileCopying) {
                EXPECT_TRUE(UiBridge::waitFor(
                    [&] {
                        QCoreApplication::processEvents();
                        return pulled.load();
                    },
                    TestPatience));
                removed();
                removalSeen.set_value();
                return;
            }
            ASSERT_TRUE(waitFinished(d));
            if (c.Removal == TRemoval::AfterASuccess)
                pull();
            removed();
        });
        bool told = false;
        if (c.Removal != TRemoval::AfterASuccess)
            runner.Expect("MessageForm", [&](QDialog& d) {
                auto& message = dynamic_cast<TMessageForm&>(d);
                EXPECT_EQ(message.cxLabelHeading->text(), "Restore not finished");
                EXPECT_EQ(message.PlainText(),
                          "The device was disconnected, and the backup was not completely restored to it.\n\n"
                          "The device may now be incomplete: some of its files may be missing or out of date. "
                          "The backup on this computer is intact.\n\n"
                          "Connect the device again and restore the same backup once more.");
                Click(d, "cxButtonOK");
                told = true;
            });
        show(TBackupMode::bmRestore);
        ASSERT_TRUE(UiBridge::waitFor(
            [&] {
                QCoreApplication::processEvents();
                QString busy;
                return FPresenter->IsCloseOK(busy);
            },
            TestPatience));
        // The message is posted as the restore ends: once what was posted by then has run, it has
        // shown, or it never will.
        ASSERT_TRUE(TestSync::runPostedEvents());
        EXPECT_EQ(told, c.Removal != TRemoval::AfterASuccess);
        TRemovableDriveFileOperation::SetBlockHook({});

        // What the message says of the backup holds.
        TRegistryBackupSets store(FSerial);
        ASSERT_EQ(store.Count(), 1);
        EXPECT_FALSE(store.First()->IsIncomplete());
        EXPECT_EQ(QFileInfo(store.First()->PathFlash() + "Maps/b.big").size(), 10 << 20);
        // The device comes back for the next case.
        ASSERT_TRUE(QDir().rename(moved, flash));
        (void)Volumes::rescan();
        FSubject.HeldDevice = connectedDevice();
        ASSERT_TRUE(FSubject.HeldDevice);
    }
}

// The device goes while the backup wizard copies it: the wizard closes, the incomplete set is
// removed from this computer, and the user is told that the backup did not finish, that no backup
// set was kept and that the device itself is unchanged.
TEST_F(BackupWizardsTest, BackupStoppedByAnUnplugIsReported) {
    // Large enough to be pulled away from in the middle.
    const QByteArray big(10 << 20, 'b');
    Drives.folder().write("flash/Maps/b.big", big);
    const QString flash = Paths::excludeTrailingDelimiter(Drives.root("flash"));
    const QString moved = Drives.folder().file("moved");
    std::atomic<bool> pulled = false;
    std::promise<void> removalSeen;
    std::future<void> seen = removalSeen.get_future();
    TRemovableDriveFileOperation::SetBlockHook([&, armed = true](int64_t Copied) mutable {
        if (!armed || Copied < (4 << 20))
            return;
        armed = false;
        EXPECT_TRUE(QDir().rename(flash, moved));
        (void)Volumes::rescan();
        pulled = true;
        // The copy goes on (and fails) only once the removal has reached the presenter.
        (void)seen.wait_for(TestPatience);
    });
    TScriptedModalRunner runner;
    runner.Expect("FormBackupDeviceWizard", [&](QDialog& d) {
        nextUntil(d, "FrameBMConfirmation");
        Click(d, "ButtonNext");
        EXPECT_TRUE(UiBridge::waitFor(
            [&] {
                QCoreApplication::processEvents();
                return pulled.load();
            },
            TestPatience));
        FSubject.Latest = etMassStoragePNDRemoved;
        FPresenter->UpdateObserver();
        EXPECT_FALSE(d.isVisible()) << "the wizard stayed open without its device";
        removalSeen.set_value();
    });
    bool told = false;
    runner.Expect("MessageForm", [&](QDialog& d) {
        auto& message = dynamic_cast<TMessageForm&>(d);
        EXPECT_EQ(message.cxLabelHeading->text(), "Backup not finished");
        // The message comes at once, while the copy is removed; its OK waits for the removal's end.
        EXPECT_TRUE(UiBridge::waitFor(
            [&] {
                QCoreApplication::processEvents();
                return message.cxButtonOK->isEnabled();
            },
            TestPatience));
        EXPECT_EQ(message.PlainText(),
                  "The device was disconnected, and the backup was not finished.\n\n"
                  "No backup set was kept: the incomplete backup has been removed from this computer. The device "
                  "itself is unchanged.\n\n"
                  "Connect the device again and start the backup once more.");
        EXPECT_EQ(TRegistryBackupSets(FSerial).Count(), 0) << "the end told before the incomplete set was removed";
        Click(d, "cxButtonOK");
        told = true;
    });
    show(TBackupMode::bmBackup);
    ASSERT_TRUE(UiBridge::waitFor(
        [&] {
            QCoreApplication::processEvents();
            return told;
        },
        TestPatience));
    TRemovableDriveFileOperation::SetBlockHook({});
    EXPECT_EQ(TRegistryBackupSets(FSerial).Count(), 0);
    EXPECT_TRUE(QDir(FPC.file("Backup/" + FSerial)).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
    // The device itself is as it was.
    QFile file(moved + "/Maps/b.big");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), big);
}

// Files that came onto the device while it was connected count: the backup wizard, the set it
// records and the restore wizard show the device's figures as they are, not as they were read when
// the device was connected.
TEST_F(BackupWizardsTest, DeviceFiguresAreCurrent) {
    // The flash's free space follows its files; its figures are read as at the connection.
    Drives.folder().write("flash.ini", "Letter=E\nCapacity=100M\nUsb=mirt\n");
    FSubject.HeldDevice->UpdateDiskSpaces();
    Drives.folder().write("flash/Maps/added.big", QByteArray(3 << 20, 'a'));
    const QString flash = Drives.root("flash");
    const qint64 used = TDevice::GetTotalSpace(flash) - TDevice::GetDiskSpace(flash);
    // The confirmation page of either wizard names the space in use on the device.
    const auto confirms = [line = "  \u2022 Device: " + FormatByteSize(used)](QDialog& d) {
        nextUntil(d, "FrameBMConfirmation");
        const QStringList text = d.findChild<TFrameBMConfirmation*>()->ConfirmationText();
        EXPECT_TRUE(text.contains(line)) << text.join("|").toStdString();
    };

    TScriptedModalRunner runner;
    runner.Expect("FormBackupDeviceWizard", [&](QDialog& d) {
        confirms(d);
        Click(d, "ButtonNext");
        ASSERT_TRUE(waitFinished(d));
        Click(d, "ButtonNext");
    });
    show(TBackupMode::bmBackup);
    TRegistryBackupSets store(FSerial);
    ASSERT_EQ(store.Count(), 1);
    EXPECT_EQ(store.First()->SizeFlash(), used);

    runner.Expect("FormRestoreDeviceWizard", [&](QDialog& d) {
        confirms(d);
        Click(d, "ButtonCancel");
    });
    show(TBackupMode::bmRestore);
}

// The device's flash holds an identity file naming the device, as a backup's copy does. A set
// whose stored folder is the flash root counts as missing its data, and the missing-data pages of
// restore and delete take no folder on the flash or a card, nor one holding drives; they take the
// backup's copy on this computer.
TEST_F(BackupWizardsTest, MissingDataPagesTakeNoFolderOfADeviceOrCard) {
    backUp();
    QString copy;
    {
        TRegistryBackupSets store(FSerial);
        ASSERT_EQ(store.Count(), 1);
        copy = store.First()->PathFlash();
        store.First()->SetPathFlash(Drives.root("flash"));
        ASSERT_TRUE(store.UpdateBackupSet(store.First()));
    }
    const QByteArray identity = Drives.folder().read("flash/DeviceInfo.txt");
    for (const char* folder : {"", "card/", "card/Copy/", "flash/Copy/"})
        Drives.folder().write(QString(folder) + "DeviceInfo.txt", identity);
    const std::pair<QString, bool> inputs[] = {
        {Drives.root("flash"), false},          {Drives.root("flash") + "Copy/", false}, {Drives.root("card"), false},
        {Drives.root("card") + "Copy/", false}, {Drives.folder().path() + "/", false},   {copy, true},
    };
    // The restore wizard only checks; the delete wizard relocates the set on the folder it takes.
    for (const TBackupMode mode : {TBackupMode::bmRestore, TBackupMode::bmDelete}) {
        SCOPED_TRACE(int(mode));
        TScriptedModalRunner runner;
        runner.Expect(mode == TBackupMode::bmRestore ? "FormRestoreDeviceWizard" : "FormDeleteBackupSetsWizard",
                      [&](QDialog& d) {
                          if (mode == TBackupMode::bmDelete)
                              dynamic_cast<TFormDeleteBackupSetsWizard&>(d).FrameSelection->miSelectAll->trigger();
                          nextUntil(d, "FrameBMBackupDataMissing");
                          ASSERT_EQ(page(d), "FrameBMBackupDataMissing");
                          for (const auto& [folder, taken] : inputs) {
                              SCOPED_TRACE(folder.toStdString());
                              typeInto(d, "EditNewPath", folder);
                              EXPECT_EQ(nextEnabled(d), taken);
                          }
                          Click(d, "ButtonCancel");
                      });
        show(mode);
    }
    // Both wizards were cancelled: the delete wizard's relocation is not recorded.
    TRegistryBackupSets store(FSerial);
    EXPECT_EQ(store.First()->PathFlash(), Drives.root("flash"));
    EXPECT_TRUE(QFileInfo::exists(Drives.root("flash") + "Maps/x.map"));
}

// The set chosen is the one highlighted, whether the mouse or the arrow keys moved there; the
// card option follows the highlighted set.
TEST_F(BackupWizardsTest, KeyboardSelectionRestoresTheHighlightedSet) {
    backUp();
    // An older set with card data: the device's identity file and an older map.
    const TDateTime older = DateTimeScale::now() - 2;
    const QString flash = FPC.file("Backup/" + FSerial + "/" + BackupTimestamp::folderName(older) + "/Flash/");
    {
        TRegistryBackupSets store(FSerial);
        FPC.write(flash.mid(FPC.path().size() + 1) + "DeviceInfo.txt", Drives.folder().read("flash/DeviceInfo.txt"));
        FPC.write(flash.mid(FPC.path().size() + 1) + "Maps/x.map", "older");
        QDir().mkpath(flash + "../SD");
        ASSERT_EQ(store.AddBackupSet(std::make_unique<TBackupSet>(false, FSerial, FSubject.HeldDevice->GetUUIDString(),
                                                                  "P5", older, "older one", flash, 10, true,
                                                                  QDir::cleanPath(flash + "../SD"), 1)),
                  0);
    }
    TScriptedModalRunner runner;
    runner.Expect("FormRestoreDeviceWizard", [&](QDialog& d) {
        auto& wizard = dynamic_cast<TFormRestoreDeviceWizard&>(d);
        nextUntil(d, "FrameBMSelectBackupSet");
        QListWidget* list = wizard.FrameSelectBackupSet->ListBoxBackupSets;
        QCheckBox* card = wizard.FrameSelectBackupSet->CheckBoxRestoreSDCard;
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->currentRow(), 0);
        EXPECT_FALSE(card->isEnabled());
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(list->currentRow(), 1);
        ASSERT_NE(wizard.FrameSelectBackupSet->ChosenBackupSet(), nullptr);
        EXPECT_EQ(wizard.FrameSelectBackupSet->ChosenBackupSet()->Description(), "older one");
        EXPECT_TRUE(card->isEnabled());
        EXPECT_TRUE(card->isChecked());
        // The card part is left out; then back up and down again: the box follows each set.
        QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, QPoint(6, card->height() / 2));
        EXPECT_FALSE(card->isChecked());
        QTest::keyClick(list, Qt::Key_Up);
        EXPECT_FALSE(card->isEnabled());
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_TRUE(card->isChecked());
        QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, QPoint(6, card->height() / 2));
        nextUntil(d, "FrameBMConfirmation");
        ASSERT_EQ(page(d), "FrameBMConfirmation");
        Click(d, "ButtonNext");
        ASSERT_TRUE(waitFinished(d));
        EXPECT_EQ(wizard.FrameProgress->GetInfoText(), "The backup was restored successfully.");
        Click(d, "ButtonNext");
    });
    Drives.folder().write("flash/Maps/x.map", "changed");
    show(TBackupMode::bmRestore);
    EXPECT_EQ(Drives.folder().read("flash/Maps/x.map"), "older");
}

TEST_F(BackupWizardsTest, RestoreWithoutCompleteSetsOffersNothing) {
    backUp();
    {
        TRegistryBackupSets store(FSerial);
        store.First()->SetIsIncomplete(true);
        ASSERT_TRUE(store.UpdateBackupSet(store.First()));
    }
    TScriptedModalRunner runner;
    runner.Expect("FormRestoreDeviceWizard", [&](QDialog& d) {
        auto& wizard = dynamic_cast<TFormRestoreDeviceWizard&>(d);
        EXPECT_EQ(nextUntil(d, "FrameBMConfirmation"), (QStringList{"FrameBMWelcome", "FrameBMSelectBackupSet"}));
        EXPECT_FALSE(nextEnabled(d));
        EXPECT_EQ(wizard.FrameSelectBackupSet->ListBoxBackupSets->count(), 0);
        EXPECT_EQ(wizard.FrameSelectBackupSet->LabelBackupSetInfo->text(),
                  "No complete backup of this device was found.");
        Click(d, "ButtonCancel");
    });
    show(TBackupMode::bmRestore);
}

// A card exactly as large as the set's card data is refused; a larger one is taken.
TEST_F(BackupWizardsTest, RestoreCardMustBeLargerThanTheSetsCardData) {
    backUp();
    QList<TRemovableDrive*> cards;
    TRemovableDrives::Instance().GetRemovableDrives(&cards, false);
    qint64 capacity = -1;
    for (TRemovableDrive* card : cards)
        if (card->GetRoot() == Drives.root("card"))
            capacity = card->GetTotalCapacity();
    ASSERT_GT(capacity, 0);
    // Newer sets of the same data, claiming card data of the card's size and one byte less.
    int day = 1;
    for (const qint64 size : {capacity, capacity - 1}) {
        SCOPED_TRACE(size);
        {
            const TDateTime at = DateTimeScale::now() + day++;
            const QString flash = FPC.file("Backup/" + FSerial + "/" + BackupTimestamp::folderName(at) + "/Flash/");
            QDir().mkpath(flash);
            TRegistryBackupSets store(FSerial);
            ASSERT_EQ(store.AddBackupSet(std::make_unique<TBackupSet>(false, FSerial, "uuid", "P5", at, "sized", flash,
                                                                      10, true, QString(), size)),
                      0);
        }
        TScriptedModalRunner runner;
        runner.Expect("FormRestoreDeviceWizard", [&](QDialog& d) {
            auto& wizard = dynamic_cast<TFormRestoreDeviceWizard&>(d);
            EXPECT_EQ(nextUntil(d, "FrameBMSelectSDCard").join(' ').toStdString(),
                      "FrameBMWelcome FrameBMSelectBackupSet FrameBMSelectSDCard");
            EXPECT_EQ(wizard.ChosenBackupSet()->Description(), "sized");
            EXPECT_TRUE(wizard.FrameSelectBackupSet->CheckBoxRestoreSDCard->isChecked());
            EXPECT_EQ(nextEnabled(d), size < capacity);
            EXPECT_EQ(wizard.FrameSelectSDCard->LabelErrorMessage->isVisibleTo(&wizard), size == capacity);
            Click(d, "ButtonCancel");
        });
        show(TBackupMode::bmRestore);
    }
}

// The restore's last page names what it overwrites: the device with its drive, and the card chosen
// on the page before (drive letter and label) only when the card is restored too.
TEST_F(BackupWizardsTest, RestoreConfirmationNamesTheDeviceAndTheCard) {
    prepareCards(1);
    backUp();
    for (const bool withCard : {true, false}) {
        SCOPED_TRACE(withCard);
        TScriptedModalRunner runner;
        runner.Expect("FormRestoreDeviceWizard", [&](QDialog& d) {
            auto& wizard = dynamic_cast<TFormRestoreDeviceWizard&>(d);
            nextUntil(d, "FrameBMSelectBackupSet");
            QCheckBox* card = wizard.FrameSelectBackupSet->CheckBoxRestoreSDCard;
            ASSERT_TRUE(card->isChecked()) << "the set holds the card's copy";
            if (!withCard)
                QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(4, card->height() / 2));
            ASSERT_EQ(card->isChecked(), withCard);
            nextUntil(d, "FrameBMConfirmation");
            ASSERT_EQ(page(d), "FrameBMConfirmation");
            const QString text = wizard.FrameConfirmation->ConfirmationText().join('\n');
            EXPECT_TRUE(text.contains("The restore replaces the whole content of:")) << text.toStdString();
            EXPECT_TRUE(text.contains(QRegularExpression("Device: Outdoor 5, drive .*\\(E:\\)"))) << text.toStdString();
            EXPECT_EQ(text.contains(QRegularExpression("SD card: drive .*\\(F:\\)")), withCard) << text.toStdString();
            Click(d, "ButtonCancel");
        });
        show(TBackupMode::bmRestore);
    }
}

// A set found in another folder on the missing-data page is recorded there only when the user
// finishes the wizard: cancelled on the confirmation page, the record is as it was.
TEST_F(BackupWizardsTest, DeleteWizardCancelledAfterARelocationLeavesTheRecord) {
    const QString gone = FPC.file("Gone/XYZ/2020-01-02_03-04/Flash/");
    const QString found = FPC.file("Other/XYZ/2020-01-02_03-04/Flash/");
    QDir().mkpath(found);
    {
        TRegistryBackupSets store("XYZ");
        ASSERT_EQ(store.AddBackupSet(std::make_unique<TBackupSet>(
                      false, "XYZ", "uuid", "P9", DateTimeScale::fromQDateTime(QDateTime({2020, 1, 2}, {3, 4})), "old",
                      gone, 10, false, QString(), 0)),
                  0);
    }
    TScriptedModalRunner runner;
    runner.Expect("FormDeleteBackupSetsWizard", [&](QDialog& d) {
        auto& wizard = dynamic_cast<TFormDeleteBackupSetsWizard&>(d);
        wizard.FrameSelection->miSelectAll->trigger();
        Click(d, "ButtonNext");
        ASSERT_EQ(page(d), "FrameBMBackupDataMissing");
        typeInto(d, "EditNewPath", found);
        ASSERT_TRUE(nextEnabled(d));
        Click(d, "ButtonNext");
        ASSERT_EQ(page(d), "FrameBMDeleteBackupSetsConfirmation");
        Click(d, "ButtonCancel");
    });
    show(TBackupMode::bmDelete);
    TRegistryBackupSets store("XYZ");
    ASSERT_EQ(store.Count(), 1);
    EXPECT_EQ(store.First()->PathFlash(), gone);
    EXPECT_TRUE(QDir(found).exists());
}

// Sets of two devices, one of them incomplete and one moved: the list shows all, newest first;
// select all / remove selection; the moved set is found through the missing-data page; both go.
TEST_F(BackupWizardsTest, DeleteSetsOfTwoDevices) {
    backUp();
    // A second device's set, older, incomplete, its folder moved away.
    const QString otherFlash = FPC.file("Other/XYZ/2020-01-02_03-04/Flash/");
    QDir().mkpath(otherFlash);
    {
        TRegistryBackupSets store("XYZ");
        ASSERT_EQ(store.AddBackupSet(std::make_unique<TBackupSet>(
                      true, "XYZ", "uuid", "P9", DateTimeScale::fromQDateTime(QDateTime({2020, 1, 2}, {3, 4})),
                      "old one", FPC.file("Gone/XYZ/2020-01-02_03-04/Flash/"), 10, false, QString(), 0)),
                  0);
    }
    TScriptedModalRunner runner;
    runner.Expect("FormDeleteBackupSetsWizard", [&](QDialog& d) {
        auto& wizard = dynamic_cast<TFormDeleteBackupSetsWizard&>(d);
        QListWidget* list = wizard.FrameSelection->CheckListBoxBackupSets;
        ASSERT_EQ(list->count(), 2);
        EXPECT_TRUE(list->item(0)->text().contains(", Outdoor 5 : \"Outdoor 5, "))
            << list->item(0)->text().toStdString();
        // A product the catalogue does not know is shown by its identifier.
        EXPECT_TRUE(list->item(1)->text().endsWith(", P9 : \"old one\"")) << list->item(1)->text().toStdString();
        EXPECT_FALSE(nextEnabled(d));
        wizard.FrameSelection->miSelectAll->trigger();
        EXPECT_EQ(wizard.ChosenBackupSets().size(), 2);
        EXPECT_TRUE(nextEnabled(d));
        wizard.FrameSelection->miRemoveSelection->trigger();
        EXPECT_TRUE(wizard.ChosenBackupSets().isEmpty());
        EXPECT_FALSE(nextEnabled(d));
        list->item(1)->setCheckState(Qt::Checked);
        list->item(0)->setCheckState(Qt::Checked);
        ASSERT_EQ(wizard.ChosenBackupSets().size(), 2);
        EXPECT_EQ(wizard.ChosenBackupSets()[1]->SerialNumber(), "XYZ");
        Click(d, "ButtonNext");
        ASSERT_EQ(page(d), "FrameBMBackupDataMissing");
        EXPECT_FALSE(nextEnabled(d));
        typeInto(d, "EditNewPath", otherFlash);
        EXPECT_TRUE(nextEnabled(d));
        Click(d, "ButtonNext");
        ASSERT_EQ(page(d), "FrameBMDeleteBackupSetsConfirmation");
        QListWidget* confirmed = wizard.FrameConfirmation->CheckListBoxBackupSetsConfirmation;
        ASSERT_EQ(confirmed->count(), 2);
        EXPECT_EQ(confirmed->item(0)->text(), list->item(0)->text());
        EXPECT_EQ(confirmed->item(1)->checkState(), Qt::Checked);
        EXPECT_FALSE(confirmed->isEnabled());
        EXPECT_EQ(wizard.ButtonNext->text(), "&Delete");
        Click(d, "ButtonNext");
        ASSERT_EQ(page(d), "FrameBMProgress");
        // From here on the wizard holds no set: the store frees them while it deletes.
        EXPECT_TRUE(wizard.ChosenBackupSets().isEmpty());
        ASSERT_TRUE(waitFinished(d));
        Click(d, "ButtonNext");
    });
    show(TBackupMode::bmDelete);
    EXPECT_EQ(TRegistryBackupSets(QString()).Count(), 0);
    EXPECT_FALSE(QDir(otherFlash).exists());
}

// Every translated component of the three wizards has a text in every language.
TEST_F(BackupWizardsTest, NoBlankTextsInAnyLanguage) {
    for (const char* language : ProgramLanguages) {
        LoadProgramLanguage(language);
        for (const TBackupMode mode : {TBackupMode::bmBackup, TBackupMode::bmRestore, TBackupMode::bmDelete}) {
            const std::unique_ptr<IViewBackupManager> wizard = MakeBackupWizardFactory(&FSubject)(mode, nullptr).Form;
            auto* dialog = dynamic_cast<QDialog*>(wizard.get());
            ASSERT_NE(dialog, nullptr);
            EXPECT_FALSE(dialog->windowTitle().isEmpty());
            for (QObject* component : dialog->findChildren<QObject*>()) {
                const QString name = component->objectName();
                QObject* owner = component->parent();
                while (owner && !qobject_cast<TFrameBMBase*>(owner) && owner != dialog)
                    owner = owner->parent();
                const bool texted = qobject_cast<QLabel*>(component) || qobject_cast<QAbstractButton*>(component) ||
                                    qobject_cast<QAction*>(component) || qobject_cast<TTranslatedCaption*>(component);
                if (!texted || name.isEmpty() || name.startsWith("qt_") || !owner)
                    continue;
                const QString key = BuildTranslationKey(owner->objectName(), name);
                EXPECT_FALSE(TLanguage::Instance()->GetStrRes(key).isEmpty()) << language << " " << key.toStdString();
            }
        }
    }
}

} // namespace
