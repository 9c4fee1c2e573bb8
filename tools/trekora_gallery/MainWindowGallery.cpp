/*
 * Renders the main window for every sample language at 1024 x 800 and 1280 x 1024. Each size is
 * rendered once with the skin found next to the gallery executable and once with an empty
 * temporary folder as the program folder, plus one oversized skinned picture per language. render
 * builds a fresh offscreen window for each picture, so only the loaded language carries over
 * between pictures. The custom navigation-bar views are registered around the whole loop, and the
 * language singleton is deleted at the end.
 */
#include "MainWindowGallery.h"
#include "GallerySamples.h"
#include "foundation/ULanguage.h"
#include "foundation/USystemRoutines.h"
#include "ui/navbar/UCustomNavBar.h"
#include "ui/navbar/frmMenuSidebar.h"
#include "ui/window/FMainView.h"
#include "ui/window/UMainWindowParts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

// ProgramFolder holds the skin, or nothing for the standard look.
bool render(const QString& ProgramFolder, const QSize& Size, const QString& Path) {
    TFormMainOptions options;
    options.ProgramFolder = ProgramFolder;
    options.MakeGrids = [](const TMainWindowParts& Parts) { return CreateMainWindowGrids(Parts); };
    options.MakeActions = [](const TMainWindowParts& Parts) { return CreateMainWindowActions(Parts); };
    // The power events take a delay lock only where a system bus answers; it goes with the window.
    TFormMain window(std::move(options));
    // WA_DontShowOnScreen lets show() lay out and paint the window without it appearing, which
    // grab needs.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    // Clears any maximised or full-screen state so that resize takes effect.
    window.setWindowState(Qt::WindowNoState);
    window.resize(Size);
    window.LoadBackgroundImage(GetGraphicsDirectory() + "bg_image.jpg");
    TFrameMenuSidebar& bar = *window.FSidebarMenuFrame;
    // Expands the maps group with its installed-maps link selected.
    bar.ActivateMenuGroup(bar.dxNavBarMenuGroupMaps, bar.dxNavBarMenuItemMapsInstalled);
    // What the program shows while no device is connected.
    window.SetDeviceImage(QPixmap(GetGraphicsDirectory() + "nodevice.png"));
    window.show();
    QCoreApplication::processEvents();
    if (window.grab().save(Path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(Path));
    return false;
}

} // namespace

bool RenderMainWindowGallery(const QString& Folder) {
    RegisterCustomNavBarViews();
    QTemporaryDir plain;
    // An invalid temporary folder makes the result false, but the pictures are still rendered.
    bool ok = plain.isValid();
    const QString skinned = QCoreApplication::applicationDirPath();
    // The skin file is only checked for: the pictures are rendered either way, and a missing skin
    // just turns the result false.
    if (!QFileInfo::exists(skinned + "/RoutixSkin.skinres")) {
        std::fprintf(stderr, "missing the skin next to the gallery\n");
        ok = false;
    }
    for (const TGallerySamples& samples : GallerySamples) {
        if (!LoadGalleryLanguage(samples.Code)) {
            ok = false;
            continue;
        }
        const QString code = QLatin1String(samples.Code);
        for (const QSize size : {QSize(1024, 800), QSize(1280, 1024)}) {
            const QString suffix = QStringLiteral("_%1_%2.png").arg(size.width()).arg(code);
            // render comes first in each expression, so a false ok never skips a picture.
            ok = render(skinned, size, Folder + "/mainwindow_skin" + suffix) && ok;
            ok = render(plain.path(), size, Folder + "/mainwindow_plain" + suffix) && ok;
        }
        // A window larger than the background picture's design, which it still fills.
        ok = render(skinned, QSize(2560, 1440), Folder + "/mainwindow_skin_2560_" + code + ".png") && ok;
    }
    UnregisterCustomNavBarViews();
    delete TLanguage::Instance();
    return ok;
}
