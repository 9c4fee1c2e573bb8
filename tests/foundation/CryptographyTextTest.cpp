/*
 * Round-trips texts through EncryptW and DecryptW and checks the byte layout, a 16-byte random
 * seed, two bytes per UTF-16 unit and a 16-byte MAC, in one Base64 line. Damaged, foreign,
 * truncated or wrongly keyed inputs must raise ECryptography with "Invalid data". Other tests
 * cover the process-wide default password, UrlIsEncrypted and the hex helpers.
 * DefaultPasswordGuard saves the default password on construction and sets it back on destruction,
 * so a test that replaces it leaves the later tests unaffected.
 */
#include "foundation/UCryptography.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Undoes the Base64 layer only, so tests can look at the raw seed, ciphertext and MAC bytes.
QByteArray decoded(const QString& encrypted) {
    return QByteArray::fromBase64(encrypted.toLatin1());
}

// Returns the exception text, or "no exception" when decryption succeeds, so a failing EXPECT_EQ
// shows which of the two happened.
QString expectInvalid(const QString& text, const QString& password) {
    try {
        TCryptography::DecryptW(text, password);
    } catch (const ECryptography& e) {
        return QString::fromLatin1(e.what());
    }
    return QStringLiteral("no exception");
}

// Restores the process-wide default password after a test changes it.
class DefaultPasswordGuard {
public:
    // Reads the current default before the test body changes it.
    DefaultPasswordGuard() : FSaved(TCryptography::DefaultPassword()) {}
    // Runs even when an assertion ends the test early, so the shared default never leaks into
    // other tests.
    ~DefaultPasswordGuard() { TCryptography::SetDefaultPassword(FSaved); }

private:
    QString FSaved;
};

} // namespace

TEST(CryptographyText, RoundTripsTextsWithTheLayoutOfSeedCiphertextAndMac) {
    // The cases cover empty, one character, non-Latin text, a character outside the BMP that Qt
    // stores as two QChars, and a long text.
    const QString texts[] = {QString(), QStringLiteral("a"), QStringLiteral("proxy-user"),
                             QString::fromUtf8("Grüße, 東京 \U0001F600"), QString(1000, QChar('x'))};
    for (const QString& text : texts) {
        const QString encrypted = TCryptography::EncryptW(text, QStringLiteral("secret"));
        EXPECT_FALSE(encrypted.contains('\n'));
        // Size is seed plus two bytes per QChar plus MAC: "a" gives 16 + 2 + 16 = 34 bytes, and
        // the emoji alone adds 4 because it is a surrogate pair.
        EXPECT_EQ(decoded(encrypted).size(), 16 + 2 * text.size() + 16) << text.toStdString();
        EXPECT_EQ(TCryptography::DecryptW(encrypted, QStringLiteral("secret")), text);
    }
}

// Stored registry values and signed files must stay readable across releases.
TEST(CryptographyText, DecryptsAValueStoredByAnEarlierBuild) {
    const QString stored =
        QStringLiteral("jYfZtmTbNNn7huEbyuYHc0e6+iXpO3fkwifSwTZnyhZeroBdZKZ5M33Fq5cBX03LojPuqBa0+kqtH/gYTud8DOHp");
    EXPECT_EQ(TCryptography::DecryptW(stored, QStringLiteral("{6B2E9F40-3A7C-4D15-B8E2-91C05F7A3D68}")),
              QStringLiteral("stored-proxy-user"));
}

TEST(CryptographyText, EmptyTextIsSeedAndMacOnly) {
    const QString encrypted = TCryptography::EncryptW(QString(), QStringLiteral("pw"));
    // 32 bytes form 11 Base64 groups of 4 characters, the last one padded, which makes 44
    // characters.
    EXPECT_EQ(encrypted.size(), 44); // Base64 of 32 bytes
    EXPECT_EQ(TCryptography::DecryptW(encrypted, QStringLiteral("pw")), QString());
}

TEST(CryptographyText, SameTextTwiceGivesDifferentResultsThatBothDecrypt) {
    const QString first = TCryptography::EncryptW(QStringLiteral("shop-password"), QStringLiteral("pw"));
    const QString second = TCryptography::EncryptW(QStringLiteral("shop-password"), QStringLiteral("pw"));
    EXPECT_NE(first, second);
    // The first 16 bytes are the seed; differing seeds are why the same text and password give
    // different outputs.
    EXPECT_NE(decoded(first).left(16), decoded(second).left(16));
    EXPECT_EQ(TCryptography::DecryptW(first, QStringLiteral("pw")), QStringLiteral("shop-password"));
    EXPECT_EQ(TCryptography::DecryptW(second, QStringLiteral("pw")), QStringLiteral("shop-password"));
}

TEST(CryptographyText, DamagedOrForeignTextsAreInvalidData) {
    const QString good = TCryptography::EncryptW(QStringLiteral("user"), QStringLiteral("pw"));
    const QByteArray bytes = decoded(good);
    auto flipped = [&](int index) {
        QByteArray copy = bytes;
        // Flipping only the lowest bit is the smallest possible change, so any accepted result
        // would mean that byte goes unchecked.
        copy[index] = char(copy[index] ^ 0x01);
        return QString::fromLatin1(copy.toBase64());
    };
    const struct {
        const char* name;
        QString text;
        QString password;
    } cases[] = {
        {"other password", good, QStringLiteral("Pw")},
        {"empty password", good, QString()},
        {"seed changed", flipped(0), QStringLiteral("pw")},
        {"ciphertext changed", flipped(17), QStringLiteral("pw")},
        {"mac changed", flipped(int(bytes.size()) - 1), QStringLiteral("pw")},
        {"truncated", QString::fromLatin1(bytes.left(bytes.size() - 2).toBase64()), QStringLiteral("pw")},
        {"odd ciphertext", QString::fromLatin1((bytes + QByteArray(1, 'x')).toBase64()), QStringLiteral("pw")},
        {"shorter than seed and mac", QString::fromLatin1(QByteArray(31, 'a').toBase64()), QStringLiteral("pw")},
        {"empty", QString(), QStringLiteral("pw")},
        {"not Base64", QStringLiteral("this is not base64 at all!!"), QStringLiteral("pw")},
        {"Base64 with a line break", good.left(20) + "\r\n" + good.mid(20), QStringLiteral("pw")},
        {"non-Latin character", good.left(20) + QChar(0x4E2D) + good.mid(21), QStringLiteral("pw")},
    };
    // Every case must fail the same way, so callers cannot tell a wrong password from damaged
    // data.
    for (const auto& c : cases)
        EXPECT_EQ(expectInvalid(c.text, c.password), QStringLiteral("Invalid data")) << c.name;
}

TEST(CryptographyText, DefaultPasswordIsABracedGuidThatTheSettingsCanReplace) {
    const DefaultPasswordGuard guard;
    const QString builtIn = TCryptography::DefaultPassword();
    // 38 characters is a braced GUID: 32 hex digits, 4 hyphens and 2 braces.
    EXPECT_EQ(builtIn.size(), 38);
    EXPECT_TRUE(builtIn.startsWith('{') && builtIn.endsWith('}'));

    // The one-argument overloads use whatever default password is current at the time of the call.
    const QString withBuiltIn = TCryptography::EncryptW(QStringLiteral("login"));
    EXPECT_EQ(TCryptography::DecryptW(withBuiltIn, builtIn), QStringLiteral("login"));

    // From here DecryptW(text) with no password stops accepting text made with the built-in
    // password, and the reverse is checked too.
    TCryptography::SetDefaultPassword(QStringLiteral("{00000000-1111-2222-3333-444444444444}"));
    EXPECT_EQ(expectInvalid(withBuiltIn, TCryptography::DefaultPassword()), QStringLiteral("Invalid data"));
    EXPECT_THROW(TCryptography::DecryptW(withBuiltIn), ECryptography);
    const QString withSetting = TCryptography::EncryptW(QStringLiteral("login"));
    EXPECT_EQ(TCryptography::DecryptW(withSetting), QStringLiteral("login"));
    EXPECT_THROW(TCryptography::DecryptW(withSetting, builtIn), ECryptography);
}

// Four threads each decrypt 50 times with the shared default password; each thread writes only its
// own slot of matches, so the count needs no lock.
TEST(CryptographyText, DecryptsConcurrentlyWithTheDefaultPassword) {
    const QString encrypted = TCryptography::EncryptW(QStringLiteral("threaded"));
    std::vector<std::thread> threads;
    std::vector<int> matches(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                matches[t] += TCryptography::DecryptW(encrypted) == QStringLiteral("threaded");
        });
    for (auto& thread : threads)
        thread.join();
    // All 200 decryptions must give the text, so concurrent reads of the default never return a
    // wrong result.
    EXPECT_EQ(matches, std::vector<int>(4, 50));
}

TEST(CryptographyText, UrlIsEncrypted) {
    // An empty string counts as not encrypted rather than raising.
    EXPECT_FALSE(TCryptography::UrlIsEncrypted(QString()));
    // Plain addresses are recognised without decrypting (which would raise for them).
    EXPECT_FALSE(TCryptography::UrlIsEncrypted(QStringLiteral("HTTPS://maps.example.com/a.zip")));
    EXPECT_FALSE(TCryptography::UrlIsEncrypted(QStringLiteral("http://maps.example.com/a.zip")));
    EXPECT_TRUE(TCryptography::UrlIsEncrypted(TCryptography::EncryptW(QStringLiteral("HttpS://x.example/b.zip"))));
    EXPECT_TRUE(TCryptography::UrlIsEncrypted(TCryptography::EncryptW(QStringLiteral("http://x.example/"))));
    // A decrypted text that does not start with http or https is not taken as an encrypted
    // address.
    EXPECT_FALSE(TCryptography::UrlIsEncrypted(TCryptography::EncryptW(QStringLiteral("ftp://x.example/"))));
    // Text that is neither a plain http(s) address nor valid ciphertext is decrypted anyway and
    // raises.
    EXPECT_THROW(TCryptography::UrlIsEncrypted(QStringLiteral("www.example.com/a.zip")), ECryptography);
    EXPECT_THROW(TCryptography::UrlIsEncrypted(TCryptography::EncryptW(QStringLiteral("http://x"), "other")),
                 ECryptography);
}

TEST(CryptographyHex, ConvertsBothWays) {
    // Output uses uppercase digits, two per byte.
    EXPECT_EQ(BytesToHex(QByteArray::fromHex("00ff10ab")), QStringLiteral("00FF10AB"));
    EXPECT_EQ(BytesToHex(QByteArray()), QString());
    EXPECT_EQ(HexToBytes(QStringLiteral("00FF10ab")), QByteArray::fromHex("00ff10ab"));
    // An odd number of digits drops the last one: "ABC" gives the single byte 0xAB.
    EXPECT_EQ(HexToBytes(QStringLiteral("ABC")), QByteArray::fromHex("ab")); // odd last digit ignored
    EXPECT_EQ(HexToBytes(QString()), QByteArray());
    EXPECT_THROW(HexToBytes(QStringLiteral("0G")), EHexConversion);
    // A space is not a hex digit either, so no separators are accepted.
    EXPECT_THROW(HexToBytes(QStringLiteral("12 4")), EHexConversion);
}
