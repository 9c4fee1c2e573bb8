#pragma once
// The arithmetic of the profile charts (elevation and speed over the distance along a path), kept
// apart from painting so that every figure can be checked without a window. Text metrics come in
// as numbers measured on the drawing's font. Pixel positions are worked out in double and clamped
// before they become integers, so values from a user's file cannot overflow a conversion.
#include <QPoint>
#include <QString>
#include <span>
#include <vector>

class TWayPoint;

namespace ProfileChart {

// Layout in pixels.
constexpr int ScaleWidth = 58;     // the value scale left of the drawing
constexpr int YAxisX = 50;         // the value axis on the scale
constexpr int TickLeft = 47;       // value ticks run from here ...
constexpr int TickRight = 53;      // ... to here
constexpr int LabelGap = 11;       // value labels end this far left of the scale's right edge
constexpr int DrawingIndent = 4;   // the kilometre axis starts this far into the drawing
constexpr int TopRow = 35;         // row of the highest value
constexpr int BottomMargin = 30;   // the lowest value lies this far above the bottom
constexpr int ZoomStep = 200;      // each zoom level widens the drawing by this much
constexpr double MaxTotalKm = 1e6; // longer paths (25 times round the earth) are not believable

// One plotted point: its value, its distance from the start and the point it was made from.
struct TProfilePoint {
    double Value = 0;
    double DistanceInKm = 0;
    const TWayPoint* WayPoint = nullptr;
};

// Smallest and largest value; the minimum starts at the largest double and the maximum at the
// lowest, so an empty list has a delta that is not finite and any real value replaces both.
struct TValueRange {
    double Min = 0;
    double Max = 0;
    double Delta = 0;
    bool HasData = false; // any value above 0
};
[[nodiscard]] TValueRange ComputeRange(std::span<const TProfilePoint> Points);

// Row of a value in a drawing of that height: the maximum on row 35, the minimum 30 above the
// bottom. Without a finite positive delta every value lies on row 30 when there is data, else 30
// above the bottom.
[[nodiscard]] int ValueToRow(double Value, const TValueRange& Range, int BitmapHeight);

// The kilometre axis: the step between labels, the number of segments and their width.
struct TKmStep {
    double Step = 0;
    int Count = 0;
    int SegmentWidth = 0;
};
// TotalKm is the distance of the last point; TextWidth999 the width of the text "999".
[[nodiscard]] TKmStep ChooseKmStep(double TotalKm, int BitmapWidth, int TextWidth999);
// A total that is finite, above 0 and believable; anything else draws the axes only.
[[nodiscard]] bool IsDrawableLength(double TotalKm);

// One stretch of the kilometre axis with the points that fall into it; its points are spread evenly
// over its width by their order, not by their distance.
struct TSegment {
    int First = 0; // index of its first point in the chart's list
    int Count = 0;
    bool IsFinal = false;
    double MinKm = 0;
    double MaxKm = 0;
    int Left = 0;
    int Right = 0;

    // X of its K-th point.
    [[nodiscard]] int GetX(int K) const;
    // Left <= X < Right; the final segment includes its right edge.
    [[nodiscard]] bool Contains(int X) const;
    // The K whose x is nearest to X, the first on ties; -1 without points.
    [[nodiscard]] int GetClosestPoint(int X) const;
    // Shift + x of the K-th point when K is one of its points, else its left boundary.
    [[nodiscard]] int GetXViewport(int K, int Shift) const;
};
[[nodiscard]] std::vector<TSegment> BuildSegments(std::span<const TProfilePoint> Points, const TKmStep& Step,
                                                  double TotalKm, int BitmapWidth);
// Index of the segment that contains X, -1 when none does.
[[nodiscard]] int SegmentAt(const std::vector<TSegment>& Segments, int X);
// Index of the segment that holds the point with that index, -1 when none does.
[[nodiscard]] int SegmentOfPoint(const std::vector<TSegment>& Segments, int PointIndex);

// The value scale: label interval and the lowest and highest label.
struct TValueScale {
    int Interval = 1;
    double Low = 0;
    double High = 0;
};
// Intervals lists the chart's label steps from the largest down to 1: the first one the raw step
// exceeds is taken (1 when none), doubled when the labels would span more than eight of it.
[[nodiscard]] TValueScale ChooseValueScale(const TValueRange& Range, int BitmapHeight, int TextHeight,
                                           std::span<const int> Intervals);
// The value rounded down (Up: up) to a multiple of the interval, negative values mirrored: their
// magnitude is rounded, so -312 goes down to -300 and up to -400.
[[nodiscard]] double RoundToInterval(double Value, int Interval, bool Up);

struct TScaleLabel {
    double Value = 0;
    int Row = 0;
};
// The labels of the scale from low to high (the 0 label first when ZeroLabel), at most one per pixel
// row and a bounded number in all.
[[nodiscard]] std::vector<TScaleLabel> ScaleLabels(const TValueScale& Scale, const TValueRange& Range, int BitmapHeight,
                                                   bool ZeroLabel);
// Row of the kilometre axis: that of the lowest label, or of the next when the lowest lies below
// the value rows.
[[nodiscard]] int XAxisRow(const TValueScale& Scale, const TValueRange& Range, int BitmapHeight);

// A kilometre label: at most one decimal, a zero decimal dropped, in the default locale.
[[nodiscard]] QString FormatKm(double Km);
// A whole scale value as digits, with a minus sign when negative.
[[nodiscard]] QString FormatWholeValue(double Value);

// The polyline of the graph: the first segment's left boundary at the row of the first point, then
// every point of every segment.
[[nodiscard]] std::vector<QPoint> GraphPolyline(std::span<const TProfilePoint> Points,
                                                const std::vector<TSegment>& Segments, const TValueRange& Range,
                                                int BitmapHeight);

// Reduces a polyline to the first, lowest, highest and last point of each run of points in one
// pixel column, in their order: the same pixels, at the cost of the width instead of the count.
class TColumnReducer {
public:
    void Add(QPoint Point);
    [[nodiscard]] std::vector<QPoint> Finish();

private:
    void FlushRun();
    std::vector<QPoint> FOut;
    bool FHasRun = false;
    QPoint FFirst, FLast, FTop, FBottom;
    int FTopOrder = 0, FBottomOrder = 0, FCount = 0;
};

} // namespace ProfileChart
