#include "device/install/UControllers.h"

#include "device/install/UZipExtractor.h"
#include "foundation/UFileRoutines.h"
#include "foundation/UInternetInterface.h"
#include "platform/UPaths.h"
#include "platform/USafeFile.h"
#include "platform/UShellFolders.h"
#include "platform/WinErrors.h"

#include <QFile>
#include <QFileInfo>

namespace {
const QString CatalogArchive = QStringLiteral("Cat5.zip");
const QString CatalogFile = QStringLiteral("Cat5.xml");

// The file errors a caller can act on pass through; anything else is a failure of the move.
int moveError(int Error) {
    switch (Error) {
    case WinError::FileNotFound:
    case WinError::PathNotFound:
    case WinError::AccessDenied:
    case WinError::InvalidData:
    case WinError::WriteFault:
        return Error;
    default:
        return TDownloadController::MoveFailed;
    }
}

} // namespace

int TDownloadController::GetInternetFileOverTempDir(const QString& SourceURL, const QString& DestPath,
                                                    const QString& FileName, IProgress* Progress,
                                                    const TInternetCredentials& Credentials) {
    // The temporary copy lives in this user's private folder, where no one else can plant or read it.
    const QString tempDir = SpecialFolders::privateTempDir();
    if (tempDir.isEmpty() || FileName.isEmpty() || FileName.contains('/'))
        return DownloadFailed;
    const QString temp = tempDir + QFileInfo(FileName).completeBaseName() + ".tmp";
    QFile::remove(temp);

    int code = WinError::Success;
    bool ok = false;
    try {
        ok = DownloadFileFromURL(SourceURL, temp, Progress, code, Credentials);
    } catch (const std::exception&) {
        ok = false;
        code = DownloadFailed;
    }
    if (!ok) {
        QFile::remove(temp);
        if (code == WinError::Cancelled)
            return DownloadCancelled;
        // The target file of the download itself could not be made.
        if (code == InternetError::FileCorrupt || code == WinError::Success)
            return DownloadFailed;
        return code;
    }

    const QString target = Paths::includeTrailingDelimiter(DestPath) + FileName;
    // What may not be deleted (a read-only file, a folder) is not replaced either.
    SafeFile::TFileInfo info;
    if (SafeFile::StatPath(target, info, SafeFile::TLastLink::llRefuse).Ok() &&
        (info.Kind == TEntryKind::ekFolder || (info.Kind == TEntryKind::ekFile && !info.OwnerCanWrite()))) {
        QFile::remove(temp);
        return WinError::AccessDenied;
    }
    const int rc = ReplaceFile(temp, target);
    if (rc != WinError::Success) {
        QFile::remove(temp);
        return moveError(rc);
    }
    return WinError::Success;
}

bool TDownloadController::GetLatestCatalog(const QString& CatalogURL, const QString& DownloadDir,
                                           TDateTime& CatalogLastModified) {
    TDateTime modified = 0;
    CatalogLastModified = GetInternetFileTime(CatalogURL, modified) ? modified : DateTimeScale::now();

    const QString tempDir = SpecialFolders::privateTempDir();
    if (GetInternetFileOverTempDir(CatalogURL, tempDir, CatalogArchive, nullptr) != WinError::Success)
        return false;
    const QString archivePath = tempDir + CatalogArchive;
    if (!QFileInfo(archivePath).isFile())
        return false;

    bool ok = false;
    {
        TZipExtractor archive(archivePath, {});
        const QString dir = Paths::excludeTrailingDelimiter(DownloadDir);
        archive.SetReplaceByRename(true);
        ok = archive.OpenResult() == WinError::Success &&
             archive.Plan([&](const TZipItem& Item) -> std::optional<TZipDestination> {
                 const bool catalog = !Item.IsDirectory && !Item.Unsafe && Item.Parts.size() == 1 &&
                                      Item.Parts.first().compare(CatalogFile, Qt::CaseInsensitive) == 0;
                 if (!catalog)
                     return TZipDestination{{}, {}, true};
                 return TZipDestination{dir, {CatalogFile}};
             }) == WinError::Success;
        IZipExtractEvents events;
        ok = ok && archive.Extract(events) == WinError::Success;
    }
    QFile::remove(archivePath);
    return ok;
}
