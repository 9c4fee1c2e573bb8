#pragma once
#include "backup/UBackupProgressRelay.h"
#include "device/hardware/UEventTypes.h"
#include "foundation/UGuiInterfaces.h"
#include "platform/UKeepAwake.h"
#include "ui/faces/UPresenterInterfaces.h"
#include "ui/faces/UViewInterfaces.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class IStateSubject;
class TBackupManager;
class TBackupRemovalMessage;
class TRegistryBackupSets;
class TRemovableDrives;

// A wizard form as the presenter holds it: the form (owned through its backup-manager face) and
// the same form as IView.
struct TBackupWizardForm {
    std::unique_ptr<IViewBackupManager> Form;
    IView* View = nullptr;
};
// Makes the wizard form of a mode with Parent as parent control (the program's forms, or test
// doubles).
using TBackupWizardFactory = std::function<TBackupWizardForm(TBackupMode Mode, QWidget* Parent)>;

// How a restore that did not finish ended, for the message that tells the user so.
struct TUnfinishedRestore {
    // It wrote to the device before it ended; otherwise the device is as it was.
    bool DeviceWritten = false;
    int ResultCode = 0;
    QString FileName;
};
// The message that a restore did not finish: after it wrote to the device, that the device may be
// incomplete and the backup is intact; otherwise why it ended (cancelled, refused) and that the
// device is unchanged. Shown modally.
void ShowRestoreUnfinishedMessage(const TUnfinishedRestore& Restore, QWidget* Owner = nullptr);

// The presenter of the backup manager: shows the wizard of the chosen mode, runs the backup,
// restore or deletion the wizard asks for through a TBackupManager, turns each end into the texts
// of the progress page and follows device and drive events. Everything runs on the user-interface
// thread. Held as std::shared_ptr.
class TBackupManagerPresenter : public IObserver, public IPresenterBackupManager, public IPresenter {
public:
    // Observes StateSubject from now until destruction. InhibitBus: the presenter keeps the machine
    // awake with a request of its own while work runs.
    TBackupManagerPresenter(IStateSubject* StateSubject, TRemovableDrives& RemovableDrives,
                            TBackupWizardFactory WizardFactory,
                            std::unique_ptr<IInhibitBus> InhibitBus = MakeDBusInhibitBus());
    ~TBackupManagerPresenter() override;
    TBackupManagerPresenter(const TBackupManagerPresenter&) = delete;
    TBackupManagerPresenter& operator=(const TBackupManagerPresenter&) = delete;

    // IPresenter
    void Show(QWidget* Parent) override;
    int ExitView(bool Force) override;
    bool IsCloseOK(QString& BusyMessage) override;

    // IObserver
    void UpdateObserver() override;
    void RemoveSubject(ISubject* Subject) override;

    // IPresenterBackupManager
    [[nodiscard]] TOnDefaultBackupPathChangedEvent GetOnDefaultBackupPathChanged() const override {
        return FOnDefaultBackupPathChanged;
    }
    void SetOnDefaultBackupPathChanged(TOnDefaultBackupPathChangedEvent Event) override {
        FOnDefaultBackupPathChanged = std::move(Event);
    }
    [[nodiscard]] TGetProductNameEvent GetOnGetProductName() const override { return FOnGetProductName; }
    void SetOnGetProductName(TGetProductNameEvent Event) override { FOnGetProductName = std::move(Event); }
    [[nodiscard]] TDeviceRestoredEvent GetOnDeviceRestoreFinished() const override { return FOnDeviceRestoreFinished; }
    void SetOnDeviceRestoreFinished(TDeviceRestoredEvent Event) override {
        FOnDeviceRestoreFinished = std::move(Event);
    }
    void SetBackupMode(TBackupMode BackupMode) override { FBackupMode = BackupMode; }
    void SetProductID(const QString& ProductID) override { FProductID = ProductID; }
    void SetProductName(const QString& ProductName) override { FProductName = ProductName; }
    void SetBackupDirectory(const QString& BackupDirectory) override { FBackupDirectory = BackupDirectory; }
    void GetAvailableSDCards(TDODeviceBackup* DODeviceBackup, bool WithVersionDllOnly) override;
    void ExecuteDeviceBackup(TDODeviceBackup* DODeviceBackup, IProgress* Progress,
                             IProgressInfo* ProgressInfo) override;
    void BackupWizardFinished() override;
    void ExecuteDeviceRestore(TDODeviceRestore* DODeviceRestore, IProgress* Progress,
                              IProgressInfo* ProgressInfo) override;
    void RestoreWizardFinished() override;
    void ExecuteDeleteBackupSets(TDODeleteBackupSets* DODeleteBackupSets, IProgress* Progress,
                                 IProgressInfo* ProgressInfo) override;
    void DeleteBackupSetsWizardFinished() override;
    void UpdateBackupSet(TBackupSet* BackupSet) override;
    [[nodiscard]] QString GetProductName(const QString& ProductID) override;

    // The text of a Windows error code as the progress page shows it; with a file name, CR LF and
    // the name in parentheses follow.
    [[nodiscard]] static QString GetWindowsErrorText(int Code);
    [[nodiscard]] static QString ErrorTextWithFileName(int Code, const QString& FileName);

    // What an earlier run of the program left when it ended with work still running: a restore
    // that may have left the device incomplete is told of, and the sets of backups that did not
    // finish are removed from this computer, shown as running work in a message that finally says
    // what is left. Called once, as the program's start ends; returns once the user has been told.
    void TellWorkLeftByEarlierRun();

    // How long the way out waits for running work before it lets go of it (tests shorten it).
    void SetEndOfWorkPatience(std::chrono::milliseconds Patience) { FEndOfWorkPatience = Patience; }

    // Whether this presenter's own keep-awake request is held (tests).
    [[nodiscard]] bool KeepAwakeHeld() const { return FKeepAwake.isHeld(); }

private:
    // The one operation that runs: what it works on, its progress sink and the wizard that asked
    // for it. The wizard is forgotten when it goes; the operation still ends, showing nothing.
    struct TOperation {
        TBackupMode Mode = TBackupMode::bmBackup;
        std::shared_ptr<TRegistryBackupSets> Sets;
        // Freed inside its own end event (the engine allows that).
        std::unique_ptr<TBackupManager> Manager;
        // Shared with the workers, which report through it until they have ended.
        std::shared_ptr<TBackupProgressRelay> Relay;
        IViewBackupManager* Requester = nullptr;
        // The requester's page, while the relay reports to it.
        IProgressInfo* Page = nullptr;
        // The folders of the sets being removed: what may be left of them is named to the user.
        QStringList SetFolders;
        // The set being restored, named when the program ends before the restore does.
        QString RestoreSerial;
        QString RestoreDescription;
        // A failed backup's code and file, shown again once its set has been removed.
        int BackupError = 0;
        QString BackupErrorFileName;
        // Shown in place of the code's text: a copy whose completion could not be stored.
        QString BackupErrorText;
        // The device went while the operation ran.
        bool DeviceGone = false;
    };

    void FillBackupWizard();
    void FillRestoreWizard();
    void FillDeleteWizard();
    void BackupFinished(TBackupManager* Sender, TBackupSet* BackupSet, int ResultCode, const QString& FileName);
    void RemovalFilesCollected(TBackupManager* Sender);
    void IncompleteBackupRemoved(TBackupManager* Sender, int ResultCode);
    void LeftoverBackupsRemoved(TBackupManager* Sender, int ResultCode);
    void RestoreFinished(TBackupManager* Sender, TBackupSet* BackupSet, int ResultCode, const QString& FileName);
    void DeleteBackupSetsFinished(TBackupManager* Sender, int ResultCode);
    // Tells the user, once the current event has been handled, how a restore that did not finish
    // ended.
    void TellRestoreUnfinished(const TUnfinishedRestore& Restore);
    // Shows the message that stands for the running operation's work until FinishRemovalMessage;
    // the operation reports to it from now on. Now: shown at once, returning once it was closed;
    // else once the current event has been handled.
    void ShowRemovalMessage(const QString& Heading, const QString& Text, bool Now);
    void FinishRemovalMessage(const QString& Heading, const QString& Text);
    // The message that a backup stopped (the device went) and its copy is being removed, unless up.
    void TellBackupStopping();
    // The end of a backup: its message, when the device's going stopped it, says how it ended.
    void FinishBackupMessage(bool DeviceGone, const QString& Heading, const QString& Text);
    // Starts an operation of Mode for its wizard, or, while another runs, answers at once: the
    // busy text on Progress's page and the wizard's end event. False when refused.
    [[nodiscard]] bool BeginOperation(TBackupMode Mode, std::shared_ptr<TRegistryBackupSets> Sets, IProgress* Progress,
                                      IProgressInfo* ProgressInfo);
    // Whether Sender is the manager of the running operation.
    [[nodiscard]] bool IsCurrent(const TBackupManager* Sender) const;
    // The end event of the operation's mode, to the wizard that asked for it while it exists.
    void NotifyRequester();
    // Ends the current operation: the manager and its store freed, keep-awake released.
    void EndOperation();
    // On the way out: a running backup or restore is told to stop, and any work is waited for
    // (bounded) before anything it uses goes.
    void EndRunningWork();
    [[nodiscard]] bool Busy(TBackupMode Mode) const { return FOperation && FOperation->Mode == Mode; }
    // The view references dropped, the form forgotten (not freed) with its store; an operation it
    // started reports no further to it.
    void ForgetView(TBackupWizardForm& Wizard);
    void ForgetRequester(const IViewBackupManager* Form);
    [[nodiscard]] TBackupWizardForm& WizardOf(TBackupMode Mode);

    IStateSubject* FStateSubject;
    TRemovableDrives& FRemovableDrives;
    TBackupWizardFactory FWizardFactory;
    TKeepAwake FKeepAwake;

    IView* FView = nullptr;
    IViewBackupManager* FBackupManagerView = nullptr;
    TBackupMode FBackupMode = TBackupMode::bmBackup;
    QString FProductID;
    QString FProductName;
    QString FBackupDirectory;
    bool FBackupManagerVisible = false;
    TBackupWizardForm FBackupWizard;
    TBackupWizardForm FRestoreWizard;
    TBackupWizardForm FDeleteWizard;
    // The stores the restore and delete wizards list and change, each alive with its wizard.
    std::shared_ptr<TRegistryBackupSets> FRestoreSets;
    std::shared_ptr<TRegistryBackupSets> FDeleteSets;
    // A backup stays the running operation until a failed backup's set has been removed too.
    std::unique_ptr<TOperation> FOperation;
    // How the open restore wizard's restore ended when it did not finish; its page says so until
    // the wizard goes.
    std::optional<TUnfinishedRestore> FRestoreUnfinished;
    // The message standing for work that runs without its wizard, while it is up.
    std::shared_ptr<TBackupRemovalMessage> FRemovalMessage;
    std::chrono::milliseconds FEndOfWorkPatience;
    // Lets a posted message know that the presenter still exists.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
    // The presenter is going: work that ends now can be shown to nobody.
    bool FEnding = false;

    TOnDefaultBackupPathChangedEvent FOnDefaultBackupPathChanged;
    TGetProductNameEvent FOnGetProductName;
    TDeviceRestoredEvent FOnDeviceRestoreFinished;
};
