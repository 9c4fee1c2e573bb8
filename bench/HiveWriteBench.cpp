// What one value written into a large user hive costs, against copying the hive file with cp: a
// write reads, parses and rewrites the whole hive, so its time grows with the hive. Also the
// start's check of the hive and the memory of both. Each size runs in a process of its own (the
// program started again), so its peak memory is its own. The hive's size cap is chosen from these figures.
// bin/hive_write_bench [MEGABYTES...] (default 1 2 4 8 16 32 64); one line per size:
// "hive_mb N write_ms X check_ms X cp_ms X write_to_cp X max_rss_mb X".
#include "platform/URegistry.h"
#include "platform/URegistryHive.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sys/resource.h>

namespace {

constexpr int Runs = 3;

// Keys of filler values, as an old backup history or a hand-made file could hold, up to Megabytes.
bool writeHive(const QString& Path, int Megabytes) {
    QFile hive(Path);
    if (!hive.open(QIODevice::WriteOnly))
        return false;
    hive.write("[Software\\Trekora\\Trekora]\n\"LanguageID\"=dword:00000001\n");
    const QByteArray filler(100, 'x');
    const qint64 target = qint64(Megabytes) << 20;
    for (int key = 0; hive.size() < target - 16 * 1024; ++key) {
        QByteArray block = "[Software\\Trekora\\Filler\\K" + QByteArray::number(key) + "]\n";
        for (int v = 0; v < 100 && block.size() < target - hive.size() - 200; ++v)
            block += "\"V" + QByteArray::number(v) + "\"=\"" + filler + "\"\n";
        hive.write(block);
    }
    return true;
}

double ms(const QElapsedTimer& Timer) {
    return double(Timer.nsecsElapsed()) / 1e6;
}

double maxRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// One size, in this process.
int measure(int Megabytes) {
    QTemporaryDir dir;
    qputenv("TREKORA_REGISTRY_DIR", QFile::encodeName(dir.path()));
    // The cap is what is measured here: it must not refuse the hive.
    RegistryHive::SetMaxFileBytes(qint64(1) << 30);
    const QString path = dir.filePath("HKCU.reg");
    if (!writeHive(path, Megabytes))
        return 1;
    double cp = std::numeric_limits<double>::max();
    double write = cp;
    double check = cp;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        QProcess::execute("cp", {path, dir.filePath("copy.reg")});
        cp = std::min(cp, ms(timer));

        TRegistry reg;
        timer.restart();
        if (!reg.OpenKey("Software\\Trekora\\Trekora", true))
            return 1;
        reg.WriteString("Bench", QString::number(run));
        write = std::min(write, ms(timer));

        timer.restart();
        if (!TRegistry::CheckHive(rkCurrentUser).Writable)
            return 1;
        check = std::min(check, ms(timer));
    }
    std::printf("hive_mb %d write_ms %.1f check_ms %.1f cp_ms %.1f write_to_cp %.1f max_rss_mb %.1f\n", Megabytes,
                write, check, cp, write / cp, maxRssMb());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--one") == 0)
        return measure(std::atoi(argv[2]));
    QStringList sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]);
    if (sizes.isEmpty())
        sizes = {"1", "2", "4", "8", "16", "32", "64"};
    for (const QString& megabytes : sizes) {
        std::fflush(stdout);
        if (QProcess::execute(QCoreApplication::applicationFilePath(), {"--one", megabytes}) != 0)
            return 1;
    }
    return 0;
}
