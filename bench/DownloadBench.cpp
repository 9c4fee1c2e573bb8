// Downloads one large body from a loopback server through TInternetInterface and through the curl
// command line, both into a file in the same folder, and prints both throughputs and their ratio.
//   trekora_bench_download [MiB] [rounds]     (defaults: 512 MiB, 4 rounds; the best round counts)
//
// DownloadFileFromURL puts a finished download in place only after flushing it to disk, so the
// curl run flushes its file too (sync FILE) inside its timed span: both measure a download that is
// on disk when they end, and neither leaves dirty pages that slow down the run after it. The two
// take turns going first.
#include "support/LoopbackHttpServer.h"

#include "foundation/UInternetInterface.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The program's downloads always run with a sink; this one only counts.
class CountingProgress : public IProgress {
public:
    uint64_t Calls = 0;
    void SetProgress(uint8_t, bool&) override { ++Calls; }
    void NextPartition() override {}
};

double mibPerSecond(int64_t bytes, qint64 elapsedMs) {
    return elapsedMs > 0 ? (static_cast<double>(bytes) / (1024.0 * 1024.0)) / (elapsedMs / 1000.0) : 0.0;
}

bool checkFile(const QString& path, int64_t size, const char* who) {
    const qint64 got = QFileInfo(path).size();
    QFile::remove(path);
    if (got == size)
        return true;
    std::fprintf(stderr, "%s wrote %lld of %lld bytes\n", who, static_cast<long long>(got),
                 static_cast<long long>(size));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int64_t mib = argc > 1 ? std::max(1, std::atoi(argv[1])) : 512;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
    const int64_t size = mib * 1024 * 1024;

    LoopbackHttpServer server;
    server.serveGenerated("/body.bin", size);
    const QString url = server.url("/body.bin");
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 2;
    }

    double best = 0, bestCurl = 0;
    const auto runOurs = [&] {
        const QString ours = folder.filePath("ours.bin");
        CountingProgress progress;
        int code = -1;
        QElapsedTimer timer;
        timer.start();
        const bool ok = DownloadFileFromURL(TInternetServices{}, url, ours, &progress, code);
        const qint64 ms = timer.elapsed();
        if (!ok || !checkFile(ours, size, "TInternetInterface")) {
            std::fprintf(stderr, "download failed with %d\n", code);
            return false;
        }
        best = std::max(best, mibPerSecond(size, ms));
        return true;
    };
    const auto runCurl = [&] {
        const QString theirs = folder.filePath("curl.bin");
        QElapsedTimer timer;
        timer.start();
        const int rc = QProcess::execute(
            "curl", {"--silent", "--show-error", "--fail", "--noproxy", "*", "--output", theirs, url});
        const int synced = rc == 0 ? QProcess::execute("sync", {theirs}) : -1;
        const qint64 ms = timer.elapsed();
        if (rc != 0 || synced != 0 || !checkFile(theirs, size, "curl")) {
            std::fprintf(stderr, "curl failed with %d\n", rc);
            return false;
        }
        bestCurl = std::max(bestCurl, mibPerSecond(size, ms));
        return true;
    };
    for (int round = 0; round < rounds; ++round) {
        const bool ok = round % 2 == 0 ? runOurs() && runCurl() : runCurl() && runOurs();
        if (!ok)
            return 1;
    }
    std::printf("download_size_mib %lld\n", static_cast<long long>(mib));
    std::printf("trekora_download_mib_per_s %.1f\n", best);
    std::printf("curl_download_mib_per_s %.1f\n", bestCurl);
    std::printf("ratio_trekora_to_curl %.3f\n", bestCurl > 0 ? best / bestCurl : 0.0);
    return 0;
}
