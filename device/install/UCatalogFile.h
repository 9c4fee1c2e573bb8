#pragma once
#include <QString>

// The catalogue's file in a folder ("Cat5.xml"), and what becomes of a file of that name that is no
// catalogue: it may be the user's own, and the program never writes over a file it did not write.
namespace CatalogFile {

// "Cat5.xml".
[[nodiscard]] QString Name();
// Whether Path is a catalogue: a well-formed XML file whose document element is "Catalog".
[[nodiscard]] bool IsCatalogue(const QString& Path);
// Frees the catalogue's name in Folder before a catalogue is written there: whatever has the name
// and is no catalogue file (a link or a folder included) is renamed, as it is, to "Cat5 (n).xml"
// with the first n that names nothing.
// 0 when the name is free, holds a catalogue or was freed; otherwise the Windows code of the
// failed rename, and nothing may be written under the name.
[[nodiscard]] int SetAsideForeignFile(const QString& Folder);

} // namespace CatalogFile
