#pragma once
#include <QDateTime>

// A date-time as the program stores and compares it: days since 1899-12-30, the fraction being the
// time of day. Registry values, catalogue time stamps and file times all use this one scale.
using TDateTime = double;

namespace DateTimeScale {
// Local wall-clock time <-> TDateTime (the scale has no time zone, like the stored values).
[[nodiscard]] TDateTime fromQDateTime(const QDateTime& dt);
[[nodiscard]] QDateTime toQDateTime(TDateTime value);
[[nodiscard]] TDateTime now();
// 1900-01-01, the program's value for "no valid time".
constexpr TDateTime Jan1900 = 2.0;
} // namespace DateTimeScale
