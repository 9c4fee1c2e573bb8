#pragma once
#include "device/base/ULocations.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <cstdint>
#include <memory>
#include <mutex>
#include <pugixml.hpp>
#include <vector>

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
    // identifiers and categories are indexed). The items are walked by up to Workers threads at
    // once; 0 leaves it to the size of the catalogue and the machine. The index is the same either
    // way.
    void Build(pugi::xml_node Document, pugi::xml_node Root, int Workers = 0);

    // The first "Identifier" element below /Catalog/CatalogItems (at any depth) with this text.
    [[nodiscard]] pugi::xml_node Identifier(const QString& Text) const {
        return IdentifierAt(IdentifierEntry(Text, [](pugi::xml_node, const char*) {}));
    }
    // The same as the number of its entry (-1: none), calling Candidate(element, its text) for an
    // element whose key may match before the key is compared: a caller that goes on to read the
    // element can ask for its memory while the comparison waits for the text.
    template <typename TCandidate>
    [[nodiscard]] qsizetype IdentifierEntry(const QString& Text, TCandidate Candidate) const {
        return WithUtf8(Text, [&](const QByteArray& utf8) {
            const TKey key = KeyFor(utf8);
            return FIdentifiers.Find(key, Candidate);
        });
    }
    // The element of an identifier entry (0 .. IdentifierCount() - 1, in document order); null for
    // -1.
    [[nodiscard]] pugi::xml_node IdentifierAt(qsizetype Entry) const { return FIdentifiers.At(Entry); }
    // Its key, as the text the table holds.
    [[nodiscard]] const char* IdentifierTextAt(qsizetype Entry) const { return FIdentifiers.TextAt(Entry); }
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
    // The software versions a template entry fits, both ends included, as version numbers.
    struct TVersionRange {
        qint64 From;
        qint64 Upto;
        // Whether the software version lies in the range; none fits 0.0.0.
        [[nodiscard]] bool Fits(qint64 Version) const { return Version > 0 && From <= Version && Version <= Upto; }
    };
    // Software versions as one number, as template bounds are given.
    [[nodiscard]] static constexpr qint64 VersionNumber(qint64 Major, qint64 Minor, qint64 Release) {
        return Major * 10000 + Minor * 100 + Release;
    }
    // One entry below /Catalog/Templates/TemplateSets (an element with attributes): the value of its
    // first attribute, and the entry.
    struct TTemplateEntry {
        const char* Id;
        pugi::xml_node Node;
        // Of the identifier, worked out while the walk has it at hand.
        size_t Hash;
    };
    // Every template entry, in document order.
    [[nodiscard]] const std::vector<TTemplateEntry>& Templates() const { return FTemplates; }
    // The versions an entry fits: from the first CompatibleVersion below its first From and Upto
    // children that hold one; 0 and 998.998.998 where there is none.
    [[nodiscard]] static TVersionRange RangeOf(pugi::xml_node Entry);
    // The range of the last entry with this identifier (a later entry replaces an earlier one);
    // nullptr when there is none.
    [[nodiscard]] const TVersionRange* Template(const QString& Id) const;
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
    // The identifiers, the table asked most: open addressing over small slots, which a catalogue's
    // worth of keys keeps within a few hundred kilobytes, and the keys with their elements in
    // document order.
    class TIdentifierTable {
    public:
        // Keys and elements in document order; the first of equal keys wins.
        void Fill(const std::vector<std::pair<TKey, pugi::xml_node>>& InOrder);
        [[nodiscard]] qsizetype size() const { return qsizetype(FEntries.size()); }
        [[nodiscard]] pugi::xml_node At(qsizetype Entry) const {
            return Entry >= 0 ? FEntries[size_t(Entry)].Node : pugi::xml_node();
        }
        [[nodiscard]] const char* TextAt(qsizetype Entry) const { return FEntries[size_t(Entry)].Text.constData(); }
        // The key's entry, or -1.
        template <typename TCandidate> [[nodiscard]] qsizetype Find(const TKey& Key, TCandidate& Candidate) const {
            if (FSlots.empty())
                return -1;
            const uint32_t tag = TagOf(Key.Hash);
            for (size_t i = Key.Hash & FMask;; i = (i + 1) & FMask) {
                const TSlot slot = FSlots[i];
                if (slot.Entry == 0)
                    return -1;
                if (slot.Tag != tag)
                    continue;
                const TEntry& entry = FEntries[slot.Entry - 1];
                Candidate(entry.Node, entry.Text.constData());
                if (entry.Text == Key.Text)
                    return qsizetype(slot.Entry - 1);
            }
        }

    private:
        [[nodiscard]] static uint32_t TagOf(size_t Hash) { return uint32_t(uint64_t(Hash) >> 32) ^ uint32_t(Hash); }
        struct TSlot {
            uint32_t Tag;
            // The entry's index + 1; 0: free.
            uint32_t Entry;
        };
        struct TEntry {
            QByteArray Text;
            pugi::xml_node Node;
        };
        std::vector<TSlot> FSlots;
        std::vector<TEntry> FEntries;
        size_t FMask = 0;
    };
    [[nodiscard]] static TKey KeyFor(const QByteArray& Text);
    [[nodiscard]] static pugi::xml_node find(const TTable& Table, const QString& Key);
    // The element's string value, as a view of the document's text when it is one text node.
    [[nodiscard]] static QByteArray KeyOf(pugi::xml_node Node);
    class TWalker;
    struct TInOrder;
    struct TUnordered;
    // Walks what stands below the CatalogItems element Items.
    static void WalkItems(pugi::xml_node Items, TWalker& Walker, TInOrder& Out, TUnordered& Own, int Workers);

    TIdentifierTable FIdentifiers;
    TTable FHardwareIdentifiers;
    TTable FProducts;
    TTable FInstallTargetSets;
    // A template reference as the walk meets it.
    struct TTemplateRef {
        TTemplateRefKind Kind;
        const char* Id;
        pugi::xml_node Node;
        size_t Hash;
    };
    // The references by template, made from FTemplateRefList when first asked for: only gathering
    // the installable items asks, and a catalogue may hold a template for nearly every item.
    struct TTemplateRefTables {
        std::once_flag Made;
        QHash<QByteArray, QList<pugi::xml_node>> Tables[TemplateRefKindCount];
    };
    // The range of a template, or that no entry has its identifier.
    struct TTemplateRange {
        TVersionRange Range{0, 0};
        bool Listed = false;
    };
    using TRangeTable = QHash<TKey, TTemplateRange>;
    // The ranges of every entry, made when a template no item of the catalogue names is asked about.
    struct TAllRanges {
        std::once_flag Made;
        TRangeTable Table;
    };
    void ReadTemplateRanges();
    [[nodiscard]] static const TVersionRange* RangeIn(const TRangeTable& Table, const TKey& Key, bool& Found);

    std::vector<TTemplateRef> FTemplateRefList;
    std::unique_ptr<TTemplateRefTables> FTemplateRefs = std::make_unique<TTemplateRefTables>();
    std::vector<TTemplateEntry> FTemplates;
    // The templates the catalogue's items name: a catalogue may list many more than its items use,
    // and only those the items name are asked about, so that only their entries are read.
    TRangeTable FNamedRanges;
    std::unique_ptr<TAllRanges> FAllRanges = std::make_unique<TAllRanges>();
    TCatalogCategorySet FCategories;
};
