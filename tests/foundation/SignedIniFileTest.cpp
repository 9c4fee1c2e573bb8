/*
 * Tests the plain and the signed ini file classes on files in temporary folders, comparing the
 * exact bytes written with the expected text. The plain file writes UTF-8 with a byte order mark
 * and CRLF line ends, matches section and key names without regard to case, and edits a file in
 * place without losing its other lines. The signed file keeps a signature comment as its first
 * line: reads skip it, writes leave it stale, and only UpdateSignature renews it. VerifySignature
 * takes a size limit, here always AnySize.
 */
#include "foundation/USignedFile.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
// The UTF-8 byte order mark that starts every file the class writes.
const QByteArray Bom("\xEF\xBB\xBF");
// Larger than any file here.
constexpr qint64 AnySize = 1024 * 1024;
} // namespace

TEST(IniFile, WritesCreateUtf8FileWithBomAndCrLfAndReadBackCaseInsensitively) {
    const TempFolder dir;
    TIniFile ini(dir.file("breaking.ini"));
    ini.WriteBool("Software", "SW_1", true);
    ini.WriteString("TMapItem", "Karte_Köln", "1");
    // The lower-case names find the existing [Software] section, so sw_2 joins it under the
    // spelling it was written with.
    ini.WriteInteger("software", "sw_2", -7);

    // The ö is written as its two UTF-8 bytes.
    EXPECT_EQ(dir.read("breaking.ini"),
              Bom + "[Software]\r\nSW_1=1\r\nsw_2=-7\r\n[TMapItem]\r\nKarte_K\xC3\xB6ln=1\r\n");
    EXPECT_TRUE(ini.ReadBool("SOFTWARE", "sw_1", false));
    EXPECT_EQ(ini.ReadInteger("Software", "SW_2", 0), -7);
    EXPECT_EQ(ini.ReadString("tmapitem", "KARTE_KÖLN", "x"), "1");
    EXPECT_EQ(ini.ReadSections(), QStringList({"Software", "TMapItem"}));
    EXPECT_EQ(ini.ReadSection("software"), QStringList({"SW_1", "sw_2"}));
}

TEST(IniFile, EditsKeepLineOrderCommentsAndForeignLines) {
    const TempFolder dir;
    // Lines end in LF here, and the class writes every one of them back with CRLF.
    dir.write("a.ini", "; header comment\n[One]\nA = 1\n; inside\nnot a key line\n\n[Two]\nB=2\n[one]\nA=shadowed\n");
    TIniFile ini(dir.file("a.ini"));

    EXPECT_EQ(ini.ReadString("One", "a", ""), "1") << "names and values are trimmed";
    EXPECT_EQ(ini.ReadSection("ONE"), QStringList({"A"})) << "the first section of a name counts";
    ini.WriteString("One", "C", "3");
    // The existing "A = 1" line is replaced in its place and takes the new key spelling, without
    // the spaces.
    ini.WriteString("one", "a", "10");
    ini.WriteString("Three", "D", "4");
    ini.DeleteKey("Two", "b");

    // C goes after the last non-blank line of [One], before its blank line. The deleted key takes
    // only its own line, and the new section is appended at the end.
    EXPECT_EQ(dir.read("a.ini"), Bom + "; header comment\r\n[One]\r\na=10\r\n; inside\r\nnot a key line\r\nC=3\r\n\r\n"
                                       "[Two]\r\n[one]\r\nA=shadowed\r\n[Three]\r\nD=4\r\n");
    // The section goes with its comment lines, foreign lines and trailing blank line, up to the
    // next header. The header comment before it stays.
    ini.EraseSection("ONE");
    EXPECT_EQ(dir.read("a.ini"), Bom + "; header comment\r\n[Two]\r\n[one]\r\nA=shadowed\r\n[Three]\r\nD=4\r\n")
        << "only the first section of the name goes";
    EXPECT_FALSE(ini.ValueExists("Two", "B"));
    EXPECT_TRUE(ini.SectionExists("two"));
}

TEST(IniFile, ReadsNumbersAndBooleansWithDefaults) {
    const TempFolder dir;
    // Covers surrounding spaces, the 0x and $ hex prefixes, a sign, plain text and an empty value.
    dir.write("n.ini", "[N]\ndec= 42 \nhex=0x1F\ndollar=$10\nneg=-3\nword=true\nempty=\nzero=0\n");
    const TIniFile ini(dir.file("n.ini"));
    const struct {
        const char* key;
        int expected;
    } cases[] = {{"dec", 42}, {"hex", 31}, {"dollar", 16}, {"neg", -3}, {"word", 99}, {"empty", 99}, {"missing", 99}};
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadInteger("N", c.key, 99), c.expected) << c.key;
    // ReadBool takes any non-zero number as true and zero as false. Anything that is not a number
    // gives the default.
    EXPECT_FALSE(ini.ReadBool("N", "zero", true));
    EXPECT_TRUE(ini.ReadBool("N", "neg", false));
    EXPECT_TRUE(ini.ReadBool("N", "word", true)) << "not a number: the default";
    EXPECT_FALSE(ini.ReadBool("N", "word", false));
}

TEST(IniFile, RefusesNamesAndValuesTheLineFormatCannotHold) {
    const TempFolder dir;
    const QByteArray before = "[S]\r\nK=1\r\n";
    dir.write("s.ini", before);
    TIniFile ini(dir.file("s.ini"));
    // Each case would break the line format. A value with CR LF could inject a section, '=' in a
    // key or ']' in a section would split the line, and a newline would start a new one. An empty
    // section or a blank key has no name, and a leading ';' would turn the line into a comment.
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {{"S", "K", "1\r\n[Software]\r\nX=1"},
                 {"S", "a=b", "1"},
                 {"S]x", "K", "1"},
                 {"S", "\nK", "1"},
                 {"", "K", "1"},
                 {"S", " ", "1"},
                 {"S", ";K", "1"}};
    for (const auto& c : cases)
        EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), EIniFileException) << c.key << c.value;
    // The file is byte for byte unchanged, so each write is refused before anything reaches the
    // disk.
    EXPECT_EQ(dir.read("s.ini"), before);
}

TEST(IniFile, MissingFileReadsEmptyAndUnwritableFolderRaises) {
    const TempFolder dir;
    // The folder "none" does not exist.
    TIniFile ini(dir.file("none/x.ini"));
    EXPECT_EQ(ini.ReadString("S", "K", "def"), "def");
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    EXPECT_FALSE(ini.SectionExists("S"));
    // The write does not create the missing folder; it raises instead.
    EXPECT_THROW(ini.WriteBool("S", "K", true), EIniFileException);
}

TEST(SignedIniFile, SignatureLineIsIgnoredAndWritesLeaveItStaleUntilUpdateSignature) {
    const TempFolder dir;
    TSignedIniFile ini(dir.file("breaking.ini"));
    EXPECT_FALSE(ini.VerifySignature(AnySize)) << "missing file";
    EXPECT_FALSE(ini.UpdateSignature()) << "nothing to sign";

    ini.WriteBool("Software", "SW_100", true);
    EXPECT_FALSE(ini.VerifySignature(AnySize)) << "an unsigned file never verifies";
    ASSERT_TRUE(ini.UpdateSignature());
    EXPECT_TRUE(ini.VerifySignature(AnySize));
    // The signature line sits right after the BOM. Because it starts with ';', the reads below
    // skip it as a comment.
    EXPECT_TRUE(dir.read("breaking.ini").startsWith(Bom + ";Sig:"));
    EXPECT_EQ(ini.ReadSections(), QStringList({"Software"}));
    EXPECT_TRUE(ini.ReadBool("Software", "SW_100", false));

    ini.WriteBool("Software", "SW_100", true);
    EXPECT_TRUE(ini.VerifySignature(AnySize)) << "writing the same value changes nothing";

    ini.WriteBool("History", "SW_200", true);
    EXPECT_FALSE(ini.VerifySignature(AnySize)) << "writes do not re-sign";
    const QByteArray stale = dir.read("breaking.ini");
    EXPECT_TRUE(stale.startsWith(Bom + ";Sig:")) << "the old signature line stays first";
    EXPECT_TRUE(stale.endsWith("[Software]\r\nSW_100=1\r\n[History]\r\nSW_200=1\r\n"));

    ASSERT_TRUE(ini.UpdateSignature());
    EXPECT_TRUE(ini.VerifySignature(AnySize));
    EXPECT_EQ(ini.ReadSection("History"), QStringList({"SW_200"}));
}

TEST(SignedIniFile, TamperingOutsideTheIniOperationsIsDetected) {
    const TempFolder dir;
    TSignedIniFile ini(dir.file("breaking.ini"));
    ini.WriteBool("TMapItem", "MAP_A", true);
    ASSERT_TRUE(ini.UpdateSignature());
    const QByteArray good = dir.read("breaking.ini");

    // Both edits keep the signature line: one alters a value and the other adds a key.
    QByteArray tampered = good;
    tampered.replace("MAP_A=1", "MAP_A=0");
    dir.write("breaking.ini", tampered);
    EXPECT_FALSE(ini.VerifySignature(AnySize));

    tampered = good;
    tampered.replace("[TMapItem]\r\n", "[TMapItem]\r\nMAP_B=1\r\n");
    dir.write("breaking.ini", tampered);
    EXPECT_FALSE(ini.VerifySignature(AnySize));

    // Writing back the signed bytes verifies again, so the check reads the file as it is now.
    dir.write("breaking.ini", good);
    EXPECT_TRUE(ini.VerifySignature(AnySize));
}
