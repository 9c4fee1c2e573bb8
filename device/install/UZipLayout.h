#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Reads exactly Length bytes at Offset of the archive file; false when it cannot.
using TZipByteReader = std::function<bool(uint64_t Offset, char* Data, size_t Length)>;

// Whether every entry of a zip archive lies apart from every other: each entry's local header and
// data take bytes of the file that no other entry's take, and none reaches into the central
// directory. An archive whose entries overlap unpacks the same bytes again and again (a file of a
// few KiB then yields GiB), which the zip library does not look for. The directory is read from
// the file as the library reads it; CompressedSizes are the library's sizes of its entries in
// directory order, and a directory that does not match them in number or size is no layout that
// can be trusted either (false).
[[nodiscard]] bool ZipEntriesLieApart(const TZipByteReader& Read, uint64_t FileSize,
                                      const std::vector<uint64_t>& CompressedSizes);
