/*
 * Builds the shop account settings page: fixed-position edits, check boxes, an apply button and
 * three link labels, while resizeEvent stretches the edits, link panel and separator to the page
 * width. Each user edit or click first validates both fields, which updates the error icons and
 * the apply button. It then sets its own change flag and reports all values with their flags to
 * the presenter, after which the flags are cleared. PopulateSettings sets values without
 * reporting, and the apply button asks the presenter to save. Link labels open addresses built by
 * ShopLinkAddress, or show a message naming the address when that fails.
 */
#include "app/settings/frmShopSettingsView.h"
#include "app/settings/USettingsPageSupport.h"
#include "foundation/UInternetInterface.h"
#include "foundation/ULanguage.h"
#include "foundation/USystemRoutines.h"
#include "foundation/widgets/UPictureBox.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "foundation/widgets/UTypingLimit.h"
#include "ui/dialogs/FMessageForm.h"
#include "ui/faces/UPresenterInterfaces.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

constexpr int Margin = 12;

// Names the widget and hands it back, so creating and naming fit in one expression.
template <typename T> T* named(T* Widget, const char* Name) {
    Widget->setObjectName(QLatin1String(Name));
    return Widget;
}

// The icon sits hidden at the edit's trailing end until setError gives it a message.
QAction* errorMark(QLineEdit* Edit) {
    auto* action =
        Edit->addAction(QIcon(GetGraphicsDirectory() + QStringLiteral("edit_error.png")), QLineEdit::TrailingPosition);
    action->setVisible(false);
    return action;
}

// An empty message hides the mark. EmailError and PasswordError read the tool tip only while the
// mark is visible, so a hidden mark means no error even if an old tool tip remains.
void setError(QAction* Mark, const QString& Message) {
    Mark->setToolTip(Message);
    Mark->setVisible(!Message.isEmpty());
}

// Plain text keeps a translated caption from being read as rich text. These labels act as links
// only through the page's event filter.
QLabel* link(QWidget* Parent, const char* Name) {
    auto* label = named(new QLabel(Parent), Name);
    label->setTextFormat(Qt::PlainText);
    label->setCursor(Qt::PointingHandCursor);
    label->setStyleSheet(QStringLiteral("color: #0645ad; text-decoration: underline;"));
    return label;
}

} // namespace

// The path carries its own "?" or "&", so the query is appended directly. With path "/mein-konto?"
// and language "DE" the result ends in "/mein-konto?lang=1&referrer=trekora"; any other language
// gives "lang=0".
QString ShopLinkAddress(const QString& BaseURL, const QString& Path, const QString& LanguageID) {
    const QString address = BaseURL + Path;
    // Only base plus path is checked. An empty result tells OpenLink to show the not-a-web-address
    // message.
    if (!IsValidURL(address))
        return QString();
    return address + QStringLiteral("lang=%1&referrer=trekora")
                         .arg(LanguageID.toLower() == QLatin1String("de") ? QLatin1Char('1') : QLatin1Char('0'));
}

TFrameShopSettings::TFrameShopSettings(QWidget* Parent, TURLOpener LinkOpener)
    : QWidget(Parent), FLinkOpener(std::move(LinkOpener)) {
    setObjectName(QStringLiteral("FrameShopSettings"));
    LabelAccountData = named(new QLabel(this), "LabelAccountData");
    QFont bold = LabelAccountData->font();
    bold.setBold(true);
    LabelAccountData->setFont(bold);
    ImageSeparator = CreateImageLine(this);
    ImageSeparator->setObjectName(QStringLiteral("ImageSeparator"));
    ImageSeparator->SetStretch(true);
    LabelEmail = named(new QLabel(this), "LabelEmail");
    EditEmail = named(new QLineEdit(this), "EditEmail");
    // Stored values are shown and applied whole: the limits are for typing.
    SetTypingLimit(EditEmail, 80);
    SuppressContextMenu(EditEmail);
    LabelPassword = named(new QLabel(this), "LabelPassword");
    EditPassword = named(new QLineEdit(this), "EditPassword");
    SetTypingLimit(EditPassword, 20);
    EditPassword->setEchoMode(QLineEdit::Password);
    EditPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    SuppressContextMenu(EditPassword);
    FEmailError = errorMark(EditEmail);
    FPasswordError = errorMark(EditPassword);
    CheckBoxAutoLogin = named(new QCheckBox(this), "CheckBoxAutoLogin");
    CheckBoxSaveLoginData = named(new QCheckBox(this), "CheckBoxSaveLoginData");
    ButtonApply = named(new QPushButton(this), "ButtonApply");
    PanelShopLinks = named(new QWidget(this), "PanelShopLinks");
    HyperLinkEditCreateAccount = link(PanelShopLinks, "HyperLinkEditCreateAccount");
    HyperLinkEditForgotPassword = link(PanelShopLinks, "HyperLinkEditForgotPassword");
    HyperLinkEditMyAccount = link(PanelShopLinks, "HyperLinkEditMyAccount");
    for (QLabel* l : {HyperLinkEditCreateAccount, HyperLinkEditForgotPassword, HyperLinkEditMyAccount})
        l->installEventFilter(this);

    // Positions are fixed; resizeEvent sets the widths of the edits, link panel and separator. It
    // also moves the forgot-password and my-account links along the row, so my-account's position
    // here is temporary.
    LabelAccountData->move(Margin, 12);
    ImageSeparator->setGeometry(Margin, 32, 100, 2);
    LabelEmail->move(24, 48);
    EditEmail->setGeometry(140, 44, 100, 24);
    LabelPassword->move(24, 80);
    EditPassword->setGeometry(140, 76, 100, 24);
    CheckBoxAutoLogin->move(140, 110);
    CheckBoxSaveLoginData->move(140, 134);
    ButtonApply->setGeometry(140, 164, 110, 25);
    PanelShopLinks->setGeometry(24, 204, 500, 24);
    HyperLinkEditCreateAccount->move(0, 4);
    HyperLinkEditMyAccount->move(0, 4);
    setMinimumSize(420, 240);

    // textEdited fires only for typing, so text set from code marks nothing. Validation runs
    // before the report, so the button and icons already match the new text when the presenter
    // sees it.
    connect(EditEmail, &QLineEdit::textEdited, this, [this] {
        ValidatePage();
        FLoginChanged = true;
        Report();
    });
    connect(EditPassword, &QLineEdit::textEdited, this, [this] {
        ValidatePage();
        FPasswordChanged = true;
        Report();
    });
    // clicked is not emitted by setChecked. ApplyAutoLogin may silently force save-login-data on,
    // so only the auto-login flag is set for this click.
    connect(CheckBoxAutoLogin, &QCheckBox::clicked, this, [this] {
        ValidatePage();
        ApplyAutoLogin();
        FAutoLoginStatusChanged = true;
        Report();
    });
    connect(CheckBoxSaveLoginData, &QCheckBox::clicked, this, [this] {
        ValidatePage();
        FSaveLoginDataStatusChanged = true;
        Report();
    });
    connect(ButtonApply, &QPushButton::clicked, this, [this] {
        // Saving may destroy this page; the guard keeps ClearFlags off a deleted object.
        const QPointer<TFrameShopSettings> self(this);
        if (FPresenter != nullptr)
            FPresenter->SaveSettings();
        if (self)
            ClearFlags();
    });
}

void TFrameShopSettings::InitFrame() {
    TranslateComponent(this);
    // Sizes are taken after translation because captions change width, and resizeEvent chains the
    // link positions from these widths.
    for (QLabel* l : {LabelAccountData, LabelEmail, LabelPassword, HyperLinkEditCreateAccount,
                      HyperLinkEditForgotPassword, HyperLinkEditMyAccount})
        l->adjustSize();
    CheckBoxAutoLogin->adjustSize();
    CheckBoxSaveLoginData->adjustSize();
    ClearFlags();
}

void TFrameShopSettings::Show(QWidget* Parent) {
    ShowSettingsPage(this, Parent);
}

// A null object leaves the page unchanged.
void TFrameShopSettings::PopulateSettings(const TDOShopSettings* DOSettings) {
    if (DOSettings == nullptr)
        return;
    {
        const QSignalBlocker autoBlocker(CheckBoxAutoLogin);
        const QSignalBlocker saveBlocker(CheckBoxSaveLoginData);
        // With signals blocked, no handler runs for these values.
        CheckBoxAutoLogin->setChecked(DOSettings->AutoLogin.Value);
        CheckBoxSaveLoginData->setChecked(DOSettings->SaveLoginData.Value);
    }
    SetLimitedText(EditEmail, DOSettings->Login.Value);
    SetLimitedText(EditPassword, DOSettings->Password.Value);
    // The auto-login rule and the validation hold for values set from code too; nothing reports.
    ApplyAutoLogin();
    ValidatePage();
    ClearFlags();
    // Just populated, nothing is pending.
    AllowApplyChanges(false);
}

// Only the Value fields are written; Report sets the Changed fields from the page's flags.
void TFrameShopSettings::GetSettings(TDOShopSettings& DOSettings) {
    DOSettings.Login.Value = EditEmail->text();
    DOSettings.Password.Value = EditPassword->text();
    DOSettings.SaveLoginData.Value = CheckBoxSaveLoginData->isChecked();
    DOSettings.AutoLogin.Value = CheckBoxAutoLogin->isChecked();
}

// The presenter allows what is pending; the page never lets a value it marks as wrong be applied.
void TFrameShopSettings::AllowApplyChanges(bool Allow) {
    // For example, the presenter may allow changes while auto-login is on and the password is
    // empty; FieldsValid is then false and the button stays disabled.
    ButtonApply->setEnabled(Allow && FieldsValid());
}

QString TFrameShopSettings::EmailError() const {
    return FEmailError->isVisible() ? FEmailError->toolTip() : QString();
}

QString TFrameShopSettings::PasswordError() const {
    return FPasswordError->isVisible() ? FPasswordError->toolTip() : QString();
}

void TFrameShopSettings::ClearFlags() {
    FLoginChanged = FPasswordChanged = FSaveLoginDataStatusChanged = FAutoLoginStatusChanged = false;
}

// While auto-login is checked, save-login-data is forced on and locked. Unchecking auto-login
// unlocks the box but leaves it checked.
void TFrameShopSettings::ApplyAutoLogin() {
    if (CheckBoxAutoLogin->isChecked()) {
        const QSignalBlocker blocker(CheckBoxSaveLoginData);
        CheckBoxSaveLoginData->setChecked(true);
        CheckBoxSaveLoginData->setEnabled(false);
    } else {
        CheckBoxSaveLoginData->setEnabled(true);
    }
}

// Each validator reapplies the button rule. The call after ValidateEmail sees both errors current,
// so the button ends in the right state.
void TFrameShopSettings::ValidatePage() {
    ValidatePassword();
    ValidateEmail();
}

void TFrameShopSettings::ValidateEmail() {
    const QString email = EditEmail->text();
    QString error;
    // A non-empty address in the wrong format takes precedence over the empty-address error, which
    // only applies while auto-login is checked.
    if (!email.isEmpty() && !IsValidEmailAddress(email))
        error = LanguageText("String_Shop_Error_Invalid_EMail_Format");
    else if (CheckBoxAutoLogin->isChecked() && email.trimmed().isEmpty())
        error = LanguageText("String_Shop_Error_EMail_Empty");
    setError(FEmailError, error);
    ApplyButtonRule();
}

void TFrameShopSettings::ValidatePassword() {
    const bool missing = CheckBoxAutoLogin->isChecked() && EditPassword->text().trimmed().isEmpty();
    setError(FPasswordError, missing ? LanguageText("String_Shop_Error_Password_Empty") : QString());
    ApplyButtonRule();
}

// The page's own rule, and no edit showing an error: a password beside an e-mail that is none
// would pass the rule alone.
bool TFrameShopSettings::FieldsValid() const {
    const QString email = EditEmail->text().trimmed();
    const QString password = EditPassword->text().trimmed();
    const bool validEmail = IsValidEmailAddress(email);
    bool valid;
    // Without auto-login, the e-mail "a" with an empty password fails, because it is not both
    // empty, not valid, and has no password.
    if (!CheckBoxAutoLogin->isChecked())
        valid = (email.isEmpty() && password.isEmpty()) || validEmail || !password.isEmpty();
    else
        valid = validEmail && !password.isEmpty();
    return valid && EmailError().isEmpty() && PasswordError().isEmpty();
}

void TFrameShopSettings::ApplyButtonRule() {
    ButtonApply->setEnabled(FieldsValid());
}

// Without a presenter, nothing is reported and the flags stay set.
void TFrameShopSettings::Report() {
    if (FPresenter == nullptr)
        return;
    TDOShopSettings values;
    GetSettings(values);
    values.Login.Changed = FLoginChanged;
    values.Password.Changed = FPasswordChanged;
    values.SaveLoginData.Changed = FSaveLoginDataStatusChanged;
    values.AutoLogin.Changed = FAutoLoginStatusChanged;
    // The presenter may destroy the page while it handles the values. Clearing the flags
    // afterwards makes each report carry only the changes since the previous one.
    const QPointer<TFrameShopSettings> self(this);
    FPresenter->SettingsChanged(&values);
    if (self)
        ClearFlags();
}

void TFrameShopSettings::OpenLink(QLabel* Link) {
    QString path;
    // Each path ends in "?" or "&" so ShopLinkAddress can append the query. Any other label opens
    // nothing.
    if (Link == HyperLinkEditCreateAccount)
        path = QStringLiteral("?cl=register&");
    else if (Link == HyperLinkEditForgotPassword)
        path = QStringLiteral("/passwort-vergessen?");
    else if (Link == HyperLinkEditMyAccount)
        path = QStringLiteral("/mein-konto?");
    else
        return;
    const QString address = ShopLinkAddress(FShopBaseURL, path, TLanguage::Instance()->LanguageID());
    if (!address.isEmpty() && OpenURL(FLinkOpener, address))
        return;
    // A stored base address that makes no web address, or a link no desktop opens, would make the
    // click do nothing visible: the user learns the address and why.
    const TNotOpenedMessage message =
        address.isEmpty() ? NotWebAddressMessage(FShopBaseURL + path) : NotOpenedMessage(address);
    ShowMessageDialog(this, message.Heading, message.Body);
}

bool TFrameShopSettings::eventFilter(QObject* Watched, QEvent* Event) {
    // Only a mouse release on one of the three links opens it. Returning true consumes the event;
    // everything else goes to the base filter.
    if (Event->type() == QEvent::MouseButtonRelease)
        for (QLabel* l : {HyperLinkEditCreateAccount, HyperLinkEditForgotPassword, HyperLinkEditMyAccount})
            if (Watched == l) {
                OpenLink(l);
                return true;
            }
    return QWidget::eventFilter(Watched, Event);
}

void TFrameShopSettings::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    const int w = width();
    // The links are chained left to right from create-account with Margin gaps, so they follow the
    // translated widths set in InitFrame.
    HyperLinkEditForgotPassword->move(HyperLinkEditCreateAccount->x() + HyperLinkEditCreateAccount->width() + Margin,
                                      HyperLinkEditCreateAccount->y());
    HyperLinkEditMyAccount->move(HyperLinkEditForgotPassword->x() + HyperLinkEditForgotPassword->width() + Margin,
                                 HyperLinkEditCreateAccount->y());
    // The edits reach Margin short of the right edge: a width of 420 gives 420 - (140 + 12) = 268.
    const int editWidth = w - (EditEmail->x() + Margin);
    EditEmail->resize(editWidth, EditEmail->height());
    EditPassword->resize(editWidth, EditPassword->height());
    PanelShopLinks->resize(w - PanelShopLinks->x() - Margin, PanelShopLinks->height());
    ImageSeparator->resize(w - 2 * Margin, ImageSeparator->height());
}
