/*
 * Keeps the entry list and its case-folded index in step on every change.
 */
#include "device/base/UPathList.h"

#include <QStringList>

void TPathList::Add(const QString& Path, int64_t Value) {
    FEntries.append({Path, Value});
    // A repeated path adds an entry but no new index key.
    FIndex.insert(key(Path));
}

void TPathList::Clear() {
    FEntries.clear();
    FIndex.clear();
}

QStringList TPathList::Paths() const {
    QStringList out;
    out.reserve(FEntries.size());
    for (const TEntry& e : FEntries)
        out << e.Path;
    return out;
}
