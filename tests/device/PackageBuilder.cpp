/*
 * Builds zip packages for the device tests in two ways: writePackage and writeUnderstatedPackage
 * write files through libzip, while the in-memory builders lay out local headers, stored data,
 * central directory records and end records byte by byte from RawEntry lists. localHeader and
 * centralDirectoryAndEnd read the same RawEntry fields, so a builder fills Name, Crc, Size and
 * Offset first. The directory offset it passes must equal the number of bytes already emitted. The
 * withEndRecordCount and withGapBeforeEndRecord helpers patch the last 22 bytes, so they expect a
 * package that ends in an end record without a comment.
 */
#include "device/PackageBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <zip.h>

namespace {
// Adds Data under Name and returns libzip's entry index, or -1 when no source could be made or the
// add failed. ZIP_FL_OVERWRITE makes a repeated name replace the earlier entry instead of failing.
zip_int64_t addBuffer(zip_t* archive, const QString& name, const QByteArray& data) {
    // libzip reads the buffer when the archive is closed, so it gets a copy it frees itself.
    const auto size = size_t(data.size());
    // Empty data gives a null buffer of size zero, so nothing is allocated for an empty file.
    void* copy = size ? malloc(size) : nullptr;
    if (copy)
        memcpy(copy, data.constData(), size);
    // The final 1 hands ownership of copy to the source, which frees it.
    zip_source_t* source = zip_source_buffer(archive, copy, size, 1);
    if (!source)
        return -1;
    const zip_int64_t index =
        zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    // A source that the archive did not take stays the caller's to free; a source that was added
    // belongs to the archive.
    if (index < 0)
        zip_source_free(source);
    return index;
}
} // namespace

// Starts a fresh file: the parent folder is made, any old file is removed and the archive is
// truncated. ok collects every step's result, and the && short-circuit means that after a failure,
// later folder adds, link attributes and encryption calls are skipped while files are still added,
// so the result is false either way. Write errors surface only at zip_close.
bool writePackage(const QString& fileName, const QList<PackageEntry>& entries, const QByteArray& password) {
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile::remove(fileName);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    bool ok = true;
    for (const PackageEntry& entry : entries) {
        if (entry.Kind == PackageEntry::Folder) {
            // Folders get neither data nor encryption.
            ok = ok && zip_dir_add(archive, entry.Name.toUtf8().constData(), ZIP_FL_ENC_UTF_8) >= 0;
            continue;
        }
        const zip_int64_t index = addBuffer(archive, entry.Name, entry.Data);
        ok = ok && index >= 0;
        if (index < 0)
            continue;
        // A link's Data is its target, and the upper 16 bits of the external attributes hold the
        // Unix mode, here S_IFLNK with permissions 0777.
        if (entry.Kind == PackageEntry::SymLink)
            ok = ok && zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                                        zip_uint32_t(S_IFLNK | 0777) << 16) == 0;
        // Every file and link gets the same password; an empty password leaves them all plain.
        if (!password.isEmpty())
            ok = ok && zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_AES_256, password.constData()) == 0;
    }
    // zip_close frees the archive only on success; on failure, zip_discard releases it without
    // writing.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return false;
    }
    return ok;
}

namespace {
// The zip CRC-32, computed with a table that is built once on first use. The register starts at
// 0xFFFFFFFF and is inverted at the end, so empty Data gives 0.
quint32 crc32Of(const QByteArray& Data) {
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : Data)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Little-endian, as zip needs: put16 with 0x1234 appends 0x34 then 0x12. Only the low 16 bits are
// kept, so larger values are cut modulo 65,536.
void put16(QByteArray& Out, quint32 Value) {
    Out.append(char(Value & 0xFF)).append(char((Value >> 8) & 0xFF));
}
void put32(QByteArray& Out, quint32 Value) {
    put16(Out, Value & 0xFFFF);
    put16(Out, Value >> 16);
}
void put64(QByteArray& Out, quint64 Value) {
    put32(Out, quint32(Value));
    put32(Out, quint32(Value >> 32));
}

// A fixed DOS-format date, paired with time 0, so the same inputs give the same bytes.
constexpr quint32 DosDate = (2024 - 1980) << 9 | 1 << 5 | 1;
// The all-ones placeholder that sends a reader to the zip64 extra field.
constexpr quint32 Wide32 = 0xFFFFFFFF;

// What one entry's local header and directory record need; Offset is where that local header
// starts in the package.
struct RawEntry {
    QByteArray Name;
    quint32 Crc = 0;
    quint64 Size = 0; // stored bytes
    quint64 Offset = 0;
    std::optional<quint64> Declared; // the uncompressed size claimed, when not Size
};

// Zip64 writes every size and offset into the entry's extra field and leaves its maximum in the
// 32-bit place, as writers do for archives past 4 GiB.
QByteArray localHeader(const RawEntry& Entry, bool Zip64) {
    // The header is 30 fixed bytes, then the name, then for Zip64 a 20-byte extra field. For
    // "entry0.bin" that comes to 40 bytes plain and 60 with Zip64.
    QByteArray h;
    put32(h, 0x04034b50);
    put16(h, Zip64 ? 45 : 10); // version needed
    put16(h, 0);               // flags
    put16(h, 0);               // stored
    put16(h, 0);               // time
    put16(h, DosDate);         // date
    put32(h, Entry.Crc);
    put32(h, Zip64 ? Wide32 : quint32(Entry.Size));
    // Declared replaces only the uncompressed size; the CRC and the compressed size still describe
    // the stored bytes.
    put32(h, Zip64 ? Wide32 : quint32(Entry.Declared.value_or(Entry.Size)));
    put16(h, quint32(Entry.Name.size()));
    // 4 bytes of tag and length, plus the two 8-byte sizes written below.
    put16(h, Zip64 ? 20 : 0);
    h += Entry.Name;
    if (Zip64) {
        put16(h, 0x0001);
        put16(h, 16);
        put64(h, Entry.Declared.value_or(Entry.Size));
        put64(h, Entry.Size);
    }
    return h;
}

// Writes one record per entry, then for Zip64 the zip64 end record and its locator, then the
// classic end record and Comment. DirectoryOffset must be where these bytes will begin. A record
// for "entry0.bin" takes 56 bytes plain and 84 with Zip64.
QByteArray centralDirectoryAndEnd(const QList<RawEntry>& Entries, quint64 DirectoryOffset, bool Zip64,
                                  const QByteArray& Comment = {}) {
    QByteArray directory;
    for (const RawEntry& entry : Entries) {
        put32(directory, 0x02014b50);
        put16(directory, Zip64 ? 45 : 20); // made by
        put16(directory, Zip64 ? 45 : 10); // version needed
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, DosDate);
        put32(directory, entry.Crc);
        put32(directory, Zip64 ? Wide32 : quint32(entry.Size));
        put32(directory, Zip64 ? Wide32 : quint32(entry.Declared.value_or(entry.Size)));
        put16(directory, quint32(entry.Name.size()));
        // 4 bytes of tag and length, plus three 8-byte values: the two sizes, then the offset.
        put16(directory, Zip64 ? 28 : 0); // extra
        put16(directory, 0);              // comment
        put16(directory, 0);              // disk
        put16(directory, 0);              // internal attributes
        put32(directory, 0);              // external attributes
        put32(directory, Zip64 ? Wide32 : quint32(entry.Offset));
        directory += entry.Name;
        if (Zip64) {
            put16(directory, 0x0001);
            put16(directory, 24);
            put64(directory, entry.Declared.value_or(entry.Size));
            put64(directory, entry.Size);
            put64(directory, entry.Offset);
        }
    }
    QByteArray end;
    if (Zip64) {
        // The locator must point at the zip64 end record, which starts right after the directory.
        const quint64 recordAt = DirectoryOffset + quint64(directory.size());
        put32(end, 0x06064b50);
        // The record's size without its first 12 bytes: 56 bytes are written and 44 are counted.
        put64(end, 44);
        put16(end, 45);
        put16(end, 45);
        put32(end, 0);
        put32(end, 0);
        put64(end, quint64(Entries.size()));
        put64(end, quint64(Entries.size()));
        put64(end, quint64(directory.size()));
        put64(end, DirectoryOffset);
        put32(end, 0x07064b50);
        put32(end, 0);
        put64(end, recordAt);
        put32(end, 1);
    }
    put32(end, 0x06054b50);
    put16(end, 0);
    put16(end, 0);
    // Without Zip64, put16 cuts the count, so 70,000 entries show as 4,464 here while the
    // directory still holds all of them.
    put16(end, Zip64 ? 0xFFFF : quint32(Entries.size()));
    put16(end, Zip64 ? 0xFFFF : quint32(Entries.size()));
    put32(end, Zip64 ? Wide32 : quint32(directory.size()));
    put32(end, Zip64 ? Wide32 : quint32(DirectoryOffset));
    // Comment goes raw after the 22 end-record bytes, so it can itself hold records.
    put16(end, quint32(Comment.size()));
    return directory + end + Comment;
}

// Names past index 9 are a byte longer, which changes the header sizes.
QByteArray rawName(int Index) {
    return "entry" + QByteArray::number(Index) + ".bin";
}
} // namespace

// Each Offset is the package length before that entry's header. With a 100-byte Stream and no
// Zip64, the entries start at 0, 140 and 280.
QByteArray storedEntriesPackage(int Count, const QByteArray& Stream, bool Zip64) {
    QList<RawEntry> entries(Count);
    QByteArray data;
    for (int i = 0; i < Count; ++i) {
        entries[i] = {rawName(i), crc32Of(Stream), quint64(Stream.size()), quint64(data.size()), {}};
        data += localHeader(entries[i], Zip64) + Stream;
    }
    return data + centralDirectoryAndEnd(entries, quint64(data.size()), Zip64);
}

// Always written in Zip64 form so that a declared size can exceed 32 bits.
QByteArray declaredSizePackage(const QList<quint64>& Declared, const QByteArray& Stream) {
    QList<RawEntry> entries;
    QByteArray data;
    for (const quint64 declared : Declared) {
        entries.append(
            {rawName(int(entries.size())), crc32Of(Stream), quint64(Stream.size()), quint64(data.size()), declared});
        data += localHeader(entries.last(), true) + Stream;
    }
    return data + centralDirectoryAndEnd(entries, quint64(data.size()), true);
}

namespace {
// The entries and bytes of nestedEntriesPackage, without its directory.
QByteArray nestedEntries(int Count, const QByteArray& Stream, bool Zip64, QList<RawEntry>& Entries) {
    // Built from the last entry back: each header covers what follows it.
    Entries = QList<RawEntry>(Count);
    QByteArray tail = Stream;
    for (int i = Count - 1; i >= 0; --i) {
        Entries[i].Name = rawName(i);
        // Crc and Size cover the whole tail, later headers included. With Count 3, a 100-byte
        // Stream and 40-byte headers, entry 2 holds 100 bytes, entry 1 holds 140 and entry 0 holds
        // 180.
        Entries[i].Crc = crc32Of(tail);
        Entries[i].Size = quint64(tail.size());
        tail.prepend(localHeader(Entries[i], Zip64));
    }
    // Each header sits where the previous header ends, inside the previous entry's data: offsets
    // 0, 40 and 80 in that example, for 220 bytes in all. Offset is not part of a local header, so
    // recomputing the header gives the size that was written.
    quint64 offset = 0;
    for (RawEntry& entry : Entries) {
        entry.Offset = offset;
        offset += quint64(localHeader(entry, Zip64).size());
    }
    return tail;
}
} // namespace

QByteArray nestedEntriesPackage(int Count, const QByteArray& Stream, bool Zip64) {
    QList<RawEntry> entries;
    const QByteArray data = nestedEntries(Count, Stream, Zip64, entries);
    return data + centralDirectoryAndEnd(entries, quint64(data.size()), Zip64);
}

QByteArray twoDirectoriesPackage(int Count, const QByteArray& Stream) {
    QList<RawEntry> nested;
    QByteArray data = nestedEntries(Count, Stream, false, nested);
    // The same names and compressed sizes apart from each other; their local headers carry other
    // names, so a reader that compares headers with the directory finds this one inconsistent.
    QList<RawEntry> apart;
    for (const RawEntry& entry : std::as_const(nested)) {
        // Filler of the same length gives each entry the compressed size of its nested twin.
        const QByteArray filler(qsizetype(entry.Size), 'a');
        apart.append({entry.Name, crc32Of(filler), entry.Size, quint64(data.size()), {}});
        RawEntry local = apart.last();
        // Only the local header is renamed; the directory record keeps entry.Name.
        local.Name = "other-" + entry.Name;
        data += localHeader(local, false) + filler;
    }
    constexpr quint64 EndSize = 22;
    const quint64 nestedDirectoryAt = quint64(data.size());
    QByteArray nestedDirectory = centralDirectoryAndEnd(nested, nestedDirectoryAt, false);
    // Only the nested directory records are kept; their 22-byte end record is written again below,
    // this time with a comment.
    nestedDirectory.chop(qsizetype(EndSize));
    // The later directory begins inside that comment, after the nested records and the 22 bytes of
    // the first end record, so its offset matches where it actually lies.
    const QByteArray apartDirectory =
        centralDirectoryAndEnd(apart, nestedDirectoryAt + quint64(nestedDirectory.size()) + EndSize, false);
    // Nested entries, apart entries, nested records, then an end record whose comment holds the
    // apart records and their own end record.
    return data + centralDirectoryAndEnd(nested, nestedDirectoryAt, false, apartDirectory);
}

QByteArray twoEndRecordsPackage(int Count, const QByteArray& Stream) {
    const QByteArray sound = storedEntriesPackage(Count, Stream, false);
    // The first end record's comment is a second end record naming the same directory.
    constexpr qsizetype EndSize = 22;
    // Byte 20 is the low byte of the comment length; setting it to 22 makes the appended copy the
    // first record's comment.
    QByteArray first = sound.right(EndSize);
    first[EndSize - 2] = char(EndSize);
    return sound.chopped(EndSize) + first + sound.right(EndSize);
}

// Bytes 8 and 10 of the end record hold the entry counts for this disk and in total. The directory
// itself is left unchanged.
QByteArray withEndRecordCount(QByteArray Package, quint16 Count) {
    QByteArray count;
    put16(count, Count);
    Package.replace(Package.size() - 22 + 8, 2, count);
    Package.replace(Package.size() - 22 + 10, 2, count);
    return Package;
}

// The end record keeps its directory offset and size, so the directory no longer ends where the
// end record starts.
QByteArray withGapBeforeEndRecord(const QByteArray& Package, int Bytes) {
    return Package.chopped(22) + QByteArray(Bytes, '\0') + Package.right(22);
}

// Every record has Offset 0, and only entry 0's header and data are written, so all names point at
// a header naming "entry0.bin".
QByteArray sharedHeaderPackage(int Count, const QByteArray& Stream) {
    QList<RawEntry> entries(Count);
    for (int i = 0; i < Count; ++i)
        entries[i] = {rawName(i), crc32Of(Stream), quint64(Stream.size()), 0, {}};
    const QByteArray data = localHeader(entries[0], false) + Stream;
    return data + centralDirectoryAndEnd(entries, quint64(data.size()), false);
}

// Lets libzip write a single entry, then patches its uncompressed size in place: bytes 22 of the
// local header and 24 of the directory record. The compressed size and the CRC stay true.
bool writeUnderstatedPackage(const QString& fileName, const QString& name, const QByteArray& data, quint32 declared) {
    if (!writePackage(fileName, {{name, data}}))
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    // The one local header stands at the start; its directory record follows the data.
    const qsizetype central = bytes.lastIndexOf(QByteArray("PK\x01\x02", 4));
    if (!bytes.startsWith("PK\x03\x04") || central < 0)
        return false;
    QByteArray size;
    put32(size, declared);
    bytes.replace(22, 4, size);
    bytes.replace(central + 24, 4, size);
    return file.seek(0) && file.write(bytes) == bytes.size();
}

// True only when exactly bytes bytes are copied. Asking for more than the source holds returns
// false, although the shorter copy is still written.
bool writeTruncatedCopy(const QString& source, const QString& target, qint64 bytes) {
    QFile in(source);
    QFile out(target);
    return in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           out.write(in.read(bytes)) == bytes;
}
