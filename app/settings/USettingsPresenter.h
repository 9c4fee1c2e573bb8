#pragma once
#include "app/settings/USettingsPageSupport.h"
#include "ui/faces/UPresenterInterfaces.h"

#include <QPointer>
#include <memory>

class TFCParameter;
class TFrameSettings;
class IView;
class IViewSettings;

// The general settings: fills its page from the settings object, writes the user's changes back and
// reports a new download folder and new search folders through its two events. Made with
// std::make_shared: it keeps itself alive while a dialog it opened runs.
class TSettingsPresenter : public std::enable_shared_from_this<TSettingsPresenter>,
                           public TSettingsObserver,
                           public IPresenterSettings,
                           public IPresenter {
public:
    TSettingsPresenter(TFCParameter& Settings, IMessageSubject* StateSubject);
    ~TSettingsPresenter() override;

    // IPresenter
    void Show(QWidget* Parent) override;
    int ExitView(bool Force) override;
    bool IsCloseOK(QString& BusyMessage) override;
    // IPresenterSettings
    [[nodiscard]] TOnDownloadDirChangedEvent GetOnDownloadDirChanged() const override { return FOnDownloadDirChanged; }
    void SetOnDownloadDirChanged(TOnDownloadDirChangedEvent Handler) override {
        FOnDownloadDirChanged = std::move(Handler);
    }
    [[nodiscard]] TOnPathListChangedEvent GetOnSearchPathsChanged() const override { return FOnSearchPathsChanged; }
    void SetOnSearchPathsChanged(TOnPathListChangedEvent Handler) override {
        FOnSearchPathsChanged = std::move(Handler);
    }
    void SaveSettings() override;
    void SettingsChanged(const TDOSettings* DOSettings) override;
    void RequestShowMirtNavigatorUpdatesInfo() override;
    void RequestChooseDownloadDir() override;
    void RequestUpdateDownloadDir() override;
    void RequestAddSearchPath(const QString& StartPath) override;
    void RequestDeleteSearchPath() override;
    void RequestUpdateSearchPaths() override;

    // The page while it exists (tests, the gallery).
    [[nodiscard]] TFrameSettings* Frame() const { return FFrameSettings.data(); }

private:
    // The page's values, or false when the page is gone.
    bool PageValues(TDOSettings& Values);

    TFCParameter& FSettings;
    IView* FView = nullptr;
    IViewSettings* FSettingsView = nullptr;
    QPointer<TFrameSettings> FFrameSettings;
    TOnDownloadDirChangedEvent FOnDownloadDirChanged;
    TOnPathListChangedEvent FOnSearchPathsChanged;
};
