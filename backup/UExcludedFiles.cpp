/*
 * Fills the three exclusion lists from registry keys under BaseKey in the current user's hive, one
 * key per list, each read by the same helper; each list is replaced, and a key that cannot be
 * opened leaves it empty.
 */
#include "backup/UExcludedFiles.h"

#include "platform/URegistry.h"

const QString TExcludedFiles::BaseKey = QStringLiteral("\\Software\\Trekora\\Trekora\\BackupMgr\\");

namespace {

QStringList readList(const QString& key) {
    QStringList list;
    TRegistry reg(rkCurrentUser);
    if (!reg.OpenKeyReadOnly(key))
        return list;
    for (const QString& name : reg.GetValueNames())
        if (reg.GetDataType(name) == rdString)
            list << reg.ReadString(name);
    reg.CloseKey();
    return list;
}

} // namespace

void TExcludedFiles::LoadExclusions() {
    ExcludeFromBackup = readList(BaseKey + QStringLiteral("ExcludeFromBackup"));
    ExcludeFromRestore = readList(BaseKey + QStringLiteral("ExcludeFromRestore"));
    ExcludeFromDelete = readList(BaseKey + QStringLiteral("ExcludeFromDelete"));
}
