#pragma once
// The main window's pictures: the background behind everything (1920 x 1080), the menu's
// background, the banner along the top and the search box's ground. Colours: the side bar's greys
// and the accent red $0500DF (223, 0, 5).
#include "TransferPictures.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace MainWindowFramePictures {

// A light ground, white at the top left, with faint contour lines in the lower right.
inline QImage background() {
    QImage image(1920, 1080, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient ground(0, 0, 1920, 1080);
    ground.setColorAt(0.0, QColor(255, 255, 255));
    ground.setColorAt(1.0, QColor(236, 238, 240));
    p.fillRect(image.rect(), ground);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    const QPointF summit(1560, 880);
    for (int ring = 1; ring <= 14; ++ring) {
        QPainterPath contour;
        const double radius = ring * 46.0;
        for (int step = 0; step <= 72; ++step) {
            const double angle = step * 2 * M_PI / 72;
            // An uneven hill: each ring wobbles a little, more the further out it lies.
            const double wobble = 1 + 0.08 * std::sin(3 * angle + ring * 0.4) + 0.05 * std::cos(5 * angle - ring);
            const QPointF point(summit.x() + radius * 1.35 * wobble * std::cos(angle),
                                summit.y() + radius * 0.8 * wobble * std::sin(angle));
            if (step == 0)
                contour.moveTo(point);
            else
                contour.lineTo(point);
        }
        p.setPen(QPen(QColor(214, 218, 222, ring % 5 == 0 ? 200 : 120), ring % 5 == 0 ? 1.6 : 1.0));
        p.drawPath(contour);
    }
    p.end();
    return image;
}

// The menu's ground in the dark side-bar grey, a little lighter at the top.
inline QImage menuBackground() {
    QImage image(194, 400, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient ground(0, 0, 0, image.height());
    ground.setColorAt(0.0, QColor(96, 96, 96));
    ground.setColorAt(0.3, QColor(79, 79, 79));
    ground.setColorAt(1.0, QColor(72, 72, 72));
    p.fillRect(image.rect(), ground);
    p.end();
    return image;
}

// Along the top: a red trail climbing over grey ridges, on transparency, fading out to the right.
inline QImage banner() {
    return TransferPictures::drawn(600, 64, [](QPainter& p) {
        QPainterPath ridges;
        ridges.moveTo(0, 58);
        ridges.lineTo(40, 30);
        ridges.lineTo(62, 44);
        ridges.lineTo(96, 12);
        ridges.lineTo(140, 50);
        ridges.lineTo(170, 34);
        ridges.lineTo(214, 58);
        ridges.closeSubpath();
        QLinearGradient grey(0, 0, 214, 0);
        grey.setColorAt(0.0, QColor(112, 112, 112, 200));
        grey.setColorAt(1.0, QColor(112, 112, 112, 60));
        p.setPen(Qt::NoPen);
        p.setBrush(grey);
        p.drawPath(ridges);
        QPainterPath trail;
        trail.moveTo(4, 60);
        trail.cubicTo(60, 58, 70, 36, 96, 20);
        p.setPen(QPen(QColor(223, 0, 5), 3, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(trail);
        p.setBrush(QColor(223, 0, 5));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(96, 18), 4, 4);
        QLinearGradient line(220, 0, 600, 0);
        line.setColorAt(0.0, QColor(200, 200, 200, 220));
        line.setColorAt(1.0, QColor(200, 200, 200, 0));
        p.fillRect(QRectF(220, 60, 380, 1), line);
    });
}

// The search box's ground: white with a grey rim and a magnifier at the right.
inline QImage searchBackground() {
    return TransferPictures::drawn(180, 22, [](QPainter& p) {
        p.setPen(QPen(QColor(185, 185, 185), 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(0.5, 0.5, 179, 21), 3, 3);
        p.setPen(QPen(QColor(112, 112, 112), 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(163, 10), 4.5, 4.5);
        p.drawLine(QPointF(166.5, 13.5), QPointF(170.5, 17.5));
    });
}

} // namespace MainWindowFramePictures
