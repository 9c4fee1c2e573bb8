#pragma once
#include "platform/UWriteAll.h"

#include <QByteArray>
#include <QString>

// Replaces a file's contents so that any failure leaves the old file whole, through the platform's
// atomic replace: the bytes go to a hidden sibling in the same folder (created exclusively, no link
// followed, a name that does not end in ".gpx" so that no listing takes it for a track), which is
// flushed and renamed over the file with the file's mode, and the folder is flushed. False when
// the file is a link or not a regular file, its owner write bit is clear (whoever runs the
// program), the user may not write it, or any step fails; the sibling is then removed.
namespace GpxReplace {
[[nodiscard]] bool ReplaceFile(const QString& FileName, const QByteArray& Bytes, const TWriteFunction& Writer);
} // namespace GpxReplace
