/*
 * Counts as administrator only if the local-machine hive file is writable.
 */
#include "ui/dialogs/UUserAccessControl.h"
#include "platform/URegistry.h"
#include "platform/URegistryHive.h"

bool UserIsAdministrator() {
    return RegistryHive::writable(TRegistry::HiveFilePath(rkLocalMachine));
}
