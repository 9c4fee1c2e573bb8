/*
 * Checks the numbers a loaded track computes and the GpxStatistics helpers behind them. Each table
 * case becomes a one-segment GPX document, written to a temporary folder, loaded through TGpxFile
 * and LoadWayPointData, and checked only on the expectations it sets, with every result also
 * required to be finite. Further tests check the bounding box and cumulative distances on a small
 * track, and call Duration, ConvertMsToKmh, Distance and CalculateAscentDescent directly.
 */
#include "QtPrinters.h"
#include "gpx/model/UGpxFile.h"
#include "gpx/model/UGpxStatistics.h"
#include "support/TestEnvironment.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

// The table names only the expectations each case checks.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {
using GpxStatistics::MetresPerDegree;

// Extra is pasted verbatim inside the trkpt, so it must be well-formed XML.
struct TPt {
    double Lat, Lon;
    const char* Extra = ""; // children after the coordinates: ele, time, extensions
};

// Every field starts at -1 or empty, values never expected, so a case checks only the fields it
// sets by designated initializer.
struct TExpected {
    double Length = -1;         // km; -1: not checked
    std::vector<double> Speeds; // km/h per point; empty: not checked
    double Ascent = -1, Descent = -1;
    TDateTime Walking = -1; // at 4 km/h
    TDateTime Needed = -1;
};

struct TCase {
    const char* Name;
    std::vector<TPt> Points;
    TExpected Expected;
};

// Seventeen significant digits let a double read back exactly, so east(1000) keeps its full value
// through the file.
QByteArray trackOf(const std::vector<TPt>& points) {
    QByteArray gpx = "<gpx><trk><trkseg>";
    for (const TPt& p : points)
        gpx += QStringLiteral("<trkpt lat=\"%1\" lon=\"%2\">%3</trkpt>")
                   .arg(p.Lat, 0, 'g', 17)
                   .arg(p.Lon, 0, 'g', 17)
                   .arg(QString::fromUtf8(p.Extra))
                   .toUtf8();
    return gpx + "</trkseg></trk></gpx>";
}

std::string ele(double e) {
    return "<ele>" + QString::number(e, 'g', 17).toStdString() + "</ele>";
}

// East along the equator, Metres apart in projected metres.
double east(double metres) {
    return metres / MetresPerDegree;
}

// In the poles case only two legs count: (0, 0) to east(1000) gives 1 km and east(5000) to
// east(6000) another, while every leg touching lat 91, lon 1e300 or lat -91 gives 0, for 2 km. The
// -90 case keeps only its first 1 km leg.
TEST(GpxStatistics, PathsAsTheyAreRead) {
    static const std::string e100 = ele(100), e110 = ele(110), e120 = ele(120), e130 = ele(130), big = ele(1e308),
                             negBig = ele(-1e308);
    // Speeds case: the first point gets 0; vel 2.5 m/s is 9 km/h; velocity 12 is taken as it
    // stands; an empty extensions gives 0; the fifth point has none, so 1 km in 6 minutes gives 10
    // km/h; the sixth shares the fifth's time, so 0. Needed is the 24 minutes from first to last
    // time.
    const TCase cases[] = {
        {"0.001 degrees of longitude on the equator", {{0, 0}, {0, 0.001}}, {.Length = 0.111}},
        {"one degree of latitude keeps its full distance", {{0, 0}, {1, 0}}, {.Length = 111.201}},
        {"speeds from extensions and from time",
         {{0, 0, "<time>2020-01-01T00:00:00Z</time>"},
          {0, east(1000),
           "<time>2020-01-01T00:06:00Z</time><extensions><kelo:KeloTPExt><vel>2.5</vel></kelo:KeloTPExt></extensions>"},
          {0, east(2000), "<time>2020-01-01T00:12:00Z</time><extensions><velocity>12</velocity></extensions>"},
          {0, east(3000), "<time>2020-01-01T00:18:00Z</time><extensions/>"},
          {0, east(4000), "<time>2020-01-01T00:24:00Z</time>"},
          {0, east(5000), "<time>2020-01-01T00:24:00Z</time>"}},
         {.Length = 5, .Speeds = {0, 9, 12, 0, 10, 0}, .Needed = 24.0 / 1440}},
        {"90 m buckets of mean elevation",
         {{0, 0, e100.c_str()},
          {0, east(30), e110.c_str()},
          {0, east(60), e120.c_str()},
          {0, east(90), e130.c_str()},
          {0, east(120), e120.c_str()}},
         {.Ascent = 5, .Descent = 0}},
        {"down again",
         {{0, 0, e130.c_str()}, {0, east(100), e100.c_str()}, {0, east(200), e110.c_str()}},
         {.Ascent = 10, .Descent = 30}},
        {"one bucket only", {{0, 0, e100.c_str()}, {0, east(50), e130.c_str()}}, {.Ascent = 0, .Descent = 0}},
        {"10 km at 4 km/h take 150 minutes", {{0, 0}, {0, east(10000)}}, {.Length = 10, .Walking = 150.0 / 1440}},
        {"beyond the poles and the date line counts 0 to and from its neighbours",
         {{0, 0}, {0, east(1000)}, {91, 0}, {0, east(5000)}, {0, east(6000)}, {0, 1e300}, {0, 0}, {-91, 0}},
         {.Length = 2}},
        {"latitude -90 projects nowhere", {{0, 0}, {0, east(1000)}, {-90, 0}, {0, 0}}, {.Length = 1}},
        {"elevations near the largest double",
         {{0, 0, big.c_str()}, {0, east(100), negBig.c_str()}, {0, east(200), big.c_str()}},
         {.Ascent = 0, .Descent = 0}},
        {"a speed that overflows reads 0",
         {{0, 0}, {0, east(10), "<extensions><KeloTPExt><vel>1e308</vel></KeloTPExt></extensions>"}},
         {.Speeds = {0, 0}}},
    };
    TempFolder dir;
    int n = 0;
    for (const TCase& c : cases) {
        TGpxFile gpx;
        ASSERT_TRUE(gpx.LoadFromGpxFile(dir.write(QStringLiteral("s%1.gpx").arg(++n), trackOf(c.Points)))) << c.Name;
        TTrack& track = *gpx.Tracks().at(0);
        // The walking speed is set before the points are loaded; 10 km at 4 km/h is 2.5 h, 150 of
        // the 1440 minutes in a day.
        track.SetSpeedPedestrian(4);
        ASSERT_TRUE(track.LoadWayPointData(nullptr)) << c.Name;
        const TExpected& x = c.Expected;
        if (x.Length >= 0) {
            EXPECT_NEAR(track.CalculateLength(), x.Length, 1e-9) << c.Name;
        }
        for (size_t i = 0; i < x.Speeds.size(); ++i)
            EXPECT_NEAR(track.Points().at(i).VelocityInKmH(), x.Speeds[i], 1e-6) << c.Name << " point " << i;
        if (x.Ascent >= 0) {
            EXPECT_DOUBLE_EQ(track.GetTotalAscent(), x.Ascent) << c.Name;
            EXPECT_DOUBLE_EQ(track.GetTotalDescent(), x.Descent) << c.Name;
        }
        if (x.Walking >= 0) {
            EXPECT_DOUBLE_EQ(track.CalculateDuration(0), x.Walking) << c.Name;
        }
        if (x.Needed >= 0) {
            EXPECT_NEAR(track.NeededTime(), x.Needed, 1e-9) << c.Name;
        }
        // Nothing is ever infinite or NaN.
        for (const double v : {track.CalculateLength(), track.GetTotalAscent(), track.GetTotalDescent(),
                               track.CalculateDuration(0), track.BBLaditudeSW(), track.BBLongitudeNE()})
            EXPECT_TRUE(std::isfinite(v)) << c.Name;
        for (const TWayPoint& p : track.Points()) {
            EXPECT_TRUE(std::isfinite(p.DistanceInKm()) && std::isfinite(p.VelocityInKmH())) << c.Name;
        }
    }
}

// SW takes the smallest latitude and longitude over all points and NE the largest, though they
// come from different points.
TEST(GpxStatistics, DistancesAndBoundingBox) {
    TempFolder dir;
    TGpxFile gpx;
    ASSERT_TRUE(gpx.LoadFromGpxFile(dir.write("b.gpx", trackOf({{47, 11}, {47.5, 10.5}, {46.5, 12}}))));
    TTrack& track = *gpx.Tracks()[0];
    ASSERT_TRUE(track.LoadWayPointData(nullptr));
    EXPECT_EQ(track.BBLaditudeSW(), 46.5);
    EXPECT_EQ(track.BBLongitudeSW(), 10.5);
    EXPECT_EQ(track.BBLaditudeNE(), 47.5);
    EXPECT_EQ(track.BBLongitudeNE(), 12);
    const std::vector<TWayPoint>& points = track.Points();
    EXPECT_EQ(points[0].DistanceInKm(), 0);
    // Each point's DistanceInKm is the running sum of the legs up to it, starting at 0.
    EXPECT_DOUBLE_EQ(points[2].DistanceInKm(),
                     track.DistanceBetween(&points[0], &points[1]) + track.DistanceBetween(&points[1], &points[2]));
    // The scale is the cosine of the first point's latitude: the order matters a little.
    EXPECT_NE(track.DistanceBetween(&points[0], &points[1]), track.DistanceBetween(&points[1], &points[0]));
    EXPECT_EQ(track.DistanceBetween(nullptr, &points[0]), 0);
    EXPECT_EQ(track.EstimateDuration(7), 0);
    EXPECT_EQ(track.CalculateDuration(2), 0);
}

TEST(GpxStatistics, DurationsAndConversions) {
    // Duration takes km and km/h and returns days: 10 / 4 = 2.5 h = 150 minutes, over 1440. A
    // speed of 0, a negative one, SpeedNotAvailable or one so small that the quotient overflows
    // gives 0.
    EXPECT_DOUBLE_EQ(GpxStatistics::Duration(10, 4), 150.0 / 1440);
    EXPECT_EQ(GpxStatistics::Duration(10, 0), 0);
    EXPECT_EQ(GpxStatistics::Duration(10, -3), 0);
    EXPECT_EQ(GpxStatistics::Duration(10, GpxStatistics::SpeedNotAvailable), 0);
    EXPECT_EQ(GpxStatistics::Duration(10, 1e-320), 0); // would be infinite
    // Whole minutes, halves to even: 2.5 and 3.5 minutes.
    EXPECT_DOUBLE_EQ(GpxStatistics::Duration(2.5, 60), 2.0 / 1440);
    EXPECT_DOUBLE_EQ(GpxStatistics::Duration(3.5, 60), 4.0 / 1440);
    // The first argument is the number of decimals: 2.47 × 3.6 = 8.892, rounded to 8.9 with 1,
    // kept whole with -1, and 2.5 × 3.6 = 9 with 0.
    EXPECT_DOUBLE_EQ(GpxStatistics::ConvertMsToKmh(1, 2.47), 8.9);
    EXPECT_DOUBLE_EQ(GpxStatistics::ConvertMsToKmh(-1, 2.47), 8.892);
    EXPECT_DOUBLE_EQ(GpxStatistics::ConvertMsToKmh(0, 2.5), 9);
    // Projected metres round halves to even as well: 0.5 m east is 0 m, 1.5 m is 2 m.
    EXPECT_EQ(GpxStatistics::Distance(0, 0, 0, east(0.5)), 0);
    EXPECT_DOUBLE_EQ(GpxStatistics::Distance(0, 0, 0, east(1.5)), 0.002);
    std::vector<TWayPoint> none;
    double ascent = 1, descent = 1;
    // On an empty list both outputs are set to 0, not left at their previous 1.
    TGeoPath::CalculateAscentDescent(none, ascent, descent);
    EXPECT_EQ(ascent, 0);
    EXPECT_EQ(descent, 0);
}
} // namespace
