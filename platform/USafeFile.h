#pragma once
#include "platform/UDirListing.h"
#include "platform/UFileHandle.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

// The file primitives every device-side and backup write goes through. Descriptors live only in
// TFileHandle; names below an opened folder are opened without following any link, so a link
// planted on a medium can never send a read, write or deletion elsewhere. Relative paths use "/"
// and must already be checked (no "..", not absolute; see Paths::joinRelative).
namespace SafeFile {

// The outcome of a primitive: 0 or the errno of what failed. Code() is the Windows result code
// through the program's one errno mapping (winErrorFromErrno); callers with a mapping of their own
// (the zip extractor's) read Errno().
class [[nodiscard]] TFileStatus {
public:
    constexpr TFileStatus() = default;
    constexpr explicit TFileStatus(int Errno) : FErrno(Errno) {}
    [[nodiscard]] constexpr bool Ok() const { return FErrno == 0; }
    [[nodiscard]] constexpr int Errno() const { return FErrno; }
    [[nodiscard]] int Code() const;

private:
    int FErrno = 0;
};

enum class TOpenKind {
    okRead,          // an existing file (or folder), to read
    okWriteExisting, // an existing file, to write, not emptied
    okTruncate,      // written from the start: created when missing, emptied when there
    okOpenOrCreate,  // to write: created when missing, kept as it is when there
    okCreateNew,     // a new file; EEXIST when the name is taken by anything, a link included
    okFolder,        // an existing folder, to open names in, list or flush
};

// Whether a link as the last component of a full path is followed. Links below an opened folder
// are never followed.
enum class TLastLink { llFollow, llRefuse };

// Opens a full path the caller names (links on the way followed, the last one as Last says).
// Mode is the permission of a created file, less the umask.
TFileStatus OpenPath(const QString& Path, TOpenKind Kind, TFileHandle& Out, TLastLink Last = TLastLink::llFollow,
                     unsigned Mode = 0666);
// Opens the entry Name (one component) of an open folder; a link there gives ELOOP.
TFileStatus OpenAt(const TFileHandle& Folder, const QString& Name, TOpenKind Kind, TFileHandle& Out,
                   unsigned Mode = 0666);
// Opens Relative ("a/b/c") below an open folder, following no link anywhere on the way (ELOOP); ""
// opens the folder itself again. openat2's RESOLVE_BENEATH where the kernel has it, else one
// component at a time.
TFileStatus OpenBeneath(const TFileHandle& Root, const QString& Relative, TOpenKind Kind, TFileHandle& Out,
                        unsigned Mode = 0666);

// What stat says about an entry or an open file.
struct TFileInfo {
    TEntryKind Kind = TEntryKind::ekMissing;
    int64_t Size = 0;
    unsigned Mode = 0; // permission bits (07777)
    uint64_t Dev = 0;
    uint64_t Ino = 0;
    std::time_t ModifiedSec = 0;
    std::timespec Accessed{};
    std::timespec Modified{};
    [[nodiscard]] bool OwnerCanWrite() const { return (Mode & 0200) != 0; }
};
TFileStatus Stat(const TFileHandle& File, TFileInfo& Info);
TFileStatus StatAt(const TFileHandle& Folder, const QString& Name, TFileInfo& Info,
                   TLastLink Last = TLastLink::llRefuse);
TFileStatus StatPath(const QString& Path, TFileInfo& Info, TLastLink Last = TLastLink::llFollow);
// Whether this process (its effective user) may write the entry: 13 for a file it may not
// change, 30 on a read-only file system.
TFileStatus MayWriteAt(const TFileHandle& Folder, const QString& Name);

// A file's times; Birth only where the file system keeps it (HasBirth).
struct TFileTimes {
    std::timespec Access{};
    std::timespec Modified{};
    std::timespec Changed{};
    std::timespec Birth{};
    bool HasBirth = false;
};
TFileStatus Times(const TFileHandle& File, TFileTimes& Out);
// Sets the access and modification times; nullopt leaves that time as it is.
TFileStatus SetTimes(const TFileHandle& File, const std::optional<std::timespec>& Access,
                     const std::optional<std::timespec>& Modified);

// fsync of a file or a folder (a folder's flush makes its new and renamed names durable).
TFileStatus Flush(const TFileHandle& FileOrFolder);
TFileStatus FlushFolder(const QString& Path);
// syncfs: everything written to the file system holding the handle's file reaches the medium.
TFileStatus FlushFileSystem(const TFileHandle& AnyOnIt);

// The longest name (one component) and the longest full path, in bytes, the file system holding
// the folder takes.
TFileStatus NameLimits(const TFileHandle& Folder, long& NameMax, long& PathMax);

// Reads the whole file from its current position.
TFileStatus ReadAll(const TFileHandle& File, QByteArray& Out);
// Reads up to Size bytes at Offset without moving the position; Done is 0 at the end of the file.
TFileStatus ReadAt(const TFileHandle& File, char* Data, std::size_t Size, int64_t Offset, std::size_t& Done);

// The entries of an open folder except "." and ".."; with Kinds each entry's kind (links as links;
// as the folder records it, or where the file system records none as a look at the entry finds it,
// entries gone meanwhile left out), else every kind is ekOther. The handle's position is untouched.
TFileStatus List(const TFileHandle& Folder, std::vector<TDirEntry>& Entries, bool Kinds);

// Names in an open folder, never following a link there.
TFileStatus RemoveAt(const TFileHandle& Folder, const QString& Name);       // a file, or a link itself
TFileStatus RemoveFolderAt(const TFileHandle& Folder, const QString& Name); // an empty folder
TFileStatus MakeFolderAt(const TFileHandle& Folder, const QString& Name, unsigned Mode = 0777);
// Renames over whatever To names.
TFileStatus RenameAt(const TFileHandle& FromFolder, const QString& From, const TFileHandle& ToFolder,
                     const QString& To);
// Renames unless To exists (EEXIST); EXDEV across file systems. File systems without no-replace
// renames get a check before a plain rename.
TFileStatus RenameNoReplaceAt(const TFileHandle& FromFolder, const QString& From, const TFileHandle& ToFolder,
                              const QString& To);

// The same on full paths the caller names (the last component not followed).
TFileStatus RemovePath(const QString& Path);
TFileStatus RemoveEmptyFolderPath(const QString& Path);
TFileStatus MakeFolderPath(const QString& Path, unsigned Mode = 0777);
TFileStatus RenamePath(const QString& From, const QString& To);

// A folder the caller names as a root (a drive's root, a target folder), held open. Names below it
// are opened through the handle, so they stay on the volume that was opened even if the path is
// renamed or remounted meanwhile; IsAt tells whether the path still names that very folder, which
// is how an unplugged, renamed or removed medium is noticed before anything more is written.
class TSafeRoot {
public:
    // Opens the folder Path (links in Path followed: the caller names the root).
    TFileStatus Open(const QString& Path);
    [[nodiscard]] const TFileHandle& Handle() const { return FHandle; }
    [[nodiscard]] bool IsOpen() const { return FHandle.IsOpen(); }
    [[nodiscard]] const QString& Path() const { return FPath; }
    [[nodiscard]] uint64_t Dev() const { return FDev; }
    [[nodiscard]] uint64_t Ino() const { return FIno; }
    // Whether Path resolves now to this folder: the same device and inode.
    [[nodiscard]] bool IsAt(const QString& Path) const;
    [[nodiscard]] bool IsStillAt() const { return IsAt(FPath); }

private:
    TFileHandle FHandle;
    QString FPath;
    uint64_t FDev = 0;
    uint64_t FIno = 0;
};

// Test seam: false makes OpenBeneath walk one component at a time as on kernels without openat2.
void SetUseOpenat2(bool Use);

} // namespace SafeFile
