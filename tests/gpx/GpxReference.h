#pragma once
// A plain reading of a GPX file through the XML helper's document, transcribed step by step from
// how the program read files before it streamed them, and the same values taken from TGpxFile:
// the two must agree on every field.
#include "gpx/model/UGpxFile.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <ostream>
#include <vector>

struct TRefPoint {
    QString Name, Description;
    double Latitude = 0, Longitude = 0, Elevation = 0;
    TDateTime Time = 0;
    // The helper's side: the speed the extensions give, nullopt without an extensions child. The
    // other side: the point's speed.
    std::optional<double> ExtensionSpeed;
};

struct TRefPath {
    QString Name, Description;
    std::vector<TRefPoint> Points;
};

struct TRefWayPoint {
    bool Geocache = false;
    QString Name, Description, Symbol, Type;
    double Latitude = 0, Longitude = 0, Elevation = 0;
    TDateTime Time = 0;
    QString GsName, GsType, GsShort, GsLong, GsDifficulty, GsTerrain;
    TCacheSize Container = csMicro;
    QStringList Images;
    bool operator==(const TRefWayPoint&) const = default;
};

struct TRefFile {
    QString Name, Description;
    TDateTime Timestamp = 0;
    std::vector<TRefPath> Tracks, Routes;
    std::vector<TRefWayPoint> WayPoints, Geocaches;
};

// Reads through TXMLHelper with the program's document settings; nullopt when it does not load.
std::optional<TRefFile> ReadWithHelper(const QString& FileName);
// Reads through TGpxFile and every path's LoadWayPointData (paths without points stay empty);
// nullopt when the file does not load.
std::optional<TRefFile> ReadWithGpxFile(const QString& FileName);
// Every field that differs, one a line; empty when the two agree.
std::string Differences(const TRefFile& A, const TRefFile& B);
