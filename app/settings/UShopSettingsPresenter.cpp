/*
 * Drives the shop account page. Show builds the page once, fills it from the settings object and
 * records those four values as the old ones. The page then reports each edit through
 * SettingsChanged, which compares the full set against the old values and enables Apply.
 * SaveSettings writes the page's values to the settings object and makes them the new old values.
 * ExitView asks before dropping pending changes unless forced, and LeavePage, which the destructor
 * also runs, detaches the page from this presenter.
 */
#include "app/settings/UShopSettingsPresenter.h"
#include "app/settings/frmShopSettingsView.h"
#include "foundation/ULanguage.h"
#include "foundation/UParameter.h"
#include "ui/dialogs/FCallBackForm.h"

TShopSettingsPresenter::TShopSettingsPresenter(TFCParameter& Settings, IMessageSubject* StateSubject,
                                               TURLOpener LinkOpener)
    : TSettingsObserver(StateSubject), FSettings(Settings), FLinkOpener(std::move(LinkOpener)) {}

TShopSettingsPresenter::~TShopSettingsPresenter() {
    // Detaches the page, so it no longer holds a pointer to this presenter.
    LeavePage();
}

void TShopSettingsPresenter::Show(QWidget* Parent) {
    // A page that still exists is reused. The QPointer turns null once Qt has deleted the page,
    // and the next Show builds a new one.
    if (FFrameShopSettings.isNull()) {
        auto* frame = new TFrameShopSettings(nullptr, FLinkOpener);
        FFrameShopSettings = frame;
        frame->setParent(Parent);
        frame->InitFrame();
        frame->SetShopBaseURL(FSettings.ShopBaseURL());
        FView = frame;
        FShopSettingsView = frame;
        FShopSettingsView->SetPresenter(this);
        TDOShopSettings values;
        // Each chained assignment stores the value both in the page's data and as the old value
        // that later reports are compared against.
        values.Login.Value = FOldShopLogin = FSettings.ShopLogin();
        values.Password.Value = FOldShopPassword = FSettings.ShopPassword();
        values.SaveLoginData.Value = FOldShopSaveLoginData = FSettings.ShopSaveLoginData();
        values.AutoLogin.Value = FOldShopAutoLogin = FSettings.ShopAutoLogin();
        FShopSettingsView->PopulateSettings(&values);
        FView->Show(Parent);
    } else if (FFrameShopSettings->isHidden()) {
        FView->Show(Parent);
    }
}

void TShopSettingsPresenter::LeavePage() {
    FView = nullptr;
    FShopSettingsView = nullptr;
    if (FFrameShopSettings)
        FFrameShopSettings->SetPresenter(nullptr);
    LeaveSettingsPage(FFrameShopSettings.data());
    FFrameShopSettings.clear();
}

int TShopSettingsPresenter::ExitView(bool Force) {
    if (!Force && FHasPendingChanges && FFrameShopSettings) {
        // While the modal question runs, this strong reference keeps the presenter alive when a
        // shared_ptr owns it, because the answer is handled after the dialog returns.
        const auto keep = weak_from_this().lock();
        const bool leave = ShowYesNoQuestion(LanguageText("Title_Warning"),
                                             TDialogBody(LanguageText("String_Shop_Warning_Settings_Changed")),
                                             LanguageText("String_Callback_Yes"), LanguageText("String_Callback_No"));
        // A forced exit during the question has already taken the page.
        if (FFrameShopSettings.isNull())
            return 0;
        // Declining keeps the page and its pending changes, and returns 170 instead of 0.
        if (!leave)
            return 170;
    }
    FHasPendingChanges = false;
    LeavePage();
    return 0;
}

bool TShopSettingsPresenter::IsCloseOK(QString& BusyMessage) {
    // The message is filled in every case. Closing is allowed only with nothing pending.
    BusyMessage = LanguageText("String_Shop_Warning_Settings_Changed");
    return !FHasPendingChanges;
}

// Pending is what Apply would save: any of the page's four values against the saved one, not only
// those of the latest report (the page clears its flags after each), so a password changed earlier
// stays pending when the e-mail is typed back, and so does a check box the auto-login rule moved.
void TShopSettingsPresenter::SettingsChanged(const TDOShopSettings* DOSettings) {
    // A null report counts as no pending change.
    FHasPendingChanges = false;
    if (DOSettings != nullptr)
        FHasPendingChanges = DOSettings->Login.Value != FOldShopLogin ||
                             DOSettings->Password.Value != FOldShopPassword ||
                             DOSettings->SaveLoginData.Value != FOldShopSaveLoginData ||
                             DOSettings->AutoLogin.Value != FOldShopAutoLogin;
    if (FShopSettingsView != nullptr)
        FShopSettingsView->AllowApplyChanges(FHasPendingChanges);
}

void TShopSettingsPresenter::SaveSettings() {
    if (FShopSettingsView == nullptr)
        return;
    TDOShopSettings values;
    FShopSettingsView->GetSettings(values);
    FSettings.SetShopLogin(values.Login.Value);
    FSettings.SetShopPassword(values.Password.Value);
    FSettings.SetShopSaveLoginData(values.SaveLoginData.Value);
    FSettings.SetShopAutoLogin(values.AutoLogin.Value);
    // The saved values become the new baseline, so later reports compare against what was just
    // written.
    FOldShopLogin = values.Login.Value;
    FOldShopPassword = values.Password.Value;
    FOldShopSaveLoginData = values.SaveLoginData.Value;
    FOldShopAutoLogin = values.AutoLogin.Value;
    FHasPendingChanges = false;
    FShopSettingsView->AllowApplyChanges(false);
}
