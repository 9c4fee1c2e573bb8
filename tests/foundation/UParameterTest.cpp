/*
 * Tests the settings singleton TFCParameter against registry hives stored as text files. It covers
 * the defaults from empty hives, how machine and user hive values combine on load, what a save
 * writes, how credentials are kept encrypted, and that only one instance ever exists. The fixture
 * points the registry folder and HOME at fresh temporary folders, writes the hive texts, and
 * rebuilds the singleton on them with load(). TearDown drops the singleton and restores the
 * cryptography default password, which a machine hive may change.
 */
#include "foundation/UParameter.h"
#include "foundation/UCryptography.h"
#include "foundation/UWebServices.h"
#include "support/FCParameterTestAccess.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

// The main key with its leading backslash, as TRegistry opens it; the hive texts write it without
// one.
const QString MainKey = QStringLiteral("\\Software\\Trekora\\Trekora");
// The path that the default update address ends in.
const QString UpdatePath = QStringLiteral("/wayhub/update/wayhub_update.xml");

// Fresh hives and a fresh home (documents folder) per test; the settings singleton is rebuilt on them.
class ParameterTest : public ::testing::Test {
protected:
    void TearDown() override {
        TFCParameterTestAccess::drop();
        TCryptography::SetDefaultPassword(FPassword);
    }

    QString documents() const { return FHome.path() + "/Documents/"; }
    // Replaces the hive file of root with text; an empty text leaves an empty hive.
    void hive(TRootKey root, const QString& text) const {
        QFile f(TRegistry::HiveFilePath(root));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    // The raw hive bytes, or empty when the file does not exist.
    QByteArray hiveBytes(TRootKey root) const {
        QFile f(TRegistry::HiveFilePath(root));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Returns the singleton rebuilt from the hives now on disk.
    TFCParameter& load() { return TFCParameterTestAccess::fresh(); }

    // Member order matters: both folders exist before the variables point at them, and the
    // variables are restored before the folders are removed. FPassword keeps the default password
    // that was in force at construction.
    TempFolder FRegistry;
    TempFolder FHome;
    ScopedEnv FRegistryEnv{"TREKORA_REGISTRY_DIR", FRegistry.path()};
    ScopedEnv FHomeEnv{"HOME", FHome.path()};
    QString FPassword = TCryptography::DefaultPassword();
};

TEST_F(ParameterTest, EmptyHivesGiveTheDefaults) {
    // The documents folder does not exist yet, so the load below must create it.
    ASSERT_FALSE(QFileInfo::exists(documents()));
    const TFCParameter& p = load();
    EXPECT_EQ(p.LanguageID(), alDE);
    EXPECT_EQ(p.InternetDownloadDir(), documents() + "TrekoraData/");
    EXPECT_TRUE(QFileInfo(p.InternetDownloadDir()).isDir()) << "created with its parents";
    EXPECT_EQ(p.HDDSearchPathList(), QStringList{documents()});
    EXPECT_EQ(p.CatalogLastModified(), 0.0);
    EXPECT_EQ(p.CatalogTimestamp(), 0.0);
    EXPECT_EQ(p.UpdateCheckAllowed(), TUpdateManagerState::Allowed);
    EXPECT_TRUE(p.SoftwareUpdateCheckAllowed());
    EXPECT_EQ(p.HardwareGUID(), QString());
    EXPECT_EQ(p.SoftwareGUID(), QString());
    EXPECT_TRUE(p.FirstStart());
    EXPECT_TRUE(p.MNUpdateCheckAllowed());
    EXPECT_EQ(p.ApplicationPath(), QCoreApplication::applicationDirPath() + "/");
    EXPECT_TRUE(p.URLSoftwareUpdateInfo().startsWith("http://"));
    EXPECT_TRUE(p.URLSoftwareUpdateInfo().endsWith(UpdatePath));
    EXPECT_FALSE(p.IgnoreOSWarning());
    EXPECT_TRUE(p.ShowSDCardUnsupportedHint());
    EXPECT_TRUE(p.ShowGPXBackupDirHint());
    EXPECT_EQ(p.DefaultBackupDir(), documents() + "TrekoraData/");
    EXPECT_EQ(p.OSUpdateTimeoutSeconds(), 500);
    EXPECT_EQ(p.ConnectionTimeoutMilliSeconds(), -1);
    EXPECT_EQ(p.ReadTimeoutMilliSeconds(), -1);
    EXPECT_FALSE(p.UseProxyServer());
    EXPECT_TRUE(p.InheritProxySettings());
    EXPECT_EQ(p.HTTPProxyServer(), QString());
    EXPECT_EQ(p.HTTPProxyPort(), 8080);
    EXPECT_EQ(p.SSLProxyPort(), 8080);
    EXPECT_EQ(p.HTTPProxyUserName() + p.HTTPProxyPassword() + p.SSLProxyUserName() + p.SSLProxyPassword(), QString());
    EXPECT_TRUE(p.ShopBaseURL().startsWith("https://"));
    EXPECT_EQ(p.ShopLogin() + p.ShopPassword(), QString());
    EXPECT_FALSE(p.ShopSaveLoginData());
    EXPECT_FALSE(p.ShopAutoLogin());
    // The language code table is indexed by the language value.
    EXPECT_EQ(ApplicationLanguageCodes[alNL], std::string("NL"));
}

// One row of the hive table: the machine and user hive texts, where empty means an empty hive, and
// the checks to run on the loaded settings with the documents path.
struct THiveCase {
    const char* Name;
    QString Machine;
    QString User;
    std::function<void(const TFCParameter&, const QString& documents)> Expect;
};

TEST_F(ParameterTest, HivesMapToSettingsValueByValue) {
    const QString main = QStringLiteral("[Software\\Trekora\\Trekora]\n");
    const QString net = QStringLiteral("[Software\\Trekora\\Trekora\\NetworkSettings]\n");
    const QString shop = QStringLiteral("[Software\\Trekora\\Trekora\\Shop]\n");
    // The shop login is stored encrypted with the default password, so the hive text must hold its
    // encryption.
    const QString login = TCryptography::EncryptW("shopper");
    const THiveCase cases[] = {
        {"Ask becomes Allowed",
         main + "\"UpdateCheckAllowed\"=dword:0\n",
         {},
         [](const TFCParameter& p, const QString&) {
             // A stored 0 is read as Allowed.
             EXPECT_EQ(p.UpdateCheckAllowed(), TUpdateManagerState::Allowed);
         }},
        {"Denied stays",
         {},
         main + "\"UpdateCheckAllowed\"=dword:2\n",
         [](const TFCParameter& p, const QString&) { EXPECT_EQ(p.UpdateCheckAllowed(), TUpdateManagerState::Denied); }},
        {"the user's value overrides the machine's", main + "\"UpdateCheckAllowed\"=dword:2\n",
         main + "\"UpdateCheckAllowed\"=dword:1\n",
         [](const TFCParameter& p, const QString&) {
             // The user's 1 wins over the machine's 2.
             EXPECT_EQ(p.UpdateCheckAllowed(), TUpdateManagerState::Allowed);
         }},
        {"blank update address gives the default",
         {},
         main + "\"UpdateUrl\"=\"   \"\n",
         [](const TFCParameter& p, const QString&) {
             // A value of only spaces counts as missing.
             EXPECT_TRUE(p.URLSoftwareUpdateInfo().startsWith("http://"));
             EXPECT_TRUE(p.URLSoftwareUpdateInfo().endsWith("/wayhub/update/wayhub_update.xml"));
         }},
        {"update address set by the administrator",
         main + "\"UpdateUrl\"=\"http://local/u.xml\"\n",
         {},
         [](const TFCParameter& p, const QString&) { EXPECT_EQ(p.URLSoftwareUpdateInfo(), "http://local/u.xml"); }},
        {"machine search paths are replaced by the user pass", main + "\"SearchPaths\"=\"/srv/maps/\"\n", main,
         [](const TFCParameter& p, const QString& docs) { EXPECT_EQ(p.HDDSearchPathList(), QStringList{docs}); }},
        {"user search paths as comma text",
         {},
         main + "\"SearchPaths\"=\"\\\"/My Maps/\\\",/srv/a/\"\n",
         [](const TFCParameter& p, const QString&) {
             // The list is comma-separated text, with quotes keeping the entry that has a space
             // together.
             EXPECT_EQ(p.HDDSearchPathList(), (QStringList{"/My Maps/", "/srv/a/"}));
         }},
        {"a boolean stored as text is ignored", main + "\"FirstStart\"=dword:0\n", main + "\"FirstStart\"=\"0\"\n",
         [](const TFCParameter& p, const QString&) { EXPECT_FALSE(p.FirstStart()) << "the machine value stays"; }},
        {"a boolean of 256 is false",
         {},
         main + "\"FirstStart\"=dword:00000100\n\"CheckMNUpdates\"=dword:101\n",
         [](const TFCParameter& p, const QString&) {
             // Only the low byte counts: 0x100 = 256 gives 0 and so false, while 0x101 = 257 gives
             // 1 and so true.
             EXPECT_FALSE(p.FirstStart());
             EXPECT_TRUE(p.MNUpdateCheckAllowed());
         }},
        {"a language outside the table is ignored", main + "\"LanguageID\"=dword:2\n",
         main + "\"LanguageID\"=dword:4\n",
         [](const TFCParameter& p, const QString&) { EXPECT_EQ(p.LanguageID(), alFR); }},
        {"a language keeps the low byte",
         {},
         main + "\"LanguageID\"=dword:00000103\n",
         [](const TFCParameter& p, const QString&) { EXPECT_EQ(p.LanguageID(), alNL); }},
        {"dates are 8-byte doubles",
         {},
         main + "\"CatalogTimestamp\"=hex:00,00,00,00,00,00,f0,3f\n\"CatalogLastModified\"=hex:00,00,f0,3f\n",
         [](const TFCParameter& p, const QString&) {
             // The eight bytes read as a double give 1.0. The four-byte value is refused and the
             // default 0 stays.
             EXPECT_EQ(p.CatalogTimestamp(), 1.0);
             EXPECT_EQ(p.CatalogLastModified(), 0.0) << "4 bytes are the wrong type";
         }},
        {"network values merge per value",
         net + "\"UseProxy\"=dword:1\n\"HTTPProxyPort\"=dword:c38\n\"ConnectionTimeoutMilliSeconds\"=dword:7530\n",
         net + "\"UseProxy\"=dword:0\n\"ReadTimeoutMilliSeconds\"=dword:ffffffff\n",
         [](const TFCParameter& p, const QString&) {
             // The user's UseProxy 0 wins over the machine's 1, while values only the machine has
             // stay: 0xc38 = 3128 and 0x7530 = 30000. The user's 0xffffffff reads as -1.
             EXPECT_FALSE(p.UseProxyServer());
             EXPECT_EQ(p.HTTPProxyPort(), 3128);
             EXPECT_EQ(p.ConnectionTimeoutMilliSeconds(), 30000);
             EXPECT_EQ(p.ReadTimeoutMilliSeconds(), -1);
         }},
        {"a login is not read without ShopSaveLoginData",
         {},
         shop + "\"ShopLogin\"=\"" + login + "\"\n\"ShopAutoLogin\"=dword:1\n",
         [](const TFCParameter& p, const QString&) {
             // Without the flag the encrypted login is skipped, yet ShopAutoLogin is still read.
             EXPECT_EQ(p.ShopLogin(), QString());
             EXPECT_TRUE(p.ShopAutoLogin());
         }},
        {"ShopSaveLoginData of the machine lets the user's login be read", shop + "\"ShopSaveLoginData\"=dword:1\n",
         shop + "\"ShopLogin\"=\"" + login + "\"\n\"ShopBaseURL\"=\"https://shop.local/\"\n",
         [](const TFCParameter& p, const QString&) {
             // The flag set in the machine hive is enough for the user hive's login to be
             // decrypted.
             EXPECT_EQ(p.ShopLogin(), "shopper");
             EXPECT_EQ(p.ShopBaseURL(), "https://shop.local/");
         }},
        {"the newest-maps account is built in",
         {},
         {},
         [](const TFCParameter& p, const QString&) {
             // Empty hives still give a non-empty built-in account.
             EXPECT_FALSE(p.NewestMapsLoginName().isEmpty());
             EXPECT_FALSE(p.NewestMapsPassword().isEmpty());
         }},
        {"the newest-maps account may be replaced by encrypted values",
         main + "\"NewestMapsLogin\"=\"" + TCryptography::EncryptW("nm-user") + "\"\n",
         main + "\"NewestMapsPassword\"=\"" + TCryptography::EncryptW("nm-secret") + "\"\n",
         [](const TFCParameter& p, const QString&) {
             // Each value may come from either hive and is decrypted.
             EXPECT_EQ(p.NewestMapsLoginName(), "nm-user");
             EXPECT_EQ(p.NewestMapsPassword(), "nm-secret");
         }},
        {"the update address follows the web services",
         {},
         {},
         [](const TFCParameter& p, const QString&) {
             // With empty hives the address equals the one the web services give.
             EXPECT_EQ(p.URLSoftwareUpdateInfo(), WebServices::UpdateInformationURL());
         }},
        {"a download folder from the hive is kept",
         {},
         main + "\"InternetDownloadDir\"=\"/srv/downloads/\"\n",
         [](const TFCParameter& p, const QString&) { EXPECT_EQ(p.InternetDownloadDir(), "/srv/downloads/"); }},
    };
    // Each case rewrites both hives before loading anew, so an empty text clears the values left
    // by the case before.
    for (const THiveCase& c : cases) {
        SCOPED_TRACE(c.Name);
        hive(rkLocalMachine, c.Machine);
        hive(rkCurrentUser, c.User);
        c.Expect(load(), documents());
    }
}

TEST_F(ParameterTest, EverySavedValueSurvivesASaveAndLoad) {
    TFCParameter& p = load();
    p.SetLanguageID(alFR);
    p.SetInternetDownloadDir("/srv/dl/");
    // Entries with a space, a comma and quotes check that the list is quoted when it is joined
    // into one string.
    p.HDDSearchPathList() = QStringList{"/a b/", "/c,d/", "/say \"x\"/", "/plain/"};
    // Fractional values show that the dates are kept as full doubles.
    p.SetCatalogLastModified(45000.25);
    p.SetCatalogTimestamp(45001.5);
    p.SetUpdateCheckAllowed(TUpdateManagerState::Denied);
    p.SetSoftwareUpdateCheckAllowed(false);
    p.SetHardwareGUID("{HW}");
    p.SetSoftwareGUID("{SW}");
    p.SetFirstStart(false);
    p.SetMNUpdateCheckAllowed(false);
    p.SetIgnoreOSWarning(true);
    p.SetShowSDCardUnsupportedHint(false);
    p.SetShowGPXBackupDirHint(false);
    p.SetDefaultBackupDir("/backups/");
    p.SetUseProxyServer(true);
    p.SetInheritProxySettings(false);
    p.SetHTTPProxyServer("proxy.local");
    p.SetHTTPProxyPort(3128);
    p.SetHTTPProxyUserName("hu");
    p.SetHTTPProxyPassword("hp");
    p.SetSSLProxyServer("sslproxy.local");
    p.SetSSLProxyPort(3129);
    p.SetSSLProxyUserName("su");
    p.SetSSLProxyPassword("sp");
    p.SetShopSaveLoginData(true);
    p.SetShopAutoLogin(true);
    p.SetShopLogin("me");
    p.SetShopPassword("pw");
    // Read-only settings are not written back.
    p.SetConnectionTimeoutMilliSeconds(1);
    p.SetReadTimeoutMilliSeconds(2);
    p.SetShopBaseURL("https://changed/");
    p.SaveRegiParameter();

    const TFCParameter& q = load();
    EXPECT_EQ(q.LanguageID(), alFR);
    EXPECT_EQ(q.InternetDownloadDir(), "/srv/dl/");
    EXPECT_EQ(q.HDDSearchPathList(), (QStringList{"/a b/", "/c,d/", "/say \"x\"/", "/plain/"}));
    EXPECT_EQ(q.CatalogLastModified(), 45000.25);
    EXPECT_EQ(q.CatalogTimestamp(), 45001.5);
    EXPECT_EQ(q.UpdateCheckAllowed(), TUpdateManagerState::Denied);
    EXPECT_FALSE(q.SoftwareUpdateCheckAllowed());
    EXPECT_EQ(q.HardwareGUID(), "{HW}");
    EXPECT_EQ(q.SoftwareGUID(), "{SW}");
    EXPECT_FALSE(q.FirstStart());
    EXPECT_FALSE(q.MNUpdateCheckAllowed());
    EXPECT_TRUE(q.IgnoreOSWarning());
    EXPECT_FALSE(q.ShowSDCardUnsupportedHint());
    EXPECT_FALSE(q.ShowGPXBackupDirHint());
    EXPECT_EQ(q.DefaultBackupDir(), "/backups/");
    EXPECT_TRUE(q.UseProxyServer());
    EXPECT_FALSE(q.InheritProxySettings());
    EXPECT_EQ(q.HTTPProxyServer(), "proxy.local");
    EXPECT_EQ(q.HTTPProxyPort(), 3128);
    EXPECT_EQ(q.HTTPProxyUserName(), "hu");
    EXPECT_EQ(q.HTTPProxyPassword(), "hp");
    EXPECT_EQ(q.SSLProxyServer(), "sslproxy.local");
    EXPECT_EQ(q.SSLProxyPort(), 3129);
    EXPECT_EQ(q.SSLProxyUserName(), "su");
    EXPECT_EQ(q.SSLProxyPassword(), "sp");
    EXPECT_TRUE(q.ShopSaveLoginData());
    EXPECT_TRUE(q.ShopAutoLogin());
    EXPECT_EQ(q.ShopLogin(), "me");
    EXPECT_EQ(q.ShopPassword(), "pw");
    EXPECT_EQ(q.ConnectionTimeoutMilliSeconds(), -1);
    EXPECT_EQ(q.ReadTimeoutMilliSeconds(), -1);
    EXPECT_NE(q.ShopBaseURL(), "https://changed/");

    // None of these names may appear in the user hive: the read-only values, the default password
    // and the built-in account.
    const QByteArray file = hiveBytes(rkCurrentUser);
    for (const char* never :
         {"UpdateUrl", "OSUpdateTimeoutSeconds", "ConnectionTimeoutMilliSeconds", "ReadTimeoutMilliSeconds",
          "ShopBaseURL", "DefaultPassword", "NewestMapsLogin", "NewestMapsPassword"})
        EXPECT_FALSE(file.contains(never)) << never;
    EXPECT_TRUE(hiveBytes(rkLocalMachine).isEmpty()) << "nothing is written to the machine hive";

    // The stored types are checked too: an integer, a string and 8 binary bytes, the forms the
    // load accepts.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(MainKey));
    EXPECT_EQ(reg.GetDataType("LanguageID"), rdInteger);
    EXPECT_EQ(reg.GetDataType("SearchPaths"), rdString);
    EXPECT_EQ(reg.ReadBinaryData("CatalogTimestamp").size(), 8);
}

TEST_F(ParameterTest, CredentialsAreNeverStoredInClear) {
    TFCParameter& p = load();
    // The secrets are distinct, so a hit in the file names the one stored in clear.
    const QStringList secrets = {"proxy-user-1", "proxy-pass-2", "ssl-user-3",
                                 "ssl-pass-4",   "shop-login-5", "shop-pass-6"};
    p.SetHTTPProxyUserName(secrets[0]);
    p.SetHTTPProxyPassword(secrets[1]);
    p.SetSSLProxyUserName(secrets[2]);
    p.SetSSLProxyPassword(secrets[3]);
    p.SetShopSaveLoginData(true);
    p.SetShopLogin(secrets[4]);
    p.SetShopPassword(secrets[5]);
    p.SaveRegiParameter();

    const QByteArray file = hiveBytes(rkCurrentUser);
    for (const QString& secret : secrets) {
        EXPECT_FALSE(file.contains(secret.toUtf8())) << secret.toStdString();
        // The raw UTF-16 bytes of each secret are searched for as well, not only its UTF-8.
        EXPECT_FALSE(file.contains(QByteArray(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2)));
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(MainKey + "\\NetworkSettings"));
    // A stored value is an encryption under the default password and decrypts back to the secret.
    EXPECT_EQ(TCryptography::DecryptW(reg.ReadString("SSLProxyPassword")), secrets[3]);

    // An empty credential is an empty string, not an encryption of nothing.
    p.SetHTTPProxyPassword(QString());
    p.SaveRegiParameter();
    EXPECT_EQ(reg.ReadString("HTTPProxyPassword"), QString());
}

TEST_F(ParameterTest, WithoutShopSaveLoginDataNoLoginSurvives) {
    TFCParameter& p = load();
    p.SetShopSaveLoginData(true);
    p.SetShopAutoLogin(true);
    p.SetShopLogin("me");
    p.SetShopPassword("pw");
    p.SaveRegiParameter();

    // Clearing the flag also clears auto-login, login and password in the saved hive.
    p.SetShopSaveLoginData(false);
    p.SaveRegiParameter();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(MainKey + "\\Shop"));
    EXPECT_EQ(reg.ReadInteger("ShopAutoLogin"), 0);
    EXPECT_EQ(reg.ReadString("ShopLogin"), QString());
    EXPECT_EQ(reg.ReadString("ShopPassword"), QString());
    EXPECT_EQ(reg.ReadInteger("ShopSaveLoginData"), 0);

    // With the flag set, an empty password stays empty while the login is stored.
    p.SetShopSaveLoginData(true);
    p.SetShopPassword(QString());
    p.SaveRegiParameter();
    // With the flag set again, auto-login is stored as 1 once more, and the login still held in
    // memory is saved encrypted.
    EXPECT_EQ(reg.ReadInteger("ShopAutoLogin"), 1);
    EXPECT_EQ(TCryptography::DecryptW(reg.ReadString("ShopLogin")), "me");
    EXPECT_EQ(reg.ReadString("ShopPassword"), QString());
}

TEST_F(ParameterTest, TheMachineHiveMaySetTheDefaultPassword) {
    const QString password = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
    hive(rkLocalMachine, "[Software\\Trekora\\Trekora]\n\"DefaultPassword\"=\"" + password + "\"\n");
    // The user credential is encrypted with the machine's password, so it decrypts only if the
    // load takes that password over.
    hive(rkCurrentUser, "[Software\\Trekora\\Trekora\\NetworkSettings]\n\"HTTPProxyPassword\"=\"" +
                            TCryptography::EncryptW("secret", password) + "\"\n");
    TFCParameter& p = load();
    EXPECT_EQ(p.HTTPProxyPassword(), "secret");
    // Loading made the machine value the default password of TCryptography.
    EXPECT_EQ(TCryptography::DefaultPassword(), password);
    p.SaveRegiParameter();
    // The password is stored in the user hive neither under its name nor as its value.
    EXPECT_FALSE(hiveBytes(rkCurrentUser).contains("DefaultPassword"));
    EXPECT_FALSE(hiveBytes(rkCurrentUser).contains(password.toUtf8()));

    // Without the machine value the built-in password is back, and the credential reads as empty.
    hive(rkLocalMachine, QString());
    // The credential was encrypted with the other password and so fails to decrypt.
    EXPECT_EQ(load().HTTPProxyPassword(), QString());
    EXPECT_EQ(TCryptography::DefaultPassword(), FPassword);
}

TEST_F(ParameterTest, AnUndecryptableCredentialReadsAsEmptyAndIsSavedEmpty) {
    // Three credentials: one valid, one plain text, and one encrypted with a different password.
    hive(rkCurrentUser, "[Software\\Trekora\\Trekora\\NetworkSettings]\n"
                        "\"HTTPProxyUsername\"=\"" +
                            TCryptography::EncryptW("user") +
                            "\"\n"
                            "\"HTTPProxyPassword\"=\"not encrypted at all\"\n"
                            "\"SSLProxyPassword\"=\"" +
                            TCryptography::EncryptW("x", "another password") + "\"\n");
    TFCParameter& p = load();
    EXPECT_EQ(p.HTTPProxyUserName(), "user");
    EXPECT_EQ(p.HTTPProxyPassword(), QString());
    EXPECT_EQ(p.SSLProxyPassword(), QString());
    // Saving writes the undecryptable ones back as empty strings, not as their old text.
    p.SaveRegiParameter();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(MainKey + "\\NetworkSettings"));
    EXPECT_EQ(reg.ReadString("HTTPProxyPassword"), QString());
    EXPECT_EQ(reg.ReadString("SSLProxyPassword"), QString());
}

TEST_F(ParameterTest, ThereIsOnlyOneInstance) {
    TFCParameter& first = load();
    EXPECT_EQ(&TFCParameter::Instance(), &first);
    try {
        // constructDirectly must throw; reaching the next line means a second object was built.
        TFCParameterTestAccess::constructDirectly();
        ADD_FAILURE() << "a second instance was made";
    } catch (const EParameterException& e) {
        EXPECT_STREQ(e.what(), "Direct instantiation of this class is prohibited");
    }
}

// The first callers may come from several threads at once (downloads read the proxy settings on
// their own threads): all get the one instance, none is refused or handed one that is replaced.
TEST_F(ParameterTest, FirstCallsFromSeveralThreadsAtOnceShareOneInstance) {
    // Eight threads over twenty rounds, each round starting from a dropped singleton so that the
    // first call is raced every time.
    constexpr int Threads = 8;
    for (int round = 0; round < 20; ++round) {
        TFCParameterTestAccess::drop();
        // The latch holds every thread until all eight have arrived, so their Instance calls start
        // together.
        std::latch start(Threads);
        // Each thread writes only its own slot, and the vectors are sized before any thread
        // starts.
        std::vector<const TFCParameter*> got(Threads, nullptr);
        std::vector<std::string> refused(Threads);
        std::vector<std::thread> callers;
        for (int t = 0; t < Threads; ++t)
            callers.emplace_back([&, t] {
                start.arrive_and_wait();
                try {
                    got[size_t(t)] = &TFCParameter::Instance();
                } catch (const EParameterException& e) {
                    refused[size_t(t)] = e.what();
                }
            });
        for (std::thread& caller : callers)
            caller.join();
        // The instance once all threads are done: every thread must have got this one, and none an
        // exception.
        const TFCParameter* instance = &TFCParameter::Instance();
        for (size_t t = 0; t < size_t(Threads); ++t) {
            ASSERT_EQ(refused[t], std::string()) << "round " << round << ", thread " << t;
            ASSERT_EQ(got[t], instance) << "round " << round << ", thread " << t;
        }
    }
}

} // namespace
