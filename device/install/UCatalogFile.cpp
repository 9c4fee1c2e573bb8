/*
 * Decides whether the catalogue's name in a folder holds a catalogue of the program's, and moves
 * anything else under that name aside to a numbered name, or back again. Both moves rename through
 * a handle on the folder and never replace an existing entry, so a name taken meanwhile makes the
 * rename fail instead of being overwritten.
 */
#include "device/install/UCatalogFile.h"

#include "foundation/UXMLHelper.h"
#include "platform/UPaths.h"
#include "platform/USafeFile.h"
#include "platform/WinErrors.h"

#include <cerrno>

namespace {
// More copies of one name than anyone keeps; past them the name is not freed.
constexpr int MaxCopies = 1000;
} // namespace

QString CatalogFile::Name() {
    return QStringLiteral("Cat5.xml");
}

bool CatalogFile::IsCatalogue(const QString& Path) {
    // A load that throws counts as no catalogue, like a load that fails or a document element of
    // another name.
    try {
        TXMLHelper helper;
        helper.SetMaxFileBytes(MaxBytes);
        return helper.Load(Path) && helper.RootNode() && helper.RootNode().NodeName() == QLatin1String("Catalog");
    } catch (const std::exception&) {
        return false;
    }
}

int CatalogFile::SetAsideForeignFile(const QString& Folder, QString* SetAsideName) {
    if (SetAsideName)
        SetAsideName->clear();
    const QString path = Paths::includeTrailingDelimiter(Folder) + Name();
    SafeFile::TFileInfo info;
    const SafeFile::TFileStatus there = SafeFile::StatPath(path, info, SafeFile::TLastLink::llRefuse);
    // Nothing at the path, or a parent that is no folder, means the name is already free; any
    // other stat error is passed on as its code.
    if (!there.Ok())
        return there.Errno() == ENOENT || there.Errno() == ENOTDIR ? WinError::Success : there.Code();
    // A link or a folder of that name is never the program's: replacing it would lose it.
    if (info.Kind == TEntryKind::ekFile && IsCatalogue(path))
        return WinError::Success;
    TFileHandle folder;
    if (const SafeFile::TFileStatus st = SafeFile::OpenPath(Folder, SafeFile::TOpenKind::okFolder, folder); !st.Ok())
        return st.Code();
    // Tries "Cat5 (1).xml", "Cat5 (2).xml" and so on in order; a taken name (EEXIST) moves on to
    // the next, and any other failure stops with its code.
    for (int n = 1; n <= MaxCopies; ++n) {
        const QString aside = QStringLiteral("Cat5 (%1).xml").arg(n);
        const SafeFile::TFileStatus st = SafeFile::RenameNoReplaceAt(folder, Name(), folder, aside);
        if (st.Errno() == EEXIST)
            continue;
        if (!st.Ok())
            return st.Code();
        if (SetAsideName)
            *SetAsideName = aside;
        return WinError::Success;
    }
    // All MaxCopies names are taken, so the catalogue's name stays occupied.
    return WinError::AlreadyExists;
}

int CatalogFile::PutBackForeignFile(const QString& Folder, const QString& SetAsideName) {
    // An empty name means SetAsideForeignFile renamed nothing, so there is nothing to put back.
    if (SetAsideName.isEmpty())
        return WinError::Success;
    TFileHandle folder;
    if (const SafeFile::TFileStatus st = SafeFile::OpenPath(Folder, SafeFile::TOpenKind::okFolder, folder); !st.Ok())
        return st.Code();
    return SafeFile::RenameNoReplaceAt(folder, SetAsideName, folder, Name()).Code();
}
