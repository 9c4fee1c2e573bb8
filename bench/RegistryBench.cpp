// Reads of single values from a large user hive, against reading the hive file once with cat. The
// first read parses the file; later ones of the unchanged file must cost next to nothing.
// bin/registry_bench [MEGABYTES] (default 100).
#include "platform/URegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 100;
    QTemporaryDir dir;
    qputenv("TREKORA_REGISTRY_DIR", QFile::encodeName(dir.path()));
    {
        // Many keys of filler values, as an old backup history or a hand-made file could hold.
        QFile hive(dir.filePath("HKCU.reg"));
        if (!hive.open(QIODevice::WriteOnly))
            return 1;
        hive.write("[Software\\Trekora\\Trekora]\n\"LanguageID\"=dword:00000001\n");
        const QByteArray filler(100, 'x');
        qint64 written = 0;
        for (int key = 0; written < qint64(megabytes) << 20; ++key) {
            QByteArray block = "[Software\\Trekora\\Filler\\K" + QByteArray::number(key) + "]\n";
            for (int v = 0; v < 100; ++v)
                block += "\"V" + QByteArray::number(v) + "\"=\"" + filler + "\"\n";
            written += hive.write(block);
        }
    }
    // Old enough that its identity alone tells whether it changed.
    QFile(dir.filePath("HKCU.reg"))
        .setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    // Setting the time stamps the file's change time now; the cache trusts a file's identity only
    // once both times are older than a few seconds, as a hive that has rested between saves is.
    QThread::sleep(4);

    QElapsedTimer cat;
    cat.start();
    QProcess::execute("sh", {"-c", "cat '" + dir.filePath("HKCU.reg") + "' > /dev/null"});
    const double catMs = double(cat.nsecsElapsed()) / 1e6;

    constexpr int Reads = 20;
    QElapsedTimer timer;
    timer.start();
    TRegistry reg;
    int sum = 0;
    QElapsedTimer first;
    first.start();
    reg.OpenKeyReadOnly("Software\\Trekora\\Trekora");
    sum += reg.ReadInteger("LanguageID");
    const double firstMs = double(first.nsecsElapsed()) / 1e6;
    QElapsedTimer later;
    later.start();
    for (int i = 1; i < Reads; ++i)
        sum += reg.ReadInteger("LanguageID");
    const double laterMs = double(later.nsecsElapsed()) / 1e6 / (Reads - 1);
    const double perRead = double(timer.nsecsElapsed()) / 1e6 / Reads;
    std::printf("hive_megabytes %d\n", megabytes);
    std::printf("cat_ms %.2f\n", catMs);
    std::printf("first_read_ms %.2f\n", firstMs);
    // A read of the unchanged hive after the first: the parsed form is reused.
    std::printf("ms_per_later_read %.4f\n", laterMs);
    std::printf("ms_per_read_over_%d %.3f\n", Reads, perRead);
    std::printf("read_to_cat_ratio %.4f\n", perRead / catMs);
    return sum == Reads ? 0 : 2;
}
