#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// One entry of a test archive; a name ending in "/" is a folder.
struct ZipFixtureEntry {
    QString Name;
    QByteArray Data;
};

// Writes a zip archive with these entries; answers whether it worked.
bool writeZip(const QString& fileName, const QList<ZipFixtureEntry>& entries);
