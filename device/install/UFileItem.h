#pragma once
#include "device/base/ULocations.h"
#include "foundation/UXMLHelper.h"

#include <QString>
#include <QVarLengthArray>
#include <memory>
#include <vector>

// Storage keyword of an uninstall rule ("SDCard", "InternalFlash", "AsSoftware", any letter case);
// every other text, empty included, means stAnywhere.
[[nodiscard]] TStorage StorageFromKeyword(const QString& Keyword);

// The texts already made while one rule set is read: rules that name the same folder or mask share
// one string instead of each making its own (a catalogue holds one rule set per item).
class TRuleTexts {
public:
    // The element's text with the trailing backslash a directory keeps.
    [[nodiscard]] QString Directory(pugi::xml_node Element);
    // The element's text.
    [[nodiscard]] QString Mask(pugi::xml_node Element);

private:
    // The last text made and the document text it was made from.
    struct TMade {
        const char* From = nullptr;
        QString Text;
    };
    TMade FDirectory;
    TMade FMask;
};

// One folder of an uninstall rule set, relative to the root of its storage.
class TDirectoryItem {
public:
    TDirectoryItem(const QString& Storage, const QString& Directory);
    TDirectoryItem(TStorage Storage, QString Directory);
    virtual ~TDirectoryItem() = default;
    [[nodiscard]] virtual std::unique_ptr<TDirectoryItem> Clone() const;

    [[nodiscard]] TStorage Storage() const { return FStorage; }
    // Backslash-separated as the catalogue gives it, with a trailing backslash; empty for the root.
    [[nodiscard]] QString Directory() const { return FDirectory; }
    // The root among the four that belongs to this entry's storage.
    [[nodiscard]] QString StorageAsString(const QString& InternalFlash, const QString& SDCard, const QString& Anywhere,
                                          const QString& Software) const;

private:
    TStorage FStorage;
    QString FDirectory;
};

// A file rule: the files of a folder (and, when recursive, its sub-folders) whose names match a mask.
class TFileItem : public TDirectoryItem {
public:
    TFileItem(const QString& Storage, const QString& Directory, const QString& FileMask, bool Recursive);
    TFileItem(TStorage Storage, QString Directory, QString FileMask, bool Recursive);
    [[nodiscard]] std::unique_ptr<TDirectoryItem> Clone() const override;

    [[nodiscard]] QString FileMask() const { return FFileMask; }
    [[nodiscard]] bool Recursive() const { return FRecursive; }

private:
    QString FFileMask;
    bool FRecursive;
};

// Owns its entries.
class TDirectoryItemList {
public:
    TDirectoryItemList() = default;
    TDirectoryItemList(const TDirectoryItemList&) = delete;
    TDirectoryItemList& operator=(const TDirectoryItemList&) = delete;
    TDirectoryItemList(TDirectoryItemList&&) noexcept = default;
    TDirectoryItemList& operator=(TDirectoryItemList&&) noexcept = default;
    virtual ~TDirectoryItemList() = default;

    int Add(std::unique_ptr<TDirectoryItem> Item);
    // Raises std::out_of_range for an index outside the list.
    [[nodiscard]] TDirectoryItem* GetItem(int Index) const;
    [[nodiscard]] int Count() const { return static_cast<int>(FList.size()); }
    void Clear() { FList.clear(); }
    void CopyFrom(const TDirectoryItemList& Source);
    // Appends one entry per "DirectoryItem" child of Node; a null node adds nothing.
    virtual void LoadFromXML(const TXMLNode& Node);
    // The same, given the element itself.
    void LoadFromElement(pugi::xml_node Element);
    // The same, sharing the texts of the rule set being read.
    void LoadFromElement(pugi::xml_node Element, TRuleTexts& Texts);

protected:
    // Room for one entry in place: most rule sets name one folder per list, and a catalogue holds
    // one rule set per item.
    QVarLengthArray<std::unique_ptr<TDirectoryItem>, 1> FList;
};

// Holds only TFileItem entries.
class TFileItemList : public TDirectoryItemList {
public:
    int Add(std::unique_ptr<TFileItem> Item) { return TDirectoryItemList::Add(std::move(Item)); }
    [[nodiscard]] TFileItem* GetItem(int Index) const {
        return static_cast<TFileItem*>(TDirectoryItemList::GetItem(Index));
    }
    // Appends one entry per "FileItem" child of Node; a "Recursive" child makes a rule recursive,
    // whatever its text.
    void LoadFromXML(const TXMLNode& Node) override;
    // The same, given the element itself (hides the list's: a file list reads file rules).
    void LoadFromElement(pugi::xml_node Element);
    void LoadFromElement(pugi::xml_node Element, TRuleTexts& Texts);
};
