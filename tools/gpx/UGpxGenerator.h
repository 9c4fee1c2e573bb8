#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

// Synthetic GPX files for tests and benchmarks, the same for the same point count: tracks of
// several segments with elevations, times and some speeds in extensions (both forms), routes,
// plain waypoints and geocaches whose HTML descriptions show pictures. Points counts the points
// of all tracks and routes together; a point takes about 168 bytes, as device recordings do.
namespace GpxGenerator {
[[nodiscard]] bool WriteFile(const QString& FileName, int64_t Points);
[[nodiscard]] QByteArray Generate(int64_t Points);
} // namespace GpxGenerator
