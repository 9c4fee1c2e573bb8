// The profile charts as widgets, offscreen: what they draw, how they answer, zoom, dragging, clicks
// and the marker.
#include "ImagePixels.h"
#include "gpx/charts/UElevationProfile.h"
#include "gpx/charts/UVelocityProfile.h"
#include "gpx/model/UGpxFile.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTabWidget>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {
// Each chart's line colour. Grabbed pixels are compared to these for exact equality, so a pixel
// counts only if the chart drew it in exactly this colour.
const QColor ElevationLine(199, 27, 23); // $171BC7
const QColor VelocityLine(0, 0, 255);    // $FF0000

// A path whose points are given directly; Publish makes them readable as the loader would.
class TFixturePath : public TGeoPath {
public:
    TFixturePath() : TGeoPath(nullptr) {}
    // Load keeps the points in FPending and at once runs LoadWayPointData, so they are readable as
    // soon as Load returns. A TFixturePath never given to Load has never called Publish, which is
    // the unloaded case NothingToPlotDrawsAxesOnly draws.
    void Load(std::vector<TWayPoint> Points) {
        FPending = std::move(Points);
        LoadWayPointData(nullptr);
    }
    // Hands the pending points to Publish by move, with an empty brace-initialised second
    // argument, and always reports success.
    bool LoadWayPointData(IProgress*) override {
        Publish(std::move(FPending), {});
        return true;
    }

protected:
    const char* ElementName() const override { return "trk"; }

private:
    // Holds the points only between Load and the LoadWayPointData call that publishes them.
    std::vector<TWayPoint> FPending;
};

// Points every 100 m with the given elevations and speeds.
std::unique_ptr<TFixturePath> track(const std::vector<double>& Elevations, double KmStep = 0.1,
                                    const std::vector<double>& Speeds = {}) {
    // One way point per elevation. Distance grows by KmStep, so 125 points at 0.1 give 0 to 12.4
    // km, the length of the worked example in the math tests. Speeds past the list's end are 0,
    // and latitude rises by 0.001 per point.
    std::vector<TWayPoint> points(Elevations.size());
    for (size_t i = 0; i < points.size(); ++i) {
        points[i].SetElevation(Elevations[i]);
        points[i].SetDistanceInKm(i * KmStep);
        points[i].SetVelocityInKmH(i < Speeds.size() ? Speeds[i] : 0);
        points[i].SetLatitude(47 + i * 0.001);
    }
    auto path = std::make_unique<TFixturePath>();
    path->Load(std::move(points));
    return path;
}

// Count values spaced evenly from From to To, both ends included. For example, ramp(125, 312,
// 1187) climbs by 875/124 per point, and ramp(125, 0, 0) gives 125 zeros.
std::vector<double> ramp(int Count, double From, double To) {
    std::vector<double> values;
    for (int i = 0; i < Count; ++i)
        values.push_back(From + (To - From) * i / (Count - 1));
    return values;
}

// The frame's panel the chart is drawn into: 58 px of scale and a 600 x 200 drawing.
std::unique_ptr<QWidget> host(int Width = 658, int Height = 200) {
    // Shown so that geometry, layout and grab act as on a real window. The default 658 px width
    // leaves the 600 px drawing that the expected rows and columns assume.
    auto widget = std::make_unique<QWidget>();
    widget->resize(Width, Height);
    widget->show();
    return widget;
}

// Finds the drawing among Host's descendants by object name. It returns null once the chart has
// removed it, which the clear tests check.
QWidget* drawing(QWidget& Host) {
    return Host.findChild<QWidget*>(QStringLiteral("FPBGraph"));
}

// Pending events are processed first, so layout and painting from the last draw, zoom or resize
// land before the grab. Conversion to RGB32 lets pixelColor be compared with plain colours.
QImage grabDrawing(QWidget& Host) {
    QCoreApplication::processEvents();
    return drawing(Host)->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The position is local to Target, and the global one is mapped from it. The changed button is
// none for a move and the left one otherwise, while Buttons gives what is held. sendEvent delivers
// the event before returning.
void send(QWidget* Target, QEvent::Type Type, QPoint At, Qt::MouseButtons Buttons) {
    QMouseEvent event(Type, QPointF(At), Target->mapToGlobal(QPointF(At)),
                      Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(Target, &event);
}

// A press and release at one spot with no move between, which is what the chart takes as a click.
void click(QWidget* Target, QPoint At) {
    send(Target, QEvent::MouseButtonPress, At, Qt::LeftButton);
    send(Target, QEvent::MouseButtonRelease, At, Qt::NoButton);
}

// The move is sent with the left button held, so the chart sees it as a drag and not a hover.
void drag(QWidget* Target, QPoint From, int Dx) {
    send(Target, QEvent::MouseButtonPress, From, Qt::LeftButton);
    send(Target, QEvent::MouseMove, From + QPoint(Dx, 0), Qt::LeftButton);
    // The drawing moved under the cursor: the release is where the cursor now is on it.
    send(Target, QEvent::MouseButtonRelease, From, Qt::NoButton);
}

// With a 200 px high drawing, the top value row is 35, the bottom one 170 and a flat track 30, as
// the math tests work out. Column 4 is the first segment's left edge and 599 the last column.
TEST(ProfileChartWidget, LineOnTheExpectedRows) {
    auto widget = host();
    // 12.4 km from 312 m up to 1187 m: the first point on row 170, the last on row 35.
    auto path = track(ramp(125, 312, 1187));
    TElevationProfile chart;
    ASSERT_TRUE(chart.DrawElevationProfile(path.get(), widget.get()));
    const QImage image = grabDrawing(*widget);
    ASSERT_EQ(image.size(), QSize(600, 200));
    EXPECT_EQ(image.pixelColor(4, 170), ElevationLine);
    EXPECT_EQ(image.pixelColor(599, 35), ElevationLine);
    // The opposite corners must stay clear, so the line is a climb and not a band over all rows.
    EXPECT_NE(image.pixelColor(599, 170), ElevationLine);
    EXPECT_NE(image.pixelColor(4, 35), ElevationLine);

    // A flat track lies on row 30.
    auto flat = track(std::vector<double>(50, 250));
    ASSERT_TRUE(chart.DrawElevationProfile(flat.get(), widget.get()));
    const QImage flatImage = grabDrawing(*widget);
    for (const int x : {10, 300, 590})
        EXPECT_EQ(flatImage.pixelColor(x, 30), ElevationLine) << x;

    // Without elevations the line lies 30 above the bottom; the speed chart draws blue.
    auto none = track(std::vector<double>(50, 0));
    auto other = host();
    TVelocityProfile speeds;
    ASSERT_TRUE(speeds.DrawVelocityProfile(none.get(), other.get()));
    const QImage noneImage = grabDrawing(*other);
    // All speeds are 0, so the range has no data and the line lies on row 170, the bottom value
    // row. No elevation-coloured pixel may appear in the speed chart.
    EXPECT_EQ(noneImage.pixelColor(300, 170), VelocityLine);
    EXPECT_EQ(PixelsOf(noneImage, ElevationLine), 0);

    // Elevations all 0 with speeds rising from 3 to 27: the speed line runs from row 170 at the
    // left to row 35 at the right.
    auto fast = track(ramp(125, 0, 0), 0.1, ramp(125, 3, 27));
    ASSERT_TRUE(speeds.DrawVelocityProfile(fast.get(), other.get()));
    const QImage fastImage = grabDrawing(*other);
    EXPECT_EQ(fastImage.pixelColor(4, 170), VelocityLine);
    EXPECT_EQ(fastImage.pixelColor(599, 35), VelocityLine);
}

// Four paths with nothing to plot: all points at 0 km, one point, never loaded, and no points.
// Each still draws successfully, with no line and more than 500 black axis pixels. A null path or
// parent makes drawing fail.
TEST(ProfileChartWidget, NothingToPlotDrawsAxesOnly) {
    auto widget = host();
    TElevationProfile chart;
    // KmStep 0 puts all three points at 0 km, a total that counts as no drawable length.
    auto zeroLength = track({100, 200, 300}, 0);
    auto single = track({100});
    auto unloaded = std::make_unique<TFixturePath>();
    auto empty = track({});
    for (TGeoPath* path : std::vector<TGeoPath*>{zeroLength.get(), single.get(), unloaded.get(), empty.get()}) {
        ASSERT_TRUE(chart.DrawElevationProfile(path, widget.get()));
        const QImage image = grabDrawing(*widget);
        EXPECT_EQ(PixelsOf(image, ElevationLine), 0);
        EXPECT_GT(PixelsOf(image, Qt::black), 500); // the kilometre axis at least
    }
    EXPECT_FALSE(chart.DrawElevationProfile(nullptr, widget.get()));
    EXPECT_FALSE(chart.DrawElevationProfile(zeroLength.get(), nullptr));
}

TEST(ProfileChartWidget, ClickSelectsDragNever) {
    auto widget = host();
    auto path = track(ramp(125, 312, 1187));
    TElevationProfile chart;
    std::vector<const TWayPoint*> selected;
    const void* sender = nullptr;
    // Records every sender and point reported; a click that hits no segment reports a null point.
    chart.SetOnElevationPointSelected([&](const void* s, const TWayPoint* p) {
        sender = s;
        selected.push_back(p);
    });
    ASSERT_TRUE(chart.GetOnElevationPointSelected());
    ASSERT_TRUE(chart.DrawElevationProfile(path.get(), widget.get()));
    QWidget* graph = drawing(*widget);

    // Column 4 is the first point and 599 the last. Column 1 lies left of the first segment's left
    // edge of 4, so no segment holds it.
    click(graph, {4, 100});
    click(graph, {599, 100});
    click(graph, {1, 100}); // left of the first segment
    ASSERT_EQ(selected.size(), 3u);
    EXPECT_EQ(selected[0], &path->Points().front());
    EXPECT_EQ(selected[1], &path->Points().back());
    EXPECT_EQ(selected[2], nullptr);
    // The sender is compared by address with the chart seen through IElevationProfile.
    EXPECT_EQ(sender, static_cast<const IElevationProfile*>(&chart));

    // Zoomed in, a drag moves the drawing and selects nothing; it never leaves a gap.
    chart.ZoomIn();
    chart.ZoomIn();
    ASSERT_EQ(graph->width(), 1000);
    drag(graph, {500, 100}, -150);
    EXPECT_EQ(graph->x(), -150);
    // A further -1000 stops at -400 and +5000 stops at 0, so the drawing never leaves an empty
    // strip. None of the drags reports a point.
    drag(graph, {500, 100}, -1000);
    EXPECT_EQ(graph->x(), -400);
    drag(graph, {500, 100}, 5000);
    EXPECT_EQ(graph->x(), 0);
    EXPECT_EQ(selected.size(), 3u);
    // At level 0 there is nothing to drag, yet a moved press is still no click.
    chart.ZoomOut();
    chart.ZoomOut();
    drag(graph, {300, 100}, 40);
    EXPECT_EQ(graph->x(), 0);
    EXPECT_EQ(selected.size(), 3u);
}

// Each chart has its own zoom limit, 6 or 10 steps of 200 px. The last level's width is 1800 or
// 2600.
TEST(ProfileChartWidget, ZoomLimitsAndCursor) {
    auto path = track(ramp(125, 312, 1187));
    struct Case {
        std::function<bool(TGeoPath*, QWidget*)> Draw;
        int Limit;
        QColor Line;
        // The elevation line ends on the top value row. All speeds are 0, so the speed line ends
        // on the bottom one.
        int LastRow; // the track climbs; it has no speeds
    };
    TElevationProfile elevation;
    TVelocityProfile velocity;
    const Case cases[] = {
        {[&](TGeoPath* p, QWidget* w) { return elevation.DrawElevationProfile(p, w); }, 6, ElevationLine, 35},
        {[&](TGeoPath* p, QWidget* w) { return velocity.DrawVelocityProfile(p, w); }, 10, VelocityLine, 170},
    };
    for (const Case& c : cases) {
        auto widget = host();
        ASSERT_TRUE(c.Draw(path.get(), widget.get()));
        // The zoom buttons are found by object name. They take no focus, In sits above Out, and at
        // level 0 only In is enabled.
        auto* zoomIn = widget->findChild<QToolButton*>(QStringLiteral("ButtonZoomIn"));
        auto* zoomOut = widget->findChild<QToolButton*>(QStringLiteral("ButtonZoomOut"));
        ASSERT_TRUE(zoomIn && zoomOut);
        EXPECT_EQ(zoomIn->focusPolicy(), Qt::NoFocus);
        EXPECT_LT(zoomIn->y(), zoomOut->y());
        EXPECT_TRUE(zoomIn->isEnabled());
        EXPECT_FALSE(zoomOut->isEnabled());
        QWidget* graph = drawing(*widget);
        for (int level = 1; level <= c.Limit; ++level) {
            ASSERT_TRUE(zoomIn->isEnabled()) << level;
            zoomIn->click();
            EXPECT_EQ(graph->width(), 600 + 200 * level);
            EXPECT_TRUE(zoomOut->isEnabled());
        }
        EXPECT_FALSE(zoomIn->isEnabled());
        // A zoomed drawing shows an open hand cursor. After zooming fully out, no cursor of its
        // own is set, as the WA_SetCursor check below shows.
        EXPECT_EQ(graph->cursor().shape(), Qt::OpenHandCursor);
        // The widened drawing is drawn whole: its line reaches its right edge.
        EXPECT_EQ(grabDrawing(*widget).pixelColor(graph->width() - 1, c.LastRow), c.Line);
        for (int level = c.Limit - 1; level >= 0; --level)
            zoomOut->click();
        EXPECT_FALSE(zoomOut->isEnabled());
        EXPECT_TRUE(zoomIn->isEnabled());
        EXPECT_EQ(graph->width(), 600);
        EXPECT_FALSE(graph->testAttribute(Qt::WA_SetCursor));
    }
}

// A 17 x 26 transparent picture with one red pixel at the bottom centre (column 8, row 25). The
// marker label shows it, and markerTip points just below that pixel.
QString writeMarker(const TempFolder& Dir) {
    QImage picture(17, 26, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    picture.setPixelColor(8, 25, Qt::red);
    const QString file = Dir.file("elevation_marker.png");
    picture.save(file);
    return file;
}

// The marker's bottom centre, in the drawing's co-ordinates.
QPoint markerTip(QWidget& Host) {
    auto* marker = Host.findChild<QLabel*>(QStringLiteral("FMarker"));
    // Bottom centre of the label in the panel. Subtracting the drawing's position turns it into
    // drawing co-ordinates, which also holds after a drag moves the drawing to a negative x.
    const QPoint inPanel(marker->x() + marker->width() / 2, marker->y() + marker->height());
    return inPanel - drawing(Host)->pos();
}

TEST(ProfileChartWidget, MarkerStandsOnItsPoint) {
    TempFolder dir;
    auto widget = host();
    auto path = track(ramp(125, 312, 1187));
    TElevationProfile chart(writeMarker(dir));
    const TWayPoint foreign;
    // Until a profile is drawn there is nothing to place a marker on. After drawing, MoveMarker
    // still fails while no marker has been drawn, and a null point or one not in the path is
    // refused.
    EXPECT_FALSE(chart.DrawMarker(&path->Points()[10], widget.get())); // nothing drawn yet
    ASSERT_TRUE(chart.DrawElevationProfile(path.get(), widget.get()));
    EXPECT_FALSE(chart.MoveMarker(&path->Points()[10], widget.get())); // no marker yet
    EXPECT_FALSE(chart.DrawMarker(nullptr, widget.get()));
    EXPECT_FALSE(chart.DrawMarker(&foreign, widget.get()));
    auto* marker = widget->findChild<QLabel*>(QStringLiteral("FMarker"));
    ASSERT_TRUE(marker);
    EXPECT_FALSE(marker->isVisible());

    // Point 60 lies at 6 km. The pixel under the marker's tip must be line-coloured, so the marker
    // stands on the line.
    ASSERT_TRUE(chart.DrawMarker(&path->Points()[60], widget.get()));
    EXPECT_TRUE(marker->isVisible());
    EXPECT_EQ(grabDrawing(*widget).pixelColor(markerTip(*widget)), ElevationLine);

    // Zoomed and dragged, the marker follows its point.
    chart.ZoomIn();
    chart.ZoomIn();
    chart.ZoomIn();
    drag(drawing(*widget), {500, 100}, -230);
    ASSERT_EQ(drawing(*widget)->x(), -230);
    EXPECT_EQ(grabDrawing(*widget).pixelColor(markerTip(*widget)), ElevationLine);
    const QPoint before = markerTip(*widget);
    ASSERT_TRUE(chart.MoveMarker(&path->Points()[61], widget.get()));
    EXPECT_GT(markerTip(*widget).x(), before.x());
    EXPECT_EQ(grabDrawing(*widget).pixelColor(markerTip(*widget)), ElevationLine);
    EXPECT_FALSE(chart.MoveMarker(&foreign, widget.get()));
    EXPECT_FALSE(chart.MoveMarker(nullptr, widget.get()));

    // A resize keeps it on its point too.
    widget->resize(900, 260);
    chart.NotifyResize(widget.get());
    EXPECT_EQ(grabDrawing(*widget).pixelColor(markerTip(*widget)), ElevationLine);

    // ClearMarker removes the label and returns true, even when called again. Afterwards
    // MoveMarker fails.
    EXPECT_TRUE(chart.ClearMarker(nullptr, widget.get()));
    EXPECT_FALSE(widget->findChild<QLabel*>(QStringLiteral("FMarker")));
    EXPECT_FALSE(chart.MoveMarker(&path->Points()[61], widget.get()));
    EXPECT_TRUE(chart.ClearMarker(nullptr, widget.get()));

    // No picture, no marker.
    TElevationProfile blind(dir.file("missing.png"));
    ASSERT_TRUE(blind.DrawElevationProfile(path.get(), widget.get()));
    EXPECT_FALSE(blind.DrawMarker(&path->Points()[60], widget.get()));
    EXPECT_FALSE(blind.MoveMarker(&path->Points()[60], widget.get()));
}

TEST(ProfileChartWidget, DraggingTheMarkerReportsThePointUnderIt) {
    TempFolder dir;
    auto widget = host();
    auto path = track(ramp(125, 312, 1187));
    TVelocityProfile chart(writeMarker(dir));
    std::vector<std::pair<const TWayPoint*, const TWayPoint*>> moves;
    chart.SetOnVelocityPointMoved(
        [&](const void*, const TWayPoint* from, const TWayPoint* to) { moves.emplace_back(from, to); });
    ASSERT_TRUE(chart.GetOnVelocityPointMoved());
    ASSERT_TRUE(chart.DrawVelocityProfile(path.get(), widget.get()));
    ASSERT_TRUE(chart.DrawMarker(&path->Points()[60], widget.get()));
    auto* marker = widget->findChild<QLabel*>(QStringLiteral("FMarker"));
    // The tip in the label's own co-ordinates: its bottom centre pixel.
    const QPoint tip(marker->width() / 2, marker->height() - 1);
    // Only moves with the left button held count. 1000 px to the right ends on the last point and
    // 1000 px to the left on the first. Each report gives the previous point and the new one.
    send(marker, QEvent::MouseMove, tip + QPoint(1000, 0), Qt::LeftButton); // beyond the right edge
    send(marker, QEvent::MouseMove, tip - QPoint(1000, 0), Qt::LeftButton); // beyond the left edge
    send(marker, QEvent::MouseMove, tip, Qt::NoButton);                     // not held: ignored
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].first, &path->Points()[60]);
    EXPECT_EQ(moves[0].second, &path->Points().back());
    EXPECT_EQ(moves[1].first, &path->Points().back());
    EXPECT_EQ(moves[1].second, &path->Points().front());
}

TEST(ProfileChartWidget, ClearAnswersForWhatIsInTheParent) {
    auto widget = host();
    auto other = host();
    auto path = track(ramp(20, 100, 200));
    TElevationProfile chart;
    ASSERT_TRUE(chart.DrawElevationProfile(path.get(), widget.get()));
    // Clearing with a parent other than the one drawn into returns false, yet the zoom buttons are
    // removed anyway and the drawing stays.
    EXPECT_FALSE(chart.ClearElevationProfile(path.get(), other.get()));
    EXPECT_FALSE(widget->findChild<QToolButton*>()); // the zoom buttons go whatever the parent
    EXPECT_TRUE(drawing(*widget));
    // A null path with the right parent clears. The drawing and FPBYScale go, and a second clear
    // finds nothing and returns false.
    EXPECT_TRUE(chart.ClearElevationProfile(nullptr, widget.get()));
    EXPECT_FALSE(drawing(*widget));
    EXPECT_FALSE(widget->findChild<QWidget*>(QStringLiteral("FPBYScale")));
    EXPECT_FALSE(chart.ClearElevationProfile(path.get(), widget.get())); // nothing left
    chart.NotifyResize(widget.get());                                    // without the drawing: nothing to do

    // A panel that vanished counts as not there.
    ASSERT_TRUE(chart.DrawElevationProfile(path.get(), widget.get()));
    // With the panel FPanelYScale deleted, clearing returns false, yet the drawing is still
    // removed.
    delete widget->findChild<QWidget*>(QStringLiteral("FPanelYScale"));
    EXPECT_FALSE(chart.ClearElevationProfile(path.get(), widget.get()));
    EXPECT_FALSE(drawing(*widget));

    // The parent freed before the chart.
    auto* doomed = new QWidget;
    doomed->resize(400, 150);
    ASSERT_TRUE(chart.DrawElevationProfile(path.get(), doomed));
    chart.ZoomIn();
    delete doomed;
    chart.NotifyResize(nullptr);
    chart.ZoomIn();
    EXPECT_FALSE(chart.ClearElevationProfile(path.get(), widget.get()));
    EXPECT_FALSE(chart.DrawMarker(&path->Points()[0], widget.get()));
    ASSERT_TRUE(chart.DrawElevationProfile(path.get(), widget.get()));
    // A width of 600 after redrawing means the zoom level is back at 0.
    EXPECT_EQ(drawing(*widget)->width(), 600);
}

TEST(ProfileChartWidget, ResizeFollowsTheParent) {
    auto widget = host();
    auto path = track(ramp(125, 312, 1187));
    TElevationProfile chart;
    ASSERT_TRUE(chart.DrawElevationProfile(path.get(), widget.get()));
    widget->resize(858, 300);
    chart.NotifyResize(widget.get());
    const QImage image = grabDrawing(*widget);
    // A 300 px high drawing moves the bottom value row to 270, 30 above its foot, while the top
    // one stays at 35.
    ASSERT_EQ(image.size(), QSize(800, 300));
    EXPECT_EQ(image.pixelColor(4, 270), ElevationLine);
    EXPECT_EQ(image.pixelColor(799, 35), ElevationLine);
    auto* zoomIn = widget->findChild<QToolButton*>(QStringLiteral("ButtonZoomIn"));
    // QRect::right is left + width - 1, so the button ends 5 px before the drawing's right edge, 2
    // px from its top.
    EXPECT_EQ(zoomIn->geometry().right(), 800 - 5 - 1);
    EXPECT_EQ(zoomIn->y(), 2);
}

// As the frame's profile tabs do: the speed chart is drawn while its page is hidden, with the
// page's size of then, and the page is shown later.
TEST(ProfileChartWidget, AChartDrawnIntoAHiddenTabFitsItsPageWhenShown) {
    // The velocity page is hidden when the chart draws into it and is shown only afterwards.
    QTabWidget tabs;
    tabs.resize(700, 260);
    auto* elevationPage = new QWidget;
    auto* velocityPage = new QWidget;
    tabs.addTab(elevationPage, QStringLiteral("elevation"));
    tabs.addTab(velocityPage, QStringLiteral("speed"));
    tabs.show();
    QCoreApplication::processEvents();
    auto path = track(ramp(125, 312, 1187), 0.1, ramp(125, 3, 27));
    TVelocityProfile chart;
    ASSERT_TRUE(chart.DrawVelocityProfile(path.get(), velocityPage));
    tabs.setCurrentIndex(1);
    QCoreApplication::processEvents();
    const QImage image = grabDrawing(*velocityPage);
    // The drawing must match the page as shown: its width less the 58 px scale, and its full
    // height.
    ASSERT_EQ(image.size(), QSize(velocityPage->width() - 58, velocityPage->height()));
    int line = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            line += image.pixelColor(x, y) == VelocityLine;
    // A curve across the drawing, not a few pixels in a corner.
    EXPECT_GT(line, image.width());
    EXPECT_EQ(image.pixelColor(image.width() - 1, 35), VelocityLine);
}

// Elevations near ±1e308 in drawings down to 0 x 0: each path is drawn by both charts, zoomed and
// resized, and every draw must still succeed.
TEST(ProfileChartWidget, ExtremeValuesAndTinyDrawings) {
    // Elevations near 1e308, a collapsed splitter, a drawing narrower than the scale: no hang, no
    // crash, no undefined conversion.
    auto huge = track({1e308, -1e308, 0, 1e308});
    auto tall = track({0, 1e308});
    auto fine = track(ramp(125, 312, 1187));
    TElevationProfile chart;
    TVelocityProfile speeds;
    for (const QSize size : {QSize(658, 200), QSize(658, 40), QSize(40, 10), QSize(0, 0)}) {
        auto widget = host(size.width(), size.height());
        for (TGeoPath* path : std::vector<TGeoPath*>{huge.get(), tall.get(), fine.get()}) {
            ASSERT_TRUE(chart.DrawElevationProfile(path, widget.get()));
            ASSERT_TRUE(speeds.DrawVelocityProfile(path, widget.get()));
            chart.ZoomIn();
            chart.NotifyResize(widget.get());
            QCoreApplication::processEvents();
        }
    }
    // From 0 m on row 170 to 1e308 m on the top row, the line must cross the drawing with more
    // than 1000 pixels.
    auto widget = host();
    ASSERT_TRUE(chart.DrawElevationProfile(tall.get(), widget.get()));
    // From 0 m at the bottom value row to 1e308 m at the top one, across the whole drawing.
    const QImage image = grabDrawing(*widget);
    EXPECT_EQ(image.pixelColor(4, 170), ElevationLine);
    EXPECT_GT(PixelsOf(image, ElevationLine), 1000);
}

} // namespace
