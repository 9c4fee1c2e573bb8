/*
 * Opens one backup set's folder level by level as held folder handles, deletes its contents only
 * through those handles, and keeps a marker file that marks a backup as unfinished. Open first
 * checks that the record's paths have the shape the backup gave them and do not overlap another
 * record's folders, then opens the root, serial and timestamp folders; List, DeleteFile and
 * RemoveEmptied act only after Open succeeded on the same instance. DeleteFile keeps the last
 * parent folder open for the next file, and RemoveEmptied drops that cache before removing
 * folders. Mark, Unmark and IsUnfinished each open a fresh instance for the set and work on the
 * marker in its folder.
 */
#include "backup/UBackupSetFolder.h"

#include "backup/UBackupSet.h"
#include "foundation/ULanguage.h"
#include "platform/PlainName.h"
#include "platform/UPaths.h"
#include "platform/USafeFile.h"
#include "platform/UWriteAll.h"
#include "platform/WinErrors.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

const QString TBackupSetFolder::MarkerName = QStringLiteral("BackupNotFinished.txt");

namespace {

const QString FlashName = QStringLiteral("Flash");
const QString SDName = QStringLiteral("SD");

// An absolute path without "." or ".." parts, as a folder ending in "/"; empty otherwise.
QString plainFolder(const QString& Path) {
    // Relative paths and any "." or ".." part are rejected rather than normalised, so cleanPath
    // can never move the folder upward: "/t/a/../Flash" gives empty.
    if (!Path.startsWith(u'/'))
        return {};
    for (const QString& part : Path.split(u'/', Qt::SkipEmptyParts))
        if (part == QStringLiteral(".") || part == QStringLiteral(".."))
            return {};
    return Paths::includeTrailingDelimiter(QDir::cleanPath(Path));
}

// The spellings a folder is compared in: as written and, where it exists, with its links resolved.
QStringList spellings(const QString& Folder) {
    QStringList result{Folder};
    // canonicalFilePath is empty for a path that does not exist, so only the written spelling is
    // compared then.
    const QString canonical = QFileInfo(Folder).canonicalFilePath();
    if (!canonical.isEmpty())
        result << Paths::includeTrailingDelimiter(canonical);
    return result;
}

// True when any spelling of one folder is a prefix of any spelling of the other, including equal
// folders; since all end in "/", "/t/ab/" does not count as inside "/t/a/".
bool nested(const QStringList& A, const QStringList& B) {
    for (const QString& a : A)
        for (const QString& b : B)
            if (a.startsWith(b) || b.startsWith(a))
                return true;
    return false;
}

// ENOENT means nothing to delete, ELOOP a link where a level should be, ENOTDIR something other
// than a folder in a level's place; every other error counts as unreadable.
TBackupSetFolder::TRefusal refusalOf(int Errno) {
    using R = TBackupSetFolder::TRefusal;
    if (Errno == ENOENT)
        return R::rfMissing;
    if (Errno == ELOOP)
        return R::rfLink;
    return Errno == ENOTDIR ? R::rfNotOwn : R::rfUnreadable;
}

} // namespace

TBackupSetFolder::TRefusal TBackupSetFolder::Open(const TBackupSet& Set, const QStringList& Others) {
    // Everything is cleared first so a refused or repeated Open keeps no handle or cached folder
    // of an earlier set.
    FPath.clear();
    FRoot.Reset();
    FSerial.Reset();
    FFolder.Reset();
    FOpenRelative.clear();
    FOpenFolder.Reset();
    if (Set.PathFlash().isEmpty())
        return TRefusal::rfMissing;
    const QString flash = plainFolder(Set.PathFlash());
    // FPath is set even when the set is refused, so the caller can name the folder; it falls back
    // to the raw path when plainFolder rejected it. Example: "/t/B/S1/T/Flash/" gives
    // "/t/B/S1/T/".
    FPath = Paths::folderOf(Paths::excludeTrailingDelimiter(flash.isEmpty() ? Set.PathFlash() : flash));
    if (flash.isEmpty() || !flash.endsWith(u'/' + FlashName + u'/'))
        return TRefusal::rfNotOwn;
    // The card's copy only as the sibling the backup made: never a folder of its own elsewhere.
    if (!Set.PathSDCard().isEmpty() && plainFolder(Set.PathSDCard()) != FPath + SDName + u'/')
        return TRefusal::rfNotOwn;
    FStampName = Paths::fileNameOf(Paths::excludeTrailingDelimiter(FPath));
    const QString serialFolder = Paths::folderOf(Paths::excludeTrailingDelimiter(FPath));
    FSerialName = Paths::fileNameOf(Paths::excludeTrailingDelimiter(serialFolder));
    const QString root = Paths::folderOf(Paths::excludeTrailingDelimiter(serialFolder));
    // With FPath "/t/B/S1/T/", T must equal the set's timestamp folder name, S1 its serial number,
    // and "/t/B/" must remain as the root.
    if (FStampName != BackupTimestamp::folderName(Set.Timestamp()) || FSerialName != Set.SerialNumber() ||
        !isPlainName(FSerialName) || root.isEmpty())
        return TRefusal::rfNotOwn;
    const QStringList own = spellings(FPath);
    // Overlap with other records is checked before anything is opened.
    for (const QString& other : Others)
        if (const QString folder = plainFolder(other); !folder.isEmpty() && nested(own, spellings(folder)))
            return TRefusal::rfOtherSet;

    // Only the root is opened by path; every level below is reached through OpenAt on the handle
    // above.
    if (const auto st = SafeFile::OpenPath(root, SafeFile::TOpenKind::okFolder, FRoot); !st.Ok())
        return st.Errno() == ENOENT ? TRefusal::rfMissing : TRefusal::rfUnreadable;
    if (const auto st = SafeFile::OpenAt(FRoot, FSerialName, SafeFile::TOpenKind::okFolder, FSerial); !st.Ok())
        return refusalOf(st.Errno());
    if (const auto st = SafeFile::OpenAt(FSerial, FStampName, SafeFile::TOpenKind::okFolder, FFolder); !st.Ok())
        return refusalOf(st.Errno());
    bool flashThere = false;
    for (const QString& name : {FlashName, SDName}) {
        SafeFile::TFileInfo info;
        // llRefuse makes a link in place of Flash or SD show up as a link, refusing the whole set;
        // an entry that cannot be looked at is skipped.
        if (!SafeFile::StatAt(FFolder, name, info, SafeFile::TLastLink::llRefuse).Ok())
            continue;
        if (info.Kind == TEntryKind::ekSymLink)
            return TRefusal::rfLink;
        // Anything else in a folder's place is not the backup's: it is left, the rest goes.
        flashThere = flashThere || (name == FlashName && info.Kind == TEntryKind::ekFolder);
    }
    // A copy of another device's flash is no part of this set.
    if (flashThere && !Set.BackupDataFound(FPath + FlashName + u'/'))
        return TRefusal::rfOtherDevice;
    return TRefusal::rfNone;
}

// Each folder is added before its contents, so parents precede children; a subfolder that cannot
// be opened ends the whole listing with AccessDenied, keeping what was gathered so far.
int TBackupSetFolder::ListFolder(const TFileHandle& Folder, const QString& Relative, TEntries& Entries) const {
    std::vector<TDirEntry> entries;
    if (!SafeFile::List(Folder, entries, true).Ok())
        return WinError::AccessDenied;
    for (const TDirEntry& entry : entries) {
        const QString path = Relative + u'/' + entry.Name;
        // Links and special files are listed as files, so they are removed as themselves and never
        // entered.
        if (entry.Kind != TEntryKind::ekFolder) {
            Entries.Files << path;
            continue;
        }
        Entries.Folders << path;
        TFileHandle sub;
        if (!SafeFile::OpenAt(Folder, entry.Name, SafeFile::TOpenKind::okFolder, sub).Ok())
            return WinError::AccessDenied;
        if (const int code = ListFolder(sub, path, Entries); code != 0)
            return code;
    }
    return 0;
}

int TBackupSetFolder::List(TEntries& Entries) const {
    if (!FFolder.IsOpen())
        return WinError::AccessDenied;
    int result = 0;
    for (const QString& name : {FlashName, SDName}) {
        TFileHandle folder;
        const auto st = SafeFile::OpenAt(FFolder, name, SafeFile::TOpenKind::okFolder, folder);
        // A missing Flash or SD, or a non-folder in its place, is skipped and not an error.
        if (st.Errno() == ENOENT || st.Errno() == ENOTDIR)
            continue;
        const int code = st.Ok() ? ListFolder(folder, name, Entries) : WinError::AccessDenied;
        // The first failure is kept, but SD is still listed after Flash fails.
        if (result == 0)
            result = code;
    }
    return result;
}

int TBackupSetFolder::DeleteFile(const QString& Relative) {
    if (!FFolder.IsOpen())
        return WinError::AccessDenied;
    // "Flash/Maps/a.map" gives "Flash/Maps". After a failed open FOpenFolder is closed, so the
    // next call opens it again.
    const QString parent = Paths::excludeTrailingDelimiter(Paths::folderOf(Relative));
    if (parent != FOpenRelative || !FOpenFolder.IsOpen()) {
        FOpenFolder.Reset();
        FOpenRelative = parent;
        if (const auto st = SafeFile::OpenBeneath(FFolder, parent, SafeFile::TOpenKind::okFolder, FOpenFolder);
            !st.Ok())
            return st.Code();
    }
    return SafeFile::RemoveAt(FOpenFolder, Paths::fileNameOf(Relative)).Code();
}

void TBackupSetFolder::RemoveFolderBelow(const QString& Relative) {
    TFileHandle parent;
    const QString above = Paths::excludeTrailingDelimiter(Paths::folderOf(Relative));
    // Failures are ignored: a folder that still holds something simply stays.
    if (SafeFile::OpenBeneath(FFolder, above, SafeFile::TOpenKind::okFolder, parent).Ok())
        (void)SafeFile::RemoveFolderAt(parent, Paths::fileNameOf(Relative));
}

bool TBackupSetFolder::RemoveEmptied(const TEntries& Entries) {
    if (!FFolder.IsOpen())
        return true;
    // The cached handle is closed so no deleted folder is held open while folders are removed.
    FOpenFolder.Reset();
    FOpenRelative.clear();
    QStringList folders = Entries.Folders;
    // Longest paths first, so "Flash/Maps/Sub" is tried before "Flash/Maps".
    std::sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& folder : std::as_const(folders))
        RemoveFolderBelow(folder);
    bool left = false;
    for (const QString& name : {FlashName, SDName}) {
        const auto st = SafeFile::RemoveFolderAt(FFolder, name);
        // ENOENT counts as gone; any other failure returns before the marker is touched, so an
        // unfinished set keeps its evidence.
        left = left || (!st.Ok() && st.Errno() != ENOENT);
    }
    if (left)
        return false;
    SafeFile::TFileInfo marker;
    // Only a regular file with the marker's name is removed.
    if (SafeFile::StatAt(FFolder, MarkerName, marker, SafeFile::TLastLink::llRefuse).Ok() &&
        marker.Kind == TEntryKind::ekFile)
        (void)SafeFile::RemoveAt(FFolder, MarkerName);
    // Each only when nothing else is in it: files of the user's stay, and so does their folder.
    if (!SafeFile::RemoveFolderAt(FSerial, FStampName).Ok())
        return false;
    (void)SafeFile::RemoveFolderAt(FRoot, FSerialName);
    return true;
}

QByteArray TBackupSetFolder::MarkerText(const TBackupSet& Set) {
    // The serial number and timestamp in the text let IsUnfinished tell a marker of this set from
    // any other file.
    return QStringLiteral("This backup has not finished. Trekora removes it when it starts next.\n"
                          "SerialNumber=%1\nTimestamp=%2\n")
        .arg(Set.SerialNumber(), BackupTimestamp::folderName(Set.Timestamp()))
        .toUtf8();
}

int TBackupSetFolder::Mark(const TBackupSet& Set) {
    TBackupSetFolder folder;
    // Opened without Others, so no overlap with other records is checked here.
    if (folder.Open(Set) != TRefusal::rfNone)
        return WinError::AccessDenied;
    TFileHandle file;
    // okTruncate replaces an earlier marker; the file and then its folder are flushed so the
    // marker is on disk before copying starts.
    if (const auto st = SafeFile::OpenAt(folder.FFolder, MarkerName, SafeFile::TOpenKind::okTruncate, file); !st.Ok())
        return st.Code();
    const QByteArray text = MarkerText(Set);
    if (const int err = WriteAll(file, text.constData(), size_t(text.size())); err != 0)
        return SafeFile::TFileStatus(err).Code();
    if (const auto st = SafeFile::Flush(file); !st.Ok())
        return st.Code();
    return SafeFile::Flush(folder.FFolder).Code();
}

void TBackupSetFolder::Unmark(const TBackupSet& Set) {
    TBackupSetFolder folder;
    if (folder.Open(Set) != TRefusal::rfNone)
        return;
    SafeFile::TFileInfo info;
    // The folder is flushed only after the marker was actually removed.
    if (SafeFile::StatAt(folder.FFolder, MarkerName, info, SafeFile::TLastLink::llRefuse).Ok() &&
        info.Kind == TEntryKind::ekFile && SafeFile::RemoveAt(folder.FFolder, MarkerName).Ok())
        (void)SafeFile::Flush(folder.FFolder);
}

bool TBackupSetFolder::IsUnfinished(const TBackupSet& Set) {
    if (!Set.IsIncomplete())
        return false;
    TBackupSetFolder folder;
    if (folder.Open(Set) != TRefusal::rfNone)
        return false;
    TFileHandle file;
    SafeFile::TFileInfo info;
    const QByteArray expected = MarkerText(Set);
    // The size is compared before reading, so a file of any other length is rejected without being
    // read; then the contents must match byte for byte.
    if (!SafeFile::OpenAt(folder.FFolder, MarkerName, SafeFile::TOpenKind::okRead, file).Ok() ||
        !SafeFile::Stat(file, info).Ok() || info.Kind != TEntryKind::ekFile || info.Size != expected.size())
        return false;
    QByteArray text;
    return SafeFile::ReadAll(file, text).Ok() && text == expected;
}

// rfNone and rfMissing give an empty text.
QString TBackupSetFolder::RefusalText(TRefusal Refusal) {
    switch (Refusal) {
    case TRefusal::rfNotOwn:
        return LanguageText("String_Backup_Manager_Removal_Not_Own_Folder");
    case TRefusal::rfLink:
        return LanguageText("String_Backup_Manager_Removal_Link");
    case TRefusal::rfOtherSet:
        return LanguageText("String_Backup_Manager_Removal_Other_Set");
    case TRefusal::rfOtherDevice:
        return LanguageText("String_Backup_Manager_Removal_Other_Device");
    case TRefusal::rfUnreadable:
        return LanguageText("String_Windows_Error_5");
    case TRefusal::rfNone:
    case TRefusal::rfMissing:
        break;
    }
    return {};
}
