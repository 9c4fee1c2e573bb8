/*
 * Loads a product element into identifier lists, device hardware IDs, features and newest-maps
 * templates. It then builds case-folded sets from the identifier lists, so that questions asked of
 * every catalogue item are hash lookups. LoadFromXML must run first; until then the sets are empty
 * and every answer is false. Folding is done by hand for ASCII and by toCaseFolded otherwise, so
 * stored and asked forms agree.
 */
#include "device/catalog/UProduct.h"

namespace {
// The texts of the elements a path reaches, in document order.
QStringList texts(pugi::xml_node Node, const char* Path) {
    QStringList result;
    for (const pugi::xml_node element : TXMLHelper::Elements(Node, Path))
        result << TXMLHelper::NodeText(element);
    return result;
}

QStringList attributes(pugi::xml_node Node, const char* Path, const char* Attribute) {
    QStringList result;
    for (const pugi::xml_node element : TXMLHelper::Elements(Node, Path))
        result << TXMLHelper::AttributeText(element, Attribute);
    return result;
}

// Identifiers are ASCII: their case-folded form is made directly, the general folding only for
// other text.
QString caseFolded(const QString& Identifier) {
    // Reads the UTF-16 units directly into an uninitialised buffer. The first unit at or above
    // 0x80 abandons that buffer and folds the whole text the general way. For example, "ABC-1"
    // becomes "abc-1" here, while "Äb" goes through toCaseFolded.
    const char16_t* text = reinterpret_cast<const char16_t*>(Identifier.utf16());
    const qsizetype size = Identifier.size();
    QString folded(size, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(folded.data());
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i];
        if (c >= 0x80)
            return Identifier.toCaseFolded();
        out[i] = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
    }
    return folded;
}

QSet<QString> folded(std::initializer_list<const QStringList*> Lists) {
    QSet<QString> set;
    // Counts all the lists first so the set is sized once. Duplicates across lists collapse into
    // one entry, so the reserve can exceed the final size.
    qsizetype count = 0;
    for (const QStringList* list : Lists)
        count += list->size();
    set.reserve(count);
    for (const QStringList* list : Lists)
        for (const QString& identifier : *list)
            set.insert(caseFolded(identifier));
    return set;
}

// Whether the set holds the identifier's case-folded form, folded on the stack when it is short
// and ASCII: every item is asked about.
bool containsFolded(const QSet<QString>& Set, const QString& Identifier) {
    // Most products exclude nothing.
    if (Set.isEmpty())
        return false;
    constexpr qsizetype Room = 128;
    const qsizetype size = Identifier.size();
    if (size > Room)
        return Set.contains(caseFolded(Identifier));
    char16_t folded[Room];
    const char16_t* text = reinterpret_cast<const char16_t*>(Identifier.utf16());
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i];
        if (c >= 0x80)
            return Set.contains(Identifier.toCaseFolded());
        folded[i] = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
    }
    // fromRawData wraps the stack buffer without copying, so the string is valid only for this
    // lookup. The hand-folded form equals what caseFolded stored for the same ASCII text.
    return Set.contains(QString::fromRawData(reinterpret_cast<const QChar*>(folded), size));
}
} // namespace

TProduct::TProduct(const QString& ProductID) : FProductID(ProductID) {}

bool TProduct::LoadFromXML(const TXMLNode& Node) {
    if (!Node)
        return false;
    FXMLNode = Node;
    const pugi::xml_node product = Node.Node();
    FProductName = TXMLHelper::NodeText(TXMLHelper::ChildElement(product, "Name", "GenericName"));
    FDevices = attributes(product, "Device", "hardwareID");
    FExcludes = texts(product, "ExcludedItems/IdentifierRef");
    FMandatoryComponents = texts(product, "Software/MandatoryComponents/IdentifierRef");
    FOptionalComponentsOffline = texts(product, "Software/OptionalComponents/Offline/IdentifierRef");
    FOptionalComponentsOnline = texts(product, "Software/OptionalComponents/Online/IdentifierRef");
    FOptionalComponentsShop = texts(product, "Software/OptionalComponents/Shop/IdentifierRef");
    FCompatibleSoftwareItems = texts(product, "Software/SoftwareItem/IdentifierRef");
    FFeatures = texts(product, "Feature");
    FNewestMapsTemplates = attributes(product, "NewestMapsTemplateRef", "newestMapsID");
    // The sets are built only after every list is filled. Components combine four lists, so an
    // identifier that is both mandatory and optional online gives one entry.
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
    // Unlike the identifier questions, features compare exactly: "ASR" does not match "asr".
    return FFeatures.contains(Feature, Qt::CaseSensitive);
}

bool TProduct::SupportsNewestMaps() const {
    return HasFeature(QStringLiteral("newestMaps")) && !FNewestMapsTemplates.isEmpty();
}

bool TProduct::SupportsASR() const {
    return HasFeature(QStringLiteral("asr"));
}

bool TProduct::SupportsInternalSDCard() const {
    // Inverted: support is assumed unless the product names sdCardUnsupported.
    return !HasFeature(QStringLiteral("sdCardUnsupported"));
}

bool TProduct::SupportsTrainingManager() const {
    return HasFeature(QStringLiteral("trainingManagerSupported"));
}

bool TProduct::GetNewestMapsSupport(QStringList* Templates) const {
    if (!Templates)
        return false;
    *Templates = FNewestMapsTemplates;
    // Templates was filled before this test. So a product that lists templates but lacks the
    // newestMaps feature still hands back its list while answering false.
    return SupportsNewestMaps() && !Templates->isEmpty();
}
