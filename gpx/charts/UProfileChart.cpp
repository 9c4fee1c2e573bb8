/*
 * Draws a value-over-distance profile of a path's points into a parent widget, and lets the user
 * zoom, drag the drawing and pick points. Draw builds two panels in the parent: a scale panel on
 * the left, and a graph panel holding a paint box that shows the image FBmpGraph, which DrawGraph
 * renders. Zooming widens the paint box by ZoomStep per level, and dragging slides it inside its
 * panel. The points, value range and segments are worked out in Draw, and the segments are rebuilt
 * whenever the size changes. A marker label shows one point and can be dragged to report another
 * through OnPointMoved, while a plain click reports through OnPointSelected. All widgets are held
 * in QPointers, so a deleted widget reads as null.
 */
#include "gpx/charts/UProfileChart.h"

#include "foundation/UFormatText.h"
#include "foundation/ULanguage.h"
#include "foundation/USystemRoutines.h"
#include "gpx/model/UGpxFile.h"
#include "platform/WinColor.h"

#include <QDir>
#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <algorithm>
#include <functional>

using namespace ProfileChart;

// A plain surface whose painting and mouse handling belong to the chart.
class TPaintBox : public QWidget {
public:
    using QWidget::QWidget;
    // Callbacks the chart sets; while one is unset, the matching event does nothing.
    std::function<void(QPainter&)> OnPaint;
    std::function<void(QMouseEvent*)> OnMouseDown, OnMouseMove, OnMouseUp;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (OnPaint)
            OnPaint(painter);
    }
    void mousePressEvent(QMouseEvent* Event) override {
        if (OnMouseDown)
            OnMouseDown(Event);
    }
    void mouseMoveEvent(QMouseEvent* Event) override {
        if (OnMouseMove)
            OnMouseMove(Event);
    }
    void mouseReleaseEvent(QMouseEvent* Event) override {
        if (OnMouseUp)
            OnMouseUp(Event);
    }
};

namespace {
// These are indexes into ZoomPictureFiles and FZoomPictures, so their order must match the file
// list.
enum { ZoomInPicture, ZoomInPressedPicture, ZoomOutPicture, ZoomOutPressedPicture };
constexpr const char* ZoomPictureFiles[] = {"plus_active.png", "plus_pressed.png", "minus_active.png",
                                            "minus_pressed.png"};
constexpr QSize ZoomPictureSize(20, 20); // as the pictures are drawn; kept when one is missing
constexpr int ButtonTop = 2;
constexpr int ButtonRight = 5;

// Auto-fill makes the panel paint its palette's window colour under the chart.
QWidget* newPanel(QWidget* Parent, const char* Name) {
    auto* panel = new QWidget(Parent);
    panel->setObjectName(QLatin1String(Name));
    panel->setAutoFillBackground(true);
    return panel;
}

// Because a panel's deletion also deletes its child widgets, their QPointers then read null, and
// deleting null does nothing. This is why freeing widgets in any order is harmless.
template <typename T> void freeWidget(QPointer<T>& Widget) {
    delete Widget.data();
    Widget = nullptr;
}
} // namespace

// The zoom pictures are loaded once. A missing file leaves a null pixmap, and the button keeps its
// fixed size.
TProfileChart::TProfileChart(TProfileChartKind Kind, const void* Sender, QString MarkerFile)
    : FKind(std::move(Kind)), FSender(Sender), FMarkerFile(std::move(MarkerFile)) {
    for (int i = 0; i < 4; ++i)
        FZoomPictures[i].load(GetGraphicsDirectory() + QLatin1String(ZoomPictureFiles[i]));
}

// The widgets live in the parent widget, but their callbacks capture this, so they must not
// outlive the chart.
TProfileChart::~TProfileChart() {
    FreeWidgets();
}

// cleanPath resolves the "..", giving the Marker folder that sits beside the graphics folder.
QString TProfileChart::DefaultMarkerFile() {
    return QDir::cleanPath(GetGraphicsDirectory() + QStringLiteral("../Marker/elevation_marker.png"));
}

// Resetting the image makes DrawGraph and PaintScale do nothing until Draw builds a new one.
void TProfileChart::FreeWidgets() {
    freeWidget(FMarker);
    freeWidget(ButtonZoomIn);
    freeWidget(ButtonZoomOut);
    freeWidget(FPBGraph);
    freeWidget(FPBYScale);
    freeWidget(FPanelGraph);
    freeWidget(FPanelYScale);
    FBmpGraph = QImage();
}

// A null path or parent returns false and leaves everything as it was. Otherwise all earlier
// widgets and data are discarded and the zoom level returns to 0.
bool TProfileChart::Draw(const TGeoPath* Path, QWidget* Parent) {
    if (!Path || !Parent)
        return false;
    FreeWidgets();
    FPoints.clear();
    FSegments.clear();
    FLastMarkerPosition = nullptr; // a point of the previous path, which may be gone
    // The filter on the parent drives NotifyResize on resize and show. It moves with the chart
    // when the chart is drawn into a different parent.
    if (FParent != Parent) {
        if (FParent)
            FParent->removeEventFilter(this);
        FParent = Parent;
        Parent->installEventFilter(this);
    }

    FPanelYScale = newPanel(Parent, "FPanelYScale");
    FPBYScale = new TPaintBox(FPanelYScale);
    FPBYScale->setObjectName(QStringLiteral("FPBYScale"));
    FPBYScale->OnPaint = [this](QPainter& painter) { PaintScale(painter); };
    FPanelGraph = newPanel(Parent, "FPanelGraph");
    // The panels are sized here first, because the paint box takes the graph panel's rect and the
    // image takes the paint box's size.
    AlignPanels();
    FPanelYScale->show();
    FPanelGraph->show();

    FPBGraph = new TPaintBox(FPanelGraph);
    FPBGraph->setObjectName(QStringLiteral("FPBGraph"));
    FPBGraph->setGeometry(FPanelGraph->rect());
    FPBGraph->OnPaint = [this](QPainter& painter) { painter.drawImage(0, 0, FBmpGraph); };
    FPBGraph->OnMouseDown = [this](QMouseEvent* event) { MouseDown(event); };
    FPBGraph->OnMouseMove = [this](QMouseEvent* event) { MouseMove(event); };
    FPBGraph->OnMouseUp = [this](QMouseEvent* event) { MouseUp(event); };
    FPBGraph->show();
    FBmpGraph = QImage(FPBGraph->size(), QImage::Format_RGB32);

    // The buttons are created after the paint box and raised, so they stay above the drawing.
    CreateZoomButtons();
    FZoomlevel = 0;
    FMouseDown = false;
    FDraggingGraph = false;
    FPBGraph->unsetCursor();

    // An unloaded path's points may still be being written by the loader thread.
    if (Path->PointsLoaded()) {
        // Each chart point keeps its value, its distance and the address of the path's point.
        // IndexOf depends on these addresses being consecutive elements of this one vector, so
        // they are valid only while the path keeps its points.
        const std::vector<TWayPoint>& points = Path->Points();
        FPoints.reserve(points.size());
        for (const TWayPoint& point : points)
            FPoints.push_back({FKind.Value(point), point.DistanceInKm(), &point});
    }
    // The total is the last point's distance; with no points it is 0.
    FTotalKm = FPoints.empty() ? 0 : FPoints.back().DistanceInKm;
    FRange = ComputeRange(FPoints);
    RebuildSegments();
    Refresh();
    return true;
}

// The buttons are created only when missing, which is always the case after Draw has freed them.
// Pressing and releasing swap the icons, and a click calls the zoom method. Zoom out starts
// disabled because the level is 0.
void TProfileChart::CreateZoomButtons() {
    const auto make = [this](QPointer<QToolButton>& button, const char* name, int normal, int pressed,
                             void (TProfileChart::*zoom)()) {
        if (!button) {
            button = new QToolButton(FPanelGraph);
            button->setObjectName(QLatin1String(name));
            button->setAutoRaise(true);
            button->setFocusPolicy(Qt::NoFocus);
            button->setIconSize(ZoomPictureSize);
            button->setFixedSize(ZoomPictureSize + QSize(2, 2));
            button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
            button->setIcon(QIcon(FZoomPictures[normal]));
            QToolButton* raw = button;
            connect(raw, &QToolButton::pressed, this,
                    [this, raw, pressed] { raw->setIcon(QIcon(FZoomPictures[pressed])); });
            connect(raw, &QToolButton::released, this,
                    [this, raw, normal] { raw->setIcon(QIcon(FZoomPictures[normal])); });
            connect(raw, &QToolButton::clicked, this, zoom);
        }
        button->show();
        button->raise();
    };
    make(ButtonZoomIn, "ButtonZoomIn", ZoomInPicture, ZoomInPressedPicture, &TProfileChart::ZoomIn);
    make(ButtonZoomOut, "ButtonZoomOut", ZoomOutPicture, ZoomOutPressedPicture, &TProfileChart::ZoomOut);
    ButtonZoomIn->setEnabled(true);
    ButtonZoomOut->setEnabled(false);
    AlignPanels();
}

// The scale panel takes the left 58 pixels of the parent, the drawing panel the rest; the zoom
// buttons stay at the drawing panel's top right, zoom out below zoom in.
void TProfileChart::AlignPanels() {
    if (!FParent)
        return;
    const QSize size = FParent->contentsRect().size();
    // A parent narrower than ScaleWidth gives its whole width to the scale and zero width to the
    // graph panel.
    const int scaleWidth = std::min(ScaleWidth, size.width());
    if (FPanelYScale) {
        FPanelYScale->setGeometry(0, 0, scaleWidth, size.height());
        if (FPBYScale)
            FPBYScale->setGeometry(FPanelYScale->rect());
    }
    if (FPanelGraph)
        FPanelGraph->setGeometry(scaleWidth, 0, size.width() - scaleWidth, size.height());
    if (FPanelGraph && ButtonZoomIn && ButtonZoomOut) {
        // Example: with a panel 242 wide and buttons 22 wide, right is 237. Zoom in sits at (215,
        // 2), and zoom out at (215, 24).
        const int right = FPanelGraph->width() - ButtonRight;
        ButtonZoomIn->move(right - ButtonZoomIn->width(), ButtonTop);
        ButtonZoomOut->move(right - ButtonZoomOut->width(), ButtonTop + ButtonZoomIn->height());
    }
}

bool TProfileChart::eventFilter(QObject* Watched, QEvent* Event) {
    // The event type first: while a widget is being destroyed its pointers must not be looked at.
    // A chart drawn into a hidden tab page was laid out for whatever size the page had then: its
    // geometry follows the page's real size when the page is shown and on every resize.
    if ((Event->type() == QEvent::Resize || Event->type() == QEvent::Show) && Watched == FParent.data())
        NotifyResize(FParent);
    else if (Event->type() == QEvent::MouseMove && Watched == FMarker.data())
        MarkerMouseMove(static_cast<QMouseEvent*>(Event));
    // Events are only watched, never consumed.
    return QObject::eventFilter(Watched, Event);
}

// The kilometre step is chosen from the image width and the width of "999" in the current font.
void TProfileChart::RebuildSegments() {
    const int width = FBmpGraph.width();
    const QFontMetrics metrics(FPBGraph ? FPBGraph->font() : QFont());
    const TKmStep step = ChooseKmStep(FTotalKm, width, metrics.horizontalAdvance(QStringLiteral("999")));
    FSegments = BuildSegments(FPoints, step, FTotalKm, width);
}

int TProfileChart::TextHeight() const {
    return QFontMetrics(FPBGraph ? FPBGraph->font() : QFont()).height();
}

// The scale is only scheduled for repainting, while the graph image is redrawn at once. So by the
// time the scale paints, DrawGraph has already set FScale.
void TProfileChart::Refresh() {
    if (FPBYScale)
        FPBYScale->update();
    DrawGraph();
    if (FPBGraph)
        FPBGraph->update();
    for (QToolButton* button : {ButtonZoomIn.data(), ButtonZoomOut.data()})
        if (button)
            button->update();
}

void TProfileChart::DrawGraph() {
    if (FBmpGraph.isNull() || !FPanelGraph)
        return;
    const int width = FBmpGraph.width();
    const int height = FBmpGraph.height();
    // FScale is kept for PaintScale, which reads it to draw labels matching these grid lines.
    FScale = ChooseValueScale(FRange, height, TextHeight(), FKind.Intervals);
    FBmpGraph.fill(FPanelGraph->palette().color(QPalette::Window));
    QPainter painter(&FBmpGraph);
    painter.setFont(FPBGraph->font());
    painter.setPen(QPen(Qt::black, 1));
    for (const TScaleLabel& label : ScaleLabels(FScale, FRange, height, FKind.ZeroLabel))
        if (label.Row <= height - BottomMargin)
            painter.drawLine(0, label.Row, width, label.Row);

    const int axis = XAxisRow(FScale, FRange, height);
    const int textHeight = TextHeight();
    painter.drawLine(0, axis, width - 1, axis);
    // These two short lines form the arrow head at the right end of the kilometre axis.
    painter.drawLine(width - 8, axis - 4, width - 1, axis);
    painter.drawLine(width - 8, axis + 4, width - 1, axis);
    painter.drawText(QRect(0, axis + textHeight / 2, width - 4, textHeight), Qt::AlignRight | Qt::AlignTop,
                     LanguageText("String_Km"));
    for (const TSegment& segment : FSegments) {
        painter.drawLine(segment.Left, axis - 3, segment.Left, axis + 3);
        // Each kilometre label is centred on its tick in a box 100 pixels wide.
        painter.drawText(QRect(segment.Left - 50, axis + 4, 100, textHeight), Qt::AlignHCenter | Qt::AlignTop,
                         FormatKm(segment.MinKm));
    }

    const std::vector<QPoint> line = GraphPolyline(FPoints, FSegments, FRange, height);
    if (!line.empty()) {
        painter.setPen(QPen(WinColor(FKind.LineColour), 2));
        painter.drawPolyline(line.data(), static_cast<int>(line.size()));
    }
}

void TProfileChart::PaintScale(QPainter& Painter) const {
    if (FBmpGraph.isNull())
        return;
    const int height = FBmpGraph.height();
    const int textHeight = TextHeight();
    Painter.setPen(QPen(Qt::black, 1));
    const QString format = LanguageText(QLatin1String(FKind.LabelKey));
    for (const TScaleLabel& label : ScaleLabels(FScale, FRange, height, FKind.ZeroLabel)) {
        Painter.drawLine(TickLeft, label.Row, TickRight, label.Row);
        Painter.drawText(QRect(0, label.Row - textHeight / 2, ScaleWidth - LabelGap, textHeight),
                         Qt::AlignRight | Qt::AlignVCenter, FormatText(format, {FormatWholeValue(label.Value)}));
    }
    const int axis = XAxisRow(FScale, FRange, height);
    Painter.drawLine(YAxisX, 0, YAxisX, axis);
    // These two lines form the arrow head at the top of the value axis.
    Painter.drawLine(YAxisX - 4, 7, YAxisX, 0);
    Painter.drawLine(YAxisX + 4, 7, YAxisX, 0);
    // Joins the value axis to the kilometre axis, which starts at the drawing's left edge.
    Painter.drawLine(YAxisX, axis, ScaleWidth, axis);
}

// Parent plays no part. Nothing happens before Draw has built the paint boxes.
void TProfileChart::NotifyResize(QWidget* Parent) {
    if (!FPBGraph || !FPBYScale)
        return;
    AlignPanels();
    Relayout();
    Refresh();
}

// The drawing is at least as wide as its panel and as high; it may stand out to the right, never
// leave a gap on either side.
void TProfileChart::Relayout() {
    if (!FPBGraph || !FPBYScale || !FPanelGraph)
        return;
    const int panelWidth = FPanelGraph->width();
    // Unzoomed the drawing is exactly its panel; zoomed it may stand out, never fall short.
    const int width = FZoomlevel == 0 ? panelWidth : std::max(FPBGraph->width(), panelWidth);
    // The left edge stays between panelWidth - width and 0. Example: with a panel 400 wide, a
    // drawing 500 wide and x at -150, x becomes -100, so the right edge meets the panel's.
    const int left = std::clamp(FPBGraph->x(), std::min(panelWidth - width, 0), 0);
    FPBGraph->setGeometry(left, 0, width, FPanelGraph->height());
    // The image is replaced only when its size changed; otherwise DrawGraph draws over it.
    if (FBmpGraph.size() != FPBGraph->size())
        FBmpGraph = QImage(FPBGraph->size(), QImage::Format_RGB32);
    RebuildSegments();
    // A remembered point that can no longer be placed hides the marker.
    if (FMarker && FLastMarkerPosition && !PlaceMarker(FLastMarkerPosition))
        FMarker->hide();
}

// Each level widens the drawing by ZoomStep while keeping its x; Relayout then clamps x. Zoom in
// is disabled once MaxZoomLevel is reached.
void TProfileChart::ZoomIn() {
    if (!FPBGraph || FZoomlevel >= FKind.MaxZoomLevel)
        return;
    ++FZoomlevel;
    FPBGraph->resize(FPBGraph->width() + ZoomStep, FPBGraph->height());
    FBmpGraph = QImage(FPBGraph->size(), QImage::Format_RGB32);
    if (ButtonZoomOut)
        ButtonZoomOut->setEnabled(true);
    Relayout();
    Refresh();
    if (ButtonZoomIn)
        ButtonZoomIn->setEnabled(FZoomlevel < FKind.MaxZoomLevel);
    UpdateCursor(false);
}

void TProfileChart::ZoomOut() {
    if (!FPBGraph || FZoomlevel <= 0)
        return;
    --FZoomlevel;
    // The width never goes below 0. Back at level 0, Relayout sets it exactly to the panel width.
    FPBGraph->resize(std::max(FPBGraph->width() - ZoomStep, 0), FPBGraph->height());
    FBmpGraph = QImage(FPBGraph->size(), QImage::Format_RGB32);
    if (ButtonZoomIn)
        ButtonZoomIn->setEnabled(true);
    Relayout();
    Refresh();
    if (ButtonZoomOut)
        ButtonZoomOut->setEnabled(FZoomlevel > 0);
    UpdateCursor(false);
}

// The hand cursors show only when zoomed. At level 0 the drawing fills its panel, so every drag
// clamps back to x 0.
void TProfileChart::UpdateCursor(bool Grabbing) {
    if (!FPBGraph)
        return;
    if (FZoomlevel > 0)
        FPBGraph->setCursor(Grabbing ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    else
        FPBGraph->unsetCursor();
}

// FDraggingGraph starts false, so a release without any movement counts as a click.
void TProfileChart::MouseDown(QMouseEvent* Event) {
    FMouseDown = true;
    FDraggingGraph = false;
    FLastMousePosition = Event->position().toPoint().x();
    UpdateCursor(true);
}

void TProfileChart::MouseMove(QMouseEvent* Event) {
    if (!FMouseDown || !(Event->buttons() & Qt::LeftButton) || !FPBGraph || !FPanelGraph)
        return;
    const int x = Event->position().toPoint().x();
    // FLastMousePosition is not updated because the paint box moves with the mouse, so the pointer
    // keeps its local x. Example: pressed at 100 with left -200, a move to 130 gives left -170,
    // and the pointer is back at local 100. Any movement, even one the clamp blocks, stops the
    // release from counting as a click.
    if (x == FLastMousePosition)
        return;
    FDraggingGraph = true;
    const int left = FPBGraph->x();
    // Dragged left, the right edge stays at or beyond the panel's; dragged right, the left edge at
    // or before the panel's.
    const int newLeft =
        std::clamp(x + left - FLastMousePosition, std::min(FPanelGraph->width() - FPBGraph->width(), 0), 0);
    if (newLeft == left)
        return;
    FPBGraph->move(newLeft, 0);
    if (FMarker && FLastMarkerPosition)
        PlaceMarker(FLastMarkerPosition);
}

void TProfileChart::MouseUp(QMouseEvent* Event) {
    if (!FMouseDown)
        return;
    // Only a press and release without movement in between counts as a click, and the point is
    // looked up at the release x.
    const bool clicked = !FDraggingGraph;
    FMouseDown = false;
    FDraggingGraph = false;
    UpdateCursor(false);
    // The handler comes last: it may draw the chart anew, which frees the drawing.
    if (clicked && OnPointSelected)
        OnPointSelected(FSender, PointAt(Event->position().toPoint().x()));
}

// Mouse positions on the marker are mapped into panel coordinates, clamped between DrawingIndent
// and the drawing's visible right edge, then turned into drawing x by adding abs(left). Example:
// left -100 and panel x 50 give drawing x 150. Only FLastMarkerPosition changes here; the marker
// widget is not moved.
void TProfileChart::MarkerMouseMove(QMouseEvent* Event) {
    if (!(Event->buttons() & Qt::LeftButton) || !FPBGraph || !FMarker)
        return;
    const int left = FPBGraph->x();
    const QPoint inPanel = FMarker->mapToParent(Event->position().toPoint());
    const int x = std::clamp(inPanel.x(), DrawingIndent, std::max(FBmpGraph.width() + left, DrawingIndent));
    const TWayPoint* found = PointAt(std::abs(left) + x);
    const TWayPoint* previous = FLastMarkerPosition;
    FLastMarkerPosition = found;
    if (OnPointMoved)
        OnPointMoved(FSender, previous, found);
}

// Gives null when X lies in no segment or when the segment finds no closest point.
const TWayPoint* TProfileChart::PointAt(int X) const {
    const int segment = SegmentAt(FSegments, X);
    if (segment < 0)
        return nullptr;
    const int k = FSegments[segment].GetClosestPoint(X);
    return k < 0 ? nullptr : FPoints[FSegments[segment].First + k].WayPoint;
}

int TProfileChart::IndexOf(const TWayPoint* Point) const {
    if (!Point || FPoints.empty())
        return -1;
    // The points are one array of the path, so a point's place follows from its address.
    const auto first = reinterpret_cast<std::uintptr_t>(FPoints.front().WayPoint);
    const auto address = reinterpret_cast<std::uintptr_t>(Point);
    // Rejects addresses before the first point or between elements. Example: first at 1000 and
    // sizeof 40 make address 1080 index 2, which is then checked against the stored pointer.
    if (address < first || (address - first) % sizeof(TWayPoint) != 0)
        return -1;
    const std::uintptr_t index = (address - first) / sizeof(TWayPoint);
    if (index >= FPoints.size() || FPoints[index].WayPoint != Point)
        return -1;
    return static_cast<int>(index);
}

// Puts the marker's bottom centre on the point. It returns false without a marker or paint box, or
// when the point belongs to no segment.
bool TProfileChart::PlaceMarker(const TWayPoint* Position) {
    const int index = IndexOf(Position);
    const int segment = SegmentOfPoint(FSegments, index);
    if (!FMarker || !FPBGraph || segment < 0)
        return false;
    const TSegment& s = FSegments[segment];
    const int x = s.GetXViewport(index - s.First, FPBGraph->x());
    const int row = ValueToRow(FPoints[index].Value, FRange, FBmpGraph.height());
    FMarker->move(x - FMarker->width() / 2, row - FMarker->height());
    FMarker->show();
    FMarker->raise();
    return true;
}

// The marker label is created on first use, with its picture loaded once and kept. Its event
// filter routes drags to MarkerMouseMove. The position is remembered even when placing fails, so a
// later Relayout can try again.
bool TProfileChart::DrawMarker(const TWayPoint* Position) {
    if (!Position || !FPanelGraph)
        return false;
    if (!FMarker) {
        if (FMarkerPicture.isNull() && !FMarkerPicture.load(FMarkerFile))
            return false; // no picture, no marker
        FMarker = new QLabel(FPanelGraph);
        FMarker->setObjectName(QStringLiteral("FMarker"));
        FMarker->setPixmap(FMarkerPicture);
        FMarker->resize(FMarkerPicture.size());
        FMarker->setCursor(Qt::PointingHandCursor);
        FMarker->hide();
        FMarker->installEventFilter(this);
    }
    FLastMarkerPosition = Position;
    if (!PlaceMarker(Position)) {
        FMarker->hide();
        return false;
    }
    return true;
}

// Returns true even when there was no marker.
bool TProfileChart::ClearMarker() {
    freeWidget(FMarker);
    return true;
}

// Needs an existing marker and a point of the current path.
bool TProfileChart::MoveMarker(const TWayPoint* NewPosition) {
    if (!FMarker || !NewPosition || IndexOf(NewPosition) < 0)
        return false;
    FLastMarkerPosition = NewPosition;
    return PlaceMarker(NewPosition);
}

// The buttons and the image are always freed, but a paint box is freed only when its panel is a
// child of Parent. The result is true only when both paint boxes were freed. The panels stay until
// FreeWidgets runs.
bool TProfileChart::Clear(QWidget* Parent) {
    freeWidget(ButtonZoomIn);
    freeWidget(ButtonZoomOut);
    FBmpGraph = QImage();
    const auto inParent = [Parent](QWidget* panel) { return Parent && panel && panel->parentWidget() == Parent; };
    bool result = false;
    if (FPBGraph && inParent(FPanelGraph)) {
        freeWidget(FPBGraph);
        result = true;
    }
    if (FPBYScale && inParent(FPanelYScale))
        freeWidget(FPBYScale);
    else
        result = false;
    return result;
}
