#pragma once
// The catalogue grid's pictures: the location marks (24 x 24: device, SD card, PC, disc, web, update
// on the web), the tick column's header glyphs (16 x 16: 11 ticks all, 10 clears all) and the
// header's filter button (12 x 12, plain and with a filter set). Drawn with antialiasing on
// transparency.
#include "TransferPictures.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace GridPictures {

using TransferPictures::drawn;

// A rounded badge every location mark stands on, so that a row of marks reads as one set.
inline void badge(QPainter& p, const QColor& Colour) {
    p.setPen(QPen(Colour.darker(130), 1));
    p.setBrush(Colour);
    p.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 4, 4);
}

// 0: the device, a handheld with a screen.
inline QImage locationDevice() {
    return drawn(24, 24, [](QPainter& p) {
        badge(p, QColor(70, 70, 70));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(150, 200, 120));
        p.drawRect(QRectF(8, 5, 8, 9));
        p.setBrush(QColor(223, 0, 5));
        p.drawEllipse(QPointF(12, 17.5), 1.8, 1.8);
    });
}

// 1: the SD card, a card with a cut corner and contacts.
inline QImage locationSDCard() {
    return drawn(24, 24, [](QPainter& p) {
        badge(p, QColor(40, 90, 160));
        QPainterPath card;
        card.moveTo(8, 5);
        card.lineTo(16.5, 5);
        card.lineTo(16.5, 19);
        card.lineTo(6.5, 19);
        card.lineTo(6.5, 7);
        card.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(card);
        p.setBrush(QColor(230, 180, 40));
        for (int i = 0; i < 4; ++i)
            p.drawRect(QRectF(8 + i * 2, 6.5, 1.2, 3));
    });
}

// 2: the PC, a screen on a foot.
inline QImage locationPC() {
    return drawn(24, 24, [](QPainter& p) {
        badge(p, QColor(90, 90, 110));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5, 6, 14, 9));
        p.setBrush(QColor(120, 170, 230));
        p.drawRect(QRectF(6.5, 7.5, 11, 6));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(10.5, 15, 3, 2));
        p.drawRect(QRectF(8, 17, 8, 1.5));
    });
}

// 3: the disc.
inline QImage locationDVD() {
    return drawn(24, 24, [](QPainter& p) {
        badge(p, QColor(130, 110, 150));
        QRadialGradient shine(QPointF(10, 9), 9);
        shine.setColorAt(0, Qt::white);
        shine.setColorAt(1, QColor(200, 200, 215));
        p.setPen(QPen(QColor(90, 80, 110), 0.8));
        p.setBrush(shine);
        p.drawEllipse(QPointF(12, 12), 7.5, 7.5);
        p.setBrush(QColor(130, 110, 150));
        p.drawEllipse(QPointF(12, 12), 2, 2);
    });
}

// The globe both web marks share.
inline void globe(QPainter& p) {
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12, 12), 6.5, 6.5);
    p.drawEllipse(QRectF(9, 5.5, 6, 13));
    p.drawLine(QPointF(5.5, 12), QPointF(18.5, 12));
}

// 4: available on the web.
inline QImage locationWeb() {
    return drawn(24, 24, [](QPainter& p) {
        badge(p, QColor(40, 140, 80));
        globe(p);
    });
}

// 5: an update on the web: the globe with an arrow.
inline QImage locationWebUpdate() {
    return drawn(24, 24, [](QPainter& p) {
        badge(p, QColor(223, 0, 5));
        globe(p);
        QPainterPath arrow;
        arrow.moveTo(17, 13);
        arrow.lineTo(22, 13);
        arrow.lineTo(19.5, 9);
        arrow.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 220, 60));
        p.drawPath(arrow);
        p.drawRect(QRectF(18.7, 13, 1.6, 6));
    });
}

// The header glyphs: a check box, ticked (11, "tick all") or with a cross (10, "clear all").
inline QImage headerGlyph(bool SelectAll) {
    return drawn(16, 16, [SelectAll](QPainter& p) {
        p.setPen(QPen(QColor(110, 110, 110), 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
        if (SelectAll) {
            p.setPen(QPen(QColor(40, 140, 80), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath tick;
            tick.moveTo(4.5, 8);
            tick.lineTo(7, 11);
            tick.lineTo(11.5, 4.5);
            p.drawPath(tick);
        } else {
            p.setPen(QPen(QColor(223, 0, 5), 2.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(5, 5), QPointF(11, 11));
            p.drawLine(QPointF(11, 5), QPointF(5, 11));
        }
    });
}
inline QImage glyphSelectNone() {
    return headerGlyph(false);
}
inline QImage glyphSelectAll() {
    return headerGlyph(true);
}

// The filter button: a funnel, grey, or red while the column is filtered.
inline QImage filterButton(bool Active) {
    return drawn(12, 12, [Active](QPainter& p) {
        QPainterPath funnel;
        funnel.moveTo(1, 2);
        funnel.lineTo(11, 2);
        funnel.lineTo(7, 6.5);
        funnel.lineTo(7, 10.5);
        funnel.lineTo(5, 9.5);
        funnel.lineTo(5, 6.5);
        funnel.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(Active ? QColor(223, 0, 5) : QColor(130, 130, 130));
        p.drawPath(funnel);
    });
}
inline QImage filterNormal() {
    return filterButton(false);
}
inline QImage filterActive() {
    return filterButton(true);
}

} // namespace GridPictures
