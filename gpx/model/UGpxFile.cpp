/*
 * Loads a GPX file into waypoints, geocaches, tracks and routes, and answers questions about them.
 * LoadFromGpxFile receives each waypoint from GpxReader and builds a TWayPoint, or a
 * TGeocacheWayPoint when the symbol is "Geocache". A geocache also collects picture references
 * from its descriptions. The point lists are filled only after the whole document was read, so a
 * failed read adds none. Picture counting and the comparers then work on the loaded data.
 */
#include "gpx/model/UGpxFile.h"

#include "foundation/UInternetInterface.h"
#include "gpx/model/UGpxReader.h"
#include "gpx/model/UHTMLParsing.h"
#include "gpx/model/UImageConverter.h"
#include "platform/WinErrors.h"

#include <QFileInfo>

namespace {
// Tracks or routes with their headers; their points are read later.
template <typename T>
void addPaths(const std::vector<TGpxPathElement>& elements, std::vector<std::unique_ptr<T>>& paths, TGpxFile* file) {
    for (const TGpxPathElement& element : elements) {
        auto path = std::make_unique<T>(file);
        path->SetName(element.Name.trimmed());
        path->SetDescription(element.Description.trimmed());
        path->SetPlace(element.Place);
        paths.push_back(std::move(path));
    }
}

// Returns 0 for equal and -1 otherwise, never a positive value, so it is an equality test and not
// an ordering. Two nulls are equal, and one null is unequal.
template <typename T> int equalUpper(const T* A, const T* B, QString (*path)(const T*)) {
    if (!A || !B)
        return A == B ? 0 : -1;
    return path(A).toUpper() == path(B).toUpper() ? 0 : -1;
}
} // namespace

bool TWayPoint::LoadFromGPX(const TGpxWptElement& WaypointNode) {
    FSymbol = WaypointNode.Symbol;
    FType = WaypointNode.Type;
    FName = WaypointNode.Name;
    FDescription = WaypointNode.Description;
    FLatitude = WaypointNode.Latitude;
    FLongitude = WaypointNode.Longitude;
    FElevation = WaypointNode.Elevation;
    FTimestamp = WaypointNode.Time;
    return true;
}

bool TGeocacheWayPoint::LoadFromGPX(const TGpxWptElement& WaypointNode) {
    // A waypoint whose symbol is not "Geocache" fails here, so the loader drops it.
    if (!TWayPoint::LoadFromGPX(WaypointNode) || WpSymbol() != QLatin1String("Geocache"))
        return false;
    // Only the schema under its usual prefix describes a cache; other prefixes leave it empty.
    if (!WaypointNode.HasCache || WaypointNode.CachePrefix != QLatin1String("groundspeak"))
        return true;
    FGroundspeakName = WaypointNode.CacheName.trimmed();
    FGroundspeakShortDescription = WaypointNode.CacheShortDescription.trimmed();
    // References from the short description come first, then the long one. A reference in both is
    // added twice.
    CollectImageReferences(FGroundspeakShortDescription, &FGeocacheImages);
    FGroundspeakLongDescription = WaypointNode.CacheLongDescription.trimmed();
    CollectImageReferences(FGroundspeakLongDescription, &FGeocacheImages);
    FGroundspeakType = WaypointNode.CacheType.trimmed();
    FGroundspeakDifficulty = WaypointNode.CacheDifficulty.trimmed();
    FGroundspeakTerrain = WaypointNode.CacheTerrain.trimmed();
    FGroundspeakContainer = ContainerFromText(WaypointNode.CacheContainer);
    return true;
}

void TGeocacheWayPoint::CollectImageReferences(const QString& Text,
                                               std::vector<std::unique_ptr<TDownloadImage>>* Images) {
    if (!Images)
        return;
    QStringList references;
    THTMLParser::ParseImages(Text, references);
    for (const QString& reference : references)
        if (IsValidURL(reference) && TImageConverter::ImageFormatSupported(reference))
            Images->push_back(std::make_unique<TDownloadImage>(reference));
}

// Matches case-insensitively after trimming: " small " gives csSmall, while unknown text gives
// csNotChosen.
TCacheSize TGeocacheWayPoint::ContainerFromText(const QString& Text) {
    static const std::pair<const char*, TCacheSize> sizes[] = {
        {"Micro", csMicro}, {"Small", csSmall}, {"Regular", csRegular}, {"Large", csLarge}, {"Other", csOther}};
    const QString container = Text.trimmed();
    for (const auto& [name, size] : sizes)
        if (container.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return size;
    return csNotChosen;
}

TGpxFile::TGpxFile() = default;
TGpxFile::~TGpxFile() = default;

bool TGpxFile::LoadFromGpxFile(const QString& Filename) {
    // Cleared first, so a successful load reports no error left over from an earlier one.
    FLoadErrorCode = 0;
    FLoadErrorReason.clear();
    try {
        TGpxDocument document;
        QString reason;
        // Each waypoint becomes its object as it is read: the document never holds them all.
        std::vector<std::unique_ptr<TWayPoint>> wayPoints;
        std::vector<std::unique_ptr<TWayPoint>> geocaches;
        const auto take = [&](TGpxWptElement&& element) {
            const bool geocache = element.Symbol == QLatin1String("Geocache");
            try {
                std::unique_ptr<TWayPoint> point =
                    geocache ? std::make_unique<TGeocacheWayPoint>() : std::make_unique<TWayPoint>();
                // A point whose own loader refuses it is skipped without an error.
                if (!point->LoadFromGPX(element))
                    return;
                point->SetParent(nullptr);
                (geocache ? geocaches : wayPoints).push_back(std::move(point));
            } catch (const std::exception&) {
                // A waypoint that cannot be read is left out; the rest of the file loads.
            }
        };
        if (!GpxReader::ReadDocument(Filename, document, reason, take)) {
            // The reader's own account (the parser's error, line and column) is the reason; the
            // file is not read a second time just to name it.
            const QFileInfo info(Filename);
            // A missing file gives FileNotFound and an unreadable one AccessDenied. A readable
            // file that failed to parse gives InvalidData.
            FLoadErrorCode = !info.exists()       ? WinError::FileNotFound
                             : !info.isReadable() ? WinError::AccessDenied
                                                  : WinError::InvalidData;
            FLoadErrorReason = reason;
            return false;
        }
        // These fields change only after a successful read.
        FFilePath = Filename;
        FStamp = document.Stamp;
        if (document.Metadata.Exists()) {
            FName = document.Name.trimmed();
            FDescription = document.Description.trimmed();
            FTimestamp = document.Timestamp;
        }
        addPaths(document.Tracks, FTracks, this);
        addPaths(document.Routes, FRoutes, this);
        for (auto& point : wayPoints)
            FWayPoints.push_back(std::move(point));
        for (auto& point : geocaches)
            FGeocaches.push_back(std::move(point));
        return true;
    } catch (...) {
        FLoadErrorCode = WinError::NotEnoughMemory;
        FLoadErrorReason = QStringLiteral("out of memory");
        return false;
    }
}

// -1 counts every picture. With pictures of 5 and 2 and a limit of 3, the count is 3 + 2 = 5.
int TGpxFile::CountGeocacheImages(int MaxImagesPerGeocache) const {
    int count = 0;
    for (const auto& point : FGeocaches) {
        const auto* geocache = dynamic_cast<const TGeocacheWayPoint*>(point.get());
        if (!geocache)
            continue;
        const int images = static_cast<int>(geocache->GeocacheImages().size());
        count += MaxImagesPerGeocache == -1 ? images : std::min(images, MaxImagesPerGeocache);
    }
    return count;
}

int TGpxFileComparer::Compare(const TGpxFile* A, const TGpxFile* B) {
    return equalUpper<TGpxFile>(A, B, [](const TGpxFile* file) { return file->FilePath(); });
}

int TTrackComparer::Compare(const TTrack* A, const TTrack* B) {
    return equalUpper<TTrack>(
        A, B, [](const TTrack* track) { return track->Parent() ? track->Parent()->FilePath() : QString(); });
}

// Waypoints are equal only when latitude and longitude compare exactly equal.
int TWayPointComparer::Compare(const TWayPoint* A, const TWayPoint* B) {
    if (!A || !B)
        return A == B ? 0 : -1;
    return A->Latitude() == B->Latitude() && A->Longitude() == B->Longitude() ? 0 : -1;
}
