#pragma once
#include <QString>

// The catalogue's file in a folder ("Cat5.xml"), and what becomes of a file of that name that is no
// catalogue: it may be the user's own, and the program never writes over a file it did not write.
namespace CatalogFile {

// The most a catalogue holds: the maker's catalogue of twenty thousand items in four languages is
// some forty megabytes. A larger file is never read; it is no catalogue of the program's.
constexpr qint64 MaxBytes = qint64(128) * 1024 * 1024;
// The most the catalogue's archive ("Cat5.zip") may hold when downloaded: it holds the catalogue
// alone, which compresses about tenfold, so even a catalogue at MaxBytes fits many times over.
constexpr qint64 MaxArchiveBytes = qint64(64) * 1024 * 1024;

// "Cat5.xml".
[[nodiscard]] QString Name();
// Whether Path is a catalogue: a well-formed XML file of at most MaxBytes whose document element is
// "Catalog".
[[nodiscard]] bool IsCatalogue(const QString& Path);
// Frees the catalogue's name in Folder before a catalogue is written there: whatever has the name
// and is no catalogue file (a link or a folder included) is renamed, as it is, to "Cat5 (n).xml"
// with the first n that names nothing; SetAsideName (when given) receives that name, and stays
// empty when nothing was renamed.
// 0 when the name is free, holds a catalogue or was freed; otherwise the Windows code of the
// failed rename, and nothing may be written under the name.
[[nodiscard]] int SetAsideForeignFile(const QString& Folder, QString* SetAsideName = nullptr);
// Undoes SetAsideForeignFile when no catalogue could be put in the file's place: SetAsideName goes
// back to the catalogue's name, unless something has taken that name meanwhile. 0 or the Windows
// code of the failed rename.
[[nodiscard]] int PutBackForeignFile(const QString& Folder, const QString& SetAsideName);

} // namespace CatalogFile
