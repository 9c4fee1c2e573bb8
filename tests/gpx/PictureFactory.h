#pragma once
// Pictures made in the tests: PNG, JPEG and BMP through Qt's writers, GIF by a minimal encoder of
// our own (Qt reads GIF but does not write it), and a PNG header declaring any size.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>
#include <cstdint>

namespace PictureFactory {

inline QImage gradient(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    return image;
}

// "png", "jpeg" or "bmp".
inline QByteArray encoded(const char* format, int width, int height) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(gradient(width, height));
    return bytes;
}

// A two-colour GIF of one colour. The LZW stream starts over every two pixels, so every code
// keeps three bits: simple and valid, if not small.
inline QByteArray gif(int width, int height) {
    QByteArray out("GIF89a");
    const auto word = [&out](int value) {
        out.append(char(value & 0xFF));
        out.append(char((value >> 8) & 0xFF));
    };
    word(width);
    word(height);
    out.append(char(0x80)); // global colour table of two entries
    out.append(char(0));
    out.append(char(0));
    out.append(QByteArray("\xFF\x00\x00\x00\x00\xFF", 6));
    out.append(',');
    word(0);
    word(0);
    word(width);
    word(height);
    out.append(char(0));
    out.append(char(2)); // minimum code size
    QByteArray data;
    uint32_t bits = 0;
    int count = 0;
    const auto code = [&](int value) {
        bits |= uint32_t(value) << count;
        count += 3;
        while (count >= 8) {
            data.append(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    const int64_t pixels = int64_t(width) * height;
    for (int64_t i = 0; i < pixels; i += 2) {
        code(4); // clear
        code(0);
        if (i + 1 < pixels)
            code(0);
    }
    code(5); // end
    if (count > 0)
        data.append(char(bits & 0xFF));
    for (qsizetype i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    out.append(char(0));
    out.append(';');
    return out;
}

inline uint32_t crc32(const QByteArray& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= uint8_t(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The signature and an IHDR chunk declaring the size, and nothing after: only a reader that
// decodes would notice that the pixels are missing.
inline QByteArray pngHeader(uint32_t width, uint32_t height) {
    QByteArray chunk("IHDR");
    char be[4];
    qToBigEndian(width, be);
    chunk.append(be, 4);
    qToBigEndian(height, be);
    chunk.append(be, 4);
    chunk.append(QByteArray("\x08\x02\x00\x00\x00", 5));
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    qToBigEndian(uint32_t(13), be);
    out.append(be, 4);
    out.append(chunk);
    qToBigEndian(crc32(chunk), be);
    out.append(be, 4);
    return out;
}

} // namespace PictureFactory
