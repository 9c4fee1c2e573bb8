/*
 * Expands placeholders in translator-edited format strings against a list of typed arguments, and
 * writes doubles with a fixed number of decimals. FormatText scans the format once. It parses each
 * placeholder's optional index, alignment, width and precision with readNumber, then passes the
 * type letter, precision and argument to render. render returns nullopt when the argument does not
 * fit, and the placeholder is then copied as written. render hands f to FormatFixed, which rounds
 * on the shortest decimal digits of the value rather than on its binary expansion.
 */
#include "foundation/UFormatText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace {
// Widths and precisions come from translators; anything larger is a typo, not a request.
constexpr int MaxFieldSize = 1024;

// A copy of the locale without group separators, so the number text from render carries no
// thousands separators.
QLocale plainNumbers(const QLocale& locale) {
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}

// Reads a run of decimal digits at Pos; nullopt when there is none or it is too large.
std::optional<int> readNumber(const QString& s, qsizetype& pos) {
    // Only ASCII digits count, so digits of other scripts end the run. The value saturates at ten
    // times MaxFieldSize, which still exceeds every limit the caller checks, so a long run of
    // digits cannot overflow. Pos is left after the last digit either way.
    const qsizetype start = pos;
    qint64 value = 0;
    while (pos < s.size() && s[pos].isDigit() && s[pos].unicode() < 128) {
        value = value * 10 + (s[pos].unicode() - '0');
        if (value > MaxFieldSize * 10)
            value = MaxFieldSize * 10; // keep scanning; the caller rejects it
        ++pos;
    }
    if (pos == start)
        return std::nullopt;
    return static_cast<int>(value);
}

// Left-pads with zeros up to Precision digits and never cuts digits: "7" with 3 gives "007", while
// "1234" with 2 stays as it is.
QString withMinDigits(QString digits, int precision) {
    if (precision > digits.size())
        digits.prepend(QString(precision - digits.size(), u'0'));
    return digits;
}

// Converts one argument for a type letter given in either case, or returns nullopt when that type
// does not accept the argument. Precision is -1 when none was given.
std::optional<QString> render(QChar type, int precision, const TFormatArg::Value& arg) {
    const QLocale locale = plainNumbers(QLocale());
    switch (type.toLower().unicode()) {
    case 's': {
        QString text;
        if (const auto* s = std::get_if<QString>(&arg))
            text = *s;
        else if (const auto* i = std::get_if<qint64>(&arg))
            text = QString::number(*i);
        else if (const auto* u = std::get_if<quint64>(&arg))
            text = QString::number(*u);
        else
            text = locale.toString(std::get<double>(arg), 'g', QLocale::FloatingPointShortest);
        // For s the precision is a maximum length: "abcdef" with .3 gives "abc".
        return precision >= 0 ? text.left(precision) : text;
    }
    case 'd':
        if (const auto* i = std::get_if<qint64>(&arg)) {
            // The magnitude is taken in unsigned arithmetic so the smallest qint64 does not
            // overflow. The sign goes before the zero padding, so -5 with precision 3 gives
            // "-005".
            const quint64 magnitude = *i < 0 ? 0 - static_cast<quint64>(*i) : static_cast<quint64>(*i);
            return (*i < 0 ? QStringLiteral("-") : QString()) + withMinDigits(QString::number(magnitude), precision);
        }
        if (const auto* u = std::get_if<quint64>(&arg))
            return withMinDigits(QString::number(*u), precision);
        return std::nullopt;
    case 'u':
    case 'x': {
        quint64 value;
        // A negative signed argument is converted to its 64-bit two's-complement value, so -1
        // prints as 18446744073709551615 for u.
        if (const auto* i = std::get_if<qint64>(&arg))
            value = static_cast<quint64>(*i);
        else if (const auto* u = std::get_if<quint64>(&arg))
            value = *u;
        else
            return std::nullopt;
        // Both x and X give upper-case hex digits.
        const bool hex = type.toLower() == u'x';
        return withMinDigits(hex ? QString::number(value, 16).toUpper() : QString::number(value), precision);
    }
    case 'f': {
        double value;
        if (const auto* d = std::get_if<double>(&arg))
            value = *d;
        else if (const auto* i = std::get_if<qint64>(&arg))
            value = static_cast<double>(*i);
        else if (const auto* u = std::get_if<quint64>(&arg))
            value = static_cast<double>(*u);
        else
            return std::nullopt;
        // Without a precision, f shows two decimals.
        return FormatFixed(value, precision >= 0 ? precision : 2);
    }
    default:
        return std::nullopt;
    }
}
} // namespace

// Arguments are numbered from 0. An explicit index also moves the sequence, so with "%1:s %s" and
// arguments a, b, c the result is "b c".
QString FormatText(const QString& Format, const QList<TFormatArg>& Args, bool* Ok) {
    QString result;
    result.reserve(Format.size() + 16 * Args.size());
    bool allFit = true;
    qsizetype nextArg = 0;
    qsizetype i = 0;
    while (i < Format.size()) {
        if (Format[i] != u'%') {
            result += Format[i++];
            continue;
        }
        const qsizetype start = i++;
        // "%%" ends here and takes no argument.
        if (i < Format.size() && Format[i] == u'%') {
            result += u'%';
            ++i;
            continue;
        }
        std::optional<int> index;
        qsizetype p = i;
        // Digits followed by ":" are an index. Otherwise p is discarded and the same digits are
        // read again as the width.
        if (auto n = readNumber(Format, p); n && p < Format.size() && Format[p] == u':') {
            index = n;
            i = p + 1;
        }
        bool leftAlign = false;
        if (i < Format.size() && Format[i] == u'-') {
            leftAlign = true;
            ++i;
        }
        const std::optional<int> width = readNumber(Format, i);
        std::optional<int> precision;
        bool valid = true;
        if (i < Format.size() && Format[i] == u'.') {
            ++i;
            precision = readNumber(Format, i);
            valid = precision.has_value();
        }
        // The type letter must exist, so a format ending in "%" or "%5" is broken syntax. A "."
        // without digits is broken too, and oversized numbers are refused.
        valid = valid && i < Format.size() && width.value_or(0) <= MaxFieldSize &&
                precision.value_or(0) <= MaxFieldSize && index.value_or(0) <= MaxFieldSize;
        if (!valid) {
            // Broken syntax: nothing is consumed; the text up to here stays as written.
            result += Format.mid(start, i - start);
            allFit = false;
            continue;
        }
        const QChar type = Format[i++];
        if (!QStringLiteral("sduxf").contains(type.toLower())) {
            // Unknown type: not a placeholder, so it takes no argument.
            result += Format.mid(start, i - start);
            allFit = false;
            continue;
        }
        const qsizetype argIndex = index ? *index : nextArg;
        nextArg = argIndex + 1;
        std::optional<QString> text;
        if (argIndex < Args.size())
            text = render(type, precision.value_or(-1), Args[argIndex].value());
        if (!text) {
            result += Format.mid(start, i - start);
            allFit = false;
            continue;
        }
        // Width is a minimum and longer text is never cut. For example, "ab" in width 5 gets three
        // spaces before it, or after it with "-".
        const int pad = width.value_or(0) - static_cast<int>(text->size());
        if (pad > 0 && !leftAlign)
            result += QString(pad, u' ');
        result += *text;
        if (pad > 0 && leftAlign)
            result += QString(pad, u' ');
    }
    if (Ok)
        *Ok = allFit;
    return result;
}

// NaN and infinities skip digit rounding entirely.
QString FormatFixed(double Value, int Decimals, const QLocale& Locale) {
    if (std::isnan(Value))
        return QStringLiteral("NAN");
    if (std::isinf(Value))
        return Value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // A negative Decimals counts as zero.
    Decimals = std::clamp(Decimals, 0, MaxFieldSize);
    // The shortest fixed form that reads back as the same double: the digits a user would expect.
    char buf[400];
    // Fixed format without a precision gives the shortest digits that read back as the same
    // double. The largest double needs 309 integer digits, which fit in 400 bytes.
    const auto conv = std::to_chars(buf, buf + sizeof buf, std::fabs(Value), std::chars_format::fixed);
    const std::string shortest(buf, conv.ptr);
    const size_t dot = shortest.find('.');
    std::string digits = shortest.substr(0, dot);
    std::string fraction = dot == std::string::npos ? std::string() : shortest.substr(dot + 1);

    bool roundUp = false;
    // Rounding looks at a single digit: 1.25 with one decimal keeps "2", sees '5', and rounds up
    // to 1.3.
    if (fraction.size() > static_cast<size_t>(Decimals)) {
        roundUp = fraction[Decimals] >= '5';
        fraction.resize(Decimals);
    } else {
        fraction.append(Decimals - fraction.size(), '0');
    }
    digits += fraction;
    // The carry runs through the integer digits too. 9.96 with one decimal gives digits "99",
    // which become "100" and read as 10.0.
    if (roundUp) {
        int k = static_cast<int>(digits.size()) - 1;
        for (; k >= 0 && digits[k] == '9'; --k)
            digits[k] = '0';
        if (k >= 0)
            ++digits[k];
        else
            digits.insert(digits.begin(), '1');
    }
    // A result that rounded to zero drops the sign, so -0.04 with one decimal gives "0.0".
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    // The last Decimals characters of digits are the fraction and the rest is the integer part.
    QString text = QString::fromLatin1(digits.data(), static_cast<qsizetype>(digits.size() - Decimals));
    if (Decimals > 0)
        text += Locale.decimalPoint() + QString::fromLatin1(digits.data() + digits.size() - Decimals, Decimals);
    return (Value < 0 && !zero) ? QStringLiteral("-") + text : text;
}
