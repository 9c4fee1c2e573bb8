/*
 * Fixed answers of the removable-drive installer for uninstall, freeable space, size to move and
 * move.
 */
#include "device/UDriveInstallation.h"

#include "platform/WinErrors.h"

// Uninstall, space and move wait for the uninstall rules' module.
int TRemoveableDriveInstallation::Uninstall(const TUninstall*, const QString&) {
    // -1 is the interface's answer when there are no rules.
    return -1;
}

int64_t TRemoveableDriveInstallation::GetFreeableSpace(const TUninstall*, const QString&, bool) {
    return 0;
}

int64_t TRemoveableDriveInstallation::GetTotalSizeToMove(const TUninstall*, TPathList& FileList, const QString&, bool,
                                                         bool) {
    // The list is emptied so callers see no files alongside the size 0.
    FileList.Clear();
    return 0;
}

int TRemoveableDriveInstallation::Move(const TUninstall*, const QString&, const QString&, IFileOperation*) {
    return WinError::NotSupported;
}
