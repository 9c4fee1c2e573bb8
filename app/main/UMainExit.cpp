// The way out: IsCloseOK, CloseRequest, ExitView and the ordered destruction.
#include "app/core/UForegroundWorkCount.h"
#include "app/core/UMainPresenterCore.h"
#include "app/core/UMainPresenterLog.h"
#include "app/core/UMainUpdateState.h"
#include "app/core/UNullMainView.h"
#include "app/core/UTerminateRequest.h"
#include "app/main/UMainLifecycle.h"
#include "app/requests/UMainJobEvents.h"
#include "device/controller/UCatalogController.h"
#include "device/drives/URemovableDrives.h"
#include "device/hardware/UStateSubjectIntf.h"
#include "device/jobs/UJobInterface.h"
#include "device/jobs/UJobThread.h"
#include "device/update/UUpdateInfos.h"
#include "foundation/RegMonitor.h"
#include "foundation/UFormatText.h"
#include "foundation/ULanguage.h"
#include "foundation/UParameter.h"
#include "foundation/UWaitCursor.h"
#include "foundation/widgets/UModalRunner.h"

#include <vector>

namespace {

// Frees the catalogue controller, unless a job worker the way out let go of (stuck in a call to a
// device that does not answer) may still read its items: then it stays until the process ends.
void releaseCatalogController(TMainPresenterContext& Context) {
    Context.Env.Services.CatalogController = nullptr;
    std::unique_ptr<TCatalogController> controller = std::move(Context.FCatalogController);
    if (controller && TJobThread::LetGoRunning() > 0) {
        qCWarning(lcMainPresenter) << "a job did not stop within the end's patience; it is left to the process's end";
        // Reachable from here until the process ends, also while its static objects go.
        static auto* const kept = new std::vector<std::unique_ptr<TCatalogController>>();
        kept->push_back(std::move(controller));
    }
}

} // namespace

bool TMainLifecycle::IsCloseOK(QString& BusyMessage) {
    BusyMessage.clear();
    const bool foregroundWork = FForegroundWork.Running();
    if (foregroundWork || (FContext.FJobQueue && FContext.FJobQueue->CountAllQueuedJobs().Total() != 0)) {
        BusyMessage = LanguageText("String_Application_Busy");
        return false;
    }
    // A backup, restore or deletion goes on after its wizard was closed (the device went): the
    // program may not close under it either, and says what still runs.
    if (IPresenter* backup = FContext.SubPresenters.FBackupManager.get())
        return backup->IsCloseOK(BusyMessage);
    return true;
}

bool TMainLifecycle::CloseRequest(QObject*) {
    if (FExited || FCloseWaiting)
        return true;
    QString busyMessage;
    const bool closeOK = IsCloseOK(busyMessage);
    if (!closeOK) {
        FContext.Views.FMainView->ShowCurrentActions();
        FContext.Seams().Dialogs->ShowMessage(FContext.Window(), LanguageText("String_Application_Busy_Caption"),
                                              busyMessage);
    } else if (FOnClose) {
        if (FContext.Operations.Running()) {
            // Agreed inside one of the presenter's dialogs or event loops (the session manager asks
            // the window while a dialog is open): the operations below still use what the exit
            // frees. Their loops end now and nothing asks the user any more; the presenter exits
            // once the outermost operation has returned.
            FCloseWaiting = true;
            RefuseModalRuns(true);
            RequestApplicationTerminate();
        }
        // The handler exits the presenter and lets go of the references the program holds.
        FContext.Operations.WhenIdle([this, keep = FCore.SharedMain(), onClose = FOnClose] {
            FCloseWaiting = false;
            onClose(&FMain);
        });
    }
    return closeOK;
}

int TMainLifecycle::ExitView() {
    if (FExited)
        return 0;
    // Nothing from outside reaches a presenter on its way out.
    DetachEvents();
    FExited = true;

    TWaitCursor wait;
    // The settings first, before anything is waited for: a session that ends the process soon after
    // its first request (a second signal) finds them written.
    try {
        FContext.Settings().SaveRegiParameter();
    } catch (const std::exception& e) {
        // The window is closing either way; the hive keeps the previous save, and the user learns
        // that this session's changes are lost.
        qCWarning(lcMainPresenter) << "settings not saved:" << e.what();
        FContext.Seams().Dialogs->ShowMessage(
            FContext.Window(), LanguageText("Title_Error"),
            FormatText(LanguageText("String_Settings_Not_Saved"), {QString::fromStdString(e.what())}));
    }
    if (FContext.FJobQueue) {
        // Stopped queues wait for a running worker only a bounded time (UPendingJob.h).
        FContext.FJobQueue->StopQueues();
        FJobEvents->AbortListedJobs();
        // A job the list does not hold is ended all the same before the catalogue goes.
        FJobEvents->AbortQueuedJobs();
        FContext.FJobQueue.reset();
        FContext.Env.Services.JobQueue = nullptr;
    }
    releaseCatalogController(FContext);
    FContext.Views.SetFaces(NullMainViewFaces());
    return 0;
}

void TMainLifecycle::DetachEvents() {
    if (IStateSubject* subject = FStateSubject) {
        // Tells this presenter through RemoveSubject, which lets go of the subject.
        subject->DetachObserver(&FCore.Observer());
        FStateSubject = nullptr;
    }
    if (TRemovableDrives* drives = FContext.Env.Services.Drives) {
        drives->SetOnMediaAdded(nullptr);
        drives->SetOnMediaRemoved(nullptr);
    }
    if (FRegMonitor)
        FRegMonitor->SetActive(false);
    FIdleTimer.stop();
}

TMainLifecycle::~TMainLifecycle() = default;

void TMainLifecycle::RemoveSubject(ISubject* Subject) {
    if (Subject != nullptr && Subject == static_cast<ISubject*>(FStateSubject))
        FStateSubject = nullptr;
}

void TMainLifecycle::Destroy() {
    DetachEvents();
    FExited = true;
    const TMainPresenterSeams& seams = FContext.Seams();
    if (FContext.FJobQueue) {
        // Dropped without its exit (the run ended by an exception or a plain end of the event loop):
        // the queue's own end only tells a running worker to stop, and the worker would go on
        // reading the catalogue freed below. Every job is aborted and waited for here; nothing of
        // their ends reaches this presenter any more.
        FContext.FJobQueue->SetEvents(nullptr);
        FContext.FJobQueue->StopQueues();
        FJobEvents->AbortQueuedJobs();
    }
    FJobEvents->ReleaseMappings();
    FContext.FJobQueue.reset();
    FContext.Env.Services.JobQueue = nullptr;
    seams.Plugins->ReleaseHost();
    FUpdateState.FUpdateInfos.reset();
    FUpdateState.FTimerOSUpdate.reset();
    seams.NewestMaps->Release();
    seams.Plugins->ReleasePluginManager();
    FRegMonitor.reset();
    if (seams.GpxManager->Exists()) {
        seams.GpxManager->Detach();
        seams.GpxManager->KillLoadTrackDetailThread();
        seams.GpxManager->Release();
    }
    // ExitView frees the controller; when it never ran, it goes here.
    releaseCatalogController(FContext);
}
