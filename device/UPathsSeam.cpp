/*
 * Maps a relative path to a native path under a root, refusing parts that could leave it.
 */
#include "device/UPathsSeam.h"

#include <QStringList>

// Root "/mnt/sd" with "Maps\EU.map" gives "/mnt/sd/Maps/EU.map"; "Maps\" keeps its trailing slash,
// and an empty relative path gives "/mnt/sd/".
std::optional<QString> PathsSeam::joinRelative(const QString& root, const QString& relative) {
    if (!root.startsWith(QLatin1Char('/')))
        return std::nullopt;
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (rel.startsWith(QLatin1Char('/')))
        return std::nullopt;
    QString result = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    // Empty parts are dropped, so "a\\b" joins as "a/b".
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part == QLatin1String(".."))
            return std::nullopt;
        if (part.contains(QLatin1Char(':')) || part.contains(QChar(0)))
            return std::nullopt;
        if (part == QLatin1String("."))
            continue;
        result += part + QLatin1Char('/');
    }
    if (!rel.isEmpty() && !rel.endsWith(QLatin1Char('/')) && result.endsWith(QLatin1Char('/')) && !parts.isEmpty())
        result.chop(1);
    return result;
}
