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
    FCreated.clear();
    FByFd.clear();
    FRoots.clear();
    FRootOrder.clear();
    FOpenBelowRoots = 0;
}

void TTargetFolders::RemoveCreatedFolders() {
    // Every folder is reached again from its root without following a link; a folder made here
    // lies below the ones made before it, so going backwards empties each before it is asked.
    CloseBelowRoots();
    for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it) {
        const TFolder* parent = (*it)->Parent;
        QStringList below;
        for (; parent->Parent; parent = parent->Parent)
            below.prepend(parent->Name);
        TFileHandle handle;
        if (!SafeFile::OpenBeneath(parent->Handle, below.join('/'), SafeFile::TOpenKind::okFolder, handle).Ok())
            continue;
        // Only an empty folder goes; one that received files of earlier entries stays.
        (void)SafeFile::RemoveFolderAt(handle, (*it)->Name);
    }
    FCreated.clear();
    // What the listings knew may be gone now.
    for (const auto& [path, root] : FRoots) {
        root->Children.clear();
        root->Listed = false;
        root->Names.clear();
    }
}

void TTargetFolders::CloseFolder(TFolder& Folder) {
    if (!Folder.Parent || !Folder.Handle.IsOpen())
        return;
    FByFd.remove(Folder.Handle.Get());
    (void)Folder.Handle.Close();
    --FOpenBelowRoots;
}

void TTargetFolders::CloseBelowRoots() {
    std::vector<TFolder*> open;
    for (TFolder* folder : std::as_const(FByFd))
        if (folder->Parent)
            open.push_back(folder);
    for (TFolder* folder : open)
        CloseFolder(*folder);
}

TTargetFolders::TFolder* TTargetFolders::FolderOf(const TFileHandle& Folder) {
    return FByFd.value(Folder.Get(), nullptr);
}

QString TTargetFolders::PathOf(const TFolder& Folder) {
    QStringList names;
    const TFolder* at = &Folder;
    for (; at->Parent; at = at->Parent)
        names.prepend(at->Name);
    names.prepend(at->Name);
    return names.join('/');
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
    const TFolder* folder = FByFd.value(Folder.Get(), nullptr);
    return folder ? PathOf(*folder) + "/" + Name : Name;
}

std::vector<const TFileHandle*> TTargetFolders::RootHandles() const {
    std::vector<const TFileHandle*> handles;
    for (const QString& root : FRootOrder)
        handles.push_back(&FRoots.at(root)->Handle);
    return handles;
}

int TTargetFolders::OpenChild(TFolder& Parent, const QString& Part, TFileHandle& Child, QString& Name, bool& Created) {
    Created = false;
    Name = ExistingName(Parent.Handle, Part);
    SafeFile::TFileStatus st = SafeFile::OpenAt(Parent.Handle, Name, SafeFile::TOpenKind::okFolder, Child);
    if (st.Errno() == ENOENT) {
        const auto made = SafeFile::MakeFolderAt(Parent.Handle, Name);
        if (!made.Ok() && made.Errno() != EEXIST)
            return ZipErrors::fromOpenErrno(made.Errno());
        // One that appeared meanwhile is someone else's.
        Created = made.Ok();
        NoteCreated(Parent.Handle, Name);
        st = SafeFile::OpenAt(Parent.Handle, Name, SafeFile::TOpenKind::okFolder, Child);
    }
    // A link where a folder should be (ELOOP) is refused like any other place we may not write to.
    if (!st.Ok())
        return ZipErrors::fromOpenErrno(st.Errno());
    return WinError::Success;
}

int TTargetFolders::OpenRoot(const QString& Root, TFolder*& Opened) {
    const QString rootKey = QDir::cleanPath(Root);
    if (const auto it = FRoots.find(rootKey); it != FRoots.end()) {
        Opened = it->second.get();
        return WinError::Success;
    }
    // The root is where the caller says the storage is; only what lies below it is walked safely.
    auto root = std::make_unique<TFolder>();
    if (const auto st = SafeFile::OpenPath(rootKey, SafeFile::TOpenKind::okFolder, root->Handle); !st.Ok())
        return ZipErrors::fromOpenErrno(st.Errno());
    if (const auto st = SafeFile::NameLimits(root->Handle, root->NameMax, root->PathMax); !st.Ok())
        return ZipErrors::fromOpenErrno(st.Errno());
    root->Name = rootKey == "/" ? QString() : rootKey;
    root->PathBytes = root->Name.toUtf8().size();
    Opened = root.get();
    FByFd.insert(Opened->Handle.Get(), Opened);
    FRoots.emplace(rootKey, std::move(root));
    FRootOrder << rootKey;
    return WinError::Success;
}

int TTargetFolders::Fits(const TFolder& Root, const QStringList& Parts) {
    // Every folder, and a name of the longest the medium takes below the last, must fit into its paths.
    qsizetype bytes = Root.PathBytes + 1 + Root.NameMax;
    for (const QString& part : Parts) {
        const qsizetype length = part.toUtf8().size();
        if (length > Root.NameMax)
            return WinError::InvalidData;
        bytes += length + 1;
    }
    return bytes >= Root.PathMax ? WinError::InvalidData : WinError::Success;
}

int TTargetFolders::CheckFits(const QString& Root, const QStringList& Parts) {
    TFolder* root = nullptr;
    if (OpenRoot(Root, root) != WinError::Success)
        return WinError::Success; // OpenFolder says why when the entry comes
    return Fits(*root, Parts);
}

int TTargetFolders::OpenFolder(const QString& Root, const QStringList& Parts, const TFileHandle*& Folder) {
    Folder = nullptr;
    TFolder* current = nullptr;
    if (const int rc = OpenRoot(Root, current); rc != WinError::Success)
        return rc;
    // A path the medium cannot name is refused before anything of it is made.
    if (const int rc = Fits(*current, Parts); rc != WinError::Success)
        return rc;

    // Folders stay open for the entries after this one; roots stay open for the final flush.
    if (FOpenBelowRoots > MaxOpenFolders)
        CloseBelowRoots();
    for (const QString& part : Parts) {
        const QString key = keyOf(part);
        const auto known = current->Children.find(key);
        TFolder* child = known == current->Children.end() ? nullptr : known->second.get();
        if (child && child->Handle.IsOpen()) {
            current = child;
            continue;
        }
        TFileHandle handle;
        QString name;
        bool created = false;
        if (const int rc = OpenChild(*current, part, handle, name, created); rc != WinError::Success)
            return rc;
        if (!child) {
            auto made = std::make_unique<TFolder>();
            made->Parent = current;
            child = made.get();
            current->Children.emplace(key, std::move(made));
        }
        child->Name = name;
        child->Handle = std::move(handle);
        FByFd.insert(child->Handle.Get(), child);
        ++FOpenBelowRoots;
        if (created)
            FCreated.push_back(child);
        // A deep folder is walked with the folders above it closed once too many are open.
        if (FOpenBelowRoots > MaxOpenFolders)
            CloseFolder(*current);
        current = child;
    }
    Folder = &current->Handle;
    return WinError::Success;
}
