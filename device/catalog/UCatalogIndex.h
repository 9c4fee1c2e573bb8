#pragma once
#include "device/base/ULocations.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <pugixml.hpp>

// Item categories a catalogue lists.
enum TCatalogCategory { citAnnouncer, citTours, citSoftware, citSoftwareComponents, citMapItems, citPOIItems };
using TCatalogCategorySet = TEnumSet<TCatalogCategory>;

// The kinds of template reference an item element names, in the order installable items are
// gathered.
enum TTemplateRefKind { trkAnnouncer, trkMap, trkPOI, trkTour };
inline constexpr int TemplateRefKindCount = 4;

// Look-ups into one loaded catalogue document, built in one walk when it is loaded so that no
// question about an identifier scans the document again, and no outside text ever becomes part of
// an XPath expression. Keys are the texts exactly as the document has them (not trimmed, letter
// case counts); where several elements share a key, the first in document order wins, as a
// selection of the first match would. Keys are mostly views of the document's own text: an index
// must not outlive the document it was built on.
class TCatalogIndex {
public:
    // Document is the document node, Root its "Catalog" element (when null, only the hardware
    // identifiers and categories are indexed).
    void Build(pugi::xml_node Document, pugi::xml_node Root);

    // The first "Identifier" element below /Catalog/CatalogItems (at any depth) with this text.
    [[nodiscard]] pugi::xml_node Identifier(const QString& Text) const { return find(FIdentifiers, Text); }
    // The first "HardwareIdentifier" element anywhere in the document with this text.
    [[nodiscard]] pugi::xml_node HardwareIdentifier(const QString& Text) const {
        return find(FHardwareIdentifiers, Text);
    }
    // The first /Catalog/Products/Product with this "pid".
    [[nodiscard]] pugi::xml_node Product(const QString& Pid) const { return find(FProducts, Pid); }
    // The first /Catalog/Templates/InstallTargetSets/InstallTargetSet with this "targetSetID".
    [[nodiscard]] pugi::xml_node InstallTargetSet(const QString& Id) const { return find(FInstallTargetSets, Id); }
    // Every reference element of that kind below /Catalog/CatalogItems naming the template, in
    // document order.
    [[nodiscard]] QList<pugi::xml_node> TemplateRefs(TTemplateRefKind Kind, const QString& TemplateId) const;
    // Categories whose element stands below some Catalog/CatalogItems element.
    [[nodiscard]] TCatalogCategorySet Categories() const { return FCategories; }
    // Identifier elements indexed (the distinct identifiers of the catalogue's items).
    [[nodiscard]] qsizetype IdentifierCount() const { return FIdentifiers.size(); }

    // Calls Use with the UTF-8 form of Key, made on the stack when it is ASCII (identifiers are).
    template <typename Use> static auto WithUtf8(const QString& Key, Use use) {
        constexpr qsizetype Room = 128;
        const qsizetype size = Key.size();
        if (size <= Room) {
            char bytes[Room];
            const char16_t* text = reinterpret_cast<const char16_t*>(Key.utf16());
            qsizetype i = 0;
            for (; i < size && text[i] < 0x80; ++i)
                bytes[i] = static_cast<char>(text[i]);
            if (i == size)
                return use(QByteArray::fromRawData(bytes, size));
        }
        return use(Key.toUtf8());
    }

    // XPath string value of an element: the text of all its text and CDATA descendants.
    [[nodiscard]] static QByteArray StringValue(pugi::xml_node Node);

private:
    // A key and its hash, worked out once: where the walk meets the text, which is then at hand.
    // Neither filling the table nor probing it reads a key's text again, except to confirm a match.
    struct TKey {
        QByteArray Text;
        size_t Hash;
        bool operator==(const TKey& Other) const { return Hash == Other.Hash && Text == Other.Text; }
        friend size_t qHash(const TKey& Key, size_t) { return Key.Hash; }
    };
    using TTable = QHash<TKey, pugi::xml_node>;
    [[nodiscard]] static TKey KeyFor(const QByteArray& Text);
    [[nodiscard]] static pugi::xml_node find(const TTable& Table, const QString& Key);
    // The element's string value, as a view of the document's text when it is one text node.
    [[nodiscard]] static QByteArray KeyOf(pugi::xml_node Node);
    class TWalker;

    TTable FIdentifiers;
    TTable FHardwareIdentifiers;
    TTable FProducts;
    TTable FInstallTargetSets;
    QHash<QByteArray, QList<pugi::xml_node>> FTemplateRefs[TemplateRefKindCount];
    TCatalogCategorySet FCategories;
};
