// Opens a package of many small entries the way every reader of packages does (layout and
// consistency checks, the entry list read) and times it against the zip library's own checked open
// (ZIP_CHECKCONS) of the same file, in the same run.
//
//   zip_open_bench [ENTRIES [KIB]]    a package of ENTRIES (20,000) stored entries of KIB (1) KiB each,
//                                     written to the temporary folder and removed afterwards
#include "device/PackageBuilder.h"
#include "device/install/UZipFileSource.h"
#include "device/install/UZipReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <zip.h>

namespace {
constexpr int Rounds = 3;

double seconds(qint64 Nanoseconds) {
    return double(Nanoseconds) / 1e9;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? std::max(1, atoi(argv[1])) : 20000;
    const int kib = argc > 2 ? std::max(0, atoi(argv[2])) : 1;
    QTemporaryDir dir;
    const QString file = dir.filePath("many.zip");
    {
        const QByteArray bytes = storedEntriesPackage(entries, QByteArray(kib * 1024, 'x'), false);
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }

    qint64 ours = std::numeric_limits<qint64>::max(), theirs = std::numeric_limits<qint64>::max();
    uint64_t bytesRead = 0;
    qsizetype listed = 0;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer clock;
        const uint64_t before = ZipBytesReadOnThisThread();
        clock.start();
        {
            const TZipReader reader(file);
            listed = reader.Entries().size();
        }
        ours = std::min(ours, clock.nsecsElapsed());
        bytesRead = ZipBytesReadOnThisThread() - before;

        clock.restart();
        int error = 0;
        zip_t* archive = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (archive)
            zip_discard(archive);
        theirs = std::min(theirs, clock.nsecsElapsed());
        if (!archive || listed != entries) {
            std::fprintf(stderr, "the package did not open (%d, %lld entries)\n", error, qlonglong(listed));
            return 1;
        }
    }
    std::printf("entries: %d\n", entries);
    std::printf("archive_bytes: %lld\n", qlonglong(QFile(file).size()));
    std::printf("open_bytes_read: %llu\n", static_cast<unsigned long long>(bytesRead));
    std::printf("open_seconds: %.4f\n", seconds(ours));
    std::printf("libzip_checked_open_seconds: %.4f\n", seconds(theirs));
    std::printf("ratio: %.3f\n", double(ours) / double(theirs));
    return 0;
}
