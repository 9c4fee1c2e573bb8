/*
 * Builds the velocity chart's kind. Each way point's speed in km/h is the value, with label steps
 * 10, 5 and 1, the blue $BBGGRR line, up to ten zoom levels and a label for 0.
 */
#include "gpx/charts/UVelocityProfile.h"

#include "gpx/model/UGpxFile.h"

namespace {
TProfileChartKind velocityKind() {
    TProfileChartKind kind;
    kind.Value = [](const TWayPoint& point) { return point.VelocityInKmH(); };
    kind.Intervals = {10, 5, 1};
    kind.LineColour = 0xFF0000; // blue
    kind.MaxZoomLevel = 10;
    kind.LabelKey = "Format_String_KmH";
    kind.ZeroLabel = true;
    return kind;
}
} // namespace

TVelocityProfile::TVelocityProfile(QString MarkerFile) : TProfileChartFace(velocityKind(), std::move(MarkerFile)) {}
