/*
 * Exercises TXMLHelper, which loads an XML file into a document and reads it through TXMLNode
 * handles and static helpers. Load picks the root element, optionally by name, and records an
 * error code, line, position and reason when it fails. The fixture's Parse writes text to a
 * temporary file and loads it. Paths made only of plain names, "." and ".." are walked directly;
 * any other path goes to the XPath engine with bound variables. Values are then read as text,
 * attributes, numbers, booleans and dates. Further groups cover lookups by local name, walkers
 * that skip text nodes, whitespace preservation and nodes that outlive their helper.
 */
#include "QtPrinters.h"
#include "ScopedLocale.h"
#include "foundation/UXMLHelper.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {
class XMLHelperTest : public ::testing::Test {
protected:
    // Loads XML text into the helper and answers its root element.
    TXMLNode Parse(const QByteArray& xml) {
        EXPECT_TRUE(FXml.Load(FDir.write("doc.xml", xml))) << FXml.ErrorReason().toStdString();
        return FXml.RootNode();
    }

    TempFolder FDir;
    // Each Parse reloads FXml, replacing the document it held before.
    TXMLHelper FXml;
};

TEST_F(XMLHelperTest, LoadSelectsTheRootElement) {
    // A declaration and a comment precede the element, so the root must be the first element, not
    // the first child.
    const QString file = FDir.write("c.xml", "<?xml version=\"1.0\"?><!--c--><Catalog v=\"5\"/>");
    ASSERT_TRUE(FXml.Load(file));
    EXPECT_EQ(FXml.RootNode().NodeName(), "Catalog");
    // Naming the root selects that element. The attribute read confirms the Catalog element was
    // chosen.
    ASSERT_TRUE(FXml.Load(file, "Catalog"));
    EXPECT_EQ(TXMLHelper::GetAttribute(FXml.RootNode(), "v"), "5");
    EXPECT_EQ(FXml.ErrorCode(), 0);
    // The document loaded; only the element is missing.
    ASSERT_TRUE(FXml.Load(file, "software-update"));
    // Load still returns true here, so callers must test RootNode().IsNull() as well as Load's
    // result.
    EXPECT_TRUE(FXml.RootNode().IsNull());
}

TEST_F(XMLHelperTest, MalformedOrMissingFileReportsTheError) {
    EXPECT_FALSE(FXml.Load(FDir.write("bad.xml", "<a>\n  <b>x</c>\n</a>")));
    EXPECT_NE(FXml.ErrorCode(), 0);
    EXPECT_EQ(FXml.ErrorLine(), 2);
    EXPECT_GT(FXml.ErrorPosition(), 1);
    EXPECT_FALSE(FXml.ErrorReason().isEmpty());
    EXPECT_TRUE(FXml.RootNode().IsNull());

    // A file that does not exist and an empty file both fail to load.
    EXPECT_FALSE(FXml.Load(FDir.file("missing.xml")));
    EXPECT_NE(FXml.ErrorCode(), 0);
    EXPECT_FALSE(FXml.Load(FDir.write("empty.xml", "")));
}

TEST_F(XMLHelperTest, ExternalEntitiesAreNeverResolved) {
    const QString secret = FDir.write("secret.txt", "secret");
    // An internal DTD declares an entity pointing at a real file on disk, so any resolution would
    // show that file's text.
    const QByteArray xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY ext SYSTEM \"file://" + secret.toUtf8() +
                           "\">]>\n<r><a>&ext;</a><b ref=\"&ext;\"/></r>";
    const TXMLNode root = Parse(xml);
    // The reference stays as written; the file is never read.
    EXPECT_EQ(TXMLHelper::GetNodeText(root, "a"), "&ext;");
    // The attribute also keeps the reference exactly as written.
    EXPECT_EQ(TXMLHelper::GetAttribute(TXMLHelper::GetSubNode(root, "b"), "ref"), "&ext;");
}

TEST_F(XMLHelperTest, NodeTextIsTheFirstChildsValue) {
    const TXMLNode root = Parse("<r><a id=\"7\">x<!--c-->y</a><e/><n><b>t</b></n><w>  sp  </w>"
                                "<c><![CDATA[<raw>]]></c></r>");
    // Only the first child's value is read, so the comment cuts the text to x and y is left out.
    EXPECT_EQ(TXMLHelper::GetNodeText(root, "a"), "x");
    EXPECT_EQ(TXMLHelper::GetNodeText(TXMLHelper::GetSubNode(root, "a"), ""), "x");
    // A path ending in an attribute step reads that attribute's value.
    EXPECT_EQ(TXMLHelper::GetNodeText(root, "a/@id"), "7");
    EXPECT_EQ(TXMLHelper::GetNodeText(root, "e"), "");
    // The first child of n is an element, whose value is empty, so the text is empty rather than
    // t.
    EXPECT_EQ(TXMLHelper::GetNodeText(root, "n"), "");
    EXPECT_EQ(TXMLHelper::GetNodeText(root, "missing"), "");
    // A null context gives empty text here, whereas GetSubNode throws on one.
    EXPECT_EQ(TXMLHelper::GetNodeText(TXMLNode(), "a"), "");
    // Blanks around the text are kept, because this route does no trimming.
    EXPECT_EQ(TXMLHelper::GetNodeText(root, "w"), "  sp  ");
    EXPECT_EQ(TXMLHelper::GetNodeText(root, "c"), "<raw>");
    // GetTextContent gives b's text, and a null node gives an empty string.
    EXPECT_EQ(TXMLHelper::GetTextContent(TXMLHelper::GetSubNode(root, "n/b")), "t");
    EXPECT_EQ(TXMLHelper::GetTextContent(TXMLNode()), "");
}

TEST_F(XMLHelperTest, AttributesAndNumbers) {
    // Under a German locale the comma is the decimal mark, so d5 reading as 0 shows that
    // attributes accept only the dot.
    ScopedLocale locale(QLocale(QLocale::German, QLocale::Germany));
    const TXMLNode root = Parse("<r b1=\"1\" b2=\"TRUE\" b3=\"0\" b4=\"false\" b5=\"2\" b6=\"yes\" "
                                "d1=\"1.5\" d2=\"-2.5e3\" d3=\"+3\" d4=\"\" d5=\"1,5\" d6=\"abc\" d7=\"inf\" "
                                "d8=\" 4.25 \" d9=\".5\"><n>12.75</n></r>");
    EXPECT_TRUE(TXMLHelper::HasAttribute(root, "b1"));
    EXPECT_FALSE(TXMLHelper::HasAttribute(root, "none"));
    EXPECT_FALSE(TXMLHelper::HasAttribute(TXMLNode(), "b1"));
    EXPECT_EQ(TXMLHelper::GetAttribute(root, "none"), "");

    // 1, TRUE and 2 read as true. 0, false and a missing attribute read as false. yes throws
    // EXMLHelperException.
    EXPECT_TRUE(TXMLHelper::GetAttributeAsBool(root, "b1"));
    EXPECT_TRUE(TXMLHelper::GetAttributeAsBool(root, "b2"));
    EXPECT_FALSE(TXMLHelper::GetAttributeAsBool(root, "b3"));
    EXPECT_FALSE(TXMLHelper::GetAttributeAsBool(root, "b4"));
    EXPECT_TRUE(TXMLHelper::GetAttributeAsBool(root, "b5"));
    EXPECT_FALSE(TXMLHelper::GetAttributeAsBool(root, "none"));
    EXPECT_THROW((void)TXMLHelper::GetAttributeAsBool(root, "b6"), EXMLHelperException);

    const std::pair<const char*, double> numbers[] = {{"d1", 1.5}, {"d2", -2500}, {"d3", 3}, {"d4", 0},
                                                      {"d5", 0},   {"d6", 0},     {"d7", 0}, {"d8", 4.25},
                                                      {"d9", 0.5}, {"none", 0}};
    // An empty value, a comma, a word and inf each give 0. Blanks around a number are trimmed, and
    // a leading sign or a bare leading dot is accepted.
    for (const auto& [name, value] : numbers)
        EXPECT_EQ(TXMLHelper::GetAttributeAsDouble(root, name), value) << name;
    EXPECT_EQ(TXMLHelper::GetNodeTextAsDouble(root, "n"), 12.75);
}

// The reading of numbers from raw bytes and from a document's text is one rule.
TEST_F(XMLHelperTest, NumbersFromBytesReadAsFromText) {
    // Infinity, NaN, overflow past the double range, hex, a comma, a double sign and trailing text
    // each give 0. A trailing dot and a small exponent read normally. A number wrapped in the
    // two-byte character reads as 7, but that character followed by text gives 0.
    const std::pair<const char*, double> cases[] = {{"1.5", 1.5},      {" -2.5e3\n", -2500},
                                                    {"+3", 3},         {".5", 0.5},
                                                    {"5.", 5},         {"inf", 0},
                                                    {"-nan", 0},       {"NaN", 0},
                                                    {"1e400", 0},      {"-1e400", 0},
                                                    {"1,5", 0},        {"1.5x", 0},
                                                    {"", 0},           {" ", 0},
                                                    {"--1", 0},        {"\xc2\xa0 7\xc2\xa0", 7},
                                                    {"7\xc2\xa0x", 0}, {"\xd9\xa3", 0},
                                                    {"0x10", 0},       {"1e-5", 1e-5}};
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(TXMLHelper::TextAsDouble(text), value) << text;
        // The same text is then parsed inside an element, so both routes must follow one rule.
        const TXMLNode root = Parse(QByteArray("<r><n>") + text + "</n></r>");
        EXPECT_EQ(TXMLHelper::GetNodeTextAsDouble(root, "n"), value) << text;
    }
}

TEST_F(XMLHelperTest, SubNodesAndTheirErrors) {
    // The parser decodes the third id into text full of quotes, brackets and path syntax.
    const TXMLNode root = Parse("<r><i id=\"1\"/><g><i id=\"2\"/></g><i id='x&quot;]|//*[@id'/></r>");
    // Starting with // searches the whole document from its root, reaching the nested i as well.
    const TXMLNodeList all = TXMLHelper::GetSubNodeList(root, "//i");
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(TXMLHelper::GetAttribute(all[1], "id"), "2"); // document order
    EXPECT_EQ(TXMLHelper::GetAttribute(TXMLHelper::GetSubNode(root, "i"), "id"), "1");
    EXPECT_TRUE(TXMLHelper::GetSubNode(root, "none").IsNull());
    EXPECT_TRUE(TXMLHelper::GetSubNodeList(root, "none").isEmpty());

    // Outside text is bound, never spliced into the expression.
    const QString hostile = "x\"]|//*[@id";
    // The value is passed as the XPath variable $id. It is compared as a plain string, so only the
    // third i matches.
    const TXMLNodeList bound = TXMLHelper::GetSubNodeList(root, "//i[@id=$id]", {{"id", hostile}});
    ASSERT_EQ(bound.size(), 1);
    EXPECT_EQ(TXMLHelper::GetAttribute(bound[0], "id"), hostile);
    EXPECT_EQ(TXMLHelper::GetNodeText(root, "//i[@id=$id]/@id", {{"id", "2"}}), "2");

    // A null context throws, naming the method in the message, unlike GetNodeText, which gives
    // empty text.
    try {
        (void)TXMLHelper::GetSubNode(TXMLNode(), "i");
        ADD_FAILURE() << "no exception";
    } catch (const EXMLHelperException& e) {
        EXPECT_STREQ(e.what(), "Undefined Node in GetSubNode");
    }
    try {
        (void)TXMLHelper::GetSubNodeList(TXMLNode(), "i");
        ADD_FAILURE() << "no exception";
    } catch (const EXMLHelperException& e) {
        EXPECT_STREQ(e.what(), "Undefined Node in GetSubNodeList");
    }
    // An unfinished predicate is an XPath syntax error and is raised as EXMLHelperException.
    EXPECT_THROW((void)TXMLHelper::GetSubNode(root, "i[@id="), EXMLHelperException);
}

// Paths of plain names and "." or ".." steps are walked rather than compiled: they must select
// what the XPath engine selects (spelled here with axes so that it runs), in the same order.
TEST_F(XMLHelperTest, PlainPathsSelectWhatXPathSelects) {
    // x:b must not match the plain name b, b.1 checks a dot inside a name, and the last a holds
    // text before a comment.
    const TXMLNode root = Parse("<r><a><c>1</c></a><a><b><c>2</c><c>3</c></b><b/></a><a><b><c>4</c></b></a>"
                                "<x:b xmlns:x='urn:x'><c>5</c></x:b><b.1>t</b.1><a>text<!--c--></a></r>");
    // The first a has no b, so this is the second a's first b, the one holding the c elements 2
    // and 3.
    const TXMLNode b = TXMLHelper::GetSubNode(root, "a/b");
    // A text node as context: its parent is c, and it has no children.
    const TXMLNode text = TXMLHelper::GetSubNode(root, "a/b/c").FirstChild();
    const struct {
        TXMLNode Context;
        const char* Plain;
        const char* XPath;
    } cases[] = {
        {root, "a", "child::a"},
        {root, "a/b/c", "child::a/child::b/child::c"},
        {root, "b", "child::b"},
        {root, "b.1", "child::b.1"},
        {root, "a/c/..", "child::a/child::c/parent::node()"},
        {b, "../../a", "parent::node()/parent::node()/child::a"},
        {b, ".", "self::node()"},
        {b, "./c", "self::node()/child::c"},
        {text, "..", "parent::node()"},
        {text, "c", "child::c"},
        {TXMLNode(root.Document(), pugi::xpath_node(*root.Document())), "r/a", "child::r/child::a"},
        {TXMLNode(root.Document(), pugi::xpath_node(*root.Document())), "..", "parent::node()"},
    };
    // Each case compares lists, the first node and the text. The document-node contexts check that
    // r/a starts at the root element and that .. finds no parent.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Plain);
        EXPECT_EQ(TXMLHelper::GetSubNodeList(c.Context, c.Plain), TXMLHelper::GetSubNodeList(c.Context, c.XPath));
        EXPECT_EQ(TXMLHelper::GetSubNode(c.Context, c.Plain), TXMLHelper::GetSubNode(c.Context, c.XPath));
        EXPECT_EQ(TXMLHelper::GetNodeText(c.Context, c.Plain), TXMLHelper::GetNodeText(c.Context, c.XPath));
    }
    EXPECT_EQ(TXMLHelper::GetNodeText(root, "a/b/c"), "2");
    // Three c elements lie under a/b: 2 and 3 in one b, and 4 under the third a. The c directly
    // under the first a is not on the path.
    EXPECT_EQ(TXMLHelper::GetSubNodeList(root, "a/b/c").size(), 3);
    EXPECT_EQ(TXMLHelper::GetNodeText(root, "a"), "") << "the first a's first child is an element";
    // Paths that are not plain still go to the engine, errors included.
    EXPECT_THROW((void)TXMLHelper::GetSubNode(root, "a//"), EXMLHelperException);
    EXPECT_THROW((void)TXMLHelper::GetSubNode(root, "a/.../b"), EXMLHelperException);
    EXPECT_THROW((void)TXMLHelper::GetSubNodeList(root, "a/"), EXMLHelperException);
}

TEST_F(XMLHelperTest, NamespaceFreeLookUps) {
    // The elements sit in a default namespace, and some carry the gs prefix. The NoNamespace
    // helpers compare local names only.
    const TXMLNode root = Parse("<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" xmlns:gs=\"urn:gs\">"
                                "<x><name>deep</name></x>"
                                "<gs:trk><name>Track</name><gs:name>second</gs:name></gs:trk><trk/>"
                                "<wpt lat=\"47.5\" lon=\"-8.25\"><ele>512.5</ele>"
                                "<time>2019-05-06T10:20:30Z</time><gs:cache/></wpt></gpx>");
    // Both gs:trk and trk are direct children with the local name trk.
    const TXMLNodeList tracks = TXMLHelper::SelectNodesNoNamespace(root, "trk");
    ASSERT_EQ(tracks.size(), 2);
    EXPECT_EQ(tracks[0].Prefix(), "gs");
    EXPECT_EQ(tracks[0].LocalName(), "trk");
    EXPECT_EQ(TXMLHelper::GetStringNoNamespace(tracks[0], "name"), "Track");
    // The only name elements are deeper down, so this direct-children lookup finds none.
    EXPECT_EQ(TXMLHelper::GetStringNoNamespace(root, "name"), ""); // direct children only
    EXPECT_TRUE(TXMLHelper::SelectNodeNoNamespace(root, "name").IsNull());
    EXPECT_TRUE(TXMLHelper::SelectNodesNoNamespace(TXMLNode(), "trk").isEmpty());

    const TXMLNode wpt = TXMLHelper::SelectNodeNoNamespace(root, "wpt");
    EXPECT_EQ(TXMLHelper::GetAttributeNoNamespace(wpt, "lat"), 47.5);
    EXPECT_EQ(TXMLHelper::GetAttributeNoNamespace(wpt, "lon"), -8.25);
    EXPECT_EQ(TXMLHelper::GetDoubleNoNamespace(wpt, "ele"), 512.5);
    // The timestamp ignores the Z and equals the form without a zone.
    EXPECT_EQ(TXMLHelper::GetTimestampNoNamespace(wpt, "time"),
              TXMLHelper::DecodeXSDateTimeString("2019-05-06T10:20:30"));
    EXPECT_EQ(TXMLHelper::SelectNodeNoNamespace(wpt, "cache").NodeName(), "gs:cache");

    EXPECT_EQ(TXMLHelper::BuildLocalNameXPathString("name", false), "*[local-name()=\"name\"]");
    EXPECT_EQ(TXMLHelper::BuildLocalNameXPathString("name", true), "//*[local-name()=\"name\"]");
    // Without the // prefix the predicate tests only root's children. With it, x/name, gs:trk's
    // name and gs:name all match.
    EXPECT_EQ(TXMLHelper::GetSubNodeList(root, TXMLHelper::BuildLocalNameXPathString("name", false)).size(), 0);
    EXPECT_EQ(TXMLHelper::GetSubNodeList(root, TXMLHelper::BuildLocalNameXPathString("name", true)).size(), 3);
}

TEST_F(XMLHelperTest, NonTextWalkersSkipOnlyTextNodes) {
    // Must be set before Parse, so that the text between nodes is kept as text nodes for the
    // walkers to skip.
    FXml.SetPreserveWhiteSpace(true);
    const TXMLNode root = Parse("<r>\n  text<!--c--><![CDATA[d]]>\n<?pi x?><e/>tail</r>");
    TXMLNode n = TXMLHelper::GetFirstNonTextChild(root);
    QStringList types;
    // The loop ends when the walker returns a null node, which converts to false.
    for (; n; n = TXMLHelper::GetNextNonTextSibling(n))
        types << n.NodeTypeString();
    // Every text node, the trailing tail included, is skipped. CDATA does not count as text and is
    // returned.
    EXPECT_EQ(types, QStringList({"comment", "cdatasection", "processinginstruction", "element"}));
    EXPECT_TRUE(TXMLHelper::GetFirstNonTextChild(TXMLHelper::GetSubNode(root, "e")).IsNull());
    EXPECT_TRUE(TXMLHelper::GetFirstNonTextChild(TXMLNode()).IsNull());
}

TEST_F(XMLHelperTest, WhiteSpaceNodesAreKeptOnlyOnRequest) {
    const QByteArray xml = "<r>\n  <a/>\n</r>";
    // By default the whitespace-only text before a is dropped, so a is the first child.
    EXPECT_EQ(Parse(xml).FirstChild().NodeTypeString(), "element");
    FXml.SetPreserveWhiteSpace(true);
    // With preservation on, the next load keeps that text as the first child.
    EXPECT_EQ(Parse(xml).FirstChild().NodeValue(), "\n  ");
}

TEST_F(XMLHelperTest, NodesKeepTheirDocumentAlive) {
    TXMLNode kept;
    {
        TXMLHelper xml;
        ASSERT_TRUE(xml.Load(FDir.write("a.xml", "<r><name>first</name></r>")));
        // The node taken here must still read the first document after the helper loads another
        // document and is destroyed.
        kept = TXMLHelper::GetSubNode(xml.RootNode(), "name");
        ASSERT_TRUE(xml.Load(FDir.write("b.xml", "<r><name>second</name></r>")));
        EXPECT_EQ(TXMLHelper::GetNodeText(xml.RootNode(), "name"), "second");
    }
    EXPECT_EQ(TXMLHelper::GetNodeText(kept, ""), "first");
    // Moving to the parent also works on the kept document.
    EXPECT_EQ(kept.ParentNode().NodeName(), "r");
}
TEST_F(XMLHelperTest, ElementsAndTextsAsTheNodeHelpersSelectThem) {
    // A processing instruction named like an element, a comment as first child, repeated and
    // nested names, an element whose first child is an element, CDATA, a name only as prefix.
    const TXMLNode root = Parse("<r><?Version pi?><Version><!--c-->1.0</Version><Version>2.0</Version>"
                                "<Name><Language code=\"en\">x</Language></Name><Name><GenericName>Gen"
                                "</GenericName></Name><Empty/><Nested><Deep>d</Deep></Nested>"
                                "<Cdata><![CDATA[<c>]]></Cdata><VersionX>no</VersionX>"
                                "<Ids><Id>1</Id><Id>2</Id></Ids><Ids><Id>3</Id></Ids><Attr a=\"1\" b=\"\"/></r>");
    const pugi::xml_node r = root.Node();
    // For every name, the direct pugixml child lookup must pick the same element and text as the
    // XPath-based GetSubNode and GetNodeText.
    for (const char* name : {"Version", "Name", "Empty", "Nested", "Cdata", "VersionX", "Missing", "Attr"}) {
        const pugi::xml_node element = TXMLHelper::ChildElement(r, name);
        EXPECT_EQ(TXMLNode(root.Document(), pugi::xpath_node(element)), TXMLHelper::GetSubNode(root, name)) << name;
        EXPECT_EQ(TXMLHelper::NodeText(element), TXMLHelper::GetNodeText(root, name)) << name;
        EXPECT_EQ(TXMLHelper::NodeText(element).isNull(), TXMLHelper::GetNodeText(root, name).isNull()) << name;
    }
    // The comment is the first child, so its value c is read instead of 1.0.
    EXPECT_EQ(TXMLHelper::NodeText(TXMLHelper::ChildElement(r, "Version")), "c");
    EXPECT_EQ(TXMLHelper::NodeText(TXMLHelper::ChildElement(r, "Name", "GenericName")),
              TXMLHelper::GetNodeText(root, "Name/GenericName"));
    EXPECT_EQ(TXMLHelper::NodeText(TXMLHelper::ChildElement(r, "Name", "GenericName")), "Gen");

    QStringList ids;
    // Elements walks the two-step path and joins the Id children of both Ids elements in order.
    for (const pugi::xml_node id : TXMLHelper::Elements(r, "Ids/Id"))
        ids << TXMLHelper::NodeText(id);
    QStringList expected;
    for (const TXMLNode& id : TXMLHelper::GetSubNodeList(root, "Ids/Id"))
        expected << TXMLHelper::GetNodeText(id, "");
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(ids, (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(TXMLHelper::Elements(pugi::xml_node(), "Ids").isEmpty());

    // The result holds one node per requested name, in the order given, with a null node when a
    // name is absent.
    const auto found = TXMLHelper::ChildElements(r, std::array{"Version", "Ids", "Missing"});
    EXPECT_EQ(found[0], TXMLHelper::ChildElement(r, "Version"));
    EXPECT_EQ(found[1], TXMLHelper::ChildElement(r, "Ids"));
    EXPECT_FALSE(found[2]);

    const TXMLNode attr = TXMLHelper::GetSubNode(root, "Attr");
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(TXMLHelper::AttributeText(attr.Node(), name), TXMLHelper::GetAttribute(attr, name)) << name;
    // The Cdata element's first child is its CDATA node, which has no attributes, so the answer is
    // null.
    EXPECT_TRUE(TXMLHelper::AttributeText(TXMLHelper::ChildElement(r, "Cdata").first_child(), "a").isNull());
    EXPECT_STREQ(TXMLHelper::FirstChildValue(pugi::xml_node()), "");
}

TEST_F(XMLHelperTest, ElementDateTimeReadsAsTheNodeText) {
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
        ("2019-05-06\xC3\xA9"
         "10:20:30"),
        "2019-05-06X10:20:30",
        "2019-5-06T10:20:30",
        "2019-05-06T10:20:30.5",
        "0000-01-01T00:00:00",
        "06.05.2019",
        "2019-05-06T10:20:30 and more",
        "",
        "garbage",
    };
    // One <t> per text, in the same order, then an empty <e/>.
    QByteArray xml = "<r>";
    for (const char* text : texts)
        xml += QByteArray("<t>") + text + "</t>";
    xml += "<e/></r>";
    const TXMLNode root = Parse(xml);
    const TXMLNodeList elements = TXMLHelper::GetSubNodeList(root, "t");
    ASSERT_EQ(elements.size(), qsizetype(std::size(texts)));
    for (qsizetype i = 0; i < elements.size(); ++i)
        EXPECT_EQ(TXMLHelper::ElementDateTime(elements[i].Node()), TXMLHelper::GetNodeTextAsDateTime(elements[i], ""))
            << texts[i];
    const TDateTime expected = TXMLHelper::DecodeXSDateTimeString("2019-05-06T10:20:30");
    EXPECT_GT(expected, 0.0);
    // A character of more than one byte where the "T" stands is read as the "T" is.
    EXPECT_EQ(TXMLHelper::ElementDateTime(elements[9].Node()), expected);
    EXPECT_EQ(TXMLHelper::ElementDateTime(elements[13].Node()), 0.0) << "year 0 does not exist";
    EXPECT_EQ(TXMLHelper::ElementDateTime(TXMLHelper::ChildElement(root.Node(), "e")), 0.0);
    // A null pugixml node is accepted and gives 0.0.
    EXPECT_EQ(TXMLHelper::ElementDateTime(pugi::xml_node()), 0.0);
}
} // namespace
