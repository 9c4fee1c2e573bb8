/*
 * Renders the elevation and velocity charts as PNG files in each of four languages. Four synthetic
 * GPX tracks are built in memory, written to a temporary folder and loaded back through TGpxFile,
 * so the charts read them the way the program reads files. For each language the language table is
 * loaded again. Then each chart kind is drawn for each track state on a fresh off-screen host of
 * the chart panel's size and grabbed. A failed draw or save is reported on stderr and makes the
 * result false while rendering goes on; a missing language file or an unreadable track stops the
 * run at once.
 */
#include "ChartGallery.h"

#include "foundation/ULanguage.h"
#include "gpx/charts/UElevationProfile.h"
#include "gpx/charts/UVelocityProfile.h"
#include "gpx/model/UGpxFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The frame's chart panel: 58 pixels of scale and a 600 x 200 drawing, Arial 11 pixels.
constexpr int HostWidth = 658;
constexpr int HostHeight = 200;

// Writes latitude and longitude with six decimals. An empty Elevation leaves out the ele element
// and an invalid Time leaves out the time element, which is how bareTrack gets points with
// neither.
QByteArray trackPoint(double Latitude, double Longitude, const QString& Elevation, const QDateTime& Time) {
    QByteArray point =
        QStringLiteral("<trkpt lat=\"%1\" lon=\"%2\">").arg(Latitude, 0, 'f', 6).arg(Longitude, 0, 'f', 6).toUtf8();
    if (!Elevation.isEmpty())
        point += "<ele>" + Elevation.toUtf8() + "</ele>";
    if (Time.isValid())
        point += "<time>" + Time.toString(Qt::ISODate).toUtf8() + "</time>";
    return point + "</trkpt>";
}

// Wraps the points in one GPX 1.1 track with a single segment, so loadTrack finds that track at
// the front of the file's track list.
QByteArray gpxOf(const QByteArray& Points) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"Trekora gallery\">"
           "<trk><name>Gallery</name><trkseg>" +
           Points + "</trkseg></trk></gpx>";
}

// A hike of about 15 km over two passes, slower uphill, with a break at the hut.
QByteArray demoHike() {
    QByteArray points;
    QDateTime time(QDate(2024, 7, 14), QTime(7, 30), Qt::UTC);
    double latitude = 47.40, longitude = 11.20;
    double previous = 0;
    for (int i = 0; i < 600; ++i) {
        // The squared sine reaches 1 where i / 120 is pi/2 or 3pi/2 (i near 188 and 565), giving
        // two passes near 720 + 460 = 1180 m, with a 35 m ripple on top.
        const double elevation = 720 + 460 * std::pow(std::sin(i / 120.0), 2) + 35 * std::sin(i / 13.0);
        latitude += 0.00018 * std::cos(i / 40.0);
        longitude += 0.00022;
        // The first point has no real predecessor (previous starts at 0), so its climb is forced
        // to 0.
        const double climb = i == 0 ? 0 : elevation - previous;
        previous = elevation;
        // Each step takes 18 s, plus 2.5 s per metre climbed, plus 0 to 6 s from i % 7; descents
        // add nothing. Example: a 4 m climb at i = 10 gives 18 + 10 + 3 = 31 s.
        int seconds = 18 + static_cast<int>(climb > 0 ? climb * 2.5 : 0) + (i % 7);
        // A 1200 s pause at the midpoint is the break at the hut.
        if (i == 300)
            seconds += 1200;
        time = time.addSecs(seconds);
        points += trackPoint(latitude, longitude, QString::number(elevation, 'f', 1), time);
    }
    return gpxOf(points);
}

// A ride along a lake: every point at 250 m, an even pace.
QByteArray flatRide() {
    QByteArray points;
    QDateTime time(QDate(2024, 8, 3), QTime(10, 0), Qt::UTC);
    for (int i = 0; i < 200; ++i)
        points += trackPoint(47.6 + i * 0.0004, 9.4 + i * 0.0003, QStringLiteral("250"), time.addSecs(i * 9));
    return gpxOf(points);
}

// A recording that kept neither elevations nor times.
QByteArray bareTrack() {
    QByteArray points;
    for (int i = 0; i < 150; ++i)
        points += trackPoint(48.1 + i * 0.0005, 11.5 + 0.001 * std::sin(i / 9.0), QString(), QDateTime());
    return gpxOf(points);
}

// A day's recording of 100,000 points, one a second: a ride over rolling hills with the jitter of
// a receiver in elevation and pace (a fixed pseudo-random sequence, the same in every run).
QByteArray longRecording() {
    QByteArray points;
    // About 110 bytes per point are reserved, so the 100,000 appends do not keep regrowing the
    // buffer.
    points.reserve(100000 * 110);
    QDateTime time(QDate(2024, 6, 1), QTime(6, 0), Qt::UTC);
    double latitude = 46.9, longitude = 7.4;
    // The fixed seed makes the noise sequence the same in every run.
    uint32_t seed = 20240601;
    const auto noise = [&seed] {
        // A linear congruential step modulo 2^32, relying on unsigned wrap-around. The top 24 bits
        // divided by 2^24 give a value in [0, 1), which is shifted to [-0.5, 0.5).
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / (1u << 24) - 0.5;
    };
    for (int i = 0; i < 100000; ++i) {
        // Two slow sine waves make the rolling hills, and the noise adds up to ±1.5 m of receiver
        // jitter.
        const double elevation = 900 + 350 * std::sin(i / 9000.0) + 120 * std::sin(i / 1700.0) + noise() * 3;
        // Pace lies roughly between 0.45 and 1.55 and scales each step's latitude and longitude
        // change.
        const double pace = 1.0 + 0.5 * std::sin(i / 7000.0) + noise() * 0.1;
        latitude += 0.000028 * pace;
        longitude += 0.000012 * pace * std::cos(i / 9000.0);
        // One point per second, each offset from the same fixed start time.
        points += trackPoint(latitude, longitude, QString::number(elevation, 'f', 1), time.addSecs(i));
    }
    return gpxOf(points);
}

// The file's track with its points read.
TGeoPath* loadTrack(TGpxFile& File, const QString& Name) {
    // An empty Name means the temporary file could not be written. Any failure returns nullptr,
    // which RenderChartGallery treats as fatal.
    if (Name.isEmpty() || !File.LoadFromGpxFile(Name) || File.Tracks().empty())
        return nullptr;
    TGeoPath* track = File.Tracks().front().get();
    // The returned track is owned by File, so the caller keeps the TGpxFile alive for as long as
    // the track is drawn. Its way-point data must load before the charts can use it.
    return track->LoadWayPointData(nullptr) ? track : nullptr;
}

// Simulates a drag on the chart's child named FPBGraph: a press at its middle, a move by Dx with
// the left button held, then a release back at the start point. If there is no such child, nothing
// happens.
void dragDrawing(QWidget& Host, int Dx) {
    QWidget* graph = Host.findChild<QWidget*>(QStringLiteral("FPBGraph"));
    if (!graph)
        return;
    // y = 100 is the vertical middle of the 200-pixel host.
    const QPointF from(graph->width() / 2.0, 100);
    const auto send = [graph](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, graph->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(graph, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, from + QPointF(Dx, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
}

// Binds one chart object's draw, marker and zoom calls, so the elevation and velocity charts can
// be driven by the same loop.
struct TChartFaces {
    std::function<bool(const TGeoPath*, QWidget*)> Draw;
    std::function<bool(const TWayPoint*, QWidget*)> Marker;
    std::function<void()> ZoomIn;
};

bool save(QWidget& Host, const QString& Path) {
    // Pending layout and paint events are processed first, so the grab shows the finished drawing.
    QCoreApplication::processEvents();
    if (Host.grab().save(Path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(Path));
    return false;
}

} // namespace

bool RenderChartGallery(const QString& Folder) {
    // Holds the four GPX files; the tracks are loaded from them before anything is drawn.
    QTemporaryDir work;
    const auto write = [&work](const char* name, const QByteArray& bytes) {
        QFile file(work.filePath(QLatin1String(name)));
        // Returns the file's path only after a complete write, otherwise an empty string, which
        // loadTrack rejects.
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? file.fileName() : QString();
    };
    // These objects own the tracks, so they are declared here to outlive every drawing loop.
    TGpxFile demoFile, flatFile, bareFile, largeFile;
    TGeoPath* demo = loadTrack(demoFile, write("demo.gpx", demoHike()));
    TGeoPath* flat = loadTrack(flatFile, write("flat.gpx", flatRide()));
    TGeoPath* bare = loadTrack(bareFile, write("bare.gpx", bareTrack()));
    TGeoPath* large = loadTrack(largeFile, write("large.gpx", longRecording()));
    if (!demo || !flat || !bare || !large) {
        std::fprintf(stderr, "cannot read the gallery's tracks\n");
        return false;
    }

    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    bool ok = true;
    for (const char* code : {"de", "en", "fr", "nl"}) {
        // The previous language's table is deleted before the next language file is loaded into
        // TLanguage::Instance().
        delete TLanguage::Instance();
        const QString languageFile = LanguageFileName(QCoreApplication::applicationDirPath() + "/trekora", code);
        if (!QFileInfo::exists(languageFile)) {
            std::fprintf(stderr, "missing %s\n", qPrintable(languageFile));
            // A missing language file ends the whole run with false, even after pictures for
            // earlier languages have been written.
            return false;
        }
        TLanguage::Instance()->Init(languageFile);
        TLanguage::Instance()->SetLanguageID(QString::fromLatin1(code));

        // New chart objects for each language. Zoom applied in one language therefore does not
        // reach the next.
        TElevationProfile elevation;
        TVelocityProfile velocity;
        const std::pair<const char*, TChartFaces> charts[] = {
            {"elevation",
             {[&](const TGeoPath* p, QWidget* w) { return elevation.DrawElevationProfile(p, w); },
              [&](const TWayPoint* p, QWidget* w) { return elevation.DrawMarker(p, w); }, [&] { elevation.ZoomIn(); }}},
            {"velocity",
             {[&](const TGeoPath* p, QWidget* w) { return velocity.DrawVelocityProfile(p, w); },
              [&](const TWayPoint* p, QWidget* w) { return velocity.DrawMarker(p, w); }, [&] { velocity.ZoomIn(); }}},
        };
        // zoomed comes last. Its three ZoomIn calls on a chart object therefore follow that
        // chart's other states within the language.
        const std::pair<const char*, TGeoPath*> states[] = {
            {"demo", demo}, {"flat", flat}, {"no_elevation", bare}, {"large", large}, {"zoomed", demo}};
        for (const auto& [kind, faces] : charts) {
            for (const auto& [state, path] : states) {
                QWidget host;
                // WA_DontShowOnScreen lets show() lay the host out and make it grabbable without
                // opening a visible window.
                host.setAttribute(Qt::WA_DontShowOnScreen);
                host.setFont(font);
                host.resize(HostWidth, HostHeight);
                host.show();
                if (!faces.Draw(path, &host)) {
                    std::fprintf(stderr, "cannot draw %s %s\n", kind, state);
                    ok = false;
                    // A failed draw skips only this picture's save; the other states and charts
                    // still render.
                    continue;
                }
                if (QLatin1String(state) == QLatin1String("zoomed")) {
                    for (int i = 0; i < 3; ++i)
                        faces.ZoomIn();
                    dragDrawing(host, -250);
                    // Index 240 is safe because only the zoomed state reaches here, and its path
                    // is the 600-point demo hike.
                    ok = faces.Marker(&path->Points()[240], &host) && ok;
                }
                // Example name: chart_velocity_flat_fr.png. save is written before && ok, so it
                // still runs after an earlier failure.
                ok = save(host, QStringLiteral("%1/chart_%2_%3_%4.png").arg(Folder, kind, state, code)) && ok;
            }
        }
    }
    // Deletes the last language's table once every language is done.
    delete TLanguage::Instance();
    return ok;
}
