/*
 * Reads date and date-time text written in a given TDateSyntax into day counts, and builds that
 * syntax from the default locale's short formats. parse moves a TDateScanner over the text, reads
 * three numbers in syntax.Order, widens a short year, and then accepts either the end of the text
 * or a time with an optional AM/PM word. parseDate and parseDateTime differ only in whether a time
 * may follow.
 */
#include "foundation/UDateText.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace DateText {
namespace {

// The scanner keeps a reference to the text and a read position. The text must outlive the
// scanner.
class TDateScanner {
public:
    explicit TDateScanner(const QString& text) : FText(text) {}

    void SkipBlanks() {
        while (FPos < FText.size() && FText[FPos].isSpace())
            ++FPos;
    }
    bool AtEnd() const { return FPos >= FText.size(); }
    bool Take(QChar c) {
        if (AtEnd() || FText[FPos] != c)
            return false;
        ++FPos;
        return true;
    }
    bool TakeWord(const QString& word) {
        // An empty word never matches. isoSyntax, whose AM and PM texts are empty, therefore takes
        // no AM/PM word.
        if (word.isEmpty() || FText.mid(FPos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        FPos += word.size();
        return true;
    }
    // One to four ASCII digits.
    std::optional<int> Number(int* digitCount = nullptr) {
        int value = 0;
        int count = 0;
        // Reading stops after four digits, so "20240" yields 2024 and leaves the "0" for the next
        // step.
        while (!AtEnd() && count < 4 && FText[FPos] >= u'0' && FText[FPos] <= u'9') {
            value = value * 10 + (FText[FPos++].unicode() - '0');
            ++count;
        }
        if (digitCount)
            *digitCount = count;
        return count > 0 ? std::optional<int>(value) : std::nullopt;
    }

private:
    const QString& FText;
    qsizetype FPos = 0;
};

// syntax.Order must contain each of y, m and d, because their positions index fields directly.
std::optional<TDateTime> parse(const QString& text, const TDateSyntax& syntax, bool allowTime) {
    TDateScanner scan(text);
    scan.SkipBlanks();
    int fields[3] = {};
    int yearDigits = 0;
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            // Blanks may follow a separator but not precede one, so "1 /2/2020" is rejected.
            if (!scan.Take(syntax.DateSeparator))
                return std::nullopt;
            scan.SkipBlanks();
        }
        int digits = 0;
        const std::optional<int> n = scan.Number(&digits);
        if (!n)
            return std::nullopt;
        fields[k] = *n;
        if (syntax.Order[k] == u'y')
            yearDigits = digits;
    }
    int year = fields[syntax.Order.indexOf(u'y')];
    // One or two year digits are widened: 49 becomes 2049 and 50 becomes 1950. "0049" keeps its
    // four digits and stays year 49.
    if (yearDigits <= 2)
        year += year < 50 ? 2000 : 1900;
    const QDate date(year, fields[syntax.Order.indexOf(u'm')], fields[syntax.Order.indexOf(u'd')]);
    if (!date.isValid())
        return std::nullopt;

    scan.SkipBlanks();
    // A date alone is encoded at midnight.
    if (scan.AtEnd())
        return encode(date, QTime(0, 0));
    if (!allowTime)
        return std::nullopt;
    std::optional<int> hour = scan.Number();
    if (!hour || !scan.Take(syntax.TimeSeparator))
        return std::nullopt;
    const std::optional<int> minute = scan.Number();
    // Seconds are optional, so "10:30" gives 10:30:00. A separator with no digits after it, as in
    // "10:30:", fails.
    std::optional<int> second = 0;
    if (minute && scan.Take(syntax.TimeSeparator))
        second = scan.Number();
    if (!minute || !second)
        return std::nullopt;
    scan.SkipBlanks();
    // For example, 3 PM gives 15, 12 PM stays 12 and 12 AM gives 0. QTime then rejects hours
    // outside 0-23.
    if (scan.TakeWord(syntax.PmText) && *hour < 12)
        *hour += 12;
    else if (scan.TakeWord(syntax.AmText) && *hour == 12)
        *hour = 0;
    scan.SkipBlanks();
    const QTime time(*hour, *minute, *second);
    if (!scan.AtEnd() || !time.isValid())
        return std::nullopt;
    return encode(date, time);
}

} // namespace

// For example, 2000-01-01 12:00 gives 36526 days plus 0.5, which is 36526.5.
TDateTime encode(const QDate& date, const QTime& time) {
    static const QDate epoch(1899, 12, 30);
    return static_cast<double>(epoch.daysTo(date)) + time.msecsSinceStartOfDay() / 86400000.0;
}

const TDateSyntax& isoSyntax() {
    static const TDateSyntax syntax{QStringLiteral("ymd"), u'-', u':', {}, {}};
    return syntax;
}

// Each of y, m and d is taken at its first appearance. For example, "dd.MM.yyyy" gives order "dmy"
// and separator '.'. When a format has no separator, the defaults '/' and ':' stay.
TDateSyntax regionalSyntax() {
    const QLocale locale;
    TDateSyntax syntax{{}, u'/', u':', locale.amText(), locale.pmText()};
    const QString date = locale.dateFormat(QLocale::ShortFormat);
    for (const QChar c : date) {
        const QChar part = c.toLower();
        if ((part == u'y' || part == u'm' || part == u'd') && !syntax.Order.contains(part))
            syntax.Order += part;
    }
    if (syntax.Order.size() != 3)
        syntax.Order = QStringLiteral("mdy");
    for (const QChar c : date)
        if (!c.isLetter() && !c.isSpace()) {
            syntax.DateSeparator = c;
            break;
        }
    for (const QChar c : locale.timeFormat(QLocale::ShortFormat))
        if (!c.isLetter() && !c.isSpace()) {
            syntax.TimeSeparator = c;
            break;
        }
    return syntax;
}

std::optional<TDateTime> parseDateTime(const QString& text, const TDateSyntax& syntax) {
    return parse(text, syntax, true);
}

std::optional<TDateTime> parseDate(const QString& text, const TDateSyntax& syntax) {
    return parse(text, syntax, false);
}

} // namespace DateText
