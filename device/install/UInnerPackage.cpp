#include "device/install/UInnerPackage.h"

#include "device/install/UZipErrors.h"
#include "device/install/UZipExtractor.h"
#include "device/install/UZipFileSource.h"
#include "device/install/UZipLayout.h"
#include "platform/PlainName.h"
#include "platform/UShellFolders.h"
#include "platform/WinErrors.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <zip.h>

namespace {
// The outer package's entry that holds the inner one.
bool isInnerEntry(const QString& Name, bool IsDirectory, const QString& Identifier) {
    return !IsDirectory && Name.compare(Identifier, Qt::CaseInsensitive) == 0;
}

// The inner package read straight out of the outer one, decompressed as it goes. What lies ahead is
// read on; the last WindowBytes read stay at hand, and anything before them is reached by reading the
// entry again from its start. Opening an archive reads its end and then the directory just before
// it, which the window mostly holds, so a package is read once or twice and never written anywhere.
class TEntryStream {
public:
    static constexpr zip_uint64_t WindowBytes = zip_uint64_t(4) << 20;

    TEntryStream(zip_t* Outer, zip_uint64_t Index, zip_uint64_t Size) : FOuter(Outer), FIndex(Index), FSize(Size) {
        zip_error_init(&FError);
    }
    ~TEntryStream() {
        if (FFile)
            zip_fclose(FFile);
        zip_error_fini(&FError);
    }

    static zip_int64_t Callback(void* State, void* Data, zip_uint64_t Length, zip_source_cmd_t Command) {
        auto* stream = static_cast<TEntryStream*>(State);
        switch (Command) {
        case ZIP_SOURCE_OPEN:
            stream->FPosition = 0;
            return 0;
        case ZIP_SOURCE_READ:
            return stream->Read(static_cast<char*>(Data), Length);
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(Data);
            zip_stat_init(st);
            st->size = stream->FSize;
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&stream->FError, Data, Length);
        case ZIP_SOURCE_FREE:
            return 0; // the stream belongs to its caller
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t at =
                zip_source_seek_compute_offset(stream->FPosition, stream->FSize, Data, Length, &stream->FError);
            if (at < 0)
                return -1;
            stream->FPosition = zip_uint64_t(at);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return zip_int64_t(stream->FPosition);
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_SEEKABLE;
        default:
            zip_error_set(&stream->FError, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

private:
    zip_int64_t Fail(int Code) {
        zip_error_set(&FError, Code, 0);
        return -1;
    }
    zip_int64_t Read(char* Data, zip_uint64_t Length) {
        // The library asks for the end of the archive and for its directory in one piece each; a
        // directory larger than any package's is refused before it is read.
        if (Length > MaxZipDirectoryBytes)
            return Fail(ZIP_ER_INCONS);
        const zip_uint64_t end = std::min(FSize, FPosition + Length);
        if (FPosition >= end)
            return 0;
        if (!FFile || FPosition < FWindowStart) {
            if (FFile)
                zip_fclose(FFile);
            FFile = zip_fopen_index(FOuter, FIndex, 0);
            if (!FFile)
                return Fail(zip_error_code_zip(zip_get_error(FOuter)));
            FWindow.clear();
            FWindowStart = 0;
        }
        while (FWindowStart + zip_uint64_t(FWindow.size()) < end) {
            // Bytes before the one asked for are dropped once the window is full.
            const zip_uint64_t held = zip_uint64_t(FWindow.size());
            if (held >= WindowBytes) {
                const zip_uint64_t drop = std::min(held - WindowBytes / 2, FPosition - FWindowStart);
                FWindow.remove(0, qsizetype(drop));
                FWindowStart += drop;
            }
            const zip_uint64_t want = std::min<zip_uint64_t>(end - (FWindowStart + FWindow.size()), 1 << 20);
            const qsizetype at = FWindow.size();
            FWindow.resize(at + qsizetype(want));
            const zip_int64_t n = zip_fread(FFile, FWindow.data() + at, want);
            if (n <= 0) {
                // An entry that ends before its declared size is damaged.
                return Fail(n < 0 ? zip_error_code_zip(zip_file_get_error(FFile)) : ZIP_ER_INCONS);
            }
            FWindow.resize(at + qsizetype(n));
        }
        const zip_uint64_t count = end - FPosition;
        std::copy_n(FWindow.constData() + (FPosition - FWindowStart), count, Data);
        FPosition = end;
        return zip_int64_t(count);
    }

    zip_t* FOuter;
    zip_uint64_t FIndex;
    zip_uint64_t FSize;
    zip_uint64_t FPosition = 0;
    zip_file_t* FFile = nullptr;
    QByteArray FWindow;
    zip_uint64_t FWindowStart = 0;
    zip_error_t FError;
};

struct TArchiveCloser {
    void operator()(zip_t* Archive) const { zip_discard(Archive); }
};
using TArchive = std::unique_ptr<zip_t, TArchiveCloser>;
} // namespace

TInnerPackage::TInnerPackage() = default;
TInnerPackage::~TInnerPackage() = default;

int TInnerPackage::Extract(const QString& ZipFile, const QByteArray& Password, const QString& Identifier) {
    FPath.clear();
    if (ZipFile.isEmpty() || !QFileInfo(ZipFile).isFile())
        return WinError::FileNotFound;
    // The identifier names the inner package and its file: never a path.
    if (!isPlainName(Identifier))
        return WinError::NotSupported;

    TZipExtractor archive(ZipFile, Password);
    if (archive.OpenResult() != WinError::Success)
        return archive.OpenResult();

    // Not beside the package: its folder may be a read-only disc, and a package stored without
    // extension would be the very file the entry is named like.
    const QString temp = SpecialFolders::privateTempDir();
    if (temp.isEmpty())
        return WinError::CannotMake;

    const auto found = std::find_if(archive.Items().cbegin(), archive.Items().cend(), [&](const TZipItem& Item) {
        return isInnerEntry(Item.Name, Item.IsDirectory, Identifier);
    });
    if (found == archive.Items().cend())
        return WinError::FileNotFound;
    // The inner package must fit where it is unpacked before anything is written there.
    const QStorageInfo room(temp);
    if (room.isValid() && room.bytesAvailable() >= 0 && found->Size > uint64_t(room.bytesAvailable()))
        return WinError::DiskFull;

    FFolder = std::make_unique<QTemporaryDir>(temp + QStringLiteral("kml-XXXXXX"));
    if (!FFolder->isValid())
        return WinError::CannotMake;
    const uint64_t index = found->Index;
    const int planned = archive.Plan([&](const TZipItem& Item) -> std::optional<TZipDestination> {
        if (Item.Index != index)
            return TZipDestination{{}, {}, true};
        return TZipDestination{FFolder->path(), {Identifier}};
    });
    if (planned != WinError::Success)
        return planned;
    IZipExtractEvents events;
    if (const int extracted = archive.Extract(events); extracted != WinError::Success)
        return extracted;
    FPath = FFolder->filePath(Identifier);
    return WinError::Success;
}

int TInnerPackage::ReadFileSizes(const QString& ZipFile, const QByteArray& Password, const QString& Identifier,
                                 QList<qint64>& Sizes) {
    Sizes.clear();
    if (ZipFile.isEmpty() || !QFileInfo(ZipFile).isFile())
        return WinError::FileNotFound;
    if (!isPlainName(Identifier))
        return WinError::NotSupported;
    int error = 0;
    const TArchive outer(OpenZipArchive(ZipFile, error));
    if (!outer)
        return ZipErrors::fromOpenError(error);
    if (!Password.isEmpty())
        zip_set_default_password(outer.get(), Password.constData());

    std::optional<zip_uint64_t> index;
    zip_uint64_t size = 0;
    const zip_int64_t count = zip_get_num_entries(outer.get(), 0);
    for (zip_int64_t i = 0; i < count && !index; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(outer.get(), zip_uint64_t(i), 0, &st) != 0 || !st.name || !(st.valid & ZIP_STAT_SIZE))
            continue;
        const QString name = QString::fromUtf8(st.name);
        if (isInnerEntry(name, name.endsWith('/') || name.endsWith('\\'), Identifier)) {
            index = zip_uint64_t(i);
            size = st.size;
        }
    }
    if (!index)
        return WinError::FileNotFound;

    TEntryStream stream(outer.get(), *index, size);
    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_source_t* source = zip_source_function_create(&TEntryStream::Callback, &stream, &zipError);
    TArchive inner(source ? zip_open_from_source(source, ZIP_RDONLY, &zipError) : nullptr);
    zip_error_fini(&zipError);
    if (!inner) {
        if (source)
            zip_source_free(source);
        return WinError::InvalidData;
    }
    const zip_int64_t entries = zip_get_num_entries(inner.get(), 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(inner.get(), zip_uint64_t(i), 0, &st) != 0 || !st.name || !(st.valid & ZIP_STAT_SIZE))
            return WinError::InvalidData;
        const QString name = QString::fromUtf8(st.name);
        if (name.endsWith('/') || name.endsWith('\\'))
            continue;
        // A size no medium holds makes the package a damaged one, as when it is unpacked.
        if (st.size > MaxDeclaredZipBytes)
            return WinError::InvalidData;
        Sizes << qint64(st.size);
    }
    return WinError::Success;
}
