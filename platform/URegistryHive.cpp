#include "platform/URegistryHive.h"
#include "platform/URegistry.h"
#include "platform/UWriteAll.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

struct TCacheEntry {
    QByteArray Bytes;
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

QByteArray readFile(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

[[noreturn]] void fail(const QString& what, const QString& path, int err) {
    throw ERegistryException(QStringLiteral("Cannot %1 registry file %2: %3")
                                 .arg(what, path, QString::fromLocal8Bit(std::strerror(err)))
                                 .toStdString());
}

// Closes a descriptor on every path out; closing the lock file releases the flock.
class TFd {
public:
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd() {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int get() const { return FFd; }
    int release() { return std::exchange(FFd, -1); }

private:
    int FFd;
};

void replaceFile(const QString& file, const QByteArray& bytes, int newFileMode) {
    const QByteArray target = QFile::encodeName(file);
    const QFileInfo info(file);
    const QByteArray temp = QFile::encodeName(info.absolutePath() + "/." + info.fileName() + ".new");
    struct stat st {};
    // Keep the mode an administrator gave the file; a hive the program creates gets its own.
    const mode_t mode = ::stat(target.constData(), &st) == 0 ? (st.st_mode & 07777) : static_cast<mode_t>(newFileMode);
    TFd fd(::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.get() < 0)
        fail("write", file, errno);
    if (::fchmod(fd.get(), mode) != 0 || WriteAll(fd.get(), bytes.constData(), size_t(bytes.size())) != 0 ||
        ::fsync(fd.get()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        fail("write", file, err);
    }
    if (::close(fd.release()) != 0 || ::rename(temp.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        fail("write", file, err);
    }
    TFd dir(::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

} // namespace

std::shared_ptr<const THiveData> RegistryHive::load(const QString& file) {
    // Keyed by the file's bytes rather than its times: an edit in place within one clock tick
    // would leave size and times unchanged.
    const QByteArray bytes = readFile(file);
    QMutexLocker lock(&cacheLock());
    const auto it = cache().constFind(file);
    if (it != cache().constEnd() && it->Bytes == bytes)
        return it->Data;
    auto data = std::make_shared<const THiveData>(THiveData::parse(bytes));
    cache().insert(file, {bytes, data});
    return data;
}

bool RegistryHive::writable(const QString& file) {
    const QFileInfo info(file);
    if (info.exists())
        return ::access(QFile::encodeName(file).constData(), W_OK) == 0 &&
               ::access(QFile::encodeName(info.absolutePath()).constData(), W_OK) == 0;
    QString dir = info.absolutePath();
    while (!QFileInfo::exists(dir) && dir != QStringLiteral("/"))
        dir = QFileInfo(dir).absolutePath();
    return ::access(QFile::encodeName(dir).constData(), W_OK) == 0;
}

bool RegistryHive::modify(const QString& file, const QString& title, int newFileMode,
                          const std::function<bool(THiveData&)>& change) {
    const QFileInfo info(file);
    if (!QDir().mkpath(info.absolutePath()))
        fail("create the folder of", file, errno ? errno : EACCES);
    const QByteArray lockPath = QFile::encodeName(info.absolutePath() + "/." + info.fileName() + ".lock");
    TFd lock(::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.get() < 0)
        fail("lock", file, errno);
    while (::flock(lock.get(), LOCK_EX) != 0)
        if (errno != EINTR)
            fail("lock", file, errno);

    THiveData data = THiveData::parse(readFile(file));
    if (!change(data))
        return false;
    replaceFile(file, data.serialize(title), newFileMode);
    return true;
}
