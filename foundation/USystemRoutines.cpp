/*
 * Answers requests for program folders, special folders, unique file names, the browser, standby
 * and drops by passing them to Qt and the platform helpers. A special-folder kind goes through
 * shellFolderId to a shell folder id, then through locationOf to a QStandardPaths location. An id
 * without a location gives false and an empty path. Nothing here keeps state between calls.
 */
#include "foundation/USystemRoutines.h"

#include "platform/UKeepAwake.h"
#include "platform/UPaths.h"
#include "platform/UShellFolders.h"
#include "platform/UUrlOpener.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QStandardPaths>
#include <QUrl>
#include <array>
#include <optional>

namespace {
// Shell folder id of each kind the callers pass (the kinds number the ids without gaps).
int shellFolderId(uint8_t kind) {
    // Kinds 24 to 30 take these ids in order; for example, kind 26 gives Upper[2] = 31.
    static constexpr std::array<int, 7> Upper = {29, 30, 31, 32, 33, 34, 37};
    if (kind >= 1 && kind <= 11)
        return kind;
    // For example, kind 12 gives id 16, which locationOf maps to the desktop location.
    if (kind >= 12 && kind <= 23)
        return kind + 4;
    if (kind >= 24 && kind <= 30)
        return Upper[kind - 24];
    // Kind 31 gives 28, which GetLocalAppDataDirectory relies on. Kind 0 and kinds above 31 give
    // 0, the desktop.
    return kind == 31 ? 28 : 0;
}

std::optional<QStandardPaths::StandardLocation> locationOf(int shellFolderId) {
    switch (shellFolderId) {
    case 0:  // desktop
    case 16: // desktop folder
        return QStandardPaths::DesktopLocation;
    case 2: // programs
        return QStandardPaths::ApplicationsLocation;
    case 5: // documents
        return QStandardPaths::DocumentsLocation;
    case 20: // fonts
        return QStandardPaths::FontsLocation;
    case 26: // roaming application data
        return QStandardPaths::GenericConfigLocation;
    case 28: // local application data
        return QStandardPaths::GenericDataLocation;
    case 32: // internet cache
        return QStandardPaths::GenericCacheLocation;
    default:
        return std::nullopt;
    }
}
} // namespace

QString GetGraphicsDirectory() {
    return Paths::includeTrailingDelimiter(QCoreApplication::applicationDirPath()) + "graphics/";
}

QString GetTempDirectory() {
    return SpecialFolders::privateTempDir();
}

bool GetSpecialFolderPath(uint8_t Kind, bool Create, QString& Path) {
    // Cleared first, so every false return leaves Path empty.
    Path.clear();
    const auto location = locationOf(shellFolderId(Kind));
    if (!location)
        return false;
    const QString folder = QStandardPaths::writableLocation(*location);
    // An empty writable location means Qt knows none. With Create, a failed mkpath also gives
    // false.
    if (folder.isEmpty() || (Create && !QDir().mkpath(folder)))
        return false;
    Path = Paths::includeTrailingDelimiter(folder);
    return true;
}

bool GetSpecialFolderPathW(uint8_t Kind, bool Create, QString& Path) {
    return GetSpecialFolderPath(Kind, Create, Path);
}

QString GetLocalAppDataDirectory() {
    QString folder;
    // Kind 31 goes through id 28 to GenericDataLocation. That folder is created, but the
    // "Trekora/" subfolder is not.
    return GetSpecialFolderPath(31, true, folder) ? folder + "Trekora/" : QString();
}

QString GetUniqueFileName(const QString& FileName) {
    const auto exists = [](const QString& path) {
        const QFileInfo info(path);
        // A dangling symlink reports exists() as false, so isSymLink is checked too and its name
        // is never handed out.
        return info.exists() || info.isSymLink();
    };
    if (!exists(FileName))
        return FileName;
    const QString name = Paths::fileNameOf(FileName);
    const qsizetype dot = name.lastIndexOf('.');
    // The dot is looked for only in the last path part, so a dot in a folder name is ignored. For
    // "x/report.txt", dot is 6 and stemEnd is the size minus 4, which gives "x/report(1).txt". For
    // "a.b/c", the stem is the whole path and "a.b/c(1)" results.
    const qsizetype stemEnd = dot < 0 ? FileName.size() : FileName.size() - (name.size() - dot);
    const QString stem = FileName.left(stemEnd);
    const QString extension = FileName.mid(stemEnd);
    for (int n = 1;; ++n) {
        const QString candidate = stem + "(" + QString::number(n) + ")" + extension;
        if (!exists(candidate))
            return candidate;
    }
}

bool GetDefaultBrowserPath(QString& Path) {
    Path = UrlOpener::defaultBrowserEntry().value_or(QString());
    return !Path.isEmpty();
}

bool OpenInDefaultBrowser(const QString& Parameters) {
    return UrlOpener::openWebAddress(Parameters);
}

void DisableStandby() {
    TKeepAwake::instance().disableStandby();
}

void EnableStandby() {
    TKeepAwake::instance().enableStandby();
}

bool GetDroppedFiles(const QMimeData* Drop, QStringList& List) {
    if (!Drop || !Drop->hasUrls())
        return false;
    bool any = false;
    for (const QUrl& url : Drop->urls()) {
        if (!url.isLocalFile())
            continue;
        // List is not cleared, so entries it already holds stay in front. Non-local URLs are
        // skipped.
        List << url.toLocalFile();
        any = true;
    }
    // True only when at least one local path was appended.
    return any;
}
