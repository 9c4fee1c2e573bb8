/*
 * Connects the general settings page (update checks, download folder, search folders) to the
 * settings object. Show creates and fills the page once. The Request methods read the page through
 * PageValues, which fails once the page has been left, so each modal step or handler call is
 * followed by a fresh PageValues check. Most of them first take a strong reference from
 * weak_from_this, so the presenter stays alive if the page is left meanwhile. SettingsChanged
 * writes only the fields marked changed, while SaveSettings writes the page's three editable
 * values.
 */
#include "app/settings/USettingsPresenter.h"
#include "app/settings/FDescriptionRTF.h"
#include "app/settings/frmSettingsView.h"
#include "foundation/ULanguage.h"
#include "foundation/UParameter.h"
#include "foundation/USystemRoutines.h"
#include "platform/UPaths.h"
#include "ui/dialogs/UShellBrowser.h"

#include <QFileInfo>

TSettingsPresenter::TSettingsPresenter(TFCParameter& Settings, IMessageSubject* StateSubject)
    : TSettingsObserver(StateSubject), FSettings(Settings) {}

TSettingsPresenter::~TSettingsPresenter() {
    if (FFrameSettings)
        FFrameSettings->SetPresenter(nullptr);
    LeaveSettingsPage(FFrameSettings.data());
}

void TSettingsPresenter::Show(QWidget* Parent) {
    if (FFrameSettings.isNull()) {
        auto* frame = new TFrameSettings;
        FFrameSettings = frame;
        frame->setParent(Parent);
        frame->InitFrame();
        FView = frame;
        FSettingsView = frame;
        FSettingsView->SetPresenter(this);
        TDOSettings values;
        // Any state other than Denied shows as enabled, so only Denied unticks the box.
        values.EnableAutomaticUpdates.Value = FSettings.UpdateCheckAllowed() != TUpdateManagerState::Denied;
        values.NotifyNavigatorUpdates.Value = FSettings.MNUpdateCheckAllowed();
        values.DownloadDirectory.Value = FSettings.InternetDownloadDir();
        values.SearchDirectories.Value = FSettings.HDDSearchPathList();
        FSettingsView->PopulateSettings(&values);
        FView->Show(Parent);
    } else if (FFrameSettings->isHidden()) {
        FView->Show(Parent);
    }
}

int TSettingsPresenter::ExitView(bool /*Force*/) {
    FView = nullptr;
    FSettingsView = nullptr;
    if (FFrameSettings)
        FFrameSettings->SetPresenter(nullptr);
    LeaveSettingsPage(FFrameSettings.data());
    FFrameSettings.clear();
    return 0;
}

bool TSettingsPresenter::IsCloseOK(QString& BusyMessage) {
    BusyMessage.clear();
    return true;
}

bool TSettingsPresenter::PageValues(TDOSettings& Values) {
    // This also returns false after ExitView, because the view pointer is cleared there while the
    // page may still await deletion.
    if (FFrameSettings.isNull() || FSettingsView == nullptr)
        return false;
    FSettingsView->GetSettings(Values);
    return true;
}

void TSettingsPresenter::SettingsChanged(const TDOSettings* DOSettings) {
    if (DOSettings == nullptr)
        return;
    if (DOSettings->EnableAutomaticUpdates.Changed)
        FSettings.SetUpdateCheckAllowed(DOSettings->EnableAutomaticUpdates.Value ? TUpdateManagerState::Allowed
                                                                                 : TUpdateManagerState::Denied);
    if (DOSettings->NotifyNavigatorUpdates.Changed)
        FSettings.SetMNUpdateCheckAllowed(DOSettings->NotifyNavigatorUpdates.Value);
    if (DOSettings->DownloadDirectory.Changed)
        FSettings.SetInternetDownloadDir(DOSettings->DownloadDirectory.Value);
    if (DOSettings->SearchDirectories.Changed)
        FSettings.HDDSearchPathList() = DOSettings->SearchDirectories.Value;
}

// UpdateCheckAllowed has no control on the page and is never written here.
void TSettingsPresenter::SaveSettings() {
    TDOSettings values;
    if (!PageValues(values))
        return;
    FSettings.HDDSearchPathList() = values.SearchDirectories.Value;
    FSettings.SetInternetDownloadDir(values.DownloadDirectory.Value);
    FSettings.SetMNUpdateCheckAllowed(values.NotifyNavigatorUpdates.Value);
}

void TSettingsPresenter::RequestShowMirtNavigatorUpdatesInfo() {
    // keep is empty when no shared_ptr owns the presenter; the dialog still runs.
    const auto keep = weak_from_this().lock();
    TFormRTFDescription::DescriptionShowModal(nullptr, LanguageText("String_Settings_Description"),
                                              LanguageText("String_Settings_RTF_Description_MN_Updates"));
}

void TSettingsPresenter::RequestChooseDownloadDir() {
    const auto keep = weak_from_this().lock();
    TDOSettings values;
    if (!PageValues(values))
        return;
    QString start = values.DownloadDirectory.Value;
    // A page folder that is empty or not an existing directory is replaced by a system folder as
    // the picker's start.
    if (start.isEmpty() || !QFileInfo(start).isDir())
        GetSpecialFolderPath(5, false, start);
    TShellBrowser browser;
    browser.StartDirectory = start;
    browser.LabelTitle = LanguageText("FrameSettings_LabelDownloadDirCaption");
    const bool chosen = browser.Execute();
    // A device event may have left the page while the picker ran.
    if (!chosen || !PageValues(values))
        return;
    // The picker answers without a trailing "/"; the settings keep folders with one.
    values.DownloadDirectory.Value = Paths::includeTrailingDelimiter(browser.FolderPath());
    // start is the page's value or its substitute, so picking that same folder changes nothing and
    // shows no new warning.
    values.DownloadDirectory.Changed = values.DownloadDirectory.Value != start;
    if (!values.DownloadDirectory.Changed)
        return;
    FSettingsView->UpdateSettings(&values);
    // The warning is recomputed for the chosen folder and is empty when that folder exists.
    FSettingsView->ShowWarningDownloadDir(DownloadDirWarning(values.DownloadDirectory.Value));
}

void TSettingsPresenter::RequestUpdateDownloadDir() {
    const auto keep = weak_from_this().lock();
    TDOSettings values;
    if (!PageValues(values))
        return;
    // Typed, the folder may lack its "/": the event compares and the settings keep the one form.
    values.DownloadDirectory = {Paths::asFolder(values.DownloadDirectory.Value), true};
    const QString newPath = values.DownloadDirectory.Value;
    const QString oldPath = FSettings.InternetDownloadDir();
    // Only the folder: a search-folder list not yet applied is left to its own Apply and event.
    SettingsChanged(&values);
    if (FOnDownloadDirChanged)
        FOnDownloadDirChanged(this, oldPath, newPath);
    // The handler keeps the old folder when the catalogue cannot follow (and tells the user why):
    // the page shows the folder in use. Either way that folder exists now, so no warning stays.
    TDOSettings shown;
    if (!PageValues(shown))
        return;
    // Shows the folder now stored, which is either the new one or the one the handler kept.
    shown.DownloadDirectory = {FSettings.InternetDownloadDir(), true};
    FSettingsView->UpdateSettings(&shown);
    FSettingsView->ShowWarningDownloadDir(QString());
}

void TSettingsPresenter::RequestAddSearchPath(const QString& StartPath) {
    const auto keep = weak_from_this().lock();
    TDOSettings values;
    if (!PageValues(values))
        return;
    TShellBrowser browser;
    browser.StartDirectory = StartPath;
    browser.LabelTitle = LanguageText("FrameSettings_dxNavBarGroupSearchPaths");
    const bool chosen = browser.Execute();
    if (!chosen || !PageValues(values))
        return;
    const QString folder = Paths::includeTrailingDelimiter(browser.FolderPath());
    // If the exact normalised path is already listed, nothing is added and the page is not
    // updated.
    if (values.SearchDirectories.Value.contains(folder))
        return;
    values.SearchDirectories.Value << folder;
    values.SearchDirectories.Changed = true;
    FSettingsView->UpdateSettings(&values);
}

void TSettingsPresenter::RequestDeleteSearchPath() {
    TDOSettings values;
    if (!PageValues(values))
        return;
    // Nothing is stored here; the page's own list is sent back to it with the changed mark set.
    values.SearchDirectories.Changed = true;
    FSettingsView->UpdateSettings(&values);
}

void TSettingsPresenter::RequestUpdateSearchPaths() {
    // Without a handler the request does nothing, not even refresh the page.
    if (!FOnSearchPathsChanged)
        return;
    const auto keep = weak_from_this().lock();
    TDOSettings values;
    if (!PageValues(values))
        return;
    values.SearchDirectories.Changed = true;
    FOnSearchPathsChanged(this, values.SearchDirectories.Value);
    // The handler may refresh the content view, which leaves this page.
    if (FFrameSettings.isNull() || FSettingsView == nullptr)
        return;
    // The page gets back the list it held before the handler ran, marked changed.
    FSettingsView->UpdateSettings(&values);
}
