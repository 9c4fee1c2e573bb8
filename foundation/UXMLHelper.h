#pragma once
#include "platform/DateTime.h"

#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <cstring>
#include <memory>
#include <pugixml.hpp>
#include <stdexcept>
#include <string_view>

class EXMLHelperException : public std::runtime_error {
public:
    explicit EXMLHelperException(const QString& Message) : std::runtime_error(Message.toStdString()) {}
    using std::runtime_error::runtime_error;
};

// One node of a document: an element, text, CDATA, comment or processing instruction, the
// document itself, or an attribute selected by XPath. It shares ownership of its document, so a
// node stays valid for as long as anybody keeps it. A default-constructed node is null.
class TXMLNode {
public:
    TXMLNode() = default;
    TXMLNode(std::shared_ptr<pugi::xml_document> Document, pugi::xpath_node Item)
        : FDocument(std::move(Document)), FItem(Item) {}

    [[nodiscard]] bool IsNull() const { return !FItem; }
    explicit operator bool() const { return static_cast<bool>(FItem); }
    // The pugixml node (null for an attribute) for reading further or for changing the document.
    [[nodiscard]] pugi::xml_node Node() const { return FItem.node(); }
    [[nodiscard]] pugi::xml_attribute Attribute() const { return FItem.attribute(); }
    [[nodiscard]] const std::shared_ptr<pugi::xml_document>& Document() const { return FDocument; }
    // Another node of the same document.
    [[nodiscard]] TXMLNode Wrap(pugi::xml_node Other) const { return {FDocument, pugi::xpath_node(Other)}; }

    [[nodiscard]] QString NodeName() const;  // qualified: "gs:cache"
    [[nodiscard]] QString LocalName() const; // "cache"
    [[nodiscard]] QString Prefix() const;    // "gs"; empty without a prefix
    // "element", "attribute", "text", "cdatasection", "comment", "processinginstruction",
    // "documenttype" or "document".
    [[nodiscard]] QString NodeTypeString() const;
    // The text of a text, CDATA, comment or processing-instruction node or of an attribute;
    // empty for elements and the document.
    [[nodiscard]] QString NodeValue() const;
    [[nodiscard]] TXMLNode FirstChild() const;
    [[nodiscard]] TXMLNode NextSibling() const;
    [[nodiscard]] TXMLNode ParentNode() const;

    bool operator==(const TXMLNode& Other) const { return FItem == Other.FItem; }

private:
    std::shared_ptr<pugi::xml_document> FDocument;
    pugi::xpath_node FItem;
};
using TXMLNodeList = QList<TXMLNode>;

// Values for the $name variables of an XPath expression. Text from outside (identifiers, language
// codes) is always bound this way, never spliced into the expression.
using TXPathVariables = QHash<QString, QString>;

// One XML document for the program's readers, and the reading helpers every reader uses.
// Documents are parsed without DTD processing: no external entity or DTD is ever fetched.
// Missing elements and attributes read as an empty text, 0 or false; numbers are always written
// with "." whatever the user's locale. An object belongs to the thread that created it; the static
// helpers keep no state.
class TXMLHelper {
public:
    TXMLHelper();

    // Whitespace-only text nodes are dropped unless this is set before loading (documents that
    // are saved again keep their layout).
    void SetPreserveWhiteSpace(bool Value) { FPreserveWhiteSpace = Value; }
    [[nodiscard]] bool PreserveWhiteSpace() const { return FPreserveWhiteSpace; }
    // A file larger than this many bytes is not read at all: the load fails with ErrorFileTooLarge.
    // Readers of files of a known kind set the most a real file of that kind holds; 0 (the
    // default) reads a file of any size.
    void SetMaxFileBytes(qint64 Value) { FMaxFileBytes = Value; }
    [[nodiscard]] qint64 MaxFileBytes() const { return FMaxFileBytes; }
    // ErrorCode of a load refused for the file's size (apart from the parser's own codes).
    static constexpr int ErrorFileTooLarge = 0x100;

    // Each load replaces the document; nodes handed out before keep the old document alive.
    // False when the file cannot be read or is not well-formed (see the Error... properties).
    [[nodiscard]] bool Load(const QString& FileName);
    // As Load, RootNode then being the element the XPath RootNode selects in the document. True
    // when the document loaded, even when no such element exists (RootNode is then null).
    [[nodiscard]] bool Load(const QString& FileName, const QString& RootNode);

    [[nodiscard]] const std::shared_ptr<pugi::xml_document>& XMLDocument() const { return FXMLDocument; }
    [[nodiscard]] TXMLNode RootNode() const { return FRootNode; }
    // The last load's failure: a non-zero code, the line and character position (from 1), and
    // the reason; 0 and empty after a successful load.
    [[nodiscard]] int ErrorCode() const { return FErrorCode; }
    [[nodiscard]] int ErrorLine() const { return FErrorLine; }
    [[nodiscard]] int ErrorPosition() const { return FErrorPosition; }
    [[nodiscard]] QString ErrorReason() const { return FErrorReason; }

    [[nodiscard]] static bool HasAttribute(const TXMLNode& Node, const QString& AttName);
    [[nodiscard]] static QString GetAttribute(const TXMLNode& Node, const QString& AttName);
    [[nodiscard]] static double GetAttributeAsDouble(const TXMLNode& Node, const QString& AttName);
    // False when missing; "true"/"false" in any letter case, or a number (0 is false); any other
    // text raises EXMLHelperException.
    [[nodiscard]] static bool GetAttributeAsBool(const TXMLNode& Node, const QString& AttName);

    // The first node (in document order) the XPath selects from Node, or null. A null Node raises
    // EXMLHelperException "Undefined Node in GetSubNode"; so does an invalid expression.
    [[nodiscard]] static TXMLNode GetSubNode(const TXMLNode& Node, const QString& SubNodeName,
                                             const TXPathVariables& Variables = {});
    // Every node the XPath selects, in document order; a null Node raises "Undefined Node in
    // GetSubNodeList".
    [[nodiscard]] static TXMLNodeList GetSubNodeList(const TXMLNode& Node, const QString& SubNodesName,
                                                     const TXPathVariables& Variables = {});
    // The value of the first child of the node the XPath selects (of Node itself for an empty
    // expression) - not the joined text of all children. Empty for a null Node, when nothing is
    // selected, or when the first child is missing or is an element.
    [[nodiscard]] static QString GetNodeText(const TXMLNode& Node, const QString& SubNodeName,
                                             const TXPathVariables& Variables = {});
    [[nodiscard]] static double GetNodeTextAsDouble(const TXMLNode& Node, const QString& SubNodeName);
    [[nodiscard]] static TDateTime GetNodeTextAsDateTime(const TXMLNode& Node, const QString& SubNodeName);
    // The value of the node's first child; empty when the node or its first child is missing.
    [[nodiscard]] static QString GetTextContent(const TXMLNode& TextNode);

    // xs:dateTime text to a date-time, the time taken as written (a zone is not applied and
    // fractions of seconds are dropped). Text that is not in that form is read with the user's
    // regional date settings; what cannot be read gives 0.
    [[nodiscard]] static TDateTime DecodeXSDateTimeString(const QString& xsDateTime);

    // The two conversions above on UTF-8 text, for readers that go through a file without keeping
    // a document: a number as GetNodeTextAsDouble reads it (0 for anything else: no inf or nan,
    // nothing out of range) and a date-time as GetNodeTextAsDateTime reads it, both after trimming.
    // The usual forms are read from the bytes directly; no QString is made for them.
    [[nodiscard]] static double TextAsDouble(std::string_view Utf8);
    [[nodiscard]] static TDateTime TextAsDateTime(std::string_view Utf8);

    // *[local-name()="name"] (direct children) or //*[local-name()="name"] (any descendant).
    [[nodiscard]] static QString BuildLocalNameXPathString(const QString& XmlTagName, bool FindAllNodes);
    // Text, number and date-time of the first child element with that local name, in any namespace.
    [[nodiscard]] static QString GetStringNoNamespace(const TXMLNode& Node, const QString& Element);
    [[nodiscard]] static double GetDoubleNoNamespace(const TXMLNode& Node, const QString& Element);
    [[nodiscard]] static TDateTime GetTimestampNoNamespace(const TXMLNode& Node, const QString& Element);
    // Attributes are matched by their plain name.
    [[nodiscard]] static double GetAttributeNoNamespace(const TXMLNode& Node, const QString& Attribute);
    // All, or the first, direct child elements with that local name.
    [[nodiscard]] static TXMLNodeList SelectNodesNoNamespace(const TXMLNode& FromNode, const QString& Name);
    [[nodiscard]] static TXMLNode SelectNodeNoNamespace(const TXMLNode& FromNode, const QString& Name);

    // Skip text nodes only: comments, CDATA sections and processing instructions are returned.
    [[nodiscard]] static TXMLNode GetFirstNonTextChild(const TXMLNode& Node);
    [[nodiscard]] static TXMLNode GetNextNonTextSibling(const TXMLNode& Node);

    // The same reads on pugixml nodes with fixed element and attribute names, for readers that go
    // through thousands of elements: no name is converted and no expression is built.
    // The first child element called Name; null when there is none.
    [[nodiscard]] static pugi::xml_node ChildElement(pugi::xml_node Node, const char* Name);
    // Whether the node is an element called Name.
    [[nodiscard]] static bool IsElement(pugi::xml_node Node, const char* Name) {
        // Most nodes differ in the name; the type is asked only of those that match.
        return SameName(Node.name(), Name) && Node.type() == pugi::node_element;
    }
    // Compared here rather than in a call: names are a few characters long, and readers compare
    // several with each element they pass.
    [[nodiscard]] static bool SameName(const char* A, const char* B) {
        for (; *A == *B; ++A, ++B)
            if (!*A)
                return true;
        return false;
    }
    // The first child element of each of the names, found in one pass over the children; null
    // where there is none.
    template <size_t N>
    [[nodiscard]] static std::array<pugi::xml_node, N> ChildElements(pugi::xml_node Node,
                                                                     const std::array<const char*, N>& Names) {
        std::array<pugi::xml_node, N> found{};
        for (pugi::xml_node child = Node.first_child(); child; child = child.next_sibling()) {
            const char* name = child.name();
            for (size_t i = 0; i < N; ++i)
                if (SameName(name, Names[i])) {
                    if (!found[i] && child.type() == pugi::node_element)
                        found[i] = child;
                    break;
                }
        }
        return found;
    }
    // Every element a relative path of element names ("Software/SoftwareItem/IdentifierRef")
    // reaches from Node, in document order, as GetSubNodeList selects them.
    [[nodiscard]] static QList<pugi::xml_node> Elements(pugi::xml_node Node, const char* Path);
    // The first element reached through Name and then ChildName ("Name/GenericName"), looking
    // into every Name child in turn; null when there is none.
    [[nodiscard]] static pugi::xml_node ChildElement(pugi::xml_node Node, const char* Name, const char* ChildName);
    // The value of the node's first child as GetTextContent gives it, in UTF-8: empty (never null)
    // when the node or its first child is missing or that child is an element.
    [[nodiscard]] static const char* FirstChildValue(pugi::xml_node Node);
    [[nodiscard]] static QString NodeText(pugi::xml_node Node);
    // GetNodeTextAsDateTime of the element itself; 0 for a null node.
    [[nodiscard]] static TDateTime ElementDateTime(pugi::xml_node Element);
    // The attribute's value; empty when the node is no element or has no such attribute.
    [[nodiscard]] static QString AttributeText(pugi::xml_node Node, const char* Name);

private:
    bool LoadDocument(const QString& FileName);

    std::shared_ptr<pugi::xml_document> FXMLDocument;
    TXMLNode FRootNode;
    bool FPreserveWhiteSpace = false;
    qint64 FMaxFileBytes = 0;
    int FErrorCode = 0;
    int FErrorLine = 0;
    int FErrorPosition = 0;
    QString FErrorReason;
};
