/*
 * Points HOME, the XDG folders, TMPDIR and the registry into one temporary folder held in a
 * function-local static. It reads /proc/self to count descriptors and threads and to name the
 * threads. awaitOtherThreadsEnded polls those names every millisecond. ScopedEnv records whether a
 * variable was set, so an unset one is unset again. TempFolder writes and reads files below its
 * own temporary folder.
 */
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {
// The folder lives until static destruction at process end, when QTemporaryDir removes the whole
// tree. Before isolateProcess, root() returns an empty string.
std::unique_ptr<QTemporaryDir>& home() {
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
} // namespace

void TestEnvironment::isolateProcess() {
    home() = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/trekora-test-XXXXXX");
    const QString r = home()->path();
    for (const char* sub : {"home", "config", "data", "cache", "tmp", "registry", "runtime"})
        QDir().mkpath(r + "/" + sub);
    // Owner-only access, as XDG_RUNTIME_DIR is required to have.
    QFile::setPermissions(r + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", (r + "/home").toUtf8());
    qputenv("XDG_CONFIG_HOME", (r + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (r + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (r + "/cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (r + "/runtime").toUtf8());
    qputenv("TMPDIR", (r + "/tmp").toUtf8());
    qputenv("TREKORA_REGISTRY_DIR", (r + "/registry").toUtf8());
    // No session bus and no real drives leak into a test.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("TREKORA_DRIVES");
    // The maker's web services point at a loopback port nobody serves until a test sets its own.
    qputenv("TREKORA_WEB_SERVICES", "http://127.0.0.1:9");
}

QString TestEnvironment::root() {
    return home() ? home()->path() : QString();
}

int TestEnvironment::openDescriptorCount() {
    // Each entry of /proc/self/fd is one open descriptor. QDir::System is needed because these
    // entries are links that may lead to sockets, pipes or nothing a path names; without it they
    // would be skipped.
    return int(QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

int TestEnvironment::threadCount() {
    return int(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

QStringList TestEnvironment::threadNames() {
    QStringList names;
    const QString self = QString::number(gettid());
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // gettid gives the kernel id that names the caller's task folder, so the waiting thread
        // leaves itself out.
        if (task == self)
            continue;
        QFile comm("/proc/self/task/" + task + "/comm");
        // comm holds the thread name with a trailing newline. When it cannot be opened, for
        // example because the thread has just ended, the numeric task id is listed instead.
        names << (comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : task);
    }
    return names;
}

bool TestEnvironment::awaitOtherThreadsEnded(std::chrono::milliseconds Bound, const QStringList& Lasting) {
    const auto end = std::chrono::steady_clock::now() + Bound;
    const auto othersRun = [&Lasting] {
        const QStringList names = threadNames();
        return std::any_of(names.begin(), names.end(), [&Lasting](const QString& n) { return !Lasting.contains(n); });
    };
    while (othersRun()) {
        // The deadline is checked only after a scan, so with a Bound of zero one scan still
        // decides the result.
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

ScopedEnv::ScopedEnv(const char* name, const QString& value) : FName(name) {
    // Only a set variable is remembered: a value that was set, even to empty, is written back, and
    // an unset one is removed again.
    if (qEnvironmentVariableIsSet(name))
        FOld = qgetenv(name);
    qputenv(name, value.toUtf8());
}

ScopedEnv::~ScopedEnv() {
    if (FOld)
        qputenv(FName.constData(), *FOld);
    else
        qunsetenv(FName.constData());
}

TempFolder::TempFolder() : FDir(QDir::tempPath() + "/t-XXXXXX") {}

QString TempFolder::write(const QString& relative, const QByteArray& bytes) const {
    const QString p = file(relative);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(bytes);
    return p;
}

QString TempFolder::writeSparse(const QString& relative, const QByteArray& Head, qint64 Size) const {
    const QString p = write(relative, Head);
    QFile f(p);
    if (p.isEmpty() || !f.open(QIODevice::ReadWrite) || !f.resize(Size))
        return {};
    return p;
}

QByteArray TempFolder::read(const QString& relative) const {
    QFile f(file(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
