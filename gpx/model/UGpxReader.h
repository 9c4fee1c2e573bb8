#pragma once
#include "gpx/model/UGpxFile.h"
#include "gpx/model/UXmlScanner.h"

#include <QString>
#include <functional>
#include <vector>

// One wpt element as the reader found it: the texts of its first children of each local name,
// untrimmed, and its numbers and time as the XML helper converts them.
struct TGpxWptElement {
    QString Name;
    QString Description;
    QString Symbol;
    QString Type;
    double Latitude = 0;
    double Longitude = 0;
    double Elevation = 0;
    TDateTime Time = 0;
    // The first cache child, its prefix and the texts of its children.
    bool HasCache = false;
    QString CachePrefix;
    QString CacheName;
    QString CacheShortDescription;
    QString CacheLongDescription;
    QString CacheType;
    QString CacheDifficulty;
    QString CacheTerrain;
    QString CacheContainer;
};

// Children of a recorded element's layout, by their place in TXmlLayout::Children.
enum TGpxLayoutChild { glcName = 0, glcDesc = 1, glcCmt = 2 };

// A trk or rte child of the root: its name and desc texts (untrimmed) and where it lies.
struct TGpxPathElement {
    QString Name;
    QString Description;
    TGpxElementPlace Place;
    TXmlLayout Layout;
};

// What a reading of the whole file finds: everything but the points of tracks and routes, and
// the byte layout the writer places its changes by.
struct TGpxDocument {
    TXmlLayout Root;
    std::string RootPrefix;
    TXmlLayout Metadata; // not Exists() when the root has no metadata child
    QString Name;
    QString Description;
    TDateTime Timestamp = 0;
    std::vector<TGpxPathElement> Tracks;
    std::vector<TGpxPathElement> Routes;
    std::vector<TGpxWptElement> WayPoints;
    TGpxFileStamp Stamp;
};

namespace GpxReader {
// The most a GPX file holds: a day's track at one point a second is some fifteen megabytes, and a
// geocache query of a thousand caches with their logs about as much. A larger file is not read,
// listed, copied or edited: the copy and the editor hold a file in memory.
constexpr int64_t MaxFileBytes = int64_t(256) * 1024 * 1024;

// What a file keeps in memory once read (its waypoints, tracks and routes with their texts, and
// the points of all of them, read later), estimated while it is read: at most this many times its
// size, and MinKeptBytes more. The texts of points are not seen then; each costs less than three
// times the bytes of its element, so all a file keeps stays below MaxKeptPerFileByte + 3 times its
// size and MinKeptBytes. A file's objects cost a few hundred bytes each however briefly the file
// writes them, so a file of nothing but empty elements would keep up to a hundred times its size;
// usual files keep two to six times theirs (bin/gpx_density_bench measures both). A file that
// would keep more is refused, as one larger than MaxFileBytes is, before it has kept it.
constexpr int64_t MaxKeptPerFileByte = 8;
// What any file may keep besides, so that a small file of a few elements is never refused.
constexpr int64_t MinKeptBytes = int64_t(1) << 20;

// Called with each wpt element in document order.
using TWayPointSink = std::function<void(TGpxWptElement&&)>;

// Reads the file's structure; false with the reason when it cannot be read, is larger than
// MaxFileBytes, would keep more than MaxKeptPerFileByte allows or is not well-formed. With a
// WayPoint sink the waypoints go there as they are read and Document.WayPoints stays empty.
[[nodiscard]] bool ReadDocument(const QString& FileName, TGpxDocument& Document, QString& ErrorReason,
                                const TWayPointSink& WayPoint = {});
// The same over bytes in memory (a file about to be written); the stamp stays empty.
[[nodiscard]] bool ReadDocument(const QByteArray& Bytes, TGpxDocument& Document, QString& ErrorReason);

// A path's points as the reader hands them over: each point with its fields read, and how its
// speed is given.
struct TPointSink {
    virtual ~TPointSink() = default;
    // Before the first point: how many points the element holds.
    virtual void Begin(int64_t PointCount) = 0;
    // A point has been read; Extensions tells whether it has an extensions child, Speed the speed
    // that child gives. Answers false to stop the reading.
    virtual bool Point(TWayPoint&& Point, bool Extensions, double Speed) = 0;
};

// Reads the points of the Ordinal-th trk (Track) or rte child of the root, from the byte range of
// Place when the file is still as Stamp says, else by finding the element again. False when the
// file cannot be read, the element is not there, the sink stopped, or the points with their texts
// would keep more than MaxKeptPerFileByte times the element's bytes.
[[nodiscard]] bool ReadPoints(const QString& FileName, const TGpxFileStamp& Stamp, const TGpxElementPlace& Place,
                              bool Track, TPointSink& Sink);
} // namespace GpxReader
