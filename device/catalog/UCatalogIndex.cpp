#include "device/catalog/UCatalogIndex.h"

#include "device/catalog/UCatalogWorkers.h"
#include "device/catalog/UCatalogXMLValues.h"
#include "foundation/UXMLHelper.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace {
// Visits every node below Root in document order, without recursion: a deeply nested document
// must not exhaust the stack.
template <typename Visit> void forEachDescendant(pugi::xml_node Root, Visit visit) {
    pugi::xml_node node = Root.first_child();
    while (node) {
        visit(node);
        if (pugi::xml_node child = node.first_child()) {
            node = child;
            continue;
        }
        while (node != Root && !node.next_sibling())
            node = node.parent();
        if (node == Root)
            break;
        node = node.next_sibling();
    }
}

// Whether two names are equal. The walk compares every name of the document with a few: mostly they
// differ within the first characters.
bool sameName(const char* A, const char* B) {
    return TXMLHelper::SameName(A, B);
}

// Whether the node, whose name is NodeName, is an element called Name. Most nodes differ in the
// first character, so the node's type is asked only of the few that match.
bool named(pugi::xml_node Node, const char* NodeName, const char* Name) {
    return sameName(NodeName, Name) && Node.type() == pugi::node_element;
}

// One probe: a slot made by the look-up holds a null node, and no stored node is null.
template <typename TTable, typename TKey> void insertFirst(TTable& Table, const TKey& Key, pugi::xml_node Node) {
    pugi::xml_node& slot = Table[Key];
    if (!slot)
        slot = Node;
}

// A view of a text of the document, which outlives the index.
QByteArray view(const char* Text) {
    return QByteArray::fromRawData(Text, qsizetype(std::strlen(Text)));
}

struct TCategoryElement {
    const char* Name;
    TCatalogCategory Category;
};
constexpr TCategoryElement CategoryElements[] = {
    {"AnnouncerItems", citAnnouncer}, {"TourItems", citTours},
    {"SoftwareItems", citSoftware},   {"SoftwareComponents", citSoftwareComponents},
    {"MapItems", citMapItems},        {"POIItems", citPOIItems},
};

struct TTemplateRefElement {
    const char* Name;
    const char* Attribute;
};
// In the order of TTemplateRefKind.
constexpr TTemplateRefElement TemplateRefElements[TemplateRefKindCount] = {
    {"AnnouncerTemplateRef", "compatibleAnnouncerID"},
    {"MapTemplateRef", "compatibleMapID"},
    {"POITemplateRef", "compatiblePOIID"},
    {"TourTemplateRef", "compatibleTourID"},
};
// The first letters of the names the walk looks for: anywhere ("CatalogItems", "HardwareIdentifier")
// and below the items ("Identifier" and the reference elements).
constexpr unsigned char WatchedAnywhere = 1;
constexpr unsigned char WatchedInItems = 2;
constexpr auto WatchedFirst = [] {
    std::array<unsigned char, 256> table{};
    table['C'] = table['H'] = WatchedAnywhere;
    table['I'] = table['A'] = table['M'] = table['P'] = table['T'] = WatchedInItems;
    return table;
}();
static_assert(TemplateRefElements[trkAnnouncer].Name[0] == 'A' && TemplateRefElements[trkMap].Name[0] == 'M' &&
              TemplateRefElements[trkPOI].Name[0] == 'P' && TemplateRefElements[trkTour].Name[0] == 'T');
} // namespace

TCatalogIndex::TKey TCatalogIndex::KeyFor(const QByteArray& Text) {
    // Seeded as the library's own tables are, so that crafted identifiers cannot be made to collide.
    return {Text, qHash(QByteArrayView(Text), QHashSeed::globalSeed())};
}

pugi::xml_node TCatalogIndex::find(const TTable& Table, const QString& Key) {
    return WithUtf8(Key, [&](const QByteArray& utf8) { return Table.value(KeyFor(utf8)); });
}

QByteArray TCatalogIndex::KeyOf(pugi::xml_node Node) {
    const pugi::xml_node first = Node.first_child();
    if (first && !first.next_sibling() && (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata))
        return view(first.value());
    return StringValue(Node);
}

QByteArray TCatalogIndex::StringValue(pugi::xml_node Node) {
    const pugi::xml_node first = Node.first_child();
    // The usual case: one text child.
    if (first && !first.next_sibling() && (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata))
        return QByteArray(first.value());
    QByteArray text;
    forEachDescendant(Node, [&](pugi::xml_node node) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
            text += node.value();
    });
    return text;
}

// What a walk gathers where the order counts (the first of several equal keys wins, references are
// listed in document order). A walk split into parts fills one for each part.
struct TCatalogIndex::TInOrder {
    std::vector<std::pair<TKey, pugi::xml_node>> Identifiers;
    std::vector<std::pair<TKey, pugi::xml_node>> HardwareIdentifiers;
    std::vector<TTemplateRef> TemplateRefs;
    std::vector<TTemplateEntry> Templates;

    // Adds what Later gathered, which follows in document order.
    void Append(TInOrder&& Later) {
        const auto join = [](auto& To, auto& From) {
            if (To.empty())
                To = std::move(From);
            else
                To.insert(To.end(), std::make_move_iterator(From.begin()), std::make_move_iterator(From.end()));
        };
        join(Identifiers, Later.Identifiers);
        join(HardwareIdentifiers, Later.HardwareIdentifiers);
        join(TemplateRefs, Later.TemplateRefs);
        join(Templates, Later.Templates);
    }
};

// What one walker gathers where the order does not count.
struct TCatalogIndex::TUnordered {
    // The templates the references name, each once; their ranges are read after the walk.
    TRangeTable NamedRanges;
    TCatalogCategorySet Categories;

    void Merge(TUnordered&& Other) {
        for (auto named = Other.NamedRanges.cbegin(); named != Other.NamedRanges.cend(); ++named)
            NamedRanges[named.key()];
        Categories = Categories + Other.Categories;
    }
};

// Visits the nodes it is given, and with the library's traversal every node below them, in
// document order: a walk that asks for parent, child and sibling of every node costs several
// times as much on a large catalogue.
class TCatalogIndex::TWalker : public pugi::xml_tree_walker {
public:
    TWalker(TInOrder& Out, TUnordered& Own) : FOut(&Out), FOwn(Own) {}

    // Where what the walk meets next in document order goes.
    void SetOut(TInOrder& Out) { FOut = &Out; }

    // Whether the nodes visited next stand below /Catalog/CatalogItems.
    void SetInItems(bool InItems) { FInItems = InItems; }
    // Whether the nodes visited next are the descendants of a /Catalog/Templates element, visited
    // by the library's traversal.
    void SetInTemplates(bool InTemplates) {
        FInTemplates = InTemplates;
        FInSets = false;
    }

    bool for_each(pugi::xml_node& Node) override {
        // Text and comments have no name; processing instructions have one but are no elements.
        const char* name = Node.name();
        const auto first = static_cast<unsigned char>(name[0]);
        if (!first)
            return true;
        if (!FInItems && FInTemplates)
            IndexTemplate(Node, name);
        // Most names start with a letter no name looked for starts with: one look at a table sends
        // them on, where comparing would branch a different way for each of them.
        const unsigned char watched =
            WatchedFirst[first] & (FInItems ? WatchedAnywhere | WatchedInItems : WatchedAnywhere);
        if (!watched)
            return true;
        if (watched & WatchedInItems)
            IndexItem(Node, name);
        switch (first) {
        case 'C':
            if (named(Node, name, "CatalogItems")) {
                const pugi::xml_node parent = Node.parent();
                if (named(parent, parent.name(), "Catalog"))
                    for (const TCategoryElement& category : CategoryElements)
                        if (Node.child(category.Name))
                            FOwn.Categories.include(category.Category);
            }
            break;
        case 'H':
            if (named(Node, name, "HardwareIdentifier"))
                FOut->HardwareIdentifiers.emplace_back(KeyFor(KeyOf(Node)), Node);
            break;
        default:
            break;
        }
        return true;
    }

private:
    // A named node below /Catalog/CatalogItems. The reference elements' names differ in the first
    // character, which picks the one name to compare with.
    void IndexItem(pugi::xml_node Node, const char* Name) {
        TTemplateRefKind kind;
        switch (Name[0]) {
        case 'I':
            if (named(Node, Name, "Identifier"))
                FOut->Identifiers.emplace_back(KeyFor(KeyOf(Node)), Node);
            return;
        case 'A':
            kind = trkAnnouncer;
            break;
        case 'M':
            kind = trkMap;
            break;
        case 'P':
            kind = trkPOI;
            break;
        case 'T':
            kind = trkTour;
            break;
        default:
            return;
        }
        const TTemplateRefElement& reference = TemplateRefElements[kind];
        if (!named(Node, Name, reference.Name))
            return;
        if (const pugi::xml_attribute id = Node.attribute(reference.Attribute)) {
            const TKey key = KeyFor(view(id.value()));
            FOut->TemplateRefs.push_back({kind, id.value(), Node, key.Hash});
            NoteNamed(key);
        }
    }

    // Notes the template a reference names. Many items name the same few templates: one met lately
    // is not looked up again. Done here, while the reference's text is at hand: after the walk it
    // lies somewhere in a document far larger than any cache.
    void NoteNamed(const TKey& Key) {
        TSeen& slot = FSeen[Key.Hash % FSeen.size()];
        if (slot.Used && slot.Hash == Key.Hash && slot.Text == Key.Text)
            return;
        slot = {true, Key.Hash, Key.Text};
        FOwn.NamedRanges[Key];
    }

    // A named node below /Catalog/Templates: the template entries are gathered where the walk
    // meets them rather than in a walk of their own.
    void IndexTemplate(pugi::xml_node Node, const char* Name) {
        switch (depth()) {
        case 0:
            // Any node of that name, as a look-up of the child by name finds it.
            FInSets = sameName(Name, "TemplateSets");
            return;
        case 1:
            // An entry: any element with attributes.
            if (FInSets && Node.type() == pugi::node_element)
                if (const pugi::xml_attribute id = Node.first_attribute())
                    FOut->Templates.push_back({id.value(), Node, KeyFor(view(id.value())).Hash});
            return;
        default:
            return;
        }
    }

    TInOrder* FOut;
    TUnordered& FOwn;
    // Templates named lately, by hash.
    struct TSeen {
        bool Used = false;
        size_t Hash = 0;
        QByteArray Text;
    };
    std::array<TSeen, 64> FSeen{};
    bool FInItems = false;
    bool FInTemplates = false;
    // Below a TemplateSets element.
    bool FInSets = false;
};

namespace {
// The walk below CatalogItems, where nearly all of a catalogue stands, is split into parts: each
// category and group element by itself and each element below a group whole, which several workers
// walk at once.
struct TPart {
    pugi::xml_node Node;
    // Whether the nodes below it belong to the part; otherwise only the node itself.
    bool Below;
};
// CatalogItems/category/group: deeper, finding the parts would step through every item, one
// wait for memory after another.
constexpr int SplitDepth = 2;
// A catalogue with fewer parts is walked by one worker: starting others would cost more than
// they gain.
constexpr size_t PartsWorthSharing = 64;
// Shares per worker, so that a worker that finishes early takes on more.
constexpr size_t SharesOfWorker = 8;

void addParts(std::vector<TPart>& Parts, pugi::xml_node Node, int Depth) {
    for (pugi::xml_node child = Node.first_child(); child; child = child.next_sibling()) {
        const bool whole = Depth + 1 >= SplitDepth;
        Parts.push_back({child, whole});
        if (!whole)
            addParts(Parts, child, Depth + 1);
    }
}
} // namespace

void TCatalogIndex::WalkItems(pugi::xml_node Items, TWalker& Walker, TInOrder& Out, TUnordered& Own, int Workers) {
    Walker.SetInItems(true);
    Walker.SetInTemplates(false);
    const bool chosen = Workers > 0;
    if (!chosen)
        Workers = CatalogWorkers::Available();
    if (Workers == 1) {
        Items.traverse(Walker);
        return;
    }
    std::vector<TPart> parts;
    addParts(parts, Items, 0);
    const auto walk = [](TWalker& By, const TPart* From, const TPart* To) {
        By.SetInItems(true);
        By.SetInTemplates(false);
        for (const TPart* part = From; part != To; ++part) {
            pugi::xml_node node = part->Node;
            By.for_each(node);
            if (part->Below)
                node.traverse(By);
        }
    };
    if (parts.size() < 2 || (!chosen && parts.size() < PartsWorthSharing)) {
        walk(Walker, parts.data(), parts.data() + parts.size());
        return;
    }
    // Shares of consecutive parts, each gathered on its own and joined in document order after;
    // each worker has a walker of its own.
    const size_t shares = std::min(parts.size(), size_t(Workers) * SharesOfWorker);
    std::vector<TInOrder> gathered(shares);
    std::vector<TUnordered> owns(size_t(Workers - 1));
    std::vector<TWalker> walkers;
    walkers.reserve(owns.size());
    for (TUnordered& own : owns)
        walkers.emplace_back(Out, own);
    CatalogWorkers::InShares(shares, Workers, [&](size_t Share, int Worker) {
        TWalker& by = Worker == 0 ? Walker : walkers[size_t(Worker - 1)];
        by.SetOut(gathered[Share]);
        walk(by, parts.data() + Share * parts.size() / shares, parts.data() + (Share + 1) * parts.size() / shares);
    });
    Walker.SetOut(Out);
    for (TInOrder& share : gathered)
        Out.Append(std::move(share));
    for (TUnordered& own : owns)
        Own.Merge(std::move(own));
}

void TCatalogIndex::Build(pugi::xml_node Document, pugi::xml_node Root, int Workers) {
    *this = TCatalogIndex();
    TInOrder gathered;
    TUnordered own;
    TWalker walker(gathered, own);
    for (pugi::xml_node top = Document.first_child(); top; top = top.next_sibling()) {
        walker.SetInItems(false);
        walker.SetInTemplates(false);
        walker.for_each(top);
        if (!Root || top != Root) {
            top.traverse(walker);
            continue;
        }
        for (pugi::xml_node child = Root.first_child(); child; child = child.next_sibling()) {
            walker.SetInItems(false);
            walker.SetInTemplates(false);
            walker.for_each(child);
            // The items are what stands below a CatalogItems child of the root element.
            if (named(child, child.name(), "CatalogItems")) {
                WalkItems(child, walker, gathered, own, Workers);
                continue;
            }
            walker.SetInTemplates(sameName(child.name(), "Templates"));
            child.traverse(walker);
        }
    }

    FIdentifiers.Fill(gathered.Identifiers);
    for (const auto& [key, node] : gathered.HardwareIdentifiers)
        insertFirst(FHardwareIdentifiers, key, node);
    FTemplateRefList = std::move(gathered.TemplateRefs);
    FNamedRanges = std::move(own.NamedRanges);
    FTemplates = std::move(gathered.Templates);
    FCategories = own.Categories;
    ReadTemplateRanges();
    if (!Root)
        return;
    for (pugi::xml_node products = Root.child("Products"); products; products = products.next_sibling("Products"))
        for (pugi::xml_node product = products.child("Product"); product; product = product.next_sibling("Product"))
            if (const pugi::xml_attribute pid = product.attribute("pid"))
                insertFirst(FProducts, KeyFor(view(pid.value())), product);
    for (pugi::xml_node templates = Root.child("Templates"); templates; templates = templates.next_sibling("Templates"))
        for (pugi::xml_node sets = templates.child("InstallTargetSets"); sets;
             sets = sets.next_sibling("InstallTargetSets"))
            for (pugi::xml_node set = sets.child("InstallTargetSet"); set; set = set.next_sibling("InstallTargetSet"))
                if (const pugi::xml_attribute id = set.attribute("targetSetID"))
                    insertFirst(FInstallTargetSets, KeyFor(view(id.value())), set);
}

void TCatalogIndex::TIdentifierTable::Fill(const std::vector<std::pair<TKey, pugi::xml_node>>& InOrder) {
    size_t capacity = 16;
    // At most half full, so that a search ends within a few slots.
    while (capacity < 2 * InOrder.size())
        capacity *= 2;
    FSlots.assign(capacity, TSlot{0, 0});
    FMask = capacity - 1;
    FEntries.clear();
    FEntries.reserve(InOrder.size());
    for (const auto& [key, node] : InOrder) {
        const uint32_t tag = TagOf(key.Hash);
        for (size_t i = key.Hash & FMask;; i = (i + 1) & FMask) {
            TSlot& slot = FSlots[i];
            if (slot.Entry == 0) {
                FEntries.push_back({key.Text, node});
                slot = {tag, uint32_t(FEntries.size())};
                break;
            }
            if (slot.Tag == tag && FEntries[slot.Entry - 1].Text == key.Text)
                break;
        }
    }
}

QList<pugi::xml_node> TCatalogIndex::TemplateRefs(TTemplateRefKind Kind, const QString& TemplateId) const {
    // Asked from several threads at once; the tables are only read once made.
    std::call_once(FTemplateRefs->Made, [this] {
        for (const TTemplateRef& reference : FTemplateRefList)
            FTemplateRefs->Tables[reference.Kind][view(reference.Id)].append(reference.Node);
    });
    return WithUtf8(TemplateId, [&](const QByteArray& utf8) { return FTemplateRefs->Tables[Kind].value(utf8); });
}

namespace {
// The version of the first CompatibleVersion below a Bound child ("From" or "Upto") of a template
// entry, or Missing when there is none.
qint64 boundOf(pugi::xml_node Entry, const char* Bound, qint64 Missing) {
    for (pugi::xml_node bound = Entry.child(Bound); bound; bound = bound.next_sibling(Bound)) {
        const pugi::xml_node version = bound.child("CompatibleVersion");
        if (!version)
            continue;
        const auto part = [&](const char* name) {
            return static_cast<qint64>(CatalogXML::Integer(version.attribute(name).value()));
        };
        return TCatalogIndex::VersionNumber(part("major"), part("minor"), part("release"));
    }
    return Missing;
}
} // namespace

TCatalogIndex::TVersionRange TCatalogIndex::RangeOf(pugi::xml_node Entry) {
    // 998.998.998: the end of a template without an upper bound.
    return {boundOf(Entry, "From", 0), boundOf(Entry, "Upto", VersionNumber(998, 998, 998))};
}

void TCatalogIndex::ReadTemplateRanges() {
    const auto keyOf = [](const auto& Item) { return TKey{view(Item.Id), Item.Hash}; };
    // From the last entry back, so that each named template's range is read from the entry that
    // decides it, and only from that one.
    std::vector<std::pair<pugi::xml_node, TVersionRange*>> deciding;
    for (auto entry = FTemplates.crbegin(); entry != FTemplates.crend(); ++entry) {
        const auto named = FNamedRanges.find(keyOf(*entry));
        if (named != FNamedRanges.end() && !named->Listed) {
            named->Listed = true;
            deciding.emplace_back(entry->Node, &named->Range);
        }
    }
    // An entry's bounds lie in the few hundred bytes after its node, which the parser made in
    // document order: they are asked for a few entries ahead, so that the waits for memory overlap.
    constexpr size_t Ahead = 4;
    constexpr int Lines = 10;
    for (size_t i = 0; i < deciding.size(); ++i) {
        if (i + Ahead < deciding.size())
            for (int line = 0; line < Lines; ++line)
                __builtin_prefetch(reinterpret_cast<const char*>(deciding[i + Ahead].first.internal_object()) +
                                   64 * line);
        *deciding[i].second = RangeOf(deciding[i].first);
    }
}

const TCatalogIndex::TVersionRange* TCatalogIndex::RangeIn(const TRangeTable& Table, const TKey& Key, bool& Found) {
    const auto range = Table.constFind(Key);
    Found = range != Table.cend();
    return Found && range->Listed ? &range->Range : nullptr;
}

const TCatalogIndex::TVersionRange* TCatalogIndex::Template(const QString& Id) const {
    return WithUtf8(Id, [&](const QByteArray& utf8) {
        const TKey key = KeyFor(utf8);
        bool found = false;
        if (const TVersionRange* range = RangeIn(FNamedRanges, key, found); found)
            return range;
        // A template no item of the catalogue names (asked for items from elsewhere): every entry
        // is read once, from several threads at once if need be.
        std::call_once(FAllRanges->Made, [this] {
            TRangeTable& all = FAllRanges->Table;
            all.reserve(qsizetype(FTemplates.size()));
            for (const TTemplateEntry& entry : FTemplates)
                all[KeyFor(view(entry.Id))] = {RangeOf(entry.Node), true};
        });
        return RangeIn(FAllRanges->Table, key, found);
    });
}
