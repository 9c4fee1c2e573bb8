/*
 * Shows the drive-selection, progress, installation-confirmation, delete-confirmation and
 * memory-preview dialogs in set states and leaves taking pictures to the caller's Plan. Each Plan
 * call names a picture and an optional preparation step, and is made just before the dialog it
 * describes is run with RunModal or ShowMemoryPreview. Texts come from a per-language sample table
 * chosen by Code. Picture names are the state name followed by _Code. The drive dialog sees
 * simulated drives through TREKORA_DRIVES, which points at a temporary folder.
 */
#include "GalleryWorkDialogs.h"
#include "device/drives/URemovableDrives.h"
#include "foundation/widgets/UModalRunner.h"
#include "ui/dialogs/FConfirmDelete.h"
#include "ui/dialogs/FConfirmInstallation.h"
#include "ui/dialogs/FMemoryPreview.h"
#include "ui/dialogs/FProgress.h"
#include "ui/dialogs/FSelectRemovableDriveDlg.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// What the program's callers would put into these dialogs, per language.
struct TWorkSamples {
    const char* Code;
    const char* InstallText;
    // Two warnings, passed together to the installation dialog's SetWarningText.
    const char* InstallWarnings[2];
    const char* DeleteText;
    const char* NotAll[3]; // device, SD card, PC
    const char* DeleteWarning;
    const char* CopyInfo;
    const char* DeleteInfo;
};

// One entry per language. A Code with no entry here makes RenderWorkDialogs fail before any dialog
// is shown.
const TWorkSamples Samples[] = {
    {"de",
     "„Alpen Topo 2024“ und „Wanderwege Tirol“ werden installiert. Wohin sollen sie installiert werden?",
     {"„Alpen Topo 2024“ benötigt 1,2 GB; im internen Speicher sind nur 800 MB frei.",
      "„Radwege Bayern“ ist weder auf dem PC noch im Internet verfügbar und wird nicht installiert."},
     "Sollen die 3 ausgewählten Karten gelöscht werden?",
     {"Nicht alle ausgewählten Karten sind im internen Speicher.",
      "Nicht alle ausgewählten Karten sind auf der SD-Karte.", "Nicht alle ausgewählten Karten sind auf dem PC."},
     "„Alpen Topo 2024“ wird von der Software des Geräts benötigt.",
     "Alpen Topo 2024.map (Datei 3 von 7)",
     "Wanderwege Tirol"},
    {"en",
     "\"Alps Topo 2024\" and \"Tyrol Hiking Trails\" will be installed. Where should they go?",
     {"\"Alps Topo 2024\" needs 1.2 GB; the internal memory has only 800 MB free.",
      "\"Bavaria Cycle Routes\" is available neither on the PC nor on the internet and will not be installed."},
     "Do you want to delete the 3 selected maps?",
     {"Not all selected maps are in the internal memory.", "Not all selected maps are on the SD card.",
      "Not all selected maps are on the PC."},
     "\"Alps Topo 2024\" is needed by the device's software.",
     "Alps Topo 2024.map (file 3 of 7)",
     "Tyrol Hiking Trails"},
    {"fr",
     "« Alpes Topo 2024 » et « Sentiers du Tyrol » vont être installés. Où faut-il les installer ?",
     {"« Alpes Topo 2024 » nécessite 1,2 Go ; la mémoire interne n'a que 800 Mo de libre.",
      "« Pistes cyclables de Bavière » n'est disponible ni sur le PC ni sur Internet et ne sera pas installé."},
     "Voulez-vous supprimer les 3 cartes sélectionnées ?",
     {"Les cartes sélectionnées ne sont pas toutes dans la mémoire interne.",
      "Les cartes sélectionnées ne sont pas toutes sur la carte SD.",
      "Les cartes sélectionnées ne sont pas toutes sur le PC."},
     "« Alpes Topo 2024 » est nécessaire au logiciel de l'appareil.",
     "Alpes Topo 2024.map (fichier 3 sur 7)",
     "Sentiers du Tyrol"},
    {"nl",
     "'Alpen Topo 2024' en 'Wandelroutes Tirol' worden geïnstalleerd. Waar moeten ze komen?",
     {"'Alpen Topo 2024' heeft 1,2 GB nodig; in het interne geheugen is maar 800 MB vrij.",
      "'Fietsroutes Beieren' is niet op de pc en niet op internet beschikbaar en wordt niet geïnstalleerd."},
     "Wilt u de 3 geselecteerde kaarten verwijderen?",
     {"Niet alle geselecteerde kaarten staan in het interne geheugen.",
      "Niet alle geselecteerde kaarten staan op de SD-kaart.", "Niet alle geselecteerde kaarten staan op de pc."},
     "'Alpen Topo 2024' is nodig voor de software van het apparaat.",
     "Alpen Topo 2024.map (bestand 3 van 7)",
     "Wandelroutes Tirol"},
};

// The samples are UTF-8 literals with typographic quotes and accents, so they must be decoded as
// UTF-8.
QString text(const char* Utf8) {
    return QString::fromUtf8(Utf8);
}

// Searches the table in order; returns nullptr for an unknown code.
const TWorkSamples* samplesFor(const QString& Code) {
    for (const TWorkSamples& s : Samples)
        if (Code == QLatin1String(s.Code))
            return &s;
    return nullptr;
}

// Two SD cards in card readers, as simulated drives (see the drives folder convention).
bool plugCards(const QString& Folder) {
    // Each card is an .ini file giving letter, label, capacity and free space, plus a folder of
    // the same name.
    const struct {
        const char* Name;
        const char* Ini;
    } cards[] = {{"SANDISK", "Letter=F\nLabel=SANDISK\nCapacity=16G\nFree=9G\n"},
                 {"URLAUB", "Letter=G\nLabel=URLAUB\nCapacity=32G\nFree=30G\n"}};
    for (const auto& card : cards) {
        QFile ini(Folder + "/" + card.Name + ".ini");
        // write < 0 catches only outright failure. The first card that cannot be set up stops the
        // loop.
        if (!ini.open(QIODevice::WriteOnly) || ini.write(card.Ini) < 0 || !QDir().mkpath(Folder + "/" + card.Name))
            return false;
    }
    return true;
}

void drives(const QString& Picture, bool WithCards, const TPlanShowings& Plan) {
    // The folder lives until the function returns, so the simulated drives exist for the whole
    // modal run.
    QTemporaryDir folder;
    // Must be set before RefreshRemovableDrives so the drive list reads this folder.
    qputenv("TREKORA_DRIVES", folder.path().toLocal8Bit());
    if (WithCards && !plugCards(folder.path()))
        std::fprintf(stderr, "cannot make the simulated cards\n");
    TRemovableDrives& list = TRemovableDrives::Instance();
    list.RefreshRemovableDrives();
    TFormSelectRemovableDriveDlg dialog;
    dialog.SetSelectableDrives(&list);
    Plan({{Picture, {}}});
    RunModal(dialog);
    // Unset after the dialog closes, because the folder it names is removed on return.
    qunsetenv("TREKORA_DRIVES");
}

// A progress window in the state Prepare leaves it in.
void progress(const QString& Picture, TProgessFormType Type, const std::function<void(TFormProgress&)>& Prepare,
              const TPlanShowings& Plan) {
    TFormProgress form;
    // The type is set before Prepare runs on the shown dialog, so Prepare works on a form already
    // configured.
    form.SetProgessFormType(Type);
    Plan({{Picture, [&Prepare, &form](QDialog&) { Prepare(form); }}});
    RunModal(form);
}

} // namespace

bool RenderWorkDialogs(const QString& Code, const TPlanShowings& Plan) {
    const TWorkSamples* s = samplesFor(Code);
    if (!s) {
        std::fprintf(stderr, "no work-dialog samples for %s\n", qPrintable(Code));
        return false;
    }
    // Example: picture("drives_two") with Code "fr" gives "drives_two_fr".
    const auto picture = [&Code](const char* name) { return QString::fromLatin1(name) + "_" + Code; };

    drives(picture("drives_two"), true, Plan);
    drives(picture("drives_none"), false, Plan);

    progress(
        picture("progress_copy"), ptCopyPCToSDCard,
        [s](TFormProgress& f) {
            f.SetInfoText(text(s->CopyInfo), false);
            // aborted is handed to SetProgress and not read afterwards.
            bool aborted = false;
            f.SetProgress(42, aborted);
        },
        Plan);
    progress(
        picture("progress_move"), ptMoveGpxFilesBidirectional,
        [](TFormProgress& f) {
            // Three file lines are given with the second argument true, unlike the single info
            // text in the other progress states.
            for (const char* file : {"Tour am See.gpx", "Gipfelweg.gpx", "Rund um den Kogel.gpx"})
                f.SetInfoText(QString::fromUtf8(file), true);
            bool aborted = false;
            f.SetProgress(70, aborted);
        },
        Plan);
    progress(
        picture("progress_delete"), ptDeleteOnFlash,
        [s](TFormProgress& f) {
            f.SetInfoText(text(s->DeleteInfo), false);
            bool aborted = false;
            f.SetProgress(25, aborted);
        },
        Plan);
    progress(
        picture("progress_success"), ptInternetDownload,
        [s](TFormProgress& f) {
            f.SetInfoText(text(s->CopyInfo), false);
            bool aborted = false;
            f.SetProgress(100, aborted);
            // Progress at 100, then AfterProgressFinished with 0 and true, for the finished state.
            f.AfterProgressFinished(0, true);
        },
        Plan);
    progress(
        picture("progress_failure112"), ptCopyPCToFlash,
        [s](TFormProgress& f) {
            f.SetInfoText(text(s->CopyInfo), false);
            // No progress value is set; the form goes straight to AfterProgressFinished with code
            // 112 and false.
            f.AfterProgressFinished(112, false);
        },
        Plan);
    // A card pulled during a GPX transfer.
    progress(
        picture("progress_failure21"), ptCopyGpxFilesFromPCToSDCard,
        [s](TFormProgress& f) {
            f.SetInfoText(text(s->CopyInfo), false);
            f.AfterProgressFinished(21, false);
        },
        Plan);
    progress(
        picture("progress_failure9999"), ptUpdateCatalog,
        [](TFormProgress& f) { f.AfterProgressFinished(9999, false); }, Plan);

    {
        // Both targets enabled, no card drive assigned and no texts set, so the picture shows the
        // dialog's defaults.
        TFormConfirmInstallation form;
        form.SetEnableDevice(true);
        form.SetEnableSDCard(true);
        Plan({{picture("install_both"), {}}});
        RunModal(form);
    }
    {
        TFormConfirmInstallation form;
        form.SetEnableSDCard(true);
        form.SetAssignedSDCardDrive(QStringLiteral("F:"));
        Plan({{picture("install_sdcard"), {}}});
        RunModal(form);
    }
    {
        TFormConfirmInstallation form;
        form.SetEnableDevice(true);
        form.SetEnableSDCard(true);
        form.SetAssignedSDCardDrive(QStringLiteral("F:"));
        form.SetInstallationText(text(s->InstallText));
        form.SetWarningText({text(s->InstallWarnings[0]), text(s->InstallWarnings[1])});
        // Once the dialog is up, the SD card radio button is clicked, so the picture shows that
        // choice.
        Plan({{picture("install_warnings"), [&form](QDialog&) { form.cxRadioButtonSDCard->click(); }}});
        RunModal(form);
    }
    {
        // All three places are enabled and no texts are set.
        TFormConfirmDelete form;
        form.SetEnableDevice(true);
        form.SetEnableSDCard(true);
        form.SetEnablePC(true);
        Plan({{picture("delete_three"), {}}});
        RunModal(form);
    }
    {
        TFormConfirmDelete form;
        form.SetEnableDevice(true);
        form.SetEnableSDCard(true);
        form.SetEnablePC(true);
        form.SetDeleteText(text(s->DeleteText));
        form.SetWarningNotAllOnDevice(text(s->NotAll[0]));
        form.SetWarningNotAllOnSDCard(text(s->NotAll[1]));
        form.SetWarningNotAllOnPC(text(s->NotAll[2]));
        form.SetWarningText({text(s->DeleteWarning)});
        // The device checkbox is clicked after showing, so the picture shows it switched from its
        // starting state.
        Plan({{picture("delete_warnings"), [&form](QDialog&) { form.cxCheckBoxDevice->click(); }}});
        RunModal(form);
    }

    // Decimal megabytes. The int64_t type keeps products like 6400 * MB (6.4e9) from overflowing
    // int.
    constexpr int64_t MB = 1000 * 1000;
    Plan({{picture("preview_normal"), {}}});
    // The fourth value equals the second minus the difference of the third and first: 2300 - (6400
    // - 5200) = 1100.
    ShowMemoryPreview(nullptr, mpCopyPCToSDCard, 5200 * MB, 2300 * MB, 6400 * MB, 1100 * MB, true);
    Plan({{picture("preview_overflow"), {}}});
    // The same relation gives 400 - (3900 - 3100) = -400. This negative value is the one the
    // overflow state passes.
    ShowMemoryPreview(nullptr, mpMoveFlashToSD, 3100 * MB, 400 * MB, 3900 * MB, -400 * MB, false);
    // Returns true even if the simulated cards could not be made; that case is only reported.
    return true;
}
