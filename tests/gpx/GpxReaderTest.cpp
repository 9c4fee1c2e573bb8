// The streaming reader against a plain document reading through the XML helper.
#include "GpxReference.h"
#include "QtPrinters.h"
#include "gpx/model/UGpxFile.h"
#include "gpx/model/UXmlScanner.h"
#include "support/TestEnvironment.h"
#include "tools/gpx/UGpxGenerator.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {
// Each oddity here is pinned down by the checks below. Only the first name of the first metadata
// counts. A waypoint is a geocache only when its sym is exactly Geocache, so the lower case one
// stays a plain waypoint. The trkpt under other is not a track point, a kelo speed outranks the
// plain velocity beside it, and the last track point carries values that cannot be read as numbers
// or times.
const char* const Rich = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="t" xmlns="http://www.topografix.com/GPX/1/1"
     xmlns:groundspeak="http://www.groundspeak.com/cache/1/0/1" xmlns:kelo="urn:kelo">
  <metadata>
    <name>  Trip  </name>
    <desc>A day out</desc>
    <author><name>not this</name></author>
    <time>2021-06-01T08:00:00Z</time>
    <name>second name</name>
  </metadata>
  <metadata><name>second metadata</name></metadata>
  <wpt lat="47.1" lon="11.2"><ele>500</ele><time>2021-06-01T09:00:00Z</time><name>Hut</name><desc> d </desc><sym>Flag</sym><type>x</type></wpt>
  <wpt lat="47.2" lon="11.3"><name>GC1</name><sym>Geocache</sym><type>Geocache|Traditional</type>
    <groundspeak:cache id="1"><groundspeak:name> Cache one </groundspeak:name>
      <groundspeak:type>Traditional Cache</groundspeak:type><groundspeak:container>small</groundspeak:container>
      <groundspeak:difficulty>1.5</groundspeak:difficulty><groundspeak:terrain>2</groundspeak:terrain>
      <groundspeak:short_description html="True">&lt;img src="http://x.org/a.JPG"&gt;</groundspeak:short_description>
      <groundspeak:long_description html="True"><![CDATA[<p><IMG SRC="https://x.org/b.png"> <img src="ftp://x.org/c.jpg">
        <img src="/d.jpg"> <img src="http://x.org/e f.jpg"> <img alt="n"> <img src="www.x.org/g.gif"></p>]]></groundspeak:long_description>
    </groundspeak:cache></wpt>
  <wpt lat="1" lon="2"><sym>geocache</sym><name>lower case symbol</name></wpt>
  <wpt lat="1" lon="2"><sym>Geocache</sym><gs:cache xmlns:gs="x"><gs:name>gs</gs:name><gs:container>Large</gs:container></gs:cache></wpt>
  <wpt lat="1" lon="3"><sym>Geocache</sym><groundspeak:cache><groundspeak:container>Not chosen</groundspeak:container></groundspeak:cache></wpt>
  <wpt lat="1" lon="4"><sym>Geocache</sym><groundspeak:cache><groundspeak:container>Virtual</groundspeak:container></groundspeak:cache></wpt>
  <wpt lat="1" lon="5"><sym>Geocache</sym><groundspeak:cache><groundspeak:container/></groundspeak:cache></wpt>
  <wpt lat="1" lon="6"><sym>Geocache</sym><groundspeak:cache><groundspeak:container> REGULAR </groundspeak:container></groundspeak:cache></wpt>
  <wpt lat="1" lon="7"><sym>Geocache</sym><groundspeak:cache><groundspeak:container>Other</groundspeak:container></groundspeak:cache></wpt>
  <wpt lat="1" lon="8"><sym>Geocache</sym></wpt>
  <trk><name>T1</name><cmt>c</cmt><desc> d1 </desc>
    <trkseg>
      <trkpt lat="47.0" lon="11.0"><ele>100</ele><time>2021-06-01T10:00:00Z</time></trkpt>
      <trkpt lat="47.001" lon="11.0"><ele>110</ele><time>2021-06-01T10:01:00.5+02:00</time>
        <extensions><kelo:KeloTPExt><kelo:vel>2.5</kelo:vel></kelo:KeloTPExt><velocity>99</velocity></extensions></trkpt>
    </trkseg>
    <trkseg>
      <trkpt lat="47.002" lon="11.0"><name>p</name><desc>pd</desc><ele>120</ele><extensions><velocity>12</velocity></extensions></trkpt>
      <trkpt lat="47.003" lon="11.0"><extensions/><extensions><velocity>7</velocity></extensions></trkpt>
      <trkpt lat="x" lon="1e400"><ele>NaN</ele><time>not a time</time></trkpt>
    </trkseg>
    <other><trkpt lat="5" lon="5"/></other>
  </trk>
  <trk><name>no points</name><trkseg/></trk>
  <rte><name>R</name><rtept lat="1" lon="1"><ele>5</ele><extensions><velocity>3</velocity></extensions></rtept><rtept lat="1.1" lon="1"/></rte>
</gpx>
)";

// One input document: Name labels each failure message, and Bytes is written to disk unchanged, so
// it can hold any encoding.
struct TFixture {
    const char* Name;
    QByteArray Bytes;
};

// Encodes the text as UTF-16 in the given byte order with a leading byte order mark, so the file
// itself marks which of the two orders it uses.
QByteArray utf16(const QString& text, QStringConverter::Encoding encoding) {
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

// Non-ASCII text as multibyte UTF-8 in the metadata name, a track name and a point name; the byte
// order mark and UTF-16 fixtures reuse it.
const char* const Unicode =
    "<?xml version=\"1.0\"?><gpx><metadata><name>Weg \xc3\xbc"
    "ber \xc3\x84"
    "cker \xe2\x82\xac</name>"
    "</metadata><trk><name>\xe5\xb1\xb1</name><trkseg><trkpt lat=\"1\" lon=\"2\"><name>\xf0\x9f\x8c\x84"
    "</name></trkpt></trkseg></trk></gpx>";

// Documents both readers must load and then agree on field by field, each exercising one lexical
// case: namespaces, markup inside text, DTDs, references, line ends, quoting, encodings and white
// space, plus a generated document. The UTF-16 entries add encoding="UTF-16" by replacing "?>",
// which in Unicode occurs only at the end of its XML declaration.
std::vector<TFixture> agreeing() {
    std::vector<TFixture> fixtures = {
        {"rich", Rich},
        {"prefixed elements",
         "<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\"><g:metadata><g:name>P</g:name></g:metadata>"
         "<g:trk><g:name>pt</g:name><g:trkseg><g:trkpt lat=\"1\" "
         "lon=\"2\"><g:ele>3</g:ele></g:trkpt></g:trkseg></g:trk>"
         "<g:wpt lat=\"1\" lon=\"1\"><g:name>w</g:name></g:wpt><x:rte xmlns:x=\"y\"><x:rtept lat=\"3\" "
         "lon=\"3\"/></x:rte></g:gpx>"},
        {"comments, CDATA and processing instructions as first children",
         "<gpx><metadata><name><!--c-->N</name><desc><?pi some data "
         "?>x</desc><time><![CDATA[2020-01-02T03:04:05Z]]></time></metadata>"
         "<trk><name>\n  <![CDATA[T]]></name><desc><![CDATA[D]]> tail</desc><trkseg><trkpt lat=\"1\" lon=\"1\">"
         "<name>a<!--x-->b</name><desc><![CDATA[x]]>y</desc><ele><!-- 7 -->5</ele></trkpt>"
         "<trkpt lat=\"2\" lon=\"1\"><name><![CDATA[]]>after empty</name><desc><?pi?></desc><ele><![CDATA[ 8 "
         "]]></ele></trkpt></trkseg></trk>"
         "<wpt lat=\"1\" lon=\"1\"><name><sub>n</sub>t</name><desc><!----></desc></wpt></gpx>"},
        {"DOCTYPE with an internal subset and attribute defaults",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [\n <!ELEMENT gpx ANY>\n <!ATTLIST wpt lat CDATA \"9\" lon CDATA "
         "#IMPLIED>\n"
         " <!-- a comment -->\n <?pi x?>\n]>\n<gpx><wpt lon=\"1\"><name>n</name></wpt></gpx>"},
        {"external DTD with an entity it would declare",
         "<!DOCTYPE gpx SYSTEM \"gpx.dtd\"><gpx><metadata><name>a &foo; b</name><desc>&bar;</desc></metadata></gpx>"},
        {"character references", "<gpx><metadata><name>&#65;&#x42;&amp;&lt;&gt;&quot;&apos;&#xE9;&#x1F600;</"
                                 "name><desc>&#13;&#10;x</desc></metadata>"
                                 "<wpt lat=\"&#49;.5\" lon=\"2&#x2E;5\"><name>n&#9;</name></wpt></gpx>"},
        {"CR LF and CR line ends",
         "<?xml version=\"1.0\"?>\r\n<gpx>\r\n<metadata>\r\n<name>a\r\nb\rc</name>\r\n<desc><![CDATA[x\r\ny]]></desc>"
         "</metadata>\r\n<trk><name><!--c\r\nd-->n</name><trkseg>\r\n<trkpt lat=\"1\"\r\n "
         "lon=\"2\"><desc>p\r\n</desc></trkpt>"
         "\r\n</trkseg></trk>\r\n</gpx>\r\n"},
        {"single quotes and > inside values",
         "<gpx><wpt lat='1.5' lon=\"2\" name='x>y'><name>a > b</name><desc a='x>y' b=\"'\">q</desc></wpt>"
         "<trk><trkseg><trkpt lon='4' lat='3'><time>2020-01-01T00:00:00Z</time></trkpt></trkseg></trk></gpx>"},
        {"byte order mark", QByteArray("\xef\xbb\xbf") + Unicode},
        {"UTF-16LE",
         utf16(QString::fromUtf8(Unicode).replace("?>", " encoding=\"UTF-16\"?>"), QStringConverter::Utf16LE)},
        {"UTF-16BE",
         utf16(QString::fromUtf8(Unicode).replace("?>", " encoding=\"UTF-16\"?>"), QStringConverter::Utf16BE)},
        {"ISO-8859-1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><gpx><metadata><name>\xfc\xe4\xdf</name></metadata>"
         "<trk><trkseg><trkpt lat=\"1\" lon=\"1\"><name>\xe9</name></trkpt></trkseg></trk></gpx>"},
        {"US-ASCII", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><gpx><metadata><name>plain</name></metadata></gpx>"},
        {"white space around names and numbers",
         "<gpx>\n  <metadata>\n    <name>\n      <![CDATA[hidden behind white space]]>\n    </name>\n  </metadata>\n"
         "  <trk>\n    <name>\n  spaced  \n</name>\n    <trkseg>\n      <trkpt lat=\" 1.5 \" lon=\"\n2\">\n        "
         "<ele> 12.5 </ele>\n"
         "        <time>\n2020-01-01T00:00:00Z\n</time>\n      </trkpt>\n    </trkseg>\n  </trk>\n</gpx>\n"},
        {"generated", GpxGenerator::Generate(300)},
    };
    return fixtures;
}

// Each written document gets its own name, f1.gpx, f2.gpx and so on from the pre-incremented
// FCount, in a TempFolder that lives as long as the test, so no file overwrites an earlier one.
class GpxReaderTest : public ::testing::Test {
protected:
    QString Write(const QByteArray& bytes) { return FDir.write(QStringLiteral("f%1.gpx").arg(++FCount), bytes); }
    TempFolder FDir;
    int FCount = 0;
};

// The same file goes through both readers; ASSERT_TRUE ends the whole test on the first load
// failure, and Differences gives one line per disagreeing field, tagged with the fixture name.
TEST_F(GpxReaderTest, AgreesWithTheHelperOnEveryField) {
    for (const TFixture& fixture : agreeing()) {
        const QString file = Write(fixture.Bytes);
        const std::optional<TRefFile> helper = ReadWithHelper(file);
        const std::optional<TRefFile> streamed = ReadWithGpxFile(file);
        ASSERT_TRUE(helper) << fixture.Name;
        ASSERT_TRUE(streamed) << fixture.Name;
        EXPECT_EQ(Differences(*helper, *streamed), "") << fixture.Name;
    }
}

// The rich fixture read through the program: the values the comparison above takes for granted.
TEST_F(GpxReaderTest, ReadsTheFieldsOfTheModel) {
    TGpxFile gpx;
    ASSERT_TRUE(gpx.LoadFromGpxFile(Write(Rich)));
    // The first name of the first metadata, trimmed; the author's name, the later name and the
    // second metadata are passed over.
    EXPECT_EQ(gpx.Name(), "Trip");
    EXPECT_EQ(gpx.Description(), "A day out");
    // Hut and the point whose sym is lower case geocache; GC1 and the rest are geocaches.
    ASSERT_EQ(gpx.WayPoints().size(), 2u);
    EXPECT_EQ(gpx.WayPoints()[0]->Description(), " d "); // waypoint texts are not trimmed
    EXPECT_EQ(gpx.WayPoints()[1]->WpSymbol(), "geocache");
    // Every wpt with the exact Geocache symbol, including the last one without any cache element.
    ASSERT_EQ(gpx.Geocaches().size(), 8u);
    // A reference dynamic_cast throws std::bad_cast if the element is not a TGeocacheWayPoint,
    // which fails the test.
    const auto& cache = dynamic_cast<const TGeocacheWayPoint&>(*gpx.Geocaches()[0]);
    EXPECT_EQ(cache.GroundspeakName(), "Cache one");
    EXPECT_EQ(cache.GroundspeakContainer(), csSmall);
    // Three of the seven img tags: the http, https and www sources; the ftp, root-relative,
    // space-containing and src-less ones are dropped.
    ASSERT_EQ(cache.GeocacheImages().size(), 3u);
    EXPECT_EQ(cache.GeocacheImages()[0]->URL(), "http://x.org/a.JPG");
    EXPECT_EQ(cache.GeocacheImages()[1]->URL(), "https://x.org/b.png");
    EXPECT_EQ(cache.GeocacheImages()[2]->URL(), "www.x.org/g.gif");
    // Small is read as is; the gs-prefixed cache is not groundspeak, so its container keeps
    // csMicro; Not chosen, Virtual and the empty element give csNotChosen; " REGULAR " is trimmed
    // and lowered to regular; the point without a cache keeps csMicro.
    const TCacheSize containers[] = {csSmall,     csMicro,   csNotChosen, csNotChosen,
                                     csNotChosen, csRegular, csOther,     csMicro};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(dynamic_cast<const TGeocacheWayPoint&>(*gpx.Geocaches()[i]).GroundspeakContainer(), containers[i])
            << i;
    EXPECT_EQ(dynamic_cast<const TGeocacheWayPoint&>(*gpx.Geocaches()[1]).GroundspeakName(), ""); // prefix "gs"

    ASSERT_EQ(gpx.Tracks().size(), 2u);
    TTrack& track = *gpx.Tracks()[0];
    EXPECT_EQ(track.Description(), "d1");
    // Points are filled only through LoadWayPointData, here with nullptr.
    ASSERT_TRUE(track.LoadWayPointData(nullptr));
    // Two points from the first segment and three from the second; the trkpt inside other is not
    // counted.
    ASSERT_EQ(track.Points().size(), 5u);
    EXPECT_EQ(track.Points()[2].Name(), "p");
    // Segments run on: the third point is measured from the second.
    EXPECT_GT(track.Points()[2].DistanceInKm(), track.Points()[1].DistanceInKm());
    // The kelo vel of 2.5 is taken as m/s: 2.5 × 3.6 = 9 km/h, and the velocity 99 beside it is
    // ignored.
    EXPECT_DOUBLE_EQ(track.Points()[1].VelocityInKmH(), 9.0);
    EXPECT_EQ(track.Points()[2].VelocityInKmH(), 12.0);
    EXPECT_EQ(track.Points()[3].VelocityInKmH(), 0.0); // only the first extensions counts
    // The fifth point has lat "x", a lon of 1e400 that overflows a double and a time that is not
    // one: each reads as 0.
    EXPECT_EQ(track.Points()[4].Latitude(), 0.0);
    EXPECT_EQ(track.Points()[4].Longitude(), 0.0);
    EXPECT_EQ(track.Points()[4].Timestamp(), 0.0);
    EXPECT_TRUE(track.HasElevations());
    EXPECT_TRUE(track.HasVelocities());
    // A track without points never counts as loaded; a route as a track.
    EXPECT_FALSE(gpx.Tracks()[1]->LoadWayPointData(nullptr));
    EXPECT_FALSE(gpx.Tracks()[1]->PointsLoaded());
    TRoute& route = *gpx.Routes()[0];
    ASSERT_TRUE(route.LoadWayPointData(nullptr));
    // The route's first point carries a velocity extension, yet its speed is 0, and the route
    // reports neither elevations nor velocities.
    EXPECT_EQ(route.Points()[0].VelocityInKmH(), 0.0);
    EXPECT_FALSE(route.HasElevations());
    EXPECT_FALSE(route.HasVelocities());
}

// Texts the helper reads wrongly or not at all where the streaming reader is right.
TEST_F(GpxReaderTest, ReadsWindows1252ThroughTheCodePage) {
    TGpxFile gpx;
    ASSERT_TRUE(gpx.LoadFromGpxFile(Write("<?xml version=\"1.0\" encoding=\"windows-1252\"?><gpx><metadata>"
                                          "<name>\x80 \xfc\x9c</name></metadata></gpx>")));
    EXPECT_EQ(gpx.Name(), QString::fromUtf8("\xe2\x82\xac \xc3\xbc\xc5\x93"));
}

// Each broken document must be refused by both readers; the model reports a parse failure as code
// 13 with a non-empty reason and sets no FilePath.
TEST_F(GpxReaderTest, RefusesMalformedFilesWithTheParsersReason) {
    const std::pair<const char*, const char*> malformed[] = {
        {"a recording cut off", "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"1\"><ele>5</ele>"},
        {"mismatched tags", "<gpx>\n<trk></trkseg></gpx>"},
        {"an attribute without quotes", "<gpx><wpt lat=1 lon=\"2\"/></gpx>"},
        {"an unterminated comment", "<gpx><!-- x </gpx>"},
        {"an unterminated CDATA section", "<gpx><metadata><name><![CDATA[x</name></metadata></gpx>"},
        {"an unterminated processing instruction", "<gpx><?pi x </gpx>"},
        {"no root element", "<?xml version=\"1.0\"?>"},
        {"an empty file", ""},
    };
    for (const auto& [what, bytes] : malformed) {
        const QString file = Write(bytes);
        EXPECT_FALSE(ReadWithHelper(file)) << what;
        TGpxFile gpx;
        EXPECT_FALSE(gpx.LoadFromGpxFile(file)) << what;
        // An import reports the parser's reason.
        EXPECT_EQ(gpx.LoadErrorCode(), 13) << what;
        EXPECT_FALSE(gpx.LoadErrorReason().isEmpty()) << what;
        EXPECT_TRUE(gpx.FilePath().isEmpty()) << what;
    }
    TGpxFile mismatched;
    EXPECT_FALSE(mismatched.LoadFromGpxFile(Write("<gpx>\n<trk></trkseg></gpx>")));
    EXPECT_EQ(mismatched.LoadErrorReason(), "mismatched tag (error 7, line 2, column 8)");
    TGpxFile missing;
    // A file that does not exist gives code 2, not the parse code 13, so the two failures can be
    // told apart.
    EXPECT_FALSE(missing.LoadFromGpxFile(FDir.file("none.gpx")));
    EXPECT_EQ(missing.LoadErrorCode(), 2);
}

// Where the parser and the helper differ on an oddity, the parser's strictness holds: these files
// are not well-formed XML (or declare entities, which are never expanded), though the helper
// reads them.
TEST_F(GpxReaderTest, RefusesWhatOnlyTheHelperReads) {
    // Each document loads through the helper but not through TGpxFile, which fails with code 13
    // and a reason as for a malformed file. The three entity cases show a declared entity making
    // the load fail rather than being expanded, whether it holds text, names a file or nests other
    // entities.
    const std::pair<const char*, const char*> oddities[] = {
        {"a second root element", "<gpx><metadata><name>a</name></metadata></gpx><gpx/>"},
        {"a bare ampersand", "<gpx><metadata><name>a & b</name></metadata></gpx>"},
        {"an undefined entity without a DTD", "<gpx><metadata><name>&nbsp;</name></metadata></gpx>"},
        {"a duplicate attribute", "<gpx><wpt lat=\"1\" lat=\"2\" lon=\"3\"/></gpx>"},
        {"an entity declaration", "<!DOCTYPE gpx [<!ENTITY e \"x\">]><gpx><metadata><name>&e;</name></metadata></gpx>"},
        {"an external entity", "<!DOCTYPE gpx [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><gpx><wpt lat=\"1\" "
                               "lon=\"1\"><name>&e;</name></wpt></gpx>"},
        {"an entity bomb", "<!DOCTYPE gpx [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                           "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><gpx><wpt lat=\"1\" lon=\"1\" "
                           "x=\"&c;\"><name>&c;</name></wpt></gpx>"},
    };
    for (const auto& [what, bytes] : oddities) {
        const QString file = Write(bytes);
        EXPECT_TRUE(ReadWithHelper(file)) << what;
        TGpxFile gpx;
        EXPECT_FALSE(gpx.LoadFromGpxFile(file)) << what;
        EXPECT_EQ(gpx.LoadErrorCode(), 13) << what;
        EXPECT_FALSE(gpx.LoadErrorReason().isEmpty()) << what;
    }
}

// Every open element costs the parser memory: a document nested deeper than any real GPX is refused
// as a malformed one is, naming the line where the limit was passed, whether the reader follows the
// elements or passes over them.
TEST_F(GpxReaderTest, RefusesElementsNestedDeeperThanTheLimit) {
    struct TCase {
        const char* What;
        QByteArray Head; // on the first line, opening HeadDepth elements
        int HeadDepth;
        QByteArray Tail;
    };
    const TCase cases[] = {
        {"elements the reader passes over", "<gpx><extensions>", 2, "</extensions></gpx>"},
        {"below a track point", "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"><extensions>", 5,
         "</extensions></trkpt></trkseg></trk></gpx>"},
    };
    // Each further element opens on a line of its own.
    const auto nested = [](const TCase& Case, int Depth) {
        QByteArray opening, closing;
        for (int level = Case.HeadDepth; level < Depth; ++level) {
            opening += "\n<e>";
            closing += "</e>";
        }
        return Case.Head + opening + closing + Case.Tail;
    };
    // MaxDepth is the deepest nesting accepted: a document exactly that deep loads, one level more
    // fails.
    const int limit = TXmlScanner::MaxDepth;
    for (const TCase& c : cases) {
        TGpxFile atLimit;
        // The reason is printed on failure, so a refusal at the limit shows what the reader
        // objected to.
        EXPECT_TRUE(atLimit.LoadFromGpxFile(Write(nested(c, limit))))
            << c.What << ": " << atLimit.LoadErrorReason().toStdString();
        TGpxFile deeper;
        EXPECT_FALSE(deeper.LoadFromGpxFile(Write(nested(c, limit + 1)))) << c.What;
        EXPECT_EQ(deeper.LoadErrorCode(), 13) << c.What;
        EXPECT_EQ(deeper.LoadErrorReason(), QStringLiteral("elements nested deeper than %1 levels (line %2, column 1)")
                                                .arg(limit)
                                                .arg(limit + 2 - c.HeadDepth))
            << c.What;
    }
}
} // namespace
