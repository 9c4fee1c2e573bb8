#include "backup/UBackupManagerPresenter.h"

#include "backup/UBackupManager.h"
#include "backup/UBackupSet.h"
#include "backup/URegistryBackupSets.h"
#include "device/drives/URemovableDrives.h"
#include "device/hardware/UHardware.h"
#include "device/hardware/UStateSubjectIntf.h"
#include "foundation/UFormatText.h"
#include "foundation/ULanguage.h"
#include "platform/DateTime.h"

#include <QDate>
#include <QLocale>

namespace {

QString text(const char* Key) {
    return TLanguage::Instance()->GetStrRes(QString::fromLatin1(Key));
}

constexpr int ResultCanceled = 9000;

} // namespace

void TBackupProgressRelay::SetProgress(uint8_t PercentDone, bool& Aborted) {
    if (!FProgress) {
        Aborted = FLastAborted;
        return;
    }
    FProgress->SetProgress(PercentDone, Aborted);
    FLastAborted = Aborted;
}

void TBackupProgressRelay::NextPartition() {
    if (FProgress)
        FProgress->NextPartition();
}

void TBackupProgressRelay::SetInfoText(const QString& ProgressInfo, bool Append) {
    if (FProgressInfo)
        FProgressInfo->SetInfoText(ProgressInfo, Append);
}

QString TBackupProgressRelay::GetInfoText() const {
    return FProgressInfo ? FProgressInfo->GetInfoText() : QString();
}

void TBackupProgressRelay::SetErrorText(const QString& ProgressError) {
    if (FProgressInfo)
        FProgressInfo->SetErrorText(ProgressError);
}

TBackupManagerPresenter::TBackupManagerPresenter(IStateSubject* StateSubject, TRemovableDrives& RemovableDrives,
                                                 TBackupWizardFactory WizardFactory,
                                                 std::unique_ptr<IInhibitBus> InhibitBus)
    : FStateSubject(StateSubject), FRemovableDrives(RemovableDrives), FWizardFactory(std::move(WizardFactory)),
      FKeepAwake(std::move(InhibitBus)) {
    if (FStateSubject)
        FStateSubject->AttachObserver(this);
}

TBackupManagerPresenter::~TBackupManagerPresenter() {
    if (FStateSubject)
        FStateSubject->DetachObserver(this);
    FStateSubject = nullptr;
    // The forms call back into this presenter while they are destroyed.
    (void)ExitView(true);
}

TBackupWizardForm& TBackupManagerPresenter::WizardOf(TBackupMode Mode) {
    switch (Mode) {
    case TBackupMode::bmRestore:
        return FRestoreWizard;
    case TBackupMode::bmDelete:
        return FDeleteWizard;
    case TBackupMode::bmBackup:
        break;
    }
    return FBackupWizard;
}

void TBackupManagerPresenter::Show(QWidget* Parent) {
    TBackupWizardForm& wizard = WizardOf(FBackupMode);
    if (!wizard.Form && FWizardFactory) {
        wizard = FWizardFactory(FBackupMode, Parent);
        FView = wizard.View;
        FBackupManagerView = wizard.Form.get();
        if (FBackupManagerView) {
            switch (FBackupMode) {
            case TBackupMode::bmBackup:
                FillBackupWizard();
                break;
            case TBackupMode::bmRestore:
                FillRestoreWizard();
                break;
            case TBackupMode::bmDelete:
                FillDeleteWizard();
                break;
            }
        }
    }
    if (FBackupManagerView)
        FBackupManagerView->SetPresenter(this);
    if (FView) {
        FBackupManagerVisible = true;
        FView->Show(Parent);
        (void)ExitView(true);
        FBackupManagerVisible = false;
    }
}

void TBackupManagerPresenter::FillBackupWizard() {
    TDODeviceBackup data;
    FRemovableDrives.GetRemovableDrives(&data.AvailableSDCards, true);
    data.BackupSDCard = !data.AvailableSDCards.isEmpty();
    data.Description = FProductName + ", " + QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    data.TargetFolder = FBackupDirectory;
    data.ChosenSDCard = data.AvailableSDCards.size() == 1 ? data.AvailableSDCards.first() : nullptr;
    FBackupManagerView->PopulateBackupSettings(data);
}

void TBackupManagerPresenter::FillRestoreWizard() {
    const std::shared_ptr<TDevice> device = FStateSubject ? FStateSubject->Device() : nullptr;
    FBackupSets = std::make_shared<TRegistryBackupSets>(device ? device->GetSerialNumber() : QString());
    TDODeviceRestore data;
    FRemovableDrives.GetRemovableDrives(&data.AvailableSDCards, false);
    data.AvailableBackupSets = FBackupSets;
    FBackupManagerView->PopulateRestoreSettings(data);
}

void TBackupManagerPresenter::FillDeleteWizard() {
    FBackupSets = std::make_shared<TRegistryBackupSets>(QString());
    TDODeleteBackupSets data;
    data.AvailableBackupSets = FBackupSets;
    FBackupManagerView->PopulateDeleteBackupSetsSettings(data);
}

int TBackupManagerPresenter::ExitView(bool Force) {
    const bool busy = FBackupBusy || FRestoreBusy || FDeleteBackupSetsBusy;
    if (busy && !Force)
        return 170;
    FView = nullptr;
    FBackupManagerView = nullptr;
    if (FRelay)
        FRelay->Detach();
    for (TBackupWizardForm* wizard : {&FBackupWizard, &FRestoreWizard, &FDeleteWizard}) {
        // The field is cleared first: the form's destructor reports its end to this presenter.
        std::unique_ptr<IViewBackupManager> form = std::move(wizard->Form);
        wizard->View = nullptr;
        form.reset();
    }
    return busy ? 995 : 0;
}

bool TBackupManagerPresenter::IsCloseOK(QString& BusyMessage) {
    const char* key = nullptr;
    if (FBackupBusy)
        key = "String_Backup_Manager_Backup_Busy";
    else if (FRestoreBusy)
        key = "String_Backup_Manager_Restore_Busy";
    else if (FDeleteBackupSetsBusy)
        key = "String_Backup_Manager_Delete_Backup_Sets_Busy";
    else if (FBackupManagerVisible)
        key = "String_Backup_Manager_Visible";
    BusyMessage = key ? text(key) : QString();
    return key == nullptr;
}

void TBackupManagerPresenter::ForgetView(TBackupWizardForm& Wizard) {
    FView = nullptr;
    FBackupManagerView = nullptr;
    // The progress page goes with the form.
    if (FRelay)
        FRelay->Detach();
    (void)Wizard.Form.release();
    Wizard.View = nullptr;
}

void TBackupManagerPresenter::BackupWizardFinished() {
    ForgetView(FBackupWizard);
}

void TBackupManagerPresenter::RestoreWizardFinished() {
    ForgetView(FRestoreWizard);
}

void TBackupManagerPresenter::DeleteBackupSetsWizardFinished() {
    ForgetView(FDeleteWizard);
}

TBackupProgressRelay* TBackupManagerPresenter::StartRelay(IProgress* Progress, IProgressInfo* ProgressInfo) {
    FRelay = std::make_unique<TBackupProgressRelay>(Progress, ProgressInfo);
    return FRelay.get();
}

void TBackupManagerPresenter::ExecuteDeviceBackup(TDODeviceBackup* DODeviceBackup, IProgress* Progress,
                                                  IProgressInfo* ProgressInfo) {
    if (!DODeviceBackup || FManager)
        return;
    if (FOnDefaultBackupPathChanged)
        FOnDefaultBackupPathChanged(this, DODeviceBackup->TargetFolder);
    const std::shared_ptr<TDevice> device = FStateSubject ? FStateSubject->Device() : nullptr;
    const QString serial = device ? device->GetSerialNumber() : QString();
    FBackupSets = std::make_shared<TRegistryBackupSets>(serial);
    FManager = std::make_unique<TBackupManager>(FBackupSets, device);
    FManager->OnBackupSetChanged = [this](TBackupSet* set) { UpdateBackupSet(set); };
    FManager->OnFinished = [this](TBackupManager* sender, TBackupSet* set, int code, const QString& name, IProgress*,
                                  IProgressInfo*) { BackupFinished(sender, set, code, name); };
    FKeepAwake.disableStandby();

    // A set records a card only when one is copied: a set claiming an empty card would, once
    // restored, empty the user's card.
    TRemovableDrive* card = DODeviceBackup->BackupSDCard ? DODeviceBackup->ChosenSDCard : nullptr;
    const qint64 cardSize = card ? card->GetTotalCapacity() - card->GetAvailableCapacity() : 0;
    const TDisk flash = device ? device->GetInternalFlash() : TDisk{};
    // Two backups in one minute would otherwise share a registry key and a folder.
    const TDateTime timestamp =
        TRegistryBackupSets::FreeTimestamp(serial, DODeviceBackup->TargetFolder, DateTimeScale::now());
    auto set = std::make_unique<TBackupSet>(true, serial, device ? device->GetUUIDString() : QString(), FProductID,
                                            timestamp, DODeviceBackup->Description, QString(),
                                            flash.DiskSize - flash.FreeDiskSize, card != nullptr, QString(), cardSize);
    TBackupSet* added = set.get();
    if (FBackupSets->AddBackupSet(std::move(set)) != 0)
        added = nullptr;
    FBackupBusy = true;
    TBackupProgressRelay* relay = StartRelay(Progress, ProgressInfo);
    FManager->ExecuteBackup(added, device ? device->GetInternalFlashPath() : QString(),
                            device ? device->DeviceFileOperation() : nullptr, DODeviceBackup->TargetFolder,
                            text("String_Backup_Manager_Backup_Progress_Text"), card, relay, relay);
}

void TBackupManagerPresenter::BackupFinished(TBackupManager* Sender, TBackupSet* BackupSet, int ResultCode,
                                             const QString& FileName) {
    if (!Sender || Sender != FManager.get())
        return;
    if (!BackupSet) {
        // A start refused before a set existed: nothing to remove.
        FBackupError = ResultCode;
        FRelay->SetErrorText(ErrorTextWithFileName(ResultCode, FileName));
        if (FBackupManagerView)
            FBackupManagerView->NotifyBackupFinished();
        FBackupBusy = false;
        EndOperation();
        return;
    }
    FBackupError = ResultCode;
    BackupSet->SetIsIncomplete(ResultCode != 0);
    UpdateBackupSet(BackupSet);
    if (ResultCode == 0) {
        FRelay->SetInfoText(text("String_Backup_Manager_Backup_Successful"), false);
        if (FBackupManagerView)
            FBackupManagerView->NotifyBackupFinished();
        FBackupBusy = false;
        EndOperation();
        return;
    }
    FRelay->SetErrorText(ErrorTextWithFileName(ResultCode, FileName));
    // The failed set is removed from this computer; the backup stays busy until that has ended.
    Sender->OnGetFilesFinished = [this](TBackupManager* sender) { RemovalFilesCollected(sender); };
    Sender->OnDeleteFinished = [this](TBackupManager* sender, const QList<TBackupSet*>&, int, IProgress*,
                                      IProgressInfo*) { IncompleteBackupRemoved(sender); };
    Sender->ExecuteRemove(FBackupSets, {BackupSet},
                          text("String_Backup_Manager_Remove_Incomplete_Backup_Progress_Text"), FRelay.get(),
                          FRelay.get());
}

void TBackupManagerPresenter::RemovalFilesCollected(TBackupManager* Sender) {
    if (Sender != FManager.get())
        return;
    // The cancel that ended the backup must not stop the removal, with or without a wizard.
    FRelay->ResetAborted();
    if (FBackupManagerView)
        FBackupManagerView->ResetAbortedState();
}

void TBackupManagerPresenter::IncompleteBackupRemoved(TBackupManager* Sender) {
    if (!Sender || Sender != FManager.get())
        return;
    FRelay->SetErrorText(FBackupError == ResultCanceled ? text("String_Backup_Manager_Backup_Canceled")
                                                        : GetWindowsErrorText(FBackupError));
    if (FBackupManagerView)
        FBackupManagerView->NotifyBackupFinished();
    FBackupBusy = false;
    EndOperation();
}

void TBackupManagerPresenter::ExecuteDeviceRestore(TDODeviceRestore* DODeviceRestore, IProgress* Progress,
                                                   IProgressInfo* ProgressInfo) {
    if (!DODeviceRestore || FManager)
        return;
    const std::shared_ptr<TDevice> device = FStateSubject ? FStateSubject->Device() : nullptr;
    // The chosen set belongs to the restore wizard's store: that store, kept by the manager, keeps
    // the set alive even if the wizard is closed by force meanwhile.
    if (!FBackupSets)
        FBackupSets = std::make_shared<TRegistryBackupSets>(device ? device->GetSerialNumber() : QString());
    FManager = std::make_unique<TBackupManager>(FBackupSets, device);
    FManager->OnFinished = [this](TBackupManager* sender, TBackupSet* set, int code, const QString& name, IProgress*,
                                  IProgressInfo*) { RestoreFinished(sender, set, code, name); };
    FKeepAwake.disableStandby();
    TRemovableDrive* card = DODeviceRestore->RestoreSDCard ? DODeviceRestore->ChosenSDCard : nullptr;
    FRestoreBusy = true;
    TBackupProgressRelay* relay = StartRelay(Progress, ProgressInfo);
    FManager->ExecuteRestore(DODeviceRestore->ChosenBackupSet, device ? device->GetInternalFlashPath() : QString(),
                             device ? device->DeviceFileOperation() : nullptr,
                             text("String_Backup_Manager_Restore_Progress_Text"), card, relay, relay);
}

void TBackupManagerPresenter::RestoreFinished(TBackupManager* Sender, TBackupSet* BackupSet, int ResultCode,
                                              const QString& FileName) {
    if (!Sender || Sender != FManager.get() || !BackupSet)
        return;
    if (ResultCode == 0)
        FRelay->SetInfoText(text("String_Backup_Manager_Restore_Successful"), false);
    else if (ResultCode == ResultCanceled)
        FRelay->SetErrorText(text("String_Backup_Manager_Restore_Canceled"));
    else
        FRelay->SetErrorText(ErrorTextWithFileName(ResultCode, FileName));
    // A restore that wrote before it failed has changed the device as well.
    const bool deviceChanged = ResultCode == 0 || Sender->DeviceWritten();
    if (FBackupManagerView)
        FBackupManagerView->NotifyRestoreFinished();
    FRestoreBusy = false;
    EndOperation();
    if (deviceChanged && FOnDeviceRestoreFinished)
        FOnDeviceRestoreFinished(this);
}

void TBackupManagerPresenter::ExecuteDeleteBackupSets(TDODeleteBackupSets* DODeleteBackupSets, IProgress* Progress,
                                                      IProgressInfo* ProgressInfo) {
    if (!DODeleteBackupSets || FManager || !FBackupSets)
        return;
    FManager = std::make_unique<TBackupManager>(FBackupSets, nullptr);
    FManager->OnDeleteFinished = [this](TBackupManager* sender, const QList<TBackupSet*>&, int code, IProgress*,
                                        IProgressInfo*) { DeleteBackupSetsFinished(sender, code); };
    FKeepAwake.disableStandby();
    FDeleteBackupSetsBusy = true;
    TBackupProgressRelay* relay = StartRelay(Progress, ProgressInfo);
    FManager->ExecuteRemove(FBackupSets, DODeleteBackupSets->ChosenBackupSets,
                            text("String_Backup_Manager_Delete_Backup_Sets_Delete_Progress_Text"), relay, relay);
}

void TBackupManagerPresenter::DeleteBackupSetsFinished(TBackupManager* Sender, int ResultCode) {
    if (!Sender || Sender != FManager.get())
        return;
    if (ResultCode == 0)
        FRelay->SetInfoText(text("String_Backup_Manager_Delete_Backup_Sets_Delete_Successful"), false);
    else if (ResultCode == ResultCanceled)
        FRelay->SetErrorText(text("String_Backup_Manager_Delete_Backup_Sets_Canceled"));
    else
        FRelay->SetErrorText(GetWindowsErrorText(ResultCode));
    if (FDeleteWizard.Form)
        FDeleteWizard.Form->NotifyDeleteFinished();
    FDeleteBackupSetsBusy = false;
    EndOperation();
}

void TBackupManagerPresenter::EndOperation() {
    // Inside the manager's own end event: the engine allows its manager to be freed there.
    FManager.reset();
    FBackupSets.reset();
    FKeepAwake.enableStandby();
}

void TBackupManagerPresenter::UpdateBackupSet(TBackupSet* BackupSet) {
    if (BackupSet && FBackupSets)
        (void)FBackupSets->UpdateBackupSet(BackupSet);
}

QString TBackupManagerPresenter::GetProductName(const QString& ProductID) {
    return FOnGetProductName ? FOnGetProductName(ProductID) : QString();
}

void TBackupManagerPresenter::GetAvailableSDCards(TDODeviceBackup* DODeviceBackup, bool WithVersionDllOnly) {
    if (!DODeviceBackup)
        return;
    DODeviceBackup->AvailableSDCards.clear();
    FRemovableDrives.GetRemovableDrives(&DODeviceBackup->AvailableSDCards, WithVersionDllOnly);
}

void TBackupManagerPresenter::UpdateObserver() {
    QChar drive;
    const TEventTypes event = FStateSubject ? FStateSubject->GetLatestEvent(drive) : etUnknown;
    switch (event) {
    case etMassStoragePNDRemoved:
        if ((FBackupWizard.Form || FRestoreWizard.Form) && FBackupManagerView)
            FBackupManagerView->CloseWizard(true);
        break;
    case etUSBDeviceArrived:
    case etUSBDeviceRemoved:
    case etUSBMediumArrived:
    case etUSBMediumRemoved: {
        if (!FBackupManagerView)
            break;
        FRemovableDrives.RefreshRemovableDrives();
        // The drives stay the list's: the view clones what it keeps during the call.
        TDODeviceBackup data;
        if (FBackupWizard.Form)
            GetAvailableSDCards(&data, true);
        else if (FRestoreWizard.Form)
            GetAvailableSDCards(&data, false);
        FBackupManagerView->UpdateAvailableSDCards(data);
        break;
    }
    default:
        break;
    }
}

void TBackupManagerPresenter::RemoveSubject(ISubject* Subject) {
    if (Subject && Subject == FStateSubject)
        FStateSubject = nullptr;
}

QString TBackupManagerPresenter::GetWindowsErrorText(int Code) {
    switch (Code) {
    case 2:
        return text("String_Windows_Error_2");
    case 3:
        return text("String_Windows_Error_3");
    case 5:
        return text("String_Windows_Error_5");
    case 8:
    case 14:
    case 39:
    case 112:
        return text("String_Windows_Error_112");
    case 15:
    case 20:
    case 55:
        return text("String_Windows_Error_31");
    case 19:
        return text("String_Windows_Error_19");
    case 21: // a device or card that went: the not-ready text, never "file in use"
        return text("String_Windows_Error_21");
    case 29:
        return text("String_Windows_Error_29");
    case 30:
        return text("String_Windows_Error_30");
    case 32:
        return text("String_Windows_Error_33");
    case 1392:
        return text("String_Windows_Error_1392");
    default:
        return FormatText(text("String_Windows_Error_Generic"), {QString::number(Code)});
    }
}

QString TBackupManagerPresenter::ErrorTextWithFileName(int Code, const QString& FileName) {
    QString result = GetWindowsErrorText(Code);
    if (!FileName.isEmpty())
        result += "\r\n(" + FileName + ")";
    return result;
}
