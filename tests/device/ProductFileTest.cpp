/*
 * Checks that encoding a product name for a serial gives new output on each call and never shows
 * the name. Decoding succeeds only with that serial, even with surrounding whitespace, and yields
 * an empty result for plain, empty or altered input.
 */
#include "device/hardware/UProductFile.h"

#include <gtest/gtest.h>

TEST(ProductFile, DecryptsOnlyWithTheSerialItWasWrittenFor) {
    const QByteArray content = ProductFile::Encode("Velonix2P", "SN-1234");
    EXPECT_NE(content, ProductFile::Encode("Velonix2P", "SN-1234")) << "a new seed every time";
    EXPECT_FALSE(content.contains("Velonix2P"));
    EXPECT_EQ(ProductFile::Decode(content, "SN-1234"), "Velonix2P");
    EXPECT_EQ(ProductFile::Decode(" " + content + "\r\n", "SN-1234"), "Velonix2P");
    EXPECT_EQ(ProductFile::Decode(content, "SN-1235"), "");
    EXPECT_EQ(ProductFile::Decode("Velonix2P", "SN-1234"), "");
    EXPECT_EQ(ProductFile::Decode("", "SN-1234"), "");
    QByteArray damaged = content;
    // Swaps the middle byte between 'A' and 'B', so it differs from the original whatever that
    // byte was.
    damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
    EXPECT_EQ(ProductFile::Decode(damaged, "SN-1234"), "");
}
