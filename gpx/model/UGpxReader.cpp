/*
 * Reads GPX files in two streaming passes over the XML. The document pass (TDocumentHandler) walks
 * the whole file once. It keeps the metadata, the waypoints, and for each trk or rte its name,
 * description, byte range and point count. Each kept item is charged an estimated memory cost
 * against a budget that grows with the file size, and the scan stops once the budget is passed.
 * The point pass (TPointHandler) scans one path's byte range, with the prologue, and hands every
 * trkpt or rtept to a sink. ReadPoints compares the file's size and write time with the stamp of
 * the document pass; on a change it reads the document again and finds the element by its ordinal.
 */
#include "gpx/model/UGpxReader.h"

#include "foundation/UXMLHelper.h"
#include "gpx/model/UGpxStatistics.h"
#include "platform/USaturating.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace {
// The elements the readers follow, by where they stand.
enum TKind {
    kOther,
    kRoot,
    kMetadata,
    kMetaName,
    kMetaDesc,
    kMetaTime,
    // kPath serves both trk and rte; FInTrack in the document pass and FTrack in the point pass
    // tell which one it is.
    kPath,
    kPathName,
    kPathDesc,
    kPathCmt,
    kSegment,
    kWpt,
    kWptSym,
    kWptType,
    kWptName,
    kWptDesc,
    kWptEle,
    kWptTime,
    kCache,
    kCacheName,
    kCacheShort,
    kCacheLong,
    kCacheType,
    kCacheDifficulty,
    kCacheTerrain,
    kCacheContainer,
    // kPoint and the kinds after it are used only by TPointHandler; the document pass counts
    // points without following them.
    kPoint,
    kPointName,
    kPointDesc,
    kPointEle,
    kPointTime,
    kExtensions,
    kKelo,
    kKeloVel,
    kVelocity,
};

// Exact, case-sensitive comparison of the whole local name, so "Name" does not match "name".
bool is(std::string_view name, const char* wanted) {
    return name.size() == std::strlen(wanted) && std::memcmp(name.data(), wanted, name.size()) == 0;
}

// The first child of a local name: marks it seen in the parent, answers whether it is the first.
bool firstOf(TXmlFrame& parent, int bit) {
    // The shift needs bit below 32; the callers here use bits 0 to 6. Once a bit is set, a later
    // child of the same name is not followed, so the first one wins.
    const uint32_t mask = 1u << bit;
    if (parent.Seen & mask)
        return false;
    parent.Seen |= mask;
    return true;
}

// The value of a plain-named attribute written in the tag; nullptr when it is not there.
const char* attribute(const char** atts, int count, const char* name) {
    // Atts holds name and value pairs. The test i + 1 < count skips a trailing unpaired entry. A
    // name is compared whole, so a prefixed attribute such as x:lat does not match "lat".
    for (int i = 0; i + 1 < count; i += 2)
        if (std::strcmp(atts[i], name) == 0)
            return atts[i + 1];
    return nullptr;
}

double attributeNumber(const char** atts, int count, const char* name) {
    const char* value = attribute(atts, count, name);
    // A missing lat or lon reads as 0, so such a point is placed at 0,0 and not dropped.
    return value ? TXMLHelper::TextAsDouble(value) : 0.0;
}

QString text(const std::string& utf8) {
    return utf8.empty() ? QString() : QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

TGpxFileStamp stampOf(const QString& fileName) {
    const QFileInfo info(fileName);
    TGpxFileStamp stamp;
    // -1 for a missing file, which differs from the size of any file that exists.
    stamp.Size = info.exists() ? info.size() : -1;
    stamp.ModifiedMs = info.lastModified().toMSecsSinceEpoch();
    return stamp;
}

// Estimates of what the program keeps of an element, for the budget of a file (an upper bound on
// this platform's containers): the heap's own cost of an allocation and a vector's slot, which may
// have doubled.
constexpr int64_t AllocationCost = 16 + 2 * int64_t(sizeof(void*));
// A text as a QString: two bytes a UTF-8 byte at most, its header and its allocation; kept twice
// at worst (as read, and trimmed by its owner). An empty text allocates nothing.
int64_t textCost(size_t utf8Bytes) {
    // Example: with 8-byte pointers AllocationCost is 32, so a 10-byte text costs 2 * (20 + 16 +
    // 32) = 136 bytes.
    return utf8Bytes == 0 ? 0 : 2 * (2 * int64_t(utf8Bytes) + 16 + AllocationCost);
}
// A track or route and the header the document holds of it.
constexpr int64_t PathCost =
    int64_t(std::max(sizeof(TTrack), sizeof(TRoute)) + 2 * sizeof(TGpxPathElement)) + AllocationCost;
// A point of a track or route, held by value in a vector reserved to the count. Its name and desc
// are not seen while the document is read; they cost at most some three times their bytes (the
// tags of a text alone take thirteen), so the budget's multiple covers them.
constexpr int64_t PointCost = sizeof(TWayPoint);
// A waypoint is charged at the larger TGeocacheWayPoint size only when its symbol says Geocache.
int64_t wayPointCost(bool geocache) {
    return int64_t(geocache ? sizeof(TGeocacheWayPoint) : sizeof(TWayPoint)) + AllocationCost;
}

bool openForReading(QFile& file, QString& errorReason) {
    if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return true;
    // ReadDocument returns this reason to its caller; ReadPoints drops it.
    errorReason = file.errorString();
    return false;
}

// The whole file: metadata, path headers with their point counts, waypoints and the layout.
class TDocumentHandler : public TXmlScanner::IHandler {
public:
    // Budget: the most the file may keep (see GpxReader::MaxKeptPerFileByte).
    TDocumentHandler(TGpxDocument& Document, const GpxReader::TWayPointSink& WayPoint, int64_t Budget)
        : FDocument(Document), FWayPointSink(WayPoint), FBudget(Budget) {}
    // Must be set before the scan: Keep stops the walk through this pointer, which is null until
    // then.
    void SetScanner(TXmlScanner* Scanner) { FScanner = Scanner; }
    // The walk was stopped because the file would keep more than its budget.
    [[nodiscard]] bool OverBudget() const { return FOverBudget; }

    bool StartElement(std::string_view Local, std::string_view Prefix, const char** Atts, int AttCount,
                      TXmlFrame& Frame, TXmlFrame* Parent) override {
        // The root is followed whatever its name. Its Layout points at the document's Root, in the
        // same way as a path's Layout receives that path's range.
        if (!Parent) {
            Frame.Kind = kRoot;
            Frame.Layout = &FDocument.Root;
            FDocument.RootPrefix = std::string(Prefix);
            return true;
        }
        // Which children are followed depends only on the parent's kind; every branch returns
        // false for an element it does not follow.
        switch (Parent->Kind) {
        case kRoot:
            return RootChild(Local, Atts, AttCount, Frame, *Parent);
        case kMetadata:
            // The metadata and each path share FName and FDescription. Each text is converted at
            // its own end tag, before the next element of that name can overwrite it.
            if (is(Local, "name") && firstOf(*Parent, 0))
                return Take(Frame, kMetaName, &FName, glcName);
            if (is(Local, "desc") && firstOf(*Parent, 1))
                return Take(Frame, kMetaDesc, &FDescription, glcDesc);
            if (is(Local, "time") && firstOf(*Parent, 2))
                return Take(Frame, kMetaTime, &FTime, -1);
            return false;
        case kPath:
            if (is(Local, "name") && firstOf(*Parent, 0))
                return Take(Frame, kPathName, &FName, glcName);
            if (is(Local, "desc") && firstOf(*Parent, 1))
                return Take(Frame, kPathDesc, &FDescription, glcDesc);
            // cmt gets a slot but no text string, so nothing of its text is kept here.
            if (is(Local, "cmt") && firstOf(*Parent, 2))
                return Take(Frame, kPathCmt, nullptr, glcCmt);
            if (FInTrack && is(Local, "trkseg"))
                return Take(Frame, kSegment, nullptr, -1);
            // An rtept is counted and charged but not followed; only the point pass reads its
            // coordinates and children.
            if (!FInTrack && is(Local, "rtept"))
                AddPoint();
            return false;
        case kSegment:
            if (is(Local, "trkpt"))
                AddPoint();
            return false;
        case kWpt:
            return WptChild(Local, Prefix, Frame, *Parent);
        case kCache:
            return CacheChild(Local, Frame, *Parent);
        default:
            return false;
        }
    }

    // A text is charged at its end tag, when its length is known. A time or an elevation is not
    // charged, because it becomes a number.
    void EndElement(TXmlFrame& Frame, TXmlFrame*) override {
        // Times and elevations become numbers; every other text read is kept as a text.
        if (Frame.Text && Frame.Kind != kMetaTime && Frame.Kind != kWptEle && Frame.Kind != kWptTime)
            Keep(textCost(Frame.Text->size()));
        switch (Frame.Kind) {
        case kMetaName:
            FDocument.Name = text(FName);
            break;
        case kMetaDesc:
            FDocument.Description = text(FDescription);
            break;
        case kMetaTime:
            FDocument.Timestamp = TXMLHelper::TextAsDateTime(FTime);
            break;
        case kPathName:
            FPath->Name = text(FName);
            break;
        case kPathDesc:
            FPath->Description = text(FDescription);
            break;
        // At the path's end tag its recorded byte range becomes its Place, which the point pass
        // later scans. FPath is cleared because the element is finished.
        case kPath:
            FPath->Place.Start = FPath->Layout.Start;
            FPath->Place.End = FPath->Layout.End;
            FPath = nullptr;
            break;
        // All waypoint and cache children share FText; each is converted at its own end tag.
        case kWptSym:
            FWpt.Symbol = text(FText);
            break;
        case kWptType:
            FWpt.Type = text(FText);
            break;
        case kWptName:
            FWpt.Name = text(FText);
            break;
        case kWptDesc:
            FWpt.Description = text(FText);
            break;
        case kWptEle:
            FWpt.Elevation = TXMLHelper::TextAsDouble(FText);
            break;
        case kWptTime:
            FWpt.Time = TXMLHelper::TextAsDateTime(FText);
            break;
        case kCacheName:
            FWpt.CacheName = text(FText);
            break;
        case kCacheShort:
            FWpt.CacheShortDescription = text(FText);
            break;
        case kCacheLong:
            FWpt.CacheLongDescription = text(FText);
            break;
        case kCacheType:
            FWpt.CacheType = text(FText);
            break;
        case kCacheDifficulty:
            FWpt.CacheDifficulty = text(FText);
            break;
        case kCacheTerrain:
            FWpt.CacheTerrain = text(FText);
            break;
        case kCacheContainer:
            FWpt.CacheContainer = text(FText);
            break;
        // The Geocache test is exact and case-sensitive. With a sink, each waypoint is handed over
        // when it ends and the document keeps none; without one, it is added to WayPoints.
        case kWpt:
            Keep(wayPointCost(FWpt.Symbol == QLatin1String("Geocache")));
            if (FWayPointSink)
                FWayPointSink(std::move(FWpt));
            else
                FDocument.WayPoints.push_back(std::move(FWpt));
            break;
        default:
            break;
        }
    }

private:
    // Counts what the file keeps; past the budget the walk ends.
    void Keep(int64_t Bytes) {
        // SaturatingAdd keeps the total from wrapping. The scanner is stopped only the first time
        // the total passes the budget.
        FKept = SaturatingAdd(FKept, Bytes);
        if (FKept > FBudget && !FOverBudget) {
            FOverBudget = true;
            FScanner->Stop();
        }
    }
    void AddPoint() {
        // This count becomes Place.PointCount, which the point pass hands to the sink's Begin.
        ++FPath->Place.PointCount;
        Keep(PointCost);
    }

    // Always answers true, so that callers can return its result directly.
    static bool Take(TXmlFrame& Frame, int Kind, std::string* Text, int Slot) {
        Frame.Kind = Kind;
        Frame.Text = Text;
        Frame.Slot = Slot;
        return true;
    }

    bool RootChild(std::string_view Local, const char** Atts, int AttCount, TXmlFrame& Frame, TXmlFrame& Root) {
        // A second metadata element is not followed at all.
        if (is(Local, "metadata")) {
            if (!firstOf(Root, 0))
                return false;
            Frame.Kind = kMetadata;
            Frame.Layout = &FDocument.Metadata;
            return true;
        }
        const bool track = is(Local, "trk");
        if (track || is(Local, "rte")) {
            std::vector<TGpxPathElement>& paths = track ? FDocument.Tracks : FDocument.Routes;
            // emplace_back may move earlier paths. FPath still holds because it points only at the
            // last one, and only while that path is open; paths are root children, so they never
            // nest.
            FPath = &paths.emplace_back();
            Keep(PathCost);
            // The ordinal is the index among elements of the same name: the third trk gets 2,
            // whatever rte elements stand between.
            FPath->Place.Ordinal = static_cast<int>(paths.size()) - 1;
            FInTrack = track;
            Frame.Kind = kPath;
            Frame.Layout = &FPath->Layout;
            return true;
        }
        if (is(Local, "wpt")) {
            // FWpt is reset so that nothing of the previous waypoint carries over.
            FWpt = TGpxWptElement();
            FWpt.Latitude = attributeNumber(Atts, AttCount, "lat");
            FWpt.Longitude = attributeNumber(Atts, AttCount, "lon");
            Frame.Kind = kWpt;
            return true;
        }
        return false;
    }

    bool WptChild(std::string_view Local, std::string_view Prefix, TXmlFrame& Frame, TXmlFrame& Wpt) {
        // A field's index in this table is its Seen bit, so only the first of each field is taken.
        // A repeated field returns false and is not followed. cache uses bit 6, after them.
        static const std::pair<const char*, int> fields[] = {{"sym", kWptSym},   {"type", kWptType},
                                                             {"name", kWptName}, {"desc", kWptDesc},
                                                             {"ele", kWptEle},   {"time", kWptTime}};
        for (int i = 0; i < 6; ++i)
            if (is(Local, fields[i].first))
                return firstOf(Wpt, i) && Take(Frame, fields[i].second, &FText, -1);
        if (is(Local, "cache") && firstOf(Wpt, 6)) {
            FWpt.HasCache = true;
            // The cache element's prefix is kept with the waypoint and charged like a text.
            FWpt.CachePrefix = QString::fromUtf8(Prefix.data(), static_cast<qsizetype>(Prefix.size()));
            Keep(textCost(Prefix.size()));
            Frame.Kind = kCache;
            return true;
        }
        return false;
    }

    bool CacheChild(std::string_view Local, TXmlFrame& Frame, TXmlFrame& Cache) {
        // These bits 0 to 6 live in the cache frame's own mask, apart from the waypoint's mask.
        static const std::pair<const char*, int> fields[] = {
            {"name", kCacheName},          {"short_description", kCacheShort}, {"long_description", kCacheLong},
            {"type", kCacheType},          {"difficulty", kCacheDifficulty},   {"terrain", kCacheTerrain},
            {"container", kCacheContainer}};
        for (int i = 0; i < 7; ++i)
            if (is(Local, fields[i].first))
                return firstOf(Cache, i) && Take(Frame, fields[i].second, &FText, -1);
        return false;
    }

    TGpxDocument& FDocument;
    const GpxReader::TWayPointSink& FWayPointSink;
    TXmlScanner* FScanner = nullptr;
    const int64_t FBudget;
    int64_t FKept = 0;
    bool FOverBudget = false;
    TGpxPathElement* FPath = nullptr;
    bool FInTrack = false;
    TGpxWptElement FWpt;
    std::string FName;
    std::string FDescription;
    std::string FTime;
    std::string FText;
};

// The points of one path element, read alone as the root of its byte range.
class TPointHandler : public TXmlScanner::IHandler {
public:
    TPointHandler(GpxReader::TPointSink& Sink, bool Track) : FSink(Sink), FTrack(Track) {}
    void SetScanner(TXmlScanner* Scanner) { FScanner = Scanner; }

    [[nodiscard]] bool Found() const { return FFound; }

    bool StartElement(std::string_view Local, std::string_view, const char** Atts, int AttCount, TXmlFrame& Frame,
                      TXmlFrame* Parent) override {
        // Only the local name of the range's root is checked; its prefix is not.
        const char* path = FTrack ? "trk" : "rte";
        if (!Parent) {
            // Another element stands there now: the file changed unnoticed.
            if (!is(Local, path)) {
                FScanner->Stop();
                return false;
            }
            FFound = true;
            Frame.Kind = kPath;
            return true;
        }
        switch (Parent->Kind) {
        case kPath:
            if (FTrack && is(Local, "trkseg")) {
                Frame.Kind = kSegment;
                return true;
            }
            if (!FTrack && is(Local, "rtept"))
                return Point(Atts, AttCount, Frame);
            return false;
        case kSegment:
            return is(Local, "trkpt") && Point(Atts, AttCount, Frame);
        case kPoint:
            // Each child of a point is taken only at its first occurrence; a later one is ignored.
            if (is(Local, "name") && firstOf(*Parent, 0))
                return Take(Frame, kPointName, &FName);
            if (is(Local, "desc") && firstOf(*Parent, 1))
                return Take(Frame, kPointDesc, &FDesc);
            if (is(Local, "ele") && firstOf(*Parent, 2))
                return Take(Frame, kPointEle, &FEle);
            if (is(Local, "time") && firstOf(*Parent, 3))
                return Take(Frame, kPointTime, &FTime);
            // Extensions are followed only in tracks. An extensions element alone, even an empty
            // one, makes the speed source Extensions, with speed 0 when no velocity is given.
            if (FTrack && is(Local, "extensions") && firstOf(*Parent, 4)) {
                FExtensions = true;
                return Take(Frame, kExtensions, nullptr);
            }
            return false;
        case kExtensions:
            // When a point has both KeloTPExt vel and velocity, the conversion below takes vel
            // through ConvertMsToKmh and ignores velocity.
            if (is(Local, "KeloTPExt") && firstOf(*Parent, 0)) {
                FKelo = true;
                return Take(Frame, kKelo, nullptr);
            }
            if (is(Local, "velocity") && firstOf(*Parent, 1)) {
                FHasVelocity = true;
                return Take(Frame, kVelocity, &FVelocity);
            }
            return false;
        case kKelo:
            return is(Local, "vel") && firstOf(*Parent, 0) && Take(Frame, kKeloVel, &FVel);
        default:
            return false;
        }
    }

    // A point is built only at its own end tag, when its children's texts are all in the handler's
    // strings. An empty name or desc leaves the point's text unset.
    void EndElement(TXmlFrame& Frame, TXmlFrame*) override {
        if (Frame.Kind != kPoint)
            return;
        TWayPoint point;
        point.SetLatitude(FLatitude);
        point.SetLongitude(FLongitude);
        if (!FName.empty())
            point.SetName(text(FName));
        if (!FDesc.empty())
            point.SetDescription(text(FDesc));
        point.SetElevation(TXMLHelper::TextAsDouble(FEle));
        point.SetTimestamp(TXMLHelper::TextAsDateTime(FTime));
        double speed = 0;
        if (FKelo)
            speed = GpxStatistics::ConvertMsToKmh(-1, TXMLHelper::TextAsDouble(FVel));
        else if (FHasVelocity)
            speed = TXMLHelper::TextAsDouble(FVelocity);
        // When the sink answers false, for example after a progress abort, the scan stops.
        if (!FSink.Point(std::move(point), FExtensions, speed))
            FScanner->Stop();
    }

private:
    static bool Take(TXmlFrame& Frame, int Kind, std::string* Text) {
        Frame.Kind = Kind;
        Frame.Text = Text;
        return true;
    }

    // Each point starts from cleared strings and flags, so nothing of the previous point leaks
    // into it.
    bool Point(const char** Atts, int AttCount, TXmlFrame& Frame) {
        FLatitude = attributeNumber(Atts, AttCount, "lat");
        FLongitude = attributeNumber(Atts, AttCount, "lon");
        // Children that are missing read as empty.
        FName.clear();
        FDesc.clear();
        FEle.clear();
        FTime.clear();
        FVel.clear();
        FVelocity.clear();
        FExtensions = FKelo = FHasVelocity = false;
        Frame.Kind = kPoint;
        return true;
    }

    TXmlScanner* FScanner = nullptr;
    GpxReader::TPointSink& FSink;
    bool FTrack;
    bool FFound = false;
    double FLatitude = 0;
    double FLongitude = 0;
    std::string FName;
    std::string FDesc;
    std::string FEle;
    std::string FTime;
    std::string FVel;
    std::string FVelocity;
    bool FExtensions = false;
    bool FKelo = false;
    bool FHasVelocity = false;
};
} // namespace

namespace {
bool readDocument(QIODevice& file, TGpxDocument& Document, QString& ErrorReason,
                  const GpxReader::TWayPointSink& WayPoint) {
    // The size of a file read is bounded before (or that of bytes in memory): no overflow here.
    const int64_t budget = GpxReader::MinKeptBytes + GpxReader::MaxKeptPerFileByte * std::max<int64_t>(file.size(), 0);
    TDocumentHandler handler(Document, WayPoint, budget);
    TXmlScanner scanner(handler);
    handler.SetScanner(&scanner);
    // A failed scan is reported as over budget only when Keep stopped it; otherwise the scanner's
    // own reason is passed on.
    if (!scanner.ScanFile(file)) {
        ErrorReason = handler.OverBudget()
                          ? QStringLiteral("The file holds more elements than its size allows (more than %1 bytes "
                                           "of memory for a file of %2 bytes)")
                                .arg(budget)
                                .arg(file.size())
                          : scanner.ErrorReason();
        return false;
    }
    // RootStart and Encoding are recorded only after a complete scan; the point pass needs both to
    // read a path's range alone.
    Document.Stamp.RootStart = scanner.RootStart();
    Document.Stamp.Encoding = scanner.Encoding();
    return true;
}
} // namespace

bool GpxReader::ReadDocument(const QString& FileName, TGpxDocument& Document, QString& ErrorReason,
                             const TWayPointSink& WayPoint) {
    // The document is reset so that nothing of an earlier read survives. The stamp is taken before
    // the read, so a change to the file after that moment shows later as a mismatch.
    Document = TGpxDocument();
    Document.Stamp = stampOf(FileName);
    QFile file(FileName);
    if (!openForReading(file, ErrorReason))
        return false;
    // Refused by the size the opened file tells, before anything is read.
    if (file.size() > MaxFileBytes) {
        ErrorReason = QStringLiteral("The file is larger than %1 bytes").arg(MaxFileBytes);
        return false;
    }
    return readDocument(file, Document, ErrorReason, WayPoint);
}

// Bytes in memory get no size check and no stamp, so the caller bounds their size. With no sink,
// the waypoints stay in the document.
bool GpxReader::ReadDocument(const QByteArray& Bytes, TGpxDocument& Document, QString& ErrorReason) {
    Document = TGpxDocument();
    QBuffer buffer;
    buffer.setData(Bytes);
    return buffer.open(QIODevice::ReadOnly) && readDocument(buffer, Document, ErrorReason, {});
}

bool GpxReader::ReadPoints(const QString& FileName, const TGpxFileStamp& Stamp, const TGpxElementPlace& Place,
                           bool Track, TPointSink& Sink) {
    // These are working copies: a place found again is used for this read only and is not stored
    // back into the path.
    TGpxFileStamp stamp = Stamp;
    TGpxElementPlace place = Place;
    const TGpxFileStamp now = stampOf(FileName);
    // Size and write time are the only test of change. A change that keeps both shows only when
    // another element stands at the start of the range, which TPointHandler then refuses.
    if (now.Size != stamp.Size || now.ModifiedMs != stamp.ModifiedMs) {
        // The file changed since it was read: its element is found again by its ordinal.
        TGpxDocument document;
        QString reason;
        // The whole file is read again without a sink; any failure, the budget included, ends the
        // point read.
        if (!ReadDocument(FileName, document, reason))
            return false;
        const std::vector<TGpxPathElement>& paths = Track ? document.Tracks : document.Routes;
        // An ordinal at or past the new count means the path is no longer in the file.
        if (place.Ordinal < 0 || place.Ordinal >= static_cast<int>(paths.size()))
            return false;
        place = paths[static_cast<size_t>(place.Ordinal)].Place;
        stamp = document.Stamp;
    }
    QFile file(FileName);
    QString reason;
    if (!openForReading(file, reason))
        return false;
    // The sink gets the counted number of points before the first point arrives, so it can reserve
    // space once.
    Sink.Begin(place.PointCount);
    TPointHandler handler(Sink, Track);
    TXmlScanner scanner(handler);
    handler.SetScanner(&scanner);
    // The prologue comes along: the element is read in the file's encoding and under its DOCTYPE.
    return scanner.ScanRange(file, stamp.RootStart, place.Start, place.End) && handler.Found();
}
