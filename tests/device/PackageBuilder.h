#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// Zip packages made in the tests with libzip, names stored exactly as given.
struct PackageEntry {
    enum TKind { File, Folder, SymLink };
    QString Name;
    QByteArray Data; // a link's target for SymLink
    TKind Kind = File;
};

// Writes the package; with a password every file is encrypted (WinZip AES-256). False on failure.
bool writePackage(const QString& fileName, const QList<PackageEntry>& entries, const QByteArray& password = {});
// A copy of the package cut to its first Bytes bytes.
bool writeTruncatedCopy(const QString& source, const QString& target, qint64 bytes);

// Packages written byte by byte: every entry stored, named "entry<i>.bin", the headers as a zip
// writer makes them; with Zip64 every size and offset is in the entries' zip64 fields and the
// archive ends with the zip64 end records, as an archive past 4 GiB does.
// Count entries, each holding Stream, one after the other: a sound package. Without zip64 its end
// record holds the count modulo 65,536, as writers that avoid zip64 do.
[[nodiscard]] QByteArray storedEntriesPackage(int Count, const QByteArray& Stream, bool Zip64);
// One stored entry per figure of Declared, each holding Stream, whose zip64 fields (in its local
// header and its directory record alike) declare that many uncompressed bytes; CRCs are Stream's.
[[nodiscard]] QByteArray declaredSizePackage(const QList<quint64>& Declared, const QByteArray& Stream);
// Packages that do not hold to what they declare.
// Count entries over one Stream: entry i's data is the local headers of the entries after it
// followed by Stream, so the entries lie nested in each other and the package unpacks Stream
// Count times. Each header agrees with its directory record.
[[nodiscard]] QByteArray nestedEntriesPackage(int Count, const QByteArray& Stream, bool Zip64 = false);
// Two end records, each naming its own directory of Count entries of the same names and compressed
// sizes: the earlier one (whose comment holds the later directory and end record) the entries of
// nestedEntriesPackage, the later one entries lying apart whose local headers carry other names.
[[nodiscard]] QByteArray twoDirectoriesPackage(int Count, const QByteArray& Stream);
// storedEntriesPackage whose end record's comment is a second end record naming the same directory.
[[nodiscard]] QByteArray twoEndRecordsPackage(int Count, const QByteArray& Stream);
// A package ending in an end record without a comment, with the entry count of that record set to
// Count (both of its fields), or with Bytes zero bytes put between the directory and that record.
[[nodiscard]] QByteArray withEndRecordCount(QByteArray Package, quint16 Count);
[[nodiscard]] QByteArray withGapBeforeEndRecord(const QByteArray& Package, int Bytes);
// Count directory records of different names that all point at the first entry's local header.
[[nodiscard]] QByteArray sharedHeaderPackage(int Count, const QByteArray& Stream);
// One deflated entry holding Data whose local header and directory record both declare Declared
// bytes as its size (its CRC is that of Data).
bool writeUnderstatedPackage(const QString& fileName, const QString& name, const QByteArray& data, quint32 declared);
