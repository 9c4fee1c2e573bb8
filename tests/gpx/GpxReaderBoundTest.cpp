// What a GPX file keeps in memory is bounded by its size: a file of thousands of elements written
// as briefly as XML allows (each costing the program a few hundred bytes) is refused before it is
// kept, while files of the usual kinds, and any small file, load whole.
#include "QtPrinters.h"
#include "gpx/model/UGpxFile.h"
#include "gpx/model/UGpxReader.h"
#include "platform/WinErrors.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// A file of Count items between Open and Close inside the root.
QByteArray gpx(const QByteArray& Open, const QByteArray& Item, int Count, const QByteArray& Close) {
    QByteArray body = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\">" + Open;
    body.reserve(body.size() + Item.size() * Count + Close.size() + 8);
    for (int i = 0; i < Count; ++i)
        body += Item;
    return body + Close + "</gpx>\n";
}

const QByteArray UsualPoint = "<trkpt lat=\"47.123456\" lon=\"11.123456\"><ele>512.3</ele>"
                              "<time>2020-01-01T10:00:00Z</time></trkpt>\n";

TEST(GpxReaderBound, DenseFilesPastTheirBudgetAreRefusedTheUsualLoad) {
    const struct {
        const char* Name;
        QByteArray Bytes;
        bool Loads;
        int64_t Points; // of all tracks and routes, when it loads
    } cases[] = {
        {"empty waypoints", gpx("", "<wpt/>", 20000, ""), false, 0},
        {"waypoints of only a symbol", gpx("", "<wpt><sym>Geocache</sym></wpt>", 20000, ""), false, 0},
        {"empty tracks", gpx("", "<trk/>", 5000, ""), false, 0},
        {"empty routes", gpx("", "<rte/>", 5000, ""), false, 0},
        {"empty track points", gpx("<trk><trkseg>", "<trkpt/>", 50000, "</trkseg></trk>"), false, 0},
        {"empty route points", gpx("<rte>", "<rtept/>", 50000, "</rte>"), false, 0},
        // Small files are never refused, however dense.
        {"a few empty waypoints", gpx("", "<wpt/>", 3000, ""), true, 0},
        {"a few empty track points", gpx("<trk><trkseg>", "<trkpt/>", 3000, "</trkseg></trk>"), true, 3000},
        {"usual track points", gpx("<trk><name>Day</name><trkseg>", UsualPoint, 30000, "</trkseg></trk>"), true, 30000},
        {"named waypoints",
         gpx("", "<wpt lat=\"47.123456\" lon=\"11.123456\"><name>WP12345</name><sym>Flag</sym></wpt>\n", 30000, ""),
         true, 0},
        {"waypoints of coordinates only", gpx("", "<wpt lat=\"47.1234\" lon=\"11.1234\"/>\n", 30000, ""), true, 0},
        {"named track points",
         gpx("<trk><trkseg>", "<trkpt lat=\"47.1\" lon=\"11.1\"><name>p</name><desc>d</desc></trkpt>\n", 30000,
             "</trkseg></trk>"),
         true, 30000},
        {"geocaches with descriptions",
         gpx("",
             "<wpt lat=\"47.1\" lon=\"11.1\"><name>GC1</name><sym>Geocache</sym><groundspeak:cache "
             "xmlns:groundspeak=\"g\"><groundspeak:name>Cache</groundspeak:name><groundspeak:long_description>" +
                 QByteArray(400, 'd') + "</groundspeak:long_description></groundspeak:cache></wpt>\n",
             3000, ""),
         true, 0},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = dir.write("shape.gpx", c.Bytes);
        TGpxFile gpxFile;
        ASSERT_EQ(gpxFile.LoadFromGpxFile(file), c.Loads) << gpxFile.LoadErrorReason().toStdString();
        if (!c.Loads) {
            EXPECT_EQ(gpxFile.LoadErrorCode(), WinError::InvalidData);
            EXPECT_TRUE(gpxFile.LoadErrorReason().contains("more elements than its size allows"))
                << gpxFile.LoadErrorReason().toStdString();
            EXPECT_TRUE(gpxFile.WayPoints().empty() && gpxFile.Geocaches().empty() && gpxFile.Tracks().empty() &&
                        gpxFile.Routes().empty())
                << "a refused file keeps nothing";
            // The bytes are refused alike, whoever reads them.
            TGpxDocument document;
            QString reason;
            EXPECT_FALSE(GpxReader::ReadDocument(c.Bytes, document, reason));
            continue;
        }
        int64_t points = 0;
        for (const auto& track : gpxFile.Tracks()) {
            ASSERT_TRUE(track->LoadWayPointData(nullptr));
            points += int64_t(track->Points().size());
        }
        for (const auto& route : gpxFile.Routes()) {
            ASSERT_TRUE(route->LoadWayPointData(nullptr));
            points += int64_t(route->Points().size());
        }
        EXPECT_EQ(points, c.Points);
    }
}

// The budget of a file is its size times the multiple and the allowance of any file: what is
// counted for each element is what the file's objects take, so an element more than the budget
// holds tips the file over.
TEST(GpxReaderBound, TheBudgetGrowsWithTheFile) {
    // Empty waypoints past the allowance of any file: refused. Padding the same waypoints with
    // comments (bytes that keep nothing) up to a size whose multiple holds them: loads.
    const QByteArray dense = gpx("", "<wpt/>", 12000, "");
    TGpxDocument document;
    QString reason;
    ASSERT_FALSE(GpxReader::ReadDocument(dense, document, reason));
    const QByteArray padded = gpx("", "<wpt/><!-- " + QByteArray(40, '-').replace("--", "- ") + " -->", 12000, "");
    ASSERT_TRUE(GpxReader::ReadDocument(padded, document, reason)) << reason.toStdString();
    EXPECT_EQ(document.WayPoints.size(), 12000u);
}

} // namespace
