#include "app/requests/UMainBackupRequests.h"

#include "app/core/UMainActionFlags.h"
#include "app/core/UMainPresenterCore.h"
#include "app/core/UMainPresenterLog.h"
#include "app/requests/UDownloadFolderChange.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/catalog/UProduct.h"
#include "device/controller/UCatalogController.h"
#include "device/drives/URemovableDrives.h"
#include "device/hardware/UHardware.h"
#include "device/hardware/UStateSubjectIntf.h"
#include "foundation/ULanguage.h"
#include "foundation/UParameter.h"
#include "foundation/UWaitCursor.h"
#include "platform/UPaths.h"

#include <QScopeGuard>
#include <algorithm>

namespace {

// Runs Work and logs what it raises: these entries are reached from the window's actions, the
// settings page and the backup manager's end event, which no exception may cross.
template <typename TWork> void guarded(const char* What, TWork&& Work) {
    try {
        Work();
    } catch (const std::exception& e) {
        qCWarning(lcMainPresenter) << What << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcMainPresenter) << What << "failed";
    }
}

} // namespace

bool ContainsSoftwareItem(const TCatalogItemList& Items) {
    return std::any_of(Items.cbegin(), Items.cend(),
                       [](const TAbstractCatalogItem* Item) { return dynamic_cast<const TSoftwareItem*>(Item); });
}

bool ContainsOSUpdateSoftwareItem(const TCatalogItemList& Items) {
    return std::any_of(Items.cbegin(), Items.cend(), [](const TAbstractCatalogItem* Item) {
        const auto* software = dynamic_cast<const TSoftwareItem*>(Item);
        return software && software->ContainsOsUpdate();
    });
}

TMainBackupRequests::TMainBackupRequests(IMainPresenterCore& Core, const TMainActionFlags& Flags,
                                         TMainPresenterContext& Context)
    : FCore(Core), FFlags(Flags), FContext(Context) {}

// --- The backup manager

void TMainBackupRequests::RequestDeviceBackup() {
    if (!FCore.Exited() && FFlags.BackupManagerAllowed())
        RunBackupManager(TBackupMode::bmBackup);
}

void TMainBackupRequests::RequestDeviceRestore() {
    if (!FCore.Exited() && FFlags.BackupManagerAllowed())
        RunBackupManager(TBackupMode::bmRestore);
}

void TMainBackupRequests::RequestDeleteBackupSets() {
    if (!FCore.Exited())
        RunBackupManager(TBackupMode::bmDelete);
}

void TMainBackupRequests::RunBackupManager(TBackupMode Mode) {
    // Both kept for the whole run: the wizard's event loop may see the presenter let go of them.
    const std::shared_ptr<IPresenterBackupManager> manager = FContext.SubPresenters.FBackupManagerPresenter;
    const std::shared_ptr<IPresenter> view = FContext.SubPresenters.FBackupManager;
    if (!manager || !view)
        return;
    const std::shared_ptr<TMainBackupRequests> self = shared_from_this();
    // The presenter, and so the context, outlives the wizard's event loop.
    [[maybe_unused]] const std::shared_ptr<IPresenterMain> presenter = FCore.SharedMain();
    guarded("backup manager", [&] {
        // One backup-manager operation at a time: while one runs, also after its wizard was
        // closed, no wizard opens; the user is told why.
        if (QString busy; !view->IsCloseOK(busy)) {
            FContext.Seams().Dialogs->ShowMessage(FContext.Window(), LanguageText("String_Application_Busy_Caption"),
                                                  busy);
            return;
        }
        FContext.Views.FActionsView->AllowBackupManager(false);
        const auto restoreAction =
            qScopeGuard([this] { FContext.Views.FActionsView->AllowBackupManager(FFlags.BackupManagerAllowed()); });

        const std::weak_ptr<TMainBackupRequests> weak = self;
        manager->SetBackupMode(Mode);
        if (Mode == TBackupMode::bmBackup) {
            // The product's texts are taken now; no reference to it is held while the wizard runs.
            QString productID;
            QString productName;
            if (const TCatalogController* controller = FContext.FCatalogController.get())
                if (const std::shared_ptr<const TProduct> product = controller->Product()) {
                    productID = product->ProductID();
                    productName = product->Name();
                }
            manager->SetProductID(productID);
            manager->SetProductName(productName);
            manager->SetBackupDirectory(FContext.Settings().DefaultBackupDir());
            manager->SetOnDefaultBackupPathChanged([weak](IPresenterBackupManager* Sender, const QString& Path) {
                if (const auto requests = weak.lock())
                    requests->DefaultBackupPathChanged(Sender, Path);
            });
        }
        manager->SetOnGetProductName([weak](const QString& ProductID) {
            const auto requests = weak.lock();
            return requests ? requests->ProvideProductName(ProductID) : QString();
        });
        if (Mode == TBackupMode::bmRestore)
            manager->SetOnDeviceRestoreFinished([weak](IPresenterBackupManager* Sender) {
                if (const auto requests = weak.lock())
                    requests->DeviceRestoreFinished(Sender);
            });
        else
            manager->SetOnDeviceRestoreFinished(nullptr);

        {
            FRestoreWizardOpen = Mode == TBackupMode::bmRestore;
            const auto closed = qScopeGuard([this] { FRestoreWizardOpen = false; });
            view->Show(nullptr);
        }
        if (FDeviceRestored)
            ReconnectAfterRestore();
    });
}

void TMainBackupRequests::DefaultBackupPathChanged(IPresenterBackupManager*, const QString& NewBackupPath) {
    if (!FCore.Exited())
        FContext.Settings().SetDefaultBackupDir(NewBackupPath);
}

QString TMainBackupRequests::ProvideProductName(const QString& ProductID) const {
    const TCatalogController* controller = FContext.FCatalogController.get();
    return controller ? controller->GetProductName(ProductID) : QString();
}

void TMainBackupRequests::DeviceRestoreFinished(IPresenterBackupManager*) {
    if (FCore.Exited())
        return;
    FDeviceRestored = true;
    // A restore that ends after its wizard was closed is followed at once; otherwise when it closes.
    if (!FRestoreWizardOpen)
        guarded("reconnection after a restore", [this] { ReconnectAfterRestore(); });
}

void TMainBackupRequests::ReconnectAfterRestore() {
    FDeviceRestored = false;
    if (FCore.Exited())
        return;
    IStateSubject& subject = *FContext.Env.Services.StateSubject;
    {
        const std::shared_ptr<TDevice> device = subject.Device();
        if (!device || !device->IsConnected() || !FContext.FCatalogController) {
            // The device went meanwhile: its removal has been handled already.
            FCore.UpdateUI(false, true, true);
            return;
        }
        // The records of the flash and the card are read only on arrival, so they are dropped here
        // and the arrival handling reads them again from the restored identifier files. The card
        // is chosen again as after a replug (the restore may have written to it).
        if (TCatalogItems* items = FContext.FCatalogController->AvailableCatalogItems()) {
            items->RemoveItemLocations(mtlPDA, {}, false);
            items->RemoveItemLocations(mtlExtSD, {}, false);
        }
        FContext.FCatalogController->SetInstalledSoftwareItem(nullptr);
        FContext.Env.Services.Drives->SetCurrentDrive(nullptr);
        device->Disconnect();
        if (!device->Connect()) {
            // The restore took the identity file away: the device is no longer one of ours.
            FCore.UpdateUI(false, true, true);
            return;
        }
    }
    FCore.HandleDeviceEvent(etMassStoragePNDArrived, QChar(' '));
}

// --- The settings page's changes

void TMainBackupRequests::UpdateBreaking() {
    const TMainPresenterSeams& seams = FContext.Seams();
    seams.Updates->UpdateBreakingFromDevice();
    seams.Updates->CleanBreakingEntriesOfLocalItems();
}

void TMainBackupRequests::DownloadDirChanged(IPresenterSettings*, const QString& OldPath, const QString& NewPath) {
    if (FCore.Exited() || OldPath == NewPath)
        return;
    guarded("change of the download folder", [&] { MoveDownloadDir(OldPath, NewPath); });
}

void TMainBackupRequests::MoveDownloadDir(const QString& OldPath, const QString& NewPath) {
    // Why the old folder stays; empty when the new one was taken.
    QString failure;
    {
        TWaitCursor wait;
        try {
            if (const int code = ChangeDownloadFolder(FContext.Settings(), OldPath, NewPath); code != 0 && code != 2)
                failure = ResultCodeText(code);
        } catch (const ERegistryException& e) {
            failure = QString::fromStdString(e.what());
        }
        if (failure.isEmpty()) {
            if (TCatalogController* controller = FContext.FCatalogController.get()) {
                // The old folder is forgotten as a plain folder, the way the scan recorded it.
                if (TCatalogItems* items = controller->AvailableCatalogItems())
                    items->RemoveItemLocations(mtlHDD, Paths::includeTrailingDelimiter(OldPath), false);
                controller->ScanSearchPaths();
            }
            UpdateBreaking();
        }
    }
    if (failure.isEmpty())
        return;
    // The settings and the hive name the old folder, which keeps its catalogue.
    qCWarning(lcMainPresenter) << "download folder not changed:" << failure;
    FContext.Seams().Dialogs->ShowMessage(FContext.Window(), LanguageText("Title_Error"),
                                          DownloadDirNotChangedText(NewPath, OldPath, failure));
}

void TMainBackupRequests::SearchPathsChanged(IPresenterSettings*, const QStringList& NewPaths) {
    if (FCore.Exited())
        return;
    guarded("change of the search folders", [&] { ApplySearchPaths(NewPaths); });
}

void TMainBackupRequests::ApplySearchPaths(const QStringList& NewPaths) {
    TWaitCursor wait;
    // A copy: the list handed in may be the settings' own.
    const QStringList paths = NewPaths;
    QStringList& searchPaths = FContext.Settings().HDDSearchPathList();
    TCatalogController* controller = FContext.FCatalogController.get();
    if (TCatalogItems* items = controller ? controller->AvailableCatalogItems() : nullptr)
        for (const QString& folder : std::as_const(searchPaths))
            if (paths.indexOf(folder) < 0)
                items->RemoveItemLocations(mtlHDD, Paths::includeTrailingDelimiter(folder), false);
    searchPaths = paths;
    if (controller)
        controller->ScanSearchPaths();
    UpdateBreaking();
    FCore.RefreshCurrentView();
}
