// A save of the settings cut short at any point leaves the previous save or the new one, and the
// shop login is never stored blank while its keeping is on.
#include "foundation/UCryptography.h"
#include "foundation/UParameter.h"
#include "support/FCParameterTestAccess.h"
#include "support/KillTable.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Each test runs on its own hive folder and home, set through the two environment variables.
// TearDown drops the settings singleton and puts back the default password taken when the fixture
// was built.
class SettingsSaveKill : public ::testing::Test {
protected:
    void TearDown() override {
        TFCParameterTestAccess::drop();
        TCryptography::SetDefaultPassword(FPassword);
    }
    // The settings as the next start would load them.
    static QStringList loaded() {
        // Rebuilds the singleton from the hives on disk, so only what a save wrote shows up. The
        // list ends with the shop password, which the kill test checks.
        const TFCParameter& p = TFCParameterTestAccess::fresh();
        return {QString::number(p.LanguageID()),
                p.InternetDownloadDir(),
                p.HDDSearchPathList().join('|'),
                p.HardwareGUID(),
                QString::number(p.FirstStart()),
                p.DefaultBackupDir(),
                p.HTTPProxyServer(),
                QString::number(p.HTTPProxyPort()),
                p.HTTPProxyPassword(),
                QString::number(p.ShopSaveLoginData()),
                QString::number(p.ShopAutoLogin()),
                p.ShopLogin(),
                p.ShopPassword()};
    }
    // Every value differs between the tags "old" and "new", so any mixture of two saves shows in
    // the loaded list; keepLogin only sets ShopSaveLoginData.
    static void fill(TFCParameter& p, const QString& tag, bool keepLogin) {
        p.SetLanguageID(tag == "old" ? alEN : alNL);
        p.SetInternetDownloadDir("/downloads/" + tag + "/");
        p.HDDSearchPathList() = QStringList{"/search/" + tag + "/", "/more/"};
        p.SetHardwareGUID("{HW-" + tag + "}");
        p.SetFirstStart(tag == "old");
        p.SetDefaultBackupDir("/backups/" + tag + "/");
        p.SetHTTPProxyServer("proxy-" + tag);
        p.SetHTTPProxyPort(tag == "old" ? 3128 : 8888);
        p.SetHTTPProxyPassword("secret-" + tag);
        p.SetShopSaveLoginData(keepLogin);
        p.SetShopAutoLogin(true);
        p.SetShopLogin("login-" + tag);
        p.SetShopPassword("password-" + tag);
    }

    // Members are built in order, so both folders exist before the variables point at them, and
    // the variables are restored before the folders go.
    TempFolder FRegistry;
    TempFolder FHome;
    ScopedEnv FRegistryEnv{"TREKORA_REGISTRY_DIR", FRegistry.path()};
    ScopedEnv FHomeEnv{"HOME", FHome.path()};
    QString FPassword = TCryptography::DefaultPassword();
};

TEST_F(SettingsSaveKill, AKilledSaveLeavesTheOldSettingsOrTheNewNeverAMix) {
    const struct {
        const char* Name;
        bool KeepLoginBefore;
        bool KeepLoginAfter;
    } cases[] = {
        {"login kept before and after", true, true},
        {"login no longer kept", true, false},
        {"login kept from now on", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The old state is saved once per case, and its hive bytes are kept so each run can start
        // from them again.
        fill(TFCParameterTestAccess::fresh(), "old", c.KeepLoginBefore);
        TFCParameter::Instance().SaveRegiParameter();
        const QByteArray oldHive = FRegistry.read("HKCU.reg");
        const QStringList before = loaded();

        std::vector<std::pair<std::string, QStringList>> left;
        // The first callback puts the old hive back before a run, and the second is the save to
        // cut short. The third records, under the run's name, what the next start would load, and
        // checks that the hive is not reported as damaged.
        const auto runs = KillTable::Run([&] { FRegistry.write("HKCU.reg", oldHive); },
                                         [&] {
                                             TFCParameter& p = TFCParameterTestAccess::fresh();
                                             fill(p, "new", c.KeepLoginAfter);
                                             p.SaveRegiParameter();
                                         },
                                         [&](const KillTable::TRun& Run) {
                                             left.emplace_back(Run.Name, loaded());
                                             EXPECT_TRUE(TRegistry::CheckHive(rkCurrentUser).DamagedCopy.isEmpty());
                                         });
        // With fewer than two runs there would be no cut-short save to compare, so the test stops
        // and lists the run names.
        ASSERT_GE(runs.size(), 2u) << KillTable::Names(runs);
        // The last recorded run is taken as the finished save. It must differ from the old state,
        // or the check below would prove nothing.
        const QStringList after = left.back().second;
        ASSERT_NE(after, before);
        // The last entry is the shop password: the new one when the login is kept, blank
        // otherwise.
        EXPECT_EQ(after.last(), c.KeepLoginAfter ? "password-new" : "");
        // A state equal to neither the old list nor the new one is a mix, reported with the point
        // of the kill.
        for (const auto& [point, state] : left)
            EXPECT_TRUE(state == before || state == after)
                << "killed at " << point << ": " << state.join(", ").toStdString();
    }
}

// The new values are set in memory, but only the folder save runs. The next load therefore has the
// new download folder and search paths, while the GUID and shop login stay as the full save of
// "old" left them.
TEST_F(SettingsSaveKill, TheFolderSaveWritesOnlyTheFolders) {
    fill(TFCParameterTestAccess::fresh(), "old", true);
    TFCParameter::Instance().SaveRegiParameter();
    TFCParameter& p = TFCParameterTestAccess::fresh();
    fill(p, "new", true);
    p.SaveFolderSettings();
    const TFCParameter& next = TFCParameterTestAccess::fresh();
    EXPECT_EQ(next.InternetDownloadDir(), "/downloads/new/");
    EXPECT_EQ(next.HDDSearchPathList(), (QStringList{"/search/new/", "/more/"}));
    EXPECT_EQ(next.HardwareGUID(), "{HW-old}");
    EXPECT_EQ(next.ShopLogin(), "login-old");
}

} // namespace
