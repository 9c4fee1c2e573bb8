#include "device/install/UControllers.h"

#include "device/install/UCatalogFile.h"
#include "device/install/UZipExtractor.h"
#include "foundation/UFileRoutines.h"
#include "foundation/UInternetInterface.h"
#include "platform/UPaths.h"
#include "platform/USafeFile.h"
#include "platform/UShellFolders.h"
#include "platform/UVolume.h"
#include "platform/WinErrors.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <initializer_list>

namespace {
const QString CatalogArchive = QStringLiteral("Cat5.zip");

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

// The free bytes of the volume holding Path; -1 when unknown.
int64_t freeSpace(const QString& Path, const TFreeSpaceProbe& Probe) {
    if (Probe)
        return Probe(Path);
    int64_t total = 0;
    int64_t free = 0;
    return statVolumeSpace(Path, total, free) ? free : -1;
}

// The tightest of the caps that are known (above 0); 0 when none is.
int64_t tightest(std::initializer_list<int64_t> Caps) {
    int64_t result = 0;
    for (const int64_t cap : Caps)
        if (cap >= 0 && (result == 0 || cap < result))
            result = std::max<int64_t>(cap, 1);
    return result;
}

} // namespace

int64_t TDownloadController::AnnouncedSizeCap(int64_t Announced) {
    // Servers and catalogues round; a package a little larger than listed is still that package.
    // Bounded first, the size leaves room for the margin in 64 bits.
    constexpr int64_t Slack = 1024 * 1024;
    const int64_t size = BoundedAnnouncedSize(Announced);
    return size > 0 ? size + size / 10 + Slack : 0;
}

int64_t BoundedAnnouncedSize(const QString& Text) {
    const QString text = Text.trimmed();
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (ok)
        return BoundedAnnouncedSize(value);
    // Only digits, too many for 64 bits: larger than any bound.
    const QStringView digits = text.startsWith(u'+') ? QStringView(text).mid(1) : QStringView(text);
    const bool allDigits =
        !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    return allDigits ? int64_t(MaxDeclaredZipBytes) : 0;
}

int TDownloadController::GetInternetFileOverTempDir(const TInternetServices& Net, const QString& SourceURL,
                                                    const QString& DestPath, const QString& FileName,
                                                    IProgress* Progress, const TInternetCredentials& Credentials,
                                                    int64_t MaxBytes, const TFreeSpaceProbe& FreeSpace) {
    // The temporary copy lives in this user's private folder, where no one else can plant or read it,
    // under a name no other download uses.
    const QString tempDir = SpecialFolders::privateTempDir();
    if (tempDir.isEmpty() || FileName.isEmpty() || FileName.contains('/'))
        return DownloadFailed;
    QString temp;
    {
        QTemporaryFile reserved(tempDir + QFileInfo(FileName).completeBaseName() + ".XXXXXX.tmp");
        reserved.setAutoRemove(false);
        if (!reserved.open())
            return DownloadFailed;
        temp = reserved.fileName();
    }
    // The file lies in the temporary folder first and in DestPath at the end: it must fit on both.
    const int64_t cap =
        tightest({MaxBytes > 0 ? MaxBytes : -1, freeSpace(tempDir, FreeSpace), freeSpace(DestPath, FreeSpace)});

    int code = WinError::Success;
    bool ok = false;
    try {
        ok = DownloadFileFromURL(Net, SourceURL, temp, Progress, code, Credentials, cap);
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

bool TDownloadController::GetLatestCatalog(const TInternetServices& Net, const QString& CatalogURL,
                                           const QString& DownloadDir, TDateTime& CatalogLastModified,
                                           IProgress* Progress) {
    TDateTime modified = 0;
    CatalogLastModified = GetInternetFileTime(Net, CatalogURL, modified) ? modified : DateTimeScale::now();

    const QString tempDir = SpecialFolders::privateTempDir();
    if (GetInternetFileOverTempDir(Net, CatalogURL, tempDir, CatalogArchive, Progress, {},
                                   CatalogFile::MaxArchiveBytes) != WinError::Success)
        return false;
    const QString archivePath = tempDir + CatalogArchive;
    if (!QFileInfo(archivePath).isFile())
        return false;

    bool ok = false;
    {
        TZipExtractor archive(archivePath, {});
        const QString dir = Paths::excludeTrailingDelimiter(DownloadDir);
        bool holdsCatalog = false;
        ok = archive.OpenResult() == WinError::Success &&
             archive.Plan([&](const TZipItem& Item) -> std::optional<TZipDestination> {
                 const bool catalog = !Item.IsDirectory && !Item.Unsafe && Item.Parts.size() == 1 &&
                                      Item.Parts.first().compare(CatalogFile::Name(), Qt::CaseInsensitive) == 0;
                 if (!catalog)
                     return TZipDestination{{}, {}, true};
                 // A catalogue larger than any is refused before anything is written or set aside.
                 if (Item.Size > uint64_t(CatalogFile::MaxBytes))
                     return std::nullopt;
                 holdsCatalog = true;
                 return TZipDestination{dir, {CatalogFile::Name()}};
             }) == WinError::Success;
        // A file of the catalogue's name that is no catalogue is the user's: it is kept beside it.
        ok = ok && (!holdsCatalog || CatalogFile::SetAsideForeignFile(dir) == WinError::Success);
        IZipExtractEvents events;
        ok = ok && archive.Extract(events) == WinError::Success;
    }
    QFile::remove(archivePath);
    return ok;
}
