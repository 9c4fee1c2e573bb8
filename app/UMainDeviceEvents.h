#pragma once
#include "device/hardware/UEventTypes.h"

class TMainPresenter;
struct TMainPresenterContext;

// The main presenter's answers to device events and its device panel.
class TMainDeviceEvents {
public:
    TMainDeviceEvents(TMainPresenter& Presenter, TMainPresenterContext& Context);

    void HandleDeviceEvent(TEventTypes EventType, QChar Drive);
    void UpdateUI(bool DeviceChanged, bool UpdateDeviceInfo, bool UpdateSDCardInfo);
    void SelectExternalSDCard();

private:
    TMainPresenter& FPresenter;
    TMainPresenterContext& FContext;
};
