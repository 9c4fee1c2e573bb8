// The GPX manager frame in the gallery: files on the PC, the flash and the card of a device made of
// plain folders, a track with both profiles, a route, geocaches, a file loading, and no device.
#include "GalleryPicture.h"
#include "GpxGallery.h"
#include "foundation/ULanguage.h"
#include "foundation/UParameter.h"
#include "gpx/charts/UElevationProfile.h"
#include "gpx/charts/UVelocityProfile.h"
#include "gpx/frame/frmGpxManager.h"
#include "platform/UUiBridge.h"
#include "platform/UVolumeRoot.h"
#include "platform/UVolumes.h"
#include "tools/gpx/UFolderGpxDevice.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <cmath>
#include <cstdio>

namespace {

// Creates missing parent folders. The data is flushed before the modification time is set, so no
// buffered write reaches the file afterwards and changes that time.
bool writeFile(const QString& Path, const QByteArray& Bytes, const QDateTime& Time = {}) {
    QDir().mkpath(QFileInfo(Path).path());
    QFile file(Path);
    if (!file.open(QIODevice::WriteOnly) || file.write(Bytes) != Bytes.size())
        return false;
    file.flush();
    if (Time.isValid())
        file.setFileTime(Time, QFileDevice::FileModificationTime);
    return true;
}

// A hike over a pass with a break at the top, about 12 km.
QByteArray hike(const QByteArray& Name, const QByteArray& Description) {
    // Name and Description go into the XML unescaped, so callers escape them themselves, as the
    // lake loop does with &amp;.
    QByteArray gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"Trekora gallery\">"
                     "<metadata><name>" +
                     Name + "</name><desc>" + Description + "</desc></metadata><trk><name>" + Name + "</name><desc>" +
                     Description + "</desc><trkseg>";
    QDateTime time(QDate(2024, 7, 14), QTime(7, 30), Qt::UTC);
    double previous = 0;
    for (int i = 0; i < 400; ++i) {
        // The squared sine peaks where i / 127 is pi/2, near i = 200, at about 820 + 540 = 1360 m.
        // That is where the 1500 s break at the top falls.
        const double elevation = 820 + 540 * std::pow(std::sin(i / 127.0), 2) + 25 * std::sin(i / 11.0);
        const double climb = i == 0 ? 0 : elevation - previous;
        previous = elevation;
        // Each step takes 20 s, plus 3 s per metre climbed, plus i % 5. Example: a 5 m climb at i
        // = 7 gives 20 + 15 + 2 = 37 s.
        time = time.addSecs(20 + static_cast<int>(climb > 0 ? climb * 3 : 0) + (i % 5) + (i == 200 ? 1500 : 0));
        gpx += QStringLiteral("<trkpt lat=\"%1\" lon=\"%2\"><ele>%3</ele><time>%4</time></trkpt>")
                   .arg(47.40 + 0.00015 * std::sin(i / 50.0), 0, 'f', 6)
                   .arg(11.20 + 0.00026 * i, 0, 'f', 6)
                   .arg(elevation, 0, 'f', 1)
                   .arg(time.toString(Qt::ISODate))
                   .toUtf8();
    }
    // A two-point route follows the track in the same file.
    return gpx + "</trkseg></trk><rte><name>Way back by bus</name><rtept lat=\"47.4\" lon=\"11.3\"/>"
                 "<rtept lat=\"47.41\" lon=\"11.2\"/></rte></gpx>";
}

QByteArray caches() {
    // Two plain waypoints and one carrying a Geocache symbol and a groundspeak cache element.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" xmlns:groundspeak=\"g\">"
           "<metadata><name>Mill valley</name></metadata>"
           "<wpt lat=\"47.1\" lon=\"11.1\"><name>Car park</name></wpt>"
           "<wpt lat=\"47.1\" lon=\"11.1\"><name>Bench</name></wpt>"
           "<wpt lat=\"47.2\" lon=\"11.2\"><name>GC12345</name><sym>Geocache</sym><groundspeak:cache>"
           "<groundspeak:name>Old Mill</groundspeak:name></groundspeak:cache></wpt></gpx>";
}

bool waitListed(TFrameGpxManager& Frame) {
    // Polls until the frame no longer reports a listing, giving up after 30 s with false.
    return UiBridge::waitFor([&Frame] { return !Frame.Listing(); }, std::chrono::seconds(30));
}

void focus(TFrameGpxManager& Frame, const TGpxTreeRow* Row) {
    // Makes Row the current index and selects its whole row, replacing any earlier selection.
    Frame.VTGpxFiles->selectionModel()->setCurrentIndex(Frame.IndexOf(Row), QItemSelectionModel::ClearAndSelect |
                                                                                QItemSelectionModel::Rows);
}

const TGpxTreeRow* fileRow(TFrameGpxManager& Frame, const QString& Name) {
    for (const auto& row : Frame.Model().FileRows())
        if (row->File->FilePath().endsWith(u'/' + Name))
            return row.get();
    return nullptr;
}

bool picture(TFrameGpxManager& Frame, const QString& Path) {
    Frame.setWindowTitle(QStringLiteral("GPX manager"));
    // Three rounds of event processing let the work queued by the last selection or tab change
    // settle before the grab.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    return SaveWindowPicture(Frame, Path);
}

} // namespace

bool RenderGpxFrameGallery(const QString& Folder, const QString& Code) {
    QTemporaryDir work;
    // The PC GPX folder lies in the documents folder: a private one for the run.
    const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
    // HOME is redirected before any frame exists, so the PC GPX folder and configuration resolve
    // inside the run's folder.
    qputenv("HOME", QFile::encodeName(work.filePath("home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(work.filePath("home/.config")));
    // Puts HOME back as saved. XDG_CONFIG_HOME is unset if it was empty or missing before,
    // otherwise restored. Every return path calls this.
    const auto restore = [&home, &config] {
        qputenv("HOME", home);
        if (config.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", config);
    };

    TFolderGpxDevice device;
    device.Flash = work.filePath("flash/");
    device.Card = work.filePath("card/");
    // The roots without a trailing slash, as the provider compares them.
    const QString flash = work.filePath("flash"), card = work.filePath("card");
    // The volume table installs its own provider at its first use: that comes first.
    Volumes::installVolumeRootProvider();
    // Maps any path equal to a root or inside it to that root, and anything else to nullopt.
    // Appending "/" keeps a sibling such as flash2 from matching. The previous provider is kept
    // for restoring at the end.
    const auto previous = VolumeRoot::setProvider([flash, card](const QString& path) -> std::optional<QString> {
        for (const QString& root : {flash, card})
            if (path == root || path.startsWith(root + "/"))
                return root;
        return std::nullopt;
    });
    const QDateTime june(QDate(2024, 6, 2), QTime(10, 0), Qt::UTC);
    // Device and navigator configuration use CRLF line ends and backslash paths. The three GPX
    // files get different modification times, 20 days later and 40 days earlier than the flash
    // file.
    bool ok =
        writeFile(work.filePath("flash/Navigator/Device.cfg"), "[Tracking]\r\nTrackProfileBicyclePath=Tracks\r\n") &&
        writeFile(work.filePath("flash/Navigator/Navigator.cfg"),
                  "[Paths]\r\nGPXImportPaths={InternalFlash}\\GPX;{SDCard}\\GPX\r\n") &&
        QDir().mkpath(work.filePath("flash/Navigator/Tracks")) &&
        writeFile(work.filePath("flash/GPX/Alpine crossing.gpx"),
                  hike("Alpine crossing", "From the hut over the pass down to the lake."), june) &&
        writeFile(work.filePath("card/GPX/Mill valley caches.gpx"), caches(), june.addDays(20)) &&
        writeFile(work.filePath("home/Documents/TrekoraData/GPX/Lake loop.gpx"),
                  hike("Lake loop", "Round the lake, flat &amp; easy. Bathing place at the north shore."),
                  june.addDays(-40));
    if (!ok) {
        std::fprintf(stderr, "cannot prepare the frame's files\n");
        restore();
        return false;
    }

    // Example: name("track") with Code "de" gives Folder/gpx_frame_track_de.png.
    const auto name = [&Folder, &Code](const char* State) {
        return Folder + "/gpx_frame_" + QLatin1String(State) + "_" + Code + ".png";
    };
    {
        // The first frame has the device connected and both profiles attached.
        TFrameGpxManager frame(device, TFCParameter::Instance(), TInternetServices{}, nullptr);
        frame.SetElevationProfile(std::make_shared<TElevationProfile>());
        frame.SetVelocityProfile(std::make_shared<TVelocityProfile>());
        frame.resize(1000, 720);
        frame.show();
        frame.setWindowTitle(QStringLiteral("GPX manager"));
        QCoreApplication::processEvents();
        frame.Initialize();
        // Grabbed at once, before the listing's end reaches the frame through the event loop.
        ok = SaveWindowPicture(frame, name("listing")) && ok;
        ok = waitListed(frame) && ok;
        const TGpxTreeRow* alpine = fileRow(frame, "Alpine crossing.gpx");
        const TGpxTreeRow* mill = fileRow(frame, "Mill valley caches.gpx");
        // If either row is missing, the run is marked failed, but the later frames still render.
        if (!alpine || !mill) {
            std::fprintf(stderr, "the frame did not list the gallery's files\n");
            ok = false;
        } else {
            frame.VTGpxFiles->expandAll();
            focus(frame, alpine);
            // Waits for the file's points before the track child is focused, so the profiles have
            // data to draw. A timeout here is not checked.
            UiBridge::waitFor([alpine] { return alpine->File->WayPointsLoaded(); }, std::chrono::seconds(30));
            focus(frame, alpine->Children[0].get());
            ok = picture(frame, name("track")) && ok;
            // Switches the profile pages to index 1 for the velocity picture.
            frame.PageControlProfiles->setCurrentIndex(1);
            ok = picture(frame, name("velocity")) && ok;
            focus(frame, alpine->Children[1].get());
            ok = picture(frame, name("route")) && ok;
            focus(frame, mill->Children.back().get());
            // A file's row while its points load.
            const TGpxTreeRow* lake = fileRow(frame, "Lake loop.gpx");
            // The row is marked as loading at 60 % and the model is told of the change, so the
            // picture shows the progress mark. The mark is cleared afterwards.
            auto* loading = const_cast<TGpxTreeRow*>(lake);
            loading->ProgressMark = true;
            loading->ProgressPercent = 60;
            frame.Model().RowChanged(loading);
            ok = picture(frame, name("geocaches")) && ok;
            loading->ProgressMark = false;
        }
    }
    {
        // The second frame has no device, so only the PC's files, including the lake loop, are
        // listed.
        device.Connected = false;
        TFrameGpxManager frame(device, TFCParameter::Instance(), TInternetServices{}, nullptr);
        frame.SetElevationProfile(std::make_shared<TElevationProfile>());
        frame.SetVelocityProfile(std::make_shared<TVelocityProfile>());
        frame.resize(1000, 720);
        frame.show();
        frame.Initialize();
        ok = waitListed(frame) && ok;
        if (const TGpxTreeRow* lake = fileRow(frame, "Lake loop.gpx")) {
            frame.VTGpxFiles->expandAll();
            focus(frame, lake);
            UiBridge::waitFor([lake] { return lake->File->WayPointsLoaded(); }, std::chrono::seconds(30));
            focus(frame, lake->Children[0].get());
        }
        // Taken whether or not the lake row was found.
        ok = picture(frame, name("nodevice")) && ok;
    }
    {
        // The device is reconnected for a third frame without profiles. That frame goes to
        // RenderGpxTransferPictures with the PC import folder and a namer for gpx_transfer
        // pictures.
        device.Connected = true;
        TFrameGpxManager frame(device, TFCParameter::Instance(), TInternetServices{}, nullptr);
        frame.resize(1000, 720);
        frame.show();
        ok =
            RenderGpxTransferPictures(frame, device, frame.GpxManager().GetPCImportFolder(),
                                      [&Folder, &Code](const char* State) {
                                          return Folder + "/gpx_transfer_" + QLatin1String(State) + "_" + Code + ".png";
                                      }) &&
            ok;
    }
    // Restored only after every frame's scope has closed, so no frame is still using the folder
    // provider.
    VolumeRoot::setProvider(previous);
    restore();
    return ok;
}
