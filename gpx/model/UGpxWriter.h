#pragma once
#include "platform/UWriteAll.h"

#include <QString>

// Writes a changed name and description into a GPX file without touching any other byte: the file
// is read again, the new elements are spliced in where the old ones stood (or where new ones go),
// the result is checked by reading it, and it replaces the file atomically. On any failure (the
// file gone, a link, changed so that its element is not there, an encoding the texts cannot be
// written in, a write or flush error) the file stays as it was and false is answered.
// Files in UTF-8, UTF-16, ISO-8859-1, US-ASCII and Windows-1252 are written in their own
// encoding; the last three only when the texts fit into it.
namespace GpxWriter {
// The root's metadata element: name and desc, the element created when missing.
[[nodiscard]] bool UpdateMetadata(const QString& FileName, const QString& Name, const QString& Description);
// The Ordinal-th trk (Track) or rte child of the root: its name and desc.
[[nodiscard]] bool UpdatePath(const QString& FileName, bool Track, int Ordinal, const QString& Name,
                              const QString& Description);

// Test seam: the writes of the replacement go through this call (empty: write(2)).
void SetWriteFunction(TWriteFunction Writer);
} // namespace GpxWriter
