#pragma once
#include "platform/USafeFile.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace SafeFile {

struct TReplaceOptions {
    // The replacement keeps the permission bits of the regular file it replaces (where the file
    // system keeps any: FAT refuses, and the new file then has the medium's own).
    bool KeepMode = true;
    // Permission bits, applied exactly, of a file that did not exist (or whose mode is not kept);
    // without them it is 0666 less the umask, as any new file.
    std::optional<unsigned> NewFileMode;
    // Flushes the file before the rename and the folder after it. False leaves both to one flush
    // of the whole file system later (a batch of many files).
    bool Flush = true;
    // What a look at Name (not following a link) just found, ekMissing for nothing there: Begin
    // then takes the mode to keep from it instead of looking again.
    std::optional<TFileInfo> Existing;
    // The new contents stay in a file without a name until Commit links it in, where the file
    // system can (local ones whose closing reports no late write fault) and the name is free; else
    // it takes a sibling's name only for the moment of the rename. A failure or a process that dies
    // then leaves nothing behind, and the replace costs no second descriptor, lock or rename.
    bool Unnamed = false;
    // TakesUnnamedFiles of the folder, when the caller asked it already (a copy of many files into
    // one folder asks once); unset, Begin asks.
    std::optional<bool> FolderTakesUnnamed;
};

// Whether a file without a name can be written into Folder and linked in later (see Unnamed).
[[nodiscard]] bool TakesUnnamedFiles(const TFileHandle& Folder);

// Replaces one file so that a failure, a cancel or a pulled medium at any point leaves either the
// old file whole or the new one complete: the data goes to a hidden sibling (".<name>.<n>.trekora.tmp")
// created exclusively in the same folder, which is flushed, renamed over the name, and the folder
// flushed. A replace that is not committed removes its sibling when it goes, so the old file stays
// as it was. The folder handle must outlive the object. TReplaceOptions::Unnamed avoids the
// sibling where it can.
class TAtomicReplace {
public:
    TAtomicReplace() = default;
    ~TAtomicReplace();
    TAtomicReplace(const TAtomicReplace&) = delete;
    TAtomicReplace& operator=(const TAtomicReplace&) = delete;

    TFileStatus Begin(const TFileHandle& Folder, const QString& Name, const TReplaceOptions& Options = {});
    // The sibling, to write the new contents into.
    [[nodiscard]] const TFileHandle& File() const { return FFile; }
    // Puts the new contents in place. A failure before the rename removes the sibling; after it
    // (the folder's flush) Replaced() tells that the new file is there.
    TFileStatus Commit();
    [[nodiscard]] bool Replaced() const { return FReplaced; }
    // Drops the sibling; the old file stays.
    void Abandon();

private:
    TFileStatus LinkUnnamed();

    const TFileHandle* FFolder = nullptr;
    QString FName;
    QString FSibling;
    TFileHandle FFile;
    // A second descriptor of the sibling that holds an exclusive lock on it until the replace
    // ends, so that a listing can tell a live replace's sibling from a dead process's.
    TFileHandle FLock;
    TReplaceOptions FOptions;
    // FFile has no name in the folder (yet).
    bool FUnnamed = false;
    bool FReplaced = false;
};

// Removes the siblings of replaces that died with their process (killed, or the medium pulled
// out with the program) from the folder: those named as this program's replaces name them that no
// replace holds locked. Other programs' hidden temporary files (".report.odt.4711.tmp") stay, and
// so do links and folders of such names. OwnFiles names files only this program writes in the
// folder (a hive, the catalogue): siblings an older version left of them, named ".<file>.<n>.tmp",
// go too.
void RemoveStaleReplaceSiblings(const QString& Folder, const QStringList& OwnFiles = {});
// The same in a folder already opened (below a root, without following a link on the way).
void RemoveStaleReplaceSiblings(const TFileHandle& Folder, const QStringList& OwnFiles = {});

// The whole replace for contents already in memory.
TFileStatus ReplaceContents(const TFileHandle& Folder, const QString& Name, const QByteArray& Bytes,
                            const TReplaceOptions& Options = {});

// Test seam: fails the given step of every replace with the errno the function answers (0 lets
// it run), as a medium that goes at that moment would.
enum class TFaultPoint { fpFlushFile, fpRename };
using TFaultInjection = std::function<int(TFaultPoint Point)>;
void SetFaultInjection(TFaultInjection Injection);

} // namespace SafeFile
