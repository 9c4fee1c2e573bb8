#pragma once

// The side bar's way into the main window: each request runs the window's matching request action,
// and a request whose action is disabled does nothing.
class IExecuteAction {
public:
    virtual ~IExecuteAction() = default;
    virtual void RequestSoftwareView() = 0;
    virtual void RequestInstalledMapsView() = 0;
    virtual void RequestAvailableMapsView() = 0;
    virtual void RequestAdditionalMapsView() = 0;
    virtual void RequestPOIView() = 0;
    virtual void RequestTourView() = 0;
    virtual void RequestAnnouncerView() = 0;
    virtual void RequestGpxManagerView() = 0;
    virtual void RequestTrainingManagerView() = 0;
    virtual void RequestTourPortal() = 0;
    virtual void RequestGeneralSettingsView() = 0;
    virtual void RequestNetworkSettingsView() = 0;
    virtual void RequestShopSettingsView() = 0;
};
