#include "device/install/UZipExtractor.h"

#include "device/install/UTargetFolders.h"
#include "device/install/UZipErrors.h"
#include "device/install/UZipFileSource.h"
#include "platform/UAtomicReplace.h"
#include "platform/UBeneath.h"
#include "platform/USaturating.h"
#include "platform/UWriteAll.h"
#include "platform/WinErrors.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <zip.h>

namespace {
constexpr zip_uint32_t DosDirectoryAttribute = 0x10;
// An archive made on Unix keeps the entry's st_mode in the upper half of its external attributes.
constexpr zip_uint32_t UnixTypeMask = 0170000;
constexpr zip_uint32_t UnixSymLink = 0120000;
constexpr zip_uint32_t UnixFolder = 0040000;

bool isSymLinkEntry(zip_t* Archive, zip_uint64_t Index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(Archive, Index, 0, &opsys, &attributes) != 0)
        return false;
    return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & UnixTypeMask) == UnixSymLink;
}

bool isDirectoryEntry(zip_t* Archive, zip_uint64_t Index, const QString& Name) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(Archive, Index, 0, &opsys, &attributes);
    if (opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & UnixTypeMask) == UnixFolder)
        return true;
    return (attributes & DosDirectoryAttribute) != 0 || Name.endsWith('/') || Name.endsWith('\\');
}
} // namespace

TZipItem ParseZipName(const QString& Name) {
    TZipItem item;
    item.Name = Name;
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    // A leading separator makes the name absolute, whatever follows.
    item.Unsafe = Name.isEmpty() || Name.startsWith('/') || Name.startsWith('\\');
    for (const QString& part : Name.split(separators, Qt::SkipEmptyParts)) {
        if (part == ".")
            continue;
        if (part == ".." || part.contains(':') || part.contains(QChar(0)))
            item.Unsafe = true;
        item.Parts << part;
    }
    return item;
}

TZipExtractor::TZipExtractor(const QString& FileName, const QByteArray& Password)
    : FFolders(std::make_unique<TTargetFolders>()) {
    if (FileName.isEmpty() || !QFileInfo(FileName).isFile()) {
        FOpenResult = WinError::FileNotFound;
        return;
    }
    int error = 0;
    FArchive = OpenZipArchive(FileName, error);
    if (!FArchive) {
        FOpenResult = ZipErrors::fromOpenError(error);
        return;
    }
    if (!Password.isEmpty())
        zip_set_default_password(FArchive, Password.constData());
    ReadEntries();
}

TZipExtractor::~TZipExtractor() {
    if (FArchive)
        zip_discard(FArchive);
}

void TZipExtractor::ReadEntries() {
    const zip_int64_t count = zip_get_num_entries(FArchive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(FArchive, zip_uint64_t(i), 0, &st) != 0 || !st.name) {
            FOpenResult = WinError::NotReady;
            return;
        }
        TZipItem item = ParseZipName(QString::fromUtf8(st.name));
        item.Index = zip_uint64_t(i);
        item.Size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        item.IsDirectory = isDirectoryEntry(FArchive, item.Index, item.Name);
        if (isSymLinkEntry(FArchive, item.Index))
            item.Unsafe = true;
        if (!item.IsDirectory) {
            FTotalBytes = SaturatingAdd(FTotalBytes, item.Size);
            ++FFileCount;
        }
        FItems.append(item);
    }
}

int TZipExtractor::Plan(const TZipResolver& Resolver) {
    FPlan.clear();
    QList<TPlanned> plan;
    for (const TZipItem& item : std::as_const(FItems)) {
        std::optional<TZipDestination> destination = Resolver(item);
        if (destination && destination->Skip)
            continue;
        if (item.Unsafe || !destination || !destination->Root.startsWith('/'))
            return WinError::NotSupported;
        for (const QString& part : std::as_const(destination->Parts))
            if (part.isEmpty() || part == "." || part == ".." || part.contains('/') || part.contains('\\') ||
                part.contains(QChar(0)))
                return WinError::NotSupported;
        // A file must lie strictly inside its root; a folder entry naming the root itself is nothing to do.
        if (destination->Parts.isEmpty()) {
            if (!item.IsDirectory)
                return WinError::NotSupported;
            continue;
        }
        // A path too long for its medium is refused here, before any entry is written.
        const QStringList folders =
            item.IsDirectory ? destination->Parts : destination->Parts.mid(0, destination->Parts.size() - 1);
        if (const int rc = FFolders->CheckFits(destination->Root, folders); rc != WinError::Success)
            return rc;
        plan.append({&item, *destination});
    }
    FPlan = plan;
    return WinError::Success;
}

QList<TZipPlannedFile> TZipExtractor::PlannedFiles() const {
    QList<TZipPlannedFile> files;
    for (const TPlanned& entry : FPlan)
        if (!entry.Item->IsDirectory)
            files.append({entry.Destination.Root, entry.Destination.Parts, entry.Item->Size});
    return files;
}

int TZipExtractor::Extract(IZipExtractEvents& Events) {
    if (!FArchive)
        return FOpenResult;
    FBuffer.resize(qsizetype(BlockSize));
    uint64_t bytesDone = 0;
    for (const TPlanned& entry : std::as_const(FPlan)) {
        if (const int rc = Events.BeforeEntry(*entry.Item); rc != WinError::Success)
            return rc;
        const uint64_t before = bytesDone;
        bool retried = false;
        for (;;) {
            int rc = WinError::Success;
            if (entry.Item->IsDirectory) {
                const TFileHandle* folder = nullptr;
                rc = FFolders->OpenFolder(entry.Destination.Root, entry.Destination.Parts, folder);
            } else {
                rc = ExtractFile(entry, Events, bytesDone);
            }
            if (rc == WinError::Success)
                break;
            if (rc == WinError::Cancelled)
                return rc;
            bytesDone = before;
            const bool again = Events.Failed(*entry.Item, rc, retried);
            if (retried || !again)
                return rc;
            retried = true;
        }
    }
    return WinError::Success;
}

void TZipExtractor::RemoveCreated() {
    for (auto it = FCreatedFiles.crbegin(); it != FCreatedFiles.crend(); ++it)
        (void)Beneath::deleteFile(it->first, it->second);
    FCreatedFiles.clear();
    RemoveCreatedFolders();
}

void TZipExtractor::RemoveCreatedFolders() {
    FFolders->RemoveCreatedFolders();
}

int TZipExtractor::ExtractFile(const TPlanned& Entry, IZipExtractEvents& Events, uint64_t& BytesDone) {
    QStringList folderParts = Entry.Destination.Parts;
    const QString wanted = folderParts.takeLast();
    const TFileHandle* folder = nullptr;
    if (const int rc = FFolders->OpenFolder(Entry.Destination.Root, folderParts, folder); rc != WinError::Success)
        return rc;
    const QString name = FFolders->ExistingName(*folder, wanted);
    const QString fullPath = FFolders->PathOf(*folder, name);
    Events.FileStarting(*Entry.Item, fullPath);

    // The data goes beside the target and is renamed over it once whole: a failure leaves the file
    // that was there as it was, and also replaces one that is held open or read-only; a link there
    // is replaced rather than followed. Everything is flushed once at the end, and the new file
    // takes no mode from the one it replaces.
    SafeFile::TFileInfo existing;
    const bool existed = SafeFile::StatAt(*folder, name, existing).Ok() && existing.Kind != TEntryKind::ekMissing;
    if (!existed)
        existing = SafeFile::TFileInfo{};
    SafeFile::TReplaceOptions options;
    options.KeepMode = false;
    options.Flush = false;
    options.Unnamed = true;
    options.Existing = existing;
    SafeFile::TAtomicReplace replace;
    if (const SafeFile::TFileStatus opened = replace.Begin(*folder, name, options); !opened.Ok())
        return ZipErrors::fromOpenErrno(opened.Errno());

    int rc = CopyEntry(*Entry.Item, replace.File(), Events, BytesDone);
    if (rc == WinError::Success)
        if (const SafeFile::TFileStatus st = replace.Commit(); !st.Ok() && !replace.Replaced())
            rc = ZipErrors::fromOpenErrno(st.Errno());
    // An uncommitted replace removes what it wrote as it goes.
    if (rc != WinError::Success)
        return rc;
    FFolders->NoteCreated(*folder, name);
    if (!existed) {
        const QString root = QDir::cleanPath(Entry.Destination.Root);
        FCreatedFiles.append({root, fullPath.mid(root == QStringLiteral("/") ? 1 : root.size() + 1)});
    }
    Events.FileDone(*Entry.Item, fullPath, !existed);
    return rc;
}

int TZipExtractor::CopyEntry(const TZipItem& Item, const TFileHandle& File, IZipExtractEvents& Events,
                             uint64_t& BytesDone) {
    zip_file_t* file = zip_fopen_index(FArchive, Item.Index, 0);
    if (!file)
        return ZipErrors::fromZipError(zip_error_code_zip(zip_get_error(FArchive)));
    int rc = WinError::Success;
    uint64_t written = 0;
    for (;;) {
        // The library stops only where the compressed data ends, whatever size the entry declares.
        // One byte more than is left of the declared size is asked for, so an entry that yields
        // more is refused before any of its excess is written (the space check counted the
        // declared sizes).
        const uint64_t left = Item.Size - written;
        const zip_uint64_t wanted = left < BlockSize ? left + 1 : BlockSize;
        const zip_int64_t n = zip_fread(file, FBuffer.data(), wanted);
        if (n < 0) {
            rc = ZipErrors::fromZipError(zip_error_code_zip(zip_file_get_error(file)));
            break;
        }
        if (n == 0) {
            // An entry that ends before its declared size is as damaged as one that runs past it.
            if (written != Item.Size)
                rc = WinError::InvalidData;
            break;
        }
        if (uint64_t(n) > left) {
            rc = WinError::InvalidData;
            break;
        }
        if (const int err = WriteAll(File, FBuffer.constData(), size_t(n), FWrite); err != 0) {
            rc = ZipErrors::fromWriteErrno(err);
            break;
        }
        written += uint64_t(n);
        BytesDone += uint64_t(n);
        if (!Events.Progress(BytesDone)) {
            rc = WinError::Cancelled;
            break;
        }
    }
    zip_fclose(file);
    return rc;
}

int TZipExtractor::Flush() {
    for (const TFileHandle* root : FFolders->RootHandles())
        if (const SafeFile::TFileStatus st = SafeFile::FlushFileSystem(*root); !st.Ok())
            return ZipErrors::fromWriteErrno(st.Errno());
    return WinError::Success;
}
