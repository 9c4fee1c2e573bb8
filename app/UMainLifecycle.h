#pragma once
#include <QString>

class QObject;
class TMainPresenter;
struct TMainPresenterContext;

// The main presenter's way in and out: construction with the first half of the start sequence,
// Show with the second half, the first start, the handlers for removable media, registry changes
// and idle time, and IsCloseOK, CloseRequest, ExitView and the ordered destruction.
class TMainLifecycle {
public:
    TMainLifecycle(TMainPresenter& Presenter, TMainPresenterContext& Context);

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

    TMainPresenter& FPresenter;
    TMainPresenterContext& FContext;
};
