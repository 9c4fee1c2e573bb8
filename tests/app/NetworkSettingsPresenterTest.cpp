// The proxy page and its presenter: the mapping, the enabling over use proxy × inherit × user
// names, the inherit copies, reports of user changes only, trimming, and the page's lifetime.
#include "SettingsPagesFixture.h"
#include "app/settings/UNetworkSettingsPresenter.h"
#include "app/settings/frmNetworkSettingsView.h"
#include "foundation/UParameter.h"
#include "support/MockPresenters.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

namespace {

// Fills the internet group with the proxy in use, inherit off, an HTTP user with a password and a
// blank SSL user, so each test starts from a page whose HTTP password fields are enabled and whose
// SSL password fields are not.
class NetworkSettings : public SettingsPagesTest {
protected:
    void SetUp() override {
        SettingsPagesTest::SetUp();
        // The group is read, changed and written back whole, so the settings outside these fields
        // stay as the base fixture left them.
        TInternetSettings group = Settings->InternetSettings();
        group.UseProxyServer = true;
        group.InheritProxySettings = false;
        group.HTTPProxyServer = "http.proxy";
        group.HTTPProxyPort = 3128;
        group.HTTPProxyUserName = "walker";
        group.HTTPProxyPassword = "secret";
        group.SSLProxyServer = "ssl.proxy";
        group.SSLProxyPort = 8443;
        group.SSLProxyUserName = "";
        group.SSLProxyPassword = "";
        Settings->SetInternetSettings(group);
        // The presenter is handed the subject; LifetimeAndShowWithoutParent expects the subject to
        // hold no observers once the presenter is gone.
        Presenter = std::make_shared<TNetworkSettingsPresenter>(*Settings, &Subject);
        Presenter->Show(&Parent);
        // Without a frame every page() call would dereference null, so the test stops here.
        ASSERT_NE(Presenter->Frame(), nullptr);
    }
    void TearDown() override {
        // Released before the base teardown runs, while the settings, subject and parent it was
        // given still exist.
        Presenter.reset();
        SettingsPagesTest::TearDown();
    }
    TFrameNetworkSettings& page() { return *Presenter->Frame(); }
    // Focus and select all make the key clicks replace the whole text key by key, as a user would;
    // typing "pass " over "secret" leaves exactly "pass ".
    void type(QLineEdit* Edit, const QString& Text) {
        Edit->setFocus();
        Edit->selectAll();
        QTest::keyClicks(Edit, Text);
    }
    std::shared_ptr<TNetworkSettingsPresenter> Presenter;
};

// Also checks the password echo mode, the port range 0 to 65535, and that filling the page sets no
// change flag.
TEST_F(NetworkSettings, ShowsTheSettingsWithFlagsClear) {
    EXPECT_EQ(page().objectName(), "FrameNetworkSettings");
    EXPECT_TRUE(page().CheckBoxUseProxy->isChecked());
    EXPECT_FALSE(page().CheckBoxInheritSettings->isChecked());
    EXPECT_EQ(page().EditHttpProxyServer->text(), "http.proxy");
    EXPECT_EQ(page().SpinEditHttpProxyPort->value(), 3128);
    EXPECT_EQ(page().EditHttpProxyPasswort->text(), "secret");
    EXPECT_EQ(page().EditHttpProxyPasswort->echoMode(), QLineEdit::Password);
    EXPECT_EQ(page().EditSSLProxyServer->text(), "ssl.proxy");
    EXPECT_EQ(page().SpinEditSSLProxyPort->value(), 8443);
    EXPECT_EQ(page().SpinEditSSLProxyPort->maximum(), 65535);
    EXPECT_EQ(page().SpinEditSSLProxyPort->minimum(), 0);
    EXPECT_EQ(page().CheckBoxUseProxy->text(), PageText("FrameNetworkSettings_CheckBoxUseProxy"));
    EXPECT_FALSE(page().AnyFlagSet());
}

// The enabling after code sets (PopulateSettings) over use proxy × inherit × user names blank.
TEST_F(NetworkSettings, EnablingFollowsUseInheritAndUserNames) {
    // Twelve combinations (2 × 2 × 3); for example, use on, inherit on and user "walker" enable
    // the HTTP password but leave the SSL server, port and password disabled.
    for (bool use : {false, true})
        for (bool inherit : {false, true})
            for (const char* user : {"", "  ", "walker"}) {
                TDONetworkSettings values;
                values.UseProxyServer.Value = use;
                values.InheritProxySettings.Value = inherit;
                values.HTTPProxyUserName.Value = user;
                values.SSLProxyUserName.Value = user;
                page().PopulateSettings(&values);
                // A user name counts only after trimming: "  " becomes "" and keeps the password
                // fields disabled.
                const bool named = QString::fromLatin1(user).trimmed().size() > 0;
                // Puts the combination into any failure message, since one loop runs all twelve
                // cases.
                SCOPED_TRACE(testing::Message() << use << inherit << '"' << user << '"');
                EXPECT_EQ(page().EditHttpProxyServer->isEnabled(), use);
                EXPECT_EQ(page().CheckBoxInheritSettings->isEnabled(), use);
                EXPECT_EQ(page().EditSSLProxyServer->isEnabled(), use && !inherit);
                EXPECT_EQ(page().SpinEditSSLProxyPort->isEnabled(), use && !inherit);
                EXPECT_EQ(page().EditHttpProxyPasswort->isEnabled(), use && named);
                EXPECT_EQ(page().LabelHttpProxyPassword->isEnabled(), use && named);
                EXPECT_EQ(page().EditSSLProxyPasswort->isEnabled(), use && !inherit && named);
                EXPECT_FALSE(page().AnyFlagSet());
            }
}

TEST_F(NetworkSettings, UncheckingUseProxyDisablesButKeepsValues) {
    // A click counts as a user change, so the setting is written at once, while the server text
    // stays in the disabled control.
    page().CheckBoxUseProxy->click();
    EXPECT_FALSE(Settings->UseProxyServer());
    EXPECT_EQ(Settings->HTTPProxyServer(), "http.proxy");
    EXPECT_FALSE(page().EditHttpProxyServer->isEnabled());
    EXPECT_FALSE(page().EditSSLProxyUsername->isEnabled());
    EXPECT_FALSE(page().AnyFlagSet());
}

// With inherit checked, typing an HTTP value updates its SSL control and both settings at once.
TEST_F(NetworkSettings, InheritCopiesHttpValues) {
    // Checking inherit copies the HTTP server, port and password to the SSL controls and settings;
    // 3128 and "secret" come from SetUp.
    page().CheckBoxInheritSettings->click();
    EXPECT_EQ(page().EditSSLProxyServer->text(), "http.proxy");
    EXPECT_EQ(Settings->SSLProxyServer(), "http.proxy");
    EXPECT_EQ(Settings->SSLProxyPort(), 3128);
    EXPECT_EQ(Settings->SSLProxyPassword(), "secret");
    type(page().EditHttpProxyServer, "other.proxy");
    EXPECT_EQ(page().EditSSLProxyServer->text(), "other.proxy");
    EXPECT_EQ(Settings->HTTPProxyServer(), "other.proxy");
    EXPECT_EQ(Settings->SSLProxyServer(), "other.proxy");
    // Setting the control's value, unlike PopulateSettings, is treated as a user change and copied
    // to the SSL port while inherit is on.
    page().SpinEditHttpProxyPort->setValue(8000);
    EXPECT_EQ(Settings->SSLProxyPort(), 8000);
    EXPECT_FALSE(page().AnyFlagSet());
}

TEST_F(NetworkSettings, EveryTextIsTrimmedPasswordsToo) {
    // " pass " style input is stored trimmed: "pass " becomes "pass", "   " becomes "" and
    // disables the HTTP password, and " ssluser " becomes "ssluser" and enables the SSL password.
    type(page().EditHttpProxyPasswort, "pass ");
    EXPECT_EQ(Settings->HTTPProxyPassword(), "pass");
    type(page().EditHttpProxyUsername, "   ");
    EXPECT_EQ(Settings->HTTPProxyUserName(), "");
    EXPECT_FALSE(page().EditHttpProxyPasswort->isEnabled());
    type(page().EditSSLProxyUsername, " ssluser ");
    EXPECT_EQ(Settings->SSLProxyUserName(), "ssluser");
    EXPECT_TRUE(page().EditSSLProxyPasswort->isEnabled());
}

// Values set from code never report; user changes report once with their own flag.
TEST_F(NetworkSettings, OnlyUserChangesReport) {
    // A strict mock fails on any call it does not expect, so UpdateSettings and PopulateSettings
    // below must not report.
    testing::StrictMock<TMockPresenterNetworkSettings> presenter;
    page().SetPresenter(&presenter);
    TDONetworkSettings values;
    // Each field is a value with its changed flag set, which still must not make the page report.
    values.HTTPProxyServer = {QStringLiteral("code.proxy"), true};
    values.HTTPProxyPort = {1234, true};
    page().UpdateSettings(&values);
    page().PopulateSettings(&values);
    EXPECT_EQ(page().EditHttpProxyServer->text(), "code.proxy");

    // Exactly one report is expected, with only the SSL port flagged, followed by one save.
    EXPECT_CALL(presenter, SettingsChanged(testing::_)).WillOnce([](const TDONetworkSettings* Reported) {
        ASSERT_NE(Reported, nullptr);
        EXPECT_TRUE(Reported->SSLProxyPort.Changed);
        EXPECT_FALSE(Reported->HTTPProxyPort.Changed);
        EXPECT_EQ(Reported->SSLProxyPort.Value, 99);
    });
    EXPECT_CALL(presenter, SaveSettings());
    page().SpinEditSSLProxyPort->setValue(99);
    // The real presenter is set back so later calls from the page no longer reach the local mock.
    page().SetPresenter(Presenter.get());
}

TEST_F(NetworkSettings, LifetimeAndShowWithoutParent) {
    QPointer<TFrameNetworkSettings> frame = Presenter->Frame();
    // A second ExitView must also return 0 when the page is already on its way out.
    EXPECT_EQ(Presenter->ExitView(false), 0);
    EXPECT_EQ(Presenter->ExitView(false), 0);
    // The frame is deleted through deferred deletion, so the pointer turns null only after those
    // deletes have run.
    RunDeferredDeletes();
    EXPECT_TRUE(frame.isNull());
    // A frame shown without a parent throws instead of showing.
    EXPECT_THROW(TFrameNetworkSettings().Show(nullptr), EInvalidOperation);
    Presenter->Show(&Parent);
    Presenter.reset();
    EXPECT_TRUE(Subject.Observers.empty());
}

} // namespace
