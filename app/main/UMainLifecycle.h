#pragma once
#include "ui/faces/UPresenterInterfaces.h"

#include <QString>
#include <QTimer>
#include <memory>

class QObject;
class TRegMonitor;
class IMainPresenterCore;
class IPresenterMain;
struct TMainUpdateState;
struct TMainPresenterContext;

// The main presenter's way in and out: construction with the first half of the start sequence,
// Show with the second half, the first start, the handlers for removable media, registry changes
// and idle time, and IsCloseOK, CloseRequest, ExitView and the ordered destruction.
class TMainLifecycle {
public:
    ~TMainLifecycle();
    TMainLifecycle(const TMainLifecycle&) = delete;
    TMainLifecycle& operator=(const TMainLifecycle&) = delete;
    TMainLifecycle(IMainPresenterCore& Core, IPresenterMain& Main, TMainUpdateState& UpdateState,
                   TMainPresenterContext& Context);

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
    void AbortListedJobs();

    IMainPresenterCore& FCore;
    IPresenterMain& FMain;
    TMainUpdateState& FUpdateState;
    TMainPresenterContext& FContext;
    TPresenterCloseEvent FOnClose;
    std::unique_ptr<TRegMonitor> FRegMonitor;
    bool FSearchPathChanged = false;
    // Runs the idle-time work once the events queued now are handled.
    QTimer FIdleTimer;
};
