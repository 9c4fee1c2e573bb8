#include "device/install/UZipLayout.h"

#include <QByteArray>
#include <algorithm>
#include <optional>

namespace {
constexpr uint32_t LocalMagic = 0x04034b50;
constexpr uint32_t CentralMagic = 0x02014b50;
constexpr uint32_t EndMagic = 0x06054b50;
constexpr uint32_t End64Magic = 0x06064b50;
constexpr uint32_t Locator64Magic = 0x07064b50;
constexpr uint64_t LocalSize = 30;
constexpr uint64_t CentralSize = 46;
constexpr uint64_t EndSize = 22;
constexpr uint64_t Locator64Size = 20;
constexpr uint64_t End64Size = 56;
constexpr uint16_t Zip64Extra = 0x0001;
constexpr uint16_t UnicodePathExtra = 0x7075;
constexpr uint32_t Wide32 = 0xFFFFFFFF;

uint16_t u16(const char* p) {
    return uint16_t(uint8_t(p[0]) | uint8_t(p[1]) << 8);
}
uint32_t u32(const char* p) {
    return uint32_t(u16(p)) | uint32_t(u16(p + 2)) << 16;
}
uint64_t u64(const char* p) {
    return uint64_t(u32(p)) | uint64_t(u32(p + 4)) << 32;
}

struct TDirectory {
    uint64_t Offset = 0;
    uint64_t Size = 0;
    uint64_t Count = 0;
    uint64_t EndAt = 0; // where the end record (or the zip64 one) begins
    bool Zip64 = false;
};

// The directory an end record at Bytes[At] names, when its comment runs exactly to the end of the
// file, the zip64 record stands where a locator before it says, and the directory lies inside the
// file before that record; nullopt otherwise.
std::optional<TDirectory> endRecordAt(const TZipByteReader& Read, const QByteArray& Bytes, uint64_t TailStart,
                                      uint64_t At) {
    const char* end = Bytes.constData() + At;
    if (u32(end) != EndMagic || u16(end + 20) != uint64_t(Bytes.size()) - At - EndSize)
        return std::nullopt;
    TDirectory found{u32(end + 16), u32(end + 12), u16(end + 10), TailStart + At, false};
    if (At >= Locator64Size && u32(end - Locator64Size) == Locator64Magic) {
        const uint64_t at = u64(end - Locator64Size + 8);
        char end64[End64Size];
        if (at > found.EndAt || found.EndAt - at < End64Size || !Read(at, end64, End64Size) || u32(end64) != End64Magic)
            return std::nullopt;
        found = {u64(end64 + 48), u64(end64 + 40), u64(end64 + 32), at, true};
    }
    if (found.Offset > found.EndAt || found.Size > found.EndAt - found.Offset)
        return std::nullopt;
    return found;
}

// The one end record of the file that names a directory. A second one makes the archive mean two
// things, whichever a reader takes.
TZipLayout findDirectory(const TZipByteReader& Read, uint64_t FileSize, TDirectory& Found) {
    if (FileSize < EndSize)
        return TZipLayout::NoDirectory;
    const uint64_t tail = std::min(FileSize, ZipTailBytes);
    const uint64_t tailStart = FileSize - tail;
    QByteArray bytes(qsizetype(tail), Qt::Uninitialized);
    if (!Read(tailStart, bytes.data(), size_t(tail)))
        return TZipLayout::NoDirectory;
    bool seen = false;
    for (uint64_t i = tail - EndSize + 1; i-- > 0;) {
        const std::optional<TDirectory> directory = endRecordAt(Read, bytes, tailStart, i);
        if (!directory)
            continue;
        if (seen)
            return TZipLayout::SeveralDirectories;
        seen = true;
        Found = *directory;
    }
    return seen ? TZipLayout::Apart : TZipLayout::NoDirectory;
}

// Where an entry's local header stands and how many bytes of data follow it.
struct TEntry {
    uint64_t Offset = 0;
    uint64_t Compressed = 0;
};

// Whether a record's extra fields hold one of that id; false when they do not parse.
bool findExtra(const char* Extra, qsizetype ExtraLength, uint16_t Id, qsizetype& Data, qsizetype& Length) {
    for (qsizetype at = 0; at + 4 <= ExtraLength;) {
        const uint16_t id = u16(Extra + at);
        const qsizetype length = u16(Extra + at + 2);
        const qsizetype data = at + 4;
        if (data + length > ExtraLength)
            return false;
        if (id == Id) {
            Data = data;
            Length = length;
            return true;
        }
        at = data + length;
    }
    return false;
}

// The 64-bit values of an entry's zip64 field that stand for the ones its central record leaves at
// their maximum, in the format's order: uncompressed size, compressed size, header offset.
bool readZip64(const char* Extra, qsizetype ExtraLength, TZipDirectoryEntry& Entry, bool WideSize, bool WideCompressed,
               bool WideOffset) {
    qsizetype data = 0, length = 0;
    if (!findExtra(Extra, ExtraLength, Zip64Extra, data, length))
        return !WideSize && !WideCompressed && !WideOffset;
    qsizetype field = data;
    const auto next = [&](uint64_t& Value) {
        if (field + 8 > data + length)
            return false;
        Value = u64(Extra + field);
        field += 8;
        return true;
    };
    return (!WideSize || next(Entry.Size)) && (!WideCompressed || next(Entry.Compressed)) &&
           (!WideOffset || next(Entry.HeaderOffset));
}

// Every record of the directory in memory, read until its bytes are used up. Their number must be
// the directory's count; without zip64 it may be that count plus a multiple of 65,536 where the
// directory ends exactly at its end record.
bool readEntries(const QByteArray& Directory, const TDirectory& Found, std::vector<TZipDirectoryEntry>& Entries) {
    // Each record takes at least CentralSize bytes.
    Entries.reserve(size_t(std::min(Found.Count, uint64_t(Directory.size()) / CentralSize)));
    const char* bytes = Directory.constData();
    const uint64_t size = uint64_t(Directory.size());
    for (uint64_t at = 0; at < size;) {
        if (size - at < CentralSize || u32(bytes + at) != CentralMagic)
            return false;
        const char* record = bytes + at;
        const uint64_t nameLength = u16(record + 28);
        const uint64_t extraLength = u16(record + 30);
        const uint64_t recordSize = CentralSize + nameLength + extraLength + u16(record + 32);
        if (size - at < recordSize)
            return false;
        TZipDirectoryEntry entry{u32(record + 42), u32(record + 20), u32(record + 24),
                                 QByteArray(record + CentralSize, qsizetype(nameLength)), false};
        const char* extra = record + CentralSize + nameLength;
        if (!readZip64(extra, qsizetype(extraLength), entry, entry.Size == Wide32, entry.Compressed == Wide32,
                       entry.HeaderOffset == Wide32))
            return false;
        qsizetype data = 0, length = 0;
        entry.UnicodeName = findExtra(extra, qsizetype(extraLength), UnicodePathExtra, data, length);
        Entries.push_back(std::move(entry));
        at += recordSize;
    }
    const uint64_t count = Entries.size();
    if (count == Found.Count)
        return true;
    constexpr uint64_t Wrap = 0x10000;
    return !Found.Zip64 && count > Found.Count && (count - Found.Count) % Wrap == 0 &&
           Found.Offset + Found.Size == Found.EndAt;
}

} // namespace

TZipLayout ReadZipLayout(const TZipByteReader& Read, uint64_t FileSize, std::vector<TZipDirectoryEntry>& Entries) {
    Entries.clear();
    TDirectory directory;
    if (const TZipLayout found = findDirectory(Read, FileSize, directory); found != TZipLayout::Apart)
        return found;
    if (directory.Size > MaxZipDirectoryBytes)
        return TZipLayout::DirectoryTooLarge;
    std::vector<TEntry> entries;
    {
        QByteArray bytes(qsizetype(directory.Size), Qt::Uninitialized);
        if (!Read(directory.Offset, bytes.data(), size_t(directory.Size)))
            return TZipLayout::NoDirectory;
        if (!readEntries(bytes, directory, Entries))
            return TZipLayout::Overlapping;
    }
    entries.reserve(Entries.size());
    for (const TZipDirectoryEntry& entry : Entries)
        entries.push_back({entry.HeaderOffset, entry.Compressed});

    // In the order of the file, each entry must begin where the one before has ended, so its
    // header is read only when it cannot be any other entry's byte.
    std::sort(entries.begin(), entries.end(), [](const TEntry& A, const TEntry& B) { return A.Offset < B.Offset; });
    uint64_t taken = 0;
    for (const TEntry& entry : entries) {
        if (entry.Offset < taken || entry.Offset > directory.Offset || directory.Offset - entry.Offset < LocalSize)
            return TZipLayout::Overlapping;
        char local[LocalSize];
        if (!Read(entry.Offset, local, LocalSize) || u32(local) != LocalMagic)
            return TZipLayout::Overlapping;
        const uint64_t header = LocalSize + u16(local + 26) + u16(local + 28);
        // Nothing of an entry may reach into the directory; checked before adding, so nothing wraps.
        const uint64_t room = directory.Offset - entry.Offset;
        if (header > room || entry.Compressed > room - header)
            return TZipLayout::Overlapping;
        taken = entry.Offset + header + entry.Compressed;
    }
    return TZipLayout::Apart;
}
