/*
 * Streams an XML file through expat in blocks and turns its events into calls on a handler,
 * keeping a stack of frames for the open elements. For each element the handler accepts, it
 * records byte offsets: start, end of the start tag, end of the content and end of the element. It
 * also records where the first three slotted children lie and which node follows each of them, and
 * collects the element's leading text. Elements the handler refuses are skipped with their whole
 * subtree, while still counting towards the depth limit. Run resets all state and installs the
 * callbacks for each scan; Feed does the reading, and the encoding is found from the first bytes,
 * then from the declaration, then taken as UTF-8.
 */
#include "gpx/model/UXmlScanner.h"

#include "platform/UTextCodec1252.h"

#include <QIODevice>
#include <cstring>
#include <expat.h>

namespace {
// Bytes handed to the parser at a time; the file is never held whole.
constexpr int BlockSize = 256 * 1024;

// A frame waits until its first content arrives: plain text makes it tsInText and a first CDATA
// section makes it tsInCData. Any other node, or the end of that CDATA section, makes it tsDone,
// so Text keeps only the first run.
enum TTextState : uint8_t { tsWaiting, tsInText, tsInCData, tsDone };

TXmlScanner* scanner(void* data) {
    return static_cast<TXmlScanner*>(data);
}

// No exception may cross the parser's C frames: one (out of memory among them) ends the walk.
template <typename Call> void guarded(void* data, Call call) {
    try {
        call(scanner(data));
    } catch (...) {
        scanner(data)->OnException();
    }
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** atts) {
    guarded(data, [&](TXmlScanner* s) { s->OnStart(name, atts); });
}
void XMLCALL onEnd(void* data, const XML_Char*) {
    guarded(data, [&](TXmlScanner* s) { s->OnEnd(); });
}
void XMLCALL onText(void* data, const XML_Char* text, int length) {
    guarded(data, [&](TXmlScanner* s) { s->OnText(text, length); });
}
void XMLCALL onCDataStart(void* data) {
    guarded(data, [&](TXmlScanner* s) { s->OnCDataStart(); });
}
void XMLCALL onCDataEnd(void* data) {
    guarded(data, [&](TXmlScanner* s) { s->OnCDataEnd(); });
}
void XMLCALL onComment(void* data, const XML_Char* text) {
    guarded(data, [&](TXmlScanner* s) { s->OnValueNode(text); });
}
void XMLCALL onProcessingInstruction(void* data, const XML_Char*, const XML_Char* value) {
    guarded(data, [&](TXmlScanner* s) { s->OnValueNode(value); });
}
// A reference to an entity nobody declared, which the parser may leave alone (the document names
// an external DTD it does not read): kept as written, as the XML helper keeps it.
void XMLCALL onSkippedEntity(void* data, const XML_Char* name, int isParameterEntity) {
    // Parameter entity references in the DTD add nothing to the text.
    if (isParameterEntity)
        return;
    guarded(data, [&](TXmlScanner* s) {
        // Example: an undeclared "&nbsp;" reaches the text as the six characters "&nbsp;".
        const std::string reference = std::string("&") + name + ";";
        s->OnText(reference.data(), static_cast<int>(reference.size()));
    });
}
void XMLCALL onEntityDecl(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                          const XML_Char*, const XML_Char*) {
    // Any entity declaration fails the whole scan.
    scanner(data)->OnEntityDeclared();
}
void XMLCALL onXmlDecl(void* data, const XML_Char*, const XML_Char* encoding, int) {
    scanner(data)->OnXmlDecl(encoding);
}

bool isCp1252(const char* name) {
    const QByteArray lower = QByteArray(name).toLower();
    // Matched in any letter case, so "CP1252" is accepted as well.
    return lower == "windows-1252" || lower == "cp1252" || lower == "x-cp1252";
}

// Windows-1252 is read through the program's own code page table.
int XMLCALL onUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    if (!isCp1252(name))
        return XML_STATUS_ERROR;
    try {
        // All 256 byte values are decoded in one call, and each byte is mapped to the single
        // UTF-16 unit it decodes to.
        QByteArray all(256, 0);
        for (int b = 0; b < 256; ++b)
            all[b] = static_cast<char>(b);
        const QString decoded = Cp1252::decode(all);
        for (int b = 0; b < 256; ++b)
            info->map[b] = decoded.at(b).unicode();
        // No conversion function is given, which tells expat every byte is one character taken
        // from map.
        info->data = nullptr;
        info->convert = nullptr;
        info->release = nullptr;
        return XML_STATUS_OK;
    } catch (...) {
        return XML_STATUS_ERROR;
    }
}

// The encoding the first bytes show, where they show one.
std::string encodingOfBytes(const unsigned char* b, int n) {
    // Only byte-order marks, or a "<" paired with a zero byte, decide here; anything else leaves
    // the choice to the declaration.
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return "UTF-8";
    if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == '<' && b[1] == 0)))
        return "UTF-16LE";
    if (n >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0 && b[1] == '<')))
        return "UTF-16BE";
    return {};
}
} // namespace

TXmlScanner::TXmlScanner(IHandler& Handler) : FHandler(Handler) {}

TXmlScanner::~TXmlScanner() {
    if (FParser)
        XML_ParserFree(FParser);
}

bool TXmlScanner::ScanFile(QIODevice& File) {
    // A Prologue of -1 selects whole-file mode in Run.
    return Run(File, -1, 0, -1);
}

bool TXmlScanner::ScanRange(QIODevice& File, int64_t Prologue, int64_t Start, int64_t End) {
    // Expat counts offsets over the bytes it was fed, so inside the range they continue from
    // Prologue: with Prologue 100 and Start 5000, an element at file byte 5020 reports 120.
    return Run(File, Prologue, Start, End);
}

void TXmlScanner::Stop() {
    FStopped = true;
    // FStopped makes Run answer false even though the parse itself ended without error.
    XML_StopParser(FParser, XML_FALSE);
}

void TXmlScanner::Fail(const QString& Reason) {
    // Only the first reason is kept; later failures only stop the parser again.
    if (!FFailed) {
        FFailed = true;
        FErrorReason = Reason;
    }
    XML_StopParser(FParser, XML_FALSE);
}

int64_t TXmlScanner::Offset() const {
    // Meaningful only inside a callback, where it is the byte index of the current event.
    return static_cast<int64_t>(XML_GetCurrentByteIndex(FParser));
}

bool TXmlScanner::Run(QIODevice& File, int64_t Prologue, int64_t Start, int64_t End) {
    // A scanner may run more than once; each run gets a fresh parser and cleared state.
    if (FParser)
        XML_ParserFree(FParser);
    FStack.clear();
    FSkipDepth = 0;
    FRootStart = -1;
    FStopped = FFailed = false;
    FErrorReason.clear();
    FEncoding.clear();
    FDeclaredEncoding.clear();
    // Namespaces off: prefixed names arrive whole and are cut here, as the local-name look-ups
    // of the XML helper see them.
    FParser = XML_ParserCreate(nullptr);
    if (!FParser) {
        FErrorReason = QStringLiteral("out of memory");
        return false;
    }
    XML_SetUserData(FParser, this);
    XML_SetElementHandler(FParser, onStart, onEnd);
    XML_SetCharacterDataHandler(FParser, onText);
    XML_SetCdataSectionHandler(FParser, onCDataStart, onCDataEnd);
    XML_SetCommentHandler(FParser, onComment);
    XML_SetProcessingInstructionHandler(FParser, onProcessingInstruction);
    XML_SetSkippedEntityHandler(FParser, onSkippedEntity);
    XML_SetEntityDeclHandler(FParser, onEntityDecl);
    XML_SetXmlDeclHandler(FParser, onXmlDecl);
    XML_SetUnknownEncodingHandler(FParser, onUnknownEncoding, nullptr);
    // No external entity or DTD is ever read (no handler for them is set either).
    XML_SetParamEntityParsing(FParser, XML_PARAM_ENTITY_PARSING_NEVER);

    bool ok = true;
    if (Prologue < 0) {
        ok = File.seek(0) && Feed(File, -1, true);
    } else {
        // The prologue is parsed without ending the document, then the range continues it; a
        // failed seek ends the run with false.
        ok = File.seek(0) && Feed(File, Prologue, false) && File.seek(Start) && Feed(File, End - Start, true);
    }
    // Example: no byte-order mark and a declared "iso-8859-1" give "ISO-8859-1"; no declaration at
    // all gives "UTF-8".
    if (FEncoding.empty()) {
        FEncoding = QByteArray::fromStdString(FDeclaredEncoding).toUpper().toStdString();
        if (FEncoding.empty())
            FEncoding = "UTF-8";
    }
    return ok && !FStopped && !FFailed;
}

// Feeds Size bytes from the file's position (to its end for -1); Final ends the document.
bool TXmlScanner::Feed(QIODevice& File, int64_t Size, bool Final) {
    // An empty prologue feeds nothing, but a final feed of zero bytes still has to reach expat to
    // end the document.
    if (Size == 0 && !Final)
        return true;
    // Encoding is read only from bytes at the very start of the file, never from a range taken
    // from the middle.
    bool first = File.pos() == 0;
    for (;;) {
        // Small files take small buffers: one read of the whole file and one to see its end.
        const int64_t left = Size < 0 ? std::max<int64_t>(File.size() - File.pos(), 1) : Size;
        const int want = static_cast<int>(std::min<int64_t>(left, BlockSize));
        void* buffer = XML_GetBuffer(FParser, want);
        if (!buffer) {
            FErrorReason = QStringLiteral("out of memory");
            return false;
        }
        // A want of 0 occurs only for a final feed of zero bytes, which then passes an empty final
        // buffer.
        const qint64 got = want > 0 ? File.read(static_cast<char*>(buffer), want) : 0;
        if (got < 0) {
            FErrorReason = File.errorString();
            return false;
        }
        if (first && got > 0) {
            FEncoding = encodingOfBytes(static_cast<const unsigned char*>(buffer), static_cast<int>(got));
            first = false;
        }
        if (Size > 0)
            Size -= got;
        // A range that ends early (the file shrank) is not the element it was.
        const bool last = got == 0 || Size == 0;
        if (got == 0 && Size > 0) {
            FErrorReason = QStringLiteral("the file ended early");
            return false;
        }
        // Only the last block of a final feed ends the document, so the prologue leaves the parser
        // open for the range.
        const XML_Bool isFinal = last && Final ? XML_TRUE : XML_FALSE;
        if (XML_ParseBuffer(FParser, static_cast<int>(got), isFinal) != XML_STATUS_OK) {
            // A reason already set by Fail or Stop is kept; expat counts columns from 0, hence the
            // +1.
            if (!FStopped && !FFailed)
                FErrorReason = QStringLiteral("%1 (error %2, line %3, column %4)")
                                   .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(FParser))))
                                   .arg(static_cast<int>(XML_GetErrorCode(FParser)))
                                   .arg(XML_GetCurrentLineNumber(FParser))
                                   .arg(XML_GetCurrentColumnNumber(FParser) + 1);
            return false;
        }
        if (last)
            return true;
    }
}

void TXmlScanner::NonTextChild(TXmlFrame& Parent, int64_t Offset) {
    // Records the offset of a child node other than text: it is the first such child if none came
    // before, and it is the next node after every slotted child that has closed and is waiting for
    // one.
    if (!Parent.Layout)
        return;
    TXmlLayout& layout = *Parent.Layout;
    if (layout.FirstNonText < 0)
        layout.FirstNonText = Offset;
    // Example: PendingNext 0b101 gives Children[0] and Children[2] this offset and leaves the mask
    // at 0.
    for (int i = 0; Parent.PendingNext && i < 3; ++i)
        if (Parent.PendingNext & (1u << i)) {
            layout.Children[i].NextNonText = Offset;
            Parent.PendingNext &= static_cast<uint8_t>(~(1u << i));
        }
}

void TXmlScanner::OnStart(const char* Name, const char** Atts) {
    // Skipped levels count too, so a refused subtree cannot nest beyond MaxDepth either.
    if (static_cast<int64_t>(FStack.size()) + FSkipDepth >= MaxDepth) {
        Fail(QStringLiteral("elements nested deeper than %1 levels (line %2, column %3)")
                 .arg(MaxDepth)
                 .arg(XML_GetCurrentLineNumber(FParser))
                 .arg(XML_GetCurrentColumnNumber(FParser) + 1));
        return;
    }
    if (FSkipDepth > 0) {
        ++FSkipDepth;
        return;
    }
    const int64_t offset = Offset();
    if (FRootStart < 0)
        FRootStart = offset;
    if (!FStack.empty()) {
        TXmlFrame& parent = FStack.back();
        // A child element ends the parent's leading text.
        if (parent.TextState == tsWaiting || parent.TextState == tsInText)
            parent.TextState = tsDone;
        NonTextChild(parent, offset);
    }
    // The name is cut at the first colon: "gpxx:Foo" gives local "Foo" and prefix "gpxx".
    const char* colon = std::strchr(Name, ':');
    const std::string_view local = colon ? std::string_view(colon + 1) : std::string_view(Name);
    const std::string_view prefix =
        colon ? std::string_view(Name, static_cast<size_t>(colon - Name)) : std::string_view();
    TXmlFrame& frame = FStack.emplace_back();
    frame.Start = offset;
    // The byte count of the start event covers the whole tag, so TagEnd is the first byte after
    // it.
    frame.TagEnd = offset + XML_GetCurrentByteCount(FParser);
    // Taken after emplace_back, because growing the stack may move the frames.
    TXmlFrame* parent = FStack.size() > 1 ? &FStack[FStack.size() - 2] : nullptr;
    if (!FHandler.StartElement(local, prefix, Atts, XML_GetSpecifiedAttributeCount(FParser), frame, parent)) {
        FStack.pop_back();
        // The refused frame is removed, and the events of its subtree are only counted until its
        // end tag brings FSkipDepth back to 0.
        FSkipDepth = 1;
        return;
    }
    if (frame.Text)
        frame.Text->clear();
    if (frame.Layout)
        frame.Layout->Name = Name;
}

void TXmlScanner::OnEnd() {
    if (FSkipDepth > 0) {
        --FSkipDepth;
        return;
    }
    TXmlFrame& frame = FStack.back();
    const int count = XML_GetCurrentByteCount(FParser);
    // The end of an empty-element tag is an event of no bytes of its own.
    const int64_t contentEnd = count == 0 ? frame.TagEnd : Offset();
    const int64_t end = count == 0 ? frame.TagEnd : contentEnd + count;
    if (frame.Layout) {
        frame.Layout->Start = frame.Start;
        frame.Layout->TagEnd = frame.TagEnd;
        frame.Layout->ContentEnd = contentEnd;
        frame.Layout->End = end;
    }
    TXmlFrame* parent = FStack.size() > 1 ? &FStack[FStack.size() - 2] : nullptr;
    // Only the first child in each of the three slots is recorded, and its bit in PendingNext
    // waits for the next node that is not text.
    if (parent && parent->Layout && frame.Slot >= 0 && frame.Slot < 3) {
        TXmlChildPlace& place = parent->Layout->Children[frame.Slot];
        if (!place.Exists()) {
            place.Start = frame.Start;
            place.End = end;
            parent->PendingNext |= static_cast<uint8_t>(1u << frame.Slot);
        }
    }
    // Called before the pop, so the frame is still valid for the handler.
    FHandler.EndElement(frame, parent);
    FStack.pop_back();
}

void TXmlScanner::OnText(const char* Data, int Length) {
    // Text outside the root or inside a refused subtree is dropped.
    if (FSkipDepth > 0 || FStack.empty())
        return;
    TXmlFrame& frame = FStack.back();
    if (!frame.Text || frame.TextState == tsDone)
        return;
    if (frame.TextState == tsWaiting)
        frame.TextState = tsInText;
    frame.Text->append(Data, static_cast<size_t>(Length));
}

void TXmlScanner::OnCDataStart() {
    if (FSkipDepth > 0 || FStack.empty())
        return;
    TXmlFrame& frame = FStack.back();
    // For layouts, a CDATA section counts as a child node that is not text.
    NonTextChild(frame, Offset());
    if (frame.TextState == tsWaiting)
        frame.TextState = tsInCData;
    else if (frame.TextState == tsInText)
        frame.TextState = tsDone;
}

void TXmlScanner::OnCDataEnd() {
    if (FSkipDepth > 0 || FStack.empty())
        return;
    TXmlFrame& frame = FStack.back();
    if (frame.TextState == tsInCData)
        frame.TextState = tsDone;
}

void TXmlScanner::OnValueNode(const char* Value) {
    if (FSkipDepth > 0 || FStack.empty())
        return;
    TXmlFrame& frame = FStack.back();
    NonTextChild(frame, Offset());
    // A comment or processing instruction that comes before any text becomes the element's text.
    if (frame.Text && frame.TextState == tsWaiting)
        frame.Text->assign(Value);
    if (frame.TextState == tsWaiting || frame.TextState == tsInText)
        frame.TextState = tsDone;
}

void TXmlScanner::OnException() {
    Fail(QStringLiteral("the reading failed (out of memory)"));
}

void TXmlScanner::OnEntityDeclared() {
    Fail(QStringLiteral("entity declarations are not supported (line %1)").arg(XML_GetCurrentLineNumber(FParser)));
}

void TXmlScanner::OnXmlDecl(const char* Encoding) {
    // Only the first declaration's encoding is kept.
    if (Encoding && FDeclaredEncoding.empty())
        FDeclaredEncoding = Encoding;
}
