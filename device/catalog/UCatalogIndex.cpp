#include "device/catalog/UCatalogIndex.h"

#include "foundation/UXMLHelper.h"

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

// Whether the node, whose name is NodeName, is an element called Name. Most nodes differ in the
// first character, so the node's type is asked only of the few that match.
bool named(pugi::xml_node Node, const char* NodeName, const char* Name) {
    return TXMLHelper::SameName(NodeName, Name) && Node.type() == pugi::node_element;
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

// Visits the nodes it is given, and with the library's traversal every node below them, in
// document order: a walk that asks for parent, child and sibling of every node costs several
// times as much on a large catalogue.
class TCatalogIndex::TWalker : public pugi::xml_tree_walker {
public:
    explicit TWalker(TCatalogIndex& Index) : FIndex(Index) {}

    // Whether the nodes visited next stand below /Catalog/CatalogItems.
    void SetInItems(bool InItems) { FInItems = InItems; }

    bool for_each(pugi::xml_node& Node) override {
        // Text and comments have no name; processing instructions have one but are no elements.
        const char* name = Node.name();
        if (!name[0])
            return true;
        if (FInItems)
            IndexItem(Node, name);
        if (named(Node, name, "CatalogItems")) {
            const pugi::xml_node parent = Node.parent();
            if (named(parent, parent.name(), "Catalog"))
                for (const TCategoryElement& category : CategoryElements)
                    if (Node.child(category.Name))
                        FIndex.FCategories.include(category.Category);
        } else if (name[0] == 'H' && named(Node, name, "HardwareIdentifier")) {
            insertFirst(FIndex.FHardwareIdentifiers, KeyFor(KeyOf(Node)), Node);
        }
        return true;
    }

    // Identifier elements in document order; entered once their number is known.
    std::vector<std::pair<TKey, pugi::xml_node>> FIdentifiers;

private:
    // A named node below /Catalog/CatalogItems.
    void IndexItem(pugi::xml_node Node, const char* Name) {
        switch (Name[0]) {
        case 'I':
            if (named(Node, Name, "Identifier"))
                FIdentifiers.emplace_back(KeyFor(KeyOf(Node)), Node);
            return;
        case 'A':
        case 'M':
        case 'P':
        case 'T':
            break;
        default:
            return;
        }
        for (int kind = 0; kind < TemplateRefKindCount; ++kind) {
            const TTemplateRefElement& reference = TemplateRefElements[kind];
            if (!named(Node, Name, reference.Name))
                continue;
            if (const pugi::xml_attribute id = Node.attribute(reference.Attribute))
                FIndex.FTemplateRefs[kind][view(id.value())].append(Node);
            return;
        }
    }

    TCatalogIndex& FIndex;
    bool FInItems = false;
};

void TCatalogIndex::Build(pugi::xml_node Document, pugi::xml_node Root) {
    *this = TCatalogIndex();
    // The items are what stands below a CatalogItems child of the root element.
    TWalker walker(*this);
    for (pugi::xml_node top = Document.first_child(); top; top = top.next_sibling()) {
        walker.SetInItems(false);
        walker.for_each(top);
        if (!Root || top != Root) {
            top.traverse(walker);
            continue;
        }
        for (pugi::xml_node child = Root.first_child(); child; child = child.next_sibling()) {
            walker.SetInItems(false);
            walker.for_each(child);
            walker.SetInItems(named(child, child.name(), "CatalogItems"));
            child.traverse(walker);
        }
    }
    FIdentifiers.reserve(qsizetype(walker.FIdentifiers.size()));
    for (const auto& [key, node] : walker.FIdentifiers)
        insertFirst(FIdentifiers, key, node);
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

QList<pugi::xml_node> TCatalogIndex::TemplateRefs(TTemplateRefKind Kind, const QString& TemplateId) const {
    return WithUtf8(TemplateId, [&](const QByteArray& utf8) { return FTemplateRefs[Kind].value(utf8); });
}
