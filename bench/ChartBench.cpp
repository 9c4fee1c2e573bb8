// chart_bench FILE.gpx: how long the elevation chart of the file's longest track takes to draw and
// to zoom in, next to QPainter drawing every point of that track as one polyline into a drawing of
// the same size (what the chart would cost without reducing its line per pixel column).
// Prints "points: N", "draw_ms: X", "zoom_ms: X", "polyline_ms: X" and "ratio: X" (draw /
// polyline), the times the best of three runs each.
#include "gpx/charts/UElevationProfile.h"
#include "gpx/model/UGpxFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace {
constexpr int Runs = 3;
// The frame's chart panel: 58 pixels of scale and a 600 x 200 drawing.
constexpr int Width = 658;
constexpr int Height = 200;

template <typename F> double bestMs(F Work) {
    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        Work();
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: chart_bench FILE.gpx\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TGpxFile gpx;
    if (!gpx.LoadFromGpxFile(QFile::decodeName(argv[1]))) {
        std::fprintf(stderr, "%s does not load\n", argv[1]);
        return 1;
    }
    const TGeoPath* longest = nullptr;
    for (const auto& track : gpx.Tracks())
        if (track->LoadWayPointData(nullptr) && (!longest || track->Points().size() > longest->Points().size()))
            longest = track.get();
    if (!longest || longest->Points().empty()) {
        std::fprintf(stderr, "%s has no track points\n", argv[1]);
        return 1;
    }

    QWidget host;
    host.resize(Width, Height);
    TElevationProfile chart;
    const double draw = bestMs([&] { chart.DrawElevationProfile(longest, &host); });
    const double zoom = bestMs([&] {
                            chart.DrawElevationProfile(longest, &host);
                            chart.ZoomIn();
                        }) -
                        draw;

    // The baseline: every point at its place in a drawing of the same size, one polyline.
    const std::vector<TWayPoint>& points = longest->Points();
    std::vector<QPointF> line;
    line.reserve(points.size());
    double low = std::numeric_limits<double>::max(), high = std::numeric_limits<double>::lowest();
    for (const TWayPoint& point : points) {
        low = std::min(low, point.Elevation());
        high = std::max(high, point.Elevation());
    }
    const double scale = high > low ? (Height - 65) / (high - low) : 0;
    for (size_t i = 0; i < points.size(); ++i)
        line.emplace_back(4 + 596.0 * i / points.size(), 35 + (high - points[i].Elevation()) * scale);
    QImage image(Width - 58, Height, QImage::Format_RGB32);
    const double polyline = bestMs([&] {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(QPen(Qt::red, 2));
        painter.drawPolyline(line.data(), static_cast<int>(line.size()));
    });
    std::printf("points: %zu\ndraw_ms: %.1f\nzoom_ms: %.1f\npolyline_ms: %.1f\nratio: %.2f\n", points.size(), draw,
                zoom, polyline, draw / polyline);
    return 0;
}
