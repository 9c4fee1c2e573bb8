#pragma once
// The pictures of transfers and memory: the sources and targets the progress window and the
// memory preview show (internet, PC, CD, the device's internal memory, SD card, 48 x 48) and the
// arrows between them (one-way and two-way, 48 x 24). Drawn with antialiasing on transparency.
#include <QBrush>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace TransferPictures {

// A transparent picture of that size with what Paint draws on it (the painter ends before it is returned).
template <typename F> QImage drawn(int Width, int Height, F Paint) {
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    Paint(painter);
    painter.end();
    return image;
}

// A globe: a blue sphere with meridians and parallels.
inline QImage internet() {
    return drawn(48, 48, [](QPainter& p) {
        const QRectF ball(4, 4, 40, 40);
        QRadialGradient fill(ball.center() - QPointF(8, 8), 34);
        fill.setColorAt(0, QColor(140, 200, 255));
        fill.setColorAt(1, QColor(20, 90, 180));
        p.setPen(QPen(QColor(15, 60, 130), 1.5));
        p.setBrush(fill);
        p.drawEllipse(ball);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(230, 245, 255, 200), 1.2));
        p.drawEllipse(QRectF(14, 4, 20, 40));
        p.drawLine(QPointF(24, 4), QPointF(24, 44));
        p.drawLine(QPointF(4, 24), QPointF(44, 24));
        for (const qreal y : {12.5, 35.5}) {
            const qreal half = qSqrt(20.0 * 20.0 - (y - 24) * (y - 24));
            p.drawLine(QPointF(24 - half, y), QPointF(24 + half, y));
        }
    });
}

// A PC: a monitor with a blue screen on a stand.
inline QImage pc() {
    return drawn(48, 48, [](QPainter& p) {
        p.setPen(QPen(QColor(40, 40, 40), 1.2));
        p.setBrush(QColor(70, 70, 75));
        p.drawRoundedRect(QRectF(3, 6, 42, 29), 2.5, 2.5);
        QLinearGradient screen(0, 9, 0, 32);
        screen.setColorAt(0, QColor(120, 185, 245));
        screen.setColorAt(1, QColor(30, 100, 190));
        p.setPen(Qt::NoPen);
        p.setBrush(screen);
        p.drawRect(QRectF(6, 9, 36, 23));
        p.setBrush(QColor(90, 90, 95));
        p.drawRect(QRectF(20, 35, 8, 5));
        p.setPen(QPen(QColor(40, 40, 40), 1.2));
        p.drawRoundedRect(QRectF(12, 40, 24, 4), 1.5, 1.5);
    });
}

// A CD: a silver disc with a rainbow sheen and a hole.
inline QImage cd() {
    return drawn(48, 48, [](QPainter& p) {
        const QPointF centre(24, 24);
        QConicalGradient sheen(centre, 30);
        sheen.setColorAt(0.00, QColor(225, 225, 230));
        sheen.setColorAt(0.15, QColor(200, 230, 250));
        sheen.setColorAt(0.30, QColor(245, 220, 245));
        sheen.setColorAt(0.50, QColor(190, 190, 200));
        sheen.setColorAt(0.65, QColor(250, 245, 200));
        sheen.setColorAt(0.80, QColor(205, 240, 215));
        sheen.setColorAt(1.00, QColor(225, 225, 230));
        QPainterPath disc;
        disc.addEllipse(centre, 21, 21);
        disc.addEllipse(centre, 4, 4);
        p.setPen(QPen(QColor(120, 120, 130), 1.2));
        p.setBrush(sheen);
        p.drawPath(disc);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(150, 150, 160), 1));
        p.drawEllipse(centre, 9, 9);
    });
}

// The device's internal memory: a memory chip with pins on both long sides.
inline QImage flash() {
    return drawn(48, 48, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(190, 160, 60));
        for (int i = 0; i < 5; ++i) {
            const qreal y = 10 + i * 6.5;
            p.drawRect(QRectF(4, y, 6, 3));
            p.drawRect(QRectF(38, y, 6, 3));
        }
        QLinearGradient body(0, 6, 0, 42);
        body.setColorAt(0, QColor(80, 80, 85));
        body.setColorAt(1, QColor(30, 30, 35));
        p.setPen(QPen(QColor(15, 15, 15), 1.2));
        p.setBrush(body);
        p.drawRoundedRect(QRectF(9, 6, 30, 36), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(140, 140, 145));
        p.drawEllipse(QPointF(14, 11), 1.8, 1.8);
        p.setBrush(QColor(223, 0, 5));
        p.drawRect(QRectF(15, 30, 18, 4));
    });
}

// An SD card: a blue card with a cut corner and gold contacts.
inline QImage sdCard() {
    return drawn(48, 48, [](QPainter& p) {
        QPainterPath card;
        card.moveTo(10, 4);
        card.lineTo(31, 4);
        card.lineTo(40, 13);
        card.lineTo(40, 44);
        card.lineTo(10, 44);
        card.closeSubpath();
        QLinearGradient body(10, 0, 40, 0);
        body.setColorAt(0, QColor(40, 90, 170));
        body.setColorAt(1, QColor(20, 55, 120));
        p.setPen(QPen(QColor(15, 35, 80), 1.2));
        p.setBrush(body);
        p.drawPath(card);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(215, 175, 60));
        for (int i = 0; i < 5; ++i)
            p.drawRect(QRectF(13 + i * 4.5, 7, 3, 8));
        p.setBrush(QColor(235, 240, 250));
        p.drawRoundedRect(QRectF(14, 24, 22, 14), 1.5, 1.5);
        p.setBrush(QColor(20, 55, 120));
        p.drawRect(QRectF(17, 29, 16, 2));
    });
}

// An arrow pointing right, with a head at the left end too when TwoWay.
inline QImage arrow(bool TwoWay) {
    return drawn(48, 24, [TwoWay](QPainter& p) {
        QPainterPath path;
        const qreal left = TwoWay ? 14 : 4;
        path.moveTo(left, 9);
        path.lineTo(34, 9);
        path.lineTo(34, 3);
        path.lineTo(45, 12);
        path.lineTo(34, 21);
        path.lineTo(34, 15);
        path.lineTo(left, 15);
        if (TwoWay) {
            path.lineTo(14, 21);
            path.lineTo(3, 12);
            path.lineTo(14, 3);
        }
        path.closeSubpath();
        p.setPen(QPen(QColor(140, 0, 3), 1));
        p.setBrush(QColor(223, 0, 5));
        p.drawPath(path);
    });
}

inline QImage arrowOneWay() {
    return arrow(false);
}

inline QImage arrowTwoWay() {
    return arrow(true);
}

} // namespace TransferPictures
