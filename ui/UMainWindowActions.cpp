#include "ui/UMainWindowParts.h"

// The device panel, commands and job list are not built yet: that part of the window stays empty.
std::unique_ptr<IMainWindowActions> CreateMainWindowActions(const TMainWindowParts& /*Parts*/) {
    return nullptr;
}
