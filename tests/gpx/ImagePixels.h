#pragma once
#include <QColor>
#include <QImage>

// How many pixels of the picture have exactly that colour.
inline int PixelsOf(const QImage& Image, const QColor& Colour) {
    const QImage rgb = Image.convertToFormat(QImage::Format_RGB32);
    const QRgb wanted = Colour.rgb();
    int count = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            count += rgb.pixel(x, y) == wanted;
    return count;
}
