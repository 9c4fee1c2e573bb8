/*
 * Builds the same TRefFile from one GPX file in two independent ways and describes every field
 * where they disagree. ReadWithHelper walks the XML helper's document, finding metadata, trk, rte
 * and wpt by local name whatever their prefix, and refPath, refPoint and refWayPoint read each
 * field, trimming metadata, path and cache texts but not point or waypoint texts. ReadWithGpxFile
 * loads a TGpxFile, calls LoadWayPointData on every track and route, and copies the model's values
 * through fromPath and fromWayPoint. Differences compares metadata, tracks, routes, waypoints and
 * geocaches position by position, so both sides must list items in the same order.
 */
#include "GpxReference.h"

#include "foundation/UXMLHelper.h"
#include "gpx/model/UGpxStatistics.h"

#include <sstream>

namespace {
using H = TXMLHelper;

// Reads a trkpt or rtept with untrimmed name and description, coordinates from the lat and lon
// attributes, and elevation and time from child texts. Only track points with an extensions child
// get an ExtensionSpeed: a KeloTPExt vel is taken as m/s and converted unrounded (the -1), a plain
// velocity child is used as km/h, and an extensions child with neither gives 0. A point without
// extensions keeps nullopt, which comparePaths accepts against any speed.
TRefPoint refPoint(const TXMLNode& node, bool track) {
    TRefPoint point;
    point.Name = H::GetStringNoNamespace(node, "name");
    point.Description = H::GetStringNoNamespace(node, "desc");
    point.Latitude = H::GetAttributeNoNamespace(node, "lat");
    point.Longitude = H::GetAttributeNoNamespace(node, "lon");
    point.Elevation = H::GetDoubleNoNamespace(node, "ele");
    point.Time = H::GetTimestampNoNamespace(node, "time");
    if (!track)
        return point;
    const TXMLNode extensions = H::SelectNodeNoNamespace(node, "extensions");
    if (extensions) {
        const TXMLNode kelo = H::SelectNodeNoNamespace(extensions, "KeloTPExt");
        // KeloTPExt wins over a sibling velocity: the rich fixture's point with vel 2.5 and
        // velocity 99 reads 2.5 × 3.6 = 9 km/h.
        if (kelo)
            point.ExtensionSpeed = GpxStatistics::ConvertMsToKmh(-1, H::GetDoubleNoNamespace(kelo, "vel"));
        else if (H::SelectNodeNoNamespace(extensions, "velocity"))
            point.ExtensionSpeed = H::GetDoubleNoNamespace(extensions, "velocity");
        else
            point.ExtensionSpeed = 0.0;
    }
    return point;
}

// Track points are the trkpt children of each trkseg child, joined in order into one list, so
// segment boundaries vanish and a trkpt elsewhere in the trk is not read; route points are the
// direct rtept children.
TRefPath refPath(const TXMLNode& node, bool track) {
    TRefPath path;
    path.Name = H::GetStringNoNamespace(node, "name").trimmed();
    path.Description = H::GetStringNoNamespace(node, "desc").trimmed();
    if (track) {
        for (const TXMLNode& segment : H::SelectNodesNoNamespace(node, "trkseg"))
            for (const TXMLNode& point : H::SelectNodesNoNamespace(segment, "trkpt"))
                path.Points.push_back(refPoint(point, true));
    } else {
        for (const TXMLNode& point : H::SelectNodesNoNamespace(node, "rtept"))
            path.Points.push_back(refPoint(point, false));
    }
    return path;
}

// A wpt counts as a geocache only when sym is exactly Geocache, case included. Its Groundspeak
// fields are then read only from a cache child prefixed groundspeak, so any other cache, or none,
// leaves the Gs fields empty and Container at its csMicro default.
TRefWayPoint refWayPoint(const TXMLNode& node) {
    TRefWayPoint point;
    point.Symbol = H::GetStringNoNamespace(node, "sym");
    point.Type = H::GetStringNoNamespace(node, "type");
    point.Name = H::GetStringNoNamespace(node, "name");
    point.Description = H::GetStringNoNamespace(node, "desc");
    point.Latitude = H::GetAttributeNoNamespace(node, "lat");
    point.Longitude = H::GetAttributeNoNamespace(node, "lon");
    point.Elevation = H::GetDoubleNoNamespace(node, "ele");
    point.Time = H::GetTimestampNoNamespace(node, "time");
    point.Geocache = point.Symbol == "Geocache";
    if (!point.Geocache)
        return point;
    const TXMLNode cache = H::SelectNodeNoNamespace(node, "cache");
    if (!cache || cache.Prefix() != "groundspeak")
        return point;
    point.GsName = H::GetStringNoNamespace(cache, "name").trimmed();
    point.GsShort = H::GetStringNoNamespace(cache, "short_description").trimmed();
    point.GsLong = H::GetStringNoNamespace(cache, "long_description").trimmed();
    // Images come from the program's own CollectImageReferences, short description first and long
    // one second, so the URL list keeps that order; only the URLs are kept.
    std::vector<std::unique_ptr<TDownloadImage>> images;
    TGeocacheWayPoint::CollectImageReferences(point.GsShort, &images);
    TGeocacheWayPoint::CollectImageReferences(point.GsLong, &images);
    for (const auto& image : images)
        point.Images << image->URL();
    point.GsType = H::GetStringNoNamespace(cache, "type").trimmed();
    point.GsDifficulty = H::GetStringNoNamespace(cache, "difficulty").trimmed();
    point.GsTerrain = H::GetStringNoNamespace(cache, "terrain").trimmed();
    // The text is trimmed and lower-cased before matching the five known names; anything else, an
    // empty element included, gives csNotChosen. " REGULAR " becomes regular and csRegular, while
    // Virtual stays csNotChosen.
    const QString container = H::GetStringNoNamespace(cache, "container").trimmed().toLower();
    const std::pair<const char*, TCacheSize> sizes[] = {
        {"micro", csMicro}, {"small", csSmall}, {"regular", csRegular}, {"large", csLarge}, {"other", csOther}};
    point.Container = csNotChosen;
    for (const auto& [name, size] : sizes)
        if (container == name)
            point.Container = size;
    return point;
}

// A count mismatch gives one line and nothing more, since positions would not line up; a point
// count mismatch skips only that path's points, while a name or description mismatch is reported
// and the points are still compared.
void comparePaths(std::ostream& out, const char* kind, const std::vector<TRefPath>& a, const std::vector<TRefPath>& b) {
    if (a.size() != b.size()) {
        out << kind << " count " << a.size() << " vs " << b.size() << "\n";
        return;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].Name != b[i].Name || a[i].Description != b[i].Description)
            out << kind << " " << i << " name/desc: [" << a[i].Name.toStdString() << "|"
                << a[i].Description.toStdString() << "] vs [" << b[i].Name.toStdString() << "|"
                << b[i].Description.toStdString() << "]\n";
        if (a[i].Points.size() != b[i].Points.size()) {
            out << kind << " " << i << " points " << a[i].Points.size() << " vs " << b[i].Points.size() << "\n";
            continue;
        }
        for (size_t p = 0; p < a[i].Points.size(); ++p) {
            const TRefPoint& x = a[i].Points[p];
            const TRefPoint& y = b[i].Points[p];
            // The helper's side gives a speed only where extensions give it; the other side's
            // speed must then be that one.
            const bool speedDiffers =
                x.ExtensionSpeed &&
                (!y.ExtensionSpeed || GpxStatistics::FiniteOrZero(*x.ExtensionSpeed) != *y.ExtensionSpeed);
            // FiniteOrZero maps a non-finite helper speed first: vel 1e308 m/s becomes infinite
            // after × 3.6, the program's point reads 0, and the two then count as equal. The
            // printed -1 marks a point with no speed.
            if (x.Name != y.Name || x.Description != y.Description || x.Latitude != y.Latitude ||
                x.Longitude != y.Longitude || x.Elevation != y.Elevation || x.Time != y.Time || speedDiffers)
                out << kind << " " << i << " point " << p << ": [" << x.Name.toStdString() << "|"
                    << x.Description.toStdString() << "|" << x.Latitude << "|" << x.Longitude << "|" << x.Elevation
                    << "|" << x.Time << "|" << x.ExtensionSpeed.value_or(-1) << "] vs [" << y.Name.toStdString() << "|"
                    << y.Description.toStdString() << "|" << y.Latitude << "|" << y.Longitude << "|" << y.Elevation
                    << "|" << y.Time << "|" << y.ExtensionSpeed.value_or(-1) << "]\n";
        }
    }
}

// The defaulted operator== compares every field, Type, coordinates, time and Groundspeak texts
// included, though a mismatch line prints only some of them.
void compareWayPoints(std::ostream& out, const char* kind, const std::vector<TRefWayPoint>& a,
                      const std::vector<TRefWayPoint>& b) {
    if (a.size() != b.size()) {
        out << kind << " count " << a.size() << " vs " << b.size() << "\n";
        return;
    }
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            out << kind << " " << i << " [" << a[i].Name.toStdString() << "|" << a[i].Description.toStdString() << "|"
                << a[i].Symbol.toStdString() << "|" << a[i].GsName.toStdString() << "|" << a[i].Container << "|"
                << a[i].Images.join(",").toStdString() << "] vs [" << b[i].Name.toStdString() << "|"
                << b[i].Description.toStdString() << "|" << b[i].Symbol.toStdString() << "|"
                << b[i].GsName.toStdString() << "|" << b[i].Container << "|" << b[i].Images.join(",").toStdString()
                << "]\n";
}
} // namespace

std::optional<TRefFile> ReadWithHelper(const QString& FileName) {
    TXMLHelper xml;
    // White space is kept so untrimmed texts such as the waypoint description " d " come through
    // with their spaces; texts that must be trimmed are trimmed explicitly.
    xml.SetPreserveWhiteSpace(true);
    if (!xml.Load(FileName))
        return std::nullopt;
    const TXMLNode root = xml.RootNode();
    TRefFile file;
    // Only one metadata element is read; in the rich fixture that is the first, whose name is
    // Trip. Without metadata, name, description and timestamp keep their empty and zero defaults.
    if (const TXMLNode metadata = H::SelectNodeNoNamespace(root, "metadata")) {
        file.Name = H::GetStringNoNamespace(metadata, "name").trimmed();
        file.Description = H::GetStringNoNamespace(metadata, "desc").trimmed();
        file.Timestamp = H::GetTimestampNoNamespace(metadata, "time");
    }
    for (const TXMLNode& node : H::SelectNodesNoNamespace(root, "trk"))
        file.Tracks.push_back(refPath(node, true));
    for (const TXMLNode& node : H::SelectNodesNoNamespace(root, "rte"))
        file.Routes.push_back(refPath(node, false));
    for (const TXMLNode& node : H::SelectNodesNoNamespace(root, "wpt")) {
        TRefWayPoint point = refWayPoint(node);
        (point.Geocache ? file.Geocaches : file.WayPoints).push_back(point);
    }
    return file;
}

namespace {
// Name and description are copied before the points are loaded; when LoadWayPointData fails, as
// for a track with no points, Points stays empty, matching the helper's empty list for an empty
// trkseg.
TRefPath fromPath(TGeoPath& path, bool track) {
    TRefPath result;
    result.Name = path.Name();
    result.Description = path.Description();
    if (!path.LoadWayPointData(nullptr))
        return result;
    for (const TWayPoint& point : path.Points()) {
        TRefPoint p;
        p.Name = point.Name();
        p.Description = point.Description();
        p.Latitude = point.Latitude();
        p.Longitude = point.Longitude();
        p.Elevation = point.Elevation();
        p.Time = point.Timestamp();
        // Every track point gets the model's speed, 0 included, while route points get none on
        // either side.
        if (track)
            p.ExtensionSpeed = point.VelocityInKmH();
        result.Points.push_back(p);
    }
    return result;
}

// The Groundspeak fields come only from a TGeocacheWayPoint, so a plain waypoint keeps the same
// defaults, Container csMicro included, that refWayPoint leaves on a non-geocache.
TRefWayPoint fromWayPoint(const TWayPoint& point) {
    TRefWayPoint result;
    result.Name = point.Name();
    result.Description = point.Description();
    result.Symbol = point.WpSymbol();
    result.Type = point.WpType();
    result.Latitude = point.Latitude();
    result.Longitude = point.Longitude();
    result.Elevation = point.Elevation();
    result.Time = point.Timestamp();
    if (const auto* geocache = dynamic_cast<const TGeocacheWayPoint*>(&point)) {
        result.Geocache = true;
        result.GsName = geocache->GroundspeakName();
        result.GsType = geocache->GroundspeakType();
        result.GsShort = geocache->GroundspeakShortDescription();
        result.GsLong = geocache->GroundspeakLongDescription();
        result.GsDifficulty = geocache->GroundspeakDifficulty();
        result.GsTerrain = geocache->GroundspeakTerrain();
        result.Container = geocache->GroundspeakContainer();
        for (const auto& image : geocache->GeocacheImages())
            result.Images << image->URL();
    }
    return result;
}
} // namespace

std::optional<TRefFile> ReadWithGpxFile(const QString& FileName) {
    TGpxFile gpx;
    if (!gpx.LoadFromGpxFile(FileName))
        return std::nullopt;
    TRefFile file;
    file.Name = gpx.Name();
    file.Description = gpx.Description();
    file.Timestamp = gpx.Timestamp();
    for (const auto& track : gpx.Tracks())
        file.Tracks.push_back(fromPath(*track, true));
    for (const auto& route : gpx.Routes())
        file.Routes.push_back(fromPath(*route, false));
    for (const auto& point : gpx.WayPoints())
        file.WayPoints.push_back(fromWayPoint(*point));
    for (const auto& point : gpx.Geocaches())
        file.Geocaches.push_back(fromWayPoint(*point));
    return file;
}

// The result is empty only when no line was written.
std::string Differences(const TRefFile& A, const TRefFile& B) {
    std::ostringstream out;
    if (A.Name != B.Name || A.Description != B.Description || A.Timestamp != B.Timestamp)
        out << "metadata: [" << A.Name.toStdString() << "|" << A.Description.toStdString() << "|" << A.Timestamp
            << "] vs [" << B.Name.toStdString() << "|" << B.Description.toStdString() << "|" << B.Timestamp << "]\n";
    comparePaths(out, "track", A.Tracks, B.Tracks);
    comparePaths(out, "route", A.Routes, B.Routes);
    compareWayPoints(out, "waypoint", A.WayPoints, B.WayPoints);
    compareWayPoints(out, "geocache", A.Geocaches, B.Geocaches);
    return out.str();
}
