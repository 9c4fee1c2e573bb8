#pragma once
// The profile charts' pictures: the zoom buttons (20 x 20, normal and pressed) and the marker pin
// (17 x 26) whose tip, at the bottom centre, stands on the marked point. Colour: the GPX manager's
// accent $171BC7 (199, 27, 23). Drawn with antialiasing on transparency.
#include "TransferPictures.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace ChartPictures {

inline QImage zoomButton(bool Plus, bool Pressed) {
    return TransferPictures::drawn(20, 20, [Plus, Pressed](QPainter& p) {
        // Pressed: darker and one pixel lower, as if pushed in.
        const qreal shift = Pressed ? 1 : 0;
        const QRectF ball(1.5, 1.5 + shift, 16, 16);
        QRadialGradient fill(ball.center() - QPointF(3, 3), 12);
        fill.setColorAt(0, Pressed ? QColor(170, 30, 26) : QColor(232, 80, 74));
        fill.setColorAt(1, Pressed ? QColor(120, 14, 10) : QColor(199, 27, 23));
        p.setPen(QPen(QColor(110, 12, 10), 1));
        p.setBrush(fill);
        p.drawEllipse(ball);
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = ball.center();
        p.drawLine(QPointF(c.x() - 4.5, c.y()), QPointF(c.x() + 4.5, c.y()));
        if (Plus)
            p.drawLine(QPointF(c.x(), c.y() - 4.5), QPointF(c.x(), c.y() + 4.5));
    });
}

inline QImage plusActive() {
    return zoomButton(true, false);
}
inline QImage plusPressed() {
    return zoomButton(true, true);
}
inline QImage minusActive() {
    return zoomButton(false, false);
}
inline QImage minusPressed() {
    return zoomButton(false, true);
}

inline QImage elevationMarker() {
    return TransferPictures::drawn(17, 26, [](QPainter& p) {
        QPainterPath pin;
        pin.moveTo(8.5, 25.5);
        pin.cubicTo(6, 18, 1, 14, 1, 8.5);
        pin.arcTo(QRectF(1, 1, 15, 15), 180, -180);
        pin.cubicTo(16, 14, 11, 18, 8.5, 25.5);
        QRadialGradient fill(QPointF(6, 6), 12);
        fill.setColorAt(0, QColor(240, 100, 94));
        fill.setColorAt(1, QColor(199, 27, 23));
        p.setPen(QPen(QColor(110, 12, 10), 1));
        p.setBrush(fill);
        p.drawPath(pin);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8.5, 8.5), 3, 3);
    });
}

} // namespace ChartPictures
