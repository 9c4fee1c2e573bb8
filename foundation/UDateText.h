#pragma once
#include "platform/DateTime.h"

#include <QChar>
#include <QString>
#include <optional>

// Dates written as text: the user's regional short notation or a fixed one such as yyyy-mm-dd.
// Like the system's date conversion, fields may have one or two digits (years up to four), a
// two-digit year means 1950-2049, and blanks around the text are ignored.
namespace DateText {

// How a date-time text is written: the order of year, month and day, and the separators.
struct TDateSyntax {
    QString Order; // "ymd", "dmy", "mdy"
    QChar DateSeparator;
    QChar TimeSeparator;
    QString AmText;
    QString PmText;
};

// yyyy-mm-dd hh:mm:ss.
[[nodiscard]] const TDateSyntax& isoSyntax();
// The short date and time formats of the default locale (the user's regional settings).
[[nodiscard]] TDateSyntax regionalSyntax();

// Days since 1899-12-30 with the time of day as fraction, taken as written (no time zone).
[[nodiscard]] TDateTime encode(const QDate& date, const QTime& time);

// A date optionally followed by hours, minutes, optional seconds and an optional AM/PM text.
[[nodiscard]] std::optional<TDateTime> parseDateTime(const QString& text, const TDateSyntax& syntax);
// A date alone; a time after it makes the text unreadable.
[[nodiscard]] std::optional<TDateTime> parseDate(const QString& text, const TDateSyntax& syntax);

} // namespace DateText
