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
};

// The end record whose comment runs exactly to the end of the file, and the zip64 record when a
// locator stands right before it; nullopt when there is none or its directory lies outside.
std::optional<TDirectory> findDirectory(const TZipByteReader& Read, uint64_t FileSize) {
    if (FileSize < EndSize)
        return std::nullopt;
    const uint64_t tail = std::min(FileSize, ZipTailBytes);
    const uint64_t tailStart = FileSize - tail;
    QByteArray bytes(qsizetype(tail), Qt::Uninitialized);
    if (!Read(tailStart, bytes.data(), size_t(tail)))
        return std::nullopt;
    for (uint64_t i = tail - EndSize + 1; i-- > 0;) {
        const char* end = bytes.constData() + i;
        if (u32(end) != EndMagic || u16(end + 20) != tail - i - EndSize)
            continue;
        TDirectory found{u32(end + 16), u32(end + 12), u16(end + 10)};
        uint64_t endAt = tailStart + i;
        if (i >= Locator64Size && u32(end - Locator64Size) == Locator64Magic) {
            const uint64_t at = u64(end - Locator64Size + 8);
            char end64[End64Size];
            if (at > endAt || endAt - at < End64Size || !Read(at, end64, End64Size) || u32(end64) != End64Magic)
                return std::nullopt;
            found = {u64(end64 + 48), u64(end64 + 40), u64(end64 + 32)};
            endAt = at;
        }
        if (found.Offset > endAt || found.Size > endAt - found.Offset)
            return std::nullopt;
        return found;
    }
    return std::nullopt;
}

// Where an entry's local header stands and how many bytes of data follow it.
struct TEntry {
    uint64_t Offset = 0;
    uint64_t Compressed = 0;
};

// The 64-bit values of an entry's zip64 field that stand for the ones its central record leaves at
// their maximum, in the format's order: uncompressed size, compressed size, header offset.
bool readZip64(const char* Extra, qsizetype ExtraLength, bool WideSize, bool WideCompressed, bool WideOffset,
               uint64_t& Compressed, uint64_t& Offset) {
    for (qsizetype at = 0; at + 4 <= ExtraLength;) {
        const uint16_t id = u16(Extra + at);
        const qsizetype length = u16(Extra + at + 2);
        const qsizetype data = at + 4;
        if (data + length > ExtraLength)
            return false;
        if (id == Zip64Extra) {
            qsizetype field = data;
            const auto next = [&](uint64_t& Value) {
                if (field + 8 > data + length)
                    return false;
                Value = u64(Extra + field);
                field += 8;
                return true;
            };
            uint64_t ignored = 0;
            return (!WideSize || next(ignored)) && (!WideCompressed || next(Compressed)) &&
                   (!WideOffset || next(Offset));
        }
        at = data + length;
    }
    return !WideCompressed && !WideOffset;
}

// Every directory record's header offset and compressed size, from the directory in memory.
bool readEntries(const QByteArray& Directory, uint64_t Count, std::vector<TEntry>& Entries) {
    // Each record takes at least CentralSize bytes: a larger count is no directory of these bytes.
    if (Count > uint64_t(Directory.size()) / CentralSize)
        return false;
    Entries.reserve(size_t(Count));
    const char* bytes = Directory.constData();
    const uint64_t size = uint64_t(Directory.size());
    uint64_t at = 0;
    for (uint64_t i = 0; i < Count; ++i) {
        if (size - at < CentralSize || u32(bytes + at) != CentralMagic)
            return false;
        const char* record = bytes + at;
        const uint64_t nameLength = u16(record + 28);
        const uint64_t extraLength = u16(record + 30);
        const uint64_t recordSize = CentralSize + nameLength + extraLength + u16(record + 32);
        if (size - at < recordSize)
            return false;
        TEntry entry{u32(record + 42), u32(record + 20)};
        const bool wideSize = u32(record + 24) == Wide32;
        const bool wideCompressed = entry.Compressed == Wide32;
        const bool wideOffset = entry.Offset == Wide32;
        if ((wideSize || wideCompressed || wideOffset) &&
            !readZip64(record + CentralSize + nameLength, qsizetype(extraLength), wideSize, wideCompressed, wideOffset,
                       entry.Compressed, entry.Offset))
            return false;
        Entries.push_back(entry);
        at += recordSize;
    }
    return true;
}

} // namespace

TZipLayout ReadZipLayout(const TZipByteReader& Read, uint64_t FileSize, std::vector<uint64_t>& CompressedSizes) {
    CompressedSizes.clear();
    const std::optional<TDirectory> directory = findDirectory(Read, FileSize);
    if (!directory)
        return TZipLayout::NoDirectory;
    if (directory->Size > MaxZipDirectoryBytes)
        return TZipLayout::DirectoryTooLarge;
    QByteArray bytes(qsizetype(directory->Size), Qt::Uninitialized);
    if (!Read(directory->Offset, bytes.data(), size_t(directory->Size)))
        return TZipLayout::NoDirectory;
    std::vector<TEntry> entries;
    if (!readEntries(bytes, directory->Count, entries))
        return TZipLayout::Overlapping;
    bytes.clear();
    CompressedSizes.reserve(entries.size());
    for (const TEntry& entry : entries)
        CompressedSizes.push_back(entry.Compressed);

    // In the order of the file, each entry must begin where the one before has ended, so its
    // header is read only when it cannot be any other entry's byte.
    std::sort(entries.begin(), entries.end(), [](const TEntry& A, const TEntry& B) { return A.Offset < B.Offset; });
    uint64_t taken = 0;
    for (const TEntry& entry : entries) {
        if (entry.Offset < taken || entry.Offset > directory->Offset || directory->Offset - entry.Offset < LocalSize)
            return TZipLayout::Overlapping;
        char local[LocalSize];
        if (!Read(entry.Offset, local, LocalSize) || u32(local) != LocalMagic)
            return TZipLayout::Overlapping;
        const uint64_t header = LocalSize + u16(local + 26) + u16(local + 28);
        // Nothing of an entry may reach into the directory; checked before adding, so nothing wraps.
        const uint64_t room = directory->Offset - entry.Offset;
        if (header > room || entry.Compressed > room - header)
            return TZipLayout::Overlapping;
        taken = entry.Offset + header + entry.Compressed;
    }
    return TZipLayout::Apart;
}
