#pragma once
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;

// Where a direct child of a recorded element lies, for the writer: its byte range and the start of
// the next sibling that is not a text node (-1 where there is none or it is not known).
struct TXmlChildPlace {
    int64_t Start = -1;
    int64_t End = -1;
    int64_t NextNonText = -1;
    [[nodiscard]] bool Exists() const { return Start >= 0; }
};

// The byte layout of one element: its tags, its first child that is not a text node (element,
// comment, CDATA section or processing instruction) and up to three named children (first match).
struct TXmlLayout {
    std::string Name;        // qualified, UTF-8
    int64_t Start = -1;      // "<" of the start tag
    int64_t TagEnd = -1;     // after the start tag
    int64_t ContentEnd = -1; // "<" of the end tag; TagEnd for an empty-element tag
    int64_t End = -1;        // after the end tag
    int64_t FirstNonText = -1;
    TXmlChildPlace Children[3];
    [[nodiscard]] bool Exists() const { return Start >= 0; }
    [[nodiscard]] bool EmptyTag() const { return ContentEnd == TagEnd && End == TagEnd; }
};

// One open element the handler follows.
struct TXmlFrame {
    int Kind = 0;                 // the handler's name for the element
    uint32_t Seen = 0;            // the handler's first-match bits over the children
    int Slot = -1;                // which named child of the parent's layout this element is
    std::string* Text = nullptr;  // receives the value of the first child, when set
    TXmlLayout* Layout = nullptr; // receives the element's layout, when set
    int64_t Start = 0;
    int64_t TagEnd = 0;
    uint8_t TextState = 0;   // how far the first child has been taken
    uint8_t PendingNext = 0; // named children of the layout waiting for their next sibling
};

// A streaming walk over an XML file with expat: the file is fed in blocks, never held whole, and
// no document is built. Element names are matched by local name (namespaces off, prefixes cut
// here). The value of an element's first child is taken as the program's XML helper gives it
// (text with its white space, a CDATA section, a comment or a processing instruction; an element
// or no child gives an empty text). Entities are never declared, expanded or loaded: a file that
// declares one is refused, a reference the parser leaves unresolved stays as written.
class TXmlScanner {
public:
    class IHandler {
    public:
        virtual ~IHandler() = default;
        // An element starts whose parent is followed (Parent is nullptr for the root). Answers
        // whether to follow it; its subtree is passed over when not. Atts holds the AttCount / 2
        // attributes written in the tag (name, value, ...), values as the parser normalised them;
        // defaults a DOCTYPE declares are not among them.
        virtual bool StartElement(std::string_view Local, std::string_view Prefix, const char** Atts, int AttCount,
                                  TXmlFrame& Frame, TXmlFrame* Parent) = 0;
        // A followed element ends; its Text is complete.
        virtual void EndElement(TXmlFrame& Frame, TXmlFrame* Parent) = 0;
    };

    // Open elements a document may nest. The deepest real GPX (a track point's extension
    // inside its extensions element, a geocache's log below its logs) nests below a dozen; the
    // parser keeps memory for every open element, so a file nested without end is refused rather
    // than read at any cost.
    static constexpr int MaxDepth = 64;

    explicit TXmlScanner(IHandler& Handler);
    ~TXmlScanner();
    TXmlScanner(const TXmlScanner&) = delete;
    TXmlScanner& operator=(const TXmlScanner&) = delete;

    // Reads the whole file (or buffer) from its start; false when it cannot be read, is not
    // well-formed or the handler stopped. Or reads the bytes before Prologue and then Start..End
    // as one document (one element of a file read before, with its declaration and encoding).
    bool ScanFile(QIODevice& File);
    bool ScanRange(QIODevice& File, int64_t Prologue, int64_t Start, int64_t End);
    // Called by the handler: ends the walk after the current event.
    void Stop();
    [[nodiscard]] bool Stopped() const { return FStopped; }

    // Why the walk failed: the parser's text with line and column, or ours.
    [[nodiscard]] const QString& ErrorReason() const { return FErrorReason; }
    // The encoding the bytes were read in: "UTF-8", "UTF-16LE", "UTF-16BE", or the declared name
    // in upper case ("ISO-8859-1", "US-ASCII", "WINDOWS-1252").
    [[nodiscard]] const std::string& Encoding() const { return FEncoding; }
    // Byte offset of the root element's start tag.
    [[nodiscard]] int64_t RootStart() const { return FRootStart; }

    // Event entry points for the parser callbacks.
    void OnStart(const char* Name, const char** Atts);
    void OnEnd();
    void OnText(const char* Data, int Length);
    void OnCDataStart();
    void OnCDataEnd();
    void OnValueNode(const char* Value);
    void OnEntityDeclared();
    void OnException();
    void OnXmlDecl(const char* Encoding);

private:
    bool Run(QIODevice& File, int64_t Prologue, int64_t Start, int64_t End);
    bool Feed(QIODevice& File, int64_t Size, bool Final);
    void Fail(const QString& Reason);
    void NonTextChild(TXmlFrame& Parent, int64_t Offset);
    [[nodiscard]] int64_t Offset() const;

    IHandler& FHandler;
    struct XML_ParserStruct* FParser = nullptr;
    std::vector<TXmlFrame> FStack;
    int64_t FSkipDepth = 0;
    int64_t FRootStart = -1;
    bool FStopped = false;
    bool FFailed = false;
    std::string FEncoding;
    std::string FDeclaredEncoding;
    QString FErrorReason;
};
