/*
 * Turns raw catalogue texts into values: download addresses are passed through or decrypted, byte
 * counts are bounded, and integers and Boolean attributes are parsed. Each one falls back to a
 * default, with a warning or a zero, instead of throwing. The const char* overloads first try a
 * fast all-digits parse and hand any other text to the QString forms.
 */
#include "device/catalog/UCatalogXMLValues.h"

#include "device/catalog/UCatalogLog.h"
#include "device/install/UControllers.h"
#include "foundation/UCryptography.h"

namespace {
// The value of a text of 1 to MaxDigits ASCII digits and nothing else (the usual form, read
// without making a string of it); -1 for any other text.
template <int MaxDigits> qint64 plainDigits(const char* text) {
    qint64 value = 0;
    int count = 0;
    for (; *text; ++text, ++count) {
        // The digit limit stops the loop before overflow: 18 digits stay below the qint64 maximum
        // and 9 below the int maximum. A sign, a space or a 19th digit gives -1 and sends the text
        // to the slower path.
        if (count == MaxDigits || *text < '0' || *text > '9')
            return -1;
        value = value * 10 + (*text - '0');
    }
    return count > 0 ? value : -1;
}
} // namespace

QString CatalogXML::DownloadAddress(const QString& Text, const QString& ItemIdentifier) {
    // Wraps the fixed identifier in a lambda so that both overloads share one body.
    return DownloadAddress(Text, [&] { return ItemIdentifier; });
}

QString CatalogXML::DownloadAddress(const QString& Text, const std::function<QString()>& ItemIdentifier) {
    // The usual plain address, decided without the letter-case rules of the general test.
    if (Text.startsWith(u"http://") || Text.startsWith(u"https://"))
        return Text;
    try {
        if (TCryptography::UrlIsEncrypted(Text))
            return TCryptography::DecryptW(Text);
        return Text;
    } catch (const ECryptography&) {
        qCWarning(lcCatalog).noquote()
            << QStringLiteral("Item %1: download address is neither plain nor a valid encryption; dropped")
                   .arg(ItemIdentifier());
        // The identifier is only produced here, on the failure path.
        return {};
    }
}

qint64 CatalogXML::Size(const QString& Text) {
    return BoundedAnnouncedSize(Text);
}

qint64 CatalogXML::Size(pugi::xml_node Element) {
    const char* text = TXMLHelper::FirstChildValue(Element);
    const qint64 value = plainDigits<18>(text);
    return value >= 0 ? BoundedAnnouncedSize(value) : Size(QString::fromUtf8(text));
}

int CatalogXML::Integer(const QString& Text) {
    bool ok = false;
    const int value = Text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

int CatalogXML::Integer(const char* Text) {
    const qint64 value = plainDigits<9>(Text);
    return value >= 0 ? static_cast<int>(value) : Integer(QString::fromUtf8(Text));
}

bool CatalogXML::Flag(const TXMLNode& Node, const QString& Attribute, const QString& ItemIdentifier) {
    try {
        return TXMLHelper::GetAttributeAsBool(Node, Attribute);
    } catch (const EXMLHelperException&) {
        qCWarning(lcCatalog).noquote() << QStringLiteral("Item %1: attribute \"%2\" is not a Boolean; read as false")
                                              .arg(ItemIdentifier, Attribute);
        return false;
    }
}
