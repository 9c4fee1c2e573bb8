// Date-time texts of XML files: xs:dateTime and, for anything else, the user's regional notation.
#include "foundation/UXMLHelper.h"

#include "foundation/UDateText.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <optional>

namespace {
// The lengths of the xs:dateTime forms read to the second without looking further: plain,
// with "Z", with milliseconds and "Z", with a zone.
template <typename Char> bool hasXmlSecondsLength(const Char* text, size_t length) {
    return length == 19 || length == 25 || length == 24 || (length == 20 && (text[19] == 'Z' || text[19] == 'z'));
}

// Whether the text starts with "yyyy-mm-dd?hh:mm:ss" written with exactly these digits (any
// character between date and time). Catalogues hold one such time stamp per item: this form is
// read directly, every other one by the general parser, which gives the same value for it.
template <typename Char> bool hasFixedSeconds(const Char* text, size_t length) {
    if (length < 19)
        return false;
    for (int i = 0; i < 19; ++i) {
        const Char c = text[i];
        if (i == 4 || i == 7) {
            if (c != '-')
                return false;
        } else if (i == 13 || i == 16) {
            if (c != ':')
                return false;
        } else if (i != 10 && (c < '0' || c > '9')) {
            return false;
        }
    }
    return true;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, which QDate follows, in
// whole numbers (a catalogue holds one time stamp per item: no date object is made for them).
constexpr qint64 daysFromCivil(qint64 year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

int daysInMonth(int year, int month) {
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : Days[month - 1];
}

// The value of a text hasFixedSeconds accepts, as DateText::encode gives it for that date and
// time; 0 for a date or time that does not exist (there is no year 0, as for QDate).
template <typename Char> TDateTime fixedSecondsValue(const Char* text) {
    const auto number = [&](int first, int count) {
        int value = 0;
        for (int i = first; i < first + count; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    const int hour = number(11, 2);
    const int minute = number(14, 2);
    const int second = number(17, 2);
    if (year == 0 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59)
        return 0.0;
    static constexpr qint64 Epoch = daysFromCivil(1899, 12, 30);
    const int msecs = ((hour * 60 + minute) * 60 + second) * 1000;
    return static_cast<double>(daysFromCivil(year, month, day) - Epoch) + msecs / 86400000.0;
}

// Whether the text is an xs:dateTime: "yyyy-mm-ddThh:mm:ss", a fraction of any length, "Z" or a
// zone; the form of the expression in DecodeXSDateTimeString, on ASCII bytes.
bool isXsDateTime(const char* text, size_t length) {
    if (length < 19 || text[10] != 'T' || !hasFixedSeconds(text, length))
        return false;
    const auto digit = [&](size_t i) { return i < length && text[i] >= '0' && text[i] <= '9'; };
    size_t i = 19;
    if (i < length && text[i] == '.') {
        if (!digit(++i))
            return false;
        while (digit(i))
            ++i;
    }
    if (i < length && (text[i] == 'Z' || text[i] == 'z'))
        ++i;
    else if (i < length && (text[i] == '+' || text[i] == '-')) {
        if (!(digit(i + 1) && digit(i + 2) && i + 3 < length && text[i + 3] == ':' && digit(i + 4) && digit(i + 5)))
            return false;
        i += 6;
    }
    return i == length;
}

// The first 19 characters, date and time to the second, with the "T" between them.
std::optional<TDateTime> parseXmlSeconds(const QString& text) {
    if (hasFixedSeconds(text.utf16(), static_cast<size_t>(text.size())))
        return fixedSecondsValue(text.utf16());
    QString head = text.left(19);
    head[10] = u' ';
    return DateText::parseDateTime(head, DateText::isoSyntax());
}
} // namespace

TDateTime TXMLHelper::DecodeXSDateTimeString(const QString& xsDateTime) {
    // Any xs:dateTime: a fraction of any length, "Z" or a zone. Devices write all of these.
    static const QRegularExpression xsDateTimeForm(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?([Zz]|[+-]\d{2}:\d{2})?$)"));
    std::optional<TDateTime> value;
    if (hasXmlSecondsLength(xsDateTime.utf16(), static_cast<size_t>(xsDateTime.size())) ||
        xsDateTimeForm.match(xsDateTime).hasMatch())
        value = parseXmlSeconds(xsDateTime);
    else
        value = DateText::parseDateTime(xsDateTime, DateText::regionalSyntax());
    return value.value_or(0.0);
}

TDateTime TXMLHelper::TextAsDateTime(std::string_view Utf8) {
    // The form catalogue items write, "yyyy-mm-ddThh:mm:ss" and nothing around it, read at once:
    // the checks below would find the same.
    if (Utf8.size() == 19 && Utf8[10] == 'T' && hasFixedSeconds(Utf8.data(), 19))
        return fixedSecondsValue(Utf8.data());
    while (!Utf8.empty() && (Utf8.front() == ' ' || (Utf8.front() >= '\t' && Utf8.front() <= '\r')))
        Utf8.remove_prefix(1);
    while (!Utf8.empty() && (Utf8.back() == ' ' || (Utf8.back() >= '\t' && Utf8.back() <= '\r')))
        Utf8.remove_suffix(1);
    const char* text = Utf8.data();
    const size_t length = Utf8.size();
    // ASCII text (one character a byte) in one of the xs:dateTime forms, the way track points and
    // catalogue items write it.
    bool plain = length > 0;
    for (size_t i = 0; plain && i < length; ++i)
        plain = static_cast<unsigned char>(text[i]) < 0x80;
    if (plain && hasFixedSeconds(text, length) && (hasXmlSecondsLength(text, length) || isXsDateTime(text, length)))
        return fixedSecondsValue(text);
    return DecodeXSDateTimeString(QString::fromUtf8(text, static_cast<qsizetype>(length)).trimmed());
}

TDateTime TXMLHelper::ElementDateTime(pugi::xml_node Element) {
    return TextAsDateTime(FirstChildValue(Element));
}
