#include "platform/URegistryHive.h"
#include "platform/UAtomicReplace.h"
#include "platform/URegistry.h"
#include "platform/UWriteAll.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <cerrno>
#include <cstring>
#include <sys/file.h>
#include <unistd.h>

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
    const QString lockPath = info.absolutePath() + "/." + info.fileName() + ".lock";
    // Closing the lock file (when the handle goes) releases the lock.
    TFileHandle lock;
    if (const auto st = SafeFile::OpenPath(lockPath, SafeFile::TOpenKind::okOpenOrCreate, lock,
                                           SafeFile::TLastLink::llRefuse, 0600);
        !st.Ok())
        fail("lock", file, st.Errno());
    while (::flock(lock.Get(), LOCK_EX) != 0)
        if (errno != EINTR)
            fail("lock", file, errno);

    THiveData data = THiveData::parse(readFile(file));
    if (!change(data))
        return false;
    replaceFile(file, data.serialize(title), newFileMode);
    return true;
}
