/*
 * Tests Cp1252 in both directions: all 256 byte values decode to one character each and encode
 * back unchanged. Characters with no mapping encode as '?', one per code point even when it lies
 * outside the BMP.
 */
#include "platform/UTextCodec1252.h"

#include <gtest/gtest.h>

TEST(Cp1252, EveryByteRoundTrips) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = Cp1252::decode(all);
    // One character per byte, so no byte is dropped or expanded.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(Cp1252::encode(text), all);
}

TEST(Cp1252, KnownCharacters) {
    EXPECT_EQ(Cp1252::decode("\x80\x9f\xc4\xfc\x96\x85"), QString::fromUtf8("€ŸÄü–…"));
    EXPECT_EQ(Cp1252::encode(QString::fromUtf8("Straße 5 €")), QByteArray("Stra\xdf"
                                                                          "e 5 \x80"));
    EXPECT_EQ(Cp1252::encode(QString::fromUtf8("Łódź")), QByteArray("?\xf3"
                                                                    "d?"));
    // A character outside the BMP is one character: one "?".
    EXPECT_EQ(Cp1252::encode(QString::fromUtf8("a😀b")), QByteArray("a?b"));
    EXPECT_EQ(Cp1252::encode(QString(QChar(0x20AC))), QByteArray("\x80"));
}
