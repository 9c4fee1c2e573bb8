#include "platform/URegistryWatcher.h"
#include "support/TestEnvironment.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString MainKey = QStringLiteral("Software\\Trekora\\Trekora");

// Counts the watcher's signals while the event loop runs.
class TChangeCounter {
public:
    explicit TChangeCounter(TRegistryWatcher& watcher) {
        QObject::connect(&watcher, &TRegistryWatcher::changed, &FLoop, [this] {
            ++FCount;
            FLoop.quit();
        });
        QObject::connect(&watcher, &TRegistryWatcher::checked, &FLoop, [this] {
            ++FChecks;
            FLoop.quit();
        });
    }
    // Runs the event loop until the count reaches `count` or the patience is spent; the count.
    int waitFor(int count) {
        waitUntil([&] { return FCount >= count; });
        return FCount;
    }
    // Where a signal must not come: a value of a key nobody here watches is changed, and the
    // watcher's next comparison (which sees every write made so far) is waited for; the count.
    int settle() {
        static int mark = 0;
        const int checks = FChecks;
        TRegistry marker;
        EXPECT_TRUE(marker.OpenKey("\\Software\\Unwatched", true));
        marker.WriteInteger("Mark", ++mark);
        EXPECT_TRUE(waitUntil([&] { return FChecks > checks; })) << "the watcher never looked";
        return FCount;
    }

private:
    bool waitUntil(const std::function<bool()>& done) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &FLoop, &QEventLoop::quit);
        timer.start(std::chrono::milliseconds(TestPatience));
        while (!done() && timer.isActive())
            FLoop.exec();
        return done();
    }

    QEventLoop FLoop;
    int FCount = 0;
    int FChecks = 0;
};

class RegistryWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(MainKey, true));
        reg.WriteString("SearchPaths", "\"/a/\"");
        ASSERT_TRUE(reg.OpenKey("Shop", true));
        reg.WriteString("ShopLogin", "");
    }
    QString hive() const { return TRegistry::HiveFilePath(rkCurrentUser); }
    void writeFile(const QString& path, const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    TempFolder FDir;
    ScopedEnv FEnv{"TREKORA_REGISTRY_DIR", FDir.path()};
};

TEST_F(RegistryWatcherTest, ReportsEachWriteOfThisProcess) {
    TRegistryWatcher watcher(rkCurrentUser, MainKey, true);
    ASSERT_TRUE(watcher.isWatching());
    TChangeCounter counter(watcher);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(MainKey, false));
    reg.WriteString("SearchPaths", "\"/b/\"");
    EXPECT_EQ(counter.waitFor(1), 1);
    EXPECT_EQ(counter.settle(), 1) << "one write is one report";
    reg.WriteString("SearchPaths", "\"/c/\"");
    EXPECT_EQ(counter.waitFor(2), 2);
    reg.WriteString("SearchPaths", "\"/c/\""); // unchanged value: nothing happened
    EXPECT_EQ(counter.settle(), 2);
}

TEST_F(RegistryWatcherTest, ReportsReplacementsAndEditsInPlaceByOthers) {
    TRegistryWatcher watcher(rkCurrentUser, MainKey, false);
    TChangeCounter counter(watcher);
    // Another program's atomic save: a new file renamed over the hive.
    writeFile(FDir.file("elsewhere.tmp"), "[Software\\Trekora\\Trekora]\n\"SearchPaths\"=\"/x/\"\n");
    ASSERT_EQ(
        ::rename(QFile::encodeName(FDir.file("elsewhere.tmp")).constData(), QFile::encodeName(hive()).constData()), 0);
    EXPECT_EQ(counter.waitFor(1), 1);
    // Then an editor writing into the new file in place: the watch must follow the new inode.
    writeFile(hive(), "[Software\\Trekora\\Trekora]\n\"SearchPaths\"=\"/y/\"\n");
    EXPECT_EQ(counter.waitFor(2), 2);
}

TEST_F(RegistryWatcherTest, ReportsWritesOfAnotherProcess) {
    TRegistryWatcher watcher(rkCurrentUser, MainKey, true);
    TChangeCounter counter(watcher);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TRegistry reg;
        const bool ok = reg.OpenKey(MainKey + "\\Shop", false);
        if (ok)
            reg.WriteString("ShopLogin", "someone");
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(counter.waitFor(1), 1);
}

TEST_F(RegistryWatcherTest, ReportsOnlyChangesOfTheWatchedKey) {
    TRegistryWatcher keyOnly(rkCurrentUser, MainKey, false);
    TRegistryWatcher withSubkeys(rkCurrentUser, MainKey, true);
    TChangeCounter keyOnlyCount(keyOnly);
    TChangeCounter subkeyCount(withSubkeys);
    TRegistry reg;

    ASSERT_TRUE(reg.OpenKey("Software\\Trekora\\BackupSets", true)); // a sibling key
    reg.WriteString("Other", "x");
    EXPECT_EQ(subkeyCount.settle(), 0);
    EXPECT_EQ(keyOnlyCount.settle(), 0);

    ASSERT_TRUE(reg.OpenKey("\\" + MainKey + "\\Shop", false)); // a value in a subkey
    reg.WriteString("ShopLogin", "changed");
    EXPECT_EQ(subkeyCount.waitFor(1), 1);
    EXPECT_EQ(keyOnlyCount.settle(), 0);

    ASSERT_TRUE(reg.OpenKey("\\" + MainKey + "\\NetworkSettings", true)); // a new subkey name
    EXPECT_EQ(keyOnlyCount.waitFor(1), 1);
    EXPECT_EQ(subkeyCount.waitFor(2), 2);
}

} // namespace
