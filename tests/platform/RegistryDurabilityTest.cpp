// The registry's updates of many values at once, damaged and unwritable hives, the cache of the
// parsed hive and the bounded wait for another writer's lock.
#include "platform/URegistry.h"
#include "platform/URegistryData.h"
#include "platform/URegistryHive.h"
#include "platform/UTestPoint.h"
#include "support/KillTable.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

const QString MainKey = QStringLiteral("\\Software\\Trekora\\Trekora");

class RegistryDurability : public ::testing::Test {
protected:
    void TearDown() override {
        TestPoint::SetHook(nullptr);
        RegistryHive::SetMaxFileBytes(RegistryHive::DefaultMaxFileBytes);
    }
    QString hive() const { return TRegistry::HiveFilePath(rkCurrentUser); }
    QByteArray hiveBytes() const { return FDir.read("HKCU.reg"); }
    QStringList folder() const { return QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden); }
    static THiveData parsed(const QByteArray& bytes) { return THiveData::parse(bytes); }

    TempFolder FDir;
    ScopedEnv FEnv{"TREKORA_REGISTRY_DIR", FDir.path()};
};

int renames = 0;
void countRenames(const char* Name) {
    if (QByteArray(Name) == "replace:renamed")
        ++renames;
}

TEST_F(RegistryDurability, AnUpdateWritesTheHiveOnceWithAllItsValues) {
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(MainKey, true));
        reg.WriteString("Kept", "old");
        reg.WriteString("Changed", "old");
    }
    renames = 0;
    TestPoint::SetHook(&countRenames);
    TRegistry reg;
    reg.BeginUpdate();
    ASSERT_TRUE(reg.OpenKey(MainKey, true));
    reg.WriteString("Changed", "new");
    reg.WriteInteger("Number", 7);
    ASSERT_TRUE(reg.OpenKey("Shop", true));
    reg.WriteBool("Flag", true);
    // Reads within the update see its values; the file does not have them yet.
    EXPECT_TRUE(reg.ReadBool("Flag"));
    EXPECT_FALSE(hiveBytes().contains("Number"));
    EXPECT_EQ(renames, 0);
    // Another writer meanwhile: its value stays, the update is applied to the hive as it is then.
    {
        TRegistry other;
        ASSERT_TRUE(other.OpenKey(MainKey, false));
        other.WriteString("Other", "x");
    }
    renames = 0;
    reg.CommitUpdate();
    EXPECT_EQ(renames, 1) << "one atomic replace for the whole update";
    TRegistry check;
    ASSERT_TRUE(check.OpenKeyReadOnly(MainKey));
    EXPECT_EQ(check.ReadString("Kept"), "old");
    EXPECT_EQ(check.ReadString("Changed"), "new");
    EXPECT_EQ(check.ReadInteger("Number"), 7);
    EXPECT_EQ(check.ReadString("Other"), "x");
    ASSERT_TRUE(check.OpenKeyReadOnly(MainKey + "\\Shop"));
    EXPECT_TRUE(check.ReadBool("Flag"));

    // An update that is cancelled (or never committed) leaves the file alone.
    const QByteArray before = hiveBytes();
    {
        TRegistry dropped;
        dropped.BeginUpdate();
        ASSERT_TRUE(dropped.OpenKey(MainKey, true));
        dropped.WriteString("Kept", "lost");
        dropped.DeleteKey(MainKey + "\\Shop");
    }
    EXPECT_EQ(hiveBytes(), before);
}

TEST_F(RegistryDurability, AKilledUpdateLeavesTheOldHiveOrTheNewNeverAMix) {
    QByteArray old;
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(MainKey, true));
        for (int i = 0; i < 20; ++i)
            reg.WriteInteger(QStringLiteral("V%1").arg(i), 1);
        old = hiveBytes();
    }
    const auto work = [] {
        TRegistry reg;
        reg.BeginUpdate();
        if (!reg.OpenKey(MainKey, true))
            ::_exit(3);
        for (int i = 0; i < 20; ++i)
            reg.WriteInteger(QStringLiteral("V%1").arg(i), 2);
        reg.CommitUpdate();
    };
    std::vector<std::pair<std::string, THiveData>> left;
    const auto runs =
        KillTable::Run([&] { FDir.write("HKCU.reg", old); }, work,
                       [&](const KillTable::TRun& Run) { left.emplace_back(Run.Name, parsed(hiveBytes())); });
    EXPECT_EQ(KillTable::Names(runs), "hive:locked, replace:written, replace:renamed, (through)");
    // The run that got through left the new hive; every killed one the old or that one.
    const THiveData& complete = left.back().second;
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(MainKey));
    EXPECT_EQ(reg.ReadInteger("V19"), 2);
    for (const auto& [point, state] : left)
        EXPECT_TRUE(state == parsed(old) || state == complete) << "a mix after a kill at " << point;
    EXPECT_TRUE(left[1].second == parsed(old)) << "before the rename the old hive stands";
    EXPECT_TRUE(left[2].second == complete) << "after the rename the new hive stands";
}

// Files that are no hive: the user is told, the file is kept beside the hive, and the hive starts
// again empty. A file larger than any hive is none either, whatever it holds, and is never read.
// A hand-edited file with lines that make no sense is still a hive.
TEST_F(RegistryDurability, ADamagedHiveIsSetAsideBeforeAnyWrite) {
    const QByteArray good = "; comment\n[Software\\Trekora\\Trekora]\n\"LanguageID\"=dword:00000001\n"
                            "\"Path\"=\"/home/user/Documents/TrekoraData/\"\n";
    QByteArray utf16;
    for (const char c : good)
        utf16.append(c).append('\0');
    // The size limit is lowered here; the program's own is far above any real hive.
    constexpr qsizetype Limit = 16 * 1024;
    RegistryHive::SetMaxFileBytes(Limit);
    QByteArray atLimit = good + "; ";
    atLimit += QByteArray(Limit - atLimit.size() - 1, 'x') + "\n";
    const struct {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"junk", QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR binary", 24)},
        {"empty", QByteArray()},
        {"blank lines", "\n\r\n  \n"},
        {"UTF-16 without a byte-order mark", utf16},
        {"cut off in a line", good.left(good.size() - 12)},
        {"a sound hive past the size limit", atLimit + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const QString& f : folder())
            QFile::remove(FDir.file(f));
        FDir.write("HKCU.reg", c.Bytes);
        TRegistry reg;
        EXPECT_FALSE(reg.KeyExists(MainKey)) << "a damaged hive reads as empty";

        const THiveCheck check = TRegistry::CheckHive(rkCurrentUser);
        EXPECT_TRUE(check.Writable);
        ASSERT_FALSE(check.DamagedCopy.isEmpty());
        EXPECT_TRUE(QFileInfo(check.DamagedCopy).fileName().startsWith("HKCU.reg.damaged-"));
        EXPECT_EQ(QFileInfo(check.DamagedCopy).path(), FDir.path());
        QFile copy(check.DamagedCopy);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), c.Bytes) << "the damaged file is kept as it was";
        EXPECT_FALSE(QFileInfo::exists(hive()));
        EXPECT_TRUE(TRegistry::CheckHive(rkCurrentUser).DamagedCopy.isEmpty()) << "told once";

        ASSERT_TRUE(reg.OpenKey(MainKey, true));
        reg.WriteInteger("LanguageID", 2);
        EXPECT_EQ(reg.ReadInteger("LanguageID"), 2);
    }
    // A hive that is sound, or only partly sensible, stays where it is.
    for (const QByteArray& sound :
         {good, good + "garbage line\n\"Bad\"=dword:xyz\n", QByteArray("; only a comment\n"), atLimit}) {
        for (const QString& f : folder())
            QFile::remove(FDir.file(f));
        FDir.write("HKCU.reg", sound);
        EXPECT_TRUE(TRegistry::CheckHive(rkCurrentUser).DamagedCopy.isEmpty()) << sound.constData();
        EXPECT_EQ(hiveBytes(), sound);
    }
    // A damaged hive met by a write (not at start) is set aside all the same.
    FDir.write("HKCU.reg", "junk");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(MainKey, true));
    EXPECT_FALSE(RegistryHive::takeDamagedCopy(hive()).isEmpty());
}

TEST_F(RegistryDurability, ALineThatIsNotUtf8IsReadAsWindows1252) {
    FDir.write("HKCU.reg", "[Software\\Trekora\\Trekora]\n\"Hand\"=\"\xC4rger \x80 caf\xE9\"\n"
                           "\"Utf8\"=\"\xC3\x84rger\"\n");
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(MainKey, false));
        EXPECT_EQ(reg.ReadString("Hand"), QStringLiteral("\u00c4rger \u20ac caf\u00e9"));
        EXPECT_EQ(reg.ReadString("Utf8"), QStringLiteral("\u00c4rger"));
        // Saving any other value keeps the letters, now in UTF-8.
        reg.WriteString("Other", "x");
    }
    EXPECT_TRUE(hiveBytes().contains("\"Hand\"=\"\xC3\x84rger \xE2\x82\xAC caf\xC3\xA9\""));
    EXPECT_FALSE(hiveBytes().contains("\xEF\xBF\xBD")) << "no replacement character";
}

// Where the hive cannot be written: the start says so, a commit raises and the hive stays.
TEST_F(RegistryDurability, AHiveThatCannotBeWrittenIsReportedAndKept) {
    // A file where the hive's folder should be.
    TempFolder elsewhere;
    elsewhere.write("blocked", "a file");
    {
        ScopedEnv blocked("TREKORA_REGISTRY_DIR", elsewhere.file("blocked/Trekora"));
        const THiveCheck check = TRegistry::CheckHive(rkCurrentUser);
        EXPECT_FALSE(check.Writable);
        EXPECT_FALSE(check.Error.isEmpty());
        TRegistry reg;
        EXPECT_FALSE(reg.OpenKey(MainKey, true));
        reg.BeginUpdate();
        ASSERT_TRUE(reg.OpenKey(MainKey, true));
        reg.WriteString("A", "1");
        EXPECT_THROW(reg.CommitUpdate(), ERegistryException);
    }
    // A full disk: the write fails past the file-size limit, in a child so the limit stays there.
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(MainKey, true));
        reg.WriteString("Kept", "yes");
    }
    const QByteArray before = hiveBytes();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = rlim_t(before.size() + 16);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        TRegistry reg;
        reg.BeginUpdate();
        if (!reg.OpenKey(MainKey, true))
            ::_exit(2);
        reg.WriteString("Big", QString(4096, u'x'));
        try {
            reg.CommitUpdate();
        } catch (const ERegistryException&) {
            ::_exit(0);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the commit must raise";
    EXPECT_EQ(hiveBytes(), before);
    EXPECT_EQ(folder(), (QStringList{".HKCU.reg.lock", "HKCU.reg"})) << "no temporary file stays";

    // A read-only folder (file modes do not bind root).
    if (::geteuid() == 0)
        return;
    ASSERT_EQ(::chmod(QFile::encodeName(FDir.path()).constData(), 0555), 0);
    const THiveCheck check = TRegistry::CheckHive(rkCurrentUser);
    TRegistry reg;
    reg.BeginUpdate();
    EXPECT_TRUE(reg.OpenKey(MainKey, true));
    reg.WriteString("A", "1");
    EXPECT_THROW(reg.CommitUpdate(), ERegistryException);
    ::chmod(QFile::encodeName(FDir.path()).constData(), 0755);
    EXPECT_FALSE(check.Writable);
    EXPECT_EQ(hiveBytes(), before);
}

TEST_F(RegistryDurability, TheStartRemovesOnlyTheTemporaryFilesOfDeadWriters) {
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(MainKey, true));
    }
    FDir.write(".HKCU.reg.4711.trekora.tmp", "left by a killed writer");
    FDir.write(".HKCU.reg.4712.tmp", "left by a killed writer of an older version");
    FDir.write(".HKCU.reg.815.trekora.tmp", "a writer at work");
    FDir.write(".notes.txt.4711.tmp", "another program's");
    const int live = ::open(QFile::encodeName(FDir.file(".HKCU.reg.815.trekora.tmp")).constData(), O_RDONLY);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    EXPECT_TRUE(TRegistry::CheckHive(rkCurrentUser).Writable);
    ::close(live);
    EXPECT_EQ(folder(),
              (QStringList{".HKCU.reg.815.trekora.tmp", ".HKCU.reg.lock", ".notes.txt.4711.tmp", "HKCU.reg"}));
}

TEST_F(RegistryDurability, AWriteWaitsForAnotherWritersLockOnlySoLong) {
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(MainKey, true));
        reg.WriteString("A", "1");
    }
    const QByteArray before = hiveBytes();
    // A lock of another open file description, as another process would hold it.
    const int held = ::open(QFile::encodeName(FDir.file(".HKCU.reg.lock")).constData(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    TRegistry reg(rkCurrentUser, std::chrono::milliseconds(50));
    ASSERT_TRUE(reg.OpenKey(MainKey, false));
    try {
        reg.WriteString("A", "2");
        ADD_FAILURE() << "the write must fail while the lock is held";
    } catch (const ERegistryException& e) {
        EXPECT_NE(std::string(e.what()).find("locked"), std::string::npos) << e.what();
    }
    EXPECT_EQ(hiveBytes(), before);
    ::close(held);
    reg.WriteString("A", "2");
    EXPECT_EQ(reg.ReadString("A"), "2");
}

TEST_F(RegistryDurability, AChangeOfASettledHiveIsSeen) {
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(MainKey, true));
        reg.WriteString("Value", "aaaa");
    }
    // Settled: written long ago, so only its identity is compared from now on.
    const timeval past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(hive()).constData(), past), 0);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(MainKey));
    ASSERT_EQ(reg.ReadString("Value"), "aaaa");
    ASSERT_EQ(reg.ReadString("Value"), "aaaa");
    // Edited in place to the same size with the old times put back: the change time still differs.
    QByteArray text = hiveBytes();
    text.replace("\"aaaa\"", "\"bbbb\"");
    {
        QFile f(hive());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(text);
    }
    ASSERT_EQ(::utimes(QFile::encodeName(hive()).constData(), past), 0);
    EXPECT_EQ(reg.ReadString("Value"), "bbbb");
}

} // namespace

namespace {

// A hive of filler values of Bytes bytes (ending in a line end), as a long history could leave.
QByteArray fillerHive(qsizetype Bytes) {
    QByteArray hive = "[Software\\Trekora\\Trekora]\n\"LanguageID\"=dword:00000001\n";
    const QByteArray value = "\"V\"=\"" + QByteArray(100, 'x') + "\"\n";
    for (int key = 0; hive.size() + 200 < Bytes; ++key)
        hive += "[Software\\Trekora\\Filler\\K" + QByteArray::number(key) + "]\n" + value;
    return hive + "; " + QByteArray(Bytes - hive.size() - 3, 'x') + "\n";
}

} // namespace

// The size cap holds both ways: a hive at the program's own cap is read and written back, one byte
// more is no hive; and a change that would take the hive past the cap is refused, the hive staying
// as it was, rather than written into a file the next start would set aside as damaged.
TEST_F(RegistryDurability, TheSizeCapHoldsForReadingAndWriting) {
    const QByteArray atCap = fillerHive(RegistryHive::DefaultMaxFileBytes);
    ASSERT_EQ(atCap.size(), RegistryHive::DefaultMaxFileBytes);
    for (const qsizetype extra : {0, 1}) {
        SCOPED_TRACE(extra);
        FDir.write("HKCU.reg", atCap + QByteArray(extra, '\n'));
        TRegistry reg;
        ASSERT_EQ(reg.OpenKeyReadOnly(MainKey), extra == 0);
        if (extra == 0) {
            EXPECT_EQ(reg.ReadInteger("LanguageID"), 1);
        }
        EXPECT_TRUE(TRegistry::CheckHive(rkCurrentUser).DamagedCopy.isEmpty() == (extra == 0));
    }

    // The cap lowered to just above the hive as written.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(MainKey, true));
    reg.WriteString("Small", "fits");
    const QByteArray written = hiveBytes();
    RegistryHive::SetMaxFileBytes(written.size() + 100);
    EXPECT_THROW(reg.WriteString("Large", QString(200, 'y')), ERegistryException);
    EXPECT_EQ(hiveBytes(), written) << "the refused change leaves the hive as it was";
    reg.WriteString("Tiny", "t");
    EXPECT_EQ(reg.ReadString("Tiny"), "t");
    EXPECT_LE(hiveBytes().size(), written.size() + 100);
    EXPECT_TRUE(TRegistry::CheckHive(rkCurrentUser).DamagedCopy.isEmpty());
}
