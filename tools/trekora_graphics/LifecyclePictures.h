#pragma once
// The pictures of the program's life-cycle windows: the splash screen's background (480 x 300,
// its lower part left dark for the white texts), the about box's background (460 x 280, a picture
// column on the left and white behind the texts) and the small arrow after the licence link.
#include "TransferPictures.h"

#include <QPainterPath>
#include <QPolygonF>

namespace LifecyclePictures {

// A mountain range over Width: peaks at the given x positions and heights above Base.
inline void mountains(QPainter& P, qreal Left, qreal Width, qreal Base, const QList<QPointF>& Peaks, const QColor& Rock,
                      const QColor& Snow) {
    QPolygonF range;
    range << QPointF(Left, Base);
    for (const QPointF& peak : Peaks)
        range << QPointF(Left + peak.x() * Width, Base - peak.y());
    range << QPointF(Left + Width, Base);
    P.setPen(Qt::NoPen);
    P.setBrush(Rock);
    P.drawPolygon(range);
    P.setBrush(Snow);
    for (const QPointF& peak : Peaks) {
        if (peak.y() < 40)
            continue;
        const QPointF top(Left + peak.x() * Width, Base - peak.y());
        const qreal cap = peak.y() * 0.22;
        P.drawPolygon(QPolygonF{top, top + QPointF(-cap * 0.8, cap), top + QPointF(-cap * 0.2, cap * 0.8),
                                top + QPointF(cap * 0.25, cap * 1.05), top + QPointF(cap * 0.8, cap)});
    }
}

// A route across the scene: a red line with white way points and a red pin at its end.
inline void route(QPainter& P, const QList<QPointF>& Points, qreal Width) {
    QPainterPath path(Points.first());
    for (int i = 1; i + 1 < Points.size(); i += 2)
        path.quadTo(Points[i], Points[i + 1]);
    P.setBrush(Qt::NoBrush);
    P.setPen(QPen(QColor(223, 0, 5), Width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    P.drawPath(path);
    P.setPen(QPen(QColor(223, 0, 5), Width * 0.6));
    P.setBrush(Qt::white);
    for (int i = 0; i < Points.size(); i += 2)
        P.drawEllipse(Points[i], Width * 1.2, Width * 1.2);
    const QPointF end = Points.last();
    const qreal r = Width * 3.2;
    QPainterPath pin;
    pin.moveTo(end);
    pin.arcTo(QRectF(end.x() - r, end.y() - 3.2 * r, 2 * r, 2 * r), 225, -270);
    pin.closeSubpath();
    P.setPen(Qt::NoPen);
    P.setBrush(QColor(223, 0, 5));
    P.drawPath(pin);
    P.setBrush(Qt::white);
    P.drawEllipse(QPointF(end.x(), end.y() - 2.2 * r), r * 0.42, r * 0.42);
}

inline QImage splashBackground() {
    return TransferPictures::drawn(480, 300, [](QPainter& p) {
        QLinearGradient sky(0, 0, 0, 300);
        sky.setColorAt(0.0, QColor(58, 78, 98));
        sky.setColorAt(0.45, QColor(44, 52, 62));
        sky.setColorAt(1.0, QColor(28, 28, 30));
        p.fillRect(QRect(0, 0, 480, 300), sky);
        mountains(p, -20, 520, 140, {{0.12, 62}, {0.3, 96}, {0.47, 70}, {0.66, 108}, {0.86, 66}}, QColor(92, 104, 118),
                  QColor(226, 232, 238));
        mountains(p, -40, 560, 142, {{0.2, 40}, {0.42, 58}, {0.6, 36}, {0.8, 54}}, QColor(66, 72, 80),
                  QColor(200, 206, 212));
        p.fillRect(QRect(0, 140, 480, 160), QColor(28, 28, 30, 200));
        route(p, {{40, 128}, {110, 96}, {170, 112}, {240, 128}, {290, 86}, {330, 70}, {372, 58}}, 3);
        p.fillRect(QRect(0, 0, 480, 3), QColor(223, 0, 5));
        p.fillRect(QRect(28, 140, 60, 2), QColor(223, 0, 5));
    });
}

inline QImage aboutBackground() {
    return TransferPictures::drawn(460, 280, [](QPainter& p) {
        p.fillRect(QRect(0, 0, 460, 280), Qt::white);
        const QRect column(0, 0, 130, 280);
        QLinearGradient shade(0, 0, 0, 280);
        shade.setColorAt(0.0, QColor(58, 78, 98));
        shade.setColorAt(1.0, QColor(36, 40, 46));
        p.fillRect(column, shade);
        p.setClipRect(column);
        mountains(p, -10, 150, 200, {{0.2, 70}, {0.5, 104}, {0.8, 76}}, QColor(92, 104, 118), QColor(226, 232, 238));
        mountains(p, -20, 170, 204, {{0.3, 44}, {0.65, 58}}, QColor(66, 72, 80), QColor(200, 206, 212));
        p.fillRect(QRect(0, 200, 130, 80), QColor(36, 40, 46));
        route(p, {{18, 186}, {40, 160}, {62, 168}, {84, 176}, {96, 132}, {100, 112}, {104, 96}}, 2.5);
        p.setClipping(false);
        p.fillRect(QRect(130, 0, 3, 280), QColor(223, 0, 5));
    });
}

// A small red arrow pointing right.
inline QImage imageArrow() {
    return TransferPictures::drawn(9, 9, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(223, 0, 5));
        p.drawPolygon(QPolygonF{QPointF(1.5, 0.5), QPointF(8, 4.5), QPointF(1.5, 8.5)});
    });
}

} // namespace LifecyclePictures
