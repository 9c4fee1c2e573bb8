#pragma once

// True when this process may change the plug-in registrations, which are kept for all users in the
// local-machine hive: it may write that hive's file (root, a user given write access to its folder,
// or a process whose hives were moved to a folder of its own).
[[nodiscard]] bool UserIsAdministrator();
