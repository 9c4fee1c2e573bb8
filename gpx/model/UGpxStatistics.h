#pragma once
#include "platform/DateTime.h"

// The arithmetic of track statistics: a spherical Mercator projection to whole metres for
// distances, 90 m buckets for ascent and descent, durations in whole minutes. Rounding is to the
// nearest integer with halves to even, and stays in double throughout.
namespace GpxStatistics {
constexpr double EarthRadius = 6371000.0;                    // metres
constexpr double MetresPerDegree = 111194.92664455874;       // of longitude on the equator: R × pi / 180
constexpr double BucketLength = 90.0;                        // metres
constexpr double SpeedNotAvailable = 1.7976931348623157e308; // no device connected

// Kilometres from A to B, scaled by the cosine of A's latitude. 0 when a point lies outside
// ±90 / ±180 degrees or does not project to a finite place (latitude -90).
[[nodiscard]] double Distance(double LatitudeA, double LongitudeA, double LatitudeB, double LongitudeB);
// Days needed for the length at the speed in km/h, in whole minutes; 0 for a speed of 0 or less,
// a speed not available, or a result that is not finite.
[[nodiscard]] TDateTime Duration(double LengthInKm, double SpeedKmh);
// Value × 3.6; rounded to Digits decimal places unless Digits is -1.
[[nodiscard]] double ConvertMsToKmh(int Digits, double Value);
// A statistic that overflowed reads 0, never inf or NaN.
[[nodiscard]] inline double FiniteOrZero(double Value) {
    return Value - Value == 0 ? Value : 0.0;
}
} // namespace GpxStatistics
