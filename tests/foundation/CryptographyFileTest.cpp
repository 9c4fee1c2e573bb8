/*
 * Tests signing files and texts with TCryptography. Signing reads input in the encoding its
 * byte-order mark names and writes UTF-8 with a BOM, a ";Sig:" first line and CRLF line ends. The
 * signature line holds an encrypted upper-case hex MD5 of the content after that line, and
 * VerifyFileSignature and VerifyTextSignature check it. Local helpers split signed bytes at the
 * first CRLF into signature line and content. Cases cover re-signing, empty content, damaged or
 * unsigned files, a size limit and file errors.
 */
#include "foundation/UCryptography.h"
#include "foundation/UIniFile.h"
#include "platform/WinErrors.h"
#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QFile>
#include <gtest/gtest.h>

namespace {

const QByteArray Bom("\xEF\xBB\xBF");
// Larger than any file here: the size limit plays no part unless a test says so.
constexpr qint64 AnySize = 1024 * 1024;

// Takes the text between the three BOM bytes and the first CRLF, e.g. ";Sig:abc" from BOM +
// ";Sig:abc\r\n[A]\r\n".
QByteArray signatureLineOf(const QByteArray& signedBytes) {
    const qsizetype end = signedBytes.indexOf("\r\n");
    return signedBytes.mid(Bom.size(), end - Bom.size());
}

// Everything after the first CRLF, i.e. the signed content without the signature line.
QByteArray contentOf(const QByteArray& signedBytes) {
    return signedBytes.mid(signedBytes.indexOf("\r\n") + 2);
}

// Writes a byte-order mark and then each QChar code unit in the chosen order: 'K' (0x004B) gives
// 4B 00 little-endian and 00 4B big-endian.
QByteArray utf16(const QString& text, bool littleEndian) {
    QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : text) {
        const char low = char(c.unicode() & 0xFF), high = char(c.unicode() >> 8);
        bytes += littleEndian ? QByteArray{&low, 1} + QByteArray{&high, 1} : QByteArray{&high, 1} + QByteArray{&low, 1};
    }
    return bytes;
}

} // namespace

TEST(CryptographyFile, SignedFileIsUtf8WithBomSignatureLineAndCrLfLines) {
    const TempFolder dir;
    // Mixed LF and CRLF and no final line break, to show that output normalises both.
    const QString input = dir.write("in.ini", "[Breaking]\nVersion=3\r\nName=Stra\xC3\x9F"
                                              "e");
    ASSERT_EQ(TCryptography::SignFile(input, dir.file("out.ini")), 0);
    // A separate output path leaves the input bytes untouched.
    EXPECT_EQ(dir.read("in.ini"), QByteArray("[Breaking]\nVersion=3\r\nName=Stra\xC3\x9F"
                                             "e"));

    const QByteArray signedBytes = dir.read("out.ini");
    EXPECT_TRUE(signedBytes.startsWith(Bom + ";Sig:"));
    const QByteArray content = contentOf(signedBytes);
    EXPECT_EQ(content, QByteArray("[Breaking]\r\nVersion=3\r\nName=Stra\xC3\x9F"
                                  "e\r\n"));
    // mid(5) drops ";Sig:"; the decrypted text must equal the upper-case hex MD5 of exactly the
    // content bytes.
    const QString digest = TCryptography::DecryptW(QString::fromLatin1(signatureLineOf(signedBytes).mid(5)));
    EXPECT_EQ(digest,
              QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex().toUpper()));
    EXPECT_TRUE(TCryptography::VerifyFileSignature(dir.file("out.ini"), AnySize));
}

TEST(CryptographyFile, InputEncodingFollowsItsByteOrderMark) {
    const TempFolder dir;
    // Non-Latin characters make the UTF-16 inputs differ from UTF-8 byte for byte.
    const QString text = QString::fromUtf8("Ort=Köln\r\nZiel=東京\r\n");
    const struct {
        const char* name;
        QByteArray bytes;
    } inputs[] = {
        {"UTF-8 with BOM", Bom + text.toUtf8()},
        {"UTF-8 without BOM", text.toUtf8()},
        {"UTF-16LE", utf16(text, true)},
        {"UTF-16BE", utf16(text, false)},
    };
    for (const auto& input : inputs) {
        const QString path = dir.write("in.txt", input.bytes);
        // An empty output path signs the input file in place, which is why in.txt is read back.
        ASSERT_EQ(TCryptography::SignFile(path, QString()), 0) << input.name;
        const QByteArray signedBytes = dir.read("in.txt");
        // Whatever the input encoding, the content is written as the same UTF-8.
        EXPECT_EQ(contentOf(signedBytes), text.toUtf8()) << input.name;
        EXPECT_TRUE(TCryptography::VerifyFileSignature(path, AnySize)) << input.name;
    }
}

// A text whose last line is cut off inside a character and has no line break after it: the
// signature covers the text the INI reader reads from it (the broken character as U+FFFD), so the
// signed file reads as the text did, and verifies.
TEST(CryptographyFile, ASignatureCoversTheTextTheReaderReadsAlsoWhenItEndsInABrokenCharacter) {
    const struct {
        const char* Name;
        QByteArray Text;
    } texts[] = {
        {"two of three bytes", "[Breaking]\r\nZiel=\xE6\x9D"},
        {"one of two bytes", "[Breaking]\r\nZiel=Stra\xC3"},
        {"one of four bytes, with a byte-order mark", Bom + "[Breaking]\r\nZiel=\xF0"},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.Name);
        QByteArray signedText;
        ASSERT_EQ(TCryptography::SignText(t.Text, signedText), 0);
        // The INI reader turns the cut-off character into U+FFFD; the signed text must read the
        // same value and still verify.
        const QString read = TIniFile::FromBytes(t.Text).ReadString("Breaking", "Ziel", "missing");
        ASSERT_TRUE(read.endsWith(QChar(QChar::ReplacementCharacter)));
        EXPECT_EQ(TIniFile::FromBytes(signedText).ReadString("Breaking", "Ziel", "missing"), read);
        EXPECT_TRUE(TCryptography::VerifyTextSignature(signedText));
    }
}

TEST(CryptographyFile, ResigningReplacesTheSignatureLine) {
    const TempFolder dir;
    const QString path = dir.write("breaking.ini", "[A]\r\nx=1\r\n");
    ASSERT_EQ(TCryptography::SignFile(path, QString()), 0);
    const QByteArray once = dir.read("breaking.ini");
    ASSERT_EQ(TCryptography::SignFile(path, QString()), 0);
    const QByteArray twice = dir.read("breaking.ini");
    // The old signature line is replaced, not kept as content under a new one.
    EXPECT_EQ(twice.count(";Sig:"), 1);
    // Identical content gives a different signature line each time, so comparing lines cannot show
    // whether content changed.
    EXPECT_NE(signatureLineOf(once), signatureLineOf(twice)); // a fresh encryption
    EXPECT_EQ(contentOf(twice), QByteArray("[A]\r\nx=1\r\n"));
    EXPECT_TRUE(TCryptography::VerifyFileSignature(path, AnySize));
}

TEST(CryptographyFile, SignatureLineAloneSignsNoContent) {
    const TempFolder dir;
    const QString fromEmpty = dir.write("empty.ini", QByteArray());
    // Both inputs sign to exactly one CRLF-ended line: an input ";Sig:" line is not carried over
    // as content.
    const QString fromSignatureOnly = dir.write("sig-only.ini", ";Sig:old\r\n");
    for (const QString& path : {fromEmpty, fromSignatureOnly}) {
        ASSERT_EQ(TCryptography::SignFile(path, QString()), 0);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.endsWith("\r\n") && bytes.count("\r\n") == 1);
        EXPECT_TRUE(TCryptography::VerifyFileSignature(path, AnySize));
    }
}

TEST(CryptographyFile, ChangedOrUnsignedOrDamagedFilesDoNotVerify) {
    const TempFolder dir;
    const QString path = dir.write("signed.ini", "[A]\r\nx=1\r\n");
    ASSERT_EQ(TCryptography::SignFile(path, QString()), 0);
    const QByteArray good = dir.read("signed.ini");
    const QByteArray line = signatureLineOf(good);
    // The signature line's CRLF and all content after it, for rebuilding files with a substitute
    // signature.
    const QByteArray lineEnd = good.mid(Bom.size() + line.size());
    // A well-formed 32-digit hex digest encrypted with the explicit password "x", which the check
    // must not accept.
    const QString wrongPassword = TCryptography::EncryptW(BytesToHex(QByteArray(16, '\x11')), QStringLiteral("x"));
    // Decrypts to 32 characters starting with "ZZ", so it is not hex.
    const QString notHex = TCryptography::EncryptW(QStringLiteral("ZZ") + QString(30, '0'));

    QByteArray oneByteChanged = good;
    // size - 3 is the "1" before the final CRLF of "x=1\r\n", so the value becomes 2.
    oneByteChanged[oneByteChanged.size() - 3] = '2';
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"one content byte changed", oneByteChanged},
        {"content line added", good + "y=2\r\n"},
        {"first line is not a signature", "[A]\r\nx=1\r\n"},
        {"empty file", QByteArray()},
        {"signature line without its line break", Bom + line},
        {"signature line ended by LF only", Bom + line + "\n" + contentOf(good)},
        {"signature is not Base64", Bom + ";Sig:%%%%\r\n" + contentOf(good)},
        {"signature is empty", Bom + ";Sig:\r\n" + contentOf(good)},
        {"signature of another password", Bom + ";Sig:" + wrongPassword.toLatin1() + lineEnd},
        {"signature decrypts to non-hex", Bom + ";Sig:" + notHex.toLatin1() + lineEnd},
    };
    for (const auto& c : cases) {
        const QString damaged = dir.write("damaged.ini", c.bytes);
        bool verified = true;
        // A damaged file must answer false rather than throw.
        EXPECT_NO_THROW(verified = TCryptography::VerifyFileSignature(damaged, AnySize)) << c.name;
        EXPECT_FALSE(verified) << c.name;
    }
    EXPECT_FALSE(TCryptography::VerifyFileSignature(dir.file("missing.ini"), AnySize));
    // Neither a missing file nor a folder path verifies.
    EXPECT_FALSE(TCryptography::VerifyFileSignature(dir.path(), AnySize));
}

TEST(CryptographyFile, AFileOverItsLimitDoesNotVerify) {
    const TempFolder dir;
    const QString path = dir.write("signed.ini", "[A]\r\nx=1\r\n");
    ASSERT_EQ(TCryptography::SignFile(path, QString()), 0);
    const qint64 size = QFile(path).size();
    // The limit is inclusive: a file of exactly the limit verifies, and one byte more than the
    // limit does not.
    EXPECT_TRUE(TCryptography::VerifyFileSignature(path, size));
    EXPECT_FALSE(TCryptography::VerifyFileSignature(path, size - 1));
}

TEST(CryptographyFile, SignFileReportsFileErrorsAndLeavesFilesAlone) {
    const TempFolder dir;
    // A missing input reports FileNotFound, and no output file is created.
    EXPECT_EQ(TCryptography::SignFile(dir.file("missing.ini"), dir.file("out.ini")), WinError::FileNotFound);
    EXPECT_FALSE(QFile::exists(dir.file("out.ini")));
    const QString input = dir.write("in.ini", "[A]\r\n");
    // A missing output folder reports PathNotFound, and the input keeps its bytes.
    EXPECT_EQ(TCryptography::SignFile(input, dir.file("no/such/folder/out.ini")), WinError::PathNotFound);
    EXPECT_EQ(dir.read("in.ini"), QByteArray("[A]\r\n"));
}
