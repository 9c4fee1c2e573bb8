#pragma once
#include <QStringList>

// Files left out of a backup, a restore and the deletion before a restore: each entry a file path
// relative to a root (flash root, card root or backup folder). Read from the current user's hive
// only, never written.
class TExcludedFiles {
public:
    QStringList ExcludeFromBackup;
    QStringList ExcludeFromDelete;
    QStringList ExcludeFromRestore;

    // "Software\Trekora\Trekora\BackupMgr\<list>": every string value is one entry, whatever its
    // name; a value of another type is no entry, a missing key an empty list.
    void LoadExclusions();

    static const QString BaseKey;
};
