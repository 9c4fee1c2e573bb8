#include "platform/UAtomicReplace.h"

#include "platform/UTestPoint.h"
#include "platform/UWriteAll.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/magic.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

struct TFaults {
    std::mutex Mutex;
    SafeFile::TFaultInjection Injection;
    std::atomic<bool> Armed{false};
};

TFaults& faults() {
    static TFaults f;
    return f;
}

int injected(SafeFile::TFaultPoint Point) {
    TFaults& f = faults();
    if (!f.Armed.load(std::memory_order_relaxed))
        return 0;
    SafeFile::TFaultInjection injection;
    {
        const std::lock_guard guard(f.Mutex);
        injection = f.Injection;
    }
    return injection ? injection(Point) : 0;
}

// A write past the process's file-size limit ends the process by default, leaving the sibling
// behind; ignored, the write fails (EFBIG) and the replace is abandoned like any failed one.
// A handler the program set itself stays.
// Looked at once per process: a replace per file of a large copy must not pay for it each time.
void failWritesPastTheSizeLimit() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            ::signal(SIGXFSZ, SIG_IGN);
    });
}

// A file without a name gets one through its descriptor's entry in /proc.
QByteArray procPathOf(const TFileHandle& File) {
    return "/proc/self/fd/" + QByteArray::number(File.Get());
}

// Links a file without a name in as Name in Folder; false with errno set when that failed. By its
// descriptor where the system allows it (with privilege, or on newer kernels to the file's own
// opener), which spares the walk through /proc; once that was refused, through /proc alone.
bool linkIn(const TFileHandle& File, const TFileHandle& Folder, const QByteArray& Name) {
    static std::atomic<bool> byDescriptorRefused{false};
    if (!byDescriptorRefused.load(std::memory_order_relaxed)) {
        if (::linkat(File.Get(), "", Folder.Get(), Name.constData(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno == EEXIST)
            return false;
    }
    if (::linkat(AT_FDCWD, procPathOf(File).constData(), Folder.Get(), Name.constData(), AT_SYMLINK_FOLLOW) != 0)
        return false;
    byDescriptorRefused.store(true, std::memory_order_relaxed);
    return true;
}

// The mark that tells this program's siblings from other programs' hidden temporary files, which
// often end in ".<digits>.tmp" too: the clean-up of dead siblings takes only names with it.
const QString SiblingSuffix = QStringLiteral(".trekora.tmp");

QString siblingOf(const QString& Name) {
    return "." + Name + "." + QString::number(QRandomGenerator::global()->bounded(1000000)) + SiblingSuffix;
}

// A sibling of this program's naming; or one an older version named ".<file>.<n>.tmp" after one of
// OwnFiles, which only this program writes in the folder (that shape alone is any program's).
bool isOwnSibling(const QString& Name, const QStringList& OwnFiles) {
    static const QRegularExpression current(QStringLiteral("^\\..+\\.[0-9]+") +
                                            QRegularExpression::escape(SiblingSuffix) + QStringLiteral("$"));
    static const QRegularExpression older(QStringLiteral("^\\.(.+)\\.[0-9]+\\.tmp$"));
    if (current.match(Name).hasMatch())
        return true;
    const QRegularExpressionMatch match = older.match(Name);
    return match.hasMatch() && OwnFiles.contains(match.captured(1));
}

} // namespace

void SafeFile::SetFaultInjection(TFaultInjection Injection) {
    TFaults& f = faults();
    const std::lock_guard guard(f.Mutex);
    f.Armed = bool(Injection);
    f.Injection = std::move(Injection);
}

// Whether a file without a name can be written into Folder and linked in later: the file system
// must make such files, and its closing must report no late write fault, since the file is
// closed only after it got its name. Local disk file systems do both; network and user-space
// ones keep the sibling and its close before the rename.
bool SafeFile::TakesUnnamedFiles(const TFileHandle& Folder) {
    static const bool procThere = ::access("/proc/self/fd", X_OK) == 0;
    if (!procThere)
        return false;
    struct statfs fs {};
    if (::fstatfs(Folder.Get(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

SafeFile::TAtomicReplace::~TAtomicReplace() {
    Abandon();
}

SafeFile::TFileStatus SafeFile::TAtomicReplace::Begin(const TFileHandle& Folder, const QString& Name,
                                                      const TReplaceOptions& Options) {
    Abandon();
    failWritesPastTheSizeLimit();
    FFolder = &Folder;
    FName = Name;
    FOptions = Options;
    FReplaced = false;
    std::optional<unsigned> mode = Options.NewFileMode;
    bool exactMode = mode.has_value();
    TFileInfo old;
    if (Options.KeepMode && (Options.Existing ? (old = *Options.Existing, true) : StatAt(Folder, Name, old).Ok()) &&
        old.Kind == TEntryKind::ekFile) {
        mode = old.Mode;
        exactMode = false;
    }
    // Private until its mode is set, so the contents are never readable by more than they will be.
    const mode_t createMode = mode ? 0600 : 0666;
    FUnnamed = false;
    if (Options.Unnamed && (Options.FolderTakesUnnamed ? *Options.FolderTakesUnnamed : TakesUnnamedFiles(Folder))) {
        const int fd = ::openat(Folder.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode);
        if (fd >= 0) {
            FFile = TFileHandle(fd);
            FUnnamed = true;
        }
    }
    if (!FUnnamed) {
        TFileStatus st(EEXIST);
        for (int attempt = 0; attempt < 16 && st.Errno() == EEXIST; ++attempt) {
            FSibling = siblingOf(Name);
            st = OpenAt(Folder, FSibling, TOpenKind::okCreateNew, FFile, createMode);
        }
        if (!st.Ok()) {
            FSibling.clear();
            return st;
        }
        // A file system without locks (some network shares) still replaces; only the clean-up of a
        // dead process's sibling cannot tell it from this one there, and leaves both.
        if (OpenAt(Folder, FSibling, TOpenKind::okRead, FLock).Ok())
            (void)::flock(FLock.Get(), LOCK_EX | LOCK_NB);
    }
    if (mode && ::fchmod(FFile.Get(), mode_t(*mode)) != 0 && exactMode) {
        const TFileStatus failed(errno);
        Abandon();
        return failed;
    }
    return {};
}

SafeFile::TFileStatus SafeFile::TAtomicReplace::Commit() {
    if (!FFolder || (FSibling.isEmpty() && !FUnnamed))
        return TFileStatus(EBADF);
    TFileStatus st;
    if (FOptions.Flush) {
        const int fault = injected(TFaultPoint::fpFlushFile);
        st = fault != 0 ? TFileStatus(fault) : Flush(FFile);
    }
    // A file without a name is closed once it has one (its file system reports nothing late).
    if (st.Ok() && !FUnnamed)
        st = TFileStatus(FFile.Close());
    if (st.Ok()) {
        TestPoint::Reach("replace:written");
        const int fault = injected(TFaultPoint::fpRename);
        st = fault != 0 ? TFileStatus(fault) : FUnnamed ? LinkUnnamed() : RenameAt(*FFolder, FSibling, *FFolder, FName);
    }
    if (!st.Ok()) {
        Abandon();
        return st;
    }
    FSibling.clear();
    FLock.Reset();
    FReplaced = true;
    TestPoint::Reach("replace:renamed");
    if (FUnnamed) {
        FUnnamed = false;
        if (const int closed = FFile.Close(); closed != 0)
            return TFileStatus(closed);
    }
    return FOptions.Flush ? Flush(*FFolder) : TFileStatus();
}

SafeFile::TFileStatus SafeFile::TAtomicReplace::LinkUnnamed() {
    if (linkIn(FFile, *FFolder, QFile::encodeName(FName)))
        return {};
    if (errno != EEXIST)
        return TFileStatus(errno);
    // The name is taken: the file gets a sibling's name, locked as a live replace's sibling is,
    // and that is renamed over the name.
    (void)::flock(FFile.Get(), LOCK_EX | LOCK_NB);
    TFileStatus st(EEXIST);
    for (int attempt = 0; attempt < 16 && st.Errno() == EEXIST; ++attempt) {
        FSibling = siblingOf(FName);
        st = linkIn(FFile, *FFolder, QFile::encodeName(FSibling)) ? TFileStatus() : TFileStatus(errno);
    }
    if (!st.Ok()) {
        FSibling.clear();
        return st;
    }
    return RenameAt(*FFolder, FSibling, *FFolder, FName);
}

void SafeFile::TAtomicReplace::Abandon() {
    // A file without a name goes with its descriptor.
    FFile.Reset();
    FUnnamed = false;
    if (FFolder && !FSibling.isEmpty())
        (void)RemoveAt(*FFolder, FSibling);
    FSibling.clear();
    FLock.Reset();
}

void SafeFile::RemoveStaleReplaceSiblings(const QString& Folder, const QStringList& OwnFiles) {
    TFileHandle folder;
    if (!Folder.isEmpty() && OpenPath(Folder, TOpenKind::okFolder, folder).Ok())
        RemoveStaleReplaceSiblings(folder, OwnFiles);
}

void SafeFile::RemoveStaleReplaceSiblings(const TFileHandle& Folder, const QStringList& OwnFiles) {
    std::vector<TDirEntry> entries;
    if (!List(Folder, entries, true).Ok())
        return;
    for (const TDirEntry& entry : entries) {
        if (entry.Kind != TEntryKind::ekFile || !isOwnSibling(entry.Name, OwnFiles))
            continue;
        TFileHandle file;
        if (!OpenAt(Folder, entry.Name, TOpenKind::okRead, file).Ok())
            continue;
        // A live replace holds its lock until its sibling is renamed or removed.
        if (::flock(file.Get(), LOCK_EX | LOCK_NB) == 0)
            (void)RemoveAt(Folder, entry.Name);
    }
}

SafeFile::TFileStatus SafeFile::ReplaceContents(const TFileHandle& Folder, const QString& Name, const QByteArray& Bytes,
                                                const TReplaceOptions& Options) {
    TAtomicReplace replace;
    if (const TFileStatus st = replace.Begin(Folder, Name, Options); !st.Ok())
        return st;
    if (const int err = WriteAll(replace.File(), Bytes.constData(), size_t(Bytes.size())); err != 0)
        return TFileStatus(err);
    return replace.Commit();
}
