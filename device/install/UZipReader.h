#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

struct zip;

// One entry of a zip archive's central directory.
struct TZipEntryInfo {
    qint64 Index = 0; // for ReadEntry
    QString Name;     // as stored, with "/" between folders
    qint64 Size = 0;  // uncompressed bytes
    bool IsDirectory = false;
};

// Read-only view of a zip archive: its entry list and, on request, one entry's bytes. An archive
// that OpenZipArchive refuses (inconsistent, overlapping entries) does not open.
class TZipReader {
public:
    explicit TZipReader(const QString& FileName, const QByteArray& Password = {});
    ~TZipReader();
    TZipReader(const TZipReader&) = delete;
    TZipReader& operator=(const TZipReader&) = delete;

    [[nodiscard]] bool IsOpen() const { return FArchive != nullptr; }
    [[nodiscard]] QList<TZipEntryInfo> Entries() const;
    // The uncompressed bytes of entry Index; nullopt when it cannot be read or is larger than MaxBytes.
    [[nodiscard]] std::optional<QByteArray> ReadEntry(qint64 Index, qint64 MaxBytes) const;

private:
    zip* FArchive = nullptr;
};

// Room a file of Size bytes takes in whole 8192-byte blocks; an empty file counts one block, and a
// size no figure can round (negative, or within a block of the largest) the largest whole number.
[[nodiscard]] qint64 BlockRoundedSize(qint64 Size);
// As BlockRoundedSize, except that an empty file counts nothing (the per-folder estimate's rule).
[[nodiscard]] qint64 BlockRoundedSizeEmptyFree(qint64 Size);
