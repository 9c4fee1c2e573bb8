#pragma once
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Reads exactly Length bytes at Offset of the archive file; false when it cannot.
using TZipByteReader = std::function<bool(uint64_t Offset, char* Data, size_t Length)>;

// Bytes at the end of the file that may hold the end record: the record, its longest comment and
// the zip64 locator before it (the span the zip library reads to find it, so one read serves both).
constexpr uint64_t ZipTailBytes = 22 + 0xFFFF + 20;
// The largest central directory read: about 600,000 entries of 60-character names, far more than
// any package holds. A larger one is refused without being read.
constexpr uint64_t MaxZipDirectoryBytes = uint64_t(64) << 20;

enum class TZipLayout {
    Apart,              // every entry takes bytes of its own
    Overlapping,        // entries share bytes, reach into the directory, or headers are no headers
    SeveralDirectories, // more than one end record names a directory
    DirectoryTooLarge,  // a directory past MaxZipDirectoryBytes
    NoDirectory,        // no end record, or its directory lies outside the file
};

// One record of the central directory, as the layout check read it.
struct TZipDirectoryEntry {
    uint64_t HeaderOffset = 0; // where its local header stands
    uint64_t Compressed = 0;
    uint64_t Size = 0; // uncompressed, as declared
    QByteArray Name;   // as stored
    // It carries a Unicode path field, whose name a reader may show in place of the stored one.
    bool UnicodeName = false;
};

// Whether every entry of a zip archive lies apart from every other: each entry's local header and
// data take bytes of the file that no other entry's take, and none reaches into the central
// directory. An archive whose entries overlap unpacks the same bytes again and again (a file of a
// few KiB then yields GiB), which the zip library does not look for. Exactly one end record may
// name a directory: with two, a reader may take either, and the one checked need not be the one
// unpacked. Without zip64 the end record holds the entry count modulo 65,536 (writers that avoid
// zip64 store it so); such a directory is taken where it holds that count plus a multiple of
// 65,536 and ends exactly where the end record begins. The end record is read from the last
// ZipTailBytes, the directory in one read, and then only the fixed part of each local header, in
// the order of their offsets: no byte is asked for twice. Entries receives the directory's records
// in directory order, to be matched with what the library reads.
[[nodiscard]] TZipLayout ReadZipLayout(const TZipByteReader& Read, uint64_t FileSize,
                                       std::vector<TZipDirectoryEntry>& Entries);
