/*
 * Builds the proxy page: a use-proxy box, HTTP and SSL rows of server, port, user and password,
 * and an inherit box that mirrors the HTTP values into the SSL controls. Each user edit sets a
 * flag for its value and goes through Changed. Changed sends the whole page to the presenter's
 * SettingsChanged, then asks it to save, and clears the flags around both calls. Values set from
 * code go in with signals blocked, or through setText, which raises no textEdited, so loading
 * never reports. ApplyEnabling follows every change, and resizeEvent stretches the edits and
 * right-aligns the ports.
 */
#include "app/settings/frmNetworkSettingsView.h"
#include "app/settings/USettingsPageSupport.h"
#include "foundation/widgets/UPictureBox.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "ui/faces/UPresenterInterfaces.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QSpinBox>
#include <functional>

namespace {

// Layout in pixels: the margin to the page edges and between neighbours, the left edge of row
// labels and of edits, and the height of an edit row.
constexpr int Margin = 12;
constexpr int LabelLeft = 36;
constexpr int EditLeft = 190;
constexpr int RowHeight = 24;

// Sets the object name and hands the widget back, so a widget is created and named in one
// expression.
template <typename T> T* named(T* Widget, const char* Name) {
    Widget->setObjectName(QLatin1String(Name));
    return Widget;
}

QLineEdit* edit(QWidget* Parent, const char* Name, bool Password) {
    auto* e = named(new QLineEdit(Parent), Name);
    SuppressContextMenu(e);
    // Password edits hide the typed characters.
    if (Password) {
        e->setEchoMode(QLineEdit::Password);
        e->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    }
    return e;
}

QSpinBox* port(QWidget* Parent, const char* Name) {
    auto* spin = named(new QSpinBox(Parent), Name);
    // Any port number from 0 to 65535 can be entered.
    spin->setRange(0, 65535);
    spin->resize(80, RowHeight);
    return spin;
}

void setSpin(QSpinBox* Spin, int Value) {
    // Blocks valueChanged, so setting the spin from code does not run the handler that reports a
    // user change.
    const QSignalBlocker blocker(Spin);
    Spin->setValue(Value);
}

// Blocks the box's signals while code sets its state.
void setCheck(QCheckBox* Box, bool Value) {
    const QSignalBlocker blocker(Box);
    Box->setChecked(Value);
}

} // namespace

TFrameNetworkSettings::TFrameNetworkSettings(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("FrameNetworkSettings"));
    LabelProxySettings = named(new QLabel(this), "LabelProxySettings");
    QFont bold = LabelProxySettings->font();
    bold.setBold(true);
    LabelProxySettings->setFont(bold);
    ImageSeparator = CreateImageLine(this);
    ImageSeparator->setObjectName(QStringLiteral("ImageSeparator"));
    ImageSeparator->SetStretch(true);
    CheckBoxUseProxy = named(new QCheckBox(this), "CheckBoxUseProxy");
    LabelHttpProxyServer = named(new QLabel(this), "LabelHttpProxyServer");
    EditHttpProxyServer = edit(this, "EditHttpProxyServer", false);
    LabelHttpProxyPort = named(new QLabel(this), "LabelHttpProxyPort");
    SpinEditHttpProxyPort = port(this, "SpinEditHttpProxyPort");
    LabelHttpProxyUsername = named(new QLabel(this), "LabelHttpProxyUsername");
    EditHttpProxyUsername = edit(this, "EditHttpProxyUsername", false);
    LabelHttpProxyPassword = named(new QLabel(this), "LabelHttpProxyPassword");
    EditHttpProxyPasswort = edit(this, "EditHttpProxyPasswort", true);
    CheckBoxInheritSettings = named(new QCheckBox(this), "CheckBoxInheritSettings");
    LabelSSLProxyServer = named(new QLabel(this), "LabelSSLProxyServer");
    EditSSLProxyServer = edit(this, "EditSSLProxyServer", false);
    LabelSSLProxyPort = named(new QLabel(this), "LabelSSLProxyPort");
    SpinEditSSLProxyPort = port(this, "SpinEditSSLProxyPort");
    LabelSSLProxyUsername = named(new QLabel(this), "LabelSSLProxyUsername");
    EditSSLProxyUsername = edit(this, "EditSSLProxyUsername", false);
    LabelSSLProxyPassword = named(new QLabel(this), "LabelSSLProxyPassword");
    EditSSLProxyPasswort = edit(this, "EditSSLProxyPasswort", true);

    LabelProxySettings->move(Margin, 12);
    ImageSeparator->setGeometry(Margin, 32, 100, 2);
    CheckBoxUseProxy->move(24, 44);
    // Each row puts its label 4 pixels below the top of its 24-pixel edit, at the shared left
    // edges. The widths are provisional until resizeEvent runs.
    const struct {
        QLabel* Label;
        QWidget* Edit;
        int Y;
    } rows[] = {
        {LabelHttpProxyServer, EditHttpProxyServer, 76},      {LabelHttpProxyUsername, EditHttpProxyUsername, 108},
        {LabelHttpProxyPassword, EditHttpProxyPasswort, 140}, {LabelSSLProxyServer, EditSSLProxyServer, 208},
        {LabelSSLProxyUsername, EditSSLProxyUsername, 240},   {LabelSSLProxyPassword, EditSSLProxyPasswort, 272}};
    for (const auto& row : rows) {
        row.Label->move(LabelLeft, row.Y + 4);
        row.Edit->setGeometry(EditLeft, row.Y, 100, RowHeight);
    }
    // The port spins and their labels start at x 0. resizeEvent places them at the right edge.
    SpinEditHttpProxyPort->move(0, 76);
    LabelHttpProxyPort->move(0, 80);
    SpinEditSSLProxyPort->move(0, 208);
    LabelSSLProxyPort->move(0, 212);
    CheckBoxInheritSettings->move(24, 176);
    setMinimumSize(480, 310);

    // Toggling the proxy changes which controls are enabled before the change is reported.
    connect(CheckBoxUseProxy, &QCheckBox::clicked, this, [this] {
        ApplyEnabling();
        Changed(UseProxyServer);
    });
    connect(CheckBoxInheritSettings, &QCheckBox::clicked, this, [this] {
        // Checking inherit copies all four HTTP values to SSL and flags all four SSL values, so
        // one report carries them. Unchecking copies nothing: the SSL controls keep their last
        // values and become editable.
        if (CheckBoxInheritSettings->isChecked()) {
            CopyHttpToSsl();
            FFlags[SSLProxyServer] = FFlags[SSLProxyPort] = FFlags[SSLProxyUserName] = FFlags[SSLProxyPassword] = true;
        }
        ApplyEnabling();
        Changed(InheritProxySettings);
    });
    // With the inherit box checked an HTTP value is copied into its SSL control, and both are
    // reported together so that the settings object takes them in one step.
    const auto inherited = [this](TFlag Flag, TFlag SslFlag, const std::function<void()>& Copy) {
        if (CheckBoxInheritSettings->isChecked()) {
            Copy();
            FFlags[SslFlag] = true;
        }
        ApplyEnabling();
        Changed(Flag);
    };
    connect(EditHttpProxyServer, &QLineEdit::textEdited, this, [this, inherited] {
        inherited(HTTPProxyServer, SSLProxyServer,
                  [this] { EditSSLProxyServer->setText(EditHttpProxyServer->text()); });
    });
    // valueChanged also fires while digits are typed. setSpin keeps the SSL copy from raising a
    // report of its own.
    connect(SpinEditHttpProxyPort, &QSpinBox::valueChanged, this, [this, inherited] {
        inherited(HTTPProxyPort, SSLProxyPort,
                  [this] { setSpin(SpinEditSSLProxyPort, SpinEditHttpProxyPort->value()); });
    });
    connect(EditHttpProxyUsername, &QLineEdit::textEdited, this, [this, inherited] {
        inherited(HTTPProxyUserName, SSLProxyUserName,
                  [this] { EditSSLProxyUsername->setText(EditHttpProxyUsername->text()); });
    });
    connect(EditHttpProxyPasswort, &QLineEdit::textEdited, this, [this, inherited] {
        inherited(HTTPProxyPassword, SSLProxyPassword,
                  [this] { EditSSLProxyPasswort->setText(EditHttpProxyPasswort->text()); });
    });
    // SSL edits report only their own value. They are enabled only while inherit is unchecked.
    connect(EditSSLProxyServer, &QLineEdit::textEdited, this, [this] { Changed(SSLProxyServer); });
    connect(SpinEditSSLProxyPort, &QSpinBox::valueChanged, this, [this] { Changed(SSLProxyPort); });
    // The SSL user name decides whether the SSL password is enabled, so the enabling is reapplied.
    connect(EditSSLProxyUsername, &QLineEdit::textEdited, this, [this] {
        ApplyEnabling();
        Changed(SSLProxyUserName);
    });
    connect(EditSSLProxyPasswort, &QLineEdit::textEdited, this, [this] { Changed(SSLProxyPassword); });
}

void TFrameNetworkSettings::InitFrame() {
    TranslateComponent(this);
    for (QLabel* label :
         {LabelProxySettings, LabelHttpProxyServer, LabelHttpProxyPort, LabelHttpProxyUsername, LabelHttpProxyPassword,
          LabelSSLProxyServer, LabelSSLProxyPort, LabelSSLProxyUsername, LabelSSLProxyPassword})
        label->adjustSize();
    CheckBoxUseProxy->adjustSize();
    CheckBoxInheritSettings->adjustSize();
    // With inherit already checked, the SSL controls are made to show the HTTP values. These
    // copies are no user change, so the flags are cleared afterwards.
    if (CheckBoxInheritSettings->isChecked())
        CopyHttpToSsl();
    ApplyEnabling();
    ClearFlags();
}

void TFrameNetworkSettings::Show(QWidget* Parent) {
    ShowSettingsPage(this, Parent);
}

void TFrameNetworkSettings::PopulateSettings(const TDONetworkSettings* DOSettings) {
    if (DOSettings == nullptr)
        return;
    // These values come from code. The boxes and spins are set with signals blocked and setText
    // raises no textEdited. Clearing the flags afterwards means nothing loaded counts as a change.
    setCheck(CheckBoxUseProxy, DOSettings->UseProxyServer.Value);
    setCheck(CheckBoxInheritSettings, DOSettings->InheritProxySettings.Value);
    EditHttpProxyServer->setText(DOSettings->HTTPProxyServer.Value);
    setSpin(SpinEditHttpProxyPort, DOSettings->HTTPProxyPort.Value);
    EditHttpProxyUsername->setText(DOSettings->HTTPProxyUserName.Value);
    EditHttpProxyPasswort->setText(DOSettings->HTTPProxyPassword.Value);
    EditSSLProxyServer->setText(DOSettings->SSLProxyServer.Value);
    setSpin(SpinEditSSLProxyPort, DOSettings->SSLProxyPort.Value);
    EditSSLProxyUsername->setText(DOSettings->SSLProxyUserName.Value);
    EditSSLProxyPasswort->setText(DOSettings->SSLProxyPassword.Value);
    ApplyEnabling();
    ClearFlags();
}

void TFrameNetworkSettings::UpdateSettings(const TDONetworkSettings* DOSettings) {
    if (DOSettings == nullptr)
        return;
    // Only values marked Changed overwrite their control and clear their flag. Other controls, and
    // any flags the user has set, stay as they are.
    const auto text = [this](const TDOValue<QString>& Value, QLineEdit* Edit, TFlag Flag) {
        if (Value.Changed) {
            Edit->setText(Value.Value);
            FFlags[Flag] = false;
        }
    };
    if (DOSettings->UseProxyServer.Changed) {
        setCheck(CheckBoxUseProxy, DOSettings->UseProxyServer.Value);
        FFlags[UseProxyServer] = false;
    }
    if (DOSettings->InheritProxySettings.Changed) {
        setCheck(CheckBoxInheritSettings, DOSettings->InheritProxySettings.Value);
        FFlags[InheritProxySettings] = false;
    }
    text(DOSettings->HTTPProxyServer, EditHttpProxyServer, HTTPProxyServer);
    if (DOSettings->HTTPProxyPort.Changed) {
        setSpin(SpinEditHttpProxyPort, DOSettings->HTTPProxyPort.Value);
        FFlags[HTTPProxyPort] = false;
    }
    text(DOSettings->HTTPProxyUserName, EditHttpProxyUsername, HTTPProxyUserName);
    text(DOSettings->HTTPProxyPassword, EditHttpProxyPasswort, HTTPProxyPassword);
    text(DOSettings->SSLProxyServer, EditSSLProxyServer, SSLProxyServer);
    if (DOSettings->SSLProxyPort.Changed) {
        setSpin(SpinEditSSLProxyPort, DOSettings->SSLProxyPort.Value);
        FFlags[SSLProxyPort] = false;
    }
    text(DOSettings->SSLProxyUserName, EditSSLProxyUsername, SSLProxyUserName);
    text(DOSettings->SSLProxyPassword, EditSSLProxyPasswort, SSLProxyPassword);
    ApplyEnabling();
}

void TFrameNetworkSettings::GetSettings(TDONetworkSettings& DOSettings) {
    DOSettings.UseProxyServer.Value = CheckBoxUseProxy->isChecked();
    DOSettings.InheritProxySettings.Value = CheckBoxInheritSettings->isChecked();
    // Texts are trimmed, so a server typed as " proxy " is read as "proxy". Ports are taken as the
    // spin holds them.
    DOSettings.HTTPProxyServer.Value = EditHttpProxyServer->text().trimmed();
    DOSettings.HTTPProxyPort.Value = SpinEditHttpProxyPort->value();
    DOSettings.HTTPProxyUserName.Value = EditHttpProxyUsername->text().trimmed();
    DOSettings.HTTPProxyPassword.Value = EditHttpProxyPasswort->text().trimmed();
    DOSettings.SSLProxyServer.Value = EditSSLProxyServer->text().trimmed();
    DOSettings.SSLProxyPort.Value = SpinEditSSLProxyPort->value();
    DOSettings.SSLProxyUserName.Value = EditSSLProxyUsername->text().trimmed();
    DOSettings.SSLProxyPassword.Value = EditSSLProxyPasswort->text().trimmed();
}

bool TFrameNetworkSettings::AnyFlagSet() const {
    for (bool flag : FFlags)
        if (flag)
            return true;
    return false;
}

void TFrameNetworkSettings::ClearFlags() {
    for (bool& flag : FFlags)
        flag = false;
}

// Each report carries the whole page, with Changed marking only the flags set since the last
// clear. For example, editing the HTTP server with inherit checked marks both HTTPProxyServer and
// SSLProxyServer.
void TFrameNetworkSettings::Changed(TFlag Flag) {
    FFlags[Flag] = true;
    if (FPresenter == nullptr)
        return;
    TDONetworkSettings values;
    GetSettings(values);
    values.UseProxyServer.Changed = FFlags[UseProxyServer];
    values.InheritProxySettings.Changed = FFlags[InheritProxySettings];
    values.HTTPProxyServer.Changed = FFlags[HTTPProxyServer];
    values.HTTPProxyPort.Changed = FFlags[HTTPProxyPort];
    values.HTTPProxyUserName.Changed = FFlags[HTTPProxyUserName];
    values.HTTPProxyPassword.Changed = FFlags[HTTPProxyPassword];
    values.SSLProxyServer.Changed = FFlags[SSLProxyServer];
    values.SSLProxyPort.Changed = FFlags[SSLProxyPort];
    values.SSLProxyUserName.Changed = FFlags[SSLProxyUserName];
    values.SSLProxyPassword.Changed = FFlags[SSLProxyPassword];
    // The presenter may delete the page while handling the report. The QPointer then turns null
    // and no member is touched.
    const QPointer<TFrameNetworkSettings> self(this);
    FPresenter->SettingsChanged(&values);
    if (!self)
        return;
    // The flags are cleared before saving so the reported changes are not counted again. The
    // presenter is checked again because the report may have detached it.
    ClearFlags();
    if (FPresenter != nullptr)
        FPresenter->SaveSettings();
    if (!self)
        return;
    // Cleared once more after saving, so anything flagged during the save leaves no pending
    // change.
    ClearFlags();
}

void TFrameNetworkSettings::CopyHttpToSsl() {
    // Copies the HTTP controls into the SSL ones without reporting. Callers set the SSL flags they
    // need.
    EditSSLProxyServer->setText(EditHttpProxyServer->text());
    setSpin(SpinEditSSLProxyPort, SpinEditHttpProxyPort->value());
    EditSSLProxyUsername->setText(EditHttpProxyUsername->text());
    EditSSLProxyPasswort->setText(EditHttpProxyPasswort->text());
}

void TFrameNetworkSettings::ApplyEnabling() {
    // With the proxy off, every HTTP and SSL control is disabled. With it on, the SSL controls are
    // enabled only while inherit is unchecked.
    const bool use = CheckBoxUseProxy->isChecked();
    const bool ownSsl = use && !CheckBoxInheritSettings->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(LabelHttpProxyServer), static_cast<QWidget*>(EditHttpProxyServer),
                       static_cast<QWidget*>(LabelHttpProxyPort), static_cast<QWidget*>(SpinEditHttpProxyPort),
                       static_cast<QWidget*>(LabelHttpProxyUsername), static_cast<QWidget*>(EditHttpProxyUsername),
                       static_cast<QWidget*>(CheckBoxInheritSettings)})
        w->setEnabled(use);
    for (QWidget* w : {static_cast<QWidget*>(LabelSSLProxyServer), static_cast<QWidget*>(EditSSLProxyServer),
                       static_cast<QWidget*>(LabelSSLProxyPort), static_cast<QWidget*>(SpinEditSSLProxyPort),
                       static_cast<QWidget*>(LabelSSLProxyUsername), static_cast<QWidget*>(EditSSLProxyUsername)})
        w->setEnabled(ownSsl);
    // A password is enabled only beside a user name that is not blank after trimming. For example,
    // with the proxy on, inherit unchecked and SSL user "  ", the SSL password stays disabled.
    const bool httpPassword = use && !EditHttpProxyUsername->text().trimmed().isEmpty();
    EditHttpProxyPasswort->setEnabled(httpPassword);
    LabelHttpProxyPassword->setEnabled(httpPassword);
    const bool sslPassword = ownSsl && !EditSSLProxyUsername->text().trimmed().isEmpty();
    EditSSLProxyPasswort->setEnabled(sslPassword);
    LabelSSLProxyPassword->setEnabled(sslPassword);
}

void TFrameNetworkSettings::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    // Example at width 480: user and password edits get 480 - (190 + 12) = 278. The 80-pixel spins
    // move to x 388, and a 30-pixel port label goes to 388 - 30 - 12 = 346. The server edits get
    // 346 - 190 - 12 = 144.
    const int w = width();
    const int wide = w - (EditHttpProxyServer->x() + Margin);
    for (QLineEdit* e : {EditHttpProxyUsername, EditHttpProxyPasswort, EditSSLProxyUsername, EditSSLProxyPasswort})
        e->resize(wide, e->height());
    const int spinLeft = w - SpinEditHttpProxyPort->width() - Margin;
    SpinEditHttpProxyPort->move(spinLeft, SpinEditHttpProxyPort->y());
    SpinEditSSLProxyPort->move(spinLeft, SpinEditSSLProxyPort->y());
    LabelHttpProxyPort->move(spinLeft - LabelHttpProxyPort->width() - Margin, LabelHttpProxyPort->y());
    LabelSSLProxyPort->move(spinLeft - LabelSSLProxyPort->width() - Margin, LabelSSLProxyPort->y());
    // Read after the port labels have moved, because the server edits end one margin before them.
    const int serverWidth = LabelHttpProxyPort->x() - EditHttpProxyServer->x() - Margin;
    EditHttpProxyServer->resize(serverWidth, EditHttpProxyServer->height());
    EditSSLProxyServer->resize(serverWidth, EditSSLProxyServer->height());
    // Spans the page less a margin on each side, which is 456 at width 480.
    ImageSeparator->resize(w - 2 * Margin, ImageSeparator->height());
}
