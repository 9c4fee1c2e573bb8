#include "app/requests/UForegroundWork.h"

#include "app/core/UMainPresenterContext.h"
#include "app/core/UTerminateRequest.h"
#include "ui/dialogs/FProgress.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {
std::function<void(TFormProgress&)>& waitHook() {
    static std::function<void(TFormProgress&)> hook;
    return hook;
}
} // namespace

TForegroundWork::TForegroundWork(TForegroundWorkCount& Count, TMainPresenterContext& Context)
    : FCount(Count), FWindow(Context.Window()), FKeepAwake(Context.Env.MakeInhibitBus()) {
    ++FCount.FForegroundWork;
    if (FWindow)
        FWindow->setEnabled(false);
    FKeepAwake.disableStandby();
}

TForegroundWork::~TForegroundWork() {
    FKeepAwake.enableStandby();
    if (--FCount.FForegroundWork == 0 && FWindow)
        FWindow->setEnabled(true);
}

void WaitForClose(TFormProgress& Form) {
    if (const std::function<void(TFormProgress&)> hook = waitHook(); hook && !Form.ClosePressed())
        QTimer::singleShot(0, &Form, [hook, &Form] { hook(Form); });
    // Events run until Close is pressed: the loop sleeps between them, never polls. (A nested
    // event loop would end at once after the application was asked to quit.)
    while (!Form.ClosePressed() && !IsApplicationTerminateRequested())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TForegroundProgress::SetProgress(uint8_t PercentDone, bool& Aborted) {
    // The window runs the events, where the request to end the run may come.
    FShown.SetProgress(PercentDone, Aborted);
    if (IsApplicationTerminateRequested())
        Aborted = true;
}

void ShowProgressWindow(TFormProgress& Form, TProgessFormType FormType) {
    Form.SetProgessFormType(FormType);
    Form.show();
    QCoreApplication::processEvents();
}

void AddProgressInfoLine(TFormProgress& Form, const QString& Text) {
    Form.SetInfoText(Text, true);
}

void SetProgressWaitHook(std::function<void(TFormProgress&)> Hook) {
    waitHook() = std::move(Hook);
}
