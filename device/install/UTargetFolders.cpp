#include "device/install/UTargetFolders.h"

#include "device/install/UZipErrors.h"
#include "platform/WinErrors.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString keyOf(const QString& Name) {
    return Name.toCaseFolded();
}

int openDirectoryAt(int Parent, const QByteArray& Name) {
    return ::openat(Parent, Name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}
} // namespace

TTargetFolders::~TTargetFolders() {
    Close();
}

void TTargetFolders::Close() {
    for (const auto& folder : std::as_const(FByFd))
        ::close(folder->Fd);
    FByFd.clear();
    FByKey.clear();
    FRoots.clear();
}

void TTargetFolders::CloseBelowRoots() {
    for (auto it = FByKey.begin(); it != FByKey.end();) {
        if (FRoots.contains(it.key())) {
            ++it;
            continue;
        }
        FByFd.remove((*it)->Fd);
        ::close((*it)->Fd);
        it = FByKey.erase(it);
    }
}

TTargetFolders::TFolder* TTargetFolders::FolderOf(int Fd) {
    const auto it = FByFd.constFind(Fd);
    return it == FByFd.constEnd() ? nullptr : it->get();
}

void TTargetFolders::List(TFolder& Folder) {
    if (Folder.Listed)
        return;
    Folder.Listed = true;
    const int dup = ::dup(Folder.Fd);
    DIR* dir = dup >= 0 ? ::fdopendir(dup) : nullptr;
    if (!dir) {
        if (dup >= 0)
            ::close(dup);
        return;
    }
    while (const dirent* e = ::readdir(dir)) {
        const QString name = QFile::decodeName(e->d_name);
        if (name == "." || name == "..")
            continue;
        // The first spelling met wins, as a case-insensitive file system would have only one.
        Folder.Names.insert(keyOf(name), Folder.Names.value(keyOf(name), name));
    }
    ::closedir(dir);
}

QString TTargetFolders::ExistingName(int FolderFd, const QString& Name) {
    TFolder* folder = FolderOf(FolderFd);
    if (!folder)
        return Name;
    List(*folder);
    return folder->Names.value(keyOf(Name), Name);
}

void TTargetFolders::NoteCreated(int FolderFd, const QString& Name) {
    if (TFolder* folder = FolderOf(FolderFd); folder && !folder->Names.contains(keyOf(Name)))
        folder->Names.insert(keyOf(Name), Name);
}

QString TTargetFolders::PathOf(int FolderFd, const QString& Name) const {
    const auto it = FByFd.constFind(FolderFd);
    return it == FByFd.constEnd() ? Name : (*it)->Path + "/" + Name;
}

std::vector<int> TTargetFolders::RootDescriptors() const {
    std::vector<int> fds;
    for (const QString& root : FRoots)
        fds.push_back(FByKey.value(root)->Fd);
    return fds;
}

int TTargetFolders::OpenChild(TFolder& Parent, const QString& Part, int& Fd, QString& Path) {
    const QString name = ExistingName(Parent.Fd, Part);
    const QByteArray encoded = QFile::encodeName(name);
    Fd = openDirectoryAt(Parent.Fd, encoded);
    if (Fd < 0 && errno == ENOENT) {
        if (::mkdirat(Parent.Fd, encoded.constData(), 0777) != 0 && errno != EEXIST)
            return ZipErrors::fromOpenErrno(errno);
        NoteCreated(Parent.Fd, name);
        Fd = openDirectoryAt(Parent.Fd, encoded);
    }
    if (Fd < 0) {
        const int err = errno;
        // A link where a folder should be is refused like any other place we may not write to.
        struct stat st {};
        if (err == ENOTDIR && ::fstatat(Parent.Fd, encoded.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(st.st_mode))
            return ZipErrors::fromOpenErrno(ELOOP);
        return ZipErrors::fromOpenErrno(err);
    }
    Path = Parent.Path + "/" + name;
    return WinError::Success;
}

int TTargetFolders::OpenFolder(const QString& Root, const QStringList& Parts, int& Fd) {
    Fd = -1;
    const QString rootKey = QDir::cleanPath(Root);
    std::shared_ptr<TFolder> current = FByKey.value(rootKey);
    if (!current) {
        // The root is where the caller says the storage is; only what lies below it is walked safely.
        const int fd = ::open(QFile::encodeName(rootKey).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return ZipErrors::fromOpenErrno(errno);
        current = std::make_shared<TFolder>();
        current->Fd = fd;
        current->Path = rootKey == "/" ? QString() : rootKey;
        FByKey.insert(rootKey, current);
        FByFd.insert(fd, current);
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
        int fd = -1;
        QString path;
        if (const int rc = OpenChild(*current, part, fd, path); rc != WinError::Success)
            return rc;
        auto next = std::make_shared<TFolder>();
        next->Fd = fd;
        next->Path = path;
        FByKey.insert(key, next);
        FByFd.insert(fd, next);
        current = next;
    }
    Fd = current->Fd;
    return WinError::Success;
}
