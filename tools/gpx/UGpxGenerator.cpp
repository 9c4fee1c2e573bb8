/*
 * Generates synthetic GPX text from a fixed-seed random walk. TGenerator writes, in order, the
 * header, the waypoints, the geocaches, two routes and then tracks of at most 50000 points each.
 * Every element advances the same walk state, so the output depends only on the point count. TOut
 * collects the pieces and hands blocks larger than 1 MiB to a sink: WriteFile's sink writes to a
 * file and Generate's appends to a byte array. Both must call Flush(true) after Run, or the last
 * partial block is never handed on.
 */
#include "tools/gpx/UGpxGenerator.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

namespace {
// Tracks are cut every 50000 points, and within a track a new trkseg starts every 10000 points.
constexpr int64_t PointsPerTrack = 50000;
constexpr int64_t PointsPerSegment = 10000;

// Writes pieces in large blocks to a sink.
class TOut {
public:
    explicit TOut(std::function<bool(const QByteArray&)> Sink) : FSink(std::move(Sink)) {}
    // Each piece is appended and then checked against the 1 MiB threshold, so the sink sees few
    // large blocks rather than many small writes.
    TOut& operator<<(const char* text) {
        FBuffer += text;
        return Flush(false);
    }
    TOut& operator<<(const QByteArray& text) {
        FBuffer += text;
        return Flush(false);
    }
    TOut& Flush(bool Always) {
        // Once the sink has returned false, later flushes skip it, so Ok keeps reporting that
        // first failure.
        if ((Always || FBuffer.size() > (1 << 20)) && FOk) {
            FOk = FSink(FBuffer);
            FBuffer.clear();
        }
        return *this;
    }
    [[nodiscard]] bool Ok() const { return FOk; }

private:
    std::function<bool(const QByteArray&)> FSink;
    QByteArray FBuffer;
    bool FOk = true;
};

// Formats up to two doubles with a printf pattern into a 64-byte buffer. Patterns with one
// conversion ignore b.
QByteArray format(const char* pattern, double a, double b = 0) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// Times are seconds after a fixed UTC base, written as ISO text. For example, 90 gives the base
// plus one minute and thirty seconds.
QByteArray timeText(int64_t seconds) {
    static const QDateTime base(QDate(2021, 6, 1), QTime(8, 0), Qt::UTC);
    return base.addSecs(seconds).toString(Qt::ISODate).toLatin1();
}

class TGenerator {
public:
    TGenerator(TOut& Out, int64_t Points) : FOut(Out), FPoints(Points) {}

    void Run() {
        FOut << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"trekora-gengpx\"\n"
                "     xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
                "     xmlns:groundspeak=\"http://www.groundspeak.com/cache/1/0/1\"\n"
                "     xmlns:kelo=\"http://www.trekora.example/xmlschemas/KeloTPExt/1\">\n"
                "  <metadata>\n    <name>Generated tour</name>\n"
                "    <desc><![CDATA[A synthetic recording & its waypoints]]></desc>\n"
                "    <time>2021-06-01T08:00:00Z</time>\n  </metadata>\n";
        // For 100000 points this gives 20 waypoints and 10 geocaches. Below 15000 points there are
        // always 3 waypoints, and below 20000 points always 2 geocaches.
        const int64_t wayPoints = std::max<int64_t>(3, FPoints / 5000);
        for (int64_t i = 0; i < wayPoints; ++i)
            WayPoint(i);
        const int64_t geocaches = std::max<int64_t>(2, FPoints / 10000);
        for (int64_t i = 0; i < geocaches; ++i)
            Geocache(i);
        // A fiftieth of the points in two routes, the rest in tracks.
        const int64_t routePoints = FPoints / 50;
        // For 100000 points, routePoints is 2000, split 1000 and 1000, leaving 98000 for tracks 1
        // and 2 with 50000 and 48000 points. For 150 points, routePoints is 3, split 1 and 2, so
        // the odd point goes to the second route.
        Route(1, routePoints / 2);
        Route(2, routePoints - routePoints / 2);
        int64_t left = FPoints - routePoints;
        // A count of zero or less writes empty routes and no track at all.
        for (int track = 1; left > 0; ++track) {
            const int64_t n = std::min(left, PointsPerTrack);
            Track(track, n);
            left -= n;
        }
        FOut << "</gpx>\n";
    }

private:
    // Moves the walk one step. Longitude drifts east because its upper bound is larger, elevation
    // stays between -50 and 4800, and time advances 1 to 5 seconds. All draws come from one
    // generator, so the order of calls fixes every later value.
    void Step() {
        FLatitude += std::uniform_real_distribution<double>(-0.0002, 0.0002)(FRandom);
        FLongitude += std::uniform_real_distribution<double>(-0.0002, 0.0003)(FRandom);
        FElevation = std::clamp(FElevation + std::uniform_real_distribution<double>(-2.5, 2.6)(FRandom), -50.0, 4800.0);
        FSeconds += std::uniform_int_distribution<int>(1, 5)(FRandom);
    }

    void WayPoint(int64_t i) {
        Step();
        FOut << "  <wpt " << format("lat=\"%.9f\" lon=\"%.9f\"", FLatitude, FLongitude) << ">\n    <ele>"
             << format("%.1f", FElevation) << "</ele>\n    <time>" << timeText(FSeconds) << "</time>\n    <name>Point "
             << QByteArray::number(i + 1)
             << "</name>\n    <desc>Waypoint &amp; rest</desc>\n    <sym>Flag, Blue</sym>\n"
             << "    <type>user</type>\n  </wpt>\n";
    }

    void Geocache(int64_t i) {
        static const char* const containers[] = {"Micro", "Small",      "Regular", "Large",
                                                 "Other", "Not chosen", "Virtual"};
        Step();
        // The code is "GC" followed by the uppercase hex of 0x1A2B0 + i; for example, i = 1 gives
        // GC1A2B1. The cache id is 100000 + i.
        const QByteArray code = "GC" + QByteArray::number(0x1A2B0 + i, 16).toUpper();
        FOut << "  <wpt " << format("lat=\"%.9f\" lon=\"%.9f\"", FLatitude, FLongitude) << ">\n    <time>"
             << timeText(FSeconds) << "</time>\n    <name>" << code << "</name>\n    <desc>Cache " << code
             << " by someone</desc>\n    <sym>Geocache</sym>\n    <type>Geocache|Traditional Cache</type>\n"
             << "    <groundspeak:cache id=\"" << QByteArray::number(100000 + i)
             << "\" available=\"True\" archived=\"False\">\n      <groundspeak:name>Cache number "
             << QByteArray::number(i + 1)
             << "</groundspeak:name>\n      <groundspeak:type>Traditional Cache</groundspeak:type>\n"
             << "      <groundspeak:container>" << containers[i % 7] << "</groundspeak:container>\n"
             << "      <groundspeak:difficulty>" << format("%.1f", 1 + (i % 9) * 0.5) << "</groundspeak:difficulty>\n"
             << "      <groundspeak:terrain>" << format("%.1f", 1 + (i % 5) * 0.5) << "</groundspeak:terrain>\n"
             << "      <groundspeak:short_description html=\"True\">&lt;p&gt;Look behind the tree.&lt;img "
                "src=\"http://img.example.org/"
             << code << "/s.jpg\" /&gt;&lt;/p&gt;</groundspeak:short_description>\n"
             << "      <groundspeak:long_description html=\"True\"><![CDATA[<p>A walk of "
             << QByteArray::number(i % 7 + 1) << " km.</p>\n";
        // 0 to 4 more pictures, with references that are no picture or not on the web between them.
        for (int64_t k = 0; k < i % 5; ++k)
            FOut << "<p><IMG SRC=\"https://img.example.org/" << code << "/" << QByteArray::number(k) << ".png\"></p>\n";
        // Closes every description with an ftp picture, a relative picture and a plain link, and
        // then closes the cache and the waypoint.
        FOut << "<img src=\"ftp://img.example.org/x.jpg\"><img src=\"/local.gif\"><a "
                "href=\"http://example.org/\">link</a>"
                "]]></groundspeak:long_description>\n    </groundspeak:cache>\n  </wpt>\n";
    }

    void Route(int n, int64_t points) {
        FOut << "  <rte>\n    <name>Route " << QByteArray::number(n) << "</name>\n    <desc>Planned</desc>\n";
        for (int64_t i = 0; i < points; ++i) {
            // Route points carry no time, but Step still advances FSeconds, so the track times
            // that follow continue from there.
            Step();
            FOut << "    <rtept " << format("lat=\"%.9f\" lon=\"%.9f\"", FLatitude, FLongitude) << ">\n      <ele>"
                 << format("%.1f", FElevation) << "</ele>\n      <name>R" << QByteArray::number(i + 1)
                 << "</name>\n    </rtept>\n";
        }
        FOut << "  </rte>\n";
    }

    void Track(int n, int64_t points) {
        FOut << "  <trk>\n    <name>Track " << QByteArray::number(n) << "</name>\n    <cmt>recorded</cmt>\n"
             << "    <desc>Day " << QByteArray::number(n) << "</desc>\n";
        for (int64_t i = 0; i < points; ++i) {
            // Point 0 opens the first segment, and points 10000, 20000 and so on close one segment
            // and open the next. For example, 25000 points make three segments, and the final one
            // is closed after the loop.
            if (i % PointsPerSegment == 0)
                FOut << (i ? "    </trkseg>\n    <trkseg>\n" : "    <trkseg>\n");
            Step();
            FOut << "      <trkpt " << format("lat=\"%.9f\" lon=\"%.9f\"", FLatitude, FLongitude) << ">\n        <ele>"
                 << format("%.1f", FElevation) << "</ele>\n        <time>" << timeText(FSeconds) << "</time>\n";
            // Even points carry a satellite count from 4 to 12.
            if (i % 2 == 0)
                FOut << "        <sat>" << QByteArray::number(4 + i % 9) << "</sat>\n";
            // Every third point carries a speed, in either of the two forms.
            if (i % 6 == 2)
                FOut << "        <extensions><kelo:KeloTPExt><kelo:vel>"
                     << format("%.2f", std::uniform_real_distribution<double>(0.5, 4)(FRandom))
                     << "</kelo:vel></kelo:KeloTPExt></extensions>\n";
            else if (i % 6 == 5)
                FOut << "        <extensions><velocity>"
                     << format("%.1f", std::uniform_real_distribution<double>(2, 15)(FRandom))
                     << "</velocity></extensions>\n";
            FOut << "      </trkpt>\n";
        }
        FOut << "    </trkseg>\n  </trk>\n";
    }

    TOut& FOut;
    int64_t FPoints;
    // A fixed seed and starting position make every run with the same count byte-identical.
    std::mt19937 FRandom{20210601};
    double FLatitude = 47.2654;
    double FLongitude = 11.3928;
    double FElevation = 574;
    int64_t FSeconds = 0;
};
} // namespace

// Returns false if the file cannot be opened, if any block is written short, or if the final flush
// of the file fails. An existing file is truncated.
bool GpxGenerator::WriteFile(const QString& FileName, int64_t Points) {
    QFile file(FileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    TOut out([&](const QByteArray& block) { return file.write(block) == block.size(); });
    TGenerator(out, Points).Run();
    // Without this, the last block, which is under 1 MiB, would stay in the buffer and never reach
    // the file.
    out.Flush(true);
    return out.Ok() && file.flush();
}

QByteArray GpxGenerator::Generate(int64_t Points) {
    QByteArray all;
    // This sink never fails, so the whole text is returned even for large counts, all held in
    // memory.
    TOut out([&](const QByteArray& block) {
        all += block;
        return true;
    });
    TGenerator(out, Points).Run();
    out.Flush(true);
    return all;
}
