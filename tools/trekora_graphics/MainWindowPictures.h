#pragma once
// The main window's glyphs (16 x 16: 0 the warning mark of the action buttons, 1 and 2 the cancel
// buttons of running and waiting jobs, 4 the plug-in menu's "no plug-ins" entry) and its three
// alert pictures (48 x 48: 0 warning, 1 error, 2 note). Drawn with antialiasing on transparency.
#include "TransferPictures.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace MainWindowPictures {

// A rounded warning triangle with an exclamation mark, filling a Size x Size picture.
inline QImage warningTriangle(int Size) {
    return TransferPictures::drawn(Size, Size, [Size](QPainter& p) {
        const qreal s = Size;
        QPainterPath triangle;
        triangle.moveTo(s / 2, s * 0.06);
        triangle.lineTo(s * 0.96, s * 0.9);
        triangle.lineTo(s * 0.04, s * 0.9);
        triangle.closeSubpath();
        QLinearGradient fill(0, 0, 0, s);
        fill.setColorAt(0, QColor(255, 214, 74));
        fill.setColorAt(1, QColor(240, 160, 20));
        p.setPen(QPen(QColor(170, 100, 0), s / 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(fill);
        p.drawPath(triangle);
        p.setPen(QPen(QColor(60, 40, 0), s / 9, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s / 2, s * 0.36), QPointF(s / 2, s * 0.62));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 40, 0));
        p.drawEllipse(QPointF(s / 2, s * 0.76), s / 16, s / 16);
    });
}

// A disc with a white cross: the cancel buttons (red while the job runs, grey while it waits) and
// the error alert.
inline QImage crossDisc(int Size, const QColor& Light, const QColor& Dark) {
    return TransferPictures::drawn(Size, Size, [Size, Light, Dark](QPainter& p) {
        const qreal s = Size;
        const QRectF disc(s * 0.06, s * 0.06, s * 0.88, s * 0.88);
        QRadialGradient fill(disc.center() - QPointF(s / 6, s / 6), s * 0.7);
        fill.setColorAt(0, Light);
        fill.setColorAt(1, Dark);
        p.setPen(QPen(Dark.darker(130), std::max(1.0, s / 24)));
        p.setBrush(fill);
        p.drawEllipse(disc);
        p.setPen(QPen(Qt::white, s / 8, Qt::SolidLine, Qt::RoundCap));
        const qreal a = s * 0.33;
        const qreal b = s * 0.67;
        p.drawLine(QPointF(a, a), QPointF(b, b));
        p.drawLine(QPointF(b, a), QPointF(a, b));
    });
}

inline QImage glyphWarning() {
    return warningTriangle(16);
}

inline QImage glyphCancelRunning() {
    return crossDisc(16, QColor(250, 90, 80), QColor(223, 0, 5));
}

inline QImage glyphCancelWaiting() {
    return crossDisc(16, QColor(200, 200, 200), QColor(120, 120, 120));
}

// An unplugged plug in greys: no plug-in is installed.
inline QImage glyphNoPlugins() {
    return TransferPictures::drawn(16, 16, [](QPainter& p) {
        const QColor grey(110, 110, 110);
        p.setPen(QPen(grey, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4.5, 1.5), QPointF(4.5, 5));
        p.drawLine(QPointF(9.5, 1.5), QPointF(9.5, 5));
        p.setPen(QPen(grey.darker(120), 1));
        p.setBrush(QColor(190, 190, 190));
        p.drawRoundedRect(QRectF(2, 5, 10, 6), 2, 2);
        p.setPen(QPen(grey, 1.6, Qt::SolidLine, Qt::RoundCap));
        QPainterPath cable;
        cable.moveTo(7, 11);
        cable.cubicTo(7, 15, 12, 15, 14.5, 12.5);
        p.setBrush(Qt::NoBrush);
        p.drawPath(cable);
    });
}

inline QImage alertWarning() {
    return warningTriangle(48);
}

inline QImage alertError() {
    return crossDisc(48, QColor(250, 90, 80), QColor(223, 0, 5));
}

// A blue disc with a white "i": a note.
inline QImage alertNote() {
    return TransferPictures::drawn(48, 48, [](QPainter& p) {
        const QRectF disc(3, 3, 42, 42);
        QRadialGradient fill(disc.center() - QPointF(8, 8), 34);
        fill.setColorAt(0, QColor(110, 170, 240));
        fill.setColorAt(1, QColor(30, 90, 190));
        p.setPen(QPen(QColor(20, 60, 140), 2));
        p.setBrush(fill);
        p.drawEllipse(disc);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(24, 14.5), 3.2, 3.2);
        p.drawRoundedRect(QRectF(21, 21, 6, 16), 2, 2);
    });
}

} // namespace MainWindowPictures
