#include "device/install/UTargetFolders.h"

#include "device/install/UZipErrors.h"
#include "platform/USafeFile.h"
#include "platform/WinErrors.h"

#include <QDir>
#include <cerrno>

namespace {
QString keyOf(const QString& Name) {
    return Name.toCaseFolded();
}
} // namespace

TTargetFolders::~TTargetFolders() {
    Close();
}

void TTargetFolders::Close() {
    FByFd.clear();
    FByKey.clear();
    FRoots.clear();
    FCreated.clear();
}

void TTargetFolders::RemoveCreatedFolders() {
    // Every folder is reached again from its root without following a link; a folder made here
    // lies below the ones made before it, so going backwards empties each before it is asked.
    CloseBelowRoots();
    for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it) {
        const std::shared_ptr<TFolder> root = FByKey.value(it->RootKey);
        if (!root || it->Parts.isEmpty())
            continue;
        TFileHandle parent;
        if (!SafeFile::OpenBeneath(root->Handle, it->Parts.mid(0, it->Parts.size() - 1).join('/'),
                                   SafeFile::TOpenKind::okFolder, parent)
                 .Ok())
            continue;
        // Only an empty folder goes; one that received files of earlier entries stays.
        (void)SafeFile::RemoveFolderAt(parent, it->Parts.last());
    }
    FCreated.clear();
    // What the roots' listings knew may be gone now.
    for (const QString& root : std::as_const(FRoots))
        if (const std::shared_ptr<TFolder> folder = FByKey.value(root)) {
            folder->Listed = false;
            folder->Names.clear();
        }
}

void TTargetFolders::CloseBelowRoots() {
    for (auto it = FByKey.begin(); it != FByKey.end();) {
        if (FRoots.contains(it.key())) {
            ++it;
            continue;
        }
        FByFd.remove((*it)->Handle.Get());
        it = FByKey.erase(it);
    }
}

TTargetFolders::TFolder* TTargetFolders::FolderOf(const TFileHandle& Folder) {
    const auto it = FByFd.constFind(Folder.Get());
    return it == FByFd.constEnd() ? nullptr : it->get();
}

void TTargetFolders::List(TFolder& Folder) {
    if (Folder.Listed)
        return;
    Folder.Listed = true;
    std::vector<TDirEntry> entries;
    (void)SafeFile::List(Folder.Handle, entries, false);
    // The first spelling met wins, as a case-insensitive file system would have only one.
    for (const TDirEntry& e : entries)
        Folder.Names.insert(keyOf(e.Name), Folder.Names.value(keyOf(e.Name), e.Name));
}

QString TTargetFolders::ExistingName(const TFileHandle& Folder, const QString& Name) {
    TFolder* folder = FolderOf(Folder);
    if (!folder)
        return Name;
    List(*folder);
    return folder->Names.value(keyOf(Name), Name);
}

void TTargetFolders::NoteCreated(const TFileHandle& Folder, const QString& Name) {
    if (TFolder* folder = FolderOf(Folder); folder && !folder->Names.contains(keyOf(Name)))
        folder->Names.insert(keyOf(Name), Name);
}

QString TTargetFolders::PathOf(const TFileHandle& Folder, const QString& Name) const {
    const auto it = FByFd.constFind(Folder.Get());
    return it == FByFd.constEnd() ? Name : (*it)->Path + "/" + Name;
}

std::vector<const TFileHandle*> TTargetFolders::RootHandles() const {
    std::vector<const TFileHandle*> handles;
    for (const QString& root : FRoots)
        handles.push_back(&FByKey.value(root)->Handle);
    return handles;
}

int TTargetFolders::OpenChild(TFolder& Parent, const QString& Part, TFileHandle& Child, QString& Path, bool& Created) {
    Created = false;
    const QString name = ExistingName(Parent.Handle, Part);
    SafeFile::TFileStatus st = SafeFile::OpenAt(Parent.Handle, name, SafeFile::TOpenKind::okFolder, Child);
    if (st.Errno() == ENOENT) {
        const auto made = SafeFile::MakeFolderAt(Parent.Handle, name);
        if (!made.Ok() && made.Errno() != EEXIST)
            return ZipErrors::fromOpenErrno(made.Errno());
        // One that appeared meanwhile is someone else's.
        Created = made.Ok();
        NoteCreated(Parent.Handle, name);
        st = SafeFile::OpenAt(Parent.Handle, name, SafeFile::TOpenKind::okFolder, Child);
    }
    // A link where a folder should be (ELOOP) is refused like any other place we may not write to.
    if (!st.Ok())
        return ZipErrors::fromOpenErrno(st.Errno());
    Path = Parent.Path + "/" + name;
    return WinError::Success;
}

int TTargetFolders::OpenFolder(const QString& Root, const QStringList& Parts, const TFileHandle*& Folder) {
    Folder = nullptr;
    const QString rootKey = QDir::cleanPath(Root);
    std::shared_ptr<TFolder> current = FByKey.value(rootKey);
    if (!current) {
        // The root is where the caller says the storage is; only what lies below it is walked safely.
        current = std::make_shared<TFolder>();
        if (const auto st = SafeFile::OpenPath(rootKey, SafeFile::TOpenKind::okFolder, current->Handle); !st.Ok())
            return ZipErrors::fromOpenErrno(st.Errno());
        current->Path = rootKey == "/" ? QString() : rootKey;
        FByKey.insert(rootKey, current);
        FByFd.insert(current->Handle.Get(), current);
        FRoots << rootKey;
    }
    // Deep packages would otherwise run out of descriptors; roots stay open for the final flush.
    if (FByFd.size() > MaxOpenFolders)
        CloseBelowRoots();
    QString key = rootKey;
    for (const QString& part : Parts) {
        key += "/" + keyOf(part);
        if (const auto known = FByKey.value(key)) {
            current = known;
            continue;
        }
        auto next = std::make_shared<TFolder>();
        bool created = false;
        if (const int rc = OpenChild(*current, part, next->Handle, next->Path, created); rc != WinError::Success)
            return rc;
        if (created) {
            const QString below = next->Path.mid(rootKey == "/" ? 1 : rootKey.size() + 1);
            FCreated.push_back({rootKey, below.split('/')});
        }
        FByKey.insert(key, next);
        FByFd.insert(next->Handle.Get(), next);
        current = next;
    }
    Folder = &current->Handle;
    return WinError::Success;
}
