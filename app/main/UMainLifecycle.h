#pragma once
#include "app/core/UMainPresenterCore.h"
#include "ui/faces/UPresenterInterfaces.h"

#include <QString>
#include <QTimer>
#include <memory>

class ISubject;
class IStateSubject;
class QObject;
class TForegroundWorkCount;
class TMainJobEvents;
class TRegMonitor;
struct TMainUpdateState;
struct TMainPresenterContext;

// The main presenter's way in and out: construction with the first half of the start sequence,
// Show with the second half, the first start, the handlers for removable media, registry changes
// and idle time, and IsCloseOK, CloseRequest, ExitView and the ordered destruction.
class TMainLifecycle : public IMainPresenterExit {
public:
    ~TMainLifecycle();
    TMainLifecycle(const TMainLifecycle&) = delete;
    TMainLifecycle& operator=(const TMainLifecycle&) = delete;
    TMainLifecycle(IMainPresenterCore& Core, IPresenterMain& Main, TMainUpdateState& UpdateState,
                   const TForegroundWorkCount& ForegroundWork, TMainPresenterContext& Context);

    // Steps 1 and 2 of the construction; then InitializeApplication.
    void Construct();
    void Show();
    bool HandleFirstStart();

    // The monitor's change of the settings key: notes a changed search-folder list and lets the
    // idle-time work run once the events queued now are handled.
    void RegistryChanged();
    void ApplicationIdle();

    bool IsCloseOK(QString& BusyMessage);
    bool CloseRequest(QObject* Sender);
    int ExitView();
    // What the presenter owns, freed in its order; detaches what is still attached.
    void Destroy();

    [[nodiscard]] const TPresenterCloseEvent& OnClose() const { return FOnClose; }
    void SetOnClose(TPresenterCloseEvent OnClose) { FOnClose = std::move(OnClose); }
    // The monitor of the settings key while it runs; nullptr before the start and after the end.
    [[nodiscard]] const TRegMonitor* RegMonitor() const { return FRegMonitor.get(); }
    // A changed search-folder list waits for the idle-time work.
    [[nodiscard]] bool SearchPathChanged() const { return FSearchPathChanged; }
    // The state subject while attached: from the start sequence until the way out or the subject's
    // own going (RemoveSubject).
    [[nodiscard]] IStateSubject* StateSubject() const { return FStateSubject; }
    void RemoveSubject(ISubject* Subject);
    // Set by ExitView and the destruction, never cleared.
    [[nodiscard]] bool Exited() const override { return FExited; }

    // The job events that list the jobs; set once, before Construct.
    void SetJobEvents(TMainJobEvents* JobEvents) { FJobEvents = JobEvents; }

private:
    void InitializeApplication();
    // False when the user declined: the run ends.
    bool CheckOperatingSystem();
    // Tells the user once when the settings were reset (a damaged hive, set aside) or cannot be kept.
    void ReportSettingsHive();
    void StartRegistryMonitor();
    void RunStartSequence();
    // Detaches from the state subject and the drive list, stops the monitor and the idle timer.
    void DetachEvents();

    IMainPresenterCore& FCore;
    IPresenterMain& FMain;
    TMainUpdateState& FUpdateState;
    const TForegroundWorkCount& FForegroundWork;
    TMainPresenterContext& FContext;
    TMainJobEvents* FJobEvents = nullptr;
    IStateSubject* FStateSubject = nullptr;
    TPresenterCloseEvent FOnClose;
    std::unique_ptr<TRegMonitor> FRegMonitor;
    bool FSearchPathChanged = false;
    // ExitView ran: from then on every operation does nothing.
    bool FExited = false;
    // A close was agreed inside an operation; the exit waits for the operations on the stack.
    bool FCloseWaiting = false;
    // Runs the idle-time work once the events queued now are handled.
    QTimer FIdleTimer;
};
