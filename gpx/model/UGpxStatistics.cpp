/*
 * Computes a path's statistics from its points: distances by the projected whole metres of
 * Distance, speeds from the extensions or from time and distance, ascent and descent from 90 m
 * buckets of mean elevation, and durations at the path's walking and cycling speeds. AddPoint is
 * called once per point in order, with the point before it, growing Stats' bounding box and
 * running length and storing each point's running distance. FinishStatistics buckets points by
 * those stored distances, so it must come after every AddPoint.
 */
#include "gpx/model/UGpxStatistics.h"

#include "gpx/model/UGpxFile.h"

#include <cmath>
#include <numbers>

namespace {
using namespace GpxStatistics;

bool onEarth(double latitude, double longitude) {
    return std::fabs(latitude) <= 90 && std::fabs(longitude) <= 180;
}

// Projected northing in whole metres; not finite at latitude -90.
double northing(double latitude) {
    // ln(tan(latitude/2 + 45°)) × R: 0 at the equator; at -90 the tangent is 0 and the log is
    // -inf.
    return std::nearbyint(std::log(std::tan(latitude * std::numbers::pi / 360 + std::numbers::pi / 4)) * EarthRadius);
}
} // namespace

double GpxStatistics::Distance(double LatitudeA, double LongitudeA, double LatitudeB, double LongitudeB) {
    if (!onEarth(LatitudeA, LongitudeA) || !onEarth(LatitudeB, LongitudeB))
        return 0;
    const double xA = std::nearbyint(LongitudeA * MetresPerDegree);
    const double xB = std::nearbyint(LongitudeB * MetresPerDegree);
    const double yA = northing(LatitudeA);
    const double yB = northing(LatitudeB);
    if (!std::isfinite(yA) || !std::isfinite(yB))
        return 0;
    // Recovers cos of A's latitude from its rounded northing, undoing Mercator's stretch: at the
    // equator y is 0 and the scale is sin(pi/2) = 1.
    const double scale = std::sin(2 * std::atan(std::exp(yA / EarthRadius)));
    // The squares are summed in double: points far apart would overflow 32-bit integers.
    const double dx = xA - xB;
    const double dy = yA - yB;
    return FiniteOrZero(scale * std::sqrt(dx * dx + dy * dy) / 1000);
}

TDateTime GpxStatistics::Duration(double LengthInKm, double SpeedKmh) {
    // The negated test also returns 0 for a NaN speed. 12 km at 5 km/h gives 144 minutes, 0.1 day.
    if (!(SpeedKmh > 0) || SpeedKmh == SpeedNotAvailable)
        return 0;
    const double minutes = std::nearbyint(LengthInKm / SpeedKmh * 60);
    return FiniteOrZero(minutes / 1440);
}

double GpxStatistics::ConvertMsToKmh(int Digits, double Value) {
    const double kmh = Value * 3.6;
    if (Digits < 0)
        return kmh;
    // Halves round to even: 1.25 m/s is 4.5 km/h, which Digits 0 makes 4.
    const double factor = std::pow(10.0, Digits);
    return std::nearbyint(kmh * factor) / factor;
}

TDateTime TGeoPath::EstimateDuration(uint8_t Profile) const {
    // Profile 0 is walking, 1 cycling; any other profile gives 0.
    switch (Profile) {
    case 0:
        return Duration(FLengthInKm, FSpeedPedestrian);
    case 1:
        return Duration(FLengthInKm, FSpeedCyclist);
    default:
        return 0;
    }
}

TDateTime TGeoPath::CalculateDuration(uint8_t Profile) const {
    switch (Profile) {
    case 0:
        return FDurationWalking;
    case 1:
        return FDurationCycling;
    default:
        return 0;
    }
}

double TGeoPath::DistanceBetween(const TWayPoint* A, const TWayPoint* B) const {
    if (!A || !B)
        return 0;
    return Distance(A->Latitude(), A->Longitude(), B->Latitude(), B->Longitude());
}

void TGeoPath::CalculateAscentDescent(const std::vector<TWayPoint>& Points, double& Ascent, double& Descent) {
    Ascent = Descent = 0;
    // Without points the first bucket stays empty and has no mean: nothing to climb.
    if (Points.empty())
        return;
    double start = 0;
    double sum = 0;
    double count = 0;
    double previous = 0;
    bool hasPrevious = false;
    // Only changes between successive bucket means count; the first bucket just sets previous.
    // Points at 0, 50 and 100 m with elevations 10, 20 and 40: the bucket {0, 50} has mean 15, 100
    // - 0 > 90 closes it, {100} has mean 40, so Ascent is 25.
    const auto closeBucket = [&] {
        const double mean = sum / count;
        if (hasPrevious) {
            if (mean > previous)
                Ascent += mean - previous;
            else if (previous > mean)
                Descent += previous - mean;
        }
        previous = mean;
        hasPrevious = true;
    };
    for (const TWayPoint& point : Points) {
        const double d = point.DistanceInKm() * 1000;
        if (d - start > BucketLength) {
            closeBucket();
            start = d;
            sum = count = 0;
        }
        sum += point.Elevation();
        ++count;
    }
    closeBucket();
    Ascent = FiniteOrZero(Ascent);
    Descent = FiniteOrZero(Descent);
}

void TGeoPath::AddPoint(TStatistics& Stats, TWayPoint& Point, const TWayPoint* Previous, bool Track,
                        TSpeedSource Source, double ExtensionSpeed) const {
    const double latitude = Point.Latitude();
    const double longitude = Point.Longitude();
    // The negated test lets a NaN bound take the point's value.
    if (!(latitude >= Stats.BBLaditudeSW))
        Stats.BBLaditudeSW = latitude;
    if (!(longitude >= Stats.BBLongitudeSW))
        Stats.BBLongitudeSW = longitude;
    if (latitude > Stats.BBLaditudeNE)
        Stats.BBLaditudeNE = latitude;
    if (longitude > Stats.BBLongitudeNE)
        Stats.BBLongitudeNE = longitude;
    // The first point has no Previous and adds 0.
    Stats.LengthInKm += DistanceBetween(Previous, &Point);
    Point.SetDistanceInKm(Stats.LengthInKm);
    if (!Track)
        return;
    double speed = 0;
    if (Source == TSpeedSource::Extensions) {
        speed = ExtensionSpeed;
    } else if (Previous) {
        // Timestamps are in days; fabs keeps out-of-order times positive. 1 km in 1/96 day is 0.25
        // h, 4 km/h; equal times leave the speed 0.
        const double hours = std::fabs(Point.Timestamp() - Previous->Timestamp()) * 24;
        if (hours != 0)
            speed = (Point.DistanceInKm() - Previous->DistanceInKm()) / hours;
    }
    speed = FiniteOrZero(speed);
    Point.SetVelocityInKmH(speed);
    if (speed != 0)
        Stats.HasVelocities = true;
    if (Point.Elevation() != 0)
        Stats.HasElevations = true;
}

void TGeoPath::FinishStatistics(TStatistics& Stats, const std::vector<TWayPoint>& Points, bool Track) const {
    CalculateAscentDescent(Points, Stats.TotalAscent, Stats.TotalDescent);
    Stats.DurationCycling = Duration(Stats.LengthInKm, FSpeedCyclist);
    Stats.DurationWalking = Duration(Stats.LengthInKm, FSpeedPedestrian);
    // Last minus first timestamp, in days; only for tracks with points.
    if (Track && !Points.empty())
        Stats.NeededTime = Points.back().Timestamp() - Points.front().Timestamp();
}
