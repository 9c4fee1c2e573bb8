#include "device/install/UZipFileSource.h"

#include "device/install/UZipLayout.h"
#include "platform/USafeFile.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <vector>
#include <zip.h>

namespace {
constexpr zip_uint64_t BlockSize = 1 << 20;

struct TBlockFile {
    TFileHandle File;
    zip_uint64_t Size = 0;
    time_t MTime = 0;
    zip_uint64_t Position = 0;
    QByteArray Block;
    zip_uint64_t BlockStart = 0;
    zip_uint64_t BlockLength = 0;
    zip_error_t Error{};

    ~TBlockFile() { zip_error_fini(&Error); }

    // Reads at most Length bytes at Position; 0 at the end, -1 on failure.
    zip_int64_t Read(char* Data, zip_uint64_t Length) {
        zip_uint64_t done = 0;
        while (done < Length && Position < Size) {
            if (Position >= BlockStart && Position < BlockStart + BlockLength) {
                const zip_uint64_t n = std::min(Length - done, BlockStart + BlockLength - Position);
                memcpy(Data + done, Block.constData() + (Position - BlockStart), n);
                done += n;
                Position += n;
                continue;
            }
            size_t n = 0;
            if (const auto st = SafeFile::ReadAt(File, Block.data(), BlockSize, int64_t(Position), n); !st.Ok()) {
                zip_error_set(&Error, ZIP_ER_READ, st.Errno());
                return -1;
            }
            if (n == 0)
                break; // the file got shorter than it was
            BlockStart = Position;
            BlockLength = zip_uint64_t(n);
        }
        return zip_int64_t(done);
    }

    // Exactly Length bytes at Offset, leaving the position the library reads from as it was.
    bool ReadAt(zip_uint64_t Offset, char* Data, zip_uint64_t Length) {
        const zip_uint64_t position = Position;
        Position = Offset;
        const zip_int64_t n = Read(Data, Length);
        Position = position;
        return n >= 0 && zip_uint64_t(n) == Length;
    }
};

// Every entry's compressed size in directory order, as the library read them.
bool compressedSizes(zip_t* Archive, std::vector<uint64_t>& Sizes) {
    const zip_int64_t count = zip_get_num_entries(Archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(Archive, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_COMP_SIZE))
            return false;
        Sizes.push_back(st.comp_size);
    }
    return true;
}

zip_int64_t callback(void* State, void* Data, zip_uint64_t Length, zip_source_cmd_t Command) {
    auto* file = static_cast<TBlockFile*>(State);
    switch (Command) {
    case ZIP_SOURCE_OPEN:
        file->Position = 0;
        return 0;
    case ZIP_SOURCE_READ:
        return file->Read(static_cast<char*>(Data), Length);
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(Data);
        zip_stat_init(st);
        st->size = file->Size;
        st->mtime = file->MTime;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&file->Error, Data, Length);
    case ZIP_SOURCE_FREE:
        delete file;
        return 0;
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t at = zip_source_seek_compute_offset(file->Position, file->Size, Data, Length, &file->Error);
        if (at < 0)
            return -1;
        file->Position = zip_uint64_t(at);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return zip_int64_t(file->Position);
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_SEEKABLE;
    default:
        zip_error_set(&file->Error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}
} // namespace

zip* OpenZipArchive(const QString& FileName, int& ZipError) {
    auto* file = new TBlockFile;
    zip_error_init(&file->Error);
    SafeFile::TFileInfo info;
    if (!SafeFile::OpenPath(FileName, SafeFile::TOpenKind::okRead, file->File).Ok() ||
        !SafeFile::Stat(file->File, info).Ok() || info.Kind != TEntryKind::ekFile) {
        ZipError = ZIP_ER_OPEN;
        delete file;
        return nullptr;
    }
    file->Size = zip_uint64_t(info.Size);
    file->MTime = info.ModifiedSec;
    file->Block.resize(qsizetype(BlockSize));

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(callback, file, &error);
    if (!source) {
        ZipError = zip_error_code_zip(&error);
        zip_error_fini(&error);
        delete file;
        return nullptr;
    }
    // The library's consistency check compares each entry's local header with its directory record
    // (and refuses two entries of one name); that the entries do not overlap is checked here.
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        ZipError = zip_error_code_zip(&error);
        zip_source_free(source); // frees the file through ZIP_SOURCE_FREE
        zip_error_fini(&error);
        return nullptr;
    }
    zip_error_fini(&error);
    std::vector<uint64_t> sizes;
    const auto read = [file](uint64_t Offset, char* Data, size_t Length) { return file->ReadAt(Offset, Data, Length); };
    if (!compressedSizes(archive, sizes) || !ZipEntriesLieApart(read, file->Size, sizes)) {
        ZipError = ZIP_ER_INCONS;
        zip_discard(archive); // frees the file with the source
        return nullptr;
    }
    return archive;
}
