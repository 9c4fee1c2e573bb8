/*
 * Writes the signing tools' output files and turns any failed open, short write or final step into
 * false.
 */
#include "tools/signing/UKeyFiles.h"

#include <QFile>
#include <QSaveFile>

bool KeyFiles::WriteFile(const QString& Path, const QByteArray& Bytes) {
    QSaveFile file(Path);
    // QSaveFile writes to a temporary file and replaces Path only on commit, so a failed write
    // leaves any earlier file at Path as it was.
    return file.open(QIODevice::WriteOnly) && file.write(Bytes) == Bytes.size() && file.commit();
}

bool KeyFiles::WritePrivateFile(const QString& Path, const QByteArray& Bytes) {
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile file(Path);
    // The permissions given to open apply when the file is created. setPermissions also narrows a
    // file that already existed before its bytes are written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate, ownerOnly) && file.setPermissions(ownerOnly) &&
           file.write(Bytes) == Bytes.size() && file.flush();
}
