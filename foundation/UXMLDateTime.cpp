// Date-time texts of XML files: xs:dateTime and, for anything else, the user's regional notation.
#include "foundation/UXMLHelper.h"

#include "foundation/UDateText.h"

#include <QRegularExpression>
#include <optional>

namespace {
// The first 19 characters, date and time to the second, with the "T" between them.
std::optional<TDateTime> parseXmlSeconds(const QString& text) {
    QString head = text.left(19);
    head[10] = u' ';
    return DateText::parseDateTime(head, DateText::isoSyntax());
}
} // namespace

TDateTime TXMLHelper::DecodeXSDateTimeString(const QString& xsDateTime) {
    // Any xs:dateTime: a fraction of any length, "Z" or a zone. Devices write all of these.
    static const QRegularExpression xsDateTimeForm(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?([Zz]|[+-]\d{2}:\d{2})?$)"));
    const qsizetype length = xsDateTime.size();
    std::optional<TDateTime> value;
    if (length == 19 || length == 25 || length == 24 ||
        (length == 20 && (xsDateTime[19] == u'Z' || xsDateTime[19] == u'z')) ||
        xsDateTimeForm.match(xsDateTime).hasMatch())
        value = parseXmlSeconds(xsDateTime);
    else
        value = DateText::parseDateTime(xsDateTime, DateText::regionalSyntax());
    return value.value_or(0.0);
}
