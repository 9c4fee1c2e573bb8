#pragma once
#include "platform/UFileHandle.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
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
    // stays owned by this object and valid until the next call. Root itself must exist.
    [[nodiscard]] int OpenFolder(const QString& Root, const QStringList& Parts, const TFileHandle*& Folder);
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
    static constexpr qsizetype MaxOpenFolders = 64;
    struct TFolder {
        TFileHandle Handle;
        QString Path;                  // native, without trailing "/"
        bool Listed = false;           // Names holds every entry
        QHash<QString, QString> Names; // case-folded name -> name on disk
    };
    TFolder* FolderOf(const TFileHandle& Folder);
    void CloseBelowRoots();
    void List(TFolder& Folder);
    [[nodiscard]] int OpenChild(TFolder& Parent, const QString& Part, TFileHandle& Child, QString& Path, bool& Created);

    // A folder made here: its root's key and its path below the root as named on disk.
    struct TCreated {
        QString RootKey;
        QStringList Parts;
    };

    QHash<QString, std::shared_ptr<TFolder>> FByKey; // root + case-folded parts
    QHash<int, std::shared_ptr<TFolder>> FByFd;      // by descriptor number
    QStringList FRoots;
    std::vector<TCreated> FCreated; // in the order made
};
