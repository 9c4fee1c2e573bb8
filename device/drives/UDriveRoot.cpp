#include "device/drives/UDriveRoot.h"

#include "platform/UPaths.h"
#include "platform/UVolumes.h"
#include "platform/WinErrors.h"

#include <QDir>
#include <cerrno>

using SafeFile::TFileStatus;
using SafeFile::TOpenKind;

int TDriveRoot::Open(const TVolume& Volume) {
    FVolume = Volume;
    if (Volume.Root.isEmpty() || !Volumes::isLive(Volume))
        return WinError::NotReady;
    // The root is checked on both sides of the open: what was opened is the folder scanned, and it
    // was still there once it was open.
    if (!FRoot.Open(Volume.Root).Ok() || FRoot.Dev() != Volume.RootId.Dev || FRoot.Ino() != Volume.RootId.Ino ||
        !StillThere()) {
        FRoot = {};
        return WinError::NotReady;
    }
    return WinError::Success;
}

bool TDriveRoot::StillThere() const {
    // The held folder is the volume's root (Open compared them), so one stat of the root path that
    // still shows the volume's root identity proves the path leads to the held folder.
    return FRoot.IsOpen() && Volumes::isLive(FVolume);
}

int TDriveRoot::Check() const {
    return StillThere() ? WinError::Success : WinError::NotReady;
}

bool TDriveRoot::PartsOf(const QString& Path, QStringList& Parts) const {
    Parts.clear();
    if (FVolume.Root.isEmpty() || !Path.startsWith('/'))
        return false;
    const QString cleaned = QDir::cleanPath(Path);
    const QString root = Paths::excludeTrailingDelimiter(QDir::cleanPath(FVolume.Root));
    if (cleaned == root)
        return true;
    if (!cleaned.startsWith(Paths::includeTrailingDelimiter(root)))
        return false;
    Parts = cleaned.mid(root.size() + 1).split('/', Qt::SkipEmptyParts);
    return true;
}

int TDriveRoot::OpenFolder(const QStringList& Parts, TFileHandle& Folder) const {
    if (!FRoot.IsOpen())
        return WinError::NotReady;
    const TFileStatus st = SafeFile::OpenBeneath(FRoot.Handle(), Parts.join('/'), TOpenKind::okFolder, Folder);
    if (st.Ok())
        return WinError::Success;
    return st.Errno() == ENOENT ? WinError::PathNotFound : st.Code();
}

int TDriveRoot::MakeFolders(const QStringList& Parts, bool Flush) const {
    if (!FRoot.IsOpen())
        return WinError::NotReady;
    TFileHandle current;
    if (const TFileStatus st = SafeFile::OpenBeneath(FRoot.Handle(), QString(), TOpenKind::okFolder, current); !st.Ok())
        return st.Code();
    for (const QString& part : Parts) {
        TFileHandle next;
        TFileStatus st = SafeFile::OpenAt(current, part, TOpenKind::okFolder, next);
        if (st.Errno() == ENOENT) {
            const TFileStatus made = SafeFile::MakeFolderAt(current, part);
            if (!made.Ok() && made.Errno() != EEXIST)
                return made.Code();
            // The new folder's entry must reach the medium like the files put into it.
            if (made.Ok() && Flush)
                (void)SafeFile::Flush(current);
            st = SafeFile::OpenAt(current, part, TOpenKind::okFolder, next);
        }
        if (!st.Ok())
            return st.Errno() == ENOTDIR || st.Errno() == ELOOP ? WinError::AlreadyExists : st.Code();
        current = std::move(next);
    }
    return WinError::Success;
}
