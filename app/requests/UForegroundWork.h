#pragma once
#include "app/core/UForegroundWorkCount.h"
#include "platform/UKeepAwake.h"
#include "ui/dialogs/FProgress.h"

#include <QPointer>
#include <QWidget>
#include <functional>

struct TMainPresenterContext;

// Work the user-interface thread does itself under a progress window (the program's installer
// download, a firmware package's download and its copy onto the flash). While any runs, the main
// window is disabled (so neither a second update, a job nor anything else can start from it),
// closing the program is refused, and the machine is kept awake by a request of the work's own,
// which leaves the job queue's request alone.
class TForegroundWork {
public:
    TForegroundWork(TForegroundWorkCount& Count, TMainPresenterContext& Context);
    ~TForegroundWork();
    TForegroundWork(const TForegroundWork&) = delete;
    TForegroundWork& operator=(const TForegroundWork&) = delete;

private:
    TForegroundWorkCount& FCount;
    QPointer<QWidget> FWindow;
    TKeepAwake FKeepAwake;
};

// The progress of foreground work: shown in its window, and once the run was asked to end (the
// session ends) the work is told to stop as the window's Cancel tells it, so the exit that saves the
// settings need not wait for a download.
class TForegroundProgress : public IProgress {
public:
    explicit TForegroundProgress(IProgress& Shown) : FShown(Shown) {}
    void SetProgress(uint8_t PercentDone, bool& Aborted) override;
    void NextPartition() override { FShown.NextPartition(); }

private:
    IProgress& FShown;
};

// Runs the events until the window's Close was pressed (returns at once when it was already), or
// until the run was asked to end: nobody is left to press it then.
void WaitForClose(TFormProgress& Form);
// Shows the window without modality for foreground work of that kind.
void ShowProgressWindow(TFormProgress& Form, TProgessFormType FormType);
// Appends a line to the window's information as plain text.
void AddProgressInfoLine(TFormProgress& Form, const QString& Text);

// For tests: runs with the window as soon as a wait for its Close begins (nullptr: none).
void SetProgressWaitHook(std::function<void(TFormProgress&)> Hook);
