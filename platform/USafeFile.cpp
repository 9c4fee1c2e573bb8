/*
 * Wraps POSIX file calls in TFileStatus results that carry errno, with Code giving its
 * winErrorFromErrno mapping. Opening comes in three strengths: OpenPath resolves a whole path and
 * can refuse a link as its last part; OpenAt opens one plain name in a folder handle; OpenBeneath
 * confines a relative path below a root. OpenBeneath uses openat2 where the kernel has it and a
 * component-by-component O_NOFOLLOW walk otherwise. The other calls are stat, time, flush,
 * listing, remove, rename and mkdir wrappers in handle-relative and path forms. TSafeRoot records
 * a folder's device and inode so that a path can later be checked against the same folder.
 */
#include "platform/USafeFile.h"

#include "platform/WinErrors.h"

#include <QFile>
#include <QStringList>
#include <atomic>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using SafeFile::TFileStatus;
using SafeFile::TLastLink;
using SafeFile::TOpenKind;

// Cleared for the whole process by ENOSYS from openat2 or by SetUseOpenat2. EPERM does not clear
// it, so each later call tries openat2 again.
std::atomic<bool> UseOpenat2{true};

// Reads errno at once, so it must be called directly after the failing call, before anything else
// can overwrite it.
TFileStatus lastError() {
    return TFileStatus(errno);
}

TFileStatus resultOf(int Rc) {
    return Rc == 0 ? TFileStatus() : lastError();
}

// Callers add O_CLOEXEC and O_NOFOLLOW themselves. okCreateNew fails with EEXIST on an existing
// name; okOpenOrCreate keeps existing contents, while okTruncate empties them.
int flagsOf(TOpenKind Kind) {
    switch (Kind) {
    case TOpenKind::okRead:
        return O_RDONLY;
    case TOpenKind::okWriteExisting:
        return O_WRONLY;
    case TOpenKind::okTruncate:
        return O_WRONLY | O_CREAT | O_TRUNC;
    case TOpenKind::okOpenOrCreate:
        return O_WRONLY | O_CREAT;
    case TOpenKind::okCreateNew:
        return O_WRONLY | O_CREAT | O_EXCL;
    case TOpenKind::okFolder:
        return O_RDONLY | O_DIRECTORY;
    }
    return O_RDONLY;
}

// The link test comes first; it matters only for results of lstat or fstatat made without
// following. Devices, pipes and sockets all become ekOther.
TEntryKind kindOf(mode_t Mode) {
    if (S_ISLNK(Mode))
        return TEntryKind::ekSymLink;
    if (S_ISDIR(Mode))
        return TEntryKind::ekFolder;
    if (S_ISREG(Mode))
        return TEntryKind::ekFile;
    return TEntryKind::ekOther;
}

// Mode keeps the permission, setuid, setgid and sticky bits (07777) and drops the file-type bits,
// which Kind carries instead.
void fill(const struct stat& St, SafeFile::TFileInfo& Info) {
    Info.Kind = kindOf(St.st_mode);
    Info.Size = int64_t(St.st_size);
    Info.Mode = unsigned(St.st_mode & 07777);
    Info.Dev = uint64_t(St.st_dev);
    Info.Ino = uint64_t(St.st_ino);
    Info.ModifiedSec = St.st_mtime;
    Info.Accessed = St.st_atim;
    Info.Modified = St.st_mtim;
}

// A link as the last part is never followed. The fstatat afterwards turns the ENOTDIR a folder
// open gives for a link into ELOOP, so callers see one error for a link whatever kind they asked
// for.
TFileStatus openOne(int Dir, const QByteArray& Name, int Flags, unsigned Mode, TFileHandle& Out) {
    const int fd = ::openat(Dir, Name.constData(), Flags | O_NOFOLLOW | O_CLOEXEC, mode_t(Mode));
    if (fd >= 0) {
        Out = TFileHandle(fd);
        return {};
    }
    const int err = errno;
    // A folder opened with O_NOFOLLOW reports a link in its place as "not a directory"; it is a link.
    struct stat st {};
    if (err == ENOTDIR && ::fstatat(Dir, Name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return TFileStatus(ELOOP);
    return TFileStatus(err);
}

// One component at a time, each opened relative to the last with O_NOFOLLOW.
TFileStatus openByComponents(int Root, const QStringList& Parts, int Flags, unsigned Mode, TFileHandle& Out) {
    TFileHandle current;
    int at = Root;
    // Every part but the last is opened as a folder with O_NOFOLLOW, so a link anywhere fails the
    // walk. For parts a, b, c: a opens under Root, b under a, and c under b with the caller's
    // flags.
    for (qsizetype i = 0; i + 1 < Parts.size(); ++i) {
        TFileHandle next;
        if (const TFileStatus st = openOne(at, QFile::encodeName(Parts[i]), O_RDONLY | O_DIRECTORY, 0, next); !st.Ok())
            return st;
        // at follows current, so the next part is opened relative to the folder just opened, and
        // current holds that folder's handle while it is in use.
        current = std::move(next);
        at = current.Get();
    }
    return openOne(at, QFile::encodeName(Parts.last()), Flags, Mode, Out);
}

// openat2 confined below Root with no link resolved; nullopt when the kernel cannot do it.
std::optional<TFileStatus> openWithOpenat2(int Root, const QByteArray& Relative, int Flags, unsigned Mode,
                                           TFileHandle& Out) {
    if (!UseOpenat2.load(std::memory_order_relaxed))
        return std::nullopt;
    open_how how{};
    how.flags = uint64_t(Flags | O_CLOEXEC);
    // openat2 rejects a nonzero mode with EINVAL unless O_CREAT (or O_TMPFILE) is set.
    how.mode = (Flags & O_CREAT) ? Mode : 0;
    // RESOLVE_BENEATH refuses any step out of Root; RESOLVE_NO_SYMLINKS refuses every link, the
    // last part included, with ELOOP.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    // At most eight tries on EAGAIN; after that nullopt hands the open to the component walk
    // instead of failing.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const long fd = ::syscall(SYS_openat2, Root, Relative.constData(), &how, sizeof how);
        if (fd >= 0) {
            Out = TFileHandle(int(fd));
            return TFileStatus();
        }
        // EAGAIN: a rename or mount raced the walk; ENOSYS/EPERM: no openat2 here (or filtered).
        if (errno == ENOSYS) {
            UseOpenat2 = false;
            return std::nullopt;
        }
        // EPERM falls back for this call only and leaves UseOpenat2 set.
        if (errno == EPERM)
            return std::nullopt;
        // Any other error, such as ENOENT, or ELOOP for a link, is the answer itself; the
        // component walk does not run.
        if (errno != EAGAIN)
            return lastError();
    }
    return std::nullopt;
}

} // namespace

int SafeFile::TFileStatus::Code() const {
    return winErrorFromErrno(FErrno);
}

// Out is reset first, so after a failure it holds no handle. With llRefuse only the last part may
// not be a link; links in the folders above are followed. Mode is used only by kinds with O_CREAT.
SafeFile::TFileStatus SafeFile::OpenPath(const QString& Path, TOpenKind Kind, TFileHandle& Out, TLastLink Last,
                                         unsigned Mode) {
    Out.Reset();
    QByteArray native = QFile::encodeName(Path);
    const int flags = flagsOf(Kind) | O_CLOEXEC | (Last == TLastLink::llRefuse ? O_NOFOLLOW : 0);
    // A trailing "/" would make the kernel resolve a final link before O_NOFOLLOW sees it.
    if (Last == TLastLink::llRefuse)
        while (native.size() > 1 && native.endsWith('/'))
            native.chop(1);
    // After chopping, "/a/b//" has become "/a/b"; "/" alone stays as it is because of the size
    // test.
    const int fd = ::open(native.constData(), flags, mode_t(Mode));
    if (fd < 0)
        return lastError();
    Out = TFileHandle(fd);
    return {};
}

SafeFile::TFileStatus SafeFile::OpenAt(const TFileHandle& Folder, const QString& Name, TOpenKind Kind, TFileHandle& Out,
                                       unsigned Mode) {
    Out.Reset();
    // Only one plain name is accepted: an empty name, ".", "..", or one with '/' gives EINVAL
    // without touching the file system.
    if (Name.isEmpty() || Name.contains('/') || Name == QLatin1String("..") || Name == QLatin1String("."))
        return TFileStatus(EINVAL);
    return openOne(Folder.Get(), QFile::encodeName(Name), flagsOf(Kind), Mode, Out);
}

SafeFile::TFileStatus SafeFile::OpenBeneath(const TFileHandle& Root, const QString& Relative, TOpenKind Kind,
                                            TFileHandle& Out, unsigned Mode) {
    Out.Reset();
    // An absolute path or any ".." part gives EXDEV before anything is opened. Empty parts are
    // dropped, so "a//b/" is the two parts a and b.
    if (Relative.startsWith('/'))
        return TFileStatus(EXDEV);
    const QStringList parts = Relative.split('/', Qt::SkipEmptyParts);
    for (const QString& part : parts)
        if (part == QLatin1String(".."))
            return TFileStatus(EXDEV);
    // An empty path opens Root itself through ".". A single part needs no walk, since openOne
    // already refuses a link there.
    if (parts.isEmpty())
        return openOne(Root.Get(), QByteArrayLiteral("."), flagsOf(Kind), Mode, Out);
    if (parts.size() == 1)
        return openOne(Root.Get(), QFile::encodeName(parts.first()), flagsOf(Kind), Mode, Out);
    // For two or more parts, openat2 is tried first and the walk runs only when openat2 returns
    // nullopt; both refuse links on every part.
    if (const auto st = openWithOpenat2(Root.Get(), QFile::encodeName(parts.join('/')), flagsOf(Kind), Mode, Out))
        return *st;
    return openByComponents(Root.Get(), parts, flagsOf(Kind), Mode, Out);
}

SafeFile::TFileStatus SafeFile::Stat(const TFileHandle& File, TFileInfo& Info) {
    struct stat st {};
    if (::fstat(File.Get(), &st) != 0)
        return lastError();
    fill(st, Info);
    return {};
}

// On failure Info is cleared, so a caller never reads values left from an earlier call.
SafeFile::TFileStatus SafeFile::StatAt(const TFileHandle& Folder, const QString& Name, TFileInfo& Info,
                                       TLastLink Last) {
    struct stat st {};
    if (::fstatat(Folder.Get(), QFile::encodeName(Name).constData(), &st,
                  Last == TLastLink::llRefuse ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
        Info = {};
        return lastError();
    }
    fill(st, Info);
    return {};
}

SafeFile::TFileStatus SafeFile::MayWriteAt(const TFileHandle& Folder, const QString& Name) {
    // AT_EACCESS tests with the effective user and group, as an open would, rather than the real
    // ones.
    if (::faccessat(Folder.Get(), QFile::encodeName(Name).constData(), W_OK, AT_EACCESS) != 0)
        return lastError();
    return {};
}

SafeFile::TFileStatus SafeFile::StatPath(const QString& Path, TFileInfo& Info, TLastLink Last) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(Path);
    // With llRefuse, lstat reports a link as ekSymLink instead of describing its target.
    if ((Last == TLastLink::llRefuse ? ::lstat(native.constData(), &st) : ::stat(native.constData(), &st)) != 0) {
        Info = {};
        return lastError();
    }
    fill(st, Info);
    return {};
}

SafeFile::TFileStatus SafeFile::Times(const TFileHandle& File, TFileTimes& Out) {
    struct statx sx {};
    // An empty path with AT_EMPTY_PATH stats the handle itself. Birth time is requested but not
    // every file system keeps it; then HasBirth is false and Birth is zero.
    if (::statx(File.Get(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return lastError();
    const auto time = [](const statx_timestamp& t) { return std::timespec{time_t(t.tv_sec), long(t.tv_nsec)}; };
    Out.Access = time(sx.stx_atime);
    Out.Modified = time(sx.stx_mtime);
    Out.Changed = time(sx.stx_ctime);
    Out.HasBirth = (sx.stx_mask & STATX_BTIME) != 0;
    Out.Birth = Out.HasBirth ? time(sx.stx_btime) : std::timespec{};
    return {};
}

SafeFile::TFileStatus SafeFile::SetTimes(const TFileHandle& File, const std::optional<std::timespec>& Access,
                                         const std::optional<std::timespec>& Modified) {
    // A missing time becomes UTIME_OMIT, so futimens leaves it as it is; giving only Modified
    // changes the modification time and keeps the access time.
    const timespec times[2] = {Access.value_or(timespec{0, UTIME_OMIT}), Modified.value_or(timespec{0, UTIME_OMIT})};
    return resultOf(::futimens(File.Get(), times));
}

SafeFile::TFileStatus SafeFile::Flush(const TFileHandle& FileOrFolder) {
    return resultOf(::fsync(FileOrFolder.Get()));
}

SafeFile::TFileStatus SafeFile::FlushFolder(const QString& Path) {
    TFileHandle folder;
    if (const TFileStatus st = OpenPath(Path, TOpenKind::okFolder, folder); !st.Ok())
        return st;
    return Flush(folder);
}

SafeFile::TFileStatus SafeFile::FlushFileSystem(const TFileHandle& AnyOnIt) {
    // syncfs flushes the whole file system that holds the handle, not just this one file.
    return resultOf(::syncfs(AnyOnIt.Get()));
}

SafeFile::TFileStatus SafeFile::NameLimits(const TFileHandle& Folder, long& NameMax, long& PathMax) {
    // -1 without errno is "no limit"; such a file system takes what the platform's paths can name.
    errno = 0;
    NameMax = ::fpathconf(Folder.Get(), _PC_NAME_MAX);
    if (NameMax < 0 && errno != 0)
        return TFileStatus(errno);
    PathMax = ::fpathconf(Folder.Get(), _PC_PATH_MAX);
    if (PathMax < 0 && errno != 0)
        return TFileStatus(errno);
    if (NameMax < 0)
        NameMax = NAME_MAX;
    if (PathMax < 0)
        PathMax = PATH_MAX;
    return {};
}

// Appends to Out without clearing it, 8 KiB at a time until end of file, retrying after EINTR.
// After an error Out keeps what was read so far.
SafeFile::TFileStatus SafeFile::ReadAll(const TFileHandle& File, QByteArray& Out) {
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(File.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return lastError();
        if (n == 0)
            return {};
        Out.append(buffer, qsizetype(n));
    }
}

// One pread only: Done may be less than Size at end of file or after a short read, so a caller
// that needs more must loop. The file position does not move.
SafeFile::TFileStatus SafeFile::ReadAt(const TFileHandle& File, char* Data, std::size_t Size, int64_t Offset,
                                       std::size_t& Done) {
    Done = 0;
    for (;;) {
        const ssize_t n = ::pread(File.Get(), Data, Size, off_t(Offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return lastError();
        Done = std::size_t(n);
        return {};
    }
}

SafeFile::TFileStatus SafeFile::List(const TFileHandle& Folder, std::vector<TDirEntry>& Entries, bool Kinds) {
    Entries.clear();
    // The stream gets a descriptor of its own, so the folder's handle and position stay as they were.
    TFileHandle own;
    if (const TFileStatus st = openOne(Folder.Get(), QByteArrayLiteral("."), O_RDONLY | O_DIRECTORY, 0, own); !st.Ok())
        return st;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(own.Get()), &::closedir);
    if (!dir)
        return lastError();
    (void)own.Release(); // the stream owns it now
    const int fd = ::dirfd(dir.get());
    for (;;) {
        // readdir tells its end from a failure only through errno.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        // At the end errno is still 0, so the status is success; after a failure Entries keeps
        // what was listed before it.
        if (!entry)
            return TFileStatus(errno);
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        // Without Kinds every entry is ekOther and no entry is looked at.
        TEntryKind kind = TEntryKind::ekOther;
        if (Kinds && entry->d_type != DT_UNKNOWN) {
            // The kind the folder itself records: no look at each entry.
            kind = entry->d_type == DT_REG   ? TEntryKind::ekFile
                   : entry->d_type == DT_DIR ? TEntryKind::ekFolder
                   : entry->d_type == DT_LNK ? TEntryKind::ekSymLink
                                             : TEntryKind::ekOther;
        } else if (Kinds) {
            // Used only where the file system leaves d_type unknown. An entry that cannot be
            // stated, for example one removed meanwhile, is left out rather than failing the
            // listing.
            struct stat st {};
            // Relative to the open folder, so the kind belongs to the entry that was listed.
            if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            kind = kindOf(st.st_mode);
        }
        Entries.push_back({QFile::decodeName(name), kind});
    }
}

SafeFile::TFileStatus SafeFile::RemoveAt(const TFileHandle& Folder, const QString& Name) {
    // With flags 0 unlinkat removes a file or link but refuses a folder.
    return resultOf(::unlinkat(Folder.Get(), QFile::encodeName(Name).constData(), 0));
}

SafeFile::TFileStatus SafeFile::RemoveFolderAt(const TFileHandle& Folder, const QString& Name) {
    // Only an empty folder can be removed this way.
    return resultOf(::unlinkat(Folder.Get(), QFile::encodeName(Name).constData(), AT_REMOVEDIR));
}

SafeFile::TFileStatus SafeFile::MakeFolderAt(const TFileHandle& Folder, const QString& Name, unsigned Mode) {
    return resultOf(::mkdirat(Folder.Get(), QFile::encodeName(Name).constData(), mode_t(Mode)));
}

SafeFile::TFileStatus SafeFile::RenameAt(const TFileHandle& FromFolder, const QString& From,
                                         const TFileHandle& ToFolder, const QString& To) {
    return resultOf(::renameat(FromFolder.Get(), QFile::encodeName(From).constData(), ToFolder.Get(),
                               QFile::encodeName(To).constData()));
}

// RENAME_NOREPLACE makes the kernel refuse an existing target with EEXIST. Where the kernel or
// file system lacks it (EINVAL, ENOSYS), the target is looked up first and a plain renameat
// follows; any existing entry there, even a dangling link, gives EEXIST.
SafeFile::TFileStatus SafeFile::RenameNoReplaceAt(const TFileHandle& FromFolder, const QString& From,
                                                  const TFileHandle& ToFolder, const QString& To) {
    const QByteArray from = QFile::encodeName(From), to = QFile::encodeName(To);
    if (::renameat2(FromFolder.Get(), from.constData(), ToFolder.Get(), to.constData(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS)
        return lastError();
    struct stat st {};
    if (::fstatat(ToFolder.Get(), to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return TFileStatus(EEXIST);
    return resultOf(::renameat(FromFolder.Get(), from.constData(), ToFolder.Get(), to.constData()));
}

SafeFile::TFileStatus SafeFile::RemovePath(const QString& Path) {
    return resultOf(::unlink(QFile::encodeName(Path).constData()));
}

SafeFile::TFileStatus SafeFile::RemoveEmptyFolderPath(const QString& Path) {
    return resultOf(::rmdir(QFile::encodeName(Path).constData()));
}

SafeFile::TFileStatus SafeFile::MakeFolderPath(const QString& Path, unsigned Mode) {
    return resultOf(::mkdir(QFile::encodeName(Path).constData(), mode_t(Mode)));
}

SafeFile::TFileStatus SafeFile::RenamePath(const QString& From, const QString& To) {
    // rename replaces an existing To.
    return resultOf(::rename(QFile::encodeName(From).constData(), QFile::encodeName(To).constData()));
}

// The recorded identity is cleared first. A failed Open leaves no open handle, because OpenPath
// resets it and a failed stat resets it too, so IsAt is false for every path.
SafeFile::TFileStatus SafeFile::TSafeRoot::Open(const QString& Path) {
    FPath = Path;
    FDev = FIno = 0;
    if (const TFileStatus st = OpenPath(Path, TOpenKind::okFolder, FHandle); !st.Ok())
        return st;
    TFileInfo info;
    if (const TFileStatus st = Stat(FHandle, info); !st.Ok()) {
        FHandle.Reset();
        return st;
    }
    FDev = info.Dev;
    FIno = info.Ino;
    return {};
}

// True only when Path now names the very folder that was opened: same device and inode. A folder
// renamed away and replaced by another under the same name gives false.
bool SafeFile::TSafeRoot::IsAt(const QString& Path) const {
    TFileInfo now;
    return FHandle.IsOpen() && !Path.isEmpty() && StatPath(Path, now).Ok() && now.Dev == FDev && now.Ino == FIno;
}

void SafeFile::SetUseOpenat2(bool Use) {
    // With this off, OpenBeneath always takes the component walk for paths of two or more parts.
    UseOpenat2 = Use;
}
