/*
 * Converts each test archive entry into a package entry, marking a name that ends in "/" as a
 * folder, and has writePackage write the archive.
 */
#include "device/ZipFixture.h"

#include "device/PackageBuilder.h"

bool writeZip(const QString& fileName, const QList<ZipFixtureEntry>& entries) {
    QList<PackageEntry> package;
    for (const ZipFixtureEntry& entry : entries)
        package.append({entry.Name, entry.Data, entry.Name.endsWith('/') ? PackageEntry::Folder : PackageEntry::File});
    return writePackage(fileName, package);
}
