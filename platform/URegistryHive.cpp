#include "platform/URegistryHive.h"
#include "platform/UAtomicReplace.h"
#include "platform/URegistry.h"
#include "platform/USmallFile.h"
#include "platform/UTestPoint.h"
#include "platform/UWriteAll.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// What tells one state of a file from another without reading it.
struct TIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified{};
    timespec Changed{};

    bool operator==(const TIdentity& o) const {
        return Device == o.Device && Inode == o.Inode && Size == o.Size && Modified.tv_sec == o.Modified.tv_sec &&
               Modified.tv_nsec == o.Modified.tv_nsec && Changed.tv_sec == o.Changed.tv_sec &&
               Changed.tv_nsec == o.Changed.tv_nsec;
    }
};

// File systems stamp times from a coarse clock (FAT even in steps of two seconds): a file changed
// this recently may change again without its identity changing.
constexpr qint64 SettleSeconds = 3;

struct TCacheEntry {
    TIdentity Identity;
    // The file was older than the settle time when it was read: its identity alone tells a change.
    bool Settled = false;
    size_t Hash = 0;
    qsizetype Size = 0;
    std::shared_ptr<const THiveData> Data;
};

QMutex& cacheLock() {
    static QMutex m;
    return m;
}

QHash<QString, TCacheEntry>& cache() {
    static QHash<QString, TCacheEntry> c;
    return c;
}

QHash<QString, QString>& damagedCopies() {
    static QHash<QString, QString> c;
    return c;
}

std::atomic<qint64>& maxFileBytes() {
    static std::atomic<qint64> bytes{RegistryHive::DefaultMaxFileBytes};
    return bytes;
}

struct TFileContents {
    QByteArray Bytes;
    TIdentity Identity;
    // Larger than a hive can be: nothing of it was read, and it counts as damaged.
    bool TooLarge = false;
};

// The file's bytes and the identity of exactly the file they came from; nothing when it is missing
// or cannot be read. Never more than the cap is read.
std::optional<TFileContents> readFile(const QString& file) {
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    TFileHandle handle(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    TFileContents contents;
    contents.Identity = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    switch (SmallFile::Read(handle, maxFileBytes().load(std::memory_order_relaxed), contents.Bytes)) {
    case SmallFile::TResult::Read:
        return contents;
    case SmallFile::TResult::TooLarge:
        contents.TooLarge = true;
        return contents;
    case SmallFile::TResult::Failed:
        break;
    }
    return std::nullopt;
}

// What the file holds; a damaged file, or one too large to be a hive, is an empty hive and
// Damaged is set.
THiveData parsed(const TFileContents& Contents, bool& Damaged) {
    Damaged = Contents.TooLarge;
    return Contents.TooLarge ? THiveData() : THiveData::parse(Contents.Bytes, &Damaged);
}

std::optional<TIdentity> identityOf(const QString& file) {
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return TIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

[[noreturn]] void fail(const QString& what, const QString& path, int err) {
    throw ERegistryException(QStringLiteral("Cannot %1 registry file %2: %3")
                                 .arg(what, path, QString::fromLocal8Bit(std::strerror(err)))
                                 .toStdString());
}

void replaceFile(const QString& file, const QByteArray& bytes, int newFileMode) {
    const QFileInfo info(file);
    TFileHandle folder;
    SafeFile::TFileStatus st = SafeFile::OpenPath(info.absolutePath(), SafeFile::TOpenKind::okFolder, folder);
    // Keep the mode an administrator gave the file; a hive the program creates gets its own.
    SafeFile::TReplaceOptions options;
    options.NewFileMode = unsigned(newFileMode);
    SafeFile::TAtomicReplace replace;
    if (st.Ok())
        st = replace.Begin(folder, info.fileName(), options);
    if (st.Ok())
        st = SafeFile::TFileStatus(WriteAll(replace.File(), bytes.constData(), size_t(bytes.size())));
    if (st.Ok())
        st = replace.Commit();
    // Once renamed the new hive is in place, even if its folder could not be flushed.
    if (!st.Ok() && !replace.Replaced())
        fail("write", file, st.Errno());
}

void lockExclusively(const TFileHandle& lock, const QString& file, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto pause = std::chrono::milliseconds(1);
    while (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            fail("lock", file, errno);
        if (std::chrono::steady_clock::now() >= deadline)
            throw ERegistryException(
                QStringLiteral("Cannot write registry file %1: another process has kept it locked for %2 ms")
                    .arg(file)
                    .arg(timeout.count())
                    .toStdString());
        // A writer holds the lock for one rewrite; polling gently keeps a bounded wait simple.
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

} // namespace

std::shared_ptr<const THiveData> RegistryHive::load(const QString& file) {
    static const auto empty = std::make_shared<const THiveData>();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const std::optional<TIdentity> identity = identityOf(file);
    if (!identity)
        return empty;
    {
        QMutexLocker lock(&cacheLock());
        const auto it = cache().constFind(file);
        if (it != cache().constEnd() && it->Settled && it->Identity == *identity)
            return it->Data;
    }
    const std::optional<TFileContents> contents = readFile(file);
    if (!contents)
        return empty;
    TCacheEntry entry;
    entry.Identity = contents->Identity;
    entry.Settled = now - qint64(contents->Identity.Modified.tv_sec) > SettleSeconds &&
                    now - qint64(contents->Identity.Changed.tv_sec) > SettleSeconds;
    entry.Hash = qHash(contents->Bytes);
    entry.Size = contents->Bytes.size();
    QMutexLocker lock(&cacheLock());
    const auto it = cache().constFind(file);
    if (it != cache().constEnd() && it->Hash == entry.Hash && it->Size == entry.Size) {
        entry.Data = it->Data; // same bytes under a new identity (a rename, a touch): no new parse
    } else {
        lock.unlock();
        // A damaged file reads as an empty hive; the first write sets it aside.
        bool damaged = false;
        entry.Data = std::make_shared<const THiveData>(parsed(*contents, damaged));
        lock.relock();
    }
    cache().insert(file, entry);
    return entry.Data;
}

void RegistryHive::SetMaxFileBytes(qint64 Bytes) {
    maxFileBytes().store(Bytes, std::memory_order_relaxed);
}

bool RegistryHive::writable(const QString& file) {
    const QFileInfo info(file);
    if (info.exists())
        return ::access(QFile::encodeName(file).constData(), W_OK) == 0 &&
               ::access(QFile::encodeName(info.absolutePath()).constData(), W_OK) == 0;
    QString dir = info.absolutePath();
    while (!QFileInfo::exists(dir) && dir != QStringLiteral("/"))
        dir = QFileInfo(dir).absolutePath();
    // A file where a folder of the path should be can never hold the hive.
    return QFileInfo(dir).isDir() && ::access(QFile::encodeName(dir).constData(), W_OK) == 0;
}

QString RegistryHive::damagedCopyName(const QString& file) {
    const QString base =
        file + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = base + u'-' + QString::number(n);
    return name;
}

QString RegistryHive::takeDamagedCopy(const QString& file) {
    QMutexLocker lock(&cacheLock());
    return damagedCopies().take(file);
}

bool RegistryHive::modify(const QString& file, const QString& title, int newFileMode,
                          const std::function<bool(THiveData&)>& change, std::chrono::milliseconds lockTimeout) {
    const QFileInfo info(file);
    if (!QDir().mkpath(info.absolutePath()))
        fail("create the folder of", file, QFileInfo(info.absolutePath()).exists() ? ENOTDIR : EACCES);
    const QString lockPath = info.absolutePath() + "/." + info.fileName() + ".lock";
    // Closing the lock file (when the handle goes) releases the lock.
    TFileHandle lock;
    if (const auto st = SafeFile::OpenPath(lockPath, SafeFile::TOpenKind::okOpenOrCreate, lock,
                                           SafeFile::TLastLink::llRefuse, 0600);
        !st.Ok())
        fail("lock", file, st.Errno());
    lockExclusively(lock, file, lockTimeout);
    TestPoint::Reach("hive:locked");

    THiveData data;
    const std::optional<TFileContents> contents = readFile(file);
    // A hive that is there but cannot be read is never written over.
    if (!contents && QFileInfo(file).exists())
        fail("read", file, EACCES);
    if (contents) {
        bool damaged = false;
        data = parsed(*contents, damaged);
        if (damaged) {
            // Kept for the user (or support) to look at; the hive starts again from nothing.
            const QString copy = damagedCopyName(file);
            if (const auto st = SafeFile::RenamePath(file, copy); !st.Ok())
                fail("set aside the damaged", file, st.Errno());
            QMutexLocker cacheGuard(&cacheLock());
            damagedCopies().insert(file, copy);
        }
    }
    if (!change(data))
        return false;
    const QByteArray bytes = data.serialize(title);
    // A hive past the cap would read as damaged and be set aside at the next start: the change is
    // refused instead, and the hive stays as it was.
    if (bytes.size() > maxFileBytes().load(std::memory_order_relaxed))
        throw ERegistryException(QStringLiteral("Cannot write registry file %1: it would be larger than %2 bytes")
                                     .arg(file)
                                     .arg(maxFileBytes().load(std::memory_order_relaxed))
                                     .toStdString());
    replaceFile(file, bytes, newFileMode);
    return true;
}
