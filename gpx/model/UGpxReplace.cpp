// Puts the new contents in place through the platform's atomic replace.
#include "gpx/model/UGpxReplace.h"

#include "platform/UAtomicReplace.h"

#include <QFileInfo>

bool GpxReplace::ReplaceFile(const QString& FileName, const QByteArray& Bytes, const TWriteFunction& Writer) {
    const QFileInfo info(FileName);
    SafeFile::TSafeRoot folder;
    if (!folder.Open(info.absolutePath()).Ok())
        return false;
    // Never through a link: only a regular file of this name is replaced.
    SafeFile::TFileInfo old;
    if (!SafeFile::StatAt(folder.Handle(), info.fileName(), old).Ok() || old.Kind != TEntryKind::ekFile)
        return false;
    // The rename below needs only the folder's permission: a file the user may not write stays
    // as it is all the same. A file without its owner write bit is read-only whoever runs the
    // program, as for the drive's own writes and the restore.
    if (!old.OwnerCanWrite() || !SafeFile::MayWriteAt(folder.Handle(), info.fileName()).Ok())
        return false;
    SafeFile::TAtomicReplace replace;
    if (!replace.Begin(folder.Handle(), info.fileName()).Ok())
        return false;
    // Leaving without Commit drops the sibling; the file stays as it was.
    if (WriteAll(replace.File(), Bytes.constData(), static_cast<size_t>(Bytes.size()), Writer) != 0)
        return false;
    return replace.Commit().Ok() || replace.Replaced();
}
