/*
 * Checks web addresses before handing them to the desktop, and finds the default browser by
 * reading XDG mimeapps.list files. The lists are tried config locations first, then applications
 * locations, each in Qt's standard order. Within a list only the http line of the [Default
 * Applications] section counts. The first listed id that names a bare .desktop file found under
 * the applications locations wins.
 */
#include "platform/UUrlOpener.h"

#include <QDesktopServices>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

namespace {
// Desktop-entry ids listed for http in one mimeapps.list, in their order of preference.
QStringList httpHandlersIn(const QString& listFile) {
    QFile file(listFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inDefaults = false;
    // The first matching http line decides; any later one in the same file is never read.
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith('[')) {
            inDefaults = line == "[Default Applications]";
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (inDefaults && eq > 0 && line.left(eq).trimmed() == "x-scheme-handler/http")
            return line.mid(eq + 1).split(';', Qt::SkipEmptyParts);
    }
    return {};
}

QStringList mimeAppsLists() {
    QStringList lists;
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        lists << dir + "/mimeapps.list";
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        lists << dir + "/mimeapps.list";
    return lists;
}
} // namespace

std::optional<QUrl> UrlOpener::webUrl(const QString& address) {
    QString text = address.trimmed();
    if (text.startsWith("www.", Qt::CaseInsensitive))
        text.prepend("http://");
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    if (url.scheme() != "http" && url.scheme() != "https")
        return std::nullopt;
    return url;
}

bool UrlOpener::openWebAddress(const QString& address) {
    const auto url = webUrl(address);
    return url && QDesktopServices::openUrl(*url);
}

std::optional<QString> UrlOpener::defaultBrowserEntry() {
    for (const QString& list : mimeAppsLists()) {
        for (const QString& listed : httpHandlersIn(list)) {
            const QString id = listed.trimmed();
            // Skips ids that carry a path, so only bare entry names are looked up.
            if (!id.endsWith(".desktop") || id.contains('/'))
                continue;
            const QString entry = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
            if (!entry.isEmpty())
                return entry;
        }
    }
    return std::nullopt;
}
