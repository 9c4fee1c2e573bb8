/*
 * Builds uninstall rule lists from XML. forEachRule walks the rule elements below a list element
 * and hands each rule's Storage, Directory, FileMask and Recursive children to the list's
 * LoadFromElement, which appends a TDirectoryItem or TFileItem. Storage text is matched against
 * three keywords, with an ASCII path that makes no QString. A TRuleTexts passed through one or
 * more loads reuses the last directory or mask string when the next rule's text is equal. Lists
 * own their items and copy by cloning each one.
 */
#include "device/install/UFileItem.h"

#include <QVarLengthArray>
#include <cstring>
#include <stdexcept>

namespace {
QString withTrailingBackslash(QString directory) {
    // An empty directory stays empty, meaning the root; "Maps" becomes "Maps\" and "Maps\" is left
    // as it is.
    if (!directory.isEmpty() && !directory.endsWith(QLatin1Char('\\')))
        directory += QLatin1Char('\\');
    return directory;
}

bool isAscii(const char* text) {
    for (; *text; ++text)
        if (static_cast<unsigned char>(*text) >= 0x80)
            return false;
    return true;
}

// Not strcasecmp: that follows the user's locale.
bool equalsIgnoringAsciiCase(const char* text, const char* keyword) {
    // Only A to Z are lowered, so this is a byte comparison; storageOf calls it only after isAscii
    // has passed.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (; *text && *keyword; ++text, ++keyword)
        if (lower(*text) != lower(*keyword))
            return false;
    // Both texts must end together: "SDCardX" stops with text at 'X' and is unequal to "SDCard".
    return *text == *keyword;
}

// The children a rule reads, in this order.
constexpr std::array<const char*, 4> RuleChildren = {"Storage", "Directory", "FileMask", "Recursive"};
using TRuleElements = std::array<pugi::xml_node, RuleChildren.size()>;

// Hands the children of every rule element called Name below Element to Take, in document order.
template <typename Take> void forEachRule(pugi::xml_node Element, const char* Name, Take take) {
    for (pugi::xml_node item = Element.first_child(); item; item = item.next_sibling())
        if (TXMLHelper::IsElement(item, Name))
            take(TXMLHelper::ChildElements(item, RuleChildren));
}

// StorageFromKeyword of an element's text, without making a string of it when it is ASCII.
TStorage storageOf(pugi::xml_node element) {
    const char* text = TXMLHelper::FirstChildValue(element);
    if (!isAscii(text))
        return StorageFromKeyword(QString::fromUtf8(text)); // case folding beyond ASCII
    if (equalsIgnoringAsciiCase(text, "SDCard"))
        return stSDCard;
    if (equalsIgnoringAsciiCase(text, "InternalFlash"))
        return stInternalFlash;
    if (equalsIgnoringAsciiCase(text, "AsSoftware"))
        return stAsSoftware;
    // Any other text, empty included, is stAnywhere, the same answer StorageFromKeyword gives.
    return stAnywhere;
}

// A text with the trailing backslash a directory keeps, made in one go.
QString directoryOf(pugi::xml_node element, const char* text) {
    const size_t length = std::strlen(text);
    // For "Maps", the 4 bytes are copied and a backslash is added, giving 5 bytes that are decoded
    // in one step.
    if (length == 0 || text[length - 1] == '\\')
        return TXMLHelper::NodeText(element);
    // Up to 256 bytes live on the stack; longer texts go to the heap.
    QVarLengthArray<char, 256> bytes(static_cast<qsizetype>(length + 1));
    std::memcpy(bytes.data(), text, length);
    bytes[static_cast<qsizetype>(length)] = '\\';
    return QString::fromUtf8(bytes.constData(), bytes.size());
}
// The string made before when it was made from the same text, else a new one.
template <typename Make> QString shared(const char* text, const char*& from, QString& made, Make make) {
    // An empty text is never shared, so an empty element is made anew each time. Only the last
    // text is kept, so the texts A, B, A make three strings.
    if (from && *text && std::strcmp(from, text) == 0)
        return made;
    made = make();
    // The pointer itself is kept and read again on the next call, so the text it points to must
    // still exist then.
    from = text;
    return made;
}
} // namespace

QString TRuleTexts::Directory(pugi::xml_node Element) {
    const char* text = TXMLHelper::FirstChildValue(Element);
    return shared(text, FDirectory.From, FDirectory.Text, [&] { return directoryOf(Element, text); });
}

QString TRuleTexts::Mask(pugi::xml_node Element) {
    const char* text = TXMLHelper::FirstChildValue(Element);
    // The usual mask needs no string of its own.
    if (std::strcmp(text, "*.*") == 0)
        return QStringLiteral("*.*");
    return shared(text, FMask.From, FMask.Text, [&] { return TXMLHelper::NodeText(Element); });
}

TStorage StorageFromKeyword(const QString& Keyword) {
    // Qt's case-insensitive compare also folds letters beyond ASCII, which storageOf relies on for
    // such text.
    if (Keyword.compare(QLatin1String("SDCard"), Qt::CaseInsensitive) == 0)
        return stSDCard;
    if (Keyword.compare(QLatin1String("InternalFlash"), Qt::CaseInsensitive) == 0)
        return stInternalFlash;
    if (Keyword.compare(QLatin1String("AsSoftware"), Qt::CaseInsensitive) == 0)
        return stAsSoftware;
    return stAnywhere;
}

TDirectoryItem::TDirectoryItem(const QString& Storage, const QString& Directory)
    : TDirectoryItem(StorageFromKeyword(Storage), Directory) {}

TDirectoryItem::TDirectoryItem(TStorage Storage, QString Directory)
    : FStorage(Storage), FDirectory(withTrailingBackslash(std::move(Directory))) {}

std::unique_ptr<TDirectoryItem> TDirectoryItem::Clone() const {
    return std::make_unique<TDirectoryItem>(*this);
}

QString TDirectoryItem::StorageAsString(const QString& InternalFlash, const QString& SDCard, const QString& Anywhere,
                                        const QString& Software) const {
    // stAnywhere, and any value outside the four, falls through to Anywhere.
    switch (FStorage) {
    case stSDCard:
        return SDCard;
    case stInternalFlash:
        return InternalFlash;
    case stAsSoftware:
        return Software;
    case stAnywhere:
        break;
    }
    return Anywhere;
}

TFileItem::TFileItem(const QString& Storage, const QString& Directory, const QString& FileMask, bool Recursive)
    : TFileItem(StorageFromKeyword(Storage), Directory, FileMask, Recursive) {}

TFileItem::TFileItem(TStorage Storage, QString Directory, QString FileMask, bool Recursive)
    : TDirectoryItem(Storage, std::move(Directory)), FFileMask(std::move(FileMask)), FRecursive(Recursive) {}

std::unique_ptr<TDirectoryItem> TFileItem::Clone() const {
    return std::make_unique<TFileItem>(*this);
}

TDirectoryItem* TDirectoryItemList::GetItem(int Index) const {
    // The index is range-checked before FList is read, so a bad index throws instead of reading
    // past the list.
    if (Index < 0 || Index >= FList.size())
        throw std::out_of_range("TDirectoryItemList::GetItem");
    return FList[Index].get();
}

int TDirectoryItemList::Add(std::unique_ptr<TDirectoryItem> Item) {
    FList.push_back(std::move(Item));
    // Returns the new entry's index: the first Add returns 0.
    return Count() - 1;
}

void TDirectoryItemList::CopyFrom(const TDirectoryItemList& Source) {
    Clear();
    // Clone is virtual, so TFileItem entries stay TFileItem in the copy.
    for (const auto& item : Source.FList)
        FList.push_back(item->Clone());
}

void TDirectoryItemList::LoadFromXML(const TXMLNode& Node) {
    LoadFromElement(Node.Node());
}

void TDirectoryItemList::LoadFromElement(pugi::xml_node Element) {
    // A fresh TRuleTexts means strings are shared only among the rules of this element.
    TRuleTexts texts;
    LoadFromElement(Element, texts);
}

void TDirectoryItemList::LoadFromElement(pugi::xml_node Element, TRuleTexts& Texts) {
    forEachRule(Element, "DirectoryItem", [&](const TRuleElements& rule) {
        // rule holds the children in RuleChildren order; a missing child is a null node.
        Add(std::make_unique<TDirectoryItem>(storageOf(rule[0]), Texts.Directory(rule[1])));
    });
}

void TFileItemList::LoadFromXML(const TXMLNode& Node) {
    LoadFromElement(Node.Node());
}

void TFileItemList::LoadFromElement(pugi::xml_node Element) {
    TRuleTexts texts;
    LoadFromElement(Element, texts);
}

void TFileItemList::LoadFromElement(pugi::xml_node Element, TRuleTexts& Texts) {
    forEachRule(Element, "FileItem", [&](const TRuleElements& rule) {
        // Directory and mask strings are shared through Texts with the rules read before this one.
        Add(std::make_unique<TFileItem>(storageOf(rule[0]), Texts.Directory(rule[1]), Texts.Mask(rule[2]),
                                        static_cast<bool>(rule[3])));
    });
}
