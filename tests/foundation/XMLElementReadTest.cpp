// The pugixml-level readers give what the node helpers give for the same names.
#include "QtPrinters.h"
#include "ScopedLocale.h"
#include "foundation/UXMLHelper.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {
// Writes each test's XML to a temporary file, loads it with FXml and returns the root element. A
// failed load is reported with the parser's reason.
class XMLElementReadTest : public ::testing::Test {
protected:
    TXMLNode Parse(const QByteArray& xml) {
        EXPECT_TRUE(FXml.Load(FDir.write("doc.xml", xml))) << FXml.ErrorReason().toStdString();
        return FXml.RootNode();
    }

    TempFolder FDir;
    // Owns the document that Parse's nodes come from, for the whole test.
    TXMLHelper FXml;
};

TEST_F(XMLElementReadTest, ElementsAndTextsAsTheNodeHelpersSelectThem) {
    // A processing instruction named like an element, a comment as first child, repeated and
    // nested names, an element whose first child is an element, CDATA, a name only as prefix.
    const TXMLNode root = Parse("<r><?Version pi?><Version><!--c-->1.0</Version><Version>2.0</Version>"
                                "<Name><Language code=\"en\">x</Language></Name><Name><GenericName>Gen"
                                "</GenericName></Name><Empty/><Nested><Deep>d</Deep></Nested>"
                                "<Cdata><![CDATA[<c>]]></Cdata><VersionX>no</VersionX>"
                                "<Ids><Id>1</Id><Id>2</Id></Ids><Ids><Id>3</Id></Ids><Attr a=\"1\" b=\"\"/></r>");
    const pugi::xml_node r = root.Node();
    // Each name is found through the pugixml reader and through the XPath helper, and both must
    // agree. This includes the null result for Missing and skipping the processing instruction
    // named Version.
    for (const char* name : {"Version", "Name", "Empty", "Nested", "Cdata", "VersionX", "Missing", "Attr"}) {
        const pugi::xml_node element = TXMLHelper::ChildElement(r, name);
        EXPECT_EQ(TXMLNode(root.Document(), pugi::xpath_node(element)), TXMLHelper::GetSubNode(root, name)) << name;
        EXPECT_EQ(TXMLHelper::NodeText(element), TXMLHelper::GetNodeText(root, name)) << name;
        // A null QString and an empty one compare equal, so nullness is checked on its own.
        EXPECT_EQ(TXMLHelper::NodeText(element).isNull(), TXMLHelper::GetNodeText(root, name).isNull()) << name;
    }
    // The first Version's first child is a comment, and NodeText returns that comment's value.
    EXPECT_EQ(TXMLHelper::NodeText(TXMLHelper::ChildElement(r, "Version")), "c");
    // The path is searched across repeated Name elements. The first Name lacks GenericName, so the
    // second one's text is found, as the XPath route finds it.
    EXPECT_EQ(TXMLHelper::NodeText(TXMLHelper::ChildElement(r, "Name", "GenericName")),
              TXMLHelper::GetNodeText(root, "Name/GenericName"));
    EXPECT_EQ(TXMLHelper::NodeText(TXMLHelper::ChildElement(r, "Name", "GenericName")), "Gen");

    QStringList ids;
    // The Ids/Id path gathers the Id children of both Ids elements in document order.
    for (const pugi::xml_node id : TXMLHelper::Elements(r, "Ids/Id"))
        ids << TXMLHelper::NodeText(id);
    QStringList expected;
    for (const TXMLNode& id : TXMLHelper::GetSubNodeList(root, "Ids/Id"))
        expected << TXMLHelper::GetNodeText(id, "");
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(ids, (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(TXMLHelper::Elements(pugi::xml_node(), "Ids").isEmpty());

    // ChildElements looks up several names in one call. It answers in the order asked, with a null
    // node for an absent name.
    const auto found = TXMLHelper::ChildElements(r, std::array{"Version", "Ids", "Missing"});
    EXPECT_EQ(found[0], TXMLHelper::ChildElement(r, "Version"));
    EXPECT_EQ(found[1], TXMLHelper::ChildElement(r, "Ids"));
    EXPECT_FALSE(found[2]);

    const TXMLNode attr = TXMLHelper::GetSubNode(root, "Attr");
    // Covers a set attribute, an empty one and a missing one.
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(TXMLHelper::AttributeText(attr.Node(), name), TXMLHelper::GetAttribute(attr, name)) << name;
    // Asking the CDATA node for an attribute gives a null QString.
    EXPECT_TRUE(TXMLHelper::AttributeText(TXMLHelper::ChildElement(r, "Cdata").first_child(), "a").isNull());
    // A null node gives an empty C string rather than a null pointer.
    EXPECT_STREQ(TXMLHelper::FirstChildValue(pugi::xml_node()), "");
}

TEST_F(XMLElementReadTest, ElementDateTimeReadsAsTheNodeText) {
    ScopedLocale locale(QLocale(QLocale::German, QLocale::Germany));
    const char* texts[] = {
        "2019-05-06T10:20:30",
        "2019-05-06T10:20:30Z",
        "2019-05-06T10:20:30.123Z",
        "2019-05-06T10:20:30+02:00",
        " 2019-05-06T10:20:30 ",
        "2019-05-06T10:20:30\n",
        "2019-13-06T10:20:30",
        "2019-02-30T10:20:30Z",
        "2019-05-06T24:00:00+02:00",
        "2019-05-06\xC3\xA9"
        "10:20:30",
        "2019-05-06X10:20:30",
        "2019-5-06T10:20:30",
        "2019-05-06T10:20:30.5",
        "0000-01-01T00:00:00",
        "06.05.2019",
        "2019-05-06T10:20:30 and more",
        "",
        "garbage",
    };
    // Each text becomes its own <t> element, and a childless <e/> follows for the empty-element
    // case.
    QByteArray xml = "<r>";
    for (const char* text : texts)
        xml += QByteArray("<t>") + text + "</t>";
    xml += "<e/></r>";
    const TXMLNode root = Parse(xml);
    const TXMLNodeList elements = TXMLHelper::GetSubNodeList(root, "t");
    // The count check keeps element i aligned with texts[i] in the messages and in the indexed
    // checks below.
    ASSERT_EQ(elements.size(), qsizetype(std::size(texts)));
    for (qsizetype i = 0; i < elements.size(); ++i)
        EXPECT_EQ(TXMLHelper::ElementDateTime(elements[i].Node()), TXMLHelper::GetNodeTextAsDateTime(elements[i], ""))
            << texts[i];
    const TDateTime expected = TXMLHelper::DecodeXSDateTimeString("2019-05-06T10:20:30");
    EXPECT_GT(expected, 0.0);
    // A character of more than one byte where the "T" stands is read as the "T" is.
    EXPECT_EQ(TXMLHelper::ElementDateTime(elements[9].Node()), expected);
    EXPECT_EQ(TXMLHelper::ElementDateTime(elements[13].Node()), 0.0) << "year 0 does not exist";
    // An element without children and a null node both give 0.0.
    EXPECT_EQ(TXMLHelper::ElementDateTime(TXMLHelper::ChildElement(root.Node(), "e")), 0.0);
    EXPECT_EQ(TXMLHelper::ElementDateTime(pugi::xml_node()), 0.0);
}
} // namespace
