/*
 * Builds and checks "/"-separated paths as strings: splitRelative refuses relative paths that are
 * absolute or climb out, and assemble joins the remaining parts under an absolute root, keeping a
 * trailing "/" for folders. Only the case-insensitive lookups touch the file system, matching one
 * part at a time against each folder's entries.
 */
#include "platform/UPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {
struct TRelativeParts {
    QStringList Parts;
    bool IsFolder = false;
};

std::optional<TRelativeParts> splitRelative(const QString& root, const QString& relative) {
    // Backslashes count as separators, ":" and NUL are refused in any part, and "." and empty
    // parts are dropped: "x/./y//" gives parts x and y with IsFolder true.
    if (!root.startsWith('/'))
        return std::nullopt;
    if (relative.startsWith('\\') || relative.startsWith('/'))
        return std::nullopt;
    TRelativeParts result;
    QString normalised = relative;
    normalised.replace('\\', '/');
    result.IsFolder = normalised.endsWith('/');
    for (const QString& part : normalised.split('/', Qt::SkipEmptyParts)) {
        if (part == "..")
            return std::nullopt;
        if (part.contains(':') || part.contains(QChar(0)))
            return std::nullopt;
        if (part == ".")
            continue;
        result.Parts << part;
    }
    return result;
}

QString rootWithoutDelimiter(const QString& root) {
    const QString r = Paths::excludeTrailingDelimiter(root);
    // Root "/" becomes empty so that joining gives "/a" rather than "//a".
    return r == "/" ? QString() : r;
}

QString assemble(const QString& root, const QStringList& parts, bool isFolder) {
    // No parts left (relative "" or "./") gives the root with a trailing "/", whatever IsFolder
    // says.
    if (parts.isEmpty())
        return Paths::includeTrailingDelimiter(root);
    const QString joined = rootWithoutDelimiter(root) + "/" + parts.join('/');
    return isFolder ? joined + "/" : joined;
}

bool entryExists(const QString& path) {
    const QFileInfo info(path);
    // exists() follows links, so the isSymLink check makes a dangling link count as present.
    return info.exists() || info.isSymLink();
}
} // namespace

QString Paths::includeTrailingDelimiter(const QString& path) {
    return path.endsWith('/') ? path : path + "/";
}

QString Paths::asFolder(const QString& path) {
    return path.isEmpty() ? path : includeTrailingDelimiter(path);
}

QString Paths::shortenedForMessage(const QString& path, qsizetype maxLength) {
    // Example: a 20-character path with maxLength 9 gives head 4 and tail 4 around the ellipsis, 9
    // in all. A side whose cut would split a surrogate pair gives up one more character, so the
    // result can be shorter than maxLength.
    if (path.size() <= maxLength || maxLength < 3)
        return path;
    qsizetype head = (maxLength - 1) / 2;
    qsizetype tail = maxLength - 1 - head;
    if (path.at(head - 1).isHighSurrogate())
        --head;
    if (path.at(path.size() - tail).isLowSurrogate())
        --tail;
    return path.left(head) + QChar(0x2026) + path.right(tail);
}

QString Paths::excludeTrailingDelimiter(const QString& path) {
    // Only one slash is removed ("a//" becomes "a/"), and "/" itself stays.
    if (path == "/" || !path.endsWith('/'))
        return path;
    return path.chopped(1);
}

QString Paths::folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf('/');
    // The result keeps its trailing "/"; a path with no slash has no folder and gives "".
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString Paths::fileNameOf(const QString& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

bool Paths::isStrictlyInside(const QString& path, const QString& root) {
    const QString p = QDir::cleanPath(path);
    const QString r = QDir::cleanPath(root);
    // Compares cleaned strings without resolving links; the appended "/" keeps root "/a" from
    // matching "/ab", and a path equal to the root is not inside it.
    if (p.isEmpty() || r.isEmpty() || p == r)
        return false;
    return p.startsWith(r == "/" ? r : r + "/");
}

std::optional<QString> Paths::joinRelative(const QString& root, const QString& relative) {
    const auto split = splitRelative(root, relative);
    if (!split)
        return std::nullopt;
    return assemble(root, split->Parts, split->IsFolder);
}

std::optional<QString> Paths::resolveCaseInsensitive(const QString& root, const QString& relative) {
    auto split = splitRelative(root, relative);
    if (!split)
        return std::nullopt;
    QString current = rootWithoutDelimiter(root);
    for (QString& part : split->Parts) {
        // The exact name is tried first; only on a miss is the folder listed and the first
        // case-insensitive match in name order taken.
        if (entryExists(current + "/" + part)) {
            current += "/" + part;
            continue;
        }
        const QStringList entries =
            QDir(current.isEmpty() ? "/" : current)
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        const auto match = std::find_if(entries.begin(), entries.end(), [&](const QString& name) {
            return name.compare(part, Qt::CaseInsensitive) == 0;
        });
        // With no match the walk stops, leaving this and later parts as given, so the result can
        // name a path that does not exist; findCaseInsensitive checks for that.
        if (match == entries.end())
            break;
        part = *match;
        current += "/" + part;
    }
    return assemble(root, split->Parts, split->IsFolder);
}

std::optional<QString> Paths::findCaseInsensitive(const QString& root, const QString& relative) {
    auto resolved = resolveCaseInsensitive(root, relative);
    // The trailing "/" of a folder result is removed before the existence check.
    if (!resolved || !entryExists(excludeTrailingDelimiter(*resolved)))
        return std::nullopt;
    return resolved;
}
