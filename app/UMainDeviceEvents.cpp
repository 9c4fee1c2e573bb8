#include "app/UMainDeviceEvents.h"

#include "app/UMainPresenter.h"

TMainDeviceEvents::TMainDeviceEvents(TMainPresenter& Presenter, TMainPresenterContext& Context)
    : FPresenter(Presenter), FContext(Context) {}

// The device events, the device panel and the choice of the SD card come with the device-panel work.
void TMainDeviceEvents::HandleDeviceEvent(TEventTypes, QChar) {}

void TMainDeviceEvents::UpdateUI(bool, bool, bool) {}

void TMainDeviceEvents::SelectExternalSDCard() {}
