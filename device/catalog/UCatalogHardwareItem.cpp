/*
 * Reads one device model's catalogue element into its storage roots, hardware identifier and name,
 * and install-target reference, and keeps the element itself.
 */
#include "device/catalog/UCatalogHardwareItem.h"

namespace {
// "\" + the element's text + "\" (no second one when the text ends with it); empty without the element.
QString devicePath(const TXMLNode& model, const QString& element) {
    const TXMLNode node = TXMLHelper::GetSubNode(model, element);
    if (!node)
        return {};
    // The text "Maps" gives "\Maps\", "Maps\" also gives "\Maps\", and an empty text gives just
    // "\".
    QString path = QLatin1Char('\\') + TXMLHelper::GetNodeText(node, QString());
    if (!path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    return path;
}
} // namespace

TCatalogHardwareItem::TCatalogHardwareItem(const QString& /*HardwareID*/) {}

bool TCatalogHardwareItem::LoadFromXML(const TXMLNode& Node) {
    // A null node leaves every field as it was.
    if (!Node)
        return false;
    FXMLNode = Node;
    FInternalFlash = devicePath(Node, QStringLiteral("InternalFlash"));
    FSDCard = devicePath(Node, QStringLiteral("SDCard"));
    const TXMLNode identifier = TXMLHelper::GetSubNode(Node, QStringLiteral("HardwareIdentifier"));
    FInternalHWID = TXMLHelper::GetAttribute(identifier, QStringLiteral("hwid"));
    FHardwareName = TXMLHelper::GetAttribute(identifier, QStringLiteral("name"));
    FInstallTargetRef = TXMLHelper::GetAttribute(TXMLHelper::GetSubNode(Node, QStringLiteral("InstallTargetsRef")),
                                                 QStringLiteral("targetSetID"));
    return true;
}
