#include "backup/UBackupManagerPresenter.h"

#include "backup/FBackupRemovalMessage.h"
#include "backup/UBackupManager.h"
#include "backup/UBackupSet.h"
#include "backup/UBackupSetFolder.h"
#include "backup/URegistryBackupSets.h"
#include "device/drives/URemovableDrives.h"
#include "device/hardware/UHardware.h"
#include "device/hardware/UStateSubjectIntf.h"
#include "foundation/UFormatText.h"
#include "foundation/ULanguage.h"
#include "platform/DateTime.h"
#include "platform/UPaths.h"
#include "platform/URegistry.h"
#include "platform/UUiBridge.h"
#include "ui/dialogs/FMessageForm.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTimer>
#include <algorithm>
#include <chrono>

Q_LOGGING_CATEGORY(lcBackupManager, "trekora.backup.manager")

namespace {

constexpr int ResultCanceled = 9000;
// How long the way out waits for running work to stop after the file it is at. A session's end
// (a logout, a signal) gives a program a few seconds; a stopped backup's set is not removed inside
// that time but left marked for the next start, which removes it.
constexpr std::chrono::seconds EndOfWorkPatience{3};

// Where a restore the program's end stopped past its patience is noted for the next start.
const QString UnfinishedRestoreKey = QStringLiteral("\\Software\\Trekora\\Trekora\\BackupMgr\\UnfinishedRestore");

void noteUnfinishedRestore(const QString& Serial, const QString& Description) {
    TRegistry reg(rkCurrentUser);
    if (!reg.OpenKey(UnfinishedRestoreKey, true))
        return;
    reg.WriteString(QStringLiteral("SerialNumber"), Serial);
    reg.WriteString(QStringLiteral("Description"), Description);
}

// The note of an earlier run's unfinished restore, taken (removed) from the registry.
std::optional<std::pair<QString, QString>> takeUnfinishedRestore() {
    TRegistry reg(rkCurrentUser);
    if (!reg.OpenKeyReadOnly(UnfinishedRestoreKey))
        return std::nullopt;
    std::pair<QString, QString> note{reg.ReadString(QStringLiteral("SerialNumber")),
                                     reg.ReadString(QStringLiteral("Description"))};
    reg.CloseKey();
    (void)reg.DeleteKey(UnfinishedRestoreKey);
    return note;
}

// The folder of a set (its timestamp folder, which holds "Flash" and "SD").
QString setFolderOf(const TBackupSet& Set) {
    if (Paths::excludeTrailingDelimiter(Set.PathFlash()).isEmpty())
        return {};
    return Paths::excludeTrailingDelimiter(Paths::folderOf(Paths::excludeTrailingDelimiter(Set.PathFlash())));
}

// Whether a removal left Folder (or a folder in it) as it was on purpose.
bool refused(const QString& Folder, const QList<TRemovalRefusal>& Refusals) {
    return std::any_of(Refusals.begin(), Refusals.end(), [&Folder](const TRemovalRefusal& Refusal) {
        return Refusal.Folder == Folder || Refusal.Folder.startsWith(Folder + u'/');
    });
}

// The folders of Folders that still exist, one a line: what a removal left of what it deleted in.
// A folder it refused is no backup's to delete and is named with its reason instead.
QString leftOf(const QStringList& Folders, const QList<TRemovalRefusal>& Refusals = {}) {
    QStringList left;
    for (const QString& folder : Folders)
        if (!folder.isEmpty() && QFileInfo::exists(folder) && !refused(folder, Refusals))
            left << folder;
    return left.join(QStringLiteral("\n"));
}

// The folders a removal left as they were, each once with why, after a line break; empty when none.
QString refusedText(const TBackupManager& Manager) {
    QStringList lines;
    for (const TRemovalRefusal& refusal : Manager.RemovalRefusals())
        lines << QStringLiteral("%1 (%2)").arg(refusal.Folder, refusal.Reason);
    return lines.isEmpty() ? QString()
                           : "\r\n" + FormatText(LanguageText("String_Backup_Manager_Removal_Refused"),
                                                 {lines.join(QStringLiteral("\n"))});
}

// The end event of an operation of Mode, to Wizard when there is one.
void notifyEnd(IViewBackupManager* Wizard, TBackupMode Mode) {
    if (!Wizard)
        return;
    switch (Mode) {
    case TBackupMode::bmBackup:
        Wizard->NotifyBackupFinished();
        break;
    case TBackupMode::bmRestore:
        Wizard->NotifyRestoreFinished();
        break;
    case TBackupMode::bmDelete:
        Wizard->NotifyDeleteFinished();
        break;
    }
}

} // namespace

void ShowRestoreUnfinishedMessage(const TUnfinishedRestore& Restore, QWidget* Owner) {
    const QString heading = LanguageText("String_Backup_Manager_Restore_Interrupted_Caption");
    if (Restore.DeviceWritten) {
        ShowMessageDialog(Owner, heading, LanguageText("String_Backup_Manager_Restore_Interrupted_Text"), {});
        return;
    }
    // Nothing was written: the device is as it was, and the user learns why the restore ended.
    const QString reason = Restore.ResultCode == ResultCanceled
                               ? LanguageText("String_Backup_Manager_Restore_Canceled")
                               : TBackupManagerPresenter::ErrorTextWithFileName(Restore.ResultCode, Restore.FileName);
    ShowMessageDialog(Owner, heading, LanguageText("String_Backup_Manager_Restore_Not_Written_Text"), {reason});
}

TBackupManagerPresenter::TBackupManagerPresenter(IStateSubject* StateSubject, TRemovableDrives& RemovableDrives,
                                                 TBackupWizardFactory WizardFactory,
                                                 std::unique_ptr<IInhibitBus> InhibitBus)
    : FStateSubject(StateSubject), FRemovableDrives(RemovableDrives), FWizardFactory(std::move(WizardFactory)),
      FKeepAwake(std::move(InhibitBus)), FEndOfWorkPatience(EndOfWorkPatience) {
    if (FStateSubject)
        FStateSubject->AttachObserver(this);
}

TBackupManagerPresenter::~TBackupManagerPresenter() {
    *FAlive = false;
    if (FStateSubject)
        FStateSubject->DetachObserver(this);
    FStateSubject = nullptr;
    // The program around may be on its way out as well: work that still ends reaches none of it.
    FOnDefaultBackupPathChanged = nullptr;
    FOnGetProductName = nullptr;
    FOnDeviceRestoreFinished = nullptr;
    // The forms call back into this presenter while they are destroyed.
    (void)ExitView(true);
    EndRunningWork();
}

void TBackupManagerPresenter::EndRunningWork() {
    if (!FOperation)
        return;
    FEnding = true;
    if (FOperation->Manager)
        FOperation->Manager->Cancel();
    // The workers' reports and end events come through the bridge, which this wait serves.
    (void)UiBridge::waitFor([this] { return !FOperation || !FOperation->Manager || !FOperation->Manager->Working(); },
                            FEndOfWorkPatience);
    if (FOperation && FOperation->Manager && FOperation->Manager->Working()) {
        // Past the patience nothing will serve the workers any more: they are let go of, end after
        // the file they are at without a word to this thread, and what they leave is put right at
        // the next start. A backup's set stays marked as unfinished until then, which the next
        // start removes; a restore is noted, which the next start tells of.
        FOperation->Manager->Abandon();
        switch (FOperation->Mode) {
        case TBackupMode::bmBackup:
            qCWarning(lcBackupManager).noquote()
                << "the program ends while a stopped backup still runs; its incomplete set is removed at the next start"
                << FOperation->SetFolders.join(QStringLiteral(", "));
            break;
        case TBackupMode::bmRestore:
            noteUnfinishedRestore(FOperation->RestoreSerial, FOperation->RestoreDescription);
            qCWarning(lcBackupManager) << "the program ends while a restore still runs: the device may be incomplete; "
                                          "noted for the next start";
            break;
        case TBackupMode::bmDelete:
            qCWarning(lcBackupManager) << "the program ends while backup sets are still being deleted";
            break;
        }
    }
    // Nothing the operation still holds reaches a message or a page from now on.
    if (FOperation && FOperation->Relay)
        FOperation->Relay->Detach();
    FRemovalMessage.reset();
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
    // The wizard shows the space in use on the device and checks the target against it: files that
    // came onto the device since it was connected count.
    if (const std::shared_ptr<TDevice> device = FStateSubject ? FStateSubject->Device() : nullptr)
        (void)device->UpdateDiskSpaces();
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
    FRestoreSets = std::make_shared<TRegistryBackupSets>(device ? device->GetSerialNumber() : QString());
    TDODeviceRestore data;
    FRemovableDrives.GetRemovableDrives(&data.AvailableSDCards, false);
    data.AvailableBackupSets = FRestoreSets;
    FBackupManagerView->PopulateRestoreSettings(data);
}

void TBackupManagerPresenter::FillDeleteWizard() {
    FDeleteSets = std::make_shared<TRegistryBackupSets>(QString());
    TDODeleteBackupSets data;
    data.AvailableBackupSets = FDeleteSets;
    FBackupManagerView->PopulateDeleteBackupSetsSettings(data);
}

int TBackupManagerPresenter::ExitView(bool Force) {
    const bool busy = FOperation != nullptr;
    if (busy && !Force)
        return 170;
    FView = nullptr;
    FBackupManagerView = nullptr;
    for (TBackupWizardForm* wizard : {&FBackupWizard, &FRestoreWizard, &FDeleteWizard}) {
        // The field is cleared first: the form's destructor reports its end to this presenter.
        std::unique_ptr<IViewBackupManager> form = std::move(wizard->Form);
        wizard->View = nullptr;
        ForgetRequester(form.get());
        form.reset();
    }
    FRestoreSets.reset();
    FDeleteSets.reset();
    FRestoreUnfinished.reset();
    return busy ? 995 : 0;
}

bool TBackupManagerPresenter::IsCloseOK(QString& BusyMessage) {
    const char* key = nullptr;
    if (Busy(TBackupMode::bmBackup))
        key = "String_Backup_Manager_Backup_Busy";
    else if (Busy(TBackupMode::bmRestore))
        key = "String_Backup_Manager_Restore_Busy";
    else if (Busy(TBackupMode::bmDelete))
        key = "String_Backup_Manager_Delete_Backup_Sets_Busy";
    else if (FBackupManagerVisible)
        key = "String_Backup_Manager_Visible";
    BusyMessage = key ? LanguageText(key) : QString();
    return key == nullptr;
}

void TBackupManagerPresenter::ForgetRequester(const IViewBackupManager* Form) {
    if (!Form || !FOperation || FOperation->Requester != Form)
        return;
    FOperation->Requester = nullptr;
    // The progress page goes with the form (a message may have taken over from it already).
    if (FOperation->Relay->IsAttachedTo(FOperation->Page))
        FOperation->Relay->Detach();
    FOperation->Page = nullptr;
    // A backup the device's going stopped goes on without its page: its message takes over.
    if (Busy(TBackupMode::bmBackup) && FOperation->DeviceGone)
        TellBackupStopping();
}

void TBackupManagerPresenter::ForgetView(TBackupWizardForm& Wizard) {
    if (FBackupManagerView == Wizard.Form.get()) {
        FView = nullptr;
        FBackupManagerView = nullptr;
    }
    ForgetRequester(Wizard.Form.get());
    (void)Wizard.Form.release();
    Wizard.View = nullptr;
    if (&Wizard == &FRestoreWizard) {
        FRestoreSets.reset();
        FRestoreUnfinished.reset();
    } else if (&Wizard == &FDeleteWizard) {
        FDeleteSets.reset();
    }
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

bool TBackupManagerPresenter::BeginOperation(TBackupMode Mode, std::shared_ptr<TRegistryBackupSets> Sets,
                                             IProgress* Progress, IProgressInfo* ProgressInfo) {
    IViewBackupManager* requester = WizardOf(Mode).Form.get();
    if (FOperation) {
        // One operation at a time. The asking wizard gets its answer now, or it would wait for an
        // end that never comes.
        QString busy;
        (void)IsCloseOK(busy);
        if (ProgressInfo)
            ProgressInfo->SetErrorText(busy);
        notifyEnd(requester, Mode);
        return false;
    }
    FOperation = std::make_unique<TOperation>();
    FOperation->Mode = Mode;
    FOperation->Sets = std::move(Sets);
    FOperation->Relay = std::make_shared<TBackupProgressRelay>(Progress, ProgressInfo);
    FOperation->Requester = requester;
    FOperation->Page = ProgressInfo;
    FKeepAwake.disableStandby();
    return true;
}

bool TBackupManagerPresenter::IsCurrent(const TBackupManager* Sender) const {
    return Sender && FOperation && Sender == FOperation->Manager.get();
}

void TBackupManagerPresenter::NotifyRequester() {
    notifyEnd(FOperation->Requester, FOperation->Mode);
}

void TBackupManagerPresenter::ExecuteDeviceBackup(TDODeviceBackup* DODeviceBackup, IProgress* Progress,
                                                  IProgressInfo* ProgressInfo) {
    if (!DODeviceBackup)
        return;
    const std::shared_ptr<TDevice> device = FStateSubject ? FStateSubject->Device() : nullptr;
    const QString serial = device ? device->GetSerialNumber() : QString();
    if (!BeginOperation(TBackupMode::bmBackup, std::make_shared<TRegistryBackupSets>(serial), Progress, ProgressInfo))
        return;
    if (FOnDefaultBackupPathChanged)
        FOnDefaultBackupPathChanged(this, DODeviceBackup->TargetFolder);
    FOperation->Manager = std::make_unique<TBackupManager>(FOperation->Sets, device);
    TBackupManager& manager = *FOperation->Manager;
    manager.ProgressOwner = FOperation->Relay;
    manager.OnBackupSetChanged = [this](TBackupSet* set) { UpdateBackupSet(set); };
    manager.OnFinished = [this](TBackupManager* sender, TBackupSet* set, int code, const QString& name, IProgress*,
                                IProgressInfo*) { BackupFinished(sender, set, code, name); };

    // A set records a card only when one is copied: a set claiming an empty card would, once
    // restored, empty the user's card.
    TRemovableDrive* card = DODeviceBackup->BackupSDCard ? DODeviceBackup->ChosenSDCard : nullptr;
    const qint64 cardSize = card ? card->GetTotalCapacity() - card->GetAvailableCapacity() : 0;
    // The set records, and the progress totals, the space in use now.
    if (device)
        (void)device->UpdateDiskSpaces();
    const TDisk flash = device ? device->GetInternalFlash() : TDisk{};
    // Two backups in one minute would otherwise share a registry key and a folder.
    const TDateTime timestamp =
        TRegistryBackupSets::FreeTimestamp(serial, DODeviceBackup->TargetFolder, DateTimeScale::now());
    auto set = std::make_unique<TBackupSet>(true, serial, device ? device->GetUUIDString() : QString(), FProductID,
                                            timestamp, DODeviceBackup->Description, QString(),
                                            flash.DiskSize - flash.FreeDiskSize, card != nullptr, QString(), cardSize);
    TBackupSet* added = set.get();
    if (FOperation->Sets->AddBackupSet(std::move(set)) != 0)
        added = nullptr;
    TBackupProgressRelay* relay = FOperation->Relay.get();
    manager.ExecuteBackup(added, device ? device->GetInternalFlashPath() : QString(),
                          device ? device->DeviceFileOperation() : nullptr, DODeviceBackup->TargetFolder,
                          LanguageText("String_Backup_Manager_Backup_Progress_Text"), card, relay, relay);
    if (FOperation && added && !added->PathFlash().isEmpty())
        FOperation->SetFolders = {setFolderOf(*added)};
}

void TBackupManagerPresenter::BackupFinished(TBackupManager* Sender, TBackupSet* BackupSet, int ResultCode,
                                             const QString& FileName) {
    if (!IsCurrent(Sender))
        return;
    FOperation->BackupError = ResultCode;
    TBackupProgressRelay* relay = FOperation->Relay.get();
    if (!BackupSet) {
        // A start refused before a set existed: nothing to remove.
        relay->SetErrorText(ErrorTextWithFileName(ResultCode, FileName));
        const bool gone = FOperation->DeviceGone;
        NotifyRequester();
        EndOperation();
        FinishBackupMessage(gone, LanguageText("String_Backup_Manager_Backup_Interrupted_Caption"),
                            LanguageText("String_Backup_Manager_Backup_Interrupted_Text"));
        return;
    }
    // Told as successful only once the record says so: a record left incomplete would make the set
    // look unfinished, and a completion that cannot be stored is a failure with its reason.
    QString notStored;
    BackupSet->SetIsIncomplete(ResultCode != 0);
    const bool stored = FOperation->Sets->UpdateBackupSet(BackupSet, &notStored);
    if (ResultCode == 0 && stored) {
        TBackupSetFolder::Unmark(*BackupSet);
        relay->SetInfoText(LanguageText("String_Backup_Manager_Backup_Successful"), false);
        NotifyRequester();
        EndOperation();
        // The device went only after everything was copied.
        FinishRemovalMessage(LanguageText("FormBackupDeviceWizard"),
                             LanguageText("String_Backup_Manager_Backup_Successful"));
        return;
    }
    FOperation->SetFolders = {setFolderOf(*BackupSet)};
    FOperation->BackupErrorFileName = FileName;
    if (ResultCode == 0) {
        BackupSet->SetIsIncomplete(true);
        FOperation->BackupErrorText = FormatText(LanguageText("String_Backup_Manager_Backup_Not_Stored"), {notStored});
    }
    relay->SetErrorText(FOperation->BackupErrorText.isEmpty() ? ErrorTextWithFileName(ResultCode, FileName)
                                                              : FOperation->BackupErrorText);
    if (FEnding) {
        // The program is ending: a removal now would hold its end for as long as the copy is large.
        // The set stays marked as unfinished, and the next start removes it and tells the user.
        qCInfo(lcBackupManager).noquote() << "a backup was stopped as the program ended; its unfinished set is "
                                             "removed at the next start:"
                                          << FOperation->SetFolders.join(QStringLiteral(", "));
        NotifyRequester();
        EndOperation();
        return;
    }
    // The failed set is removed from this computer; the backup stays busy until that has ended.
    Sender->OnGetFilesFinished = [this](TBackupManager* sender) { RemovalFilesCollected(sender); };
    Sender->OnDeleteFinished = [this](TBackupManager* sender, const QList<TBackupSet*>&, int code, IProgress*,
                                      IProgressInfo*) { IncompleteBackupRemoved(sender, code); };
    Sender->ExecuteRemove(FOperation->Sets, {BackupSet},
                          LanguageText("String_Backup_Manager_Remove_Incomplete_Backup_Progress_Text"), relay, relay);
}

void TBackupManagerPresenter::RemovalFilesCollected(TBackupManager* Sender) {
    if (!IsCurrent(Sender))
        return;
    // The cancel that ended the backup must not stop the removal, with or without a wizard.
    FOperation->Relay->ResetAborted();
    if (FOperation->Requester)
        FOperation->Requester->ResetAbortedState();
}

void TBackupManagerPresenter::IncompleteBackupRemoved(TBackupManager* Sender, int ResultCode) {
    if (!IsCurrent(Sender))
        return;
    // The failed file's name stays: it tells the user what failed. What the removal could not
    // delete is named after it.
    const TOperation& operation = *FOperation;
    const QString left = ResultCode != 0 ? leftOf(operation.SetFolders, Sender->RemovalRefusals()) : QString();
    QString error = operation.BackupError == ResultCanceled ? LanguageText("String_Backup_Manager_Backup_Canceled")
                    : !operation.BackupErrorText.isEmpty()
                        ? operation.BackupErrorText
                        : ErrorTextWithFileName(operation.BackupError, operation.BackupErrorFileName);
    if (!left.isEmpty())
        error += "\r\n" + FormatText(LanguageText("String_Backup_Manager_Incomplete_Backup_Left"), {left});
    error += refusedText(*Sender);
    operation.Relay->SetErrorText(error);
    if (FEnding)
        qCInfo(lcBackupManager).noquote() << "a backup was stopped as the program ended; its incomplete set was removed"
                                          << (left.isEmpty() ? QString() : "except for what is left in " + left);
    const bool gone = operation.DeviceGone;
    NotifyRequester();
    EndOperation();
    // Its wizard was closed when the device went: its message says how the removal ended.
    FinishBackupMessage(gone, LanguageText("String_Backup_Manager_Backup_Interrupted_Caption"),
                        left.isEmpty()
                            ? LanguageText("String_Backup_Manager_Backup_Interrupted_Text")
                            : FormatText(LanguageText("String_Backup_Manager_Backup_Interrupted_Left_Text"), {left}));
}

void TBackupManagerPresenter::ExecuteDeviceRestore(TDODeviceRestore* DODeviceRestore, IProgress* Progress,
                                                   IProgressInfo* ProgressInfo) {
    if (!DODeviceRestore)
        return;
    const std::shared_ptr<TDevice> device = FStateSubject ? FStateSubject->Device() : nullptr;
    // The chosen set belongs to the restore wizard's store: the operation keeps that store, and so
    // the set, alive even if the wizard is closed by force meanwhile.
    std::shared_ptr<TRegistryBackupSets> sets =
        FRestoreSets ? FRestoreSets
                     : std::make_shared<TRegistryBackupSets>(device ? device->GetSerialNumber() : QString());
    if (!BeginOperation(TBackupMode::bmRestore, std::move(sets), Progress, ProgressInfo))
        return;
    FOperation->Manager = std::make_unique<TBackupManager>(FOperation->Sets, device);
    FOperation->Manager->ProgressOwner = FOperation->Relay;
    FOperation->Manager->OnFinished = [this](TBackupManager* sender, TBackupSet* set, int code, const QString& name,
                                             IProgress*, IProgressInfo*) { RestoreFinished(sender, set, code, name); };
    if (const TBackupSet* chosen = DODeviceRestore->ChosenBackupSet) {
        FOperation->RestoreSerial = chosen->SerialNumber();
        FOperation->RestoreDescription = chosen->Description();
    }
    TRemovableDrive* card = DODeviceRestore->RestoreSDCard ? DODeviceRestore->ChosenSDCard : nullptr;
    TBackupProgressRelay* relay = FOperation->Relay.get();
    FOperation->Manager->ExecuteRestore(
        DODeviceRestore->ChosenBackupSet, device ? device->GetInternalFlashPath() : QString(),
        device ? device->DeviceFileOperation() : nullptr, LanguageText("String_Backup_Manager_Restore_Progress_Text"),
        card, relay, relay);
}

void TBackupManagerPresenter::RestoreFinished(TBackupManager* Sender, TBackupSet* BackupSet, int ResultCode,
                                              const QString& FileName) {
    if (!IsCurrent(Sender))
        return;
    TBackupProgressRelay* relay = FOperation->Relay.get();
    if (ResultCode == 0)
        relay->SetInfoText(LanguageText("String_Backup_Manager_Restore_Successful"), false);
    else if (ResultCode == ResultCanceled)
        relay->SetErrorText(LanguageText("String_Backup_Manager_Restore_Canceled"));
    else
        relay->SetErrorText(ErrorTextWithFileName(ResultCode, FileName));
    // A restore that wrote before it failed has changed the device as well.
    const bool deviceChanged = BackupSet && (ResultCode == 0 || Sender->DeviceWritten());
    const TUnfinishedRestore unfinished{Sender->DeviceWritten(), ResultCode, FileName};
    if (FEnding && ResultCode != 0)
        // Nobody can be shown a message any more.
        qCWarning(lcBackupManager).noquote()
            << (unfinished.DeviceWritten
                    ? "a restore was stopped as the program ended, after it had written to the device: the device "
                      "may be incomplete; restore the same backup again"
                    : "a restore was stopped as the program ended, before it wrote anything: the device is unchanged")
            << QStringLiteral("(code %1)").arg(ResultCode);
    // Its wizard was closed when the device went: nothing else tells the user.
    const bool interrupted = ResultCode != 0 && FOperation->DeviceGone;
    if (ResultCode != 0 && FOperation->Requester)
        FRestoreUnfinished = unfinished;
    NotifyRequester();
    EndOperation();
    if (interrupted)
        TellRestoreUnfinished(unfinished);
    if (deviceChanged && FOnDeviceRestoreFinished)
        FOnDeviceRestoreFinished(this);
}

void TBackupManagerPresenter::TellRestoreUnfinished(const TUnfinishedRestore& Restore) {
    // Posted: the device's removal is still on its way to the other observers, or the restore's end
    // is still inside the engine's end handler.
    QTimer::singleShot(0, QCoreApplication::instance(), [alive = std::weak_ptr<bool>(FAlive), Restore] {
        if (!alive.expired())
            ShowRestoreUnfinishedMessage(Restore);
    });
}

void TBackupManagerPresenter::ShowRemovalMessage(const QString& Heading, const QString& Text, bool Now) {
    auto message = std::make_shared<TBackupRemovalMessage>(Heading, Text);
    FRemovalMessage = message;
    if (FOperation)
        FOperation->Relay->Attach(message.get(), message.get());
    const auto show = [this, alive = std::weak_ptr<bool>(FAlive), message] {
        if (alive.expired())
            return;
        message->Show();
        if (alive.expired())
            return;
        // Closed (or refused while the program ends): nothing reports to it any more.
        if (FOperation && FOperation->Relay->IsAttachedTo(message.get()))
            FOperation->Relay->Detach();
        if (FRemovalMessage == message)
            FRemovalMessage.reset();
    };
    if (Now)
        show();
    else
        // Posted: the device's removal is still on its way to the other observers.
        QTimer::singleShot(0, QCoreApplication::instance(), show);
}

void TBackupManagerPresenter::TellBackupStopping() {
    if (!FRemovalMessage && !FEnding)
        ShowRemovalMessage(LanguageText("String_Backup_Manager_Backup_Interrupted_Caption"),
                           LanguageText("String_Backup_Manager_Backup_Stopping_Text"), false);
}

void TBackupManagerPresenter::FinishBackupMessage(bool DeviceGone, const QString& Heading, const QString& Text) {
    // A backup the device's going stopped is told of, also when it ended before its wizard went.
    if (DeviceGone)
        TellBackupStopping();
    FinishRemovalMessage(Heading, Text);
}

void TBackupManagerPresenter::FinishRemovalMessage(const QString& Heading, const QString& Text) {
    if (FRemovalMessage && !FRemovalMessage->Finished())
        FRemovalMessage->Finish(Heading, Text);
}

void TBackupManagerPresenter::TellWorkLeftByEarlierRun() {
    if (const auto restore = takeUnfinishedRestore())
        ShowMessageDialog(nullptr, LanguageText("String_Backup_Manager_Restore_Interrupted_Caption"),
                          LanguageText("String_Backup_Manager_Restore_Stopped_At_End_Text"),
                          {restore->second, restore->first});
    if (FOperation)
        return;
    // No backup runs now: every set whose own folder still holds the mark of an unfinished backup
    // was left by a backup that never ended (stopped as the program ended, or the program did not end
    // at all). None is a backup. The record's flag alone proves nothing.
    auto sets = std::make_shared<TRegistryBackupSets>(QString());
    QList<TBackupSet*> incomplete;
    for (TBackupSet* set = sets->First(); set; set = sets->HasNext() ? sets->Next() : nullptr)
        if (TBackupSetFolder::IsUnfinished(*set))
            incomplete << set;
    if (incomplete.isEmpty() || !BeginOperation(TBackupMode::bmDelete, sets, nullptr, nullptr))
        return;
    FOperation->Requester = nullptr;
    for (const TBackupSet* set : std::as_const(incomplete))
        FOperation->SetFolders << setFolderOf(*set);
    FOperation->Manager = std::make_unique<TBackupManager>(FOperation->Sets, nullptr);
    FOperation->Manager->ProgressOwner = FOperation->Relay;
    FOperation->Manager->OnDeleteFinished = [this](TBackupManager* sender, const QList<TBackupSet*>&, int code,
                                                   IProgress*,
                                                   IProgressInfo*) { LeftoverBackupsRemoved(sender, code); };
    TBackupProgressRelay* relay = FOperation->Relay.get();
    FOperation->Manager->ExecuteRemove(FOperation->Sets, incomplete,
                                       LanguageText("String_Backup_Manager_Remove_Incomplete_Backup_Progress_Text"),
                                       relay, relay);
    // Shown now, as the start ends, until the removal has ended and the user closed it: no command
    // of the user's comes while the removal still runs and is turned away as busy.
    ShowRemovalMessage(LanguageText("String_Backup_Manager_Backup_Interrupted_Caption"),
                       LanguageText("String_Backup_Manager_Leftover_Removing_Text"), true);
}

void TBackupManagerPresenter::LeftoverBackupsRemoved(TBackupManager* Sender, int ResultCode) {
    if (!IsCurrent(Sender))
        return;
    const QString left = ResultCode != 0 ? leftOf(FOperation->SetFolders, Sender->RemovalRefusals()) : QString();
    const QString refusals = refusedText(*Sender);
    EndOperation();
    FinishRemovalMessage(LanguageText("String_Backup_Manager_Backup_Interrupted_Caption"),
                         (left.isEmpty()
                              ? LanguageText("String_Backup_Manager_Leftover_Removed_Text")
                              : FormatText(LanguageText("String_Backup_Manager_Leftover_Left_Text"), {left})) +
                             refusals);
}

void TBackupManagerPresenter::ExecuteDeleteBackupSets(TDODeleteBackupSets* DODeleteBackupSets, IProgress* Progress,
                                                      IProgressInfo* ProgressInfo) {
    if (!DODeleteBackupSets)
        return;
    // The chosen sets belong to the delete wizard's store; without it they are gone, and the
    // deletion ends at once as one without sets.
    const bool ownSets = FDeleteSets != nullptr;
    std::shared_ptr<TRegistryBackupSets> sets =
        ownSets ? FDeleteSets : std::make_shared<TRegistryBackupSets>(QString());
    if (!BeginOperation(TBackupMode::bmDelete, std::move(sets), Progress, ProgressInfo))
        return;
    FOperation->Manager = std::make_unique<TBackupManager>(FOperation->Sets, nullptr);
    FOperation->Manager->ProgressOwner = FOperation->Relay;
    FOperation->Manager->OnDeleteFinished = [this](TBackupManager* sender, const QList<TBackupSet*>&, int code,
                                                   IProgress*,
                                                   IProgressInfo*) { DeleteBackupSetsFinished(sender, code); };
    TBackupProgressRelay* relay = FOperation->Relay.get();
    FOperation->Manager->ExecuteRemove(
        FOperation->Sets, ownSets ? DODeleteBackupSets->ChosenBackupSets : QList<TBackupSet*>(),
        LanguageText("String_Backup_Manager_Delete_Backup_Sets_Delete_Progress_Text"), relay, relay);
}

void TBackupManagerPresenter::DeleteBackupSetsFinished(TBackupManager* Sender, int ResultCode) {
    if (!IsCurrent(Sender))
        return;
    TBackupProgressRelay* relay = FOperation->Relay.get();
    if (ResultCode == 0)
        relay->SetInfoText(LanguageText("String_Backup_Manager_Delete_Backup_Sets_Delete_Successful"), false);
    else if (ResultCode == ResultCanceled)
        relay->SetErrorText(LanguageText("String_Backup_Manager_Delete_Backup_Sets_Canceled"));
    else
        relay->SetErrorText(GetWindowsErrorText(ResultCode) + refusedText(*Sender));
    NotifyRequester();
    EndOperation();
}

void TBackupManagerPresenter::EndOperation() {
    // Inside the manager's own end event: the engine allows its manager to be freed there.
    FOperation.reset();
    FKeepAwake.enableStandby();
}

void TBackupManagerPresenter::UpdateBackupSet(TBackupSet* BackupSet) {
    if (!BackupSet)
        return;
    // Each store writes only the sets it holds.
    for (TRegistryBackupSets* sets :
         {FOperation ? FOperation->Sets.get() : nullptr, FRestoreSets.get(), FDeleteSets.get()})
        if (sets && sets->UpdateBackupSet(BackupSet))
            return;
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
    case etMassStoragePNDRemoved: {
        // The backup and restore wizards close with the device and take their pages along: work
        // they leave unfinished is reported by a message, at once for a restore that has ended, at
        // its end for a restore that still runs (it may yet finish). A running backup cannot finish
        // any more: the user learns at once that it stopped, and the message shows the removal of
        // its copy as it runs and, at the end, what is left.
        if (Busy(TBackupMode::bmBackup) || Busy(TBackupMode::bmRestore))
            FOperation->DeviceGone = true;
        const std::optional<TUnfinishedRestore> unfinished =
            FRestoreWizard.Form ? FRestoreUnfinished : std::optional<TUnfinishedRestore>();
        // Without its wizard the message comes now; else once the wizard, closed here, has gone.
        if (Busy(TBackupMode::bmBackup) && !FOperation->Requester)
            TellBackupStopping();
        if ((FBackupWizard.Form || FRestoreWizard.Form) && FBackupManagerView)
            FBackupManagerView->CloseWizard(true);
        if (unfinished)
            TellRestoreUnfinished(*unfinished);
        break;
    }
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
        return LanguageText("String_Windows_Error_2");
    case 3:
        return LanguageText("String_Windows_Error_3");
    case 5:
        return LanguageText("String_Windows_Error_5");
    case 8:
    case 14:
    case 39:
    case 112:
        return LanguageText("String_Windows_Error_112");
    case 15:
    case 20:
    case 55:
        return LanguageText("String_Windows_Error_31");
    case 19:
        return LanguageText("String_Windows_Error_19");
    case 21: // a device or card that went: the not-ready text, never "file in use"
        return LanguageText("String_Windows_Error_21");
    case 29:
        return LanguageText("String_Windows_Error_29");
    case 30:
        return LanguageText("String_Windows_Error_30");
    case 32:
        return LanguageText("String_Windows_Error_33");
    case 1392:
        return LanguageText("String_Windows_Error_1392");
    default:
        return FormatText(LanguageText("String_Windows_Error_Generic"), {QString::number(Code)});
    }
}

QString TBackupManagerPresenter::ErrorTextWithFileName(int Code, const QString& FileName) {
    QString result = GetWindowsErrorText(Code);
    if (!FileName.isEmpty())
        result += "\r\n(" + FileName + ")";
    return result;
}
