/*
 * Runs firmware updates of the connected device outside the job queues. A stand-alone item passes
 * several refusals (exit, foreground work, queued jobs, no device, a window already open), the
 * user's consent, a download and a flash-space check. It is then copied onto the flash inside one
 * foreground-work scope, and only after that scope ends does the non-modal window open; a software
 * item carrying firmware skips straight to the window. The window state is three fields set and
 * cleared together: the form, a guarded widget pointer and the face that device events call
 * through. The timer in the shared update state can end the wait with the failure text, and the
 * window's OK runs FirmwareUpdateFinished.
 */
#include "app/requests/UMainFirmwareUpdate.h"

#include "app/core/UMainActionFlags.h"
#include "app/core/UMainPresenterCore.h"
#include "app/core/UMainPresenterLog.h"
#include "app/core/UMainUpdateState.h"
#include "app/requests/UForegroundWork.h"
#include "app/requests/UMainInstallRequests.h"
#include "app/requests/UMainJobEvents.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/controller/UCatalogController.h"
#include "device/hardware/UHardware.h"
#include "device/hardware/UStateSubjectIntf.h"
#include "device/install/UControllers.h"
#include "device/jobs/UItemDownload.h"
#include "device/strategies/UItemInstallation.h"
#include "foundation/ULanguage.h"
#include "foundation/UParameter.h"
#include "platform/PlainName.h"
#include "platform/UPaths.h"
#include "platform/WinErrors.h"
#include "ui/dialogs/FProgress.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <limits>

// The product is formed in 64 bits so it cannot overflow before the clamp: 3 gives 3000, 3000000
// gives 3000000000, which exceeds INT_MAX and becomes 2147483647, and any negative value becomes
// 0.
int TimeoutMilliseconds(int Seconds) {
    const qint64 milliseconds = qint64(Seconds) * 1000;
    return int(std::clamp<qint64>(milliseconds, 0, std::numeric_limits<int>::max()));
}

// What the device events see of the open window.
class TMainFirmwareUpdate::TWindowFace : public IFirmwareUpdateWindow {
public:
    explicit TWindowFace(IOSUpdateWindow& Window) : FWindow(Window) {}
    // Each read goes through Values() afresh, so the face reports what the window holds at the
    // moment of the call.
    QString UUID() const override { return FWindow.Values().UUID; }
    QString Identifier() const override { return FWindow.Values().Identifier; }
    bool ContainsSoftware() const override { return FWindow.Values().ContainsSoftware; }
    // Only sets the flag; FirmwareUpdateFinished reads it at OK to decide whether a backup is
    // offered.
    void OSUpdateSuccessful() override { FWindow.Values().OSUpdateSuccessful = true; }
    // Enabling close lets the user press OK, which is what runs FirmwareUpdateFinished; update()
    // repaints the new text.
    void ShowSuccess() override {
        FWindow.SetSuccessText();
        FWindow.SetCloseEnabled(true);
        FWindow.Window()->update();
    }

private:
    // Valid only while the window lives; FirmwareUpdateWindow drops the face as soon as the
    // guarded widget pointer turns null.
    IOSUpdateWindow& FWindow;
};

TMainFirmwareUpdate::TMainFirmwareUpdate(IMainPresenterCore& Core, IPresenterMain& Main, TMainUpdateState& UpdateState,
                                         TForegroundWorkCount& ForegroundWork, TMainActionFlags& Flags,
                                         TMainInstallRequests& Install, TMainPresenterContext& Context)
    : FCore(Core), FMain(Main), FUpdateState(UpdateState), FForegroundWork(ForegroundWork), FFlags(Flags),
      FInstall(Install), FContext(Context) {}

// The QPointer is null once the widget was deleted elsewhere, so this never deletes it twice.
TMainFirmwareUpdate::~TMainFirmwareUpdate() {
    // The window goes with its owner; a window without one goes with the presenter.
    if (FOSUpdateWidget && !FOSUpdateWidget->parent())
        delete FOSUpdateWidget.data();
}

// Every caller comes through here, so a window destroyed by its owner is noticed on the next call
// and the stale form pointer and face are never used; null means no update is being watched.
IFirmwareUpdateWindow* TMainFirmwareUpdate::FirmwareUpdateWindow() {
    if (!FOSUpdateWidget) {
        // Freed from elsewhere (its owner went): no update is watched any more.
        FOSUpdateForm = nullptr;
        FFace.reset();
    }
    return FFace.get();
}

// Clears all three fields even when the widget is already gone, so the form pointer, the QPointer
// and the face never disagree afterwards.
void TMainFirmwareUpdate::ReleaseWindow() {
    if (FOSUpdateWidget) {
        FOSUpdateForm->hide();
        // Its own OK may be what runs now: it goes once the current event is done.
        FOSUpdateWidget->deleteLater();
    }
    FOSUpdateWidget.clear();
    FOSUpdateForm = nullptr;
    FFace.reset();
}

void TMainFirmwareUpdate::FreeFirmwareUpdateWindow() {
    ReleaseWindow();
}

// True only when the user picks the Next button.
bool TMainFirmwareUpdate::AskToUpdate() const {
    return FContext.Seams().Dialogs->ShowYesNoQuestion(
        LanguageText("String_OSUpdate_Caption"), LanguageText("String_OSUpdate_Text"),
        LanguageText("String_OSUpdate_Next"), LanguageText("String_OSUpdate_Cancel"));
}

// When the factory makes no window, no field changes and no update is watched.
void TMainFirmwareUpdate::OpenWindow(const TOSUpdateValues& Values) {
    IOSUpdateWindow* window = FContext.Seams().OSUpdateWindowFactory(FContext.Window());
    if (!window)
        return;
    window->Values() = Values;
    // The callback captures this, so the window's OK calls back into FirmwareUpdateFinished.
    window->SetOnFinished([this] { FirmwareUpdateFinished(); });
    // From here on FirmwareUpdateWindow reports an open window, which blocks a second update.
    FOSUpdateForm = window;
    FOSUpdateWidget = window->Window();
    FFace = std::make_unique<TWindowFace>(*window);
    // Nearly every command is disabled while the window is open.
    FMain.SelectionChanged();
    window->show();
}

// --- Stand-alone firmware

void TMainFirmwareUpdate::StartFirmwareUpdate(TAbstractCatalogItem* Item) {
    // Each refusal here is silent; only queued jobs get a message.
    if (FCore.Exited() || FForegroundWork.Running() || !FContext.FJobQueue)
        return;
    // A queued job of any kind refuses the update: the firmware runs only while both queues are
    // empty.
    if (FContext.FJobQueue->CountAllQueuedJobs().Total() != 0) {
        FContext.Seams().Dialogs->ShowMessage(FContext.Window(), LanguageText("String_OSUpdate_Denied_Caption"),
                                              LanguageText("String_OSUpdate_Denied_Text"));
        return;
    }
    IStateSubject& subject = *FContext.Env.Services.StateSubject;
    // A non-null window means an update is already being watched, so a second one does not start.
    if (!Item || !subject.Device() || FirmwareUpdateWindow())
        return;
    if (!AskToUpdate())
        return;

    TOSUpdateValues values;
    {
        // Held across the download, the space check and the copy; the window opens only after this
        // scope has closed at the end of the block.
        const TForegroundWork work(FForegroundWork, FContext);
        // Exited is rechecked after each step because the progress windows run events, during
        // which the application may be told to close.
        if (!DownloadFirmwarePackages(Item) || FCore.Exited())
            return;
        // The device is read again after the download, since it may have been removed or
        // disconnected meanwhile.
        const std::shared_ptr<TDevice> device = subject.Device();
        if (!device || !device->IsConnected())
            return;
        TSpaceFigures figures;
        // On failure figures holds the current and previewed usage; Yes shows them in the memory
        // preview, and either answer ends the request.
        if (!FInstall.CheckSpaceOnInternalFlash({Item}, figures)) {
            const TMainPresenterSeams& seams = FContext.Seams();
            if (seams.Dialogs->ShowYesNoQuestion(LanguageText("String_Callback_Insufficient_Memory_Caption"),
                                                 LanguageText("String_Callback_Insufficient_Memory_Flash_Text"),
                                                 LanguageText("String_Callback_Insufficient_Memory_Button_Preview"),
                                                 LanguageText("String_Callback_Insufficient_Memory_Button_Back")))
                seams.Dialogs->ShowMemoryPreview(mpCopyPCToFlash, figures.CurrentUsed, figures.CurrentFree,
                                                 figures.PreviewUsed, figures.PreviewFree, false);
            return;
        }
        // Any result but success ends the request without a window; the package stays on disk.
        if (InstallFirmwarePackage(Item) != WinError::Success || FCore.Exited())
            return;
        // The UUID recorded here is what the wait compares a reconnected device against.
        values.UUID = device->GetUUIDString();
        values.Identifier = Item->Identifier();
    }
    OpenWindow(values);
}

bool TMainFirmwareUpdate::DownloadFirmwarePackages(TAbstractCatalogItem* Item) {
    TCatalogItemList downloads;
    // An empty list means every package is already present, so true is returned without a progress
    // window.
    FInstall.GetItemsToDownload(Item, downloads);
    if (downloads.isEmpty())
        return true;
    return DownloadPackagesInForeground(downloads,
                                        Paths::includeTrailingDelimiter(FContext.Settings().InternetDownloadDir()));
}

bool TMainFirmwareUpdate::DownloadPackagesInForeground(const TCatalogItemList& Items, const QString& Folder) {
    const TForegroundWork work(FForegroundWork, FContext);
    TFormProgress form(FContext.Window());
    // One partition per item; NextPartition advances it after each success.
    const auto controller = std::make_shared<TProgressController>(&form, uint32_t(Items.size()));
    form.SetProgessController(controller);
    ShowProgressWindow(form, ptInternetDownload);

    int code = WinError::Success;
    for (TAbstractCatalogItem* item : Items) {
        AddProgressInfoLine(form, QStringLiteral("\u2022 ") + ItemDisplayName(FContext.Settings(), item));
        code = DownloadItemPackage(FContext.Env.Services.Internet, item, Folder, controller.get());
        // A successful download marks the item as available on the PC at its package path in
        // Folder.
        if (code == WinError::Success)
            item->AddAvailableOnFlag(ItemPackagePath(item, Folder), mtlHDD);
        // This branch is taken only for a failure whose code is not 200, 401 or 404, whose URL the
        // address probe cannot reach, while the environment reports no connection; ShowOnce keeps
        // the alert to a single showing.
        if (code != WinError::Success && code != 200 && code != 401 && code != 404 &&
            !FContext.Seams().AddressProbe->CheckURLExists(item->DownloadURL()) &&
            !FContext.Env.IsInternetConnected()) {
            // Nothing to wait for: the window goes at once.
            form.hide();
            FUpdateState.FNoInternetMessage.ShowOnce([this] {
                FContext.Views.FMainView->ShowAlert(LanguageText("String_No_Internet_Connection_Caption"),
                                                    LanguageText("String_No_Internet_Connection_Text"), false, true,
                                                    false);
            });
            return false;
        }
        // Any other failure stops the loop, leaving later items untried; with three items and the
        // second failing, the progress shows that code, WaitForClose lets the user read it, and
        // false is returned.
        if (code != WinError::Success)
            break;
        controller->NextPartition();
    }
    form.AfterProgressFinished(code, false);
    if (code != WinError::Success)
        WaitForClose(form);
    return code == WinError::Success;
}

int TMainFirmwareUpdate::InstallFirmwarePackage(TAbstractCatalogItem* Item) {
    if (!Item)
        return WinError::InvalidData;
    const IStateSubject& subject = *FContext.Env.Services.StateSubject;
    // Held through the copy: a removal meanwhile drops only the subject's reference.
    const std::shared_ptr<TDevice> device = subject.Device();
    if (!device)
        return WinError::InvalidDrive;
    const TForegroundWork work(FForegroundWork, FContext);
    TFormProgress form(FContext.Window());
    const auto controller = std::make_shared<TProgressController>(&form, 1);
    form.SetProgessController(controller);
    ShowProgressWindow(form, ptCopyPCToFlash);
    AddProgressInfoLine(form, QStringLiteral("\u2022 ") + ItemDisplayName(FContext.Settings(), Item));

    int result = WinError::InvalidData;
    {
        // The progress window receives the device's progress during the copy; the guard below
        // detaches it and refreshes the UI on every way out, the exception included.
        device->SetOnDeviceProgress(controller.get());
        const auto done = qScopeGuard([&] {
            device->SetOnDeviceProgress(nullptr);
            FCore.UpdateUI(false, false, true);
        });
        try {
            // Without a strategy or a device installer the result stays InvalidData.
            const std::shared_ptr<IItemInstallation> strategy = TCatalogItemInstaller::GetInstallationForItem(Item);
            IInstaller* installer = device->DeviceInstallation();
            if (strategy && installer)
                result = strategy->Install(Item, *installer, subject.SubstDirInternalFlash());
        } catch (const std::exception& e) {
            qCWarning(lcMainPresenter) << "firmware copy failed:" << e.what();
            result = WinError::InternalError;
        }
    }
    form.AfterProgressFinished(result, true);
    // Only a failure makes the user close the window; a success is hidden at once.
    if (result != WinError::Success)
        WaitForClose(form);
    form.hide();
    // Pending events run so the hide and the UI refresh take effect before the caller goes on.
    QCoreApplication::processEvents();
    return result;
}

// --- Firmware carried by a software item

void TMainFirmwareUpdate::OfferFirmwareUpdateOfSoftware(TAbstractCatalogItem* Software, const QString& InstallationPath,
                                                        TMediumTypeLocation Medium) {
    const auto* software = dynamic_cast<const TSoftwareItem*>(Software);
    // Anything that is not a software item with firmware, or an already open window, ends the
    // offer silently.
    if (FCore.Exited() || !software || !software->ContainsOsUpdate() || FirmwareUpdateWindow())
        return;
    const std::shared_ptr<TDevice> device = FContext.Env.Services.StateSubject->Device();
    if (!device || !device->IsConnected() || !AskToUpdate())
        return;
    TOSUpdateValues values;
    values.UUID = device->GetUUIDString();
    // ContainsSoftware makes FirmwareUpdateFinished keep the package and allow the backup offer on
    // success.
    values.ContainsSoftware = true;
    values.Identifier = software->Identifier();
    values.InstallationPath = InstallationPath;
    values.MediumTypeLocation = Medium;
    OpenWindow(values);
}

// --- The wait for the device

void TMainFirmwareUpdate::StartFirmwareUpdateTimer() {
    QTimer* timer = FUpdateState.FTimerOSUpdate.get();
    // Without a timer in the update state there is no time-out.
    if (!timer)
        return;
    // All earlier timeout connections are dropped first, so repeated starts leave exactly one
    // handler.
    QObject::disconnect(timer, &QTimer::timeout, nullptr, nullptr);
    QObject::connect(timer, &QTimer::timeout, timer, [this] { FirmwareUpdateTimeout(); });
    timer->setInterval(TimeoutMilliseconds(FContext.Settings().OSUpdateTimeoutSeconds()));
    timer->start();
}

// Disconnecting as well as stopping keeps a timeout already posted from reaching
// FirmwareUpdateTimeout.
void TMainFirmwareUpdate::StopFirmwareUpdateTimer() {
    if (QTimer* timer = FUpdateState.FTimerOSUpdate.get()) {
        timer->stop();
        QObject::disconnect(timer, &QTimer::timeout, nullptr, nullptr);
    }
}

void TMainFirmwareUpdate::FirmwareUpdateTimeout() {
    // Stopped first, so the failure is shown at most once per start.
    StopFirmwareUpdateTimer();
    // A window already closed leaves nothing to mark.
    if (!FirmwareUpdateWindow())
        return;
    FOSUpdateForm->SetFailureText();
    FOSUpdateForm->SetCloseEnabled(true);
    FOSUpdateWidget->update();
}

void TMainFirmwareUpdate::FirmwareUpdateFinished() {
    // After exit the window is left as it is, for the destructor to take.
    if (FCore.Exited())
        return;
    bool success = false;
    if (FirmwareUpdateWindow()) {
        // Copied before ReleaseWindow, which schedules the window's deletion.
        const TOSUpdateValues values = FOSUpdateForm->Values();
        // A stand-alone update never leads to a backup; a software-carried one leads there only
        // when the device reported success.
        success = values.ContainsSoftware && values.OSUpdateSuccessful;
        if (!values.ContainsSoftware)
            DeleteFirmwarePackage(values.Identifier);
    }
    ReleaseWindow();
    FMain.SelectionChanged();
    // The backup was refused while the window was open; it may be allowed again now.
    FFlags.RefreshBackupManagerAllowed();
    if (success && FFlags.BackupManagerAllowed())
        FMain.RequestDeviceBackup();
}

void TMainFirmwareUpdate::DeleteFirmwarePackage(const QString& Identifier) {
    TCatalogController* controller = FContext.FCatalogController.get();
    TCatalogItems* items = controller ? controller->AvailableCatalogItems() : nullptr;
    // An identifier the catalogue does not know deletes nothing, not even the file.
    TAbstractCatalogItem* item = items ? items->Find(Identifier) : nullptr;
    if (!item)
        return;
    // The identifier names the file: only a plain name, only a regular file, no link followed.
    if (isPlainName(Identifier)) {
        // The file is the identifier with .zip appended, inside the download folder.
        const QString path = Paths::includeTrailingDelimiter(FContext.Settings().InternetDownloadDir()) + Identifier +
                             QStringLiteral(".zip");
        const QFileInfo info(path);
        // A failed removal is only logged; the flag below is removed regardless.
        if (!info.isSymLink() && info.isFile() && !QFile::remove(path))
            qCWarning(lcMainPresenter) << "firmware package could not be deleted";
    }
    // The PC flag goes even when the name was not plain or no file was found.
    item->RemoveAvailableOnFlag(mtlHDD, {}, false);
}
