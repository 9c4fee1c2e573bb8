#pragma once
// The one profile chart behind the elevation and the velocity chart: a value scale panel on the
// left and a drawing panel holding the drawing (a child that copies an off-screen image), two zoom
// buttons and the marker. The chart is no widget; it keeps its widgets by QPointer, since Qt frees
// them with their parent: a widget that vanished counts as absent. What differs between the charts
// is a TProfileChartKind.
#include "gpx/charts/UProfileChartMath.h"
#include "gpx/charts/UVisualizationInterfaces.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <vector>

class QLabel;
class QMouseEvent;
class QPainter;
class QToolButton;
class TPaintBox;

struct TProfileChartKind {
    double (*Value)(const TWayPoint&) = nullptr;
    std::vector<int> Intervals; // label steps of the value scale, from the largest down to 1
    uint32_t LineColour = 0;    // $BBGGRR
    int MaxZoomLevel = 0;
    const char* LabelKey = ""; // the value labels' format text, one %s for the number
    bool ZeroLabel = false;    // a label for 0 before the others
};

class TProfileChart : public QObject {
public:
    // Sender is what the events name as their sender; MarkerFile the marker picture.
    TProfileChart(TProfileChartKind Kind, const void* Sender, QString MarkerFile);
    ~TProfileChart() override;

    bool Draw(const TGeoPath* Path, QWidget* Parent);
    bool Clear(QWidget* Parent);
    bool DrawMarker(const TWayPoint* Position);
    bool ClearMarker();
    bool MoveMarker(const TWayPoint* NewPosition);
    void NotifyResize(QWidget* Parent);
    void ZoomIn();
    void ZoomOut();
    [[nodiscard]] int ZoomLevel() const { return FZoomlevel; }

    TWayPointSelectedEvent OnPointSelected;
    TWayPointMovedEvent OnPointMoved;

    // "Marker/elevation_marker.png" in the program's folder.
    [[nodiscard]] static QString DefaultMarkerFile();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void FreeWidgets();
    void CreateZoomButtons();
    void AlignPanels();
    void Relayout();
    void Refresh();
    void RebuildSegments();
    void DrawGraph();
    void PaintScale(QPainter& Painter) const;
    void UpdateCursor(bool Grabbing);
    void MouseDown(QMouseEvent* Event);
    void MouseMove(QMouseEvent* Event);
    void MouseUp(QMouseEvent* Event);
    void MarkerMouseMove(QMouseEvent* Event);
    [[nodiscard]] int IndexOf(const TWayPoint* Point) const;
    [[nodiscard]] const TWayPoint* PointAt(int X) const;
    bool PlaceMarker(const TWayPoint* Position);
    [[nodiscard]] int TextHeight() const;

    TProfileChartKind FKind;
    const void* FSender;
    QString FMarkerFile;
    QPixmap FZoomPictures[4]; // zoom in, zoom in pressed, zoom out, zoom out pressed
    QPixmap FMarkerPicture;

    QPointer<QWidget> FParent;
    QPointer<QWidget> FPanelYScale;
    QPointer<TPaintBox> FPBYScale;
    QPointer<QWidget> FPanelGraph;
    QPointer<TPaintBox> FPBGraph;
    QPointer<QToolButton> ButtonZoomIn;
    QPointer<QToolButton> ButtonZoomOut;
    QPointer<QLabel> FMarker;
    QImage FBmpGraph;

    std::vector<ProfileChart::TProfilePoint> FPoints;
    std::vector<ProfileChart::TSegment> FSegments;
    ProfileChart::TValueRange FRange;
    ProfileChart::TValueScale FScale;
    double FTotalKm = 0;
    const TWayPoint* FLastMarkerPosition = nullptr;
    int FZoomlevel = 0;
    bool FMouseDown = false;
    int FLastMousePosition = 0;
    bool FDraggingGraph = false;
};

// What the two chart interfaces share, over one chart: the marker, resizing and zoom.
template <class TInterface> class TProfileChartFace : public TInterface {
public:
    TProfileChartFace(TProfileChartKind Kind, QString MarkerFile)
        : FChart(std::move(Kind), static_cast<const TInterface*>(this), std::move(MarkerFile)) {}

    bool DrawMarker(const TWayPoint* Position, QWidget*) override { return FChart.DrawMarker(Position); }
    bool ClearMarker(const TWayPoint*, QWidget*) override { return FChart.ClearMarker(); }
    bool MoveMarker(const TWayPoint* NewPosition, QWidget*) override { return FChart.MoveMarker(NewPosition); }
    void NotifyResize(QWidget* Parent) override { FChart.NotifyResize(Parent); }

    // The zoom buttons' actions, for whoever drives the chart without a mouse.
    void ZoomIn() { FChart.ZoomIn(); }
    void ZoomOut() { FChart.ZoomOut(); }
    [[nodiscard]] int ZoomLevel() const { return FChart.ZoomLevel(); }

protected:
    TProfileChart FChart;
};
