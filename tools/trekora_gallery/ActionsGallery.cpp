/*
 * Renders the main window's menus, side bar and alerts as PNG sheets, once for each gallery
 * language. RenderActionsGallery loads each language and then calls renderMenus, renderWindow
 * (twice) and renderAlerts. Each of these builds a fresh TGalleryMainWindow, drives its
 * TMainWindowActions into a sample state and grabs the result. sheet lays several grabs out into
 * one image, and savePicture writes that image and reports failures on stderr. ActionSamples and
 * GallerySamples are read with the same language index, so the two tables must keep the same
 * order.
 */
#include "ActionsGallery.h"
#include "GalleryMainWindow.h"
#include "GallerySamples.h"
#include "SidebarGallery.h"
#include "foundation/ULanguage.h"
#include "foundation/USystemRoutines.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "ui/faces/UScrollBox.h"
#include "ui/navbar/UCustomNavBar.h"
#include "ui/navbar/frmMenuSidebar.h"
#include "ui/window/UAlertWindows.h"
#include "ui/window/UMainWindowActions.h"
#include "ui/window/UProgressWidgetMappings.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Sample jobs and alert texts per language, in the order of GallerySamples.
struct TActionSamples {
    const char* Jobs[4];
    const char* AlertCaptions[3];
    const char* AlertTexts[3];
    const char* Warning;
};

// Read in parallel with GallerySamples by index. Each entry holds four jobs, three alert captions
// and texts in the order renderAlerts raises them (warning, error, note), and the side bar
// warning.
const TActionSamples ActionSamples[4] = {
    {{"Installiere Topo Deutschland Süd auf das Gerät", "Lade Software 5.2 herunter", "Lösche Stadtplan Wien",
      "Verschiebe Touren Harz auf die SD-Karte"},
     {"Warnung", "Fehler", "Hinweis"},
     {"Die SD-Karte ist fast voll.", "Die Karte konnte nicht installiert werden (Fehler 112).",
      "Topo Deutschland Süd wurde installiert."},
     "Auf dem Gerät ist wenig Platz frei."},
    {{"Installing Topo Scotland onto the device", "Downloading software 5.2", "Deleting city map Leeds",
      "Moving tours Lake District to the SD card"},
     {"Warning", "Error", "Note"},
     {"The SD card is almost full.", "The map could not be installed (error 112).",
      "Topo Scotland has been installed."},
     "Little space is left on the device."},
    {{"Installation de Topo Alpes sur l'appareil", "Téléchargement du logiciel 5.2", "Suppression du plan de Lyon",
      "Déplacement des circuits Vosges vers la carte SD"},
     {"Avertissement", "Erreur", "Remarque"},
     {"La carte SD est presque pleine.", "La carte n'a pas pu être installée (erreur 112).",
      "Topo Alpes a été installée."},
     "Il reste peu de place sur l'appareil."},
    {{"Topo Benelux wordt op het apparaat geïnstalleerd", "Software 5.2 wordt gedownload",
      "Stadsplattegrond Gent wordt verwijderd", "Tochten Veluwe worden naar de SD-kaart verplaatst"},
     {"Waarschuwing", "Fout", "Opmerking"},
     {"De SD-kaart is bijna vol.", "De kaart kon niet worden geïnstalleerd (fout 112).",
      "Topo Benelux is geïnstalleerd."},
     "Er is weinig ruimte vrij op het apparaat."},
};

bool savePicture(const QImage& Image, const QString& Path) {
    // Failures are printed to stderr and also returned, so callers can fold them into their
    // overall result without stopping.
    if (Image.save(Path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(Path));
    return false;
}

// The pictures side by side on white, each under its name, wrapping into rows.
QImage sheet(const QList<std::pair<QString, QPixmap>>& Pictures, int Width) {
    // Places pictures left to right and wraps when the next one would pass Width. Example: with
    // Width 1100 and picture widths 500, 500 and 200, the first two sit at x 16 and 532. The third
    // would end at 1248, so it wraps to x 16 on the next row, one row height plus 16 lower.
    constexpr int Gap = 16;
    constexpr int NameHeight = 18;
    int x = Gap, y = Gap, rowHeight = 0;
    QList<QPoint> places;
    for (const auto& [name, picture] : Pictures) {
        // The x > Gap test keeps a picture wider than Width on the row where it starts, instead of
        // wrapping before anything has been placed there.
        if (x > Gap && x + picture.width() > Width) {
            x = Gap;
            y += rowHeight + Gap;
            rowHeight = 0;
        }
        places << QPoint(x, y);
        x += picture.width() + Gap;
        // Each row is as tall as its tallest picture plus the 18-pixel name band above the
        // pictures.
        rowHeight = std::max(rowHeight, picture.height() + NameHeight);
    }
    // The width is always Width. The height is the last row's top plus its height and a closing
    // gap.
    QImage image(Width, y + rowHeight + Gap, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(QFont(QStringLiteral("Arial"), 8));
    for (int i = 0; i < Pictures.size(); ++i) {
        painter.setPen(QColor(90, 90, 90));
        // The name's baseline sits 12 pixels into the name band, and the picture starts just below
        // the band.
        painter.drawText(places[i] + QPoint(0, 12), Pictures[i].first);
        painter.drawPixmap(places[i] + QPoint(0, NameHeight), Pictures[i].second);
    }
    return image;
}

QPixmap grabMenu(QMenu* Menu) {
    // A menu that was never shown has no polished style or fitted size yet, so both are applied
    // before the grab.
    Menu->ensurePolished();
    Menu->adjustSize();
    return Menu->grab();
}

void addJobs(TMainWindowActions& Actions, const TActionSamples& Samples, int Count) {
    for (int i = 0; i < Count; ++i) {
        auto job = std::make_unique<TDOJobProgress>();
        // Descriptions cycle through the four sample jobs. Beyond four jobs a running number keeps
        // repeats apart; for example, index 5 becomes the second sample plus " (6)".
        job->Description = QString::fromUtf8(Samples.Jobs[i % 4]);
        if (Count > 4)
            job->Description += QStringLiteral(" (%1)").arg(i + 1);
        // Spreads the progress bars. Indices 0 to 3 give 0, 37, 74 and 11 percent, since 111 % 100
        // is 11.
        job->PercentDone = static_cast<uint16_t>((i * 37) % 100);
        // The address is taken before the unique_ptr is moved into Actions, so the job can still
        // be changed afterwards.
        TDOJobProgress* raw = job.get();
        Actions.CreateProgress(std::move(job));
        // The second and third job run: they are listed first.
        raw->IsActive = i == 1 || i == 2;
        // IsActive is set only after CreateProgress, so UpdateProgress is called to apply it.
        Actions.UpdateProgress(raw);
    }
}

void fillDevicePanel(TMainWindowActions& Actions, const TGallerySamples& Samples, bool SDCard) {
    // The usage figures are the same in every language. With SDCard false the card panel is hidden
    // instead of filled.
    Actions.SetProductName(QString::fromUtf8(Samples.DeviceName));
    QPixmap device;
    device.load(GetGraphicsDirectory() + QStringLiteral("nodevice.png"));
    Actions.SetDeviceImage(device);
    Actions.EnableDeviceDiskUsageStatus();
    Actions.SetDeviceSpaceUsage(63.4);
    Actions.SetDeviceInfoFreeSpace(QStringLiteral("1.2 GB"));
    if (SDCard) {
        Actions.ShowSDCardStatus();
        Actions.EnableSDCardDiskUsageStatus();
        Actions.SetSDCardSpaceUsage(28);
        Actions.SetSDCardCaption(QStringLiteral("SD (F:)"));
    } else {
        Actions.HideSDCardStatus();
    }
}

QImage grabWindow(QMainWindow& Form) {
    // Showing the window and running pending events lets layout and painting finish, so the grab
    // shows the completed window.
    Form.show();
    QCoreApplication::processEvents();
    return Form.grab().toImage();
}

bool renderMenus(const TGallerySamples& Samples, const QString& Path) {
    TGalleryMainWindow window;
    // A window without actions cannot be driven, so this picture counts as failed.
    if (!window.Actions)
        return false;
    TMainWindowActions& actions = *window.Actions;
    actions.AllowTrainingManager(false);
    // A device without SD card and without backups: the card's commands and the backup are off.
    actions.AllowInstallationToFlash(true);
    actions.AllowInstallationToSDCard(false);
    actions.AllowDeleteFromFlash(true);
    actions.AllowDeleteFromSDCard(false);
    actions.AllowDeleteFromPC(true);
    actions.AllowMoveFromFlashToSDCard(false);
    actions.AllowMoveFromSDCardToFlash(false);
    actions.AllowPreviewInstallationToFlash(true);
    actions.AllowPreviewInstallationToSDCard(false);
    actions.AllowPreviewDeleteFromFlash(true);
    actions.AllowPreviewDeleteFromSDCard(false);
    actions.AllowBackupManager(false);
    // Two plug-ins fill miPlugins for the first grab of that menu. Later the list is emptied so
    // the menu can be grabbed again without plug-ins.
    actions.PopulatePlugins({{QStringLiteral("Route planner"), 0}, {QStringLiteral("Maps & Tracks"), 1}});
    // The display of the installed maps presses its entry.
    actions.Action(QStringLiteral("dxBarButtonViewInstalledMaps"))->setChecked(true);
    const QImage form = grabWindow(*window.Form);
    QList<std::pair<QString, QPixmap>> pictures;
    // The menu bar picture is cut from the top of the whole-window grab, as tall as the menu bar
    // itself.
    pictures << std::pair{QStringLiteral("menu bar"),
                          QPixmap::fromImage(form.copy(0, 0, form.width(), actions.MenuBar()->height()))};
    // Each named menu is grabbed on its own, and the sheet shows them in this order.
    for (const char* name :
         {"miFile", "miActions", "miCopy", "miDelete", "miMove", "miPreviewCopy", "miPreviewDelete", "miDevice",
          "miView", "miViewMaps", "miViewSettings", "miOptions", "miService", "miHelp", "miPlugins"})
        pictures << std::pair{QLatin1String(name), grabMenu(actions.Menu(QLatin1String(name)))};
    actions.PopulatePlugins({});
    pictures << std::pair{QStringLiteral("miPlugins (none)"), grabMenu(actions.Menu(QStringLiteral("miPlugins")))};
    (void)Samples;
    return savePicture(sheet(pictures, 1100), Path);
}

bool renderWindow(const TGallerySamples& Samples, const TActionSamples& ActionTexts, bool Scrolled,
                  const QString& Path) {
    // Scrolled picks the second state: no SD card, twelve jobs and the job list scrolled to its
    // end. Otherwise the window shows the card and four jobs.
    TGalleryMainWindow window;
    if (!window.Actions)
        return false;
    TMainWindowActions& actions = *window.Actions;
    const QString warning = QString::fromUtf8(ActionTexts.Warning);
    actions.AllowInstallation(true, warning);
    actions.AllowRemoveInstalledItems(true, QString());
    actions.AllowMoveInstalledItems(false, warning);
    fillDevicePanel(actions, Samples, !Scrolled);
    // The form is shown and its events processed before jobs are added, so the job area and side
    // bar are resized inside a window that is already laid out.
    window.Form->show();
    QCoreApplication::processEvents();
    addJobs(actions, ActionTexts, Scrolled ? 12 : 4);
    actions.ResizeJobArea();
    window.Form->FSidebarMenuFrame->ResizeControls();
    // Events run again so the scroll box knows its new content height before its maximum is read.
    QCoreApplication::processEvents();
    if (Scrolled) {
        QScrollBar* scroll = window.Form->FSidebarMenuFrame->cxScrollBoxActions->verticalScrollBar();
        scroll->setValue(scroll->maximum());
    }
    return savePicture(grabWindow(*window.Form), Path);
}

bool renderAlerts(const TActionSamples& ActionTexts, const QString& Path) {
    TGalleryMainWindow window;
    if (!window.Actions)
        return false;
    TMainWindowActions& actions = *window.Actions;
    // Each row pairs with names. The first two bool arguments to ShowAlert are true, false for the
    // warning, false, true for the error and both false for the note, and the fifth argument is
    // true only for the error.
    const bool kinds[3][2] = {{true, false}, {false, true}, {false, false}};
    QList<std::pair<QString, QPixmap>> pictures;
    const char* names[3] = {"warning", "error", "note"};
    for (int i = 0; i < 3; ++i)
        actions.ShowAlert(QString::fromUtf8(ActionTexts.AlertCaptions[i]), QString::fromUtf8(ActionTexts.AlertTexts[i]),
                          kinds[i][0], kinds[i][1], i == 1);
    // Events run so the alerts are laid out before they are grabbed.
    QCoreApplication::processEvents();
    const QList<TAlertWindow*> shown = actions.Alerts().Shown();
    // Each picture is named by its position in Shown(), so the names match only while the alerts
    // come back in the order they were raised.
    for (int i = 0; i < shown.size(); ++i)
        pictures << std::pair{QLatin1String(names[i]), shown[i]->grab()};
    // The sheet is a fixed 3 * 346 + 16 = 1054 pixels wide. An alert that does not fit beside the
    // earlier ones wraps to a new row.
    return savePicture(sheet(pictures, 3 * 346 + 16), Path);
}

} // namespace

bool RenderActionsGallery(const QString& Folder) {
    // The custom nav bar views are registered for every window built below and unregistered once
    // all languages are done.
    RegisterCustomNavBarViews();
    bool ok = true;
    for (int i = 0; i < 4; ++i) {
        const TGallerySamples& samples = GallerySamples[i];
        // A language whose file cannot be loaded is skipped and marks the run as failed, but the
        // other languages are still rendered.
        if (!LoadGalleryLanguage(samples.Code)) {
            ok = false;
            continue;
        }
        const QString code = QLatin1String(samples.Code);
        // The render call stands before && ok, so every picture is attempted even after an earlier
        // one failed.
        ok = renderMenus(samples, Folder + "/actions_menus_" + code + ".png") && ok;
        ok = renderWindow(samples, ActionSamples[i], false, Folder + "/actions_window_" + code + ".png") && ok;
        ok = renderWindow(samples, ActionSamples[i], true, Folder + "/actions_scrolled_" + code + ".png") && ok;
        ok = renderAlerts(ActionSamples[i], Folder + "/actions_alerts_" + code + ".png") && ok;
    }
    UnregisterCustomNavBarViews();
    // Releases the language singleton that still holds the last language loaded.
    delete TLanguage::Instance();
    return ok;
}
