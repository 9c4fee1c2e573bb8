#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// Creates and opens folders and files below a root without ever following a symbolic link below
// it: every component is opened relative to its parent with O_NOFOLLOW, so a link planted on a
// medium cannot redirect a write elsewhere. Names are matched to existing entries ignoring case
// (the device's own file systems do not distinguish case; a copy on a case-sensitive one must not
// end up with "Maps" and "MAPS" side by side). Results are Windows codes.
class TTargetFolders {
public:
    TTargetFolders() = default;
    ~TTargetFolders();
    TTargetFolders(const TTargetFolders&) = delete;
    TTargetFolders& operator=(const TTargetFolders&) = delete;

    // The folder Parts below Root, created where missing; Fd receives an open descriptor that stays
    // owned by this object and valid until the next call. Root itself must exist.
    [[nodiscard]] int OpenFolder(const QString& Root, const QStringList& Parts, int& Fd);
    // Name as it exists in the folder (any letter case), or Name itself when nothing matches.
    [[nodiscard]] QString ExistingName(int FolderFd, const QString& Name);
    // Records that Name now exists in the folder.
    void NoteCreated(int FolderFd, const QString& Name);
    // The full native path of a name in an opened folder.
    [[nodiscard]] QString PathOf(int FolderFd, const QString& Name) const;
    // The roots opened so far (one descriptor each), for the final flush.
    [[nodiscard]] std::vector<int> RootDescriptors() const;
    void Close();

private:
    static constexpr qsizetype MaxOpenFolders = 64;
    struct TFolder {
        int Fd = -1;
        QString Path;                  // native, without trailing "/"
        bool Listed = false;           // Names holds every entry
        QHash<QString, QString> Names; // case-folded name -> name on disk
    };
    TFolder* FolderOf(int Fd);
    void CloseBelowRoots();
    void List(TFolder& Folder);
    [[nodiscard]] int OpenChild(TFolder& Parent, const QString& Part, int& Fd, QString& Path);

    QHash<QString, std::shared_ptr<TFolder>> FByKey; // root + case-folded parts
    QHash<int, std::shared_ptr<TFolder>> FByFd;
    QStringList FRoots;
};
