/*
 * Checks that WinColor reads the low byte as red and the third byte as blue, fully opaque:
 * 0x0500DF gives red 0xDF = 223, green 0, blue 5.
 */
#include "platform/WinColor.h"

#include <gtest/gtest.h>

TEST(WinColor, LowByteIsRed) {
    const struct {
        uint32_t Value;
        int Red, Green, Blue;
    } cases[] = {
        {0x0500DF, 223, 0, 5},   // the accent red
        {0x171BC7, 199, 27, 23}, // the GPX manager's accent
        {0x000000, 0, 0, 0},     {0xFFFFFF, 255, 255, 255}, {0x603624, 36, 54, 96},
    };
    for (const auto& c : cases) {
        const QColor colour = WinColor(c.Value);
        EXPECT_EQ(colour, QColor(c.Red, c.Green, c.Blue)) << std::hex << c.Value;
        EXPECT_EQ(colour.alpha(), 255);
    }
}
