/*
 * Renders the main window's catalogue grids in each gallery sample language. RenderGridGallery
 * loads each language in turn, and renderLanguage builds a gallery main window and fills its grids
 * with made-up catalogue items. renderLanguage then saves one picture per display, one with a
 * column filter list open and one with the tooltip of a long name. saveWithPopup grabs the window,
 * paints an optional popup onto it at its on-screen offset, and saves the result through a hidden
 * label that carries the window title.
 */
#include "GridGallery.h"
#include "GalleryMainWindow.h"
#include "GalleryPicture.h"
#include "GallerySamples.h"
#include "foundation/ULanguage.h"
#include "foundation/USystemRoutines.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "ui/navbar/UCustomNavBar.h"
#include "ui/navbar/frmMenuSidebar.h"
#include "ui/window/FMainView.h"
#include "ui/window/UCatalogGrid.h"
#include "ui/window/UCatalogGridModel.h"
#include "ui/window/UCatalogGridView.h"
#include "ui/window/UMainWindowActions.h"

#include <QApplication>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr qint64 MiB = 1024LL * 1024;

// Mask bits 32, 16, 8, 4, 2 and 1 set online update, device, SD card, PC, online and DVD. A mask
// of exactly 1 is the only incompatible case, and 16 + 4 means on device and on PC. Sizes above
// 2000 MiB get coverage Europe. Every size used here is a whole number of MiB, so Size % 4 and
// Size % 2 are 0, giving version 2026.1 and type Topo.
TDOCatalogItem demo(const char* Id, const char* Name, int Mask, qint64 Size, const char* Parent = "",
                    bool Shop = false) {
    TDOCatalogItem item;
    item.Identifier = QLatin1String(Id);
    item.ParentID = QLatin1String(Parent);
    item.Name = QString::fromUtf8(Name);
    item.Description = QStringLiteral("Version for ") + QString::fromUtf8(Name);
    item.Coverage = Size > 2000 * MiB ? QStringLiteral("Europe") : QStringLiteral("Alps");
    item.MapType = Size % 2 ? QStringLiteral("Road") : QStringLiteral("Topo");
    item.Region = QStringLiteral("Tirol");
    item.Content = QStringLiteral("Hiking, huts");
    item.Language = QStringLiteral("English");
    item.Version = QStringLiteral("2026.%1").arg(Size % 4 + 1);
    item.Size = Size;
    item.OnLineUpdate = Mask & 32;
    item.OnDevice = Mask & 16;
    item.OnSDCard = Mask & 8;
    item.OnPC = Mask & 4;
    item.OnLine = Mask & 2;
    item.OnDVD = Mask & 1;
    item.InShop = Shop;
    item.ShopURL = Shop ? QStringLiteral("https://shop.example/") + QLatin1String(Id) : QString();
    item.IsCompatible = Mask != 1;
    return item;
}

const char* const LongName = "Topographic map of the eastern Alps with every hut, trail and summit register";

// m2 carries the long name and a size over 2000 MiB, m5 has size 0, and m4, with mask 4 + 1, is on
// PC and on DVD.
QList<TDOCatalogItem> demoMaps() {
    return {
        demo("m1", "Alps East Topo", 16 + 4, 1843 * MiB), demo("m2", LongName, 2, 2210 * MiB, "", true),
        demo("m3", "alps west topo", 32 + 8, 980 * MiB),  demo("m4", "Bavaria Road", 4 + 1, 415 * MiB),
        demo("m5", "Dolomites Hiking", 2, 0, "", true),   demo("m6", "Écrins Trails", 16 + 8 + 4 + 2 + 1, 77 * MiB)};
}

QList<TDOCatalogItem> demoSoftware() {
    // The items with a suffix name s1 or s2 as their parent, giving two parents with children.
    return {demo("s1", "Navigator software", 16 + 32, 210 * MiB), demo("s1a", "Voice pack", 16, 12 * MiB, "s1"),
            demo("s2", "Map viewer", 4 + 2, 48 * MiB, "", true), demo("s2a", "Symbols", 4, 3 * MiB, "s2"),
            demo("s2b", "Fonts", 2, 5 * MiB, "s2", true)};
}

// The window with a popup (a filter list, a hint) drawn where it opened.
bool saveWithPopup(TGalleryMainWindow& Window, QWidget* Popup, const QString& Path) {
    // Events are processed first so the grab shows the grid's latest state.
    QCoreApplication::processEvents();
    QPixmap shot = Window.Form->grab();
    if (Popup) {
        QPainter painter(&shot);
        // The popup is a separate window, so it is drawn at the difference between its global
        // position and the form's, which is where it appears over the window.
        painter.drawPixmap(Popup->mapToGlobal(QPoint()) - Window.Form->mapToGlobal(QPoint()), Popup->grab());
    }
    QLabel holder;
    // The label is never shown on screen. It only carries the composite pixmap and the title into
    // SaveWindowPicture.
    holder.setAttribute(Qt::WA_DontShowOnScreen);
    holder.setPixmap(shot);
    holder.resize(shot.size());
    // Falls back to a fixed title when the language has no FormMain string.
    holder.setWindowTitle(TLanguage::Instance()->GetStrRes(QStringLiteral("FormMain")).isEmpty()
                              ? QStringLiteral("Trekora")
                              : TLanguage::Instance()->GetStrRes(QStringLiteral("FormMain")));
    return SaveWindowPicture(holder, Path);
}

bool renderLanguage(const QString& Code, const QString& Folder) {
    TGalleryMainWindow window;
    TMainWindowGrids* grids = window.Grids;
    // Without grids, no picture can be made for this language.
    if (!grids)
        return false;
    window.Form->show();
    QCoreApplication::processEvents();
    QList<TDOCatalogItem> pois = demoMaps();
    // The POI grid reuses the map items, with the first two renamed.
    pois[0].Name = QStringLiteral("Mountain huts");
    pois[1].Name = QStringLiteral("Fuel stations");
    grids->PopulateSoftware(demoSoftware());
    grids->PopulatePOIs(pois);
    grids->PopulateTours(demoMaps().mid(0, 4));
    grids->PopulateAnnouncers(demoMaps().mid(2, 3));
    struct {
        const char* Name;
        std::function<void()> Display;
    } const displays[] = {
        {"installed_maps",
         [&] {
             grids->PopulateInstalledMaps(demoMaps());
             grids->DisplayInstalledMaps();
         }},
        {"available_maps",
         [&] {
             grids->PopulateAvailableMaps(demoMaps());
             grids->DisplayAvailableMaps();
         }},
        {"add_maps",
         [&] {
             grids->PopulateAdditionalMaps(demoMaps().mid(3));
             grids->DisplayAdditionalMaps();
         }},
        {"pois", [&] { grids->DisplayPOIs(); }},
        {"software", [&] { grids->DisplaySoftware(); }},
        {"tours", [&] { grids->DisplayTours(); }},
        {"announcers", [&] { grids->DisplayAnnouncers(); }},
        {"gpx_manager", [&] { grids->DisplayGPXManager(); }},
        {"settings", [&] { grids->DisplaySettings(); }},
        {"network_settings", [&] { grids->DisplayNetworkSettings(); }},
        {"shop_settings", [&] { grids->DisplayShopSettings(); }},
    };
    bool ok = true;
    // Each display is saved even after an earlier save has failed.
    for (const auto& display : displays) {
        display.Display();
        ok = saveWithPopup(window, nullptr,
                           QStringLiteral("%1/grids_%2_%3.png").arg(Folder, QLatin1String(display.Name), Code)) &&
             ok;
    }

    // The available maps with two rows ticked, a filter list open over the coverage column.
    grids->PopulateAvailableMaps(demoMaps());
    grids->DisplayAvailableMaps();
    TCatalogTreeView* tree = grids->Tree(glMaps);
    // Model rows 0 and 3 are ticked, and proxy row 1, column 2 is made current, before the filter
    // list opens.
    grids->Model(glMaps)->SetTicked(grids->Model(glMaps)->Rows()[0].get(), true);
    grids->Model(glMaps)->SetTicked(grids->Model(glMaps)->Rows()[3].get(), true);
    tree->setCurrentIndex(grids->Proxy(glMaps)->index(1, 2));
    QCoreApplication::processEvents();
    TCatalogGridHeader* header = tree->GridHeader();
    // A synthetic left press on column 3's filter button opens the list without user input. It is
    // sent to the header's viewport in viewport coordinates.
    const QPoint button = header->FilterButtonRect(3).center();
    QMouseEvent press(QEvent::MouseButtonPress, button, header->viewport()->mapToGlobal(button), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &press);
    // When this is null, saveWithPopup saves the window without a popup.
    QMenu* list = grids->FilterList();
    ok = saveWithPopup(window, list, QStringLiteral("%1/grids_filter_%2.png").arg(Folder, Code)) && ok;
    if (list)
        list->close();

    // The hint of the cut long name.
    QModelIndex cut;
    // The last proxy row whose column 2 equals LongName is used. If none matches, cut stays an
    // invalid index.
    for (int row = 0; row < grids->Proxy(glMaps)->rowCount(); ++row)
        if (grids->Proxy(glMaps)->index(row, 2).data().toString() == QLatin1String(LongName))
            cut = grids->Proxy(glMaps)->index(row, 2);
    const QRect cell = tree->visualRect(cut);
    // A synthetic tooltip event at the centre of the cell asks the view to show its tooltip there.
    QHelpEvent help(QEvent::ToolTip, cell.center(), tree->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(tree->viewport(), &help);
    QWidget* tip = nullptr;
    // The tooltip is found as a visible top-level widget of Qt's QTipLabel class. If none is
    // found, the window is saved without a popup.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->inherits("QTipLabel") && top->isVisible())
            tip = top;
    ok = saveWithPopup(window, tip, QStringLiteral("%1/grids_hint_%2.png").arg(Folder, Code)) && ok;
    // Hides the tooltip so it does not stay open into the next language's pictures.
    QToolTip::hideText();
    return ok;
}

} // namespace

bool RenderGridGallery(const QString& Folder) {
    RegisterCustomNavBarViews();
    bool ok = true;
    for (const TGallerySamples& samples : GallerySamples) {
        // A language that fails to load marks the run as failed, but the other languages are still
        // rendered.
        if (!LoadGalleryLanguage(samples.Code)) {
            ok = false;
            continue;
        }
        ok = renderLanguage(QLatin1String(samples.Code), Folder) && ok;
    }
    UnregisterCustomNavBarViews();
    // Deletes the last language singleton once every language has been rendered.
    delete TLanguage::Instance();
    return ok;
}
