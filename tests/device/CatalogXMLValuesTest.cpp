// Values read straight from catalogue elements agree with the same values read from their texts.
#include "device/QtPrinters.h"
#include "device/catalog/UCatalogXMLValues.h"
#include "device/catalog/UProduct.h"
#include "device/install/UFileItem.h"
#include "device/install/UZipFileSource.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <span>

namespace {
// Open + text + Close for every text.
QByteArray repeated(const char* Open, const char* Close, std::span<const char* const> Texts) {
    // Concatenates Open, text and Close for each entry in order; an empty span gives an empty
    // array.
    QByteArray xml;
    for (const char* text : Texts)
        xml += QByteArray(Open) + text + Close;
    return xml;
}

// Writes xml to a temporary file, loads it and returns the root node, which callers use after dir
// and helper are gone; a failed load is reported without stopping the test.
TXMLNode root(const QByteArray& xml) {
    TempFolder dir;
    TXMLHelper helper;
    EXPECT_TRUE(helper.Load(dir.write("doc.xml", xml)));
    return helper.RootNode();
}

// Blanks, signs, leading zeros, decimals, trailing letters, non-ASCII, empty text and values on
// both sides of the 64-bit limit: each must give the same Size from the element as from its text,
// and the same Integer from a char pointer as from a QString.
TEST(CatalogXMLValues, NumbersReadAsTheirTexts) {
    const char* texts[] = {"123",
                           "007",
                           " 12 ",
                           "+5",
                           "-5",
                           "",
                           "12a",
                           "1.5",
                           "999999999",
                           "999999999999999999",
                           "9999999999999999999",
                           "99999999999999999999",
                           "\xD9\xA3",
                           "0"};
    const TXMLNodeList elements =
        TXMLHelper::GetSubNodeList(root("<r>" + repeated("<n>", "</n>", texts) + "</r>"), "n");
    ASSERT_EQ(elements.size(), qsizetype(std::size(texts)));
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const QString text = TXMLHelper::GetNodeText(elements[i], "");
        EXPECT_EQ(CatalogXML::Size(elements[i].Node()), CatalogXML::Size(text)) << texts[i];
        EXPECT_EQ(CatalogXML::Integer(texts[i]), CatalogXML::Integer(QString::fromUtf8(texts[i]))) << texts[i];
    }
    // Nine nines is kept as it is, while eighteen nines lies above MaxDeclaredZipBytes and is cut
    // down to that bound.
    EXPECT_EQ(CatalogXML::Size(elements[8].Node()), 999999999LL);
    EXPECT_EQ(CatalogXML::Size(elements[9].Node()), qint64(MaxDeclaredZipBytes)) << "past the bound of sizes";
    EXPECT_EQ(CatalogXML::Integer("007"), 7);
    EXPECT_EQ(CatalogXML::Integer("-5"), -5);
}

TEST(CatalogXMLValues, RuleStoragesAndFoldedIdentifiers) {
    // Letter case is folded by the general rules beyond ASCII too: a long s folds to "s".
    const char* storages[] = {"sdcard",
                              "INTERNALFLASH",
                              "assoftware",
                              ("\xC5\xBF"
                               "dcard"),
                              "SD Card",
                              "",
                              "SDCard "};
    // Each storage text becomes one FileItem rule, whose Storage must equal what
    // StorageFromKeyword gives for the same text, so rule loading and the keyword function agree
    // on folding, spaces and empty text.
    const QByteArray xml =
        "<r><DeleteFiles>" + repeated("<FileItem><Storage>", "</Storage></FileItem>", storages) + "</DeleteFiles></r>";
    TFileItemList rules;
    rules.LoadFromXML(TXMLHelper::GetSubNode(root(xml), "DeleteFiles"));
    ASSERT_EQ(rules.Count(), int(std::size(storages)));
    for (int i = 0; i < rules.Count(); ++i)
        EXPECT_EQ(rules.GetItem(i)->Storage(), StorageFromKeyword(QString::fromUtf8(storages[i]))) << storages[i];
    EXPECT_EQ(rules.GetItem(3)->Storage(), stSDCard);

    // Excluded identifiers are matched after case folding, so upper and lower case forms both
    // match, but a trailing space does not.
    TProduct product("P");
    ASSERT_TRUE(product.LoadFromXML(root("<Product pid=\"P\"><ExcludedItems><IdentifierRef>Map_One</IdentifierRef>"
                                         "<IdentifierRef>\xC3\x84RGER</IdentifierRef></ExcludedItems><Software>"
                                         "<SoftwareItem><IdentifierRef>SW\xC3\x9F</IdentifierRef></SoftwareItem>"
                                         "</Software></Product>")));
    EXPECT_TRUE(product.IsExcluded("MAP_ONE"));
    EXPECT_TRUE(product.IsExcluded("map_one"));
    EXPECT_TRUE(product.IsExcluded(QString::fromUtf8("\xC3\xA4rger")));
    EXPECT_FALSE(product.IsExcluded("MAP_ONE "));
    // Whatever the general folding makes of a text, the product's look-up makes the same.
    const QString listed = QString::fromUtf8("SW\xC3\x9F");
    // For each query the answer must equal a comparison of QString::toCaseFolded forms, so
    // ListsSoftware matches exactly when folding makes the query and the listed identifier equal.
    for (const char* query : {"sw\xC3\x9F", "SW\xE1\xBA\x9E", "swss", "SWSS", "SW", "sw\xC3\x9F "})
        EXPECT_EQ(product.ListsSoftware(QString::fromUtf8(query)),
                  QString::fromUtf8(query).toCaseFolded() == listed.toCaseFolded())
            << query;
    EXPECT_TRUE(product.ListsSoftware(QString::fromUtf8("sw\xC3\x9F")));
}
} // namespace
