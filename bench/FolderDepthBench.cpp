// How the cost of one package entry grows with the depth of its folders: a package of one entry
// DEPTH folders deep is extracted below a temporary folder at two depths, and the time and the heap
// the extraction holds are set against `mkdir -p` of the same folders, run in the same process.
//
//   folder_depth_bench [SMALL LARGE]    depths of the two packages (450 and 1,800: the larger as deep
//                                       as a path below the temporary folder may be)
#include "device/PackageBuilder.h"
#include "device/install/UZipExtractor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>

namespace {
struct TRun {
    double Seconds = 0;
    double MkdirSeconds = 0;
    long long HeapBytes = 0;
};

long long heapInUse() {
    return static_cast<long long>(mallinfo2().uordblks);
}

bool run(int Depth, TRun& Out) {
    QTemporaryDir dir;
    const QString package = dir.filePath("deep.zip");
    const QString folders = QString("d/").repeated(Depth);
    if (!writePackage(package, {{folders + "f.bin", "x"}}))
        return false;
    const QString root = dir.filePath("root");
    if (!QDir().mkpath(root))
        return false;

    const long long before = heapInUse();
    QElapsedTimer clock;
    clock.start();
    {
        TZipExtractor extractor(package, {});
        const int planned = extractor.Plan([&](const TZipItem& Item) {
            return std::optional(TZipDestination{root, Item.Parts});
        });
        IZipExtractEvents events;
        if (extractor.OpenResult() != 0 || planned != 0 || extractor.Extract(events) != 0) {
            std::fprintf(stderr, "the package of depth %d did not extract\n", Depth);
            return false;
        }
        Out.Seconds = double(clock.nsecsElapsed()) / 1e9;
        // What the extraction holds while its folders are known: the folder structure itself.
        Out.HeapBytes = heapInUse() - before;
    }

    clock.restart();
    QProcess mkdir;
    mkdir.setWorkingDirectory(dir.filePath("."));
    mkdir.start("mkdir", {"-p", "other/" + folders});
    if (!mkdir.waitForFinished(-1) || mkdir.exitCode() != 0) {
        std::fprintf(stderr, "mkdir -p failed at depth %d\n", Depth);
        return false;
    }
    Out.MkdirSeconds = double(clock.nsecsElapsed()) / 1e9;
    return true;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int small = argc > 1 ? std::max(1, atoi(argv[1])) : 450;
    const int large = argc > 2 ? std::max(small + 1, atoi(argv[2])) : 1800;
    constexpr int Rounds = 3;
    TRun best[2];
    const int depths[2] = {small, large};
    for (int i = 0; i < 2; ++i) {
        for (int round = 0; round < Rounds; ++round) {
            TRun r;
            if (!run(depths[i], r))
                return 1;
            if (round == 0 || r.Seconds < best[i].Seconds)
                best[i] = r;
        }
        std::printf("depth_%d_seconds: %.4f\n", depths[i], best[i].Seconds);
        std::printf("depth_%d_heap_bytes: %lld\n", depths[i], best[i].HeapBytes);
        std::printf("depth_%d_mkdir_p_seconds: %.4f\n", depths[i], best[i].MkdirSeconds);
        std::printf("depth_%d_ratio: %.3f\n", depths[i], best[i].Seconds / best[i].MkdirSeconds);
    }
    // Linear growth shows as growths near the depths' own ratio, a square as its square.
    std::printf("depth_growth: %.2f\n", double(large) / double(small));
    std::printf("time_growth: %.2f\n", best[1].Seconds / best[0].Seconds);
    std::printf("heap_growth: %.2f\n", double(best[1].HeapBytes) / double(std::max(1LL, best[0].HeapBytes)));
    return 0;
}
