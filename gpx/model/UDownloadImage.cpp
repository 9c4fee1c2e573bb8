/*
 * Fetches a geocache picture into the shared download folder and keeps track of its local copy.
 * Download builds a plain file name from the reference's last segment and makes it unique in
 * DownloadFolder. It records LocalPath only on success; on any failure it removes the partial file
 * and clears LocalPath. ConversionNeeded and DeleteLocalFile then work on that recorded path.
 */
#include "gpx/model/UDownloadImage.h"

#include "foundation/UInternetInterface.h"
#include "foundation/USystemRoutines.h"
#include "gpx/model/UImageConverter.h"
#include "platform/PlainName.h"
#include "platform/UPaths.h"
#include "platform/USafeFile.h"
#include "platform/WinErrors.h"

#include <QDir>
#include <QFileInfo>

QString TDownloadImage::DownloadFolder() {
    const QString temp = GetTempDirectory();
    return temp.isEmpty() ? QString() : Paths::includeTrailingDelimiter(temp) + QStringLiteral("Trekora/");
}

int TDownloadImage::Download(const TInternetServices& Net, IProgress* Progress) {
    if (FURL.isEmpty())
        return WinError::InvalidData;
    // The name is the reference's last part; anything that is not one plain name (an address
    // ending in "/", "..", a stray ":") never becomes a path.
    QString reference = FURL;
    reference.replace(u'/', u'\\');
    const QString name = reference.mid(reference.lastIndexOf(u'\\') + 1);
    if (!isPlainName(name))
        return WinError::InvalidData;
    const QString folder = DownloadFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return WinError::CannotMake;
    const QString local = GetUniqueFileName(folder + name);
    // A "www." reference is an http address, as the desktop opens it.
    const QString address = FURL.startsWith(QLatin1String("www.")) ? QStringLiteral("http://") + FURL : FURL;
    int code = WinError::Success;
    bool done = false;
    try {
        // An exception becomes InternalError, unless the download had already set a code.
        done = DownloadFileFromURL(Net, address, local, Progress, code, {}, MaxDownloadBytes);
    } catch (const std::exception&) {
        done = false;
        if (code == WinError::Success)
            code = WinError::InternalError;
    }
    if (done) {
        FLocalPath = local;
        return WinError::Success;
    }
    (void)SafeFile::RemovePath(local);
    FLocalPath.clear();
    // A failure that left no code still reports InternalError, so the caller never reads Success
    // without a file.
    return code == WinError::Success ? WinError::InternalError : code;
}

// The decoded picture's kind wins over the local file's extension, which wins over the reference.
bool TDownloadImage::ConversionNeeded(const TPicture* Picture) const {
    QString extension;
    if (Picture)
        extension = TImageConverter::ExtensionOf(Picture->Kind());
    else if (!FLocalPath.isEmpty() && QFileInfo(FLocalPath).isFile())
        extension = TImageConverter::ExtensionOfName(FLocalPath, false);
    else
        extension = TImageConverter::ExtensionOfName(FURL, true);
    return extension == QLatin1String(".bmp") || extension == QLatin1String(".gif");
}

void TDownloadImage::DeleteLocalFile() {
    if (!FLocalPath.isEmpty() && SafeFile::RemovePath(FLocalPath).Ok())
        FLocalPath.clear();
}
