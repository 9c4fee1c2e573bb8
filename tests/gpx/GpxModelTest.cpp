/*
 * Tests for the GPX model. Each test writes small GPX files into a temporary folder, loads them
 * into a TGpxFile, and checks what the file and its tracks report. Track points are read only when
 * LoadWayPointData is called, separately from the load. Along the way the tests cover the
 * comparers, geocache image counting, progress with abort and failure, reads from a second thread,
 * and tracks located again after their file changed.
 */
#include "QtPrinters.h"
#include "gpx/model/UGpxFile.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>
#include <new>
#include <thread>
#include <vector>

namespace {
QByteArray track(const char* name, int points, double latitude = 47) {
    QByteArray gpx = QByteArray("<trk><name>") + name + "</name><trkseg>";
    for (int i = 0; i < points; ++i)
        gpx += QStringLiteral("<trkpt lat=\"%1\" lon=\"11\"><ele>%2</ele></trkpt>")
                   .arg(latitude + i * 0.001)
                   .arg(i)
                   .toUtf8();
    return gpx + "</trkseg></trk>";
}

// Records every percent and aborts (or throws) once a given number of points is read.
class TRecordingProgress : public IProgress {
public:
    explicit TRecordingProgress(int AbortAt = -1, bool Throw = false) : FAbortAt(AbortAt), FThrow(Throw) {}
    void SetProgress(uint8_t PercentDone, bool& Aborted) override {
        Percents.push_back(PercentDone);
        // The size includes the percent just pushed, so AbortAt 3 acts on the third report; the
        // default -1 never matches.
        if (static_cast<int>(Percents.size()) == FAbortAt) {
            if (FThrow)
                throw std::bad_alloc();
            Aborted = true;
        }
    }
    void NextPartition() override {}
    std::vector<int> Percents;

private:
    int FAbortAt;
    bool FThrow;
};

TEST(GpxModel, Comparers) {
    TGpxFile a, b, c;
    TempFolder dir;
    ASSERT_TRUE(a.LoadFromGpxFile(dir.write("x.gpx", "<gpx>" + track("1", 1) + track("2", 1) + "</gpx>")));
    ASSERT_TRUE(b.LoadFromGpxFile(dir.file("x.gpx")));
    ASSERT_TRUE(c.LoadFromGpxFile(dir.write("y.gpx", "<gpx>" + track("1", 1) + "</gpx>")));
    // Two loads of the same file compare equal; a load of a different file gives -1.
    EXPECT_EQ(TGpxFileComparer::Compare(&a, &b), 0);
    EXPECT_EQ(TGpxFileComparer::Compare(&a, &c), -1);
    // Tracks are equal when their files are, whatever else they hold.
    EXPECT_EQ(TTrackComparer::Compare(a.Tracks()[0].get(), a.Tracks()[1].get()), 0);
    EXPECT_EQ(TTrackComparer::Compare(a.Tracks()[0].get(), b.Tracks()[0].get()), 0);
    EXPECT_EQ(TTrackComparer::Compare(a.Tracks()[0].get(), c.Tracks()[0].get()), -1);
    TWayPoint p, q;
    p.SetLatitude(1);
    p.SetLongitude(2);
    q.SetLatitude(1);
    q.SetLongitude(2);
    q.SetName("other");
    // Way points compare by coordinates alone, so the differing name still gives 0.
    EXPECT_EQ(TWayPointComparer::Compare(&p, &q), 0);
    q.SetLongitude(2.0000001);
    // Even a change of 1e-7 degrees makes the points unequal.
    EXPECT_EQ(TWayPointComparer::Compare(&p, &q), -1);
    // A null way point counts as unequal.
    EXPECT_EQ(TWayPointComparer::Compare(&p, nullptr), -1);
}

TEST(GpxModel, CountGeocacheImagesCapsEachGeocache) {
    QByteArray gpx = "<gpx xmlns:groundspeak=\"g\">";
    for (const int images : {5, 1, 0}) {
        QByteArray html;
        for (int i = 0; i < images; ++i)
            html += QStringLiteral("&lt;img src=\"http://x.org/%1.jpg\"&gt;").arg(i).toUtf8();
        // The longitude carries the image count, which keeps the three geocaches apart.
        gpx += "<wpt lat=\"1\" lon=\"" + QByteArray::number(images) +
               "\"><sym>Geocache</sym><groundspeak:cache><groundspeak:long_description>" + html +
               "</groundspeak:long_description></groundspeak:cache></wpt>";
    }
    TempFolder dir;
    TGpxFile file;
    ASSERT_TRUE(file.LoadFromGpxFile(dir.write("g.gpx", gpx + "</gpx>")));
    // The caches hold 5, 1 and 0 images. A cap of 3 gives 3 + 1 + 0 = 4, a cap of -1 counts all 6,
    // and a cap of 0 counts none.
    EXPECT_EQ(file.CountGeocacheImages(3), 4);
    EXPECT_EQ(file.CountGeocacheImages(-1), 6);
    EXPECT_EQ(file.CountGeocacheImages(0), 0);
    EXPECT_TRUE(file.HasGeocacheImages());
    TGpxFile none;
    ASSERT_TRUE(none.LoadFromGpxFile(dir.write("n.gpx", "<gpx/>")));
    EXPECT_FALSE(none.HasGeocacheImages());
}

// Pictures are found in document order however deep a description nests its tags (the walk keeps
// its own stack; the parser keeps no copies of it for errors).
TEST(GpxModel, PicturesOfDeeplyNestedDescriptions) {
    QString html;
    for (int i = 0; i < 5000; ++i)
        html += "<div>";
    // The upper-case tag is found, and the img without a src yields nothing, which leaves two
    // references.
    html += "<IMG SRC=\"http://x.org/deep.jpg\"><img alt=\"none\"><img src=\"http://x.org/b.gif\">";
    std::vector<std::unique_ptr<TDownloadImage>> images;
    TGeocacheWayPoint::CollectImageReferences(html, &images);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0]->URL(), "http://x.org/deep.jpg");
    EXPECT_EQ(images[1]->URL(), "http://x.org/b.gif");
    TGeocacheWayPoint::CollectImageReferences(html, nullptr); // no list: nothing to do
}

TEST(GpxModel, ProgressAbortAndFailurePublishNothing) {
    TempFolder dir;
    TGpxFile file;
    ASSERT_TRUE(file.LoadFromGpxFile(dir.write("p.gpx", "<gpx>" + track("t", 8) + "</gpx>")));
    TTrack& path = *file.Tracks()[0];

    TRecordingProgress aborting(3);
    EXPECT_FALSE(path.LoadWayPointData(&aborting));
    // With 8 points each report is the points read so far times 100 / 8, truncated: 12, 25, 37.
    // Aborting on the third report makes the load fail and keeps no points.
    EXPECT_EQ(aborting.Percents, (std::vector<int>{12, 25, 37}));
    EXPECT_FALSE(path.PointsLoaded());
    EXPECT_TRUE(path.Points().empty());
    EXPECT_EQ(path.CalculateLength(), 0);

    // An exception thrown from the second report is turned into a failed load that likewise keeps
    // no points.
    TRecordingProgress throwing(2, true);
    EXPECT_FALSE(path.LoadWayPointData(&throwing));
    EXPECT_FALSE(path.PointsLoaded());
    EXPECT_TRUE(path.Points().empty());

    TRecordingProgress all;
    ASSERT_TRUE(path.LoadWayPointData(&all));
    EXPECT_EQ(all.Percents, (std::vector<int>{12, 25, 37, 50, 62, 75, 87, 100}));
    ASSERT_EQ(path.Points().size(), 8u);
    EXPECT_EQ(path.Points().capacity(), 8u); // reserved once from the count
    for (const TWayPoint& point : path.Points())
        EXPECT_EQ(point.Parent(), &path);
    EXPECT_GT(path.CalculateLength(), 0);
    EXPECT_EQ(path.GetTotalAscent(), 7); // 111 m apart: a bucket each
}

// The user-interface thread looks at a path while the detail thread reads it: it sees the values
// before or the finished ones, never a part.
TEST(GpxModel, ReadersSeeTheResetOrTheFinishedPath) {
    TempFolder dir;
    TGpxFile file;
    ASSERT_TRUE(file.LoadFromGpxFile(dir.write("t.gpx", "<gpx>" + track("t", 3000) + "</gpx>")));
    TTrack& path = *file.Tracks()[0];
    std::thread reader([&] { EXPECT_TRUE(path.LoadWayPointData(nullptr)); });
    int looks = 0;
    // Polls until the points are published; looks counts the polls, and the name must stay
    // readable during the whole read.
    for (bool loaded = false; !loaded; ++looks) {
        loaded = path.PointsLoaded();
        if (loaded) {
            EXPECT_EQ(path.Points().size(), 3000u);
            // The cumulative distance at the last point must equal the computed length, so the two
            // values come from one finished read.
            EXPECT_EQ(path.Points().back().DistanceInKm(), path.CalculateLength());
            EXPECT_GT(path.GetTotalAscent(), 0);
        }
        EXPECT_EQ(path.Name(), "t");
    }
    reader.join();
    EXPECT_GT(looks, 0);
}

// The file changed after it was opened: the element is found again by its place among the
// root's tracks, or the reading fails when there is no such track any more.
TEST(GpxModel, ChangedFilesAreReadByTheElementsOrdinal) {
    TempFolder dir;
    const QString name = dir.write("c.gpx", "<gpx>" + track("first", 2) + track("second", 3, 10) + "</gpx>");
    TGpxFile file;
    ASSERT_TRUE(file.LoadFromGpxFile(name));
    // The comment, the longer first track and the extra waypoint move every byte offset. The
    // second track is still found as the root's second track, and its first latitude of 20 shows
    // the new content was read.
    dir.write("c.gpx", "<gpx><!-- shifted -->" + track("first", 4) + "<wpt lat=\"1\" lon=\"1\"/>" +
                           track("second", 5, 20) + "</gpx>");
    TTrack& second = *file.Tracks()[1];
    ASSERT_TRUE(second.LoadWayPointData(nullptr));
    ASSERT_EQ(second.Points().size(), 5u);
    EXPECT_EQ(second.Points()[0].Latitude(), 20);

    dir.write("c.gpx", "<gpx>" + track("only", 2) + "</gpx>");
    TGpxFile again;
    ASSERT_TRUE(again.LoadFromGpxFile(name));
    dir.write("c.gpx", "<gpx>" + track("o", 2) + track("p", 2) + "</gpx>");
    // The file's only track is still found as the first of two.
    EXPECT_TRUE(again.Tracks()[0]->LoadWayPointData(nullptr));
    QFile::remove(name);
    TGpxFile gone;
    // Loading a removed file fails.
    EXPECT_FALSE(gone.LoadFromGpxFile(name));
    dir.write("c.gpx", "<gpx>" + track("only", 2) + "</gpx>");
    ASSERT_TRUE(gone.LoadFromGpxFile(name));
    dir.write("c.gpx", "<gpx><rte/></gpx>");
    // The root now holds no track, so there is no track at the stored place and the read fails.
    EXPECT_FALSE(gone.Tracks()[0]->LoadWayPointData(nullptr));
    QFile::remove(name);
    // The track's file is gone, so reading its points fails.
    EXPECT_FALSE(file.Tracks()[0]->LoadWayPointData(nullptr));
}
} // namespace
