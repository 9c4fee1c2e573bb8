/*
 * Works out the figures of the profile charts. It maps values to pixel rows, chooses a kilometre
 * step and splits the points into segments across the width, and chooses the value scale and its
 * labels. It also turns the points into a polyline thinned to a few points per pixel column.
 * BuildSegments hands out point indexes in rising order, and SegmentOfPoint's binary search
 * depends on that. The scale labels, the kilometre axis and the graph all get their rows from
 * ValueToRow, so they line up.
 */
#include "gpx/charts/UProfileChartMath.h"

#include "foundation/UFormatText.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace ProfileChart {

namespace {
// Rows and columns further off than this are off the drawing whatever its size; clamping there
// keeps every conversion to int defined.
constexpr double OffDrawing = 10000;
// More labels than this on one scale could never be told apart.
constexpr double MaxLabelSteps = 10000;

// A NaN goes to the bottom value row (Extent). Anything else is clamped to 10000 pixels beyond
// either edge before the cast to int.
int clampedPixel(double Value, int Extent) {
    if (std::isnan(Value))
        return Extent;
    return static_cast<int>(std::clamp(Value, -OffDrawing, Extent + OffDrawing));
}
} // namespace

TValueRange ComputeRange(std::span<const TProfilePoint> Points) {
    TValueRange range;
    // These start values make any real value replace both bounds. With no points, Delta becomes
    // lowest minus max, which is minus infinity, and ValueToRow then rejects it.
    range.Max = std::numeric_limits<double>::lowest();
    range.Min = std::numeric_limits<double>::max();
    for (const TProfilePoint& point : Points) {
        range.Max = std::max(range.Max, point.Value);
        range.Min = std::min(range.Min, point.Value);
        // A range made only of zeros and negative values counts as having no data.
        range.HasData = range.HasData || point.Value > 0;
    }
    range.Delta = range.Max - range.Min;
    return range;
}

int ValueToRow(double Value, const TValueRange& Range, int BitmapHeight) {
    if (Range.Delta > 0 && std::isfinite(Range.Delta)) {
        // 65 is TopRow plus BottomMargin, so the maximum lands on row 35 and the minimum on the
        // bottom value row. For example, height 265 with Max 500 and Min 100 gives a scale of
        // 200/400, so 500 maps to row 35 and 100 to row 235, which is 265 minus 30.
        const double row = std::nearbyint((Range.Max - Value) * ((BitmapHeight - 65) / Range.Delta)) + TopRow;
        return clampedPixel(row, BitmapHeight - BottomMargin);
    }
    // A flat or empty range puts every value on one row: row 30 when some value is above 0,
    // otherwise the bottom value row.
    return Range.HasData ? BottomMargin : BitmapHeight - BottomMargin;
}

bool IsDrawableLength(double TotalKm) {
    return std::isfinite(TotalKm) && TotalKm > 0 && TotalKm <= MaxTotalKm;
}

TKmStep ChooseKmStep(double TotalKm, int BitmapWidth, int TextWidth999) {
    TKmStep result;
    const int width = std::max(BitmapWidth - DrawingIndent, 0);
    // The label width is the width of "999" plus an 8-pixel gap, and it is kept at least 1 so the
    // division below is defined.
    const int labelWidth = std::max(TextWidth999 + 8, 1);
    result.SegmentWidth = width;
    if (!IsDrawableLength(TotalKm))
        return result;
    // The raw step is the number of kilometres one label width covers, rounded to hundredths. For
    // example, a width of 400, a label width of 30 and 12 km give 0.9, which picks a step of 1.
    const double raw = std::nearbyint(labelWidth * TotalKm / std::max(width, 1) * 100) / 100;
    double step = 0.01;
    if (raw >= 50)
        step = 100;
    else if (raw >= 5)
        step = 10;
    else if (raw >= 0.5)
        step = 1;
    else if (raw >= 0.25)
        step = 0.5;
    else if (raw >= 0.125)
        step = 0.25;
    else if (raw >= 0.05)
        step = 0.1;
    else if (raw >= 0.025)
        step = 0.05;
    // The count is how many labels fit across. The first loop doubles the step until count times
    // step reaches the total. The second loop drops labels until count times step is no more than
    // the total. Continuing the example, 14 labels shrink to 12 segments of 33 pixels each. A
    // total below one step, such as 0.005 km on a 0.01 step, ends with a count of 0 and so no
    // segments.
    int count = width / labelWidth + 1;
    // Both loops end: the total is finite and count is at least 1.
    while (TotalKm > count * step)
        step *= 2;
    while (count > 0 && TotalKm < count * step)
        --count;
    result.Step = step;
    result.Count = count;
    result.SegmentWidth = count > 0 ? width / count : width;
    return result;
}

int TSegment::GetX(int K) const {
    // The points are spread from Left to Right inclusive. For example, Left 4, Right 37 and Count
    // 4 give the x values 4, 15, 26 and 37, so the last point sits on the next segment's left
    // edge.
    if (Count > 1)
        return static_cast<int>(std::nearbyint(static_cast<double>(Right - Left) / (Count - 1) * K + Left));
    // A single point goes in the middle of the segment.
    if (Count == 1)
        return static_cast<int>(std::nearbyint((Right - Left) / 2.0 + Left));
    return Left;
}

bool TSegment::Contains(int X) const {
    return Left <= X && (X < Right || (IsFinal && X == Right));
}

int TSegment::GetClosestPoint(int X) const {
    int best = -1;
    long long bestDistance = 0;
    for (int k = 0; k < Count; ++k) {
        const long long distance = std::llabs(static_cast<long long>(GetX(k)) - X);
        // The strict comparison keeps the first of two equally near points. An exact hit stops the
        // scan early.
        if (best < 0 || distance < bestDistance) {
            best = k;
            bestDistance = distance;
            if (distance == 0)
                break;
        }
    }
    return best;
}

int TSegment::GetXViewport(int K, int Shift) const {
    return K >= 0 && K < Count ? Shift + GetX(K) : Left;
}

std::vector<TSegment> BuildSegments(std::span<const TProfilePoint> Points, const TKmStep& Step, double TotalKm,
                                    int BitmapWidth) {
    std::vector<TSegment> segments;
    segments.reserve(static_cast<size_t>(std::max(Step.Count, 0)));
    int next = 0;
    const int total = static_cast<int>(Points.size());
    for (int i = 0; i < Step.Count; ++i) {
        TSegment segment;
        segment.IsFinal = i == Step.Count - 1;
        segment.MinKm = i * Step.Step;
        // The final segment runs to the real total and not to a whole step, because count times
        // step may fall short of the total.
        segment.MaxKm = segment.IsFinal ? TotalKm : (i + 1) * Step.Step;
        segment.Left = i * Step.SegmentWidth + DrawingIndent;
        // The final segment stretches to the full bitmap width, which takes up the pixels left
        // over by the integer division of the width.
        segment.Right = segment.IsFinal ? BitmapWidth : segment.Left + Step.SegmentWidth;
        segment.First = next;
        // The points are consumed in list order, so they must rise in distance. The final segment
        // takes every point that is left. A segment with no points shares its First with the
        // segment after it.
        while (next < total && (segment.IsFinal || Points[next].DistanceInKm < segment.MaxKm))
            ++next;
        segment.Count = next - segment.First;
        segments.push_back(segment);
    }
    return segments;
}

int SegmentAt(const std::vector<TSegment>& Segments, int X) {
    for (size_t i = 0; i < Segments.size(); ++i)
        if (Segments[i].Contains(X))
            return static_cast<int>(i);
    return -1;
}

int SegmentOfPoint(const std::vector<TSegment>& Segments, int PointIndex) {
    // The search finds the first segment that starts after the index. The segment before it is the
    // last one starting at or before the index. This relies on First never falling from one
    // segment to the next.
    const auto it = std::upper_bound(Segments.begin(), Segments.end(), PointIndex,
                                     [](int index, const TSegment& segment) { return index < segment.First; });
    if (it == Segments.begin())
        return -1;
    const TSegment& segment = *(it - 1);
    // Of the segments that start at one index, the last holds the points.
    if (PointIndex < 0 || PointIndex >= segment.First + segment.Count)
        return -1;
    return static_cast<int>(it - 1 - Segments.begin());
}

double RoundToInterval(double Value, int Interval, bool Up) {
    const double magnitude = std::abs(Value) / Interval;
    const double rounded = Up ? std::ceil(magnitude) : std::floor(magnitude);
    // Adding 0.0 turns a negative zero, as from rounding -30 down to a multiple of 100, into plain
    // 0.
    return (Value < 0 ? -rounded : rounded) * Interval + 0.0;
}

TValueScale ChooseValueScale(const TValueRange& Range, int BitmapHeight, int TextHeight,
                             std::span<const int> Intervals) {
    const int available = BitmapHeight - TopRow;
    const int labelHeight = TextHeight + 8;
    // A drawing lower than the labels (a collapsed splitter) still counts one usable row.
    const int usable = std::max(available - 2 * TextHeight - 16, 1);
    // The raw step is the value span that one label height covers.
    const double raw = (Range.Max - Range.Min) * labelHeight / usable;
    TValueScale scale;
    scale.Interval = Intervals.empty() ? 1 : Intervals.back();
    // The last interval is never tested; it is the fallback. For example, with intervals 10, 5 and
    // 1, height 265, text height 13 and a range of 0 to 60, the usable height is 188 and raw is
    // 60·21/188, about 6.7. That picks 5, but 0 to 60 spans more than 40, so the interval doubles
    // to 10.
    for (size_t i = 0; i + 1 < Intervals.size(); ++i) {
        if (raw > Intervals[i]) {
            scale.Interval = Intervals[i];
            break;
        }
    }
    const auto bounds = [&] {
        scale.Low = RoundToInterval(Range.Min, scale.Interval, false);
        scale.High = RoundToInterval(Range.Max, scale.Interval, true);
    };
    bounds();
    if (scale.High - scale.Low > 8.0 * scale.Interval) {
        scale.Interval *= 2;
        bounds();
    }
    return scale;
}

std::vector<TScaleLabel> ScaleLabels(const TValueScale& Scale, const TValueRange& Range, int BitmapHeight,
                                     bool ZeroLabel) {
    std::vector<TScaleLabel> labels;
    bool anyRow = false;
    int lastRow = 0;
    const auto add = [&](double value) {
        const int row = ValueToRow(value, Range, BitmapHeight);
        // A label that falls on the same row as the one before it is dropped. With ZeroLabel and a
        // Low of 0, the second 0 is dropped this way.
        if (anyRow && row == lastRow)
            return;
        labels.push_back({value, row});
        anyRow = true;
        lastRow = row;
    };
    if (ZeroLabel)
        add(0);
    double steps = (Scale.High - Scale.Low) / Scale.Interval;
    // A negative or NaN step count ends here, with at most the 0 label.
    if (!(steps >= 0))
        return labels;
    // An infinite span or Low leaves one label at Low, which ValueToRow then clamps.
    if (!std::isfinite(steps) || !std::isfinite(Scale.Low))
        steps = 0;
    // Spans of more than 10000 intervals are sampled with a wider stride, which keeps the label
    // count near 10000 at most.
    const double stride = steps > MaxLabelSteps ? std::ceil(steps / MaxLabelSteps) : 1;
    for (double k = 0; k <= steps; k += stride)
        add(Scale.Low + k * Scale.Interval);
    return labels;
}

int XAxisRow(const TValueScale& Scale, const TValueRange& Range, int BitmapHeight) {
    const int low = ValueToRow(Scale.Low, Range, BitmapHeight);
    // A Low rounded below the minimum lies under the bottom value row. The axis then moves up to
    // the next label.
    if (low > BitmapHeight - BottomMargin)
        return ValueToRow(Scale.Low + Scale.Interval, Range, BitmapHeight);
    return low;
}

QString FormatKm(double Km) {
    QString text = FormatFixed(Km, 1);
    // This drops a trailing zero decimal in the locale's own form; for example, "12.0" becomes
    // "12" where the decimal point is '.'.
    const QString zeroDecimal = QLocale().decimalPoint() + QLatin1Char('0');
    if (text.endsWith(zeroDecimal))
        text.chop(zeroDecimal.size());
    return text;
}

QString FormatWholeValue(double Value) {
    // Adding 0.0 turns -0.0 into 0.0 before formatting, so a zero is written without a sign.
    return QString::number(Value + 0.0, 'f', 0);
}

std::vector<QPoint> GraphPolyline(std::span<const TProfilePoint> Points, const std::vector<TSegment>& Segments,
                                  const TValueRange& Range, int BitmapHeight) {
    if (Segments.empty() || Points.empty())
        return {};
    TColumnReducer reducer;
    // The graph starts at the first segment's left edge and is drawn at the first point's height.
    reducer.Add(QPoint(Segments.front().Left, ValueToRow(Points.front().Value, Range, BitmapHeight)));
    for (const TSegment& segment : Segments)
        for (int k = 0; k < segment.Count; ++k)
            reducer.Add(QPoint(segment.GetX(k), ValueToRow(Points[segment.First + k].Value, Range, BitmapHeight)));
    return reducer.Finish();
}

void TColumnReducer::Add(QPoint Point) {
    // A point in the same column as the run's first point extends the run. The strict comparisons
    // keep the first occurrence of the top and bottom rows, and their orders record where in the
    // run each was found.
    if (FHasRun && Point.x() == FFirst.x()) {
        FLast = Point;
        if (Point.y() < FTop.y()) {
            FTop = Point;
            FTopOrder = FCount;
        }
        if (Point.y() > FBottom.y()) {
            FBottom = Point;
            FBottomOrder = FCount;
        }
        ++FCount;
        return;
    }
    FlushRun();
    FHasRun = true;
    FFirst = FLast = FTop = FBottom = Point;
    FTopOrder = FBottomOrder = 0;
    FCount = 1;
}

void TColumnReducer::FlushRun() {
    if (!FHasRun)
        return;
    FOut.push_back(FFirst);
    const int lastOrder = FCount - 1;
    const auto inside = [lastOrder](int order) { return order > 0 && order < lastOrder; };
    // The extremes are written in the order they occurred, leaving out any that is the run's first
    // or last point. For example, a run at x 10 with y values 50, 60, 40, 45 and 55 gives 50, 60,
    // 40, 55, so only 45 is dropped.
    if (FTopOrder <= FBottomOrder) {
        if (inside(FTopOrder))
            FOut.push_back(FTop);
        // When all rows are equal, top and bottom share order 0; this check keeps the same point
        // from being written twice.
        if (inside(FBottomOrder) && FBottomOrder != FTopOrder)
            FOut.push_back(FBottom);
    } else {
        if (inside(FBottomOrder))
            FOut.push_back(FBottom);
        if (inside(FTopOrder))
            FOut.push_back(FTop);
    }
    // A run of one point has already been written as its first point.
    if (lastOrder > 0)
        FOut.push_back(FLast);
    FHasRun = false;
}

std::vector<QPoint> TColumnReducer::Finish() {
    FlushRun();
    return std::move(FOut);
}

} // namespace ProfileChart
