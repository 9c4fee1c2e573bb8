/*
 * Tests TRegistry, which keeps registry-style keys and values in text hive files, one per root
 * key. The files live under the folder named by TREKORA_REGISTRY_DIR, or otherwise under
 * XDG_CONFIG_HOME for the current user and /etc/xdg for the machine. The fixture points the
 * variable at a fresh temp folder, so every test starts with no hives. The tests cover round trips
 * for each value type and the written notation, case-insensitive names that keep their first
 * spelling, typed reads that throw, and relative and absolute key paths. They also cover deletion,
 * tolerant parsing of hand-edited and UTF-16 files, edits made outside, atomic replacement that
 * keeps the file mode, concurrent writers, and read-only fallback.
 */
#include "platform/URegistry.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Relative, so OpenKey resolves it from the root of a freshly opened registry.
const QString MainKey = QStringLiteral("Software\\Trekora\\Trekora");

// Every test gets hives of its own.
class RegistryTest : public ::testing::Test {
protected:
    TempFolder FDir;
    ScopedEnv FEnv{"TREKORA_REGISTRY_DIR", FDir.path()};

    QString hiveFile(TRootKey root) const { return TRegistry::HiveFilePath(root); }
    // An ASSERT inside a void helper only returns from the helper, so a failed open skips the
    // write while the test goes on.
    void writeHive(TRootKey root, const QByteArray& text) const {
        QFile f(hiveFile(root));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
};

TEST_F(RegistryTest, HiveFilesFollowTheEnvironment) {
    EXPECT_EQ(TRegistry::HiveFilePath(rkCurrentUser), FDir.file("HKCU.reg"));
    EXPECT_EQ(TRegistry::HiveFilePath(rkLocalMachine), FDir.file("HKLM.reg"));
    // An empty value counts as unset, so the XDG location is used; the machine hive stays under
    // /etc/xdg whatever XDG_CONFIG_HOME says.
    ScopedEnv noDir("TREKORA_REGISTRY_DIR", QString());
    ScopedEnv config("XDG_CONFIG_HOME", FDir.file("cfg"));
    EXPECT_EQ(TRegistry::HiveFilePath(rkCurrentUser), FDir.file("cfg/Trekora/HKCU.reg"));
    EXPECT_EQ(TRegistry::HiveFilePath(rkLocalMachine), QStringLiteral("/etc/xdg/Trekora/HKLM.reg"));
}

TEST_F(RegistryTest, EveryTypeSurvivesARoundTripThroughTheFile) {
    // Backslashes, quotes, a newline, a tab, non-ASCII and a trailing backslash all must be
    // escaped and read back exactly.
    const QString text = QStringLiteral("C:\\dir \"quoted\"\nline two\ttab \u00e9\u4e2d\\");
    const QByteArray bytes = QByteArray::fromHex("00ff7f800a0d5c22");
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(MainKey, true));
        reg.WriteString("Text", text);
        reg.WriteString("Empty", QString());
        // An empty name addresses the key's default value, which the file writes as @.
        reg.WriteString("", "default value");
        reg.WriteInteger("Minus", -1);
        reg.WriteInteger("Max", 0x7fffffff);
        reg.WriteBool("Flag", true);
        reg.WriteBinaryData("Bytes", bytes);
        reg.WriteBinaryData("NoBytes", QByteArray());
        // Stored as binary, as GetDataType shows below, and a later test shows it must be 8 bytes
        // to read back.
        reg.WriteDateTime("When", 45123.75);
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(MainKey));
    EXPECT_EQ(reg.ReadString("Text"), text);
    EXPECT_EQ(reg.ReadString("Empty"), QString());
    EXPECT_EQ(reg.ReadString(""), "default value");
    EXPECT_EQ(reg.ReadInteger("Minus"), -1);
    EXPECT_EQ(reg.ReadInteger("Max"), 0x7fffffff);
    EXPECT_TRUE(reg.ReadBool("Flag"));
    EXPECT_EQ(reg.ReadBinaryData("Bytes"), bytes);
    EXPECT_EQ(reg.ReadBinaryData("NoBytes"), QByteArray());
    EXPECT_DOUBLE_EQ(reg.ReadDateTime("When"), 45123.75);
    EXPECT_EQ(reg.GetDataType("Text"), rdString);
    EXPECT_EQ(reg.GetDataType("Minus"), rdInteger);
    EXPECT_EQ(reg.GetDataType("When"), rdBinary);
    // Value names come back in the order they were first written.
    EXPECT_EQ(reg.GetValueNames(),
              (QStringList{"Text", "Empty", "", "Minus", "Max", "Flag", "Bytes", "NoBytes", "When"}));

    // The file is readable text in the documented notation.
    QFile f(hiveFile(rkCurrentUser));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray file = f.readAll();
    EXPECT_TRUE(file.contains("[Software\\Trekora\\Trekora]\n"));
    // -1 is written as the 32-bit two's complement ffffffff.
    EXPECT_TRUE(file.contains("\"Minus\"=dword:ffffffff\n"));
    EXPECT_TRUE(file.contains("\"Bytes\"=hex:00,ff,7f,80,0a,0d,5c,22\n"));
    EXPECT_TRUE(file.contains("@=\"default value\"\n"));
}

TEST_F(RegistryTest, NamesAreCaseInsensitiveAndKeepTheirCase) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(MainKey, true));
    reg.WriteInteger("LanguageID", 1);
    // Differs from the previous name only in case, so it replaces the value and keeps the first
    // spelling.
    reg.WriteInteger("LANGUAGEID", 2);
    // A leading backslash starts at the root; the existing keys match whatever their case, and
    // only the new last part takes the spelling given here.
    ASSERT_TRUE(reg.OpenKey("\\software\\TREKORA\\trekora\\backupmgr", true));
    reg.CloseKey();

    ASSERT_TRUE(reg.OpenKeyReadOnly("SOFTWARE\\trekora\\TREKORA"));
    EXPECT_EQ(reg.ReadInteger("languageid"), 2);
    EXPECT_EQ(reg.GetValueNames(), QStringList{"LanguageID"});
    EXPECT_EQ(reg.GetKeyNames(), QStringList{"backupmgr"});
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKeyReadOnly("software"));
    // The key keeps the spelling it was created with, not the one used to open it later.
    EXPECT_EQ(reg.GetKeyNames(), QStringList{"Trekora"});
}

TEST_F(RegistryTest, ReadingTheWrongTypeOrAMissingValueRaises) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(MainKey, true));
    reg.WriteInteger("Dword", 5);
    reg.WriteString("Text", "5");
    reg.WriteBinaryData("Four", "abcd");
    EXPECT_THROW((void)reg.ReadString("Dword"), ERegistryException);
    EXPECT_THROW((void)reg.ReadInteger("Text"), ERegistryException);
    EXPECT_THROW((void)reg.ReadBool("Four"), ERegistryException);
    EXPECT_THROW((void)reg.ReadBinaryData("Text"), ERegistryException);
    // A DateTime read requires exactly 8 bytes of binary data, and "abcd" has 4.
    EXPECT_THROW((void)reg.ReadDateTime("Four"), ERegistryException); // not 8 bytes
    EXPECT_THROW((void)reg.ReadString("Missing"), ERegistryException);
    EXPECT_FALSE(reg.ValueExists("Missing"));
    EXPECT_EQ(reg.GetDataType("Missing"), rdUnknown);
    try {
        (void)reg.ReadString("Dword");
    } catch (const ERegistryException& e) {
        // The message quotes the value name as the caller spelled it.
        EXPECT_STREQ(e.what(), "Invalid data type for 'Dword'");
    }
}

TEST_F(RegistryTest, OpeningKeysReadOnlyOrWithCreation) {
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKeyReadOnly(MainKey));
    EXPECT_FALSE(reg.OpenKey(MainKey, false));
    // Both opens fail on an empty registry and leave no hive file behind.
    EXPECT_FALSE(QFile::exists(hiveFile(rkCurrentUser))) << "a failed open must not create the hive";
    ASSERT_TRUE(reg.OpenKey(MainKey, true));
    EXPECT_TRUE(reg.KeyExists("\\Software\\Trekora"));
    EXPECT_EQ(reg.CurrentPath(), MainKey);

    // Relative paths go below the open key, a leading backslash starts at the root.
    ASSERT_TRUE(reg.OpenKey("Shop", true));
    // The relative path is joined to the current key with a backslash.
    EXPECT_EQ(reg.CurrentPath(), MainKey + "\\Shop");
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\" + MainKey));
    EXPECT_EQ(reg.GetKeyNames(), QStringList{"Shop"});
    // After a read-only open, writes throw instead of silently creating anything.
    EXPECT_THROW(reg.WriteString("X", "y"), ERegistryException);

    // The hives are separate files.
    TRegistry machine(rkLocalMachine);
    // The machine hive is a separate file and does not see the user's keys.
    EXPECT_FALSE(machine.KeyExists(MainKey));
}

TEST_F(RegistryTest, DeletingValuesAndKeys) {
    TRegistry reg;
    // Only backslashes split the path, so spaces and colons stay inside a key name.
    ASSERT_TRUE(reg.OpenKey("Software\\Trekora\\BackupSets\\SN1\\2024-01-02 10:30", true));
    reg.WriteString("Name", "first");
    ASSERT_TRUE(reg.OpenKey("\\Software\\Trekora\\BackupSets\\SN1\\2024-01-03", true));
    reg.WriteString("Name", "second");
    reg.WriteString("Other", "x");
    EXPECT_TRUE(reg.DeleteValue("OTHER"));
    // The earlier delete matched without regard to case, so the value is already gone.
    EXPECT_FALSE(reg.DeleteValue("Other"));
    EXPECT_EQ(reg.GetValueNames(), QStringList{"Name"});
    ASSERT_TRUE(reg.OpenKey("\\Software\\Trekora\\BackupSets\\sn0", true));

    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Trekora\\BackupSets"));
    // Subkeys are sorted without regard to case; a case-sensitive order would put SN1 before sn0.
    EXPECT_EQ(reg.GetKeyNames(), (QStringList{"sn0", "SN1"}));
    ASSERT_TRUE(reg.OpenKeyReadOnly("SN1"));
    EXPECT_EQ(reg.GetKeyNames(), (QStringList{"2024-01-02 10:30", "2024-01-03"}));

    // Deleting a key removes its whole subtree; the path matches SN1 despite the case.
    EXPECT_TRUE(reg.DeleteKey("\\Software\\Trekora\\BackupSets\\sn1"));
    EXPECT_FALSE(reg.KeyExists("\\Software\\Trekora\\BackupSets\\SN1\\2024-01-03"));
    EXPECT_TRUE(reg.KeyExists("\\Software\\Trekora\\BackupSets\\sn0"));
    EXPECT_FALSE(reg.DeleteKey("\\Software\\Trekora\\BackupSets\\SN1"));
    // The root itself cannot be deleted.
    EXPECT_FALSE(reg.DeleteKey("\\"));
}

TEST_F(RegistryTest, AHandEditedFileIsReadAsFarAsItMakesSense) {
    // A UTF-8 BOM and CRLF line ends, with valid lines mixed with lines the parser must drop.
    writeHive(rkLocalMachine, "\xEF\xBB\xBF; written by an administrator\r\n"
                              "\"Orphan\"=\"before any key\"\r\n"
                              "\r\n"
                              "[Software\\Trekora\\Trekora]\r\n"
                              "  \"UpdateUrl\" = \"http://update.example/u.xml\"  \r\n"
                              "\"Path\"=\"C:\\dir\\file\"\r\n"
                              "\"LanguageID\"=dword:2\r\n"
                              "\"Bad\"=dword:xyz\r\n"
                              "\"TooLong\"=dword:123456789\r\n"
                              "\"Unterminated\"=\"abc\r\n"
                              "\"Expand\"=hex(2):41,00,00,00\r\n"
                              "\"Long\"=hex:01,02,\\\r\n"
                              "    03,04\r\n"
                              "garbage line\r\n"
                              "\"LanguageID\"=dword:00000003\r\n"
                              "[-Software\\Trekora\\Removed]\r\n"
                              "\"Ignored\"=\"x\"\r\n"
                              "[software\\trekora\\trekora\\Shop]\r\n"
                              "\"ShopBaseURL\"=\"https://shop.example/\"\r\n"
                              "[SOFTWARE\\TREKORA\\TREKORA]\r\n"
                              "\"Merged\"=dword:1\r\n");
    TRegistry reg(rkLocalMachine);
    ASSERT_TRUE(reg.OpenKeyReadOnly(MainKey));
    // Dropped are the value before any key, the bad and nine-digit dwords, the unterminated
    // string, the hex(2) value, the garbage line and the whole [-...] section. The backslash
    // continuation joins Long's bytes, the later LanguageID wins, and headers that differ only in
    // case merge into one key.
    EXPECT_EQ(reg.GetValueNames(), (QStringList{"UpdateUrl", "Path", "LanguageID", "Long", "Merged"}));
    EXPECT_EQ(reg.ReadString("UpdateUrl"), "http://update.example/u.xml");
    EXPECT_EQ(reg.ReadString("Path"), "C:\\dir\\file");
    EXPECT_EQ(reg.ReadInteger("LanguageID"), 3);
    EXPECT_EQ(reg.ReadBinaryData("Long"), QByteArray::fromHex("01020304"));
    EXPECT_EQ(reg.GetKeyNames(), QStringList{"Shop"});
    EXPECT_FALSE(reg.KeyExists("\\Software\\Trekora\\Removed"));
    ASSERT_TRUE(reg.OpenKeyReadOnly("Shop"));
    EXPECT_EQ(reg.ReadString("ShopBaseURL"), "https://shop.example/");
}

TEST_F(RegistryTest, AUtf16FileIsRead) {
    const QString text = QStringLiteral("[Software\\Trekora\\Trekora]\r\n\"Name\"=\"\u00c4rger\"\r\n");
    // The UTF-16 little-endian byte order mark, followed by the raw UTF-16 code units of the text.
    QByteArray bytes("\xFF\xFE");
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    writeHive(rkCurrentUser, bytes);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(MainKey));
    EXPECT_EQ(reg.ReadString("Name"), QStringLiteral("\u00c4rger"));
}

TEST_F(RegistryTest, AnEditInPlaceIsSeenAtOnce) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(MainKey, true));
    reg.WriteString("Value", "aaaa");
    ASSERT_EQ(reg.ReadString("Value"), "aaaa");
    // Same size, same inode, likely the same time stamp: only the contents differ.
    QFile f(hiveFile(rkCurrentUser));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray text = f.readAll();
    text.replace("\"aaaa\"", "\"bbbb\"");
    f.seek(0);
    f.write(text);
    f.close();
    // The read sees the new contents, so a cached hive is not trusted on size, inode and time
    // stamp alone.
    EXPECT_EQ(reg.ReadString("Value"), "bbbb");
}

TEST_F(RegistryTest, WritesReplaceTheFileAtomically) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(MainKey, true));
    reg.WriteString("A", "1");
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(hiveFile(rkCurrentUser)).constData(), &before), 0);
    // A newly created user hive gets mode 0600.
    EXPECT_EQ(before.st_mode & 0777, 0600u) << "the user's hive holds credentials";

    reg.WriteString("B", "2");
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(hiveFile(rkCurrentUser)).constData(), &after), 0);
    // A new inode shows the write went to another file that was then renamed over the hive.
    EXPECT_NE(before.st_ino, after.st_ino) << "a new file must be renamed over the hive";
    const QStringList left = QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden);
    // The lock file stays beside the hive; nothing else may be left in the folder.
    EXPECT_EQ(left, (QStringList{".HKCU.reg.lock", "HKCU.reg"})) << "no temporary file may stay behind";

    // An administrator's file mode is kept.
    ASSERT_EQ(::chmod(QFile::encodeName(hiveFile(rkCurrentUser)).constData(), 0644), 0);
    reg.WriteString("C", "3");
    ASSERT_EQ(::stat(QFile::encodeName(hiveFile(rkCurrentUser)).constData(), &after), 0);
    EXPECT_EQ(after.st_mode & 0777, 0644u);
}

// Parent and child each write 40 distinct values to one hive at the same time; 80 names afterwards
// means neither process overwrote the file from an outdated copy.
TEST_F(RegistryTest, ConcurrentProcessesLoseNoWrites) {
    constexpr int Count = 40;
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(MainKey, true));
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TRegistry reg;
        bool ok = reg.OpenKey(MainKey, false);
        // The child ends through _exit with 0 or 1, so the parent learns only whether the open
        // succeeded.
        for (int i = 0; ok && i < Count; ++i)
            reg.WriteInteger(QStringLiteral("Child%1").arg(i), i);
        ::_exit(ok ? 0 : 1);
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(MainKey, false));
    for (int i = 0; i < Count; ++i)
        reg.WriteInteger(QStringLiteral("Parent%1").arg(i), i);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The parent's own registry object sees the child's writes as well.
    EXPECT_EQ(reg.GetValueNames().size(), 2 * Count);
    EXPECT_EQ(reg.ReadInteger("Child39"), 39);
    EXPECT_EQ(reg.ReadInteger("Parent39"), 39);
}

TEST_F(RegistryTest, AHiveThatCannotBeWrittenOpensOnlyReadOnly) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "file modes do not bind root";
    writeHive(rkLocalMachine, "[Software\\Trekora\\Trekora]\n\"A\"=\"1\"\n");
    // An unwritable folder blocks creating any new file beside the hive, while the existing hive
    // stays readable.
    ASSERT_EQ(::chmod(QFile::encodeName(FDir.path()).constData(), 0555), 0);
    TRegistry reg(rkLocalMachine);
    EXPECT_FALSE(reg.OpenKey(MainKey, true));
    EXPECT_TRUE(reg.OpenKeyReadOnly(MainKey));
    EXPECT_EQ(reg.ReadString("A"), "1");
    ::chmod(QFile::encodeName(FDir.path()).constData(), 0755);
}

} // namespace
