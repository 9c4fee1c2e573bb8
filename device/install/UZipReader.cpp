#include "device/install/UZipReader.h"

#include "device/install/UZipFileSource.h"

#include <limits>
#include <zip.h>

namespace {
// MS-DOS directory attribute in the low byte of an entry's external attributes.
constexpr zip_uint32_t DosDirectoryAttribute = 0x10;
} // namespace

TZipReader::TZipReader(const QString& FileName, const QByteArray& Password) {
    int error = 0;
    FArchive = OpenZipArchive(FileName, error);
    if (FArchive && !Password.isEmpty())
        zip_set_default_password(FArchive, Password.constData());
}

TZipReader::~TZipReader() {
    if (FArchive)
        zip_discard(FArchive);
}

QList<TZipEntryInfo> TZipReader::Entries() const {
    QList<TZipEntryInfo> result;
    if (!FArchive)
        return result;
    const zip_int64_t count = zip_get_num_entries(FArchive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(FArchive, static_cast<zip_uint64_t>(i), 0, &st) != 0)
            continue;
        TZipEntryInfo entry;
        entry.Index = i;
        entry.Name = QString::fromUtf8(st.name ? st.name : "");
        entry.Size = (st.valid & ZIP_STAT_SIZE) ? static_cast<qint64>(st.size) : 0;
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(FArchive, static_cast<zip_uint64_t>(i), 0, &opsys, &attributes);
        // Archives made on Unix may leave the DOS attribute clear; their folders end in "/".
        entry.IsDirectory = (attributes & DosDirectoryAttribute) != 0 || entry.Name.endsWith(QLatin1Char('/'));
        result.append(entry);
    }
    return result;
}

std::optional<QByteArray> TZipReader::ReadEntry(qint64 Index, qint64 MaxBytes) const {
    if (!FArchive || Index < 0)
        return std::nullopt;
    zip_file_t* file = zip_fopen_index(FArchive, static_cast<zip_uint64_t>(Index), 0);
    if (!file)
        return std::nullopt;
    QByteArray data;
    char buffer[16384];
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (data.size() + n > MaxBytes) {
            ok = false;
            break;
        }
        data.append(buffer, static_cast<qsizetype>(n));
    }
    // Closing reports a CRC mismatch of what was read.
    if (zip_fclose(file) != 0)
        ok = false;
    if (!ok)
        return std::nullopt;
    return data;
}

namespace {
constexpr qint64 Block = 8192;
// The largest whole number of blocks: what a size past any medium counts (sizes are bounded when an
// archive opens, so this is only the last guard against a figure that would overflow).
constexpr qint64 LargestRounded = std::numeric_limits<qint64>::max() / Block * Block;
} // namespace

qint64 BlockRoundedSize(qint64 Size) {
    if (Size < 0 || Size > LargestRounded)
        return LargestRounded;
    return Size == 0 ? Block : ((Size - 1) / Block + 1) * Block;
}

qint64 BlockRoundedSizeEmptyFree(qint64 Size) {
    if (Size < 0 || Size > LargestRounded)
        return LargestRounded;
    return Size == 0 ? 0 : ((Size - 1) & ~(Block - 1)) + Block;
}
