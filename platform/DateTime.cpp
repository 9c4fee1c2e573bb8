/*
 * Converts between QDateTime and the day-number scale through the local date and time-of-day
 * fields, counting whole days from 1899-12-30.
 */
#include "platform/DateTime.h"

#include <cmath>

namespace {
constexpr double MsPerDay = 86400000.0;
} // namespace

TDateTime DateTimeScale::fromQDateTime(const QDateTime& dt) {
    if (!dt.isValid())
        return 0.0;
    // Work on the wall-clock fields so daylight-saving jumps do not shift whole days.
    const QDate d = dt.toLocalTime().date();
    const QTime t = dt.toLocalTime().time();
    const qint64 days = QDate(1899, 12, 30).daysTo(d);
    return static_cast<double>(days) + t.msecsSinceStartOfDay() / MsPerDay;
}

QDateTime DateTimeScale::toQDateTime(TDateTime value) {
    // floor keeps the fraction in [0,1): 1.25 gives day 1 plus 21600000 ms, 1899-12-31 06:00; -0.5
    // gives 1899-12-29 12:00.
    const double days = std::floor(value);
    const qint64 ms = std::llround((value - days) * MsPerDay);
    QDate d = QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
    return QDateTime(d, QTime(0, 0), Qt::LocalTime).addMSecs(ms);
}

TDateTime DateTimeScale::now() {
    return fromQDateTime(QDateTime::currentDateTime());
}
