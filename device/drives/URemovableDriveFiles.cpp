// The drive's own files ("MirtIdentifiers\Cleanup.DLL"), folder scans and deletions.
#include "device/drives/URemovableDrive.h"

#include "platform/UAtomicReplace.h"
#include "platform/UBeneath.h"
#include "platform/UDirListing.h"
#include "platform/UPaths.h"
#include "platform/USmallFile.h"
#include "platform/UTextCodec1252.h"
#include "platform/UVolumes.h"
#include "platform/WinErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cstdio>

namespace {

const QString IdentifierFolder = QStringLiteral("MirtIdentifiers");
const QString CleanupName = QStringLiteral("Cleanup.DLL");

// The name of an existing entry of Folder (an open folder) matching Name ignoring case.
QString existingName(const QString& FolderPath, const QString& Name, TEntryKind Kind) {
    for (const TDirEntry& e : ListDirectory(FolderPath))
        if (e.Kind == Kind && e.Name.compare(Name, Qt::CaseInsensitive) == 0)
            return e.Name;
    return {};
}

// Ok is true only when Name opens for reading beneath Folder and SmallFile::Read reports
// TResult::Read within the MaxCleanupFileBytes limit; callers get the returned bytes either way.
QByteArray readCleanupAt(const TFileHandle& Folder, const QString& Name, bool& Ok) {
    QByteArray out;
    TFileHandle file;
    Ok = SafeFile::OpenAt(Folder, Name, SafeFile::TOpenKind::okRead, file).Ok() &&
         SmallFile::Read(file, TRemovableDrive::MaxCleanupFileBytes, out) == SmallFile::TResult::Read;
    return out;
}

// The cleanup file is ANSI (Windows-1252) text with CR LF line ends.
QStringList cleanupLines(const QByteArray& Bytes) {
    // Lines are split on LF and a trailing CR is stripped from each. For example "A\r\nB\r\n"
    // becomes "A\r", "B\r", "" and then "A", "B", because the empty piece after the final line end
    // is dropped.
    QStringList lines = Cp1252::decode(Bytes).split('\n');
    for (QString& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Replaces Name in the open folder with Lines through a flushed temporary sibling, so a pulled card
// holds either the old list or the new one.
bool writeLinesAt(const TFileHandle& Folder, const QString& Name, const QStringList& Lines) {
    QByteArray bytes;
    // Every line, the last one included, gets CR LF, so cleanupLines reads back exactly the same
    // list.
    for (const QString& l : Lines)
        bytes += Cp1252::encode(l) + "\r\n";
    return SafeFile::ReplaceContents(Folder, Name, bytes).Ok();
}

// "<letter>:\<path>.<n>.DELETE" with n from 0 to 99999: what the program itself writes. Anything
// else on a medium is not ours to execute.
std::optional<QString> cleanupEntryBelow(const QString& Root, const QString& Line) {
    // The drive letter is matched but not kept. For "E:\Docs\a.txt.42.DELETE", capture 1 is
    // "Docs\a.txt.42.DELETE". The number has no leading zeros and at most five digits, which is
    // the form renameShared produces.
    static const QRegularExpression entry(QStringLiteral("^[A-Za-z]:\\\\(.+\\.(0|[1-9][0-9]{0,4})\\.DELETE)$"));
    const auto m = entry.match(Line);
    if (!m.hasMatch())
        return std::nullopt;
    const auto joined = Paths::joinRelative(Root, m.captured(1));
    // The entry is refused when the join fails, when it names a folder (trailing slash), or when
    // it does not land strictly inside Root. The result is relative to Root.
    if (!joined || joined->endsWith('/') || !Paths::isStrictlyInside(*joined, Root))
        return std::nullopt;
    return joined->mid(Root.size());
}

} // namespace

void TRemovableDrive::SetCleanupDeleter(TCleanupDeleter Deleter) {
    QMutexLocker lock(&FCS);
    // When set, ProcessCleanupFile calls this deleter instead of Beneath::deleteFile.
    FCleanupDeleter = std::move(Deleter);
}

bool TRemovableDrive::RenameSharedFile(const QString& FileName) {
    int error = 0;
    return RenameSharedFile(FileName, error);
}

bool TRemovableDrive::RenameSharedFile(const QString& FileName, int& Error) {
    QMutexLocker lock(&FCS);
    // InvalidParameter is set before the empty check so that an empty name reports it; past that
    // check both error values start at Success.
    Error = WinError::InvalidParameter;
    if (FileName.isEmpty())
        return false;
    FLastError = WinError::Success;
    Error = WinError::Success;
    return renameShared(FileName, Error);
}

bool TRemovableDrive::renameShared(const QString& FileName, int& Error) {
    QMutexLocker lock(&FCS);
    // Only files of this drive can be listed in its cleanup file.
    const QString root = GetRoot();
    const QString path = QDir::cleanPath(FileName);
    // A file is accepted only when its live root is this drive's root and it lies strictly below
    // that root.
    if (liveRootOf(path) != root || root.isEmpty() || !Paths::isStrictlyInside(path, root)) {
        Error = WinError::InvalidDrive;
        return false;
    }
    const QString relative = path.mid(root.size());
    TFileHandle dir;
    if (const auto st = Beneath::openFolder(root, Paths::folderOf(relative), dir); !st.Ok()) {
        Error = st.Code();
        return false;
    }
    const QString name = Paths::fileNameOf(relative);
    // The random suffix runs from 0 to 99999. For example "a.txt" becomes "a.txt.4711.DELETE", a
    // name cleanupEntryBelow accepts. renameNoReplace fails rather than overwrite an entry that
    // already has that name.
    const QString moved = name + "." + QString::number(QRandomGenerator::global()->bounded(100000)) + ".DELETE";
    Error = Beneath::renameNoReplace(dir, name, dir, moved);
    if (Error != WinError::Success)
        return false;
    (void)AppendToCleanupFile(Paths::folderOf(path) + moved);
    return true;
}

bool TRemovableDrive::AppendToCleanupFile(const QString& FileName) {
    QMutexLocker lock(&FCS);
    const QString root = GetRoot();
    const QString path = QDir::cleanPath(FileName);
    const QChar letter = GetDriveLetter();
    // A letter of ' ' means the drive has no letter, and no entry can be written without one.
    if (root.isEmpty() || letter == ' ' || liveRootOf(path) != root || !Paths::isStrictlyInside(path, root))
        return false;
    // Written as "X:\rest" so the list stays valid wherever the medium is mounted next time.
    const QString entry = QString(letter) + ":\\" + path.mid(root.size()).replace('/', '\\');

    // A folder with this name in any letter case is reused. It is only created, beneath the opened
    // root, when no such folder exists.
    QString folder = existingName(root, IdentifierFolder, TEntryKind::ekFolder);
    if (folder.isEmpty()) {
        TFileHandle rootFolder;
        if (!Beneath::openFolder(root, QString(), rootFolder).Ok() ||
            !SafeFile::MakeFolderAt(rootFolder, IdentifierFolder).Ok())
            return false;
        folder = IdentifierFolder;
    }
    TFileHandle dir;
    if (!Beneath::openFolder(root, folder, dir).Ok())
        return false;
    QString name = existingName(root + folder, CleanupName, TEntryKind::ekFile);
    QStringList lines;
    if (!name.isEmpty()) {
        bool ok = false;
        lines = cleanupLines(readCleanupAt(dir, name, ok));
    } else {
        name = CleanupName;
    }
    // Existing entries keep their order and the new one goes at the end.
    lines << entry;
    const bool written = writeLinesAt(dir, name, lines);
    // This records the full path with the letter case actually found on the medium.
    FCleanupFileName = root + folder + "/" + name;
    return written;
}

void TRemovableDrive::ProcessCleanupFile() {
    QMutexLocker lock(&FCS);
    const QString root = GetRoot();
    // Nothing runs unless the drive's volume is still live.
    if (root.isEmpty() || !FVolume || !Volumes::isLive(*FVolume))
        return;
    const QString folder = existingName(root, IdentifierFolder, TEntryKind::ekFolder);
    const QString name = folder.isEmpty() ? QString() : existingName(root + folder, CleanupName, TEntryKind::ekFile);
    if (name.isEmpty())
        return;
    TFileHandle dir;
    if (!Beneath::openFolder(root, folder, dir).Ok())
        return;
    bool readOk = false;
    const QStringList lines = cleanupLines(readCleanupAt(dir, name, readOk));
    if (readOk) {
        QStringList kept;
        // Lines are walked from last to first, and prepend keeps the kept ones in file order. With
        // lines A, B, C and only B in use, kept holds B. Lines that fail cleanupEntryBelow are
        // never kept, so they disappear when the file is rewritten.
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            const auto relative = cleanupEntryBelow(root, lines[i]);
            if (!relative)
                continue;
            // A file still in use stays listed for the next arrival; any other outcome ends the entry.
            const int deleted =
                FCleanupDeleter ? FCleanupDeleter(root, *relative) : Beneath::deleteFile(root, *relative);
            if (deleted == WinError::SharingViolation)
                kept.prepend(lines[i]);
        }
        // With nothing left in use, the cleanup file is removed; otherwise it is rewritten with
        // only the entries still in use.
        if (kept.isEmpty())
            (void)SafeFile::RemoveAt(dir, name);
        else
            (void)writeLinesAt(dir, name, kept);
    }
}

void TRemovableDrive::DeleteTransferredFiles() {
    QMutexLocker lock(&FCS);
    for (const QString& file : std::as_const(FFileTransferList)) {
        const QString path = QDir::cleanPath(file);
        // Each transferred file is handled beneath its own live root. The folder it sat in is then
        // offered to removeFolder, but a file directly in the root yields an empty parent, so the
        // root itself is never touched.
        const QString root = liveRootOf(path);
        if (root.isEmpty() || !Paths::isStrictlyInside(path, root))
            continue;
        const QString relative = path.mid(root.size());
        (void)Beneath::deleteFile(root, relative);
        const QString parent = Paths::excludeTrailingDelimiter(Paths::folderOf(relative));
        if (!parent.isEmpty())
            (void)Beneath::removeFolder(root, parent);
    }
    // The list is cleared whatever the outcomes of the deletions.
    FFileTransferList.clear();
}

void TRemovableDrive::ScanDirectory(const QString& Dir, bool Recursive, TPathList& DirList, TPathList& FileList,
                                    int64_t Data) {
    QMutexLocker lock(&FCS);
    if (!liveRootOf(Dir).isEmpty())
        scanFolder(Paths::includeTrailingDelimiter(Dir), Recursive, DirList, FileList, Data);
}

void TRemovableDrive::scanFolder(const QString& Dir, bool Recursive, TPathList& DirList, TPathList& FileList,
                                 int64_t Data) {
    // A subfolder is recursed into before it is added, and Dir is added last, so deeper folders
    // come before their parents. For "X/" holding "S/f", FileList gets "X/S/f" and DirList gets
    // "X/S/" and then "X/". The Contains checks skip a folder already listed and any duplicate
    // file.
    for (const TDirEntry& e : ListDirectory(Dir)) {
        const QString path = Dir + e.Name;
        if (e.Kind == TEntryKind::ekFolder) {
            const QString sub = path + "/";
            if (Recursive && !DirList.Contains(sub))
                scanFolder(sub, Recursive, DirList, FileList, Data);
            if (!DirList.Contains(sub))
                DirList.Add(sub, Data);
        } else if (e.Kind == TEntryKind::ekFile && !FileList.Contains(path)) {
            // Files are tagged with their size; folders carry Data instead.
            FileList.Add(path, QFileInfo(path).size());
        }
    }
    if (!DirList.Contains(Dir))
        DirList.Add(Dir, Data);
}

int TRemovableDrive::DeleteFilesLocally(const QStringList& Files, const QStringList& Folders) {
    QMutexLocker lock(&FCS);
    const auto device = GetDevice();
    if (device) {
        device->SetLastError(WinError::Success);
        device->SetProgressCancel(false);
    }
    const int n = int(Files.size());
    for (int i = 0; i < n; ++i) {
        // When n is 0 the loop never runs, so nothing divides by zero. With i=3 and n=4 the
        // progress is 75.
        if (device && device->UpdateProgress(Files[i], i, n, i * 100 / n, false) == WinError::Cancelled)
            return WinError::Cancelled;
        const QString path = QDir::cleanPath(Files[i]);
        const QString root = liveRootOf(path);
        const int rc = root.isEmpty() || !Paths::isStrictlyInside(path, root)
                           ? WinError::InvalidDrive
                           : Beneath::deleteFile(root, path.mid(root.size()));
        int error = 0;
        // A file that cannot go now is moved aside and deleted at the drive's next arrival.
        if (rc != WinError::Success && !renameShared(path, error))
            return error != 0 ? error : WinError::AccessDenied;
    }
    int result = WinError::Success;
    for (const QString& folder : Folders) {
        const QString path = QDir::cleanPath(folder);
        const QString root = liveRootOf(path);
        // A volume root is never removed, not even an empty one.
        if (root.isEmpty() || !Paths::isStrictlyInside(path, root))
            continue;
        const int rc = Beneath::removeFolder(root, path.mid(root.size()));
        // A folder that is missing or not empty is not a failure. The loop still visits every
        // folder and returns the last other failure.
        if (rc != WinError::Success && rc != WinError::FileNotFound && rc != WinError::PathNotFound &&
            rc != WinError::DirNotEmpty)
            result = rc;
    }
    if (device)
        (void)device->UpdateProgress(QString(), n, n, 100, false);
    return result;
}

int TRemovableDrive::DeleteFilesThroughDevice(const QStringList& Files, const QStringList& Folders) {
    QMutexLocker lock(&FCS);
    const auto device = GetDevice();
    if (!device)
        return WinError::InvalidDrive;
    device->SetLastError(WinError::Success);
    device->SetProgressCancel(false);
    const int n = int(Files.size());
    for (int i = 0; i < n; ++i) {
        if (device->UpdateProgress(Files[i], i, n, i * 100 / n, false) == WinError::Cancelled)
            return WinError::Cancelled;
        // A file that cannot be deleted is renamed aside within its own folder by the device.
        // Folder removals below ignore their results, so any run that is not stopped early returns
        // Success.
        if (device->DeleteFile(Files[i]) != WinError::Success &&
            !device->RenameSharedFile(Files[i], Paths::folderOf(Files[i])))
            return device->GetLastError() != 0 ? device->GetLastError() : WinError::AccessDenied;
    }
    for (const QString& folder : Folders)
        (void)device->RemoveDirectory(folder);
    (void)device->UpdateProgress(QString(), n, n, 100, false);
    return WinError::Success;
}
