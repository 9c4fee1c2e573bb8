#pragma once
// The profile charts as the GPX manager frame sees them. A chart is no widget: it builds its panels
// inside the parent it is given and answers for them. Charts are shared (std::shared_ptr): the main
// presenter creates them and hands them to the frame.
#include <functional>

class QWidget;
class TGeoPath;
class TWayPoint;

// Sender is the chart that raised the event; WayPoint nullptr when no point lies under the cursor.
using TWayPointSelectedEvent = std::function<void(const void* Sender, const TWayPoint* WayPoint)>;
using TWayPointMovedEvent =
    std::function<void(const void* Sender, const TWayPoint* OldWayPoint, const TWayPoint* NewWayPoint)>;

class IElevationProfile {
public:
    virtual ~IElevationProfile() = default;
    [[nodiscard]] virtual TWayPointSelectedEvent GetOnElevationPointSelected() const = 0;
    virtual void SetOnElevationPointSelected(TWayPointSelectedEvent Value) = 0;
    [[nodiscard]] virtual TWayPointMovedEvent GetOnElevationPointMoved() const = 0;
    virtual void SetOnElevationPointMoved(TWayPointMovedEvent Value) = 0;
    // Builds the chart of the path in Parent; false for a missing path or parent.
    virtual bool DrawElevationProfile(const TGeoPath* Path, QWidget* Parent) = 0;
    // Removes the drawing and the scale; true when both were in Parent.
    virtual bool ClearElevationProfile(const TGeoPath* Path, QWidget* Parent) = 0;
    // Shows the marker on a point of the chart; false when Position is none of its points.
    virtual bool DrawMarker(const TWayPoint* Position, QWidget* Parent) = 0;
    virtual bool ClearMarker(const TWayPoint* Position, QWidget* Parent) = 0;
    virtual bool MoveMarker(const TWayPoint* NewPosition, QWidget* Parent) = 0;
    // Lays the chart out again for the size of Parent and redraws it.
    virtual void NotifyResize(QWidget* Parent) = 0;
};

class IVelocityProfile {
public:
    virtual ~IVelocityProfile() = default;
    [[nodiscard]] virtual TWayPointSelectedEvent GetOnVelocityPointSelected() const = 0;
    virtual void SetOnVelocityPointSelected(TWayPointSelectedEvent Value) = 0;
    [[nodiscard]] virtual TWayPointMovedEvent GetOnVelocityPointMoved() const = 0;
    virtual void SetOnVelocityPointMoved(TWayPointMovedEvent Value) = 0;
    virtual bool DrawVelocityProfile(const TGeoPath* Path, QWidget* Parent) = 0;
    virtual bool ClearVelocityProfile(const TGeoPath* Path, QWidget* Parent) = 0;
    virtual bool DrawMarker(const TWayPoint* Position, QWidget* Parent) = 0;
    virtual bool ClearMarker(const TWayPoint* Position, QWidget* Parent) = 0;
    virtual bool MoveMarker(const TWayPoint* NewPosition, QWidget* Parent) = 0;
    virtual void NotifyResize(QWidget* Parent) = 0;
};
