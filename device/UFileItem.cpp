/*
 * Describes storage folders and file masks read from catalogue XML, held as polymorphic items in
 * owning lists. A storage keyword maps to a TStorage value. TFileItem adds a mask and a recursion
 * flag to a directory item. Clone copies the dynamic type, so a copied list keeps both. The two
 * LoadFromXML methods append one item per matching child node.
 */
#include "device/UFileItem.h"

namespace {
// An empty directory stays empty instead of becoming "\"; "Maps" becomes "Maps\", while "Maps\" is
// kept as is.
QString withTrailingBackslash(const QString& directory) {
    if (directory.isEmpty() || directory.endsWith(QLatin1Char('\\')))
        return directory;
    return directory + QLatin1Char('\\');
}
} // namespace

// Matching is case-insensitive; any other text, including an empty Storage node, means stAnywhere.
TStorage StorageFromKeyword(const QString& Keyword) {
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

TDirectoryItem::TDirectoryItem(TStorage Storage, const QString& Directory)
    : FStorage(Storage), FDirectory(withTrailingBackslash(Directory)) {}

std::unique_ptr<TDirectoryItem> TDirectoryItem::Clone() const {
    return std::make_unique<TDirectoryItem>(*this);
}

QString TDirectoryItem::StorageAsString(const QString& InternalFlash, const QString& SDCard, const QString& Anywhere,
                                        const QString& Software) const {
    switch (FStorage) {
    case stSDCard:
        return SDCard;
    case stInternalFlash:
        return InternalFlash;
    case stAsSoftware:
        return Software;
    // stAnywhere leaves the switch and shares the final return with any value outside the enum.
    case stAnywhere:
        break;
    }
    return Anywhere;
}

TFileItem::TFileItem(const QString& Storage, const QString& Directory, const QString& FileMask, bool Recursive)
    : TFileItem(StorageFromKeyword(Storage), Directory, FileMask, Recursive) {}

TFileItem::TFileItem(TStorage Storage, const QString& Directory, const QString& FileMask, bool Recursive)
    : TDirectoryItem(Storage, Directory), FFileMask(FileMask), FRecursive(Recursive) {}

std::unique_ptr<TDirectoryItem> TFileItem::Clone() const {
    return std::make_unique<TFileItem>(*this);
}

int TDirectoryItemList::Add(std::unique_ptr<TDirectoryItem> Item) {
    FList.push_back(std::move(Item));
    // The new item's index, since it was appended last.
    return Count() - 1;
}

void TDirectoryItemList::CopyFrom(const TDirectoryItemList& Source) {
    // The items held before are dropped before the clones are added.
    Clear();
    for (const auto& item : Source.FList)
        FList.push_back(item->Clone());
}

// A null node leaves the list unchanged; new items are appended after those already held.
void TDirectoryItemList::LoadFromXML(const TXMLNode& Node) {
    if (!Node)
        return;
    for (const TXMLNode& item : TXMLHelper::GetSubNodeList(Node, QStringLiteral("DirectoryItem")))
        Add(std::make_unique<TDirectoryItem>(TXMLHelper::GetNodeText(item, QStringLiteral("Storage")),
                                             TXMLHelper::GetNodeText(item, QStringLiteral("Directory"))));
}

// Recursive is true whenever the item has a Recursive child, whatever its text.
void TFileItemList::LoadFromXML(const TXMLNode& Node) {
    if (!Node)
        return;
    for (const TXMLNode& item : TXMLHelper::GetSubNodeList(Node, QStringLiteral("FileItem")))
        Add(std::make_unique<TFileItem>(TXMLHelper::GetNodeText(item, QStringLiteral("Storage")),
                                        TXMLHelper::GetNodeText(item, QStringLiteral("Directory")),
                                        TXMLHelper::GetNodeText(item, QStringLiteral("FileMask")),
                                        !TXMLHelper::GetSubNode(item, QStringLiteral("Recursive")).IsNull()));
}
