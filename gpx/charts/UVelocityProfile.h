/*
 * Puts one TProfileChart behind IVelocityProfile. TProfileChartFace forwards the marker, resize
 * and zoom calls, and the velocity-named calls here reach the chart's events, Draw and Clear. The
 * getters return copies of the stored std::function, and the setters move the new one in.
 */
#pragma once
#include "gpx/charts/UProfileChart.h"
#include "gpx/charts/UVisualizationInterfaces.h"

// Speed in km/h over the distance along a track, with a label for 0; route points have speed 0.
class TVelocityProfile : public TProfileChartFace<IVelocityProfile> {
public:
    explicit TVelocityProfile(QString MarkerFile = TProfileChart::DefaultMarkerFile());

    [[nodiscard]] TWayPointSelectedEvent GetOnVelocityPointSelected() const override { return FChart.OnPointSelected; }
    void SetOnVelocityPointSelected(TWayPointSelectedEvent Value) override {
        FChart.OnPointSelected = std::move(Value);
    }
    [[nodiscard]] TWayPointMovedEvent GetOnVelocityPointMoved() const override { return FChart.OnPointMoved; }
    void SetOnVelocityPointMoved(TWayPointMovedEvent Value) override { FChart.OnPointMoved = std::move(Value); }
    bool DrawVelocityProfile(const TGeoPath* Path, QWidget* Parent) override { return FChart.Draw(Path, Parent); }
    // The path is not used; clearing works only on the panels in Parent.
    bool ClearVelocityProfile(const TGeoPath*, QWidget* Parent) override { return FChart.Clear(Parent); }
};
