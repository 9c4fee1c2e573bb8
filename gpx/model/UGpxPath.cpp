// Reading the points of a track or route.
#include "gpx/model/UGpxFile.h"
#include "gpx/model/UGpxReader.h"

#include <algorithm>
#include <functional>
#include <new>

namespace {
// Collects the points of one reading with their running statistics, and reports progress.
class TPathPoints : public GpxReader::TPointSink {
public:
    TPathPoints(TGeoPath& Path, IProgress* Progress,
                std::function<void(TWayPoint&, const TWayPoint*, bool, double)> Add)
        : FPath(Path), FProgress(Progress), FAdd(std::move(Add)) {}

    void Begin(int64_t PointCount) override {
        FTotal = PointCount;
        // Reserved once, so the points do not move while the path is read; a count that was
        // wrong only costs a move before the points are published.
        Points.reserve(static_cast<size_t>(std::max<int64_t>(PointCount, 0)));
    }

    bool Point(TWayPoint&& Point, bool Extensions, double Speed) override {
        Point.SetParent(&FPath);
        Points.push_back(std::move(Point));
        const size_t count = Points.size();
        FAdd(Points.back(), count > 1 ? &Points[count - 2] : nullptr, Extensions, Speed);
        if (FProgress) {
            const int64_t done = static_cast<int64_t>(count);
            const int64_t percent = FTotal > 0 ? std::min<int64_t>(done * 100 / FTotal, 100) : 100;
            bool aborted = false;
            FProgress->SetProgress(static_cast<uint8_t>(percent), aborted);
            if (aborted) {
                Aborted = true;
                return false;
            }
        }
        return true;
    }

    std::vector<TWayPoint> Points;
    bool Aborted = false;

private:
    TGeoPath& FPath;
    IProgress* FProgress;
    std::function<void(TWayPoint&, const TWayPoint*, bool, double)> FAdd;
    int64_t FTotal = 0;
};
} // namespace

bool TGeoPath::ReadPoints(bool Track, IProgress* Progress) {
    // Works on its own values and publishes them together at the end: the user-interface thread
    // may look at the path meanwhile, and sees either the values before or the finished ones.
    try {
        if (!FParent || FParent->FilePath().isEmpty())
            return false;
        TStatistics stats;
        TPathPoints points(*this, Progress,
                           [&](TWayPoint& point, const TWayPoint* previous, bool extensions, double speed) {
                               AddPoint(stats, point, previous, Track,
                                        extensions ? TSpeedSource::Extensions : TSpeedSource::Time, speed);
                           });
        if (!GpxReader::ReadPoints(FParent->FilePath(), FParent->Stamp(), FPlace, Track, points))
            return false;
        // A path without points never counts as loaded, a track as a route.
        if (points.Aborted || points.Points.empty())
            return false;
        FinishStatistics(stats, points.Points, Track);
        Publish(std::move(points.Points), stats);
        return true;
    } catch (...) {
        // Out of memory on a huge path among them: the reading fails like any other.
        return false;
    }
}

void TGeoPath::Publish(std::vector<TWayPoint>&& Points, const TStatistics& Stats) {
    FPoints = std::move(Points);
    FBBLaditudeSW = Stats.BBLaditudeSW;
    FBBLongitudeSW = Stats.BBLongitudeSW;
    FBBLaditudeNE = Stats.BBLaditudeNE;
    FBBLongitudeNE = Stats.BBLongitudeNE;
    FLengthInKm = Stats.LengthInKm;
    FDurationCycling = Stats.DurationCycling;
    FDurationWalking = Stats.DurationWalking;
    FTotalAscent = Stats.TotalAscent;
    FTotalDescent = Stats.TotalDescent;
    FNeededTime = Stats.NeededTime;
    FHasElevations = Stats.HasElevations;
    FHasVelocities = Stats.HasVelocities;
    FPointsLoaded.store(true, std::memory_order_release);
}

bool TTrack::LoadWayPointData(IProgress* Progress) {
    return ReadPoints(true, Progress);
}

bool TRoute::LoadWayPointData(IProgress* Progress) {
    return ReadPoints(false, Progress);
}
