#pragma once
#include "device/base/ULocations.h"
#include "foundation/UGuiInterfaces.h"
#include "gpx/model/UDownloadImage.h"
#include "platform/DateTime.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TGeoPath;
class TGpxFile;
struct TGpxWptElement;

enum TCacheSize { csMicro, csSmall, csRegular, csLarge, csOther, csNotChosen };

// A waypoint of a file, or a point of a track or route. Points of a path are held by value in one
// vector that does not grow once published, so their addresses stay fixed (charts keep pointers).
class TWayPoint {
public:
    TWayPoint() = default;
    virtual ~TWayPoint() = default;
    TWayPoint(const TWayPoint&) = default;
    TWayPoint(TWayPoint&&) noexcept = default;
    TWayPoint& operator=(const TWayPoint&) = default;
    TWayPoint& operator=(TWayPoint&&) noexcept = default;

    // Takes one wpt element as the reader found it; false when it cannot be taken.
    virtual bool LoadFromGPX(const TGpxWptElement& WaypointNode);

    [[nodiscard]] const QString& Name() const { return FName; }
    void SetName(const QString& Value) { FName = Value; }
    [[nodiscard]] const QString& Description() const { return FDescription; }
    void SetDescription(const QString& Value) { FDescription = Value; }
    [[nodiscard]] double Latitude() const { return FLatitude; }
    void SetLatitude(double Value) { FLatitude = Value; }
    [[nodiscard]] double Longitude() const { return FLongitude; }
    void SetLongitude(double Value) { FLongitude = Value; }
    [[nodiscard]] double Elevation() const { return FElevation; } // metres
    void SetElevation(double Value) { FElevation = Value; }
    [[nodiscard]] double DistanceInKm() const { return FDistanceInKm; } // from the start of its path
    void SetDistanceInKm(double Value) { FDistanceInKm = Value; }
    [[nodiscard]] double VelocityInKmH() const { return FSpeedInKmH; }
    void SetVelocityInKmH(double Value) { FSpeedInKmH = Value; }
    [[nodiscard]] TDateTime Timestamp() const { return FTimestamp; }
    void SetTimestamp(TDateTime Value) { FTimestamp = Value; }
    // The path the point belongs to; nullptr for a waypoint of the file.
    [[nodiscard]] TGeoPath* Parent() const { return FParent; }
    void SetParent(TGeoPath* Value) { FParent = Value; }
    [[nodiscard]] const QString& WpSymbol() const { return FSymbol; }
    void SetWpSymbol(const QString& Value) { FSymbol = Value; }
    [[nodiscard]] const QString& WpType() const { return FType; }
    void SetWpType(const QString& Value) { FType = Value; }

private:
    QString FName;
    QString FDescription;
    double FLatitude = 0;
    double FLongitude = 0;
    double FElevation = 0;
    double FDistanceInKm = 0;
    double FSpeedInKmH = 0;
    TDateTime FTimestamp = 0;
    TGeoPath* FParent = nullptr;
    QString FSymbol;
    QString FType;
};

// A waypoint whose symbol is "Geocache", with the cache description of the "groundspeak" schema
// and the pictures its descriptions show.
class TGeocacheWayPoint : public TWayPoint {
public:
    bool LoadFromGPX(const TGpxWptElement& WaypointNode) override;

    [[nodiscard]] const QString& GroundspeakName() const { return FGroundspeakName; }
    [[nodiscard]] const QString& GroundspeakType() const { return FGroundspeakType; }
    [[nodiscard]] TCacheSize GroundspeakContainer() const { return FGroundspeakContainer; }
    [[nodiscard]] const QString& GroundspeakShortDescription() const { return FGroundspeakShortDescription; }
    [[nodiscard]] const QString& GroundspeakLongDescription() const { return FGroundspeakLongDescription; }
    [[nodiscard]] const QString& GroundspeakDifficulty() const { return FGroundspeakDifficulty; }
    [[nodiscard]] const QString& GroundspeakTerrain() const { return FGroundspeakTerrain; }
    [[nodiscard]] const std::vector<std::unique_ptr<TDownloadImage>>& GeocacheImages() const { return FGeocacheImages; }
    [[nodiscard]] std::vector<std::unique_ptr<TDownloadImage>>& GeocacheImages() { return FGeocacheImages; }
    [[nodiscard]] bool HasImages() const { return !FGeocacheImages.empty(); }

    // Appends a picture for each web reference to a supported picture in the HTML text.
    static void CollectImageReferences(const QString& Text, std::vector<std::unique_ptr<TDownloadImage>>* Images);
    // "Micro", "Small", "Regular", "Large", "Other" in any letter case; anything else is not chosen.
    [[nodiscard]] static TCacheSize ContainerFromText(const QString& Text);

private:
    QString FGroundspeakName;
    QString FGroundspeakType;
    TCacheSize FGroundspeakContainer = csMicro;
    QString FGroundspeakShortDescription;
    QString FGroundspeakLongDescription;
    QString FGroundspeakDifficulty;
    QString FGroundspeakTerrain;
    std::vector<std::unique_ptr<TDownloadImage>> FGeocacheImages;
};

// Where a path's element lies in its file, as the last reading of the whole file found it.
struct TGpxElementPlace {
    int Ordinal = -1;       // among the root's children of the same local name (trk or rte)
    int64_t Start = 0;      // byte offset of the start tag
    int64_t End = 0;        // byte offset after the end tag
    int64_t PointCount = 0; // trkpt of all trkseg children, or rtept children
};

// A track or a route: a named list of points with the statistics worked out while they are read.
class TGeoPath {
public:
    explicit TGeoPath(TGpxFile* Parent) : FParent(Parent) {}
    virtual ~TGeoPath() = default;
    TGeoPath(const TGeoPath&) = delete;
    TGeoPath& operator=(const TGeoPath&) = delete;

    // Duration in days at the speed of profile 0 (walking) or 1 (cycling); 0 for any other.
    [[nodiscard]] virtual TDateTime EstimateDuration(uint8_t Profile) const;
    // Kilometres from A to B; 0 when either is missing.
    [[nodiscard]] virtual double DistanceBetween(const TWayPoint* A, const TWayPoint* B) const;
    [[nodiscard]] virtual TDateTime CalculateDuration(uint8_t Profile) const;
    [[nodiscard]] virtual double CalculateLength() const { return FLengthInKm; }
    [[nodiscard]] virtual double GetTotalAscent() const { return FTotalAscent; }
    [[nodiscard]] virtual double GetTotalDescent() const { return FTotalDescent; }
    // Reads the points (progress may be nullptr); false on failure or when the sink aborts. Never
    // raises. Points and statistics appear together, PointsLoaded last; an unfinished reading
    // leaves them as they were. Call it only on a path whose points nobody reads yet.
    virtual bool LoadWayPointData(IProgress* Progress) = 0;
    // Writes Name and Description into the path's element of the file; false when that fails,
    // the file then being as it was.
    virtual bool UpdateGpxFile();

    [[nodiscard]] const QString& Name() const { return FName; }
    void SetName(const QString& Value) { FName = Value; }
    [[nodiscard]] const QString& Description() const { return FDescription; }
    void SetDescription(const QString& Value) { FDescription = Value; }
    [[nodiscard]] TGpxFile* Parent() const { return FParent; }
    // Read only once PointsLoaded answers true.
    [[nodiscard]] const std::vector<TWayPoint>& Points() const { return FPoints; }
    [[nodiscard]] bool PointsLoaded() const { return FPointsLoaded.load(std::memory_order_acquire); }
    [[nodiscard]] double SpeedPedestrian() const { return FSpeedPedestrian; }
    void SetSpeedPedestrian(double Value) { FSpeedPedestrian = Value; }
    [[nodiscard]] double SpeedCyclist() const { return FSpeedCyclist; }
    void SetSpeedCyclist(double Value) { FSpeedCyclist = Value; }
    [[nodiscard]] double BBLaditudeSW() const { return FBBLaditudeSW; }
    [[nodiscard]] double BBLongitudeSW() const { return FBBLongitudeSW; }
    [[nodiscard]] double BBLaditudeNE() const { return FBBLaditudeNE; }
    [[nodiscard]] double BBLongitudeNE() const { return FBBLongitudeNE; }
    [[nodiscard]] bool HasElevations() const { return PointsLoaded() && FHasElevations; }
    [[nodiscard]] bool HasVelocities() const { return PointsLoaded() && FHasVelocities; }

    // Where the element was when the file was read; the reader keeps it.
    [[nodiscard]] const TGpxElementPlace& Place() const { return FPlace; }
    void SetPlace(const TGpxElementPlace& Value) { FPlace = Value; }
    // Ascent and descent in metres over points in order, by 90 m buckets of their mean elevation.
    static void CalculateAscentDescent(const std::vector<TWayPoint>& Points, double& Ascent, double& Descent);

protected:
    // The statistics of one reading, worked out on the side and published with the points.
    struct TStatistics {
        double BBLaditudeSW = 90;
        double BBLongitudeSW = 180;
        double BBLaditudeNE = -90;
        double BBLongitudeNE = -180;
        double LengthInKm = 0;
        TDateTime DurationCycling = 0;
        TDateTime DurationWalking = 0;
        double TotalAscent = 0;
        double TotalDescent = 0;
        TDateTime NeededTime = 0;
        bool HasElevations = false;
        bool HasVelocities = false;
    };
    // How the speed of a track point is given: by its extensions or, without them, by time.
    enum class TSpeedSource { Time, Extensions };
    // Reads the points of the path's element; Track decides the speed rule and flags.
    bool ReadPoints(bool Track, IProgress* Progress);
    // Adds one point to the running statistics (bounding box, length, distance, speed, flags).
    void AddPoint(TStatistics& Stats, TWayPoint& Point, const TWayPoint* Previous, bool Track, TSpeedSource Source,
                  double ExtensionSpeed) const;
    // Ascent, descent and durations from the finished points; the needed time for a track.
    void FinishStatistics(TStatistics& Stats, const std::vector<TWayPoint>& Points, bool Track) const;
    void Publish(std::vector<TWayPoint>&& Points, const TStatistics& Stats);
    virtual const char* ElementName() const = 0;

    QString FName;
    QString FDescription;
    TGpxFile* FParent;
    std::vector<TWayPoint> FPoints;
    std::atomic<bool> FPointsLoaded{false};
    double FBBLaditudeSW = 90;
    double FBBLongitudeSW = 180;
    double FBBLaditudeNE = -90;
    double FBBLongitudeNE = -180;
    double FLengthInKm = 0;
    TDateTime FDurationCycling = 0;
    TDateTime FDurationWalking = 0;
    double FTotalAscent = 0;
    double FTotalDescent = 0;
    double FSpeedPedestrian = 0;
    double FSpeedCyclist = 0;
    bool FHasElevations = false;
    bool FHasVelocities = false;
    TDateTime FNeededTime = 0;
    TGpxElementPlace FPlace;
};

class TTrack : public TGeoPath {
public:
    using TGeoPath::TGeoPath;
    bool LoadWayPointData(IProgress* Progress) override;
    // Time of the last point minus that of the first, in days.
    [[nodiscard]] TDateTime NeededTime() const { return FNeededTime; }

protected:
    const char* ElementName() const override { return "trk"; }
};

class TRoute : public TGeoPath {
public:
    using TGeoPath::TGeoPath;
    bool LoadWayPointData(IProgress* Progress) override;

protected:
    const char* ElementName() const override { return "rte"; }
};

// How a file was found when it was last read whole: what its paths' places refer to.
struct TGpxFileStamp {
    int64_t Size = -1;
    int64_t ModifiedMs = 0; // last-write time, milliseconds since the epoch
    int64_t RootStart = 0;  // the prologue (declaration, DOCTYPE) ends where the root starts
    std::string Encoding;   // as the reader read it: "UTF-8", "UTF-16LE", "ISO-8859-1", ...
};

// One GPX file: its metadata, tracks, routes, waypoints and geocaches. Opening reads all but the
// points of tracks and routes, which each path reads later on its own.
class TGpxFile {
public:
    TGpxFile();
    virtual ~TGpxFile();
    TGpxFile(const TGpxFile&) = delete;
    TGpxFile& operator=(const TGpxFile&) = delete;

    // False when the file cannot be read or is not well-formed; the object is then unchanged but
    // for LoadErrorCode and LoadErrorReason.
    virtual bool LoadFromGpxFile(const QString& Filename);
    // Writes Name and Description into the metadata; false when that fails, the file then being
    // as it was.
    bool UpdateGpxFile();
    // Pictures over all geocaches, at most MaxImagesPerGeocache each (-1: no cap).
    [[nodiscard]] int CountGeocacheImages(int MaxImagesPerGeocache) const;
    [[nodiscard]] bool HasGeocacheImages() const { return CountGeocacheImages(-1) > 0; }

    // Why the last LoadFromGpxFile failed: the XML helper's status and reason for the file (what
    // an import reports), or 13 with the streaming reader's reason where the helper reads a file
    // the reader refuses; 0 and empty after a success.
    [[nodiscard]] int LoadErrorCode() const { return FLoadErrorCode; }
    [[nodiscard]] const QString& LoadErrorReason() const { return FLoadErrorReason; }

    [[nodiscard]] const QString& Name() const { return FName; }
    void SetName(const QString& Value) { FName = Value; }
    [[nodiscard]] const QString& Description() const { return FDescription; }
    void SetDescription(const QString& Value) { FDescription = Value; }
    [[nodiscard]] TDateTime Timestamp() const { return FTimestamp; }
    [[nodiscard]] const QString& FilePath() const { return FFilePath; }
    [[nodiscard]] TDateTime Date() const { return FDate; }
    void SetDate(TDateTime Value) { FDate = Value; }
    [[nodiscard]] int64_t Size() const { return FSize; }
    void SetSize(int64_t Value) { FSize = Value; }
    [[nodiscard]] const std::vector<std::unique_ptr<TTrack>>& Tracks() const { return FTracks; }
    [[nodiscard]] std::vector<std::unique_ptr<TTrack>>& Tracks() { return FTracks; }
    [[nodiscard]] const std::vector<std::unique_ptr<TRoute>>& Routes() const { return FRoutes; }
    [[nodiscard]] std::vector<std::unique_ptr<TRoute>>& Routes() { return FRoutes; }
    [[nodiscard]] const std::vector<std::unique_ptr<TWayPoint>>& WayPoints() const { return FWayPoints; }
    [[nodiscard]] std::vector<std::unique_ptr<TWayPoint>>& WayPoints() { return FWayPoints; }
    // Only TGeocacheWayPoint objects.
    [[nodiscard]] const std::vector<std::unique_ptr<TWayPoint>>& Geocaches() const { return FGeocaches; }
    [[nodiscard]] std::vector<std::unique_ptr<TWayPoint>>& Geocaches() { return FGeocaches; }
    [[nodiscard]] TAvailableOn Location() const { return FLocation; }
    void SetLocation(TAvailableOn Value) { FLocation = Value; }
    [[nodiscard]] bool WayPointsLoaded() const { return FWayPointsLoaded; }
    void SetWayPointsLoaded(bool Value) { FWayPointsLoaded = Value; }
    [[nodiscard]] bool WayPointsLoading() const { return FWayPointsLoading; }
    void SetWayPointsLoading(bool Value) { FWayPointsLoading = Value; }

    // The file as it was read; the paths read their points against it.
    [[nodiscard]] const TGpxFileStamp& Stamp() const { return FStamp; }

private:
    QString FName;
    QString FDescription;
    QString FFilePath;
    TDateTime FDate = 0;
    TDateTime FTimestamp = 0;
    int64_t FSize = 0;
    std::vector<std::unique_ptr<TTrack>> FTracks;
    std::vector<std::unique_ptr<TRoute>> FRoutes;
    std::vector<std::unique_ptr<TWayPoint>> FWayPoints;
    std::vector<std::unique_ptr<TWayPoint>> FGeocaches;
    bool FWayPointsLoaded = false;
    bool FWayPointsLoading = false;
    TAvailableOn FLocation = aoPC;
    TGpxFileStamp FStamp;
    int FLoadErrorCode = 0;
    QString FLoadErrorReason;
};

// Equalities of the lists: 0 for equal, -1 otherwise; they define no order.
struct TGpxFileComparer {
    // Equal when the upper-cased file paths are.
    [[nodiscard]] static int Compare(const TGpxFile* A, const TGpxFile* B);
};
struct TTrackComparer {
    // Equal when the upper-cased paths of their files are.
    [[nodiscard]] static int Compare(const TTrack* A, const TTrack* B);
};
struct TWayPointComparer {
    // Equal when latitude and longitude are exactly equal.
    [[nodiscard]] static int Compare(const TWayPoint* A, const TWayPoint* B);
};
