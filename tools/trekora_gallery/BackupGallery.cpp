/*
 * Renders the backup manager's wizards and messages as PNG files in each sample language. The
 * pictures come from a gallery device whose drives and registry live in its own folder. For each
 * language, renderLanguage loads the language, plugs a TGalleryDevice, points the backup registry
 * at the device folder through an environment variable, and writes drive description files. It
 * then runs backupPages, restorePages, unfinishedWork and deletePages in that order. Between these
 * calls it adds or removes drives and backup sets, so each wizard finds the state its pictures
 * need. TBackupGallery carries the output folder, the language's texts and a success flag.
 */
#include "BackupGallery.h"
#include "GalleryDevice.h"
#include "GalleryPicture.h"
#include "backup/FBackupRemovalMessage.h"
#include "backup/FBackupWizards.h"
#include "backup/UBackupManagerPresenter.h"
#include "backup/UBackupSet.h"
#include "backup/URegistryBackupSets.h"
#include "device/catalog/UCatalogHardwareItem.h"
#include "foundation/UFormatText.h"
#include "foundation/ULanguage.h"
#include "foundation/widgets/UModalRunner.h"
#include "ui/dialogs/FMessageForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cstdio>

namespace {

// Descriptions the user typed, per language.
struct TBackupSamples {
    const char* Code;
    const char* Holiday;
    const char* BeforeUpdate;
    const char* Weekend;
};

// Code names both the language file and the suffix of every picture. TBackupGallery keeps a
// reference to one entry, which this static array outlives.
const TBackupSamples Samples[] = {
    {"de", "Vor dem Alpenurlaub", "Vor dem Karten-Update", "Wochenende im Harz"},
    {"en", "Before the Alps holiday", "Before the map update", "Weekend in the hills"},
    {"fr", "Avant les vacances dans les Alpes", "Avant la mise à jour des cartes", "Week-end dans les Vosges"},
    {"nl", "Voor de vakantie in de Alpen", "Voor de kaartupdate", "Weekend in de Ardennen"},
};

// Collects failures in FOk instead of stopping, so one unwritable picture does not cut short the
// rest of the language.
class TBackupGallery {
public:
    TBackupGallery(const QString& Folder, const TBackupSamples& Samples) : FFolder(Folder), FSamples(Samples) {}
    [[nodiscard]] bool Ok() const { return FOk; }

    // The state of the wizard as it stands, saved as <Name>_<language>.png.
    void Save(QWidget& Form, const QString& Name) {
        // Pending events run first, so the page switch or text change made just before is painted
        // into the picture.
        QCoreApplication::processEvents();
        if (!SaveWindowPicture(Form, FFolder + "/" + Name + "_" + FSamples.Code + ".png"))
            FOk = false;
    }

    // Clicks Next (enabled for the gallery's sake) until the page of Frame is shown.
    static void GoTo(TFormBMWizard& Form, const TFrameBMBase* Frame) {
        // Stops after at most eight clicks, so a page the wizard never reaches cannot loop
        // forever. Next is re-enabled before every click, so a page that left it disabled is still
        // passed.
        for (int i = 0; i < 8 && Form.Wizard->CurrentPage() != Frame->Page; ++i) {
            Form.ButtonNext->setEnabled(true);
            Form.ButtonNext->click();
        }
    }

    QString FFolder;
    const TBackupSamples& FSamples;
    bool FOk = true;
};

QDateTime at(int Day, int Hour, int Minute) {
    // A fixed month and year keep the sets' timestamps and folder names the same on every run.
    return QDateTime(QDate(2026, 11, Day), QTime(Hour, Minute));
}

// A set of Serial in the registry whose flash copy lies in (or, Present false, is missing from)
// Base; answers its flash folder.
QString addSet(const QString& Base, const QString& Serial, const QString& Product, const QDateTime& When,
               const QString& Description, bool Card, bool Incomplete, bool Present, qint64 CardBytes = 734003200) {
    const TDateTime timestamp = DateTimeScale::fromQDateTime(When);
    // The folder name is derived from the same timestamp the set records: Base/Serial/<timestamp
    // folder>/Flash/.
    const QString flash = Base + "/" + Serial + "/" + BackupTimestamp::folderName(timestamp) + "/Flash/";
    // With Present false the folder is never created, so the set points at a copy that is missing.
    if (Present)
        QDir().mkpath(flash);
    TRegistryBackupSets store(Serial);
    (void)store.AddBackupSet(std::make_unique<TBackupSet>(Incomplete, Serial, "uuid", Product, timestamp, Description,
                                                          flash, 1342177280, Card, QString(), CardBytes));
    return flash;
}

void backupPages(TBackupGallery& G, IStateSubject* Subject, const QString& PC, bool WithCards) {
    TDODeviceBackup data;
    // The removable drives present decide the card list. Backing up the card is switched on only
    // when at least one card was found.
    TRemovableDrives::Instance().GetRemovableDrives(&data.AvailableSDCards, true);
    data.BackupSDCard = !data.AvailableSDCards.isEmpty();
    data.Description = QString::fromUtf8(G.FSamples.Holiday);
    data.TargetFolder = PC + "/Backup/";
    TFormBackupDeviceWizard form(Subject);
    form.PopulateBackupSettings(data);
    form.show();
    // Without cards only the target page is saved. The form is destroyed when the function
    // returns.
    if (!WithCards) {
        G.GoTo(form, form.FrameSelectBackupTarget);
        G.Save(form, "backup_target_nocard");
        return;
    }
    G.Save(form, "backup_welcome");
    G.GoTo(form, form.FrameBackupSDCard);
    G.Save(form, "backup_option");
    G.GoTo(form, form.FrameSelectSDCard);
    G.Save(form, "backup_cards");
    G.GoTo(form, form.FrameSelectBackupTarget);
    G.Save(form, "backup_target");
    // A target folder that does not exist, and then a relative path, give the target page's two
    // other states. The existing folder is set back before the wizard goes on to confirmation.
    form.FrameSelectBackupTarget->SetTargetDirectory(PC + "/Missing/Backup/");
    G.Save(form, "backup_target_space");
    form.FrameSelectBackupTarget->SetTargetDirectory("Backup/");
    G.Save(form, "backup_target_drive");
    form.FrameSelectBackupTarget->SetTargetDirectory(PC + "/Backup/");
    G.GoTo(form, form.FrameConfirmation);
    G.Save(form, "backup_confirmation");
    G.GoTo(form, form.FrameProgress);
    bool aborted = false;
    // The progress text is filled with 412 MiB and 1380 MiB, both formatted by FormatByteSize.
    form.FrameProgress->SetInfoText(TLanguage::Instance()
                                        ->GetStrRes("String_Backup_Manager_Backup_Progress_Text")
                                        .arg(FormatByteSize(412 * 1048576LL), FormatByteSize(1380 * 1048576LL)),
                                    false);
    form.FrameProgress->SetProgress(30, aborted);
    G.Save(form, "backup_progress_running");
    // An error text carrying code 112 and a file name, followed by NotifyBackupFinished, gives the
    // failed end state.
    form.FrameProgress->SetErrorText(
        TBackupManagerPresenter::ErrorTextWithFileName(112, PC + "/Backup/Maps/Europe.img"));
    form.NotifyBackupFinished();
    G.Save(form, "backup_progress_failed");
    // The incomplete backup could not be removed entirely: its page names what is left.
    form.FrameProgress->SetErrorText(
        TLanguage::Instance()->GetStrRes("String_Backup_Manager_Backup_Canceled") + "\r\n" +
        FormatText(TLanguage::Instance()->GetStrRes("String_Backup_Manager_Incomplete_Backup_Left"),
                   {PC + "/Backup/MQX07-0042/2026-05-14_09-30"}));
    G.Save(form, "backup_progress_left");
    // The error is cleared before the successful end state, so the finished picture shows no
    // leftover error.
    form.FrameProgress->SetErrorText(QString());
    form.FrameProgress->SetProgress(100, aborted);
    form.FrameProgress->SetInfoText(TLanguage::Instance()->GetStrRes("String_Backup_Manager_Backup_Successful"), false);
    G.Save(form, "backup_progress_finished");
}

void restorePages(TBackupGallery& G, IStateSubject* Subject, const QString& Serial, bool WithSets, bool Missing) {
    // Without sets the store reads the serial "none", under which this code registers nothing, so
    // the wizard has no sets to list.
    auto store = std::make_shared<TRegistryBackupSets>(WithSets ? Serial : QString("none"));
    TDODeviceRestore data;
    TRemovableDrives::Instance().GetRemovableDrives(&data.AvailableSDCards, false);
    data.AvailableBackupSets = store;
    TFormRestoreDeviceWizard form(Subject);
    form.PopulateRestoreSettings(data);
    form.show();
    G.GoTo(form, form.FrameSelectBackupSet);
    if (!WithSets) {
        G.Save(form, "restore_nosets");
        return;
    }
    QListWidget* list = form.FrameSelectBackupSet->ListBoxBackupSets;
    if (Missing) {
        // The oldest set, whose folder was moved.
        list->setCurrentRow(list->count() - 1);
        // setCurrentRow alone does not emit itemClicked, so the signal is emitted by hand for the
        // page to take the selection.
        emit list->itemClicked(list->currentItem());
        G.GoTo(form, form.FrameBackupDataMissing);
        G.Save(form, "restore_missing");
        // The device's own flash typed in: it is never taken for a backup.
        if (const std::shared_ptr<TDevice> device = Subject ? Subject->Device() : nullptr) {
            form.FrameBackupDataMissing->SetChosenPath(device->GetInternalFlashPath());
            // PageUpdated is called after the path is set, so the page's state reflects the new
            // path before the picture is taken.
            form.FrameBackupDataMissing->Page->PageUpdated();
            G.Save(form, "restore_missing_device");
        }
        return;
    }
    G.Save(form, "restore_sets");
    G.GoTo(form, form.FrameSelectSDCard);
    // The picture's name depends on whether cards were found. With no cards the run stops at this
    // page.
    G.Save(form, data.AvailableSDCards.isEmpty() ? "restore_nocard" : "restore_cardsmall");
    if (data.AvailableSDCards.isEmpty())
        return;
    G.GoTo(form, form.FrameConfirmation);
    G.Save(form, "restore_confirmation");
    G.GoTo(form, form.FrameProgress);
    bool aborted = false;
    form.FrameProgress->SetProgress(100, aborted);
    form.FrameProgress->SetInfoText(TLanguage::Instance()->GetStrRes("String_Backup_Manager_Restore_Successful"),
                                    false);
    form.NotifyRestoreFinished();
    G.Save(form, "restore_progress");
}

// The messages that follow a backup or restore the device's removal or the program's end left
// unfinished: a restore that wrote to the device, one cancelled or refused before it wrote
// anything, one the program's end stopped, and a stopped backup whose copy is being removed, as it
// runs and as it ends.
void unfinishedWork(TBackupGallery& G) {
    // Each message is shown through a temporary modal runner. The runner makes the dialog
    // non-modal, shows it, saves it and closes it with result 1, so no dialog waits for input.
    const auto save = [&G](const char* Name, const std::function<void()>& Show) {
        const TModalRunner previous = SetModalRunner([&G, Name](QDialog& Dialog) {
            Dialog.setWindowModality(Qt::NonModal);
            Dialog.show();
            G.Save(Dialog, Name);
            Dialog.done(1);
            return Dialog.result();
        });
        Show();
        // The previous runner is put back, so any dialog shown after this one runs as before.
        SetModalRunner(previous);
    };
    // Each restore message gets a struct of a flag, a number and a path, with different values for
    // each case.
    save("restore_interrupted", [] { ShowRestoreUnfinishedMessage({true, 21, {}}); });
    save("restore_cancelled", [] { ShowRestoreUnfinishedMessage({false, 9000, {}}); });
    save("restore_refused", [] { ShowRestoreUnfinishedMessage({false, 112, QStringLiteral("/media/MIRT/")}); });
    save("restore_stopped_at_end", [&G] {
        ShowMessageDialog(nullptr, LanguageText("String_Backup_Manager_Restore_Interrupted_Caption"),
                          LanguageText("String_Backup_Manager_Restore_Stopped_At_End_Text"),
                          {QString::fromUtf8(G.FSamples.Holiday), QStringLiteral("MQX07-0042")});
    });

    // The message that stands for a backup stopped without its wizard, or left by an earlier run,
    // while its copy is removed and at the end.
    const QString caption = LanguageText("String_Backup_Manager_Backup_Interrupted_Caption");
    const QString left = QStringLiteral("/home/anna/Trekora/Backup/MQX07-0042/2026-05-14_09-30");
    // When Final is set, the message is shown finished, with its text formatted with Left if Left
    // is given. When Final is not set, it shows the removal progress with the counts 1234 and
    // 4596.
    const auto removal = [&G, &caption](const char* Name, const char* Text, const char* Final, const QString& Left) {
        TBackupRemovalMessage message(caption, LanguageText(Text));
        if (Final) {
            message.Finish(caption, Left.isEmpty() ? LanguageText(Final) : FormatText(LanguageText(Final), {Left}));
        } else {
            message.SetInfoText(LanguageText("String_Backup_Manager_Remove_Incomplete_Backup_Progress_Text")
                                    .arg(QString::number(1234), QString::number(4596)),
                                false);
        }
        message.Form().show();
        G.Save(message.Form(), Name);
        message.Form().hide();
    };
    removal("backup_stopping", "String_Backup_Manager_Backup_Stopping_Text", nullptr, {});
    removal("backup_interrupted", "String_Backup_Manager_Backup_Stopping_Text",
            "String_Backup_Manager_Backup_Interrupted_Text", {});
    removal("backup_interrupted_left", "String_Backup_Manager_Backup_Stopping_Text",
            "String_Backup_Manager_Backup_Interrupted_Left_Text", left);
    removal("leftover_removing", "String_Backup_Manager_Leftover_Removing_Text", nullptr, {});
    removal("leftover_removed", "String_Backup_Manager_Leftover_Removing_Text",
            "String_Backup_Manager_Leftover_Removed_Text", {});
    removal("leftover_left", "String_Backup_Manager_Leftover_Removing_Text", "String_Backup_Manager_Leftover_Left_Text",
            left);
}

void deletePages(TBackupGallery& G) {
    auto store = std::make_shared<TRegistryBackupSets>(QString());
    TDODeleteBackupSets data;
    data.AvailableBackupSets = store;
    TFormDeleteBackupSetsWizard form;
    form.PopulateDeleteBackupSetsSettings(data);
    form.show();
    QListWidget* list = form.FrameSelection->CheckListBoxBackupSets;
    // The newest, the incomplete one and the moved one.
    for (const int row : {0, 1, 3})
        if (row < list->count())
            list->item(row)->setCheckState(Qt::Checked);
    G.Save(form, "delete_selection");
    G.GoTo(form, form.FrameBackupDataMissing);
    G.Save(form, "delete_missing");
    G.GoTo(form, form.FrameConfirmation);
    G.Save(form, "delete_confirmation");
    G.GoTo(form, form.FrameProgress);
    // Refused at once while a backup still runs (its wizard closed when the device went).
    form.FrameProgress->SetErrorText(TLanguage::Instance()->GetStrRes("String_Backup_Manager_Backup_Busy"));
    // The busy error followed by NotifyDeleteFinished gives the refused end state before the
    // successful one is shown.
    form.NotifyDeleteFinished();
    G.Save(form, "delete_progress_busy");
    form.FrameProgress->SetErrorText(QString());
    bool aborted = false;
    form.FrameProgress->SetProgress(100, aborted);
    form.FrameProgress->SetInfoText(
        TLanguage::Instance()->GetStrRes("String_Backup_Manager_Delete_Backup_Sets_Delete_Successful"), false);
    G.Save(form, "delete_progress");
}

bool renderLanguage(const TBackupSamples& Samples, const QString& Folder) {
    const QString code = QString::fromLatin1(Samples.Code);
    // The previous language is deleted before the next file is loaded through
    // TLanguage::Instance().
    delete TLanguage::Instance();
    const QString languageFile = LanguageFileName(QCoreApplication::applicationDirPath() + "/trekora", code);
    if (!TLanguage::Instance()->Init(languageFile)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(languageFile));
        return false;
    }
    TLanguage::Instance()->SetLanguageID(code);
    // The default locale follows the language, so formatting that depends on the locale matches
    // the texts.
    QLocale::setDefault(QLocale(code));

    TGalleryDevice device;
    // Without a device that works and plugs in, no picture of this language is attempted.
    if (!device.Ok() || !device.Plug())
        return false;
    const QString drives = device.Folder() + "/drives/";
    const QString pc = device.Folder() + "/pc";
    QDir().mkpath(pc + "/Backup");
    // The backup registry is redirected into the device folder, so the sets added below are stored
    // there. The variable is unset at the end and set again for the next language.
    qputenv("TREKORA_REGISTRY_DIR", (device.Folder() + "/registry").toLocal8Bit());
    QDir().mkpath(device.Folder() + "/registry");
    // At first only the flash drive is described, so the first backup wizard finds no cards.
    GalleryWriteFile(drives + "flash.ini", "Letter=E\nLabel=MIRT\nCapacity=2G\nFree=744M\nUsb=mirt\n");
    TBackupGallery gallery(Folder, Samples);

    {
        TStateSubject& subject = device.Subject();
        backupPages(gallery, &subject, pc, false);
    }
    for (const auto& [name, ini] : {std::pair{"SANDISK", "Letter=F\nLabel=SANDISK\nCapacity=16G\nFree=9G\n"},
                                    std::pair{"URLAUB", "Letter=G\nLabel=URLAUB\nCapacity=4G\nFree=3G\n"}}) {
        // Two cards are added, each as an ini file plus an identifier file inside its folder, for
        // the card pages that follow.
        GalleryWriteFile(drives + name + ".ini", ini);
        GalleryWriteFile(drives + name + "/MirtIdentifiers/Version.DLL", "1");
    }
    TStateSubject& subject = device.Subject();
    // The flash's figures, as after the catalogue named the model.
    if (subject.Device())
        subject.Device()->UpdateDevice(TCatalogHardwareItem(QStringLiteral("MIRT-5")));
    // Falls back to a fixed serial when the subject has no device.
    const QString serial = subject.Device() ? subject.Device()->GetSerialNumber() : QString("TRK-GALLERY-1");
    backupPages(gallery, &subject, pc, true);

    // Three sets are added. The newest has a card copy of 20 GiB, the second has none, and the
    // third lies under Moved with no folder, for the missing-data pages.
    addSet(pc + "/Backup", serial, "P5", at(28, 18, 30), QString::fromUtf8(Samples.Holiday), true, false, true,
           qint64(20) << 30);
    addSet(pc + "/Backup", serial, "P5", at(14, 0, 0), QString::fromUtf8(Samples.BeforeUpdate), false, false, true);
    addSet(pc + "/Moved", serial, "P5", at(2, 9, 15), QString::fromUtf8(Samples.Weekend), true, false, false);
    // Restore is shown in four states. First comes a serial without sets, then sets with cards,
    // then the set whose folder is missing. The last state, once the cards are removed, has sets
    // but no cards.
    restorePages(gallery, &subject, serial, false, false);
    restorePages(gallery, &subject, serial, true, false);
    restorePages(gallery, &subject, serial, true, true);
    // Without cards: the card page says so.
    for (const char* name : {"SANDISK", "URLAUB"}) {
        // Removing both cards' folders and ini files leaves only the flash for the last restore.
        QDir(drives + name).removeRecursively();
        QFile::remove(drives + name + ".ini");
    }
    {
        TStateSubject& bare = device.Subject();
        restorePages(gallery, &bare, serial, true, false);
    }
    unfinishedWork(gallery);
    // A second device's sets, one of them incomplete.
    addSet(pc + "/Backup", "TRK-OTHER-2", "P9", at(20, 7, 45), QString::fromUtf8(Samples.Weekend), false, true, true);
    deletePages(gallery);
    qunsetenv("TREKORA_REGISTRY_DIR");
    return gallery.Ok();
}

} // namespace

bool RenderBackupGallery(const QString& Folder) {
    bool ok = true;
    // renderLanguage stands before && ok, so every language runs even after an earlier one failed.
    for (const TBackupSamples& samples : Samples)
        ok = renderLanguage(samples, Folder) && ok;
    // Releases the language singleton that still holds the last language loaded.
    delete TLanguage::Instance();
    return ok;
}
