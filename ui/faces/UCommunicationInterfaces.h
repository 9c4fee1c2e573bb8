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

// Between the GPX manager frame and the main presenter. Calls on these never free the frame, which
// implements them without reference counting.
#include "device/base/ULocations.h"

#include <QString>
#include <cstdint>

class IExecuteInstallation;
class IFileOperation;
class IProgress;
class IProgressInfo;
class IRequestInstallation;
class QObject;

// Told by the GPX manager frame that what its selection allows has changed.
class INotifyStateChange {
public:
    virtual ~INotifyStateChange() = default;
    virtual void StateChanged(QObject* Sender, IRequestInstallation* RequestInstallation) = 0;
};

// What the GPX manager's selection allows, asked by the main presenter.
class IRequestInstallation {
public:
    virtual ~IRequestInstallation() = default;
    [[nodiscard]] virtual bool InstallationIsAvailable(TAvailableOn OnTarget) = 0;
    [[nodiscard]] virtual bool UnInstallationIsPossible(TAvailableOn FromTarget) = 0;
    // Bytes the selected files need in the device import folder for BasePath, less what files of
    // the same names there already take.
    [[nodiscard]] virtual int64_t GetRequiredInstallationSpace(TAvailableOn InstallationTarget,
                                                               IFileOperation* FileOperation,
                                                               const QString& BasePath) = 0;
    [[nodiscard]] virtual IExecuteInstallation* GetExecuteInstallationInterface() = 0;
};

// Installs or deletes the GPX manager's selected files, run by the main presenter.
class IExecuteInstallation {
public:
    virtual ~IExecuteInstallation() = default;
    virtual bool Install(TAvailableOn ToTarget, IFileOperation* FileOperation, const QString& BasePath,
                         int64_t AvailableSpaceOnTarget, IProgress* Progress) = 0;
    virtual int Delete(TAvailableOn FromTarget, IFileOperation* FileOperation, const QString& BasePath,
                       IProgress* Progress, IProgressInfo* ProgressInfo) = 0;
};
