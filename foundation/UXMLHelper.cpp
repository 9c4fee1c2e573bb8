#include "foundation/UXMLHelper.h"

#include <QFile>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <optional>

namespace {
// Comments, CDATA and processing instructions stay in the tree (readers walk past them and the
// GPX writer saves the document again). No DTD is processed: entities other than the predefined
// ones and character references are left as written, so nothing outside the file is ever read.
constexpr unsigned BaseParseOptions =
    pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_declaration | pugi::parse_doctype;

QString fromUtf8(const char* text) {
    const size_t size = std::strlen(text);
    // Nearly every text of a document is ASCII, which is widened as it is: one look at all bytes
    // at once costs less than decoding them one sequence at a time.
    unsigned char bits = 0;
    for (size_t i = 0; i < size; ++i)
        bits |= static_cast<unsigned char>(text[i]);
    if (bits < 0x80)
        return QString::fromLatin1(text, static_cast<qsizetype>(size));
    return QString::fromUtf8(text, static_cast<qsizetype>(size));
}

// The characters QString::trimmed removes, as far as they are ASCII.
bool isAsciiBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A decimal number with optional sign and exponent, always with "."; ASCII, already trimmed.
std::optional<double> parseAsciiNumber(const char* begin, const char* end) {
    if (begin != end && *begin == '+')
        ++begin;
    const char* digits = begin != end && *begin == '-' ? begin + 1 : begin;
    // from_chars would also take "inf" and "nan".
    if (digits == end || !(std::isdigit(static_cast<unsigned char>(*digits)) || *digits == '.'))
        return std::nullopt;
    double value = 0;
    const auto r = std::from_chars(begin, end, value, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != end)
        return std::nullopt;
    return value;
}

// A number surrounded by blanks of any kind; text with other characters than ASCII is none.
std::optional<double> parseNumber(const QString& text) {
    const QByteArray bytes = text.trimmed().toLatin1();
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return std::nullopt;
    return parseAsciiNumber(bytes.constData(), bytes.constData() + bytes.size());
}

// The text without ASCII blanks at either end; AllAscii tells whether only ASCII is left (else a
// blank that QString::trimmed knows may stand at an end, and the text takes the QString route).
std::string_view trimAscii(std::string_view text, bool& AllAscii) {
    while (!text.empty() && isAsciiBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isAsciiBlank(text.back()))
        text.remove_suffix(1);
    AllAscii = std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    return text;
}

pugi::xpath_node_set evaluate(const TXMLNode& context, const QString& expression, const TXPathVariables& variables) {
    try {
        pugi::xpath_variable_set vars;
        for (auto it = variables.begin(); it != variables.end(); ++it)
            vars.set(it.key().toUtf8().constData(), it.value().toUtf8().constData());
        const pugi::xpath_query query(expression.toUtf8().constData(), &vars);
        const pugi::xpath_node item = context.Node()
                                          ? pugi::xpath_node(context.Node())
                                          : pugi::xpath_node(context.Attribute(), context.ParentNode().Node());
        pugi::xpath_node_set result = query.evaluate_node_set(item);
        result.sort();
        return result;
    } catch (const pugi::xpath_exception& e) {
        throw EXMLHelperException(QStringLiteral("Invalid XPath expression \"%1\": %2").arg(expression, e.what()));
    }
}

// A relative path of element names and "." or ".." steps ("Version", "Name/GenericName",
// "../MapTemplateRef"): most expressions the readers use. Such a path is evaluated by walking the
// tree, which reaches the same nodes in the same (document) order as the XPath would, without
// compiling an expression on every call; a catalogue of thousands of items reads a dozen of them
// per item. Held in a buffer of its own, as ASCII.
class TPlainPath {
public:
    explicit TPlainPath(const QString& path) {
        const qsizetype size = path.size();
        if (size == 0 || size >= qsizetype(sizeof FText))
            return;
        bool segmentStart = true;
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t c = path[i].unicode();
            if (c == '/') {
                if (segmentStart)
                    return;
                segmentStart = true;
            } else if (c == '.' && segmentStart) {
                // Only "." and "..": a name never starts with a dot.
                const bool twice = i + 1 < size && path[i + 1] == u'.';
                const qsizetype end = i + (twice ? 2 : 1);
                if (end < size && path[end] != u'/')
                    return;
                segmentStart = false;
                FText[i] = '.';
                if (twice)
                    FText[++i] = '.';
                continue;
            } else {
                const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
                const bool more = (c >= '0' && c <= '9') || c == '-' || c == '.';
                if (segmentStart ? !letter : !(letter || more))
                    return;
                segmentStart = false;
            }
            FText[i] = static_cast<char>(c);
        }
        FText[std::min<size_t>(static_cast<size_t>(size), sizeof FText - 1)] = 0;
        FPlain = !segmentStart;
    }
    [[nodiscard]] bool IsPlain() const { return FPlain; }
    [[nodiscard]] const char* Text() const { return FText; }

private:
    char FText[128];
    bool FPlain = false;
};

// Hands each node reached from node through the steps of path to found, in document order, until
// found answers false; answers false when it stopped early.
template <typename Found> bool walkPlainPath(pugi::xml_node node, const char* path, Found& found) {
    const char* slash = std::strchr(path, '/');
    const size_t length = slash ? static_cast<size_t>(slash - path) : std::strlen(path);
    const auto step = [&](pugi::xml_node next) { return slash ? walkPlainPath(next, slash + 1, found) : found(next); };
    if (path[0] == '.')
        return length == 1 ? step(node) : !node.parent() || step(node.parent());
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const char* name = child.name();
        if (name[0] != path[0] || std::strncmp(name, path, length) != 0 || name[length] != 0)
            continue;
        if (!step(child))
            return false;
    }
    return true;
}

// The first node a plain path reaches from node; null when none.
pugi::xml_node firstOnPlainPath(pugi::xml_node node, const TPlainPath& path) {
    pugi::xml_node first;
    auto take = [&](pugi::xml_node reached) {
        first = reached;
        return false;
    };
    walkPlainPath(node, path.Text(), take);
    return first;
}

// Compared on the UTF-8 names: GPX readers call this for every field of every track point.
bool hasLocalName(pugi::xml_node node, const QByteArray& localName) {
    if (node.type() != pugi::node_element)
        return false;
    const char* name = node.name();
    const char* colon = std::strchr(name, ':');
    return std::strcmp(colon ? colon + 1 : name, localName.constData()) == 0;
}

// The value of a node's first child when that child has one (text, CDATA, comment, processing
// instruction); nullptr otherwise.
const char* firstChildValue(pugi::xml_node node) {
    const pugi::xml_node child = node.first_child();
    switch (child.type()) {
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
    case pugi::node_pi:
        return child.value();
    default:
        return nullptr;
    }
}

TXMLNode firstChildByLocalName(const TXMLNode& node, const QString& name) {
    const QByteArray localName = name.toUtf8();
    for (pugi::xml_node child = node.Node().first_child(); child; child = child.next_sibling())
        if (hasLocalName(child, localName))
            return node.Wrap(child);
    return {};
}

TXMLNode skipText(TXMLNode node) {
    while (node && node.Node().type() == pugi::node_pcdata)
        node = node.NextSibling();
    return node;
}

// Line and character position (from 1) of a byte offset into UTF-8 text.
std::pair<int, int> lineAndColumn(const QByteArray& bytes, qsizetype offset) {
    int line = 1;
    int column = 1;
    for (qsizetype i = 0; i < offset && i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;
        }
    }
    return {line, column};
}
} // namespace

QString TXMLNode::NodeName() const {
    return FItem.attribute() ? fromUtf8(FItem.attribute().name()) : fromUtf8(FItem.node().name());
}

QString TXMLNode::LocalName() const {
    const QString name = NodeName();
    return name.mid(name.indexOf(u':') + 1);
}

QString TXMLNode::Prefix() const {
    const QString name = NodeName();
    const qsizetype colon = name.indexOf(u':');
    return colon < 0 ? QString() : name.left(colon);
}

QString TXMLNode::NodeTypeString() const {
    if (FItem.attribute())
        return QStringLiteral("attribute");
    switch (FItem.node().type()) {
    case pugi::node_element:
        return QStringLiteral("element");
    case pugi::node_pcdata:
        return QStringLiteral("text");
    case pugi::node_cdata:
        return QStringLiteral("cdatasection");
    case pugi::node_comment:
        return QStringLiteral("comment");
    case pugi::node_pi:
    case pugi::node_declaration: // the XML declaration counts as a processing instruction
        return QStringLiteral("processinginstruction");
    case pugi::node_doctype:
        return QStringLiteral("documenttype");
    case pugi::node_document:
        return QStringLiteral("document");
    case pugi::node_null:
        break;
    }
    return {};
}

QString TXMLNode::NodeValue() const {
    if (FItem.attribute())
        return fromUtf8(FItem.attribute().value());
    switch (FItem.node().type()) {
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
    case pugi::node_pi:
        return fromUtf8(FItem.node().value());
    default:
        return {};
    }
}

TXMLNode TXMLNode::FirstChild() const {
    return FItem.node() ? Wrap(FItem.node().first_child()) : TXMLNode();
}

TXMLNode TXMLNode::NextSibling() const {
    return FItem.node() ? Wrap(FItem.node().next_sibling()) : TXMLNode();
}

TXMLNode TXMLNode::ParentNode() const {
    return Wrap(FItem.parent());
}

TXMLHelper::TXMLHelper() : FXMLDocument(std::make_shared<pugi::xml_document>()) {}

bool TXMLHelper::LoadDocument(const QString& FileName) {
    FXMLDocument = std::make_shared<pugi::xml_document>();
    FRootNode = {};
    FErrorCode = FErrorLine = FErrorPosition = 0;
    FErrorReason.clear();
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        FErrorCode = file.error() == QFileDevice::OpenError && !file.exists() ? pugi::status_file_not_found
                                                                              : pugi::status_io_error;
        FErrorReason = file.errorString();
        return false;
    }
    // Past the bound nothing is read: the size a regular file tells beforehand decides, and of
    // anything else (a pipe, a file of unknown size) at most one byte more than the bound is read.
    const auto tooLarge = [this] {
        FErrorCode = ErrorFileTooLarge;
        FErrorReason = QStringLiteral("The file is larger than %1 bytes").arg(FMaxFileBytes);
        return false;
    };
    const qint64 size = file.size();
    if (FMaxFileBytes > 0 && size > FMaxFileBytes)
        return tooLarge();
    unsigned options = BaseParseOptions;
    if (FPreserveWhiteSpace)
        options |= pugi::parse_ws_pcdata;
    // A regular file is read straight into a buffer that the document takes over and parses in
    // place: a catalogue is tens of megabytes, and a second copy of it costs about as much as
    // parsing it. Anything else is read whole first.
    void* buffer = size > 0 ? pugi::get_memory_allocation_function()(static_cast<size_t>(size)) : nullptr;
    pugi::xml_parse_result result;
    QByteArray bytes;
    if (buffer && file.read(static_cast<char*>(buffer), size) == size && file.atEnd()) {
        result = FXMLDocument->load_buffer_inplace_own(buffer, static_cast<size_t>(size), options);
        if (!result) {
            // Parsing in place rewrote the buffer; the error's line is counted on the file as it is.
            file.seek(0);
            bytes = file.readAll();
        }
    } else {
        if (buffer)
            pugi::get_memory_deallocation_function()(buffer);
        file.seek(0);
        bytes = FMaxFileBytes > 0 ? file.read(FMaxFileBytes + 1) : file.readAll();
        if (FMaxFileBytes > 0 && bytes.size() > FMaxFileBytes)
            return tooLarge();
        result = FXMLDocument->load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()), options);
    }
    if (result)
        return true;
    FXMLDocument->reset();
    FErrorCode = result.status;
    std::tie(FErrorLine, FErrorPosition) = lineAndColumn(bytes, result.offset);
    FErrorReason = fromUtf8(result.description());
    return false;
}

bool TXMLHelper::Load(const QString& FileName) {
    if (!LoadDocument(FileName))
        return false;
    FRootNode = TXMLNode(FXMLDocument, pugi::xpath_node(FXMLDocument->document_element()));
    return true;
}

bool TXMLHelper::Load(const QString& FileName, const QString& RootNode) {
    if (!LoadDocument(FileName))
        return false;
    const TXMLNode document(FXMLDocument, pugi::xpath_node(*FXMLDocument));
    const TXMLNode selected = GetSubNode(document, RootNode);
    if (selected.Node().type() == pugi::node_element)
        FRootNode = selected;
    return true;
}

bool TXMLHelper::HasAttribute(const TXMLNode& Node, const QString& AttName) {
    return Node.Node().type() == pugi::node_element && Node.Node().attribute(AttName.toUtf8().constData());
}

QString TXMLHelper::GetAttribute(const TXMLNode& Node, const QString& AttName) {
    if (Node.Node().type() != pugi::node_element)
        return {};
    return AttributeText(Node.Node(), AttName.toUtf8().constData());
}

double TXMLHelper::GetAttributeAsDouble(const TXMLNode& Node, const QString& AttName) {
    return parseNumber(GetAttribute(Node, AttName)).value_or(0.0);
}

bool TXMLHelper::GetAttributeAsBool(const TXMLNode& Node, const QString& AttName) {
    if (!HasAttribute(Node, AttName))
        return false;
    const QString text = GetAttribute(Node, AttName).trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    if (const std::optional<double> number = parseNumber(text))
        return *number != 0.0;
    throw EXMLHelperException(QStringLiteral("Could not convert \"%1\" into a Boolean").arg(text));
}

TXMLNode TXMLHelper::GetSubNode(const TXMLNode& Node, const QString& SubNodeName, const TXPathVariables& Variables) {
    if (!Node)
        throw EXMLHelperException("Undefined Node in GetSubNode");
    // Attributes have no children; they are left to the XPath engine.
    if (Variables.isEmpty() && Node.Node()) {
        if (const TPlainPath path(SubNodeName); path.IsPlain()) {
            const pugi::xml_node first = firstOnPlainPath(Node.Node(), path);
            return first ? Node.Wrap(first) : TXMLNode();
        }
    }
    const pugi::xpath_node_set found = evaluate(Node, SubNodeName, Variables);
    return found.empty() ? TXMLNode() : TXMLNode(Node.Document(), found.first());
}

TXMLNodeList TXMLHelper::GetSubNodeList(const TXMLNode& Node, const QString& SubNodesName,
                                        const TXPathVariables& Variables) {
    if (!Node)
        throw EXMLHelperException("Undefined Node in GetSubNodeList");
    TXMLNodeList list;
    if (Variables.isEmpty() && Node.Node()) {
        if (const TPlainPath path(SubNodesName); path.IsPlain()) {
            auto add = [&](pugi::xml_node reached) {
                list.append(Node.Wrap(reached));
                return true;
            };
            walkPlainPath(Node.Node(), path.Text(), add);
            return list;
        }
    }
    const pugi::xpath_node_set found = evaluate(Node, SubNodesName, Variables);
    list.reserve(static_cast<qsizetype>(found.size()));
    for (const pugi::xpath_node& item : found)
        list.append(TXMLNode(Node.Document(), item));
    return list;
}

QString TXMLHelper::GetNodeText(const TXMLNode& Node, const QString& SubNodeName, const TXPathVariables& Variables) {
    if (!Node)
        return {};
    if (SubNodeName.isEmpty())
        return GetTextContent(Node);
    if (Variables.isEmpty() && Node.Node()) {
        if (const TPlainPath path(SubNodeName); path.IsPlain())
            return NodeText(firstOnPlainPath(Node.Node(), path));
    }
    return GetTextContent(GetSubNode(Node, SubNodeName, Variables));
}

double TXMLHelper::GetNodeTextAsDouble(const TXMLNode& Node, const QString& SubNodeName) {
    return parseNumber(GetNodeText(Node, SubNodeName)).value_or(0.0);
}

TDateTime TXMLHelper::GetNodeTextAsDateTime(const TXMLNode& Node, const QString& SubNodeName) {
    return DecodeXSDateTimeString(GetNodeText(Node, SubNodeName).trimmed());
}

QString TXMLHelper::GetTextContent(const TXMLNode& TextNode) {
    // An attribute's value is the value of its (implicit) text child.
    if (TextNode.Attribute())
        return TextNode.NodeValue();
    return NodeText(TextNode.Node());
}

QString TXMLHelper::BuildLocalNameXPathString(const QString& XmlTagName, bool FindAllNodes) {
    return (FindAllNodes ? QStringLiteral("//*[local-name()=\"") : QStringLiteral("*[local-name()=\"")) + XmlTagName +
           QStringLiteral("\"]");
}

// The namespace-free look-ups walk the direct children instead of compiling the XPath of
// BuildLocalNameXPathString: the same first match, at a fraction of the cost on large GPX files.
QString TXMLHelper::GetStringNoNamespace(const TXMLNode& Node, const QString& Element) {
    return GetTextContent(firstChildByLocalName(Node, Element));
}

double TXMLHelper::GetDoubleNoNamespace(const TXMLNode& Node, const QString& Element) {
    return parseNumber(GetStringNoNamespace(Node, Element)).value_or(0.0);
}

TDateTime TXMLHelper::GetTimestampNoNamespace(const TXMLNode& Node, const QString& Element) {
    return DecodeXSDateTimeString(GetStringNoNamespace(Node, Element).trimmed());
}

double TXMLHelper::GetAttributeNoNamespace(const TXMLNode& Node, const QString& Attribute) {
    return GetAttributeAsDouble(Node, Attribute);
}

TXMLNodeList TXMLHelper::SelectNodesNoNamespace(const TXMLNode& FromNode, const QString& Name) {
    const QByteArray localName = Name.toUtf8();
    TXMLNodeList list;
    for (pugi::xml_node child = FromNode.Node().first_child(); child; child = child.next_sibling())
        if (hasLocalName(child, localName))
            list.append(FromNode.Wrap(child));
    return list;
}

double TXMLHelper::TextAsDouble(std::string_view Utf8) {
    bool ascii = true;
    const std::string_view text = trimAscii(Utf8, ascii);
    if (!ascii)
        return parseNumber(QString::fromUtf8(Utf8.data(), static_cast<qsizetype>(Utf8.size()))).value_or(0.0);
    return parseAsciiNumber(text.data(), text.data() + text.size()).value_or(0.0);
}

TXMLNode TXMLHelper::SelectNodeNoNamespace(const TXMLNode& FromNode, const QString& Name) {
    return firstChildByLocalName(FromNode, Name);
}

TXMLNode TXMLHelper::GetFirstNonTextChild(const TXMLNode& Node) {
    return skipText(Node.FirstChild());
}

TXMLNode TXMLHelper::GetNextNonTextSibling(const TXMLNode& Node) {
    return skipText(Node.NextSibling());
}

QList<pugi::xml_node> TXMLHelper::Elements(pugi::xml_node Node, const char* Path) {
    QList<pugi::xml_node> found;
    auto add = [&](pugi::xml_node reached) {
        found.append(reached);
        return true;
    };
    if (Node)
        walkPlainPath(Node, Path, add);
    return found;
}

pugi::xml_node TXMLHelper::ChildElement(pugi::xml_node Node, const char* Name) {
    for (pugi::xml_node child = Node.first_child(); child; child = child.next_sibling())
        if (IsElement(child, Name))
            return child;
    return {};
}

pugi::xml_node TXMLHelper::ChildElement(pugi::xml_node Node, const char* Name, const char* ChildName) {
    for (pugi::xml_node child = Node.first_child(); child; child = child.next_sibling())
        if (IsElement(child, Name))
            if (const pugi::xml_node found = ChildElement(child, ChildName))
                return found;
    return {};
}

const char* TXMLHelper::FirstChildValue(pugi::xml_node Node) {
    const char* value = firstChildValue(Node);
    return value ? value : "";
}

QString TXMLHelper::NodeText(pugi::xml_node Node) {
    const char* value = firstChildValue(Node);
    return value ? fromUtf8(value) : QString();
}

QString TXMLHelper::AttributeText(pugi::xml_node Node, const char* Name) {
    if (Node.type() != pugi::node_element)
        return {};
    return fromUtf8(Node.attribute(Name).value());
}
