/*
 * Small file helpers for the demo. write creates parent folders and replaces a file's whole
 * content. ansiLines turns lines into CP1252 text with CRLF endings. writeZip builds an archive
 * with libzip. noise gives pseudo-random bytes fixed by a seed, so the same seed always yields the
 * same content.
 */
#include "tools/demo/UDemoFiles.h"

#include "platform/UTextCodec1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <zip.h>

bool DemoFiles::write(const QString& Path, const QByteArray& Bytes) {
    if (!QDir().mkpath(QFileInfo(Path).absolutePath()))
        return false;
    QFile file(Path);
    // This fails if the file cannot be opened, if fewer bytes than Bytes.size() are written, or if
    // the flush fails; an existing file is truncated first.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(Bytes) == Bytes.size() && file.flush();
}

QByteArray DemoFiles::ansiLines(const QStringList& Lines) {
    QByteArray result;
    for (const QString& line : Lines)
        result += Cp1252::encode(line) + "\r\n";
    return result;
}

bool DemoFiles::writeZip(const QString& Path, const TZipEntries& Entries) {
    if (!QDir().mkpath(QFileInfo(Path).absolutePath()))
        return false;
    // The old file is removed first because ZIP_EXCL makes zip_open fail when the file exists.
    QFile::remove(Path);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(Path).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!archive)
        return false;
    for (const auto& [name, data] : Entries) {
        // libzip reads the buffer when the archive is closed: it gets its own copy to free.
        void* copy = std::malloc(size_t(std::max<qsizetype>(data.size(), 1)));
        if (!copy) {
            zip_discard(archive);
            return false;
        }
        std::memcpy(copy, data.constData(), size_t(data.size()));
        // The final 1 tells libzip to free the copy itself. If adding the entry fails, the source
        // is still the caller's, so it is freed; if the source was never made, the copy is freed
        // directly.
        zip_source_t* source = zip_source_buffer(archive, copy, zip_uint64_t(data.size()), 1);
        const zip_int64_t index =
            source ? zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source)
                zip_source_free(source);
            else
                std::free(copy);
            zip_discard(archive);
            return false;
        }
        // Entries over 64 KiB, such as the map image and the noise files, are stored uncompressed.
        // Smaller ones, such as the 8800-byte POI list, keep the default compression.
        if (data.size() > 64 * 1024)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // The archive is only written here, so a nonzero result means no usable file.
    return zip_close(archive) == 0;
}

QByteArray DemoFiles::noise(qint64 Size, quint32 Seed) {
    QByteArray bytes(Size, '\0');
    QRandomGenerator random(Seed);
    // Only whole 32-bit words are filled, so the last Size % 4 bytes stay zero: a Size of 10 gives
    // 8 random bytes and 2 zeros.
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), Size / qint64(sizeof(quint32)));
    return bytes;
}
