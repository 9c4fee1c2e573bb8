/*
 * Sets up the generic profile chart for elevation: each point's value is its elevation, with the
 * scale intervals, line colour, zoom limit and label key given here.
 */
#include "gpx/charts/UElevationProfile.h"

#include "gpx/model/UGpxFile.h"

namespace {
TProfileChartKind elevationKind() {
    TProfileChartKind kind;
    kind.Value = [](const TWayPoint& point) { return point.Elevation(); };
    kind.Intervals = {200, 100, 50, 10, 5, 1};
    kind.LineColour = 0x171BC7; // the GPX manager's accent
    kind.MaxZoomLevel = 6;
    kind.LabelKey = "Format_String_Meter";
    return kind;
}
} // namespace

TElevationProfile::TElevationProfile(QString MarkerFile) : TProfileChartFace(elevationKind(), std::move(MarkerFile)) {}
