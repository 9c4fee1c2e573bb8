#include "backup/UBackupManager.h"

#include "backup/UBackupSet.h"
#include "backup/UBackupThreads.h"
#include "backup/URegistryBackupSets.h"
#include "device/drives/URemovableDrive.h"
#include "device/hardware/UHardware.h"
#include "foundation/UGuiInterfaces.h"
#include "foundation/ULanguage.h"
#include "platform/PlainName.h"
#include "platform/UPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

namespace {
constexpr int ErrorNoDevice = 15;
constexpr int ErrorCannotMakeFolder = 82;
constexpr int ErrorMissingArgument = 87;
constexpr int ErrorInvalidName = 123;
} // namespace

TBackupManager::TBackupManager(std::shared_ptr<IBackupSets> AvailableBackupSets, std::shared_ptr<TDevice> Device)
    : FAvailableBackupSets(std::move(AvailableBackupSets)), FDevice(std::move(Device)) {
    FExcludedFiles.LoadExclusions();
}

TBackupManager::~TBackupManager() {
    *FAlive = false;
}

int TBackupManager::CreateBackupFolders(const QString& PCRootDir, const TBackupSet& BackupSet, QString& FlashPath,
                                        QString& SDPath) const {
    FlashPath.clear();
    SDPath.clear();
    if (!FDevice || !FDevice->IsConnected())
        return ErrorNoDevice;
    const QString serial = FDevice->GetSerialNumber();
    // The serial comes from the device: it may only ever name one folder.
    if (!isPlainName(serial))
        return ErrorInvalidName;
    const QString base = Paths::includeTrailingDelimiter(PCRootDir) + QStringLiteral("Backup/") + serial +
                         QStringLiteral("/") + BackupTimestamp::folderName(BackupSet.Timestamp()) + QStringLiteral("/");
    const QString flash = base + QStringLiteral("Flash/");
    const QString sd = base + QStringLiteral("SD/");
    if (!QDir().mkpath(flash) || !QDir().mkpath(sd))
        return ErrorCannotMakeFolder;
    FlashPath = flash;
    SDPath = sd;
    return 0;
}

void TBackupManager::FinishLater(int Code, const QString& FileName, IProgress* Progress, IProgressInfo* ProgressInfo) {
    TBackupSet* set = FBackupSet;
    FBackupSet = nullptr;
    std::weak_ptr<bool> alive = FAlive;
    QTimer::singleShot(0, QCoreApplication::instance(), [this, alive, set, Code, FileName, Progress, ProgressInfo] {
        if (alive.expired() || !OnFinished)
            return;
        OnFinished(this, set, Code, FileName, Progress, ProgressInfo);
    });
}

void TBackupManager::ExecuteBackup(TBackupSet* BackupSet, const QString& DeviceRootDir,
                                   IFileOperation* DeviceFileOperation, const QString& PCRootDir,
                                   const QString& InfoText, TRemovableDrive* SDCard, IProgress* Progress,
                                   IProgressInfo* ProgressInfo) {
    FBackupSet = BackupSet;
    if (!BackupSet || !DeviceFileOperation || DeviceRootDir.isEmpty() || PCRootDir.isEmpty()) {
        FinishLater(ErrorMissingArgument, {}, Progress, ProgressInfo);
        return;
    }
    if (ProgressInfo)
        ProgressInfo->SetInfoText(
            TLanguage::Instance()->GetStrRes(QStringLiteral("String_Backup_Manager_Backup_Search_Files_Text")), false);
    QString flash, sd;
    if (const int code = CreateBackupFolders(PCRootDir, *BackupSet, flash, sd); code != 0) {
        FinishLater(code, {}, Progress, ProgressInfo);
        return;
    }
    BackupSet->SetPathFlash(flash);
    BackupSet->SetPathSDCard(sd);
    if (OnBackupSetChanged)
        OnBackupSetChanged(BackupSet);

    auto thread = std::make_shared<TCopyFilesThread>();
    thread->Roots.push_back({DeviceRootDir, flash, FExcludedFiles.ExcludeFromBackup});
    thread->TargetRoots = {flash};
    int64_t total = BackupSet->SizeFlash();
    if (SDCard) {
        thread->Roots.push_back({SDCard->GetRoot(), sd, FExcludedFiles.ExcludeFromBackup});
        total += BackupSet->SizeSDCard();
    }
    thread->FileOperation = DeviceFileOperation;
    thread->TotalBytes = total;
    thread->InfoText = InfoText;
    thread->Progress = Progress;
    thread->ProgressInfo = ProgressInfo;
    thread->SetOnTerminate([this](TWorkerThread* Sender) { CopyThreadTerminated(Sender); });
    FCopyThread = thread;
    thread->Start();
}

void TBackupManager::CopyThreadTerminated(TWorkerThread* Sender) {
    auto* thread = static_cast<TCopyFilesThread*>(Sender);
    TBackupSet* set = FBackupSet;
    FBackupSet = nullptr;
    const int code = thread->ReturnValue();
    const QString name = thread->LastErrorFileName();
    IProgress* progress = thread->Progress;
    IProgressInfo* info = thread->ProgressInfo;
    // The thread holds itself until this handler has returned; the manager may go inside OnFinished.
    FCopyThread.reset();
    if (OnFinished)
        OnFinished(this, set, code, name, progress, info);
}
