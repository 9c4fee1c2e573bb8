#include "device/ZipFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <cstring>
#include <zip.h>

bool writeZip(const QString& fileName, const QList<ZipFixtureEntry>& entries) {
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    bool ok = true;
    for (const ZipFixtureEntry& entry : entries) {
        const QByteArray name = entry.Name.toUtf8();
        if (entry.Name.endsWith('/')) {
            ok = ok && zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8) >= 0;
            continue;
        }
        // libzip reads the buffer when the archive is closed, so it gets a copy it frees itself.
        const auto size = static_cast<size_t>(entry.Data.size());
        void* copy = size ? malloc(size) : nullptr;
        if (copy)
            memcpy(copy, entry.Data.constData(), size);
        zip_source_t* source = zip_source_buffer(archive, copy, size, 1);
        if (!source || zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            if (source)
                zip_source_free(source);
            ok = false;
        }
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return false;
    }
    return ok;
}
