#pragma once
#include <QColor>
#include <cstdint>

// Colours are given as Windows colour values written $BBGGRR: the low byte is red, then green,
// then blue. Every such value becomes a QColor through this one helper.
[[nodiscard]] inline QColor WinColor(uint32_t BBGGRR) {
    return QColor(static_cast<int>(BBGGRR & 0xFF), static_cast<int>((BBGGRR >> 8) & 0xFF),
                  static_cast<int>((BBGGRR >> 16) & 0xFF));
}
