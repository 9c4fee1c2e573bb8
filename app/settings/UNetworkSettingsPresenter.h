#pragma once
#include "app/settings/USettingsPageSupport.h"
#include "ui/faces/UPresenterInterfaces.h"

#include <QPointer>
#include <memory>

class TFCParameter;
class TFrameNetworkSettings;
class IView;
class IViewNetworkSettings;

// The proxy settings: copies the ten values between the page and the settings object. Every write
// goes through the settings object's proxy group in one step, so a download starting meanwhile
// sees either the old values or the new ones, never a mix.
class TNetworkSettingsPresenter : public std::enable_shared_from_this<TNetworkSettingsPresenter>,
                                  public TSettingsObserver,
                                  public IPresenterNetworkSettings,
                                  public IPresenter {
public:
    TNetworkSettingsPresenter(TFCParameter& Settings, IMessageSubject* StateSubject);
    ~TNetworkSettingsPresenter() override;

    void Show(QWidget* Parent) override;
    int ExitView(bool Force) override;
    bool IsCloseOK(QString& BusyMessage) override;
    void SaveSettings() override;
    void SettingsChanged(const TDONetworkSettings* DOSettings) override;

    [[nodiscard]] TFrameNetworkSettings* Frame() const { return FFrameNetworkSettings.data(); }

private:
    TFCParameter& FSettings;
    IView* FView = nullptr;
    IViewNetworkSettings* FNetworkSettingsView = nullptr;
    QPointer<TFrameNetworkSettings> FFrameNetworkSettings;
};
