#pragma once
#include "app/settings/USettingsPageSupport.h"
#include "foundation/UInternetSettings.h"
#include "ui/faces/UPresenterInterfaces.h"

#include <QPointer>
#include <memory>

class TFCParameter;
class TFrameShopSettings;
class IView;
class IViewShopSettings;

// The shop account settings. Changes stay pending until Apply; leaving the page with pending
// changes asks first unless forced. The "old" values are those last taken from or written to the
// settings object.
class TShopSettingsPresenter : public std::enable_shared_from_this<TShopSettingsPresenter>,
                               public TSettingsObserver,
                               public IPresenterShopSettings,
                               public IPresenter {
public:
    // LinkOpener opens the page's shop links.
    TShopSettingsPresenter(TFCParameter& Settings, IMessageSubject* StateSubject, TURLOpener LinkOpener);
    ~TShopSettingsPresenter() override;

    void Show(QWidget* Parent) override;
    int ExitView(bool Force) override;
    bool IsCloseOK(QString& BusyMessage) override;
    void SaveSettings() override;
    void SettingsChanged(const TDOShopSettings* DOSettings) override;

    [[nodiscard]] TFrameShopSettings* Frame() const { return FFrameShopSettings.data(); }
    [[nodiscard]] bool HasPendingChanges() const { return FHasPendingChanges; }

private:
    void LeavePage();

    TFCParameter& FSettings;
    TURLOpener FLinkOpener;
    IView* FView = nullptr;
    IViewShopSettings* FShopSettingsView = nullptr;
    QPointer<TFrameShopSettings> FFrameShopSettings;
    QString FOldShopLogin;
    QString FOldShopPassword;
    bool FOldShopSaveLoginData = false;
    bool FOldShopAutoLogin = false;
    bool FHasPendingChanges = false;
};
