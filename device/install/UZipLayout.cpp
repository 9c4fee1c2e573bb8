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
constexpr uint64_t MaxComment = 0xFFFF;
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
    const uint64_t tail = std::min(FileSize, EndSize + MaxComment);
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
        char locator[Locator64Size];
        if (endAt >= Locator64Size && Read(endAt - Locator64Size, locator, Locator64Size) &&
            u32(locator) == Locator64Magic) {
            const uint64_t at = u64(locator + 8);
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

// Bytes [Start, End) of the file one entry takes: its local header and its data.
struct TSpan {
    uint64_t Start = 0;
    uint64_t End = 0;
};

// The 64-bit values of an entry's zip64 field that stand for the ones its central record leaves at
// their maximum, in the format's order: uncompressed size, compressed size, header offset.
bool readZip64(const QByteArray& Extra, bool WideSize, bool WideCompressed, bool WideOffset, uint64_t& Compressed,
               uint64_t& Offset) {
    for (qsizetype at = 0; at + 4 <= Extra.size();) {
        const uint16_t id = u16(Extra.constData() + at);
        const qsizetype length = u16(Extra.constData() + at + 2);
        const qsizetype data = at + 4;
        if (data + length > Extra.size())
            return false;
        if (id == Zip64Extra) {
            qsizetype field = data;
            const auto next = [&](uint64_t& Value) {
                if (field + 8 > data + length)
                    return false;
                Value = u64(Extra.constData() + field);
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

} // namespace

bool ZipEntriesLieApart(const TZipByteReader& Read, uint64_t FileSize, const std::vector<uint64_t>& CompressedSizes) {
    const std::optional<TDirectory> directory = findDirectory(Read, FileSize);
    if (!directory || directory->Count != CompressedSizes.size())
        return false;
    std::vector<TSpan> spans;
    spans.reserve(CompressedSizes.size());
    const uint64_t directoryEnd = directory->Offset + directory->Size;
    uint64_t at = directory->Offset;
    for (const uint64_t expectedSize : CompressedSizes) {
        char record[CentralSize];
        if (directoryEnd - at < CentralSize || !Read(at, record, CentralSize) || u32(record) != CentralMagic)
            return false;
        const uint64_t nameLength = u16(record + 28);
        const uint64_t extraLength = u16(record + 30);
        const uint64_t recordSize = CentralSize + nameLength + extraLength + u16(record + 32);
        if (directoryEnd - at < recordSize)
            return false;
        uint64_t compressed = u32(record + 20);
        uint64_t offset = u32(record + 42);
        const bool wideSize = u32(record + 24) == Wide32;
        const bool wideCompressed = compressed == Wide32;
        const bool wideOffset = offset == Wide32;
        if (wideSize || wideCompressed || wideOffset) {
            QByteArray extra(qsizetype(extraLength), Qt::Uninitialized);
            if (!Read(at + CentralSize + nameLength, extra.data(), size_t(extraLength)) ||
                !readZip64(extra, wideSize, wideCompressed, wideOffset, compressed, offset))
                return false;
        }
        if (compressed != expectedSize)
            return false;
        char local[LocalSize];
        if (offset > directory->Offset || directory->Offset - offset < LocalSize || !Read(offset, local, LocalSize) ||
            u32(local) != LocalMagic)
            return false;
        const uint64_t header = LocalSize + u16(local + 26) + u16(local + 28);
        // Nothing of an entry may reach into the directory; checked before adding, so nothing wraps.
        const uint64_t room = directory->Offset - offset;
        if (header > room || compressed > room - header)
            return false;
        spans.push_back({offset, offset + header + compressed});
        at += recordSize;
    }
    std::sort(spans.begin(), spans.end(), [](const TSpan& A, const TSpan& B) { return A.Start < B.Start; });
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i - 1].End > spans[i].Start)
            return false;
    return true;
}
