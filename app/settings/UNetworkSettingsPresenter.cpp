/*
 * Connects the proxy settings page to the settings object's internet group. Show creates the page
 * once, fills it from the group and hands it this presenter. SettingsChanged writes only the
 * values the page marks changed, while SaveSettings writes every value read from the page. Both
 * lay those values over a fresh copy of the group and store the result with one
 * SetInternetSettings call. ExitView and the destructor unhook the page from this presenter before
 * leaving it.
 */
#include "app/settings/UNetworkSettingsPresenter.h"
#include "app/settings/frmNetworkSettingsView.h"
#include "foundation/UParameter.h"

namespace {

// With All set the copy always happens; otherwise only a value whose Changed flag is set replaces
// the field, and the group keeps its own value.
template <typename T> void take(const TDOValue<T>& Value, T& Field, bool All) {
    if (All || Value.Changed)
        Field = Value.Value;
}

// The page's values laid over the current group: all of them, or only those marked changed.
TInternetSettings merged(TInternetSettings Group, const TDONetworkSettings& Values, bool All) {
    take(Values.UseProxyServer, Group.UseProxyServer, All);
    take(Values.InheritProxySettings, Group.InheritProxySettings, All);
    take(Values.HTTPProxyServer, Group.HTTPProxyServer, All);
    take(Values.HTTPProxyPort, Group.HTTPProxyPort, All);
    take(Values.HTTPProxyUserName, Group.HTTPProxyUserName, All);
    take(Values.HTTPProxyPassword, Group.HTTPProxyPassword, All);
    take(Values.SSLProxyServer, Group.SSLProxyServer, All);
    take(Values.SSLProxyPort, Group.SSLProxyPort, All);
    take(Values.SSLProxyUserName, Group.SSLProxyUserName, All);
    take(Values.SSLProxyPassword, Group.SSLProxyPassword, All);
    // Group is taken by value, so the stored group is untouched until the caller stores the
    // result.
    return Group;
}

} // namespace

TNetworkSettingsPresenter::TNetworkSettingsPresenter(TFCParameter& Settings, IMessageSubject* StateSubject)
    : TSettingsObserver(StateSubject), FSettings(Settings) {}

TNetworkSettingsPresenter::~TNetworkSettingsPresenter() {
    // The page drops its pointer to this presenter first, so a late event from it cannot call into
    // a presenter being destroyed.
    if (FFrameNetworkSettings)
        FFrameNetworkSettings->SetPresenter(nullptr);
    LeaveSettingsPage(FFrameNetworkSettings.data());
}

void TNetworkSettingsPresenter::Show(QWidget* Parent) {
    if (FFrameNetworkSettings.isNull()) {
        auto* frame = new TFrameNetworkSettings;
        // The QPointer clears itself when the frame is deleted, and the isNull checks in Show and
        // SaveSettings rely on that.
        FFrameNetworkSettings = frame;
        frame->setParent(Parent);
        frame->InitFrame();
        FView = frame;
        FNetworkSettingsView = frame;
        FNetworkSettingsView->SetPresenter(this);
        const TInternetSettings group = FSettings.InternetSettings();
        TDONetworkSettings values;
        values.HTTPProxyServer.Value = group.HTTPProxyServer;
        values.HTTPProxyPort.Value = group.HTTPProxyPort;
        values.HTTPProxyUserName.Value = group.HTTPProxyUserName;
        values.HTTPProxyPassword.Value = group.HTTPProxyPassword;
        values.SSLProxyServer.Value = group.SSLProxyServer;
        values.SSLProxyPort.Value = group.SSLProxyPort;
        values.SSLProxyUserName.Value = group.SSLProxyUserName;
        values.SSLProxyPassword.Value = group.SSLProxyPassword;
        values.UseProxyServer.Value = group.UseProxyServer;
        values.InheritProxySettings.Value = group.InheritProxySettings;
        // Only the Value parts are filled here; no Changed flag is set.
        FNetworkSettingsView->PopulateSettings(&values);
        FView->Show(Parent);
    } else if (FFrameNetworkSettings->isHidden()) {
        FView->Show(Parent);
    }
}

int TNetworkSettingsPresenter::ExitView(bool /*Force*/) {
    // The view pointers are cleared before the page goes, so a later SaveSettings finds no view to
    // read from and returns.
    FView = nullptr;
    FNetworkSettingsView = nullptr;
    if (FFrameNetworkSettings)
        FFrameNetworkSettings->SetPresenter(nullptr);
    LeaveSettingsPage(FFrameNetworkSettings.data());
    FFrameNetworkSettings.clear();
    return 0;
}

bool TNetworkSettingsPresenter::IsCloseOK(QString& BusyMessage) {
    BusyMessage.clear();
    return true;
}

void TNetworkSettingsPresenter::SaveSettings() {
    // Without a live page there is nothing to read, and the stored group is kept as it is.
    if (FFrameNetworkSettings.isNull() || FNetworkSettingsView == nullptr)
        return;
    TDONetworkSettings values;
    FNetworkSettingsView->GetSettings(values);
    // With All true, a blank server on the page overwrites the stored one even if its Changed flag
    // is unset.
    FSettings.SetInternetSettings(merged(FSettings.InternetSettings(), values, true));
}

void TNetworkSettingsPresenter::SettingsChanged(const TDONetworkSettings* DOSettings) {
    if (DOSettings == nullptr)
        return;
    // Example: a page that marked only the HTTP port as changed alters just that field; the other
    // nine stay as stored.
    FSettings.SetInternetSettings(merged(FSettings.InternetSettings(), *DOSettings, false));
}
