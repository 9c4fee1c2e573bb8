#include "ui/window/UCatalogGrid.h"
#include "ui/window/UMainWindowParts.h"

// Creation step 4: the catalogue grid inside the window's client area.
std::unique_ptr<IMainWindowGrids> CreateMainWindowGrids(const TMainWindowParts& Parts) {
    if (!Parts.Form || !Parts.PanelClientArea)
        return nullptr;
    return std::make_unique<TMainWindowGrids>(Parts);
}
