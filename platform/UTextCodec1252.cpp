/*
 * Converts between Windows-1252 bytes and text: bytes 0x80 to 0x9F map through a 32-entry table,
 * every other byte is its own code point, and encoding searches that table in reverse.
 */
#include "platform/UTextCodec1252.h"

#include <QList>
#include <array>

namespace {
// 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Maps one code point to a byte: 0xE9 passes through as byte 0xE9, and a code found at table index
// i becomes byte 0x80 + i.
char encodeOne(uint code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return static_cast<char>(code);
    for (std::size_t i = 0; i < HighControls.size(); ++i) {
        if (HighControls[i] == code)
            return static_cast<char>(0x80 + i);
    }
    // Reached by every code point above 0xFF and by any code in 0x80 to 0x9F that the table does
    // not list.
    return '?';
}
} // namespace

QString Cp1252::decode(const QByteArray& bytes) {
    // One character per byte, so the sizes match and the loop writes every slot.
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text[i] = QChar(byte >= 0x80 && byte < 0xA0 ? HighControls[byte - 0x80] : char16_t(byte));
    }
    return text;
}

QByteArray Cp1252::encode(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    // Code points, not UTF-16 units: a character outside the BMP becomes one "?", not two.
    for (const uint code : text.toUcs4())
        bytes.append(encodeOne(code));
    return bytes;
}
