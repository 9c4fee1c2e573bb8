#pragma once
#include "gpx/charts/UProfileChart.h"
#include "gpx/charts/UVisualizationInterfaces.h"

// Elevation in metres over the distance along a track, on a metre scale.
class TElevationProfile : public TProfileChartFace<IElevationProfile> {
public:
    explicit TElevationProfile(QString MarkerFile = TProfileChart::DefaultMarkerFile());

    [[nodiscard]] TWayPointSelectedEvent GetOnElevationPointSelected() const override { return FChart.OnPointSelected; }
    void SetOnElevationPointSelected(TWayPointSelectedEvent Value) override {
        FChart.OnPointSelected = std::move(Value);
    }
    [[nodiscard]] TWayPointMovedEvent GetOnElevationPointMoved() const override { return FChart.OnPointMoved; }
    void SetOnElevationPointMoved(TWayPointMovedEvent Value) override { FChart.OnPointMoved = std::move(Value); }
    bool DrawElevationProfile(const TGeoPath* Path, QWidget* Parent) override { return FChart.Draw(Path, Parent); }
    // Path plays no part: what is cleared is what the chart built in Parent.
    bool ClearElevationProfile(const TGeoPath*, QWidget* Parent) override { return FChart.Clear(Parent); }
};
