#include "foundation/UInternetInterface.h"

#include "foundation/UWebServices.h"
#include "platform/NetworkState.h"
#include "platform/UUrlOpener.h"
#include "platform/WinErrors.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <cerrno>

namespace {

QMutex& hookLock() {
    static QMutex lock;
    return lock;
}

std::function<bool()>& connectionProbe() {
    static std::function<bool()> fn;
    return fn;
}

std::function<bool(const QUrl&)>& urlOpener() {
    static std::function<bool(const QUrl&)> fn;
    return fn;
}

bool openWithDesktop(const QUrl& url) {
    std::function<bool(const QUrl&)> fn;
    {
        QMutexLocker guard(&hookLock());
        fn = urlOpener();
    }
    return fn ? fn(url) : QDesktopServices::openUrl(url);
}

} // namespace

bool DownloadFileFromURL(const QString& URL, const QString& FileName, IProgress* Progress, int& ErrorCode,
                         const TInternetCredentials& Credentials, int64_t MaxBytes) {
    ErrorCode = WinError::Success;
    // An existing target that cannot be written "could not be opened"; putting the new file in
    // place by rename must not get round that.
    const QFileInfo info(FileName);
    if (info.exists() && (info.isDir() || !info.isWritable())) {
        ErrorCode = WinError::FileNotFound;
        return false;
    }
    // The download goes to a temporary sibling that only a complete transfer puts in place.
    QSaveFile file(FileName);
    if (FileName.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        ErrorCode = WinError::AccessDenied;
        return false;
    }
    if (!DownloadStreamFromURL(URL, &file, Progress, ErrorCode, Credentials, MaxBytes)) {
        file.cancelWriting();
        return false;
    }
    errno = 0;
    if (!file.commit()) {
        ErrorCode = errno ? winErrorFromErrno(errno) : InternetError::FileCorrupt;
        return false;
    }
    return true;
}

bool DownloadStreamFromURL(const QString& URL, QIODevice* Stream, IProgress* Progress, int& ErrorCode,
                           const TInternetCredentials& Credentials, int64_t MaxBytes) {
    TInternetInterface client;
    client.MaxDownloadBytes = MaxBytes;
    client.HandleRedirects = true;
    client.BasicAuthentication = true;
    client.Username = Credentials.Username;
    client.Password = Credentials.Password;
    return client.GetData(URL, Stream, Progress, ErrorCode);
}

bool CheckURLExists(const QString& URL) {
    TInternetInterface client;
    client.HandleRedirects = true;
    client.BoundRequestTime();
    return client.URLExists(URL);
}

bool GetInternetFileTime(const QString& SourceURL, TDateTime& FileDateTime) {
    FileDateTime = 0;
    if (SourceURL.isEmpty())
        return false;
    TInternetInterface client;
    client.BoundRequestTime();
    return client.GetINetFileTime(SourceURL, FileDateTime);
}

bool IsInternetConnected() {
    std::function<bool()> probe;
    {
        QMutexLocker guard(&hookLock());
        probe = connectionProbe();
    }
    const bool systemConnected = probe ? probe() : NetworkState::hasDefaultRoute();
    // The existence check decides what counts as an answer of the home page.
    return systemConnected && CheckURLExists(WebServices::HomePageURL());
}

bool OpenURL(const QString& URL) {
    // Addresses come from data (catalogues, server texts): a name that happens to be a file's in the
    // working folder is still an address here, never a file.
    const std::optional<QUrl> web = UrlOpener::webUrl(URL);
    return web && openWithDesktop(*web);
}

bool OpenLocalFile(const QString& Path) {
    const QFileInfo local(Path);
    if (Path.isEmpty() || !local.isAbsolute() || !local.exists())
        return false;
    return openWithDesktop(QUrl::fromLocalFile(local.absoluteFilePath()));
}

bool IsValidURL(const QString& Text) {
    const bool knownStart = Text.startsWith(QLatin1String("http://")) || Text.startsWith(QLatin1String("https://")) ||
                            Text.startsWith(QLatin1String("www."));
    return knownStart && !Text.contains(QLatin1Char(' '));
}

bool IsValidEmailAddress(const QString& Text) {
    const qsizetype at = Text.indexOf(QLatin1Char('@'));
    if (at < 1)
        return false;
    const qsizetype dot = Text.indexOf(QLatin1Char('.'), at);
    return dot >= at + 2 && dot < Text.length() - 1;
}

void SetConnectionStateProbe(std::function<bool()> probe) {
    QMutexLocker guard(&hookLock());
    connectionProbe() = std::move(probe);
}

void SetURLOpener(std::function<bool(const QUrl&)> opener) {
    QMutexLocker guard(&hookLock());
    urlOpener() = std::move(opener);
}
