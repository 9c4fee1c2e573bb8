/*
 * Tests how TDeviceInfo reads a signed device-info file, how TDeviceController::ValidateDevice
 * accepts or rejects it, and how the signing tool writes keys and signed files. Each test builds
 * its files in a TempFolder with TDeviceKey or DeviceInfoSigner and reads them back. ScopedLocale
 * fixes the locale because the first usage date is parsed in the regional format. ScopedEnv points
 * TREKORA_KEY_DIR at another public key where a test needs one.
 */
#include "QtPrinters.h"
#include "SignedDevice.h"
#include "device/hardware/UDeviceInfo.h"
#include "device/hardware/UHardwareController.h"
#include "foundation/ScopedLocale.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// TDateTime counts days from 30 December 1899, so day(1900, 1, 1) is 2.0.
TDateTime day(int y, int m, int d) {
    return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

TEST(DeviceInfo, ReadsTheSignatureLineAndTheSection) {
    TempFolder folder;
    // The literal is split so that the 'd' is not read as part of the \xBC hex escape.
    auto id = TDeviceKey::identity("MIRT-OUTDOOR-5", QString::fromUtf8("S\xC3\xBC"
                                                                       "d-42"));
    id.FirstUsageDate = "06.05.2019";
    TDeviceKey key;
    const QString path = folder.write("DeviceInfo.txt", key.signedFile(id));

    // The German locale makes "06.05.2019" read as 6 May 2019.
    ScopedLocale locale(QLocale(QLocale::German, QLocale::Germany));
    const TDeviceInfo info(path);
    EXPECT_EQ(info.DeviceInfoFile(), path);
    EXPECT_EQ(info.GetHardwareIdentifier(), "MIRT-OUTDOOR-5");
    EXPECT_EQ(info.GetBootImageString(), "boot-1");
    EXPECT_EQ(info.GetSerialNumber(), QString::fromUtf8("S\xC3\xBC"
                                                        "d-42")); // written in Windows-1252
    EXPECT_EQ(info.GetUUIDString(), "1b4e28ba-2fa1-11d2-883f-0016d3cca427");
    EXPECT_EQ(info.GetFirstUsageDate(), day(2019, 5, 6));
    // The signature holds 128 bytes, and its hex text on the first line takes two characters per
    // byte, 256 in all.
    EXPECT_EQ(info.GetRSASignature().size(), 128);
    EXPECT_EQ(info.GetSignature().size(), 256);
}

// The US locale reads "5/6/2019" as 6 May but rejects the dotted form. Text that does not parse,
// or a missing line, gives 0.
TEST(DeviceInfo, FirstUsageDateFollowsTheRegionalFormat) {
    TempFolder folder;
    const struct {
        QLocale Locale;
        const char* Line;
        TDateTime Date;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "FirstUsageDate=06.05.2019", day(2019, 5, 6)},
        {QLocale(QLocale::English, QLocale::UnitedStates), "FirstUsageDate=5/6/2019", day(2019, 5, 6)},
        {QLocale(QLocale::English, QLocale::UnitedStates), "FirstUsageDate=06.05.2019", 0},
        {QLocale(QLocale::German, QLocale::Germany), "FirstUsageDate=soon", 0},
        {QLocale(QLocale::German, QLocale::Germany), "UUID=x", 0},
    };
    for (const auto& c : cases) {
        ScopedLocale locale(c.Locale);
        // The smallest file that works: a signature line, the section header, then the one line
        // under test.
        const QString path = folder.write("DeviceInfo.txt", QByteArray(";Sig:00\r\n[DeviceInfo]\r\n") + c.Line);
        EXPECT_EQ(TDeviceInfo(path).GetFirstUsageDate(), c.Date) << c.Line;
    }
}

// The ";Sig:" prefix is optional and the text is kept as written. The bytes come from hex pairs,
// so "0aFF1" yields 0x0A 0xFF and drops the odd last digit. Any character that is not hexadecimal
// yields no bytes at all.
TEST(DeviceInfo, SignatureText) {
    TempFolder folder;
    const struct {
        const char* FirstLine;
        QString Text;
        QByteArray Bytes;
    } cases[] = {
        {";Sig:0aFF1", "0aFF1", QByteArray("\x0A\xFF", 2)},
        {"0102", "0102", QByteArray("\x01\x02", 2)},
        {";Sig:01ZZ", "01ZZ", QByteArray()},
        {"", "", QByteArray()},
    };
    for (const auto& c : cases) {
        const QString path = folder.write("DeviceInfo.txt", QByteArray(c.FirstLine) + "\r\n[DeviceInfo]\r\n");
        const TDeviceInfo info(path);
        EXPECT_EQ(info.GetSignature(), c.Text) << c.FirstLine;
        EXPECT_EQ(info.GetRSASignature(), c.Bytes) << c.FirstLine;
    }
}

TEST(DeviceInfo, MissingFileRaises) {
    TempFolder folder;
    try {
        TDeviceInfo info(folder.file("DeviceInfo.txt"));
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        // The message names only the file, not its folder.
        EXPECT_STREQ(e.what(), "[TDeviceInfo.Create] file DeviceInfo.txt not found");
    }
}

TEST(DeviceSignature, OnlyAnUntouchedSignedFileValidates) {
    TempFolder folder;
    TDeviceKey key;
    const QByteArray good = key.signedFile(TDeviceKey::identity("MIRT-1"));
    // The first line is 5 + 256 = 261 characters long. Its CR therefore sits at index 261, which
    // the assertion ties to SignedFrom - 1.
    ASSERT_EQ(good.indexOf("\r\n"), TDeviceController::SignedFrom - 1);

    QByteArray tampered = good;
    // Turns the "1" of "MIRT-1" into "2", inside the signed range.
    tampered[tampered.indexOf("MIRT-1") + 5] = '2';
    QByteArray badHex = good;
    // Index 10 lies inside the hex text, just past the five-character prefix.
    badHex[10] = 'Z';
    QByteArray lowerHex = good; // the signature text itself lies outside the signed range
    lowerHex = lowerHex.left(5) + lowerHex.mid(5, 256).toLower() + lowerHex.mid(261);
    const QByteArray otherKey =
        DeviceInfoSigner::SignedFile(DeviceInfoSigner::SectionText(TDeviceKey::identity("X")), TCryptoApiKey(1024));
    // A valid signature over no data at all: nothing of the file would be vouched for.
    const QByteArray nothingSigned = ";Sig:" + key.key().SignMd5({}).toHex() + "\r";

    const struct {
        const char* Name;
        QByteArray Bytes;
        bool Valid;
    } cases[] = {
        {"signed", good, true},
        {"signed, hex in lower case", lowerHex, true},
        {"changed after byte 262", tampered, false},
        {"extended after signing", good + "Extra=1\r\n", false},
        {"signature not hexadecimal", badHex, false},
        {"signed by another key", otherKey, false},
        {"shorter than 262 bytes", good.left(200), false},
        {"ends where the signed range starts", nothingSigned, false},
        {"empty", QByteArray(), false},
    };
    for (const auto& c : cases) {
        // Every case overwrites the same file.
        const QString path = folder.write("DeviceInfo.txt", c.Bytes);
        EXPECT_EQ(TDeviceController::ValidateDevice(path), c.Valid) << c.Name;
    }
    // A missing file gives false rather than throwing.
    EXPECT_FALSE(TDeviceController::ValidateDevice(folder.file("missing/DeviceInfo.txt")));
}

TEST(DeviceSignature, KeyFileForms) {
    TempFolder folder;
    TDeviceKey plain;
    const QString path = folder.write("DeviceInfo.txt", plain.signedFile(TDeviceKey::identity("MIRT-1")));
    // The plain public key file is 148 bytes, and the one with a header is 160. Both are accepted.
    ASSERT_EQ(QFile(plain.keyFile()).size(), 148);
    EXPECT_TRUE(TDeviceController::ValidateDevice(path));
    {
        TDeviceKey withHeader(true);
        ASSERT_EQ(QFile(withHeader.keyFile()).size(), 160);
        EXPECT_TRUE(TDeviceController::ValidateDevice(path));
        // Any other size is taken whole, so a header in front of it spoils the key.
        folder.write("key/" + QString(DeviceInfoSigner::PublicKeyFileName),
                     QByteArray(4, '\0') + CryptoApiTestKey::shared(1024).publicKeyBlob());
        ScopedEnv env("TREKORA_KEY_DIR", folder.file("key"));
        EXPECT_FALSE(TDeviceController::ValidateDevice(path));
    }
    // Without the key file, even the untouched signed file no longer validates.
    QFile::remove(plain.keyFile());
    EXPECT_FALSE(TDeviceController::ValidateDevice(path));
}

TEST(SigningTool, KeyPairFilesSignDevicesTheProgramAccepts) {
    TempFolder folder;
    const TCryptoApiKey made(DeviceInfoSigner::KeyBits);
    ASSERT_TRUE(DeviceInfoSigner::WriteKeyPair(made, folder.file("private.pem"),
                                               folder.file(DeviceInfoSigner::PublicKeyFileName)));
    // The private key file must not be readable by the group or by others.
    EXPECT_EQ(QFile(folder.file("private.pem")).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    EXPECT_EQ(QFile(folder.file(DeviceInfoSigner::PublicKeyFileName)).size(), 148);

    const TCryptoApiKey reloaded = TCryptoApiKey::FromPrivateKeyPem(folder.read("private.pem"));
    ASSERT_TRUE(
        DeviceInfoSigner::WriteSignedFile(folder.file("DeviceInfo.txt"), TDeviceKey::identity("MIRT-9"), reloaded));
    ScopedEnv env("TREKORA_KEY_DIR", folder.path());
    EXPECT_TRUE(TDeviceController::ValidateDevice(folder.file("DeviceInfo.txt")));

    // SignedFile rejects a 2048-bit key with invalid_argument.
    EXPECT_THROW((void)DeviceInfoSigner::SignedFile("[DeviceInfo]\r\n", CryptoApiTestKey::shared(2048).key()),
                 std::invalid_argument);
    EXPECT_THROW((void)TCryptoApiKey::FromPrivateKeyPem("not a key"), std::runtime_error);
}

} // namespace
