#include "device/install/UZipFileSource.h"

#include "device/install/UZipLayout.h"
#include "platform/USafeFile.h"

#include <QByteArray>
#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <utility>
#include <vector>
#include <zip.h>

namespace {
constexpr zip_uint64_t BlockSize = 1 << 20;
// What an open keeps of what it read, for the library to find again: the directory and headers of
// any real package, and never more than this however the library reads.
constexpr zip_uint64_t MaxKeptBytes = MaxZipDirectoryBytes + (zip_uint64_t(64) << 20);
// The fixed part of a local header and the signature it begins with.
constexpr zip_uint64_t ZipLocalHeaderBytes = 30;
constexpr char ZipLocalMagic[] = "PK\x03\x04";

thread_local uint64_t BytesRead = 0;

struct TBlockFile {
    TFileHandle File;
    zip_uint64_t Size = 0;
    time_t MTime = 0;
    zip_uint64_t Position = 0;
    QByteArray Block;
    zip_uint64_t BlockStart = 0;
    zip_uint64_t BlockLength = 0;
    zip_error_t Error{};
    // While the archive opens: the bytes read so far by offset (apart from each other), each read
    // exactly as asked for and kept, so that nothing is read twice.
    bool Opening = true;
    std::map<zip_uint64_t, QByteArray> Kept;
    zip_uint64_t KeptBytes = 0;
    // While the archive opens: where the library read a local header (the fixed part, read right
    // after a seek), in the order it did: the entries of the directory it took, as it checks them.
    bool Seeked = false;
    std::vector<zip_uint64_t> HeaderReads;

    ~TBlockFile() { zip_error_fini(&Error); }

    bool ReadFile(char* Data, zip_uint64_t Length, zip_uint64_t Offset, size_t& Done) {
        if (const auto st = SafeFile::ReadAt(File, Data, size_t(Length), int64_t(Offset), Done); !st.Ok()) {
            zip_error_set(&Error, ZIP_ER_READ, st.Errno());
            return false;
        }
        BytesRead += Done;
        return true;
    }

    // Bytes [Offset, Offset + Length) from what was kept and, for the gaps, from the file, keeping
    // those too; -1 on failure, fewer than Length at the end of the file.
    zip_int64_t Fetch(char* Data, zip_uint64_t Length, zip_uint64_t Offset) {
        zip_uint64_t done = 0;
        while (done < Length && Offset + done < Size) {
            const zip_uint64_t at = Offset + done;
            auto next = Kept.upper_bound(at);
            if (next != Kept.begin()) {
                const auto& [start, bytes] = *std::prev(next);
                if (at < start + zip_uint64_t(bytes.size())) {
                    const zip_uint64_t n = std::min(Length - done, start + zip_uint64_t(bytes.size()) - at);
                    memcpy(Data + done, bytes.constData() + (at - start), n);
                    done += n;
                    continue;
                }
            }
            const zip_uint64_t gapEnd = next == Kept.end() ? Size : next->first;
            const zip_uint64_t wanted = std::min({Length - done, gapEnd - at, Size - at});
            size_t n = 0;
            if (!ReadFile(Data + done, wanted, at, n))
                return -1;
            if (n == 0)
                break; // the file got shorter than it was
            if (KeptBytes + n <= MaxKeptBytes) {
                Kept.emplace(at, QByteArray(Data + done, qsizetype(n)));
                KeptBytes += n;
            }
            done += n;
        }
        return zip_int64_t(done);
    }

    // The archive is open: what the library needs from now on is entry data, read in blocks.
    void Opened() {
        Opening = false;
        Kept.clear();
        KeptBytes = 0;
        HeaderReads = {};
        Block.resize(qsizetype(BlockSize));
    }

    // Reads at most Length bytes at Position; 0 at the end, -1 on failure.
    zip_int64_t Read(char* Data, zip_uint64_t Length) {
        if (Opening) {
            const bool afterSeek = std::exchange(Seeked, false);
            const zip_int64_t n = Fetch(Data, Length, Position);
            if (afterSeek && Length == ZipLocalHeaderBytes && n == zip_int64_t(Length) &&
                memcmp(Data, ZipLocalMagic, 4) == 0)
                HeaderReads.push_back(Position);
            if (n > 0)
                Position += zip_uint64_t(n);
            return n;
        }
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
            if (!ReadFile(Block.data(), BlockSize, Position, n))
                return -1;
            if (n == 0)
                break; // the file got shorter than it was
            BlockStart = Position;
            BlockLength = zip_uint64_t(n);
        }
        return zip_int64_t(done);
    }

    // Exactly Length bytes at Offset, kept for the library.
    bool ReadAt(zip_uint64_t Offset, char* Data, zip_uint64_t Length) {
        const zip_int64_t n = Fetch(Data, Length, Offset);
        return n >= 0 && zip_uint64_t(n) == Length;
    }
};

// Whether a name can be a path on any medium of this platform: its folders and name (the parts
// between separators, empty ones and "." left out) together shorter than PATH_MAX. Deeper or longer
// names would be created one folder at a time below their root, past what anything can open.
bool fitsAPath(const char* Name) {
    size_t length = 0, part = 0;
    for (const char* c = Name;; ++c) {
        if (*c == '/' || *c == '\\' || *c == '\0') {
            if (part > 0 && !(part == 1 && c[-1] == '.'))
                length += part + 1;
            part = 0;
            if (*c == '\0')
                return length < PATH_MAX;
            continue;
        }
        ++part;
    }
}

// Whether the library's view of the archive is the one checked, entry by entry: the same number of
// entries, and for each the same name, the local header it read at the checked offset, and the same
// sizes; and whether the declared sizes stay within what a medium can hold and every name can be a
// path.
bool sameEntries(zip_t* Archive, const std::vector<TZipDirectoryEntry>& Checked,
                 const std::vector<zip_uint64_t>& HeaderReads) {
    const zip_int64_t count = zip_get_num_entries(Archive, 0);
    if (count < 0 || uint64_t(count) != Checked.size() || HeaderReads.size() != Checked.size())
        return false;
    uint64_t total = 0;
    for (size_t i = 0; i < Checked.size(); ++i) {
        const TZipDirectoryEntry& entry = Checked[i];
        zip_stat_t st;
        zip_stat_init(&st);
        if (HeaderReads[i] != entry.HeaderOffset || zip_stat_index(Archive, i, ZIP_FL_ENC_RAW, &st) != 0 ||
            (st.valid & (ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_NAME)) !=
                (ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_NAME) ||
            st.comp_size != entry.Compressed || st.size != entry.Size)
            return false;
        // The library shows the name of a Unicode path field in place of the stored one.
        if (!entry.UnicodeName && QByteArrayView(st.name) != entry.Name)
            return false;
        // The name as the extraction takes it.
        const char* name = zip_get_name(Archive, i, 0);
        if (!name || !fitsAPath(name))
            return false;
        // Each below the bound before adding, so the total cannot wrap.
        if (entry.Size > MaxDeclaredZipBytes)
            return false;
        total += entry.Size;
        if (total > MaxDeclaredZipBytes)
            return false;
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
        file->Seeked = true;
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

    // That the entries do not overlap is checked here first; the library then finds what it reads
    // among the bytes this check kept.
    std::vector<TZipDirectoryEntry> entries;
    const auto read = [file](uint64_t Offset, char* Data, size_t Length) { return file->ReadAt(Offset, Data, Length); };
    const TZipLayout layout = ReadZipLayout(read, file->Size, entries);
    // Nothing more is read from an archive whose directory is too large or could be taken two ways.
    if (layout == TZipLayout::DirectoryTooLarge || layout == TZipLayout::SeveralDirectories) {
        ZipError = ZIP_ER_INCONS;
        delete file;
        return nullptr;
    }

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
    // (and refuses two entries of one name). An archive it cannot open keeps the library's reason
    // (no zip archive at all is not a damaged one).
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        ZipError = zip_error_code_zip(&error);
        zip_source_free(source); // frees the file through ZIP_SOURCE_FREE
        zip_error_fini(&error);
        return nullptr;
    }
    zip_error_fini(&error);
    if (layout != TZipLayout::Apart || !sameEntries(archive, entries, file->HeaderReads)) {
        ZipError = ZIP_ER_INCONS;
        zip_discard(archive); // frees the file with the source
        return nullptr;
    }
    file->Opened();
    return archive;
}

uint64_t ZipBytesReadOnThisThread() {
    return BytesRead;
}
