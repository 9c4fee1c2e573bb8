/*
 * Compares dotted versions part by part and returns -1, 0 or 1 at the first part that differs.
 * CompareDottedVersions reads each part as a 64-bit integer. CompareItemVersions compares parts as
 * digit strings of any length, or as text when either part is not all digits. Both treat a part
 * missing from the shorter list as zero.
 */
#include "device/base/UVersionCompare.h"

#include <QList>
#include <QStringList>
#include <QStringView>
#include <algorithm>

namespace {
// A part beyond the list, one that does not parse, or one too large for qint64 reads as 0.
qint64 partValue(const QStringList& parts, qsizetype index) {
    if (index >= parts.size())
        return 0;
    bool ok = false;
    const qint64 value = parts[index].toLongLong(&ok);
    return ok ? value : 0;
}

// A part of decimal digits only (no sign, no blanks), its digits without leading zeros.
bool isNumber(QStringView Part, QStringView& Digits) {
    if (Part.isEmpty())
        return false;
    for (const QChar c : Part)
        if (c < u'0' || c > u'9')
            return false;
    qsizetype first = 0;
    // Stops before the last character, so "000" keeps "0" rather than becoming empty.
    while (first < Part.size() - 1 && Part[first] == u'0')
        ++first;
    Digits = Part.mid(first);
    return true;
}

// Numbers of any length: the longer run of digits (without leading zeros) is the larger.
int compareDigits(QStringView Left, QStringView Right) {
    // Without leading zeros, more digits means larger: "100" against "99" is 3 digits against 2,
    // so 1.
    if (Left.size() != Right.size())
        return Left.size() < Right.size() ? -1 : 1;
    const int result = Left.compare(Right, Qt::CaseSensitive);
    return (result > 0) - (result < 0);
}
} // namespace

int CompareDottedVersions(const QString& Left, const QString& Right) {
    const QStringList left = Left.split(u'.');
    const QStringList right = Right.split(u'.');
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const qint64 l = partValue(left, i);
        const qint64 r = partValue(right, i);
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

int CompareItemVersions(const QString& Left, const QString& Right) {
    const QList<QStringView> left = QStringView(Left).split(u'.');
    const QList<QStringView> right = QStringView(Right).split(u'.');
    static const QString Zero = QStringLiteral("0");
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const QStringView l = i < left.size() ? left[i] : QStringView(Zero);
        const QStringView r = i < right.size() ? right[i] : QStringView(Zero);
        QStringView lDigits, rDigits;
        int result = 0;
        if (isNumber(l, lDigits) && isNumber(r, rDigits)) {
            result = compareDigits(lDigits, rDigits);
        } else {
            result = l.compare(r, Qt::CaseSensitive);
            result = (result > 0) - (result < 0);
        }
        if (result != 0)
            return result;
    }
    return 0;
}
