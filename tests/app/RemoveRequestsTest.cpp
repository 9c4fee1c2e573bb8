// Remove and move requests and their previews: what each item's own word lets go where, the
// confirmations with names shown as they are, the media checked again after the modal steps, the
// jobs with their own copy of the card, and the memory figures.
#include "InstallJobsFixture.h"

#include "app/core/UMainDialogs.h"
#include "app/requests/UMainRemoveRequests.h"
#include "device/install/UVersionDLL.h"
#include "device/jobs/UJobSettings.h"
#include "foundation/URtfText.h"
#include "support/ScriptedModalRunner.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTextEdit>
#include <limits>

namespace {
constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 GiB = 1024 * MiB;
const QString CRLF = QStringLiteral("\r\n");
// A catalogue name that would change a format or an RTF text if it ever became one.
const QByteArray TrickyName = "A %s %1:d {\\b x}";
} // namespace

// The dialogs of removing and moving on a script: the questions answer QuestionYes, the delete
// dialog ticks each of Ticks in turn (asking for the not-all texts each time) and closes with the
// last, the preview answers PreviewOk. OnModal runs while any of them is open.
class TRemoveDialogs : public TInstallDialogs {
public:
    bool ShowYesNoQuestion(const QString& Title, const QString& Text, const QString& YesCaption,
                           const QString& NoCaption) override {
        Bodies << Text;
        Buttons << YesCaption + "|" + NoCaption;
        const bool yes = TInstallDialogs::ShowYesNoQuestion(Title, Text, YesCaption, NoCaption);
        if (OnModal)
            OnModal();
        return yes;
    }
    bool ShowConfirmDelete(const TDeleteConfirmation& Confirmation, TDeleteTargets& Targets) override {
        Deletes.push_back(Confirmation);
        for (const TDeleteTargets ticked : Ticks)
            NotAll.push_back(Confirmation.OnSelectionChanged(ticked));
        if (OnModal)
            OnModal();
        Targets = Ticks.empty() ? TDeleteTargets() : Ticks.back();
        return DeleteOk;
    }
    bool ShowMemoryPreview(TMemoryPreviewType Type, qint64 CurrentUsed, qint64 CurrentFree, qint64 PreviewUsed,
                           qint64 PreviewFree, bool EnableOk) override {
        TInstallDialogs::ShowMemoryPreview(Type, CurrentUsed, CurrentFree, PreviewUsed, PreviewFree, EnableOk);
        return PreviewOk && EnableOk;
    }

    QStringList Bodies;
    QStringList Buttons;
    std::vector<TDeleteConfirmation> Deletes;
    std::vector<TDeleteTargets> Ticks;
    std::vector<TDeleteNotAllWarnings> NotAll;
    bool DeleteOk = true;
    bool PreviewOk = false;
    std::function<void()> OnModal;
};

class RemoveRequestsTest : public InstallJobsTest {
protected:
    void SetUp() override {
        InstallJobsTest::SetUp();
        InstallDialogs = RemoveDialogs;
        Dialogs = RemoveDialogs;
        QByteArray catalog = DeletableItemsCatalog();
        catalog.replace("<GenericName>MAP_NOGROUP</GenericName>", "<GenericName>" + TrickyName + "</GenericName>");
        WriteCatalog(Download, catalog);
    }
    void startWithCard(const QByteArray& CardFree = "40M", bool Running = false) {
        device();
        plugCard("card", "F", "64M", CardFree);
        start(Running);
        TRemovableDrives::Instance().SetCurrentDrive(drive('F'));
    }
    QString cardKey() { return drive('F')->GetRoot(); }
    static QString medium(TMediumTypeLocation Location) {
        return Location == mtlPDA ? "flash" : Location == mtlExtSD ? "card" : Location == mtlHDD ? "pc" : "web";
    }
    // The device queue: "identifier delete medium" or "identifier move source>target", in order.
    QStringList jobs() {
        QStringList result;
        for (const TJobHandle& job : RealQueue->QueuedJobs(qtDevice)) {
            if (const TDeleteJobSettings* remove = DeleteSettingsOf(*job))
                result << job->Identifier() + " delete " + medium(remove->DeleteTarget);
            else if (const TMoveJobSettings* move = MoveSettingsOf(*job))
                result << job->Identifier() + " move " + medium(move->SourceLocation) + ">" +
                              medium(move->TargetLocation);
            else
                result << job->Identifier() + " other";
        }
        EXPECT_TRUE(RealQueue->QueuedJobs(qtInternet).empty());
        return result;
    }
    QString question(const char* TargetKey, const QString& Tail = {}) {
        return FormatText(Text("String_Confirm_Delete_Text"), {Text(TargetKey)}) + Tail;
    }
    QString line(const QString& Identifier) {
        TAbstractCatalogItem* item = find(Identifier);
        return QStringLiteral("\u2022 ") + item->GetDisplayName("en") + " (" + item->GetDisplayVersion() + ")";
    }

    std::shared_ptr<TRemoveDialogs> RemoveDialogs = std::make_shared<TRemoveDialogs>();
};

// --- Deletions

TEST_F(RemoveRequestsTest, DirectTargetsDeleteEachItemOnlyWhereItsWordAllows) {
    startWithCard();
    on("MAP_ALPS", "FP");
    on("SW_B", "F");         // software: never deleted from the flash
    on("MAP_EU_2_10", "FP"); // no uninstall rules: its files would stay on the flash
    on("POI_FUEL", "C");
    select({"MAP_ALPS", "SW_B", "MAP_EU_2_10", "POI_FUEL"});

    Presenter->RequestRemoveInstalled(rtDevice);
    const QString skipped = CRLF + CRLF + Text("String_Confirm_Delete_Warning") + CRLF + line("SW_B");
    ASSERT_EQ(RemoveDialogs->Bodies.size(), 1);
    EXPECT_EQ(RemoveDialogs->Bodies.back(),
              question("String_Confirm_Delete_From_Device",
                       CRLF + CRLF + Text("String_Confirm_Delete_Ignore_Not_On_Device") + skipped));
    EXPECT_EQ(RemoveDialogs->Questions.back(), Text("String_Confirm_Delete_Heading"));
    EXPECT_EQ(RemoveDialogs->Buttons.back(),
              Text("String_Confirm_Delete_Yes") + "|" + Text("String_Confirm_Delete_No"));
    EXPECT_EQ(jobs(), QStringList{"MAP_ALPS delete flash"});

    // The PC's deletions wait in the device queue behind the device's work.
    Presenter->RequestRemoveInstalled(rtPC);
    EXPECT_EQ(jobs(), (QStringList{"MAP_ALPS delete flash", "MAP_ALPS delete pc", "MAP_EU_2_10 delete pc"}));
    const std::vector<TJobHandle> queued = RealQueue->QueuedJobs(qtDevice);
    EXPECT_EQ(queued[0]->JobDescription(),
              FormatText(Text("String_Deleting_Item"), {"MAP_ALPS (2.12)", Text("String_DEVICE")}));
    EXPECT_EQ(queued[1]->JobDescription(),
              FormatText(Text("String_Deleting_Item"), {"MAP_ALPS (2.12)", Text("String_PC")}));
    EXPECT_EQ(DeleteSettingsOf(*queued[0])->TargetPath, flashKey());
    EXPECT_EQ(DeleteSettingsOf(*queued[1])->DeviceInstaller, nullptr);

    // The card: only the item recorded there, with the job's own copy of the card and its installer.
    Presenter->RequestRemoveInstalled(rtSDCard);
    const TDeleteJobSettings* card = DeleteSettingsOf(*RealQueue->QueuedJobs(qtDevice).back());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->DeleteItem, find("POI_FUEL"));
    EXPECT_EQ(card->TargetPath, cardKey());
    ASSERT_NE(card->RemovableDrive, nullptr);
    EXPECT_NE(card->RemovableDrive.get(), drive('F'));
    EXPECT_EQ(card->DeviceInstaller, card->RemovableDrive->GetDriveInstallation());

    // Declined: nothing.
    InstallDialogs->QuestionYes = false;
    Presenter->RequestRemoveInstalled(rtDevice);
    EXPECT_EQ(jobs().size(), 4);
}

TEST_F(RemoveRequestsTest, TheDeleteDialogOffersTheMediaAndFollowsTheTicks) {
    startWithCard();
    on("MAP_ALPS", "FP");
    on("MAP_EU_2_10", "FP"); // deletable from the PC only
    on("POI_FUEL", "C");
    on("MAP_EU_3", ""); // nowhere: listed and skipped
    select({"MAP_ALPS", "MAP_EU_2_10", "POI_FUEL", "MAP_EU_3"});
    RemoveDialogs->Ticks = {{dtDevice}, {dtDevice, dtPC}, {dtPC}, {dtDevice, dtPC}};

    Presenter->RequestRemoveInstalled(rtAuto);
    ASSERT_EQ(RemoveDialogs->Deletes.size(), 1u);
    const TDeleteConfirmation& shown = RemoveDialogs->Deletes.front();
    EXPECT_EQ(shown.DeleteText, Text("FormConfirmDelete_cxLabelConfirmDelete"));
    EXPECT_EQ(shown.Warnings, (QStringList{Text("String_Confirm_Delete_Warning"), line("MAP_EU_3")}));
    EXPECT_TRUE(shown.EnableDevice && shown.EnableSDCard && shown.EnablePC);
    EXPECT_FALSE(shown.AllOnDevice || shown.AllOnSDCard || shown.AllOnPC);
    const QString device = Text("String_Confirm_Delete_Ignore_Not_On_Device");
    const QString pc = Text("String_Confirm_Delete_Ignore_Not_On_PC");
    EXPECT_EQ(RemoveDialogs->NotAll,
              (std::vector<TDeleteNotAllWarnings>{{device, {}, {}}, {device, {}, pc}, {{}, {}, pc}, {device, {}, pc}}));
    // An item on both media gets both jobs, the device's first.
    EXPECT_EQ(jobs(), (QStringList{"MAP_ALPS delete flash", "MAP_ALPS delete pc", "MAP_EU_2_10 delete pc"}));

    // Every item on the PC: that not-all text stays empty.
    select({"MAP_ALPS", "MAP_EU_2_10"});
    RemoveDialogs->Ticks = {{dtPC}};
    RemoveDialogs->DeleteOk = false;
    Presenter->RequestRemoveInstalled(rtAuto);
    EXPECT_FALSE(RemoveDialogs->Deletes.back().EnableSDCard);
    EXPECT_TRUE(RemoveDialogs->Deletes.back().AllOnPC);
    EXPECT_EQ(RemoveDialogs->NotAll.back(), TDeleteNotAllWarnings{});
    EXPECT_EQ(jobs().size(), 3);
}

TEST_F(RemoveRequestsTest, NamesAppearAsWrittenInTheQuestions) {
    startWithCard();
    on("MAP_NOGROUP", ""); // deletable and movable nowhere: listed in both questions
    on("MAP_ALPS", "F");
    select({"MAP_NOGROUP", "MAP_ALPS"});
    const QString name = QString::fromLatin1(TrickyName) + " (9.0)";

    Presenter->RequestRemoveInstalled(rtPC);
    ASSERT_EQ(RemoveDialogs->Bodies.size(), 1);
    EXPECT_TRUE(RemoveDialogs->Bodies.back().endsWith(CRLF + QStringLiteral("\u2022 ") + name))
        << RemoveDialogs->Bodies.back().toStdString();
    EXPECT_FALSE(TDialogBody(RemoveDialogs->Bodies.back()).IsRtf());

    InstallDialogs->QuestionYes = false;
    Presenter->RequestMoveInstalled(rtSDCard);
    ASSERT_EQ(RemoveDialogs->Bodies.size(), 2);
    EXPECT_EQ(RemoveDialogs->Bodies.back(), Text("String_Confirm_Move_Warning_Text") + CRLF + CRLF +
                                                FormatText(Text("String_Confirm_Move_Warning_Item"), {name}) + CRLF);
    EXPECT_TRUE(RemoveDialogs->Bodies.back().contains(name));
    EXPECT_FALSE(TDialogBody(RemoveDialogs->Bodies.back()).IsRtf());
    EXPECT_EQ(RemoveDialogs->Questions.back(), Text("Title_Note"));
    EXPECT_TRUE(jobs().isEmpty());
}

TEST_F(RemoveRequestsTest, TheTextsJoinedIntoQuestionsArePlainInEveryLanguage) {
    for (const char* language : {"de", "en", "fr", "nl"}) {
        QFile file(QStringLiteral(TREKORA_SOURCE_DIR "/resources/trekora.%1.res").arg(language));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << language;
        QMap<QString, QString> texts;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QString entry = QString::fromUtf8(raw).trimmed();
            const qsizetype tab = entry.indexOf('\t');
            if (tab > 0)
                texts[entry.left(tab)] = entry.mid(tab + 1);
        }
        for (const char* key :
             {"String_Confirm_Delete_Text", "String_Confirm_Delete_From_Device", "String_Confirm_Delete_From_SDCard",
              "String_Confirm_Delete_From_PC", "String_Confirm_Delete_Ignore_Not_On_Device",
              "String_Confirm_Delete_Ignore_Not_On_SDCard", "String_Confirm_Delete_Ignore_Not_On_PC",
              "String_Confirm_Delete_Warning", "String_Confirm_Move_Warning_Text",
              "String_Confirm_Move_Warning_Item"}) {
            ASSERT_TRUE(texts.contains(key)) << language << " " << key;
            EXPECT_FALSE(texts[key].startsWith("{\\rtf1")) << language << " " << key;
        }
    }
}

TEST_F(RemoveRequestsTest, AMediumThatChangedDuringTheConfirmationGetsNoJob) {
    startWithCard();
    on("POI_FUEL", "C");
    on("MAP_ALPS", "F");
    select({"POI_FUEL", "MAP_ALPS"});
    // Another card under the same letter while the question is open.
    RemoveDialogs->OnModal = [this] { swapCard(); };
    Presenter->RequestRemoveInstalled(rtSDCard);
    EXPECT_TRUE(jobs().isEmpty());
    // The device gone while the dialog is open.
    RemoveDialogs->OnModal = [this] {
        Drives.unplug("flash");
        Volumes::rescan();
        subject().CheckForConnectedDevice();
    };
    RemoveDialogs->Ticks = {{dtDevice}};
    Presenter->RequestRemoveInstalled(rtAuto);
    EXPECT_EQ(RemoveDialogs->Deletes.size(), 1u);
    EXPECT_TRUE(jobs().isEmpty());
}

// The device unplugged while the question is open: the card in its reader still gives up the item
// the user confirmed, and what went from the card is recorded as gone, identifier file included.
TEST_F(RemoveRequestsTest, DeletingFromACardWhoseDeviceWentRecordsWhatWentFromIt) {
    recordViews();
    startWithCard("40M", true);
    const QString root = cardKey();
    TAbstractCatalogItem* map = on("MAP_ALPS", "C");
    ASSERT_TRUE(TVersionDLL::SetIdentifier(*drive('F')->GetDriveFileOperation(), root, "MAP_ALPS", 0));
    QDir().mkpath(root + "X");
    QFile files(root + "X/alps.map");
    ASSERT_TRUE(files.open(QIODevice::WriteOnly));
    files.write("map");
    files.close();
    select({"MAP_ALPS"});
    RemoveDialogs->OnModal = [this] {
        Drives.unplug("flash");
        Volumes::rescan();
        subject().CheckForConnectedDevice();
    };

    Presenter->RequestRemoveInstalled(rtSDCard);
    ASSERT_EQ(mappings(), 1);
    ASSERT_TRUE(RunUntil([this] { return mappings() == 0; }));
    EXPECT_EQ(Alerts.back(), alert("Title_Note", "String_Delete_Successful", {"MAP_ALPS (2.12)"}));
    EXPECT_FALSE(QFile::exists(root + "X/alps.map"));
    EXPECT_FALSE(map->IsAvailableOn(mtlExtSD));
    EXPECT_FALSE(TVersionDLL::IsIdentifierInstaller(*drive('F')->GetDriveFileOperation(), root, "MAP_ALPS"));
}

// --- Moves

TEST_F(RemoveRequestsTest, MovingToTheCardSkipsWhatCannotGoAfterAskingOnce) {
    startWithCard();
    on("MAP_ALPS", "F");
    on("POI_FUEL", "FC");   // on both media already
    on("MAP_EU_3", "F");    // incompatible
    on("MAP_EU_2_10", "F"); // no uninstall rules
    select({"MAP_ALPS", "POI_FUEL", "MAP_EU_3", "MAP_EU_2_10"});
    const QString body = Text("String_Confirm_Move_Warning_Text") + CRLF + CRLF +
                         FormatText(Text("String_Confirm_Move_Warning_Item"), {"POI_FUEL (1.0)"}) + CRLF +
                         FormatText(Text("String_Confirm_Move_Warning_Item"), {"MAP_EU_3 (3.0)"}) + CRLF +
                         FormatText(Text("String_Confirm_Move_Warning_Item"), {"MAP_EU_2_10 (2.10)"}) + CRLF;

    InstallDialogs->QuestionYes = false;
    Presenter->RequestMoveInstalled(rtSDCard);
    EXPECT_EQ(RemoveDialogs->Bodies, QStringList{body});
    EXPECT_EQ(RemoveDialogs->Buttons.back(), Text("String_Confirm_Move_OK") + "|" + Text("String_Confirm_Move_Cancel"));
    EXPECT_TRUE(jobs().isEmpty());

    InstallDialogs->QuestionYes = true;
    Presenter->RequestMoveInstalled(rtSDCard);
    EXPECT_EQ(jobs(), QStringList{"MAP_ALPS move flash>card"});
    EXPECT_TRUE(InstallDialogs->Previews.empty());
    // Nothing moves to the PC, and nothing is asked.
    Presenter->RequestMoveInstalled(rtPC);
    EXPECT_EQ(RemoveDialogs->Bodies.size(), 2);
}

TEST_F(RemoveRequestsTest, AutoMovesEachItemToTheOtherMediumWithTheJobsOwnCard) {
    startWithCard();
    on("MAP_ALPS", "F");
    on("POI_FUEL", "C");
    select({"MAP_ALPS", "POI_FUEL"});
    Presenter->RequestMoveInstalled(rtAuto);
    EXPECT_TRUE(RemoveDialogs->Bodies.isEmpty());
    ASSERT_EQ(jobs(), (QStringList{"MAP_ALPS move flash>card", "POI_FUEL move card>flash"}));

    const std::vector<TJobHandle> queued = RealQueue->QueuedJobs(qtDevice);
    const TMoveJobSettings& toCard = *MoveSettingsOf(*queued[0]);
    const TMoveJobSettings& toFlash = *MoveSettingsOf(*queued[1]);
    const std::shared_ptr<TDevice> device = subject().Device();
    EXPECT_EQ(toCard.SourceDir, flashKey());
    EXPECT_EQ(toCard.TargetDir, cardKey());
    EXPECT_EQ(toCard.SourceInstaller, device->DeviceInstallation());
    EXPECT_EQ(toCard.SourceFileOperation, device->DeviceFileOperation());
    EXPECT_EQ(toCard.TargetFileOperation, toCard.RemovableDrive->GetDriveFileOperation());
    EXPECT_EQ(toFlash.SourceDir, cardKey());
    EXPECT_EQ(toFlash.TargetDir, flashKey());
    EXPECT_EQ(toFlash.SourceInstaller, toFlash.RemovableDrive->GetDriveInstallation());
    EXPECT_EQ(toFlash.SourceFileOperation, toFlash.RemovableDrive->GetDriveFileOperation());
    EXPECT_EQ(toFlash.TargetFileOperation, device->DeviceFileOperation());
    // Each job its own copy, never the drive list's object.
    EXPECT_NE(toCard.RemovableDrive, toFlash.RemovableDrive);
    EXPECT_NE(toFlash.RemovableDrive.get(), drive('F'));
    EXPECT_EQ(
        queued[0]->JobDescription(),
        FormatText(Text("String_Moving_Item"), {"MAP_ALPS (2.12)", Text("String_DEVICE"), Text("String_SDCARD")}));
    EXPECT_EQ(queued[1]->JobDescription(),
              FormatText(Text("String_Moving_Item"), {"POI_FUEL (1.0)", Text("String_SDCARD"), Text("String_DEVICE")}));
}

TEST_F(RemoveRequestsTest, SpaceDecidesPerMedium) {
    startWithCard();
    on("MAP_ALPS", "F");
    on("POI_FUEL", "C", 4 * GiB);
    // The flash is full: the queued install of a huge map takes more than it has.
    TAbstractCatalogItem* huge = on("MAP_EU_2_9", "P", 8 * GiB);
    ASSERT_TRUE(requests().CreateInstallJobs(huge, itDevice, nullptr));

    // Moving to the flash what does not fit: the flash's figures, also with a card, and no job.
    select({"POI_FUEL"});
    Presenter->RequestMoveInstalled(rtDevice);
    ASSERT_EQ(InstallDialogs->Previews.size(), 1u);
    const TInstallDialogs::TPreview& preview = InstallDialogs->Previews.front();
    const TDisk flash = subject().InternalFlash();
    EXPECT_EQ(preview.Type, mpMoveSDCardToFlash);
    EXPECT_FALSE(preview.EnableOk);
    EXPECT_EQ(preview.Figures.CurrentUsed, flash.DiskSize - flash.FreeDiskSize);
    EXPECT_EQ(preview.Figures.PreviewFree, preview.Figures.CurrentFree - 4 * GiB);
    EXPECT_EQ(jobs(), QStringList{"MAP_EU_2_9 other"});

    // Moving off the full flash takes nothing there: the job is made.
    select({"MAP_ALPS"});
    Presenter->RequestMoveInstalled(rtSDCard);
    EXPECT_EQ(InstallDialogs->Previews.size(), 1u);
    EXPECT_EQ(jobs(), (QStringList{"MAP_EU_2_9 other", "MAP_ALPS move flash>card"}));

    // The card's own shortage shows the card's figures.
    on("MAP_ALPS", "F", 2 * GiB);
    Presenter->RequestMoveInstalled(rtSDCard);
    ASSERT_EQ(InstallDialogs->Previews.size(), 2u);
    EXPECT_EQ(InstallDialogs->Previews.back().Type, mpMoveFlashToSD);
    EXPECT_EQ(InstallDialogs->Previews.back().Figures.CurrentUsed,
              drive('F')->GetTotalCapacity() - drive('F')->GetAvailableCapacity());
    EXPECT_EQ(jobs().size(), 2);
}

TEST_F(RemoveRequestsTest, WithoutACurrentDriveTheChosenOneBecomesCurrent) {
    device();
    plugCard("card", "F", "64M", "40M");
    start();
    TRemovableDrives::Instance().SetCurrentDrive(nullptr);
    on("MAP_ALPS", "F");
    select({"MAP_ALPS"});
    // None chosen: the item cannot go to a card, and after OK nothing happens.
    Presenter->RequestMoveInstalled(rtSDCard);
    EXPECT_EQ(InstallDialogs->DriveRequests, QList<bool>{false});
    EXPECT_EQ(RemoveDialogs->Bodies.size(), 1);
    EXPECT_TRUE(jobs().isEmpty());

    InstallDialogs->OnSelectDrive = [this] { return drive('F'); };
    Presenter->RequestMoveInstalled(rtSDCard);
    EXPECT_EQ(TRemovableDrives::Instance().GetCurrentDrive(), drive('F'));
    EXPECT_EQ(jobs(), QStringList{"MAP_ALPS move flash>card"});
}

TEST_F(RemoveRequestsTest, ACardSwappedDuringTheSkippedItemsQuestionGetsNoJob) {
    startWithCard();
    on("MAP_ALPS", "F");
    on("POI_FUEL", "FC");
    select({"MAP_ALPS", "POI_FUEL"});
    RemoveDialogs->OnModal = [this] { swapCard(); };
    Presenter->RequestMoveInstalled(rtSDCard);
    EXPECT_EQ(RemoveDialogs->Bodies.size(), 1);
    EXPECT_TRUE(jobs().isEmpty());
}

TEST_F(RemoveRequestsTest, AMoveRunsOnItsOwnCardAfterTheDriveListWasRenewed) {
    recordViews();
    startWithCard("40M", true);
    TAbstractCatalogItem* map = on("MAP_ALPS", "F");
    // The map's files, under the folder its uninstall rules name.
    QDir().mkpath(flashKey() + "X");
    QFile files(flashKey() + "X/alps.map");
    ASSERT_TRUE(files.open(QIODevice::WriteOnly));
    files.write("map");
    files.close();
    select({"MAP_ALPS"});
    Presenter->RequestMoveInstalled(rtAuto);
    ASSERT_EQ(mappings(), 1);
    // The worker waits for its start to be heard on this thread; the list frees its drives meanwhile.
    TRemovableDrives::Instance().RefreshRemovableDrives();
    ASSERT_TRUE(RunUntil([this] { return mappings() == 0; }));
    ASSERT_EQ(Alerts.size(), 1);
    EXPECT_TRUE(Alerts.front().startsWith(Text("Title_Note") + "|")) << Alerts.front().toStdString();
    // Recorded on the target only.
    EXPECT_FALSE(map->IsAvailableOn(mtlPDA));
    EXPECT_TRUE(map->IsAvailableOn(mtlExtSD, cardKey()));
    EXPECT_TRUE(QFile::exists(cardKey() + "X/alps.map"));
    EXPECT_FALSE(QFile::exists(flashKey() + "X/alps.map"));
}

// --- Previews

TEST_F(RemoveRequestsTest, InstallationPreviewShowsWhatTheTargetWouldTakeAndLeadsToTheRequest) {
    device();
    plugCard("card", "F", "64M", "40M");
    start();
    TRemovableDrives::Instance().SetCurrentDrive(nullptr);
    on("MAP_ALPS", "P", 3 * MiB);
    on("MAP_EU_3", "P", 5 * MiB); // incompatible: not counted
    select({"MAP_ALPS", "MAP_EU_3"});

    // No card chosen: nothing shown.
    Presenter->RequestInstallationPreview(rtSDCard);
    EXPECT_EQ(InstallDialogs->DriveRequests, QList<bool>{false});
    EXPECT_TRUE(InstallDialogs->Previews.empty());

    InstallDialogs->OnSelectDrive = [this] { return drive('F'); };
    // Once for the preview, once for the request that follows.
    EXPECT_CALL(Window->DeviceView, ShowSDCardStatus()).Times(2);
    RemoveDialogs->PreviewOk = true;
    Presenter->RequestInstallationPreview(rtSDCard);
    ASSERT_EQ(InstallDialogs->Previews.size(), 1u);
    EXPECT_EQ(InstallDialogs->Previews.back().Type, mpCopyPCToSDCard);
    EXPECT_TRUE(InstallDialogs->Previews.back().EnableOk);
    EXPECT_EQ(InstallDialogs->Previews.back().Figures.PreviewFree,
              InstallDialogs->Previews.back().Figures.CurrentFree - 3 * MiB);
    EXPECT_EQ(TRemovableDrives::Instance().GetCurrentDrive(), drive('F'));
    // OK: the ordinary request for the same target.
    EXPECT_EQ(jobs(), QStringList{"MAP_ALPS other"});

    // Too big for the flash: OK disabled, so no request follows.
    on("MAP_ALPS", "P", 4 * GiB);
    Presenter->RequestInstallationPreview(rtDevice);
    ASSERT_EQ(InstallDialogs->Previews.size(), 2u);
    EXPECT_EQ(InstallDialogs->Previews.back().Type, mpCopyPCToFlash);
    EXPECT_FALSE(InstallDialogs->Previews.back().EnableOk);
    EXPECT_EQ(jobs().size(), 1);
    // Other targets show nothing.
    Presenter->RequestInstallationPreview(rtAuto);
    Presenter->RequestInstallationPreview(rtPC);
    EXPECT_EQ(InstallDialogs->Previews.size(), 2u);
}

TEST_F(RemoveRequestsTest, RemovalPreviewCountsTheFreedSizesAndTheQueuedWork) {
    device();
    plugCard("card", "F", "64M", "40M");
    start();
    TRemovableDrives::Instance().SetCurrentDrive(nullptr);
    on("MAP_ALPS", "F", 3 * GiB); // above 4 GiB together: the sum is 64-bit
    on("POI_FUEL", "F", 2 * GiB);
    on("MAP_EU_2_10", "F", 7 * MiB); // no uninstall rules: frees nothing
    TAbstractCatalogItem* queuedAway = on("MAP_EU_3", "F", 5 * MiB);
    select({"MAP_ALPS", "POI_FUEL", "MAP_EU_2_10"});
    // A delete already queued on the flash gives its size back as well.
    TDeleteJobSettings queued;
    queued.DeleteItem = queuedAway;
    queued.TargetPath = flashKey();
    queued.DeleteTarget = mtlPDA;
    RealQueue->Enqueue(MakeDeleteJob("MAP_EU_3", "delete", queued));

    // No current drive: the card's preview does nothing.
    Presenter->RequestRemoveInstalledPreview(rtSDCard);
    EXPECT_TRUE(InstallDialogs->Previews.empty());
    EXPECT_TRUE(InstallDialogs->DriveRequests.isEmpty());

    RemoveDialogs->PreviewOk = true;
    InstallDialogs->QuestionYes = false;
    Presenter->RequestRemoveInstalledPreview(rtDevice);
    ASSERT_EQ(InstallDialogs->Previews.size(), 1u);
    const TInstallDialogs::TPreview& preview = InstallDialogs->Previews.front();
    const TDisk flash = subject().InternalFlash();
    const qint64 used = flash.DiskSize - flash.FreeDiskSize;
    EXPECT_EQ(preview.Type, mpDeleteFlash);
    EXPECT_TRUE(preview.EnableOk);
    EXPECT_EQ(preview.Figures.CurrentUsed, used);
    EXPECT_EQ(preview.Figures.CurrentFree, flash.FreeDiskSize);
    EXPECT_EQ(preview.Figures.PreviewUsed, used - 5 * GiB);
    EXPECT_EQ(preview.Figures.PreviewFree, flash.FreeDiskSize + 5 * GiB + 5 * MiB);
    // OK leads to the removal with its own confirmation (declined here).
    ASSERT_EQ(RemoveDialogs->Bodies.size(), 1);
    EXPECT_TRUE(RemoveDialogs->Bodies.front().startsWith(question("String_Confirm_Delete_From_Device")));
    EXPECT_EQ(jobs(), QStringList{"MAP_EU_3 delete flash"});

    // The card's preview with a current drive: its capacities and the items recorded there.
    TRemovableDrives::Instance().SetCurrentDrive(drive('F'));
    on("POI_FUEL", "C", 2 * MiB);
    RemoveDialogs->PreviewOk = false;
    Presenter->RequestRemoveInstalledPreview(rtSDCard);
    ASSERT_EQ(InstallDialogs->Previews.size(), 2u);
    const TInstallDialogs::TPreview& card = InstallDialogs->Previews.back();
    const qint64 cardUsed = drive('F')->GetTotalCapacity() - drive('F')->GetAvailableCapacity();
    EXPECT_EQ(card.Type, mpDeleteExternalSDCard);
    EXPECT_EQ(card.Figures.CurrentUsed, cardUsed);
    EXPECT_EQ(card.Figures.PreviewUsed, cardUsed - 2 * MiB);
    EXPECT_EQ(card.Figures.PreviewFree, drive('F')->GetAvailableCapacity() + 2 * MiB);
    EXPECT_EQ(RemoveDialogs->Bodies.size(), 1);
}

// Sizes given past any medium add up without wrapping round: the freed room saturates.
TEST_F(RemoveRequestsTest, RemovalPreviewOfHugeItemsSaturates) {
    constexpr qint64 Largest = std::numeric_limits<qint64>::max();
    device();
    start();
    on("MAP_ALPS", "F", 5'000'000'000'000'000'000);
    on("POI_FUEL", "F", 5'000'000'000'000'000'000);
    select({"MAP_ALPS", "POI_FUEL"});
    RemoveDialogs->PreviewOk = false;
    Presenter->RequestRemoveInstalledPreview(rtDevice);
    ASSERT_EQ(InstallDialogs->Previews.size(), 1u);
    const TInstallDialogs::TPreview& preview = InstallDialogs->Previews.front();
    const TDisk flash = subject().InternalFlash();
    const qint64 used = flash.DiskSize - flash.FreeDiskSize;
    EXPECT_EQ(preview.Figures.CurrentUsed, used);
    EXPECT_EQ(preview.Figures.PreviewUsed, used - Largest);
    EXPECT_EQ(preview.Figures.PreviewFree, Largest);
}

// --- The GPX manager's files

TEST_F(RemoveRequestsTest, WhileTheGpxManagerIsVisibleItsFilesAreDeletedAndMoved) {
    startWithCard();
    on("MAP_ALPS", "FP");
    select({"MAP_ALPS"});
    auto frame = std::make_shared<TFakeGpxFrame>();
    frame->Shown = true;
    context().Env.Seams.GpxManager = frame;
    Presenter->RequestRemoveInstalled(rtDevice);
    Presenter->RequestMoveInstalled(rtSDCard);
    EXPECT_EQ(frame->Calls, (QStringList{QStringLiteral("delete %1").arg(int(rtDevice)),
                                         QStringLiteral("move %1").arg(int(rtSDCard))}));
    EXPECT_TRUE(RemoveDialogs->Bodies.isEmpty());
    frame->Shown = false;
    Presenter->RequestRemoveInstalled(rtDevice);
    EXPECT_EQ(jobs(), QStringList{"MAP_ALPS delete flash"});
}

// The program's delete dialog: the not-all texts come from the request's answer as the boxes are
// ticked, and OK answers the boxes ticked.
TEST(MainDialogsDeleteTest, TheDialogShowsTheNotAllTextsAndAnswersTheTicks) {
    TScriptedModalRunner runner;
    TDeleteConfirmation confirmation;
    confirmation.DeleteText = "Delete?";
    confirmation.Warnings = {"skipped"};
    confirmation.EnableDevice = true;
    confirmation.EnablePC = true;
    std::vector<TDeleteTargets> asked;
    confirmation.OnSelectionChanged = [&asked](TDeleteTargets Ticked) {
        asked.push_back(Ticked);
        return TDeleteNotAllWarnings{Ticked.contains(dtDevice) ? "not all on the device" : "", {}, {}};
    };
    QString shown;
    runner.Expect("FormConfirmDelete", [&shown](QDialog& Dialog) {
        ModalScript::Child<QCheckBox>(Dialog, "cxCheckBoxPC")->click();
        ModalScript::Child<QCheckBox>(Dialog, "cxCheckBoxDevice")->click();
        shown = ModalScript::Child<QTextEdit>(Dialog, "cxRichEditWarning")->toPlainText();
        ModalScript::Child<QPushButton>(Dialog, "cxButtonOK")->click();
    });
    TDeleteTargets targets;
    EXPECT_TRUE(TMainDialogs().ShowConfirmDelete(confirmation, targets));
    EXPECT_EQ(targets, (TDeleteTargets{dtDevice, dtPC}));
    EXPECT_EQ(asked, (std::vector<TDeleteTargets>{{dtPC}, {dtDevice, dtPC}}));
    EXPECT_EQ(shown, "not all on the device\nskipped");

    runner.Expect("FormConfirmDelete", [](QDialog& Dialog) { Dialog.reject(); });
    EXPECT_FALSE(TMainDialogs().ShowConfirmDelete(confirmation, targets));
    EXPECT_TRUE(targets.empty());
}
