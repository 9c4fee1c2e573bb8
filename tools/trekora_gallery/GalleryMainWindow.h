#pragma once
#include "foundation/USystemRoutines.h"
#include "ui/window/FMainView.h"
#include "ui/window/UCatalogGrid.h"
#include "ui/window/UMainWindowActions.h"

#include <QCoreApplication>
#include <memory>

// The program's main window with its real grid and action parts, at the smallest size it is made,
// off screen; the parts are reachable for filling them with sample data. The navigation-bar views
// must be registered while it exists.
struct TGalleryMainWindow {
    TGalleryMainWindow() {
        TFormMainOptions options;
        options.ProgramFolder = QCoreApplication::applicationDirPath() + "/";
        options.MakeGrids = [this](const TMainWindowParts& Parts) {
            auto made = CreateMainWindowGrids(Parts);
            Grids = dynamic_cast<TMainWindowGrids*>(made.get());
            return made;
        };
        options.MakeActions = [this](const TMainWindowParts& Parts) {
            auto made = CreateMainWindowActions(Parts);
            Actions = dynamic_cast<TMainWindowActions*>(made.get());
            return made;
        };
        Form = std::make_unique<TFormMain>(std::move(options));
        Form->setAttribute(Qt::WA_DontShowOnScreen);
        Form->setWindowState(Qt::WindowNoState);
        Form->resize(1024, 800);
        Form->LoadBackgroundImage(GetGraphicsDirectory() + "bg_image.jpg");
    }
    std::unique_ptr<TFormMain> Form;
    TMainWindowGrids* Grids = nullptr;
    TMainWindowActions* Actions = nullptr;
};
