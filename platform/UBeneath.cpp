/*
 * Opens, makes and removes entries below a root folder one path component at a time through
 * SafeFile handles, so no link on the way is followed, and maps some errno results to the
 * program's WinError codes. openParent splits off the last component and opens the folder that
 * holds it; removeAt then removes that name inside it.
 */
#include "platform/UBeneath.h"

#include "platform/WinErrors.h"

#include <QStringList>
#include <cerrno>

namespace {

using SafeFile::TFileStatus;

// Opens every component below Root without following links; Last receives the final component.
TFileStatus openParent(const QString& Root, const QString& Relative, QString& Last, TFileHandle& Folder) {
    // Empty parts are dropped, so "a//b/" is a then b; an empty or all-slash path gives EINVAL.
    QStringList parts = Relative.split('/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return TFileStatus(EINVAL);
    Last = parts.takeLast();
    return Beneath::openFolder(Root, parts.join('/'), Folder);
}

int removeAt(const QString& Root, const QString& Relative, bool IsFolder) {
    QString last;
    TFileHandle folder;
    if (const TFileStatus st = openParent(Root, Relative, last, folder); !st.Ok())
        return st.Code();
    const TFileStatus st = IsFolder ? SafeFile::RemoveFolderAt(folder, last) : SafeFile::RemoveAt(folder, last);
    // Either errno from removing a folder that still has entries is reported as DirNotEmpty.
    if (IsFolder && (st.Errno() == ENOTEMPTY || st.Errno() == EEXIST))
        return WinError::DirNotEmpty;
    return st.Code();
}

} // namespace

TFileStatus Beneath::openFolder(const QString& Root, const QString& Relative, TFileHandle& Folder) {
    TFileHandle root;
    if (const TFileStatus st = SafeFile::OpenPath(Root, SafeFile::TOpenKind::okFolder, root); !st.Ok())
        return st;
    // A relative path with no components, such as "" or "/", means the root itself.
    if (Relative.split('/', Qt::SkipEmptyParts).isEmpty()) {
        Folder = std::move(root);
        return {};
    }
    return SafeFile::OpenBeneath(root, Relative, SafeFile::TOpenKind::okFolder, Folder);
}

TFileStatus Beneath::makeFolders(const QString& Root, const QString& Relative, TFileHandle& Folder) {
    TFileHandle current;
    if (const TFileStatus st = SafeFile::OpenPath(Root, SafeFile::TOpenKind::okFolder, current); !st.Ok())
        return st;
    for (const QString& part : Relative.split('/', Qt::SkipEmptyParts)) {
        // A .. component would climb out of the current folder, so it is refused with EXDEV.
        if (part == QLatin1String(".."))
            return TFileStatus(EXDEV);
        TFileHandle next;
        TFileStatus st = SafeFile::OpenAt(current, part, SafeFile::TOpenKind::okFolder, next);
        if (st.Errno() == ENOENT) {
            // Another process may make it meanwhile: that folder is taken as it is, a link is not.
            if (const TFileStatus made = SafeFile::MakeFolderAt(current, part); !made.Ok() && made.Errno() != EEXIST)
                return made;
            st = SafeFile::OpenAt(current, part, SafeFile::TOpenKind::okFolder, next);
        }
        if (!st.Ok())
            return st;
        current = std::move(next);
    }
    Folder = std::move(current);
    return {};
}

int Beneath::deleteFile(const QString& Root, const QString& Relative) {
    return removeAt(Root, Relative, false);
}

int Beneath::removeFolder(const QString& Root, const QString& Relative) {
    return removeAt(Root, Relative, true);
}

int Beneath::renameNoReplace(const TFileHandle& FromDir, const QString& From, const TFileHandle& ToDir,
                             const QString& To) {
    const TFileStatus st = SafeFile::RenameNoReplaceAt(FromDir, From, ToDir, To);
    // EXDEV, a rename across file systems, becomes NotSameDevice; any other result passes through
    // as its code.
    return st.Errno() == EXDEV ? WinError::NotSameDevice : st.Code();
}
