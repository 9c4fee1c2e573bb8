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
