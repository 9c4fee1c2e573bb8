#pragma once
#include "platform/UFileHandle.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <unordered_map>
#include <vector>

// Creates and opens folders and files below a root without ever following a symbolic link below
// it: every component is opened relative to its parent, refusing a link, so a link planted on a
// medium cannot redirect a write elsewhere. Names are matched to existing entries ignoring case
// (the device's own file systems do not distinguish case; a copy on a case-sensitive one must not
// end up with "Maps" and "MAPS" side by side). Results are Windows codes.
class TTargetFolders {
public:
    TTargetFolders() = default;
    ~TTargetFolders();
    TTargetFolders(const TTargetFolders&) = delete;
    TTargetFolders& operator=(const TTargetFolders&) = delete;

    // The folder Parts below Root, created where missing; Folder receives its open handle, which
    // stays owned by this object and valid until the next call. Root itself must exist. 13, with
    // nothing made, when the path with a name of the longest length the medium takes would be
    // longer than the medium's paths, or a part longer than its names. Folders are opened one
    // below the other with at most MaxOpenFolders open at any time, so a folder's cost grows with
    // its depth and no faster.
    [[nodiscard]] int OpenFolder(const QString& Root, const QStringList& Parts, const TFileHandle*& Folder);
    // OpenFolder's check of the medium's limits alone, made nothing: 13 where OpenFolder would refuse
    // the path for its length, 0 otherwise (also when the root cannot be opened yet).
    [[nodiscard]] int CheckFits(const QString& Root, const QStringList& Parts);
    // Name as it exists in the folder (any letter case), or Name itself when nothing matches.
    [[nodiscard]] QString ExistingName(const TFileHandle& Folder, const QString& Name);
    // Records that Name now exists in the folder.
    void NoteCreated(const TFileHandle& Folder, const QString& Name);
    // The full native path of a name in an opened folder.
    [[nodiscard]] QString PathOf(const TFileHandle& Folder, const QString& Name) const;
    // The roots opened so far (one handle each), for the final flush.
    [[nodiscard]] std::vector<const TFileHandle*> RootHandles() const;
    // Removes the folders OpenFolder made, deepest first, where they are empty; folders that were
    // there before are never touched. Handles handed out before are no longer valid.
    void RemoveCreatedFolders();
    void Close();

private:
    static constexpr int MaxOpenFolders = 64;
    // One folder below a root (or a root): its name on disk, its children as they were met, and
    // its handle while open. Each knows only its own name, so a folder n levels deep costs its
    // own name, not n of them; full paths are put together when asked for.
    struct TFolder {
        TFolder* Parent = nullptr;     // none for a root
        QString Name;                  // a root's is its full path without trailing "/"
        TFileHandle Handle;            // closed below the roots when too many are open
        bool Listed = false;           // Names holds every entry
        QHash<QString, QString> Names; // case-folded name -> name on disk
        std::unordered_map<QString, std::unique_ptr<TFolder>> Children; // by case-folded name
        long NameMax = 0, PathMax = 0;                                  // a root's medium's limits, in bytes
        qsizetype PathBytes = 0;                                        // a root's path in bytes
    };
    TFolder* FolderOf(const TFileHandle& Folder);
    [[nodiscard]] int OpenRoot(const QString& Root, TFolder*& Opened);
    [[nodiscard]] static int Fits(const TFolder& Root, const QStringList& Parts);
    [[nodiscard]] static QString PathOf(const TFolder& Folder);
    void CloseBelowRoots();
    void CloseFolder(TFolder& Folder);
    void List(TFolder& Folder);
    [[nodiscard]] int OpenChild(TFolder& Parent, const QString& Part, TFileHandle& Child, QString& Name, bool& Created);

    std::unordered_map<QString, std::unique_ptr<TFolder>> FRoots; // by cleaned path
    QStringList FRootOrder;                                       // in the order opened
    QHash<int, TFolder*> FByFd;                                   // every open folder, by descriptor number
    int FOpenBelowRoots = 0;
    std::vector<TFolder*> FCreated; // folders made here, in the order made
};
