// gpx_bench FILE.gpx: how long opening a GPX file and reading the points of all its tracks and
// routes takes, and the memory it needs, next to a plain pugixml parse of the same file.
// Prints "points: N", "load_ms: X", "max_rss_mb: X", "parse_ms: X" and "ratio: X" (load / parse),
// the times the best of three runs each. A file that does not load (a recording cut off) prints
// "error: REASON", "error_ms: X" and "max_rss_mb: X": what finding out costs.
#include "PugixmlBaseline.h"
#include "gpx/model/UGpxFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <sys/resource.h>

namespace {
constexpr int Runs = 3;
// The profile speeds of a device, km/h.
constexpr double Pedestrian = 4.68;
constexpr double Cyclist = 12.96;

template <typename Paths> bool loadAll(Paths& paths, long long& points) {
    for (auto& path : paths) {
        path->SetSpeedPedestrian(Pedestrian);
        path->SetSpeedCyclist(Cyclist);
        if (path->LoadWayPointData(nullptr))
            points += static_cast<long long>(path->Points().size());
    }
    return true;
}

// Opening the file and reading every track and route; the objects are freed after the timing.
double loadMs(const QString& File, long long& Points, std::unique_ptr<TGpxFile>& Loaded) {
    QElapsedTimer timer;
    timer.start();
    auto gpx = std::make_unique<TGpxFile>();
    if (!gpx->LoadFromGpxFile(File))
        return -1;
    Points = 0;
    loadAll(gpx->Tracks(), Points);
    loadAll(gpx->Routes(), Points);
    const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    Loaded = std::move(gpx);
    return elapsed;
}

double maxRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

int reportFailure(const QString& File) {
    double best = std::numeric_limits<double>::max();
    QString reason;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        TGpxFile gpx;
        if (gpx.LoadFromGpxFile(File))
            return 1;
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e6);
        reason = gpx.LoadErrorReason();
    }
    std::printf("error: %s\nerror_ms: %.1f\nmax_rss_mb: %.1f\n", reason.toUtf8().constData(), best, maxRssMb());
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gpx_bench FILE.gpx\n");
        return 2;
    }
    const QString file = QFile::decodeName(argv[1]);
    double load = std::numeric_limits<double>::max();
    long long points = 0;
    for (int run = 0; run < Runs; ++run) {
        std::unique_ptr<TGpxFile> loaded;
        const double ms = loadMs(file, points, loaded);
        if (ms < 0)
            return reportFailure(file);
        load = std::min(load, ms);
    }
    // The peak so far is the program's own: the pugixml baseline runs after it.
    const double peakMb = maxRssMb();
    double parse = std::numeric_limits<double>::max();
    for (int run = 0; run < Runs; ++run)
        parse = std::min(parse, PugixmlBaseline::parseMs(file));
    if (parse < 0) {
        std::fprintf(stderr, "%s does not parse\n", argv[1]);
        return 1;
    }
    std::printf("points: %lld\nload_ms: %.1f\nmax_rss_mb: %.1f\nparse_ms: %.1f\nratio: %.2f\n", points, load, peakMb,
                parse, load / parse);
    return 0;
}
