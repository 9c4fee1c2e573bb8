// The figures of the profile charts: kilometre step and segments, point positions, value rows and
// scales, and the reduction of long polylines.
#include "QtPrinters.h"
#include "gpx/charts/UProfileChartMath.h"

#include <QImage>
#include <QLocale>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

using namespace ProfileChart;

namespace {
// Text metrics of the worked examples: "999" is 20 px wide, a line of text 14 px high.
constexpr int Width999 = 20;
constexpr int TextHeight = 14;
const std::vector<int> ElevationIntervals = {200, 100, 50, 10, 5, 1};
const std::vector<int> VelocityIntervals = {10, 5, 1};

std::vector<TProfilePoint> pointsAt(const std::vector<double>& Distances, double Value = 0) {
    std::vector<TProfilePoint> points;
    for (const double d : Distances)
        points.push_back({Value, d, nullptr});
    return points;
}

std::vector<TProfilePoint> valued(const std::vector<double>& Values) {
    std::vector<TProfilePoint> points;
    for (size_t i = 0; i < Values.size(); ++i)
        points.push_back({Values[i], static_cast<double>(i), nullptr});
    return points;
}

std::vector<double> labelValues(const std::vector<TScaleLabel>& Labels) {
    std::vector<double> values;
    for (const TScaleLabel& label : Labels)
        values.push_back(label.Value);
    return values;
}

TEST(ProfileChartMath, KilometreStepOfTheWorkedExample) {
    // 12.4 km in 600 px: raw 0.58 gives step 1; the count starts at 22 and falls to 12.
    const TKmStep step = ChooseKmStep(12.4, 600, Width999);
    EXPECT_EQ(step.Step, 1);
    EXPECT_EQ(step.Count, 12);
    EXPECT_EQ(step.SegmentWidth, 596 / 12);

    std::vector<double> distances;
    for (int i = 0; i <= 124; ++i)
        distances.push_back(i / 10.0);
    const std::vector<TProfilePoint> points = pointsAt(distances);
    const std::vector<TSegment> segments = BuildSegments(points, step, 12.4, 600);
    ASSERT_EQ(segments.size(), 12u);
    EXPECT_EQ(segments[0].Left, 4);
    EXPECT_EQ(segments[0].Right, 4 + 49);
    EXPECT_FALSE(segments[10].IsFinal);
    const TSegment& last = segments.back();
    EXPECT_TRUE(last.IsFinal);
    EXPECT_EQ(last.MinKm, 11);
    EXPECT_EQ(last.MaxKm, 12.4);
    EXPECT_EQ(last.Left, 11 * 49 + 4);
    EXPECT_EQ(last.Right, 600);
    // Every point once, in order: a point on a boundary opens the next segment.
    int next = 0;
    for (const TSegment& segment : segments) {
        EXPECT_EQ(segment.First, next);
        next += segment.Count;
    }
    EXPECT_EQ(next, 125);
    EXPECT_EQ(segments[1].First, 10); // 1.0 km is not below the first segment's 1 km
}

TEST(ProfileChartMath, KilometreStepTable) {
    struct Case {
        double Total;
        int Width;
        double Step;
        int Count;
    } cases[] = {
        {100, 600, 8, 12},    // raw 4.7 gives 1, doubled three times to cover 22 labels
        {1.05, 600, 0.1, 10}, // raw 0.05
        {0.2, 14, 1, 0},      // a narrow drawing: one label of step 1 is more than the whole
        {5, 0, 100, 0},       // no room at all
        {0, 600, 0, 0},       // zero length: no segment
        {std::numeric_limits<double>::quiet_NaN(), 600, 0, 0},
        {std::numeric_limits<double>::infinity(), 600, 0, 0},
        {2e6, 600, 0, 0}, // not a believable track
        {-3, 600, 0, 0},
    };
    for (const Case& c : cases) {
        const TKmStep step = ChooseKmStep(c.Total, c.Width, Width999);
        EXPECT_EQ(step.Count, c.Count) << c.Total << " km in " << c.Width << " px";
        if (c.Count > 0 || c.Step > 0) {
            EXPECT_EQ(step.Step, c.Step) << c.Total << " km in " << c.Width << " px";
        }
        EXPECT_TRUE(BuildSegments(pointsAt({0, 1}), step, c.Total, c.Width).size() == static_cast<size_t>(c.Count));
    }
    EXPECT_TRUE(IsDrawableLength(12.4));
    EXPECT_FALSE(IsDrawableLength(0));
}

TEST(ProfileChartMath, PointsSpreadEvenlyOverTheirSegment) {
    TSegment segment;
    segment.Left = 4;
    segment.Right = 53;
    EXPECT_EQ(segment.GetX(0), 4); // no point: the left boundary
    segment.Count = 1;
    EXPECT_EQ(segment.GetX(0), 28); // 28.5 rounds to even
    segment.Count = 3;
    EXPECT_EQ(segment.GetX(0), 4);
    EXPECT_EQ(segment.GetX(1), 28);
    EXPECT_EQ(segment.GetX(2), 53);
    segment.Count = 50;
    EXPECT_EQ(segment.GetX(49), 53);
    EXPECT_EQ(segment.GetXViewport(1, -200), -200 + 5);
    EXPECT_EQ(segment.GetXViewport(50, -200), 4); // not one of its points
}

TEST(ProfileChartMath, ContainsAndClosestPoint) {
    TSegment segment;
    segment.Left = 0;
    segment.Right = 8;
    segment.Count = 3; // at 0, 4 and 8
    EXPECT_TRUE(segment.Contains(0));
    EXPECT_FALSE(segment.Contains(8));
    EXPECT_FALSE(segment.Contains(-1));
    segment.IsFinal = true;
    EXPECT_TRUE(segment.Contains(8));
    EXPECT_FALSE(segment.Contains(9));
    EXPECT_EQ(segment.GetClosestPoint(2), 0); // tie between 0 and 4: the first
    EXPECT_EQ(segment.GetClosestPoint(6), 1);
    EXPECT_EQ(segment.GetClosestPoint(4), 1);
    EXPECT_EQ(segment.GetClosestPoint(7), 2);
    segment.Count = 0;
    EXPECT_EQ(segment.GetClosestPoint(3), -1);

    const std::vector<TProfilePoint> points = pointsAt({0, 0.5, 1, 1.5, 2.5});
    const std::vector<TSegment> segments = BuildSegments(points, {1, 2, 10}, 2.5, 24);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(SegmentAt(segments, 3), -1);
    EXPECT_EQ(SegmentAt(segments, 13), 0);
    EXPECT_EQ(SegmentAt(segments, 14), 1);
    EXPECT_EQ(SegmentAt(segments, 24), 1);
    EXPECT_EQ(SegmentOfPoint(segments, 1), 0);
    EXPECT_EQ(SegmentOfPoint(segments, 2), 1);
    EXPECT_EQ(SegmentOfPoint(segments, 5), -1);
    EXPECT_EQ(SegmentOfPoint(segments, -1), -1);
}

TEST(ProfileChartMath, RowsOfValues) {
    const TValueRange range = ComputeRange(valued({312, 700, 1187}));
    EXPECT_EQ(range.Min, 312);
    EXPECT_EQ(range.Max, 1187);
    EXPECT_TRUE(range.HasData);
    EXPECT_EQ(ValueToRow(1187, range, 200), 35);
    EXPECT_EQ(ValueToRow(312, range, 200), 170);
    EXPECT_EQ(ValueToRow(700, range, 200), 35 + static_cast<int>(std::nearbyint(487 * 135.0 / 875)));

    const TValueRange flat = ComputeRange(valued({250, 250}));
    EXPECT_EQ(ValueToRow(250, flat, 200), 30);
    const TValueRange none = ComputeRange(valued({0, 0, 0}));
    EXPECT_FALSE(none.HasData);
    EXPECT_EQ(ValueToRow(0, none, 200), 170);
    // Below sea level: no value above 0, yet the rows follow the values.
    const TValueRange below = ComputeRange(valued({-20, -5}));
    EXPECT_FALSE(below.HasData);
    EXPECT_EQ(below.Min, -20);
    EXPECT_EQ(below.Max, -5);
    EXPECT_EQ(ValueToRow(-5, below, 200), 35);
    EXPECT_EQ(ValueToRow(-20, below, 200), 170);
    // No points: the range is empty and every row the bottom one.
    const TValueRange empty = ComputeRange({});
    EXPECT_FALSE(std::isfinite(empty.Delta));
    EXPECT_EQ(ValueToRow(100, empty, 200), 170);
    // A span that is not finite counts as none; rows far off stay integers.
    const TValueRange huge = ComputeRange(valued({-1e308, 1e308}));
    EXPECT_EQ(ValueToRow(5, huge, 200), 30);
    const TValueRange wide = ComputeRange(valued({0, 1e300}));
    EXPECT_LT(ValueToRow(-1e308, wide, 200), 100000);
    EXPECT_GT(ValueToRow(1e308, wide, 200), -100000);
}

TEST(ProfileChartMath, MetreScaleOfTheWorkedExample) {
    // Usable 121 px, label 22 px: raw 159 gives 100 over 300-1200, a span beyond 800: 200 over 200-1200.
    const TValueRange range = ComputeRange(valued({312, 1187}));
    const TValueScale scale = ChooseValueScale(range, 200, TextHeight, ElevationIntervals);
    EXPECT_EQ(scale.Interval, 200);
    EXPECT_EQ(scale.Low, 200);
    EXPECT_EQ(scale.High, 1200);
    const std::vector<TScaleLabel> labels = ScaleLabels(scale, range, 200, false);
    EXPECT_EQ(labelValues(labels), (std::vector<double>{200, 400, 600, 800, 1000, 1200}));
    EXPECT_EQ(labels[1].Row, ValueToRow(400, range, 200));
    // 200 m lies below the value rows, so the axis takes the next label's row.
    EXPECT_EQ(XAxisRow(scale, range, 200), ValueToRow(400, range, 200));

    const TValueRange flat = ComputeRange(valued({250, 250, 250}));
    const TValueScale flatScale = ChooseValueScale(flat, 200, TextHeight, ElevationIntervals);
    const std::vector<TScaleLabel> flatLabels = ScaleLabels(flatScale, flat, 200, false);
    ASSERT_EQ(flatLabels.size(), 1u);
    EXPECT_EQ(flatLabels[0].Value, 250);
    EXPECT_EQ(flatLabels[0].Row, 30);
    EXPECT_EQ(XAxisRow(flatScale, flat, 200), 30);
}

TEST(ProfileChartMath, SpeedScaleWithItsZeroLabel) {
    // raw 4.4 gives 1 over 3-27, a span beyond 8: 2 over 2-28, beside the 0 label.
    const TValueRange range = ComputeRange(valued({3, 15, 27}));
    const TValueScale scale = ChooseValueScale(range, 200, TextHeight, VelocityIntervals);
    EXPECT_EQ(scale.Interval, 2);
    EXPECT_EQ(scale.Low, 2);
    EXPECT_EQ(scale.High, 28);
    std::vector<double> expected = {0};
    for (int v = 2; v <= 28; v += 2)
        expected.push_back(v);
    const std::vector<TScaleLabel> labels = ScaleLabels(scale, range, 200, true);
    EXPECT_EQ(labelValues(labels), expected);
    EXPECT_EQ(labels[0].Row, ValueToRow(0, range, 200));

    // Without speeds the 0 label and the line lie on the bottom value row.
    const TValueRange none = ComputeRange(valued({0, 0}));
    const TValueScale noneScale = ChooseValueScale(none, 200, TextHeight, VelocityIntervals);
    const std::vector<TScaleLabel> noneLabels = ScaleLabels(noneScale, none, 200, true);
    ASSERT_EQ(noneLabels.size(), 1u);
    EXPECT_EQ(noneLabels[0].Value, 0);
    EXPECT_EQ(noneLabels[0].Row, 170);
    EXPECT_EQ(XAxisRow(noneScale, none, 200), 170);

    // The largest speed interval is 10 (doubled to 20), never the metre scale's 50 or more.
    const TValueScale fast = ChooseValueScale(ComputeRange(valued({0, 300})), 200, TextHeight, VelocityIntervals);
    EXPECT_EQ(fast.Interval, 20);
}

TEST(ProfileChartMath, NegativeValuesRoundTheirMagnitude) {
    struct Case {
        double Value;
        int Interval;
        bool Up;
        double Expected;
    } cases[] = {
        {312, 100, false, 300}, {312, 100, true, 400},  {-312, 100, false, -300}, {-312, 100, true, -400},
        {-50, 20, true, -60},   {400, 200, false, 400}, {0, 5, true, 0},          {-0.0, 5, false, 0},
    };
    for (const Case& c : cases) {
        const double rounded = RoundToInterval(c.Value, c.Interval, c.Up);
        EXPECT_EQ(rounded, c.Expected) << c.Value << " / " << c.Interval << (c.Up ? " up" : " down");
        EXPECT_FALSE(std::signbit(rounded) && rounded == 0) << "negative zero for " << c.Value;
    }
    // A track below sea level: its lowest label lies above its minimum, mirrored.
    const TValueRange range = ComputeRange(valued({-312, -50}));
    const TValueScale scale = ChooseValueScale(range, 200, TextHeight, ElevationIntervals);
    EXPECT_EQ(scale.Interval, 20);
    EXPECT_EQ(scale.Low, -300);
    EXPECT_EQ(scale.High, -60);
    EXPECT_EQ(FormatWholeValue(scale.Low), "-300");
    EXPECT_EQ(FormatWholeValue(-0.0), "0");
}

TEST(ProfileChartMath, LowDrawingsAndHugeSpansKeepTheLabelsBounded) {
    // A collapsed splitter: usable rows would be negative; the scale stays that of one usable row.
    const TValueRange range = ComputeRange(valued({312, 1187}));
    for (const int height : {79, 60, 30, 1, 0}) {
        const TValueScale scale = ChooseValueScale(range, height, TextHeight, ElevationIntervals);
        EXPECT_EQ(scale.Interval, 200) << height;
        const std::vector<TScaleLabel> labels = ScaleLabels(scale, range, height, false);
        EXPECT_LE(labels.size(), 6u) << height;
    }
    // Elevations of 1e308: a bounded number of labels, no two on one row.
    for (const std::vector<double>& values : std::vector<std::vector<double>>{{0, 1e308}, {-1e308, 1e308}, {1e308}}) {
        const TValueRange big = ComputeRange(valued(values));
        const TValueScale scale = ChooseValueScale(big, 200, TextHeight, ElevationIntervals);
        const std::vector<TScaleLabel> labels = ScaleLabels(scale, big, 200, true);
        EXPECT_LE(labels.size(), 200u);
        for (size_t i = 1; i < labels.size(); ++i)
            EXPECT_NE(labels[i].Row, labels[i - 1].Row);
        (void)XAxisRow(scale, big, 200);
    }
    // A span that needs more labels than rows: at most one per row.
    const TValueRange span = ComputeRange(valued({0, 100000}));
    TValueScale dense;
    dense.Interval = 1;
    dense.Low = 0;
    dense.High = 100000;
    const std::vector<TScaleLabel> labels = ScaleLabels(dense, span, 200, false);
    EXPECT_LE(labels.size(), 200u);
    EXPECT_GE(labels.size(), 100u);
}

TEST(ProfileChartMath, KilometreLabels) {
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(FormatKm(0), "0");
    EXPECT_EQ(FormatKm(0.5), "0.5");
    EXPECT_EQ(FormatKm(12), "12");
    EXPECT_EQ(FormatKm(0.25), "0.3");
    EXPECT_EQ(FormatKm(0.05 * 3), "0.2");
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(FormatKm(2.5), "2,5");
    EXPECT_EQ(FormatKm(1000), "1000");
    QLocale::setDefault(saved);
}

QImage drawn(const std::vector<QPoint>& Line, QSize Size) {
    QImage image(Size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::blue, 2));
    painter.drawPolyline(Line.data(), static_cast<int>(Line.size()));
    return image;
}

TEST(ProfileChartMath, ReducedPolylineDrawsTheSamePixels) {
    // 100,000 points over 300 columns: a jagged profile with plateaus and spikes.
    std::vector<TProfilePoint> points;
    for (int i = 0; i < 100000; ++i) {
        const double value = 500 + 300 * std::sin(i / 3000.0) + ((i * 7919) % 97) - (i % 5000 == 0 ? 250 : 0);
        points.push_back({value, i / 10000.0, nullptr});
    }
    const TValueRange range = ComputeRange(points);
    const TKmStep step = ChooseKmStep(points.back().DistanceInKm, 300, Width999);
    const std::vector<TSegment> segments = BuildSegments(points, step, points.back().DistanceInKm, 300);
    const std::vector<QPoint> reduced = GraphPolyline(points, segments, range, 200);
    EXPECT_LE(reduced.size(), 4u * 301);

    std::vector<QPoint> full = {QPoint(segments.front().Left, ValueToRow(points.front().Value, range, 200))};
    for (const TSegment& segment : segments)
        for (int k = 0; k < segment.Count; ++k)
            full.emplace_back(segment.GetX(k), ValueToRow(points[segment.First + k].Value, range, 200));
    EXPECT_EQ(drawn(reduced, {300, 200}), drawn(full, {300, 200}));

    // A run keeps its extremes in their order.
    TColumnReducer reducer;
    for (const QPoint p :
         {QPoint(1, 5), QPoint(1, 9), QPoint(1, 2), QPoint(1, 6), QPoint(2, 3), QPoint(3, 4), QPoint(3, 4)})
        reducer.Add(p);
    EXPECT_EQ(reducer.Finish(), (std::vector<QPoint>{{1, 5}, {1, 9}, {1, 2}, {1, 6}, {2, 3}, {3, 4}, {3, 4}}));
    EXPECT_TRUE(GraphPolyline(points, {}, range, 200).empty());
}

} // namespace
