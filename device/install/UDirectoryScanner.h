#pragma once
#include <QList>
#include <QString>

// A file met by a folder scan, with its full native path.
struct TScannedFile {
    QString Path;
    qint64 Size = 0;
};

// A folder met by a folder scan (native path with a trailing "/"), tagged by the caller.
struct TScannedDirectory {
    QString Path;
    int Tag = 0;
};

// The folder scan of one storage (the device's flash or a drive); the uninstall rules are handed
// one so that they never look at the live drive list from a worker thread.
class IDirectoryScanner {
public:
    virtual ~IDirectoryScanner() = default;
    // Lists Dir: a sub-folder comes before its parent in DirList (in a recursive scan each sub-folder
    // is listed twice: at the end of its own scan and from its parent), the folder itself last;
    // every file goes to FileList. Paths already present (any letter case) are not added again.
    virtual void ScanDirectory(const QString& Dir, bool Recursive, QList<TScannedDirectory>& DirList,
                               QList<TScannedFile>& FileList, int Tag) = 0;
};

// The folder scan over one storage root on the local file system. It never follows a symbolic
// link and lists nothing outside the root, whatever folder it is asked for.
class TStorageScanner : public IDirectoryScanner {
public:
    explicit TStorageScanner(const QString& Root);
    void ScanDirectory(const QString& Dir, bool Recursive, QList<TScannedDirectory>& DirList,
                       QList<TScannedFile>& FileList, int Tag) override;

private:
    [[nodiscard]] bool IsInsideRoot(const QString& Dir) const;
    QString FGivenRoot; // as given, cleaned, with a trailing "/"
    QString FRoot;      // canonical, with a trailing "/"
};
