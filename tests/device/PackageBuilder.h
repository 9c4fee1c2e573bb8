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
// Count entries, each holding Stream, one after the other: a sound package.
[[nodiscard]] QByteArray storedEntriesPackage(int Count, const QByteArray& Stream, bool Zip64);
// One stored entry per figure of Declared, each holding Stream, whose zip64 fields (in its local
// header and its directory record alike) declare that many uncompressed bytes; CRCs are Stream's.
[[nodiscard]] QByteArray declaredSizePackage(const QList<quint64>& Declared, const QByteArray& Stream);
// Packages that do not hold to what they declare.
// Count entries over one Stream: entry i's data is the local headers of the entries after it
// followed by Stream, so the entries lie nested in each other and the package unpacks Stream
// Count times. Each header agrees with its directory record.
[[nodiscard]] QByteArray nestedEntriesPackage(int Count, const QByteArray& Stream, bool Zip64 = false);
// Count directory records of different names that all point at the first entry's local header.
[[nodiscard]] QByteArray sharedHeaderPackage(int Count, const QByteArray& Stream);
// One deflated entry holding Data whose local header and directory record both declare Declared
// bytes as its size (its CRC is that of Data).
bool writeUnderstatedPackage(const QString& fileName, const QString& name, const QByteArray& data, quint32 declared);
