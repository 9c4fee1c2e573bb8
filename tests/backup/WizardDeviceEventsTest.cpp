// Device and card events while a backup-manager wizard is open: on each page of the backup, restore
// and delete wizards, and inside the folder picker a page opens, a card comes or goes, or the device
// goes or comes back, through the state subject over the simulated drives, or a job of the job list
// ends. The backup and restore wizards close when the device goes and leave no half-made set
// behind; otherwise each wizard goes on to its end and does its work. The sanitizer build watches every card, set and
// device the wizards and the presenter keep across these events.
#include "backup/FBackupWizards.h"
#include "backup/UBackupManagerPresenter.h"
#include "backup/UBackupSet.h"
#include "backup/URegistryBackupSets.h"
#include "device/DeviceFixture.h"
#include "device/VolumeEvents.h"
#include "platform/UPaths.h"
#include "platform/UUiBridge.h"
#include "support/MockInhibitBus.h"
#include "support/ScriptedModalRunner.h"
#include "support/TestEnvironment.h"
#include "support/TestSync.h"
#include "ui/TranslationCheck.h"
#include "ui/dialogs/FMessageForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <ostream>

using namespace ModalScript;
using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

namespace {

// Where the event happens: on a page of the wizard, or inside the folder picker that page opens.
struct TRow {
    TBackupMode Mode;
    const char* Page;
    bool InPicker;
    TMidwayEvent Event;
};

const char* ModeName(TBackupMode Mode) {
    return Mode == TBackupMode::bmBackup ? "Backup" : Mode == TBackupMode::bmRestore ? "Restore" : "Delete";
}

std::string RowName(const TRow& Row) {
    return std::string(ModeName(Row.Mode)) + "_" + Row.Page + (Row.InPicker ? "_InThePicker_" : "_") +
           MidwayEventName(Row.Event);
}

void PrintTo(const TRow& Row, std::ostream* Out) {
    *Out << RowName(Row);
}

// The pages each wizard passes (the restore and delete wizards find the set's folder moved, so the
// missing-data page and its picker take part), and those with a folder picker.
std::vector<TRow> Rows() {
    const std::vector<std::pair<TBackupMode, std::vector<std::pair<const char*, bool>>>> stops = {
        {TBackupMode::bmBackup,
         {{"FrameBMWelcome", false},
          {"FrameBMBackupSDCard", false},
          {"FrameBMSelectBackupTarget", false},
          {"FrameBMSelectBackupTarget", true},
          {"FrameBMConfirmation", false},
          {"FrameBMProgress", false}}},
        {TBackupMode::bmRestore,
         {{"FrameBMWelcome", false},
          {"FrameBMSelectBackupSet", false},
          {"FrameBMBackupDataMissing", false},
          {"FrameBMBackupDataMissing", true},
          {"FrameBMSelectSDCard", false},
          {"FrameBMConfirmation", false},
          {"FrameBMProgress", false}}},
        {TBackupMode::bmDelete,
         {{"FrameBMDeleteBackupSetsSelection", false},
          {"FrameBMBackupDataMissing", false},
          {"FrameBMBackupDataMissing", true},
          {"FrameBMDeleteBackupSetsConfirmation", false},
          {"FrameBMProgress", false}}},
    };
    std::vector<TRow> rows;
    for (const auto& [mode, pages] : stops)
        for (const auto& [page, picker] : pages)
            for (const TMidwayEvent& event : AllMidwayEvents())
                rows.push_back({mode, page, picker, event});
    return rows;
}

TFormBMWizard& form(QDialog& Dialog) {
    return dynamic_cast<TFormBMWizard&>(Dialog);
}

QString page(QDialog& Dialog) {
    TWizardPage* current = form(Dialog).Wizard->CurrentPage();
    return current && current->ThePage() ? current->ThePage()->objectName() : QString();
}

} // namespace

class WizardDeviceEventsTest : public DeviceFixture, public ::testing::WithParamInterface<TRow> {
protected:
    TempFolder FPC;
    ScopedEnv FReg{"TREKORA_REGISTRY_DIR", FPC.file("reg")};
    TempFolder FAway;
    std::shared_ptr<TBackupManagerPresenter> FPresenter;
    QString FSerial;

    void SetUp() override {
        DeviceFixture::SetUp();
        // The drives' real operations: each knows its own root and notices when it goes.
        TRemovableDrives::Instance().DriveServices()->SetOperationsFactory(nullptr);
        QDir().mkpath(FPC.file("reg"));
        QDir().mkpath(FPC.file("Backup"));
        LoadProgramLanguage("en");
        const std::shared_ptr<TDevice> device = connectedDevice();
        ASSERT_TRUE(device);
        FSerial = device->GetSerialNumber();
        Drives.folder().write("flash/Maps/x.map", "map");
        // The card is prepared for the device.
        Drives.folder().write("card/MirtIdentifiers/Version.DLL", "1");
        Volumes::rescan();
        TRemovableDrives::Instance().RefreshRemovableDrives();
        auto bus = std::make_unique<NiceMock<TMockInhibitBus>>();
        ON_CALL(*bus, inhibitSleep(_, _)).WillByDefault(Return(-1));
        FPresenter = std::make_shared<TBackupManagerPresenter>(Subject, TRemovableDrives::Instance(),
                                                               MakeBackupWizardFactory(Subject), std::move(bus));
        FPresenter->SetProductName("Outdoor 5");
        FPresenter->SetProductID("P5");
        FPresenter->SetBackupDirectory(FPC.file("Backup/"));
    }
    void TearDown() override {
        FPresenter.reset();
        DeviceFixture::TearDown();
    }

    void happen(const TMidwayEvent& Event) {
        if (const auto* volume = std::get_if<TVolumeEvent>(&Event)) {
            TVolumeEvents{Drives, *Subject, FAway.path(), true}.Happen(*volume);
            return;
        }
        // A job's end as it reaches the backup manager: the main presenter renews the drive list
        // (every drive object goes), reads the device's figures again and, showing its view again,
        // leaves the backup manager only where it agrees.
        TRemovableDrives::Instance().RefreshRemovableDrives();
        if (const std::shared_ptr<TDevice> device = Subject->Device())
            (void)device->UpdateDiskSpaces();
        QString busy;
        if (FPresenter->IsCloseOK(busy))
            (void)FPresenter->ExitView(false);
    }

    bool waitIdle() {
        return UiBridge::waitFor(
            [this] {
                QCoreApplication::processEvents();
                QString busy;
                return FPresenter->IsCloseOK(busy);
            },
            TestPatience);
    }

    // A backup made through the wizard with its defaults, closed with OK.
    void backUp() {
        TScriptedModalRunner runner;
        runner.Answer("BrowseForFolder", [this](QDialog& d) { choose(d, FPC.file("Backup")); });
        runner.Expect("FormBackupDeviceWizard", [](QDialog& d) { walk(d, {}); });
        FPresenter->SetBackupMode(TBackupMode::bmBackup);
        FPresenter->Show(nullptr);
        ASSERT_TRUE(waitIdle());
    }

    // The folder picker takes Folder.
    static void choose(QDialog& Picker, const QString& Folder) {
        static_cast<QFileDialog&>(Picker).selectFile(Folder);
        Picker.accept();
        EXPECT_FALSE(Picker.isVisible()) << "the picker refused " << Folder.toStdString();
        if (Picker.isVisible())
            Picker.reject();
    }

    // Goes through the wizard as the user would: Next on every page (the folder buttons pressed on
    // the pages that have one), then the work, then OK. AtPage runs once when a page is shown. Ends
    // early when the wizard has closed. The progress page's final text, empty when not reached.
    static QString walk(QDialog& Dialog, const std::function<void(const QString& Page)>& AtPage) {
        for (int steps = 0; steps < 12 && Dialog.isVisible(); ++steps) {
            const QString current = page(Dialog);
            if (AtPage)
                AtPage(current);
            if (!Dialog.isVisible())
                break;
            if (current == "FrameBMSelectBackupTarget" || current == "FrameBMBackupDataMissing")
                Click(Dialog, "ButtonSelectFolder");
            if (!Dialog.isVisible())
                break;
            if (current == "FrameBMProgress") {
                TFormBMWizard& wizard = form(Dialog);
                EXPECT_TRUE(UiBridge::waitFor(
                    [&] {
                        QCoreApplication::processEvents();
                        return wizard.HasFinished() || !Dialog.isVisible();
                    },
                    TestPatience));
                const QString text = wizard.FrameProgress->GetInfoText();
                if (Dialog.isVisible())
                    Click(Dialog, "ButtonNext");
                return text;
            }
            if (!form(Dialog).ButtonNext->isEnabled()) {
                // The wizard refuses to go on: the user cancels.
                Click(Dialog, "ButtonCancel");
                break;
            }
            Click(Dialog, "ButtonNext");
        }
        return {};
    }
};

TEST_P(WizardDeviceEventsTest, WizardEndsItsWorkOrClosesCleanly) {
    const TRow& row = GetParam();
    const auto was = [&row](TVolumeEvent Event) { return row.Event == TMidwayEvent(Event); };
    QString movedFlash;
    if (row.Mode != TBackupMode::bmBackup) {
        ASSERT_NO_FATAL_FAILURE(backUp());
        // The set's folder moved elsewhere: the missing-data page asks for it.
        ASSERT_TRUE(QDir().rename(FPC.file("Backup"), FPC.file("Moved")));
        TRegistryBackupSets store(FSerial);
        ASSERT_EQ(store.Count(), 1);
        movedFlash = QString(store.First()->PathFlash()).replace(FPC.file("Backup/"), FPC.file("Moved/"));
    }
    const QString wizardName = row.Mode == TBackupMode::bmBackup    ? "FormBackupDeviceWizard"
                               : row.Mode == TBackupMode::bmRestore ? "FormRestoreDeviceWizard"
                                                                    : "FormDeleteBackupSetsWizard";
    TScriptedModalRunner runner;
    // The picker takes the folder the page already names, or the moved set's folder.
    runner.Answer("BrowseForFolder", [&](QDialog& d) {
        if (row.InPicker)
            happen(row.Event);
        choose(d, row.Mode == TBackupMode::bmBackup ? FPC.file("Backup") : Paths::excludeTrailingDelimiter(movedFlash));
    });
    bool closedByTheEvent = false;
    QString finalText;
    runner.Expect(wizardName, [&](QDialog& d) {
        if (row.Mode == TBackupMode::bmDelete)
            dynamic_cast<TFormDeleteBackupSetsWizard&>(d).FrameSelection->miSelectAll->trigger();
        bool fired = false;
        finalText = walk(d, [&](const QString& Page) {
            if (fired || Page != row.Page)
                return;
            fired = true;
            if (!row.InPicker) {
                happen(row.Event);
                closedByTheEvent = !d.isVisible();
            }
        });
        if (row.InPicker)
            closedByTheEvent = !d.isVisible() && finalText.isEmpty();
        EXPECT_TRUE(fired) << "the wizard never showed " << row.Page;
    });
    // A backup or restore the device leaves while it copies may end unfinished: then, and only
    // then, the user is told so (whether it finished first depends on how far the copy got).
    const bool workLosesItsDevice = row.Mode != TBackupMode::bmDelete && QString(row.Page) == "FrameBMProgress" &&
                                    (was(TVolumeEvent::DeviceGoes) || was(TVolumeEvent::DeviceReturns));
    if (workLosesItsDevice)
        runner.Answer("MessageForm", [&row](QDialog& d) {
            auto& message = dynamic_cast<TMessageForm&>(d);
            EXPECT_EQ(message.cxLabelHeading->text(),
                      row.Mode == TBackupMode::bmBackup ? "Backup not finished" : "Restore not finished");
            // A stopped backup's message comes at once and its OK waits for the removal of the copy.
            EXPECT_TRUE(UiBridge::waitFor(
                [&] {
                    QCoreApplication::processEvents();
                    return message.cxButtonOK->isEnabled();
                },
                TestPatience));
            Click(d, "cxButtonOK");
        });
    FPresenter->SetBackupMode(row.Mode);
    FPresenter->Show(nullptr);
    ASSERT_TRUE(waitIdle());
    // What the end of the work posted (a message of a stopped backup or restore) has run.
    ASSERT_TRUE(TestSync::runPostedEvents());

    const bool deviceEvent = was(TVolumeEvent::DeviceGoes) || was(TVolumeEvent::DeviceReturns);
    const bool closes = deviceEvent && row.Mode != TBackupMode::bmDelete;
    const bool beforeTheWork = QString(row.Page) != "FrameBMProgress";
    if (closes && beforeTheWork) {
        EXPECT_TRUE(closedByTheEvent) << "the wizard stayed open without its device";
    }
    // No half-made set stays on this computer, whatever happened.
    TRegistryBackupSets store(FSerial);
    for (TBackupSet* set = store.First(); set; set = store.HasNext() ? store.Next() : nullptr)
        EXPECT_FALSE(set->IsIncomplete());
    // A card that goes while its copy runs ends the work, or came too late to stop it: either way
    // only what is checked above must hold.
    if (closes || (was(TVolumeEvent::CardGoes) && !beforeTheWork))
        return;
    // A restore of the card part needs a card: once the only one is gone before the confirmation,
    // the card page keeps Next disabled and the user can only cancel.
    const bool cardMissing = row.Mode == TBackupMode::bmRestore && was(TVolumeEvent::CardGoes) &&
                             QString(row.Page) != "FrameBMConfirmation" && beforeTheWork;
    if (cardMissing) {
        EXPECT_TRUE(finalText.isEmpty());
        return;
    }
    // The wizard went on to its end and did its work.
    switch (row.Mode) {
    case TBackupMode::bmBackup:
        EXPECT_EQ(finalText, "The backup was completed successfully.");
        EXPECT_EQ(store.Count(), 1);
        break;
    case TBackupMode::bmRestore:
        EXPECT_EQ(finalText, "The backup was restored successfully.");
        break;
    case TBackupMode::bmDelete:
        EXPECT_EQ(TRegistryBackupSets(QString()).Count(), 0);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Wizards, WizardDeviceEventsTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<TRow>& Info) { return RowName(Info.param); });
