#include "ui/UMainWindowParts.h"

// The catalogue grids are not built yet: the window's grid part stays empty.
std::unique_ptr<IMainWindowGrids> CreateMainWindowGrids(const TMainWindowParts& /*Parts*/) {
    return nullptr;
}
