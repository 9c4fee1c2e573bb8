#pragma once
// What the program's main window shows in its client area, read from its widgets.
#include "MainPresenterFixture.h"
#include "ui/window/FMainView.h"
#include "ui/window/UCatalogGrid.h"
#include "ui/window/UCatalogGridView.h"

#include <QLabel>
#include <QStackedWidget>

// The heading's language key of the views the tests switch between.
inline const char* ViewHeadingKey(TAvailableViewTypes View) {
    switch (View) {
    case vtGPXManager:
        return "String_Content_Panel_Caption_GPX_Manager";
    case vtInstalledMaps:
        return "String_Content_Panel_Caption_Installed_Maps";
    case vtAvailableMaps:
        return "String_Content_Panel_Caption_Available_Maps";
    case vtAdditionalMaps:
        return "String_Content_Panel_Caption_Add_Maps";
    case vtSoftware:
        return "String_Content_Panel_Caption_Software";
    default:
        return "";
    }
}

// Whether the client area shows the view its heading names: the GPX manager's frame under its
// heading, the software grid under the software heading, the maps grid under a maps heading.
inline bool HeadingNamesTheView(TFormMain& Window) {
    auto* grids = dynamic_cast<TMainWindowGrids*>(Window.Grids());
    if (!grids)
        return false;
    const QWidget* frame = Window.GetClientArea()->findChild<QWidget*>(QStringLiteral("FrameGpxManager"));
    const bool frameUp = frame && frame->isVisible();
    const auto* grid = static_cast<QStackedWidget*>(grids->Grid());
    const bool gridUp = grid->isVisible();
    const QString heading = Window.cxLabelGridCaption->text();
    if (heading == Text(ViewHeadingKey(vtGPXManager)))
        return frameUp && !gridUp;
    if (frameUp || !gridUp)
        return false;
    if (heading == Text(ViewHeadingKey(vtSoftware)))
        return grid->currentWidget() == grids->Tree(glSoftware);
    for (TAvailableViewTypes maps : {vtInstalledMaps, vtAvailableMaps, vtAdditionalMaps})
        if (heading == Text(ViewHeadingKey(maps)))
            return grid->currentWidget() == grids->Tree(glMaps);
    return false;
}
