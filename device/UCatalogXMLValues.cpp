/*
 * Turns raw texts and attributes of catalogue items into values. Exceptions from decryption and
 * Boolean parsing are caught here, logged with the item's identifier and replaced by an empty or
 * false default, so one bad value never ends a load. Size and Integer trim whitespace first, so "
 * 42 " reads as 42.
 */
#include "device/UCatalogXMLValues.h"

#include "device/UCatalogLog.h"
#include "foundation/UCryptography.h"

QString CatalogXML::DownloadAddress(const QString& Text, const QString& ItemIdentifier) {
    try {
        if (TCryptography::UrlIsEncrypted(Text))
            return TCryptography::DecryptW(Text);
        return Text;
    } catch (const ECryptography&) {
        qCWarning(lcCatalog).noquote()
            << QStringLiteral("Item %1: download address is neither plain nor a valid encryption; dropped")
                   .arg(ItemIdentifier);
        return {};
    }
}

qint64 CatalogXML::Size(const QString& Text) {
    bool ok = false;
    const qint64 value = Text.trimmed().toLongLong(&ok);
    // A value out of the 64-bit range fails the parse and reads as 0, like "-5" or "0".
    return ok && value > 0 ? value : 0;
}

int CatalogXML::Integer(const QString& Text) {
    bool ok = false;
    const int value = Text.trimmed().toInt(&ok);
    return ok ? value : 0;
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
