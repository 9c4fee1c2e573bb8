#include "foundation/UInternetInterface.h"

#include "foundation/UWebServices.h"
#include "platform/NetworkState.h"
#include "platform/UUrlOpener.h"
#include "platform/WinErrors.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

namespace {

bool openWith(const TURLOpener& Opener, const QUrl& url) {
    return Opener ? Opener(url) : QDesktopServices::openUrl(url);
}

} // namespace

bool DownloadFileFromURL(const TInternetServices& Net, const QString& URL, const QString& FileName, IProgress* Progress,
                         int& ErrorCode, const TInternetCredentials& Credentials, int64_t MaxBytes) {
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
    if (!DownloadStreamFromURL(Net, URL, &file, Progress, ErrorCode, Credentials, MaxBytes)) {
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

bool DownloadStreamFromURL(const TInternetServices& Net, const QString& URL, QIODevice* Stream, IProgress* Progress,
                           int& ErrorCode, const TInternetCredentials& Credentials, int64_t MaxBytes) {
    TInternetInterface client(Net);
    client.MaxDownloadBytes = MaxBytes;
    client.HandleRedirects = true;
    client.BasicAuthentication = true;
    client.Username = Credentials.Username;
    client.Password = Credentials.Password;
    return client.GetData(URL, Stream, Progress, ErrorCode);
}

bool CheckURLExists(const TInternetServices& Net, const QString& URL) {
    TInternetInterface client(Net);
    client.HandleRedirects = true;
    client.BoundRequestTime();
    return client.URLExists(URL);
}

bool GetInternetFileTime(const TInternetServices& Net, const QString& SourceURL, TDateTime& FileDateTime) {
    FileDateTime = 0;
    if (SourceURL.isEmpty())
        return false;
    TInternetInterface client(Net);
    client.BoundRequestTime();
    return client.GetINetFileTime(SourceURL, FileDateTime);
}

bool IsInternetConnected(const TInternetServices& Net) {
    const bool systemConnected = Net.ConnectionState ? Net.ConnectionState() : NetworkState::hasDefaultRoute();
    // The existence check decides what counts as an answer of the home page.
    return systemConnected && CheckURLExists(Net, WebServices::HomePageURL());
}

bool OpenURL(const TURLOpener& Opener, const QString& URL) {
    // Addresses come from data (catalogues, server texts): a name that happens to be a file's in the
    // working folder is still an address here, never a file.
    const std::optional<QUrl> web = UrlOpener::webUrl(URL);
    return web && openWith(Opener, *web);
}

bool OpenLocalFile(const TURLOpener& Opener, const QString& Path) {
    const QFileInfo local(Path);
    if (Path.isEmpty() || !local.isAbsolute() || !local.exists())
        return false;
    return openWith(Opener, QUrl::fromLocalFile(local.absoluteFilePath()));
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
