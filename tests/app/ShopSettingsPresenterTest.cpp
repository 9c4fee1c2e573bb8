// The shop page and its presenter: pending changes against the saved values, the question on
// leaving, validation and the apply rule, auto-login, the links, and a forced exit during the
// question.
#include "SettingsPagesFixture.h"
#include "app/settings/UShopSettingsPresenter.h"
#include "app/settings/frmShopSettingsView.h"
#include "foundation/UFormatText.h"
#include "foundation/UInternetInterface.h"
#include "foundation/UParameter.h"
#include "ui/dialogs/FMessageForm.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <functional>

namespace {

class ShopSettings : public SettingsPagesTest {
protected:
    void SetUp() override {
        SettingsPagesTest::SetUp();
        Settings->SetShopLogin("walker@example.org");
        Settings->SetShopPassword("secret ");
        Settings->SetShopSaveLoginData(false);
        Settings->SetShopAutoLogin(false);
        Settings->SetShopBaseURL("https://shop.example");
        Presenter = std::make_shared<TShopSettingsPresenter>(*Settings, &Subject, [this](const QUrl& Url) {
            Opened << Url.toString();
            return OpenerAnswer;
        });
        Presenter->Show(&Parent);
        ASSERT_NE(Presenter->Frame(), nullptr);
    }
    void TearDown() override {
        Presenter.reset();
        SettingsPagesTest::TearDown();
    }
    TFrameShopSettings& page() { return *Presenter->Frame(); }
    void type(QLineEdit* Edit, const QString& Text) {
        Edit->setFocus();
        Edit->selectAll();
        if (Text.isEmpty())
            QTest::keyClick(Edit, Qt::Key_Delete);
        else
            QTest::keyClicks(Edit, Text);
    }
    void answer(bool Leave) {
        Runner.Expect("FormCallBack", [Leave](QDialog& d) {
            auto* button = d.findChild<QAbstractButton*>(Leave ? "btnYes" : "btnNo");
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), PageText(Leave ? "String_Callback_Yes" : "String_Callback_No"));
            button->click();
        });
    }
    std::shared_ptr<TShopSettingsPresenter> Presenter;
    QStringList Opened;
    // What the desktop answers when the page hands it an address.
    bool OpenerAnswer = true;
};

TEST_F(ShopSettings, PopulatedWithNothingPending) {
    EXPECT_EQ(page().objectName(), "FrameShopSettings");
    EXPECT_EQ(page().EditEmail->text(), "walker@example.org");
    EXPECT_EQ(page().EditPassword->text(), "secret ");
    EXPECT_EQ(page().EditPassword->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(page().ButtonApply->isEnabled());
    EXPECT_FALSE(page().AnyFlagSet());
    QString busy;
    EXPECT_TRUE(Presenter->IsCloseOK(busy));
    EXPECT_EQ(busy, PageText("String_Shop_Warning_Settings_Changed"));
}

// Stored values longer than the fields' limits are shown and handed back whole; the limits stop
// what is typed.
TEST_F(ShopSettings, StoredValuesAreNeverCutTypingStopsAtTheLimits) {
    TDOShopSettings values;
    values.Login.Value = QString(70, 'w') + "@example.org";
    values.Password.Value = QString(25, 'p');
    page().PopulateSettings(&values);
    EXPECT_EQ(page().EditEmail->text(), values.Login.Value);
    EXPECT_EQ(page().EditPassword->text(), values.Password.Value);
    TDOShopSettings shown;
    page().GetSettings(shown);
    EXPECT_EQ(shown.Login.Value, values.Login.Value);
    EXPECT_EQ(shown.Password.Value, values.Password.Value);
    // A long value may be shortened; typing resumes only below the limit.
    page().EditPassword->setFocus();
    page().EditPassword->end(false);
    QTest::keyClicks(page().EditPassword, "x");
    EXPECT_EQ(page().EditPassword->text(), values.Password.Value);
    QTest::keyClick(page().EditPassword, Qt::Key_Backspace);
    QTest::keyClicks(page().EditPassword, "xy");
    EXPECT_EQ(page().EditPassword->text(), QString(24, 'p'));
    type(page().EditPassword, QString(30, 'n'));
    EXPECT_EQ(page().EditPassword->text(), QString(20, 'n'));
    type(page().EditEmail, QString(90, 'e'));
    EXPECT_EQ(page().EditEmail->text(), QString(80, 'e'));
}

// Auto-login populated checked: save-login-data checked and disabled, validation shown, no report.
TEST_F(ShopSettings, AutoLoginPopulatedChecked) {
    TDOShopSettings values;
    values.AutoLogin.Value = true;
    page().PopulateSettings(&values);
    EXPECT_TRUE(page().CheckBoxSaveLoginData->isChecked());
    EXPECT_FALSE(page().CheckBoxSaveLoginData->isEnabled());
    EXPECT_EQ(page().EmailError(), PageText("String_Shop_Error_EMail_Empty"));
    EXPECT_EQ(page().PasswordError(), PageText("String_Shop_Error_Password_Empty"));
    EXPECT_FALSE(Presenter->HasPendingChanges());
    // Unchecking enables the box again without unchecking it.
    page().CheckBoxAutoLogin->click();
    EXPECT_TRUE(page().CheckBoxSaveLoginData->isEnabled());
    EXPECT_TRUE(page().CheckBoxSaveLoginData->isChecked());
}

// Validation and the apply rule over e-mail × password × auto-login (the page alone, no presenter).
TEST_F(ShopSettings, ValidationAndApplyRule) {
    page().SetPresenter(nullptr);
    const struct {
        const char* Email;
        const char* Password;
        bool Auto;
        const char* EmailError;
        const char* PasswordError;
        bool Apply;
    } cases[] = {
        {"", "", false, "", "", true},
        {"a@b.de", "", false, "", "", true},
        {"nomail", "", false, "String_Shop_Error_Invalid_EMail_Format", "", false},
        // A password would pass the apply rule alone; the e-mail marked wrong keeps Apply off.
        {"nomail", "pw", false, "String_Shop_Error_Invalid_EMail_Format", "", false},
        {"", "", true, "String_Shop_Error_EMail_Empty", "String_Shop_Error_Password_Empty", false},
        {"a@b.de", "  ", true, "", "String_Shop_Error_Password_Empty", false},
        {"a@b.de", "pw", true, "", "", true},
        {"nomail", "pw", true, "String_Shop_Error_Invalid_EMail_Format", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Email << '/' << c.Password << '/' << c.Auto);
        if (page().CheckBoxAutoLogin->isChecked() != c.Auto)
            page().CheckBoxAutoLogin->click();
        type(page().EditPassword, c.Password);
        type(page().EditEmail, c.Email);
        EXPECT_EQ(page().EmailError(), *c.EmailError ? PageText(c.EmailError) : QString());
        EXPECT_EQ(page().PasswordError(), *c.PasswordError ? PageText(c.PasswordError) : QString());
        EXPECT_EQ(page().ButtonApply->isEnabled(), c.Apply);
    }
}

// Login and password are stored as typed; typing the old value back leaves nothing pending.
TEST_F(ShopSettings, PendingChangesAndApply) {
    type(page().EditEmail, "other@example.org");
    EXPECT_TRUE(Presenter->HasPendingChanges());
    EXPECT_TRUE(page().ButtonApply->isEnabled());
    type(page().EditEmail, "walker@example.org");
    EXPECT_FALSE(Presenter->HasPendingChanges());
    EXPECT_FALSE(page().ButtonApply->isEnabled());
    // Case counts.
    type(page().EditEmail, "Walker@example.org");
    EXPECT_TRUE(Presenter->HasPendingChanges());
    type(page().EditPassword, " new pw ");
    page().ButtonApply->click();
    EXPECT_EQ(Settings->ShopLogin(), "Walker@example.org");
    EXPECT_EQ(Settings->ShopPassword(), " new pw ");
    EXPECT_FALSE(Presenter->HasPendingChanges());
    EXPECT_FALSE(page().ButtonApply->isEnabled());
    EXPECT_FALSE(page().AnyFlagSet());
}

// A change is pending, yet the page marks a field wrong: Apply stays off and saves nothing, until the
// user puts the field right. Both by keys: a malformed e-mail beside a password, and auto-login
// ticked with no password.
TEST_F(ShopSettings, AValueMarkedWrongIsNeverApplied) {
    Parent.show();
    const auto tickAutoLogin = [this] {
        page().CheckBoxAutoLogin->setFocus();
        QTest::keyClick(page().CheckBoxAutoLogin, Qt::Key_Space);
    };
    const struct {
        const char* Name;
        std::function<void()> MakeWrong;
        std::function<QString()> Error;
        const char* Key;
        std::function<void()> PutRight;
        QString Login, Password;
        bool AutoLogin;
    } cases[] = {
        {"an e-mail that is none", [&] { type(page().EditEmail, "not-an-address"); },
         [&] { return page().EmailError(); }, "String_Shop_Error_Invalid_EMail_Format",
         [&] { type(page().EditEmail, "hiker@example.org"); }, "hiker@example.org", "secret ", false},
        {"auto-login without a password",
         [&] {
             type(page().EditPassword, "");
             tickAutoLogin();
         },
         [&] { return page().PasswordError(); }, "String_Shop_Error_Password_Empty",
         [&] { type(page().EditPassword, "trail"); }, "hiker@example.org", "trail", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString login = Settings->ShopLogin();
        const QString password = Settings->ShopPassword();
        c.MakeWrong();
        EXPECT_EQ(c.Error(), PageText(c.Key));
        EXPECT_TRUE(Presenter->HasPendingChanges());
        EXPECT_FALSE(page().ButtonApply->isEnabled());
        QTest::mouseClick(page().ButtonApply, Qt::LeftButton);
        EXPECT_EQ(Settings->ShopLogin(), login);
        EXPECT_EQ(Settings->ShopPassword(), password);
        EXPECT_FALSE(Settings->ShopAutoLogin());

        c.PutRight();
        EXPECT_TRUE(c.Error().isEmpty());
        ASSERT_TRUE(page().ButtonApply->isEnabled());
        QTest::mouseClick(page().ButtonApply, Qt::LeftButton);
        EXPECT_EQ(Settings->ShopLogin(), c.Login);
        EXPECT_EQ(Settings->ShopPassword(), c.Password);
        EXPECT_EQ(Settings->ShopAutoLogin(), c.AutoLogin);
        EXPECT_FALSE(Presenter->HasPendingChanges());
        EXPECT_FALSE(page().ButtonApply->isEnabled());
    }
}

// Pending means that any of the four values differs from the saved one, whichever was touched last.
TEST_F(ShopSettings, AChangedValueStaysPendingWhileAnotherReturnsToItsSavedValue) {
    Parent.show();
    type(page().EditPassword, "new secret");
    type(page().EditEmail, "other@example.org");
    type(page().EditEmail, "walker@example.org");
    EXPECT_TRUE(Presenter->HasPendingChanges());
    EXPECT_TRUE(page().ButtonApply->isEnabled());
    QString busy;
    EXPECT_FALSE(Presenter->IsCloseOK(busy));
    answer(false);
    ASSERT_EQ(Presenter->ExitView(false), 170);

    // Auto-login on and off again leaves save-login-data checked, which was saved clear.
    type(page().EditPassword, "secret ");
    EXPECT_FALSE(Presenter->HasPendingChanges());
    QTest::mouseClick(page().CheckBoxAutoLogin, Qt::LeftButton);
    QTest::mouseClick(page().CheckBoxAutoLogin, Qt::LeftButton);
    ASSERT_TRUE(page().CheckBoxSaveLoginData->isChecked());
    EXPECT_TRUE(Presenter->HasPendingChanges());
    QTest::mouseClick(page().CheckBoxSaveLoginData, Qt::LeftButton);
    EXPECT_FALSE(Presenter->HasPendingChanges());
    EXPECT_FALSE(page().ButtonApply->isEnabled());

    // Applied, the typed values are the saved ones.
    type(page().EditPassword, "new secret");
    QTest::mouseClick(page().ButtonApply, Qt::LeftButton);
    EXPECT_EQ(Settings->ShopPassword(), "new secret");
    type(page().EditEmail, "other@example.org");
    type(page().EditEmail, "walker@example.org");
    EXPECT_FALSE(Presenter->HasPendingChanges());
}

TEST_F(ShopSettings, LeavingWithPendingChangesAsks) {
    type(page().EditEmail, "other@example.org");
    QString busy;
    EXPECT_FALSE(Presenter->IsCloseOK(busy));
    answer(false);
    EXPECT_EQ(Presenter->ExitView(false), 170);
    ASSERT_NE(Presenter->Frame(), nullptr);
    answer(true);
    EXPECT_EQ(Presenter->ExitView(false), 0);
    EXPECT_EQ(Presenter->Frame(), nullptr);
    EXPECT_EQ(Settings->ShopLogin(), "walker@example.org");
    // A forced exit discards without asking.
    Presenter->Show(&Parent);
    type(page().EditEmail, "third@example.org");
    EXPECT_EQ(Presenter->ExitView(true), 0);
}

// A device event forces the page away while the question is open: the shop's ExitView answers 0.
TEST_F(ShopSettings, ForcedExitDuringTheQuestion) {
    type(page().EditEmail, "other@example.org");
    QPointer<TFrameShopSettings> frame = Presenter->Frame();
    Runner.Expect("FormCallBack", [this](QDialog& d) {
        EXPECT_EQ(Presenter->ExitView(true), 0);
        RunDeferredDeletes();
        d.findChild<QAbstractButton*>("btnNo")->click();
    });
    EXPECT_EQ(Presenter->ExitView(false), 0);
    EXPECT_TRUE(frame.isNull());
}

TEST_F(ShopSettings, Links) {
    EXPECT_EQ(ShopLinkAddress("https://shop.example", "?cl=register&", "DE"),
              "https://shop.example?cl=register&lang=1&referrer=trekora");
    EXPECT_EQ(ShopLinkAddress("https://shop.example", "/mein-konto?", "en"),
              "https://shop.example/mein-konto?lang=0&referrer=trekora");
    EXPECT_EQ(ShopLinkAddress("https://shop example", "/mein-konto?", "de"), QString());
    TLanguage::Instance()->SetLanguageID("de");
    page().OpenLink(page().HyperLinkEditCreateAccount);
    page().OpenLink(page().HyperLinkEditForgotPassword);
    ASSERT_EQ(Opened.size(), 2);
    EXPECT_TRUE(Opened[0].endsWith("lang=1&referrer=trekora"));
    EXPECT_TRUE(Opened[1].startsWith("https://shop.example/passwort-vergessen?"));
    page().SetShopBaseURL("https://shop example");
    Runner.Expect("MessageForm", [](QDialog& d) { ModalScript::Click(d, "cxButtonOK"); });
    page().OpenLink(page().HyperLinkEditMyAccount);
    EXPECT_EQ(Opened.size(), 2);
}

// Where nothing opens the shop's pages (no browser is set up), a click on each link tells the
// user so in the program's message over the page and names the address, to be opened some other
// way. A link that makes no web address (a damaged stored base address) opens nothing, and the
// user is told why, with the address it made.
TEST_F(ShopSettings, ALinkNothingOpensIsNamedToTheUser) {
    TLanguage::Instance()->SetLanguageID("en");
    OpenerAnswer = false;
    Parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Parent));
    const struct {
        QLabel* Link;
        QString Address;
    } links[] = {
        {page().HyperLinkEditCreateAccount, "https://shop.example?cl=register&lang=0&referrer=trekora"},
        {page().HyperLinkEditForgotPassword, "https://shop.example/passwort-vergessen?lang=0&referrer=trekora"},
        {page().HyperLinkEditMyAccount, "https://shop.example/mein-konto?lang=0&referrer=trekora"},
    };
    for (const auto& l : links) {
        SCOPED_TRACE(l.Link->objectName().toStdString());
        ASSERT_TRUE(l.Link->isVisible());
        Opened.clear();
        QString heading, told;
        const QWidget* owner = nullptr;
        Runner.Expect("MessageForm", [&](QDialog& d) {
            auto& message = dynamic_cast<TMessageForm&>(d);
            heading = message.cxLabelHeading->text();
            told = message.PlainText();
            owner = d.parentWidget();
            ModalScript::Click(d, "cxButtonOK");
        });
        QTest::mouseClick(l.Link, Qt::LeftButton, {}, l.Link->rect().center());
        EXPECT_EQ(Opened, QStringList{l.Address});
        EXPECT_EQ(heading, PageText("String_Not_Opened_Heading"));
        EXPECT_EQ(told, FormatText(PageText("String_Not_Opened_Text"), {l.Address}).replace("\r\n", "\n"));
        EXPECT_EQ(owner, &page());
    }
    EXPECT_EQ(Runner.Shown().size(), std::size(links));

    page().SetShopBaseURL("https://shop example");
    Opened.clear();
    QString told;
    Runner.Expect("MessageForm", [&told](QDialog& d) {
        told = dynamic_cast<TMessageForm&>(d).PlainText();
        ModalScript::Click(d, "cxButtonOK");
    });
    QTest::mouseClick(page().HyperLinkEditMyAccount, Qt::LeftButton, {},
                      page().HyperLinkEditMyAccount->rect().center());
    EXPECT_TRUE(Opened.isEmpty());
    EXPECT_EQ(Runner.Shown().size(), std::size(links) + 1);
    EXPECT_EQ(told, "Trekora opens only web addresses that begin with http://, https:// or www. and contain no spaces. "
                    "This address is not one, and was not opened:\n\nhttps://shop example/mein-konto?");
}

TEST_F(ShopSettings, ShowWithoutParentAndDestroyedPresenter) {
    EXPECT_THROW(TFrameShopSettings().Show(nullptr), EInvalidOperation);
    QPointer<TFrameShopSettings> frame = Presenter->Frame();
    Presenter.reset();
    EXPECT_TRUE(Subject.Observers.empty());
    ASSERT_FALSE(frame.isNull());
    QTest::keyClicks(frame->EditEmail, "x");
    frame->ButtonApply->click();
    RunDeferredDeletes();
    EXPECT_TRUE(frame.isNull());
}

} // namespace
