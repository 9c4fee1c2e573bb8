#include "device/PackageBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <zip.h>

namespace {
zip_int64_t addBuffer(zip_t* archive, const QString& name, const QByteArray& data) {
    // libzip reads the buffer when the archive is closed, so it gets a copy it frees itself.
    const auto size = size_t(data.size());
    void* copy = size ? malloc(size) : nullptr;
    if (copy)
        memcpy(copy, data.constData(), size);
    zip_source_t* source = zip_source_buffer(archive, copy, size, 1);
    if (!source)
        return -1;
    const zip_int64_t index =
        zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0)
        zip_source_free(source);
    return index;
}
} // namespace

bool writePackage(const QString& fileName, const QList<PackageEntry>& entries, const QByteArray& password) {
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile::remove(fileName);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    bool ok = true;
    for (const PackageEntry& entry : entries) {
        if (entry.Kind == PackageEntry::Folder) {
            ok = ok && zip_dir_add(archive, entry.Name.toUtf8().constData(), ZIP_FL_ENC_UTF_8) >= 0;
            continue;
        }
        const zip_int64_t index = addBuffer(archive, entry.Name, entry.Data);
        ok = ok && index >= 0;
        if (index < 0)
            continue;
        if (entry.Kind == PackageEntry::SymLink)
            ok = ok && zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                                        zip_uint32_t(S_IFLNK | 0777) << 16) == 0;
        if (!password.isEmpty())
            ok = ok && zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_AES_256, password.constData()) == 0;
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return false;
    }
    return ok;
}

bool writeTruncatedCopy(const QString& source, const QString& target, qint64 bytes) {
    QFile in(source);
    QFile out(target);
    return in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           out.write(in.read(bytes)) == bytes;
}
