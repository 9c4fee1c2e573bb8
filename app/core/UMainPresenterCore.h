#pragma once
#include "app/core/UMainPresenterContext.h"
#include "app/core/UTerminateRequest.h"
#include "device/hardware/UEventTypes.h"

#include <QChar>
#include <memory>

class IPresenterMain;
class TRemovableDrive;

// Whether the main presenter's run ended (ExitView ran): from then on every operation does nothing.
class IMainPresenterExit {
public:
    virtual ~IMainPresenterExit() = default;
    [[nodiscard]] virtual bool Exited() const = 0;
    // The run was asked to end: the presenter exited, or the application's request to end the run
    // came (a session's end, a close agreed inside an operation, the installer's start). A step that
    // would start something new (a download, an upload, a reload, a question) stops here instead.
    [[nodiscard]] bool EndRequested() const { return Exited() || IsApplicationTerminateRequested(); }
};

// What the main presenter's parts ask of the presenter core: the refreshes of the window, the
// device events in their order and the backup condition. The parts hold this, not the presenter,
// so none of them depends on the others through it. Everything runs on the user-interface thread.
class IMainPresenterCore : public IMainPresenterExit {
public:
    virtual ~IMainPresenterCore() = default;
    // Shows the current content view again, then passes the selection on.
    virtual void RefreshCurrentView() = 0;
    // Device events and media changes are handled one after the other, in the order they came.
    virtual void HandleDeviceEvent(TEventTypes EventType, QChar Drive) = 0;
    virtual void RemovableMediaChanged() = 0;
    virtual void UpdateUI(bool CheckPC, bool CheckExtSD, bool Forced) = 0;
    // Card (one of the drive list's, nullptr: none) becomes the current drive and shows as current
    // everywhere: the device panel's card bar, the items it records and the GPX manager's list.
    virtual void MakeCardCurrent(TRemovableDrive* Card) = 0;
    // Fills a catalogue view's rows anew, leaving and showing no view.
    virtual void PopulateCatalogView(TAvailableViewTypes View) = 0;
    // Asks every sub-presenter to leave its view; false when one is busy.
    virtual bool ExitSubViews(bool Force) = 0;
    // The device came or went: the sub-presenters leave their views by force and the software view
    // is displayed, except that a settings page that is up stays as the user left it.
    virtual void LeaveViewsForDevice() = 0;
    // The device panel's product name, picture and space figures.
    virtual void UpdateProductDisplay() = 0;
    // Ends the presenter's run as a closed window does (see IPresenter::ExitView).
    virtual int ExitView(bool Force) = 0;
    // A device on mass storage, no firmware-update window and both queues empty.
    [[nodiscard]] virtual bool IsBackupAllowed() const = 0;
    // The content view shown last.
    [[nodiscard]] virtual TAvailableViewTypes CurrentView() const = 0;
    // The connected device's hardware identifier is forgotten (the next connection reads it anew).
    virtual void ForgetHardwareIdentifier() = 0;
    // The presenter as the window and the program hold it (a counted reference), and as the state
    // subject's observer.
    [[nodiscard]] virtual std::shared_ptr<IPresenterMain> SharedMain() = 0;
    [[nodiscard]] virtual IObserver& Observer() = 0;
};
