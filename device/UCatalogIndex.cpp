#include "device/UCatalogIndex.h"

#include <cstring>
#include <utility>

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
    return NodeName[0] == Name[0] && std::strcmp(NodeName, Name) == 0 && Node.type() == pugi::node_element;
}

void insertFirst(QHash<QByteArray, pugi::xml_node>& Table, QByteArray Key, pugi::xml_node Node) {
    if (!Table.contains(Key))
        Table.insert(std::move(Key), Node);
}

// A view of a text of the document, which outlives the index.
QByteArray view(const char* Text) {
    return QByteArray::fromRawData(Text, qsizetype(std::strlen(Text)));
}

// Calls Use with the UTF-8 form of Key, made on the stack when it is ASCII (identifiers are).
template <typename Use> auto withUtf8(const QString& Key, Use use) {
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

pugi::xml_node TCatalogIndex::find(const TTable& Table, const QString& Key) {
    return withUtf8(Key, [&](const QByteArray& utf8) { return Table.value(utf8); });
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

// Visits every node of the document once, in document order. Library-driven traversal: a walk
// that asks for parent, child and sibling of every node costs several times as much on a large
// catalogue.
class TCatalogIndex::TWalker : public pugi::xml_tree_walker {
public:
    TWalker(TCatalogIndex& Index, pugi::xml_node Root) : FIndex(Index), FRoot(Root) {}

    bool for_each(pugi::xml_node& Node) override {
        // Text has no name; processing instructions have one but are no elements.
        const char* name = Node.name();
        const bool items = named(Node, name, "CatalogItems");
        // Children of the document's root element are at depth 1; everything below a
        // /Catalog/CatalogItems element comes before the next node of that depth.
        if (depth() == 1)
            FInItems = FRoot && items && Node.parent() == FRoot;
        else if (FInItems)
            FIndex.IndexItem(Node, name);
        if (items) {
            const pugi::xml_node parent = Node.parent();
            if (named(parent, parent.name(), "Catalog"))
                for (const TCategoryElement& category : CategoryElements)
                    if (Node.child(category.Name))
                        FIndex.FCategories.include(category.Category);
        } else if (named(Node, name, "HardwareIdentifier")) {
            insertFirst(FIndex.FHardwareIdentifiers, KeyOf(Node), Node);
        }
        return true;
    }

private:
    TCatalogIndex& FIndex;
    pugi::xml_node FRoot;
    bool FInItems = false;
};

void TCatalogIndex::Build(pugi::xml_node Document, pugi::xml_node Root) {
    *this = TCatalogIndex();
    TWalker walker(*this, Root);
    Document.traverse(walker);
    if (!Root)
        return;
    for (pugi::xml_node products = Root.child("Products"); products; products = products.next_sibling("Products"))
        for (pugi::xml_node product = products.child("Product"); product; product = product.next_sibling("Product"))
            if (const pugi::xml_attribute pid = product.attribute("pid"))
                insertFirst(FProducts, view(pid.value()), product);
    for (pugi::xml_node templates = Root.child("Templates"); templates; templates = templates.next_sibling("Templates"))
        for (pugi::xml_node sets = templates.child("InstallTargetSets"); sets;
             sets = sets.next_sibling("InstallTargetSets"))
            for (pugi::xml_node set = sets.child("InstallTargetSet"); set; set = set.next_sibling("InstallTargetSet"))
                if (const pugi::xml_attribute id = set.attribute("targetSetID"))
                    insertFirst(FInstallTargetSets, view(id.value()), set);
}

void TCatalogIndex::IndexItem(pugi::xml_node Node, const char* Name) {
    if (named(Node, Name, "Identifier")) {
        insertFirst(FIdentifiers, KeyOf(Node), Node);
        return;
    }
    for (int kind = 0; kind < TemplateRefKindCount; ++kind) {
        const TTemplateRefElement& reference = TemplateRefElements[kind];
        if (!named(Node, Name, reference.Name))
            continue;
        if (const pugi::xml_attribute id = Node.attribute(reference.Attribute)) {
            FTemplateRefs[kind][view(id.value())].append(Node);
        }
        return;
    }
}

QList<pugi::xml_node> TCatalogIndex::TemplateRefs(TTemplateRefKind Kind, const QString& TemplateId) const {
    return withUtf8(TemplateId, [&](const QByteArray& utf8) { return FTemplateRefs[Kind].value(utf8); });
}
