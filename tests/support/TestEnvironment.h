#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <optional>

// Process-wide isolation for tests: HOME, the XDG folders, TMPDIR and the registry hives all point
// into one temporary folder that is removed when the process ends.
namespace TestEnvironment {
void isolateProcess();
// Root of the isolated home of this test process.
QString root();
// Descriptors this process holds open now: equal before and after an operation, none leaked.
int openDescriptorCount();
// Threads of this process, the calling one included.
int threadCount();
// The names of the threads other than the calling one.
QStringList threadNames();
// Waits until no thread other than this one runs, apart from threads named in Lasting, at most
// Bound; false when others remain.
bool awaitOtherThreadsEnded(std::chrono::milliseconds Bound, const QStringList& Lasting = {});
} // namespace TestEnvironment

// How long a test waits for what it expects to happen before it gives up: far beyond what any
// step takes, so a loaded machine makes the tests slower, never failing. Only a failing test
// ever waits this long.
inline constexpr std::chrono::seconds TestPatience{120};

// Sets an environment variable for the lifetime of the object, restoring the old value after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    QByteArray FName;
    std::optional<QByteArray> FOld;
};

// A fresh temporary folder per test; path() ends without a separator, file() joins a relative name.
class TempFolder {
public:
    TempFolder();
    QString path() const { return FDir.path(); }
    QString file(const QString& relative) const { return FDir.path() + "/" + relative; }
    // Writes bytes to a relative file, creating parent folders.
    QString write(const QString& relative, const QByteArray& bytes) const;
    // Writes Head and extends the file to Size bytes with a hole (zero bytes that take no room), for
    // files past a reader's bound that cost nothing to make.
    QString writeSparse(const QString& relative, const QByteArray& Head, qint64 Size) const;
    QByteArray read(const QString& relative) const;

private:
    QTemporaryDir FDir;
};
