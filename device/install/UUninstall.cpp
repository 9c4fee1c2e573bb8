#include "device/install/UUninstall.h"

#include "platform/UPaths.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <optional>

namespace {
bool asciiEqualIgnoringCase(QChar a, QChar b) {
    char16_t x = a.unicode();
    char16_t y = b.unicode();
    if (x >= 'A' && x <= 'Z')
        x = static_cast<char16_t>(x + ('a' - 'A'));
    if (y >= 'A' && y <= 'Z')
        y = static_cast<char16_t>(y + ('a' - 'A'));
    return x == y;
}

bool pieceAt(const QString& name, qsizetype pos, const QString& piece) {
    if (pos < 0 || pos + piece.size() > name.size())
        return false;
    for (qsizetype i = 0; i < piece.size(); ++i)
        if (!asciiEqualIgnoringCase(name[pos + i], piece[i]))
            return false;
    return true;
}

qsizetype findPiece(const QString& name, qsizetype from, const QString& piece) {
    for (qsizetype pos = from; pos + piece.size() <= name.size(); ++pos)
        if (pieceAt(name, pos, piece))
            return pos;
    return -1;
}

// Root + the rule's relative folder; nothing for a folder that would leave the root.
std::optional<QString> ruleFolder(const QString& root, const TDirectoryItem& item) {
    const auto joined = Paths::joinRelative(root, item.Directory());
    if (!joined)
        return std::nullopt;
    return Paths::includeTrailingDelimiter(*joined);
}
} // namespace

bool MatchesUninstallMask(const QString& Name, const QString& Mask) {
    if (Mask.isEmpty())
        return false;
    const QStringList pieces = Mask.split(QLatin1Char('*'));
    if (pieces.size() == 1)
        return Name.size() == Mask.size() && pieceAt(Name, 0, Mask);
    const QString& first = pieces.first();
    const QString& last = pieces.last();
    if (!pieceAt(Name, 0, first))
        return false;
    qsizetype pos = first.size();
    for (qsizetype i = 1; i + 1 < pieces.size(); ++i) {
        const qsizetype at = findPiece(Name, pos, pieces[i]);
        if (at < 0)
            return false;
        pos = at + pieces[i].size();
    }
    // The last piece must stand at the end without overlapping what was matched before.
    return Name.size() - pos >= last.size() && pieceAt(Name, Name.size() - last.size(), last);
}

std::unique_ptr<TUninstall> TUninstall::Clone() const {
    auto copy = std::make_unique<TUninstall>();
    copy->FDeleteFiles.CopyFrom(FDeleteFiles);
    copy->FKeepFiles.CopyFrom(FKeepFiles);
    copy->FDeleteEmptyDirs.CopyFrom(FDeleteEmptyDirs);
    copy->FAnywherePath = FAnywherePath;
    copy->FSDCardPath = FSDCardPath;
    copy->FSoftwarePath = FSoftwarePath;
    copy->FInternalFlashPath = FInternalFlashPath;
    return copy;
}

void TUninstall::LoadFromXML(const TXMLNode& Node) {
    LoadFromElement(Node.Node());
}

void TUninstall::LoadFromElement(pugi::xml_node Element) {
    const auto lists =
        TXMLHelper::ChildElements(Element, std::array{"DeleteFiles", "KeepFiles", "DeleteEmptyDirectories"});
    TRuleTexts texts;
    FDeleteFiles.LoadFromElement(lists[0], texts);
    FKeepFiles.LoadFromElement(lists[1], texts);
    FDeleteEmptyDirs.LoadFromElement(lists[2], texts);
}

bool TUninstall::HasEntries() const {
    return FDeleteFiles.Count() > 0 || FKeepFiles.Count() > 0 || FDeleteEmptyDirs.Count() > 0;
}

bool TUninstall::IsEmpty() const {
    return !HasEntries() && FAnywherePath.isEmpty() && FSDCardPath.isEmpty() && FSoftwarePath.isEmpty() &&
           FInternalFlashPath.isEmpty();
}

QString TUninstall::RootOf(const TDirectoryItem& Item) const {
    return Item.StorageAsString(FInternalFlashPath, FSDCardPath, FAnywherePath, FSoftwarePath);
}

int TUninstall::GetFilesToDelete(QList<TScannedFile>& FileList, bool remote, bool ignoreAsSoftware,
                                 const TUninstallScanners& Scanners) const {
    IDirectoryScanner* scanner = nullptr;
    if (Scanners.Device && (remote || FAnywherePath == FInternalFlashPath))
        scanner = Scanners.Device;
    else
        scanner = Scanners.Drive;

    // 1. Scan: every delete rule lists its folder; each folder met is tagged with its rule.
    QList<TScannedDirectory> folders;
    for (int i = 0; i < FDeleteFiles.Count(); ++i) {
        const TFileItem& rule = *FDeleteFiles.GetItem(i);
        if (ignoreAsSoftware && rule.Storage() == stAsSoftware)
            continue;
        const QString root = RootOf(rule);
        if (root.isEmpty() || !scanner)
            continue;
        const auto folder = ruleFolder(root, rule);
        if (!folder)
            continue;
        scanner->ScanDirectory(*folder, rule.Recursive(), folders, FileList, i);
    }

    // Files grouped by their folder, so that each folder a rule covers is looked at once rather
    // than every file for every folder of a large tree.
    QHash<QString, QList<qsizetype>> filesByFolder; // lower-case folder -> indexes into FileList
    for (qsizetype f = 0; f < FileList.size(); ++f)
        filesByFolder[Paths::folderOf(FileList[f].Path).toLower()].append(f);
    QList<bool> marked(FileList.size(), false);
    // Sets the mark of every file lying in Folder (directly, or anywhere below for a recursive rule)
    // whose name matches the rule's mask.
    const auto markIn = [&](const QString& folder, const TFileItem& rule, bool mark) {
        const QString key = folder.toLower();
        for (auto it = filesByFolder.cbegin(); it != filesByFolder.cend(); ++it) {
            if (rule.Recursive() ? !it.key().startsWith(key) : it.key() != key)
                continue;
            for (const qsizetype f : it.value())
                if (MatchesUninstallMask(Paths::fileNameOf(FileList[f].Path), rule.FileMask()))
                    marked[f] = mark;
        }
    };

    // 2. Mark what a rule's mask selects in the folders its scan met (a recursive scan meets each
    // sub-folder twice; once is enough).
    QSet<QPair<QString, int>> seen;
    for (const TScannedDirectory& folder : folders)
        if (!seen.contains({folder.Path, folder.Tag})) {
            seen.insert({folder.Path, folder.Tag});
            markIn(folder.Path, *FDeleteFiles.GetItem(folder.Tag), true);
        }

    // 3. Keep rules win over delete rules.
    for (int k = 0; k < FKeepFiles.Count(); ++k) {
        const TFileItem& keep = *FKeepFiles.GetItem(k);
        const QString root = RootOf(keep);
        if (root.isEmpty())
            continue;
        if (const auto folder = ruleFolder(root, keep))
            markIn(*folder, keep, false);
    }

    // 4. Only marked entries stay.
    for (qsizetype f = FileList.size() - 1; f >= 0; --f)
        if (!marked[f])
            FileList.removeAt(f);
    return 0;
}
