/*
 * Checks which texts are one plain file name: non-ASCII letters, dots and a leading dot pass,
 * while empty, . and .., separators, a drive colon and control characters including DEL and 0x85
 * fail.
 */
#include "platform/PlainName.h"

#include <gtest/gtest.h>

TEST(PlainName, OnlySingleHarmlessNames) {
    const struct {
        QString Text;
        bool Plain;
    } cases[] = {
        {"MAP_DE_2024", true}, {"Karte Süd.v2", true},
        {".hidden", true},     {"", false},
        {".", false},          {"..", false},
        {"a/b", false},        {"a\\b", false},
        {"C:x", false},        {"x\ny", false},
        {"tab\t", false},      {QString(QChar(0)), false},
        {"bell\x7f", false},   {QString("c1") + QChar(0x85), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isPlainName(c.Text), c.Plain) << c.Text.toStdString();
}
