/*
 * Compares dotted version strings numerically, part by part.
 */
#include "device/UVersionCompare.h"

#include <QStringList>

namespace {
qint64 partValue(const QStringList& parts, qsizetype index) {
    if (index >= parts.size())
        return 0;
    bool ok = false;
    const qint64 value = parts[index].toLongLong(&ok);
    return ok ? value : 0;
}
} // namespace

int CompareDottedVersions(const QString& Left, const QString& Right) {
    const QStringList left = Left.split(u'.');
    const QStringList right = Right.split(u'.');
    // The shorter list acts as padded with zeros: "2.10" against "2.9" ties at 2, then 10 > 9
    // gives 1.
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const qint64 l = partValue(left, i);
        const qint64 r = partValue(right, i);
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}
