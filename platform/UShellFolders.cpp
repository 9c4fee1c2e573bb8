/*
 * Finds the user's standard folders and keeps a per-process temporary folder that only this user
 * can enter. makePrivateTempDir first tries a predictable per-user name. When that name is not a
 * folder this user owns, it falls back to a random mkdtemp folder. privateTempDir caches the
 * result and checks it again on every call.
 */
#include "platform/UShellFolders.h"

#include "platform/UPaths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString standardFolder(QStandardPaths::StandardLocation location) {
    const QString path = QStandardPaths::writableLocation(location);
    return path.isEmpty() ? QString() : Paths::includeTrailingDelimiter(path);
}

// Opens without following a link, so the checks and the mode fix apply to the folder itself.
bool securePrivateFolder(const QString& path) {
    // O_NOFOLLOW makes a link at the name fail the open, and the mode fix goes through the
    // descriptor, so a link swapped in afterwards cannot redirect the fchmod.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    if (ok && (st.st_mode & 07777) != 0700)
        ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok;
}
} // namespace

QString SpecialFolders::documents() {
    return standardFolder(QStandardPaths::DocumentsLocation);
}

QString SpecialFolders::localAppData() {
    return standardFolder(QStandardPaths::GenericDataLocation);
}

bool SpecialFolders::isPrivateFolder(const QString& path) {
    struct stat st {};
    // The trailing delimiter is dropped so lstat looks at the entry itself; with a trailing "/", a
    // link to a folder would be followed.
    const QByteArray native = QFile::encodeName(Paths::excludeTrailingDelimiter(path));
    return ::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

QString SpecialFolders::makePrivateTempDir(const QString& base) {
    if (base.isEmpty())
        return {};
    QDir().mkpath(base);
    const QString prefix = Paths::includeTrailingDelimiter(base) + "trekora-" + QString::number(::geteuid());
    const QByteArray fixed = QFile::encodeName(prefix);
    // EEXIST is accepted only because securePrivateFolder then checks the kind and owner of what
    // is already there.
    if ((::mkdir(fixed.constData(), 0700) == 0 || errno == EEXIST) && securePrivateFolder(prefix))
        return prefix + "/";
    // Someone else holds the fixed name: never use it, take a folder no one can predict.
    QByteArray pattern = QFile::encodeName(prefix + "-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    const QString unique = QFile::decodeName(pattern);
    return securePrivateFolder(unique) ? unique + "/" : QString();
}

QString SpecialFolders::privateTempDir() {
    static std::mutex lock;
    static QString cached;
    const std::lock_guard guard(lock);
    // A cached folder that was removed or opened to others is replaced by a freshly made one.
    if (cached.isEmpty() || !isPrivateFolder(cached))
        cached = makePrivateTempDir(QDir::tempPath());
    return cached;
}
