/*
 * Reads a product's catalogue node into lists of device IDs, excluded items, components,
 * compatible software, features and newest-maps templates. LoadFromXML also builds three
 * case-folded sets from those lists. With them, ListsSoftware, ListsComponent and IsExcluded
 * become hash lookups that ignore case. Until LoadFromXML succeeds the sets are empty, and each of
 * those questions answers false. Feature checks stay case-sensitive searches of the list.
 */
#include "device/UProduct.h"

namespace {
// The texts of the nodes an XPath selects, in document order.
QStringList texts(const TXMLNode& node, const QString& xpath) {
    QStringList result;
    for (const TXMLNode& item : TXMLHelper::GetSubNodeList(node, xpath))
        result << TXMLHelper::GetNodeText(item, QString());
    return result;
}

// One entry per selected node, in document order.
QStringList attributes(const TXMLNode& node, const QString& xpath, const QString& attribute) {
    QStringList result;
    for (const TXMLNode& item : TXMLHelper::GetSubNodeList(node, xpath))
        result << TXMLHelper::GetAttribute(item, attribute);
    return result;
}
// Merges several lists into one set; identifiers that differ only in case become one entry.
QSet<QString> folded(std::initializer_list<const QStringList*> Lists) {
    QSet<QString> set;
    for (const QStringList* list : Lists)
        for (const QString& identifier : *list)
            set.insert(identifier.toCaseFolded());
    return set;
}

// Whether the set holds the identifier's case-folded form. Every item is asked about, and their
// identifiers are ASCII: folded on the stack, without a string of their own.
bool containsFolded(const QSet<QString>& Set, const QString& Identifier) {
    // Up to 128 UTF-16 units fit the stack buffer; longer identifiers take the allocating path.
    constexpr qsizetype Room = 128;
    const qsizetype size = Identifier.size();
    if (size > Room)
        return Set.contains(Identifier.toCaseFolded());
    char16_t folded[Room];
    const char16_t* text = reinterpret_cast<const char16_t*>(Identifier.utf16());
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i];
        // Any non-ASCII unit switches to full case folding, since only A to Z are lowered here.
        if (c >= 0x80)
            return Set.contains(Identifier.toCaseFolded());
        // For ASCII text, lowering A to Z gives the same result as toCaseFolded, so both paths
        // match the set's entries.
        folded[i] = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
    }
    // fromRawData wraps the buffer without copying; the string is used only within this call,
    // while the buffer still exists.
    return Set.contains(QString::fromRawData(reinterpret_cast<const QChar*>(folded), size));
}
} // namespace

TProduct::TProduct(const QString& ProductID) : FProductID(ProductID) {}

bool TProduct::LoadFromXML(const TXMLNode& Node) {
    if (!Node)
        return false;
    FXMLNode = Node;
    FProductName = TXMLHelper::GetNodeText(Node, QStringLiteral("Name/GenericName"));
    FDevices = attributes(Node, QStringLiteral("Device"), QStringLiteral("hardwareID"));
    FExcludes = texts(Node, QStringLiteral("ExcludedItems/IdentifierRef"));
    FMandatoryComponents = texts(Node, QStringLiteral("Software/MandatoryComponents/IdentifierRef"));
    FOptionalComponentsOffline = texts(Node, QStringLiteral("Software/OptionalComponents/Offline/IdentifierRef"));
    FOptionalComponentsOnline = texts(Node, QStringLiteral("Software/OptionalComponents/Online/IdentifierRef"));
    FOptionalComponentsShop = texts(Node, QStringLiteral("Software/OptionalComponents/Shop/IdentifierRef"));
    FCompatibleSoftwareItems = texts(Node, QStringLiteral("Software/SoftwareItem/IdentifierRef"));
    FFeatures = texts(Node, QStringLiteral("Feature"));
    FNewestMapsTemplates = attributes(Node, QStringLiteral("NewestMapsTemplateRef"), QStringLiteral("newestMapsID"));
    // Software identifiers get a set of their own, so a component identifier never counts as
    // compatible software.
    FSoftwareSet = folded({&FCompatibleSoftwareItems});
    FComponentSet = folded(
        {&FMandatoryComponents, &FOptionalComponentsOffline, &FOptionalComponentsOnline, &FOptionalComponentsShop});
    FExcludeSet = folded({&FExcludes});
    return true;
}

bool TProduct::ListsSoftware(const QString& Identifier) const {
    return containsFolded(FSoftwareSet, Identifier);
}

bool TProduct::ListsComponent(const QString& Identifier) const {
    return containsFolded(FComponentSet, Identifier);
}

bool TProduct::IsExcluded(const QString& Identifier) const {
    return containsFolded(FExcludeSet, Identifier);
}

bool TProduct::HasFeature(const QString& Feature) const {
    // Unlike identifiers, features must match exactly: "ASR" is not "asr".
    return FFeatures.contains(Feature, Qt::CaseSensitive);
}

bool TProduct::SupportsNewestMaps() const {
    // Needs both the feature and at least one template.
    return HasFeature(QStringLiteral("newestMaps")) && !FNewestMapsTemplates.isEmpty();
}

bool TProduct::SupportsASR() const {
    return HasFeature(QStringLiteral("asr"));
}

bool TProduct::SupportsInternalSDCard() const {
    // The flag is inverse, so a product that lists no features supports the SD card.
    return !HasFeature(QStringLiteral("sdCardUnsupported"));
}

bool TProduct::SupportsTrainingManager() const {
    return HasFeature(QStringLiteral("trainingManagerSupported"));
}

// A null pointer answers false without writing anything; otherwise the templates are copied even
// when the answer is false.
bool TProduct::GetNewestMapsSupport(QStringList* Templates) const {
    if (!Templates)
        return false;
    *Templates = FNewestMapsTemplates;
    return SupportsNewestMaps() && !Templates->isEmpty();
}
