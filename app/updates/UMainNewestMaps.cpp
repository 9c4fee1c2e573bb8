#include "app/updates/UMainNewestMaps.h"

#include "app/core/UJobProgressMapping.h"
#include "app/core/UMainPresenterCore.h"
#include "app/requests/UMainJobEvents.h"
#include "device/catalog/UCatalogHardwareItem.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/catalog/UProduct.h"
#include "device/controller/UCatalogController.h"
#include "device/hardware/UHardware.h"
#include "device/hardware/UProductConfiguration.h"
#include "device/hardware/UStateSubjectIntf.h"
#include "device/jobs/UJobInterface.h"
#include "device/update/UMapReporter.h"
#include "device/update/UNewestMaps.h"
#include "foundation/UFormatText.h"
#include "foundation/ULanguage.h"
#include "foundation/UParameter.h"
#include "foundation/UWaitCursor.h"
#include "platform/PlainName.h"
#include "platform/UPaths.h"
#include "ui/dialogs/FMemoryPreview.h"
#include "ui/dialogs/FMessageForm.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <mutex>

namespace {

bool IsMap(const TAbstractCatalogItem* Item) {
    return Item->ItemClass() == cicMap || Item->ItemClass() == cicASRMap;
}

bool IsPOI(const TAbstractCatalogItem* Item) {
    return Item->ItemClass() == cicPOI || Item->ItemClass() == cicKMLPOI;
}

// The program's own timer: one shot, started at once.
QObject* MakeResumeTimer(int Milliseconds, std::function<void()> OnTimeout) {
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    timer->setInterval(Milliseconds);
    QObject::connect(timer, &QTimer::timeout, std::move(OnTimeout));
    timer->start();
    return timer;
}

} // namespace

TMainNewestMaps::TMainNewestMaps(IMainPresenterCore& Core, TMainPresenterContext& Context, TMainJobEvents& JobEvents)
    : FCore(Core), FContext(Context), FJobEvents(JobEvents),
      FNewestMapsItemsToDownload(std::make_unique<QStringList>()), FResumeTimerFactory(MakeResumeTimer) {
    FSuspendRefresh.setSingleShot(true);
    FSuspendRefresh.setInterval(0);
    QObject::connect(&FSuspendRefresh, &QTimer::timeout, [this] { FCore.UpdateUI(false, false, true); });
}

TMainNewestMaps::~TMainNewestMaps() {
    delete FResumeForm.data();
    delete FResumeTimer.data();
    FreeNewestMaps();
}

TMessageForm* TMainNewestMaps::ResumeForm() const {
    return FResumeForm.data();
}

void TMainNewestMaps::Release() {
    FNewestMapsItemsToDownload.reset();
    FSuspendRefresh.stop();
    FreeNewestMaps();
}

void TMainNewestMaps::FreeNewestMaps() {
    // Out of the field first; a mutex must not be destroyed while it is held.
    std::unique_ptr<TNewestMaps> offer = std::move(FNewestMaps);
    if (offer) {
        offer->Lock();
        offer->Unlock();
    }
}

// --- The offer

void TMainNewestMaps::OfferNewestMaps() {
    if (FCore.Exited() || !FContext.FCatalogController || !FContext.FJobQueue)
        return;
    // A new offer would forget the downloads of the last one that are still running, and with them
    // their results: the user is shown those downloads instead.
    if (OfferStillDownloading()) {
        FContext.Views.FMainView->ShowCurrentActions();
        return;
    }
    // The command's enabling may be older than the device's state.
    TCatalogController& controller = *FContext.FCatalogController;
    const std::shared_ptr<TDevice> device = FContext.Env.Services.StateSubject->Device();
    const std::shared_ptr<const TProduct> product = controller.Product();
    if (!device || !device->IsConnected() || !product)
        return;

    FreeNewestMaps();
    QString newestVersion;
    int64_t size = 0;
    {
        TWaitCursor wait;
        FNewestMaps = std::make_unique<TNewestMaps>(controller, FContext.Settings(), FContext.Env.Services.Internet);
        FOfferedProductID = product->ProductID();
        // The answer does not decide whether the offer is made; an incomplete sum is shown as summed.
        TNewestMapLocation foundOn = nlNotFound;
        (void)FNewestMaps->NewerMapsAvailable(newestVersion, foundOn);
        size = FNewestMaps->GetTotalDownloadSize();
    }

    // The policy is a file of the program folder, named by the language file: a plain name only.
    // A file that is missing stays the link's target: the link then names it to the user.
    QString policy;
    const QString policyName = LanguageText("String_Newest_Maps_Filename_Privacy_Policy");
    if (isPlainName(policyName))
        if (const auto joined = Paths::joinRelative(QFileInfo(FContext.Env.ProgramPath).absolutePath(), policyName);
            joined && !QFileInfo(*joined).isDir())
            policy = *joined;

    // The version and the size enter only as arguments.
    const TDialogBody dataSize = FormatBody(LanguageText("String_Newest_Maps_Data_Size"),
                                            {newestVersion, TFormMemoryPreview::FormatMemoryWithGB(size)});
    const TDialogBody body(LanguageText("String_Newest_Maps_Description") + QStringLiteral("\r\n\r\n") +
                           dataSize.Text());
    bool accepted = false;
    const bool yes = FContext.Seams().Dialogs->ShowLinkedConsentQuestion(
        LanguageText("String_Newest_Maps_Download"), body, LanguageText("String_Newest_Maps_Button_Download"),
        LanguageText("String_Newest_Maps_Button_Cancel"), LanguageText("String_Newest_Maps_Checkbox_Accept"), accepted,
        LanguageText("String_Newest_Maps_Privacy_Policy"), policy);
    if (yes && accepted)
        DownloadNewestMaps();
}

bool TMainNewestMaps::OfferStillDownloading() const {
    const QStringList* listed = FNewestMapsItemsToDownload.get();
    if (!FNewestMaps || !listed || listed->isEmpty() || !FContext.FJobQueue)
        return false;
    // A failed download stays listed after its end: only jobs still queued count.
    for (const TJobHandle& job : FContext.FJobQueue->QueuedJobs(qtInternet))
        if (job && listed->contains(job->Identifier()))
            return true;
    return false;
}

bool TMainNewestMaps::DownloadNewestMaps() {
    // The question's event loop may have delivered a removal, another device or the way out.
    if (FCore.Exited() || !FNewestMaps || !FContext.FCatalogController || !FContext.FJobQueue ||
        !FNewestMapsItemsToDownload)
        return false;
    TCatalogController& controller = *FContext.FCatalogController;
    const std::shared_ptr<TDevice> device = FContext.Env.Services.StateSubject->Device();
    const std::shared_ptr<const TProduct> product = controller.Product();
    TCatalogItems* items = controller.AvailableCatalogItems();
    if (!device || !device->IsConnected() || !product || product->ProductID() != FOfferedProductID || !items)
        return false;

    QStringList& listed = *FNewestMapsItemsToDownload;
    listed.clear();
    TCatalogItemList downloads;
    TNewestMapsAccount account;
    {
        const std::scoped_lock lock(*FNewestMaps);
        TDeviceData& data = FNewestMaps->DeviceData();
        data.OSVersion = device->GetBootImageString();
        const TSoftwareItem* installed = controller.InstalledSoftwareItem();
        data.InstalledSoftware = installed ? installed->GetDisplayVersion() : QString();
        data.ProductID = product->ProductID();
        for (const TNewestMapItem& offered : FNewestMaps->NewestMapItems()) {
            const QString identifier = offered.ItemIdentifier();
            if (identifier.isEmpty())
                continue;
            TAbstractCatalogItem* item = items->Find(identifier);
            if (!item) {
                std::unique_ptr<TAbstractCatalogItem> built = controller.BuildCatalogItem(identifier);
                TAbstractCatalogItem* raw = built.get();
                if (raw && items->AddItem(built))
                    item = raw;
            }
            if (!item)
                continue;
            // The address as the offer gives it: the account travels only with the request.
            item->SetDownloadURL(offered.NewestMapsURL());
            downloads << item;
            listed << identifier;
        }
        account = FNewestMaps->Account();
    }

    QString folder = FContext.Settings().InternetDownloadDir();
    if (!folder.endsWith('/'))
        folder += '/';
    for (TAbstractCatalogItem* item : downloads) {
        const QString name = FJobEvents.GetItemDisplayNameWithVersion(item);
        TDownloadJobSettings settings;
        settings.DownloadItems = {item};
        settings.DestinationPath = folder;
        settings.SkipExistingFiles = true;
        settings.Internet = FContext.Env.Services.Internet;
        settings.Credentials.insert(item, TInternetCredentials{account.LoginName, account.Password});
        const QString description = FormatText(LanguageText("String_Downloading_NewestMap_Item"), {name});
        TJobRequest request = MakeDownloadJob(item->Identifier(), description, settings);
        FJobEvents.AddJob(request.Id(), CreateJobProgress(item->Identifier(), description, qtInternet));
        FContext.FJobQueue->Enqueue(std::move(request));
    }
    return true;
}

bool TMainNewestMaps::CountNewestMapDownload(TAbstractCatalogItem* Item, int Code) {
    QStringList* listed = FNewestMapsItemsToDownload.get();
    if (!FNewestMaps || !Item || !listed || !listed->contains(Item->Identifier()))
        return false;
    // Not found and "nothing new" end the download as well as a success does.
    if (Code == 404 || Code == 9027)
        Code = 0;
    if (Code != 0)
        return false;
    Item->SetDownloadURL(QString());
    const bool map = IsMap(Item) && FCore.CurrentView() == vtAdditionalMaps;
    const bool poi = IsPOI(Item) && FCore.CurrentView() == vtPOIs;
    if (map || poi)
        FCore.PopulateCatalogView(FCore.CurrentView());
    listed->removeOne(Item->Identifier());
    return listed->isEmpty();
}

void TMainNewestMaps::NewestMapsDownloadFinished(TAbstractCatalogItem* Item, int LastError) {
    if (!FNewestMaps)
        return;
    if (CountNewestMapDownload(Item, LastError)) {
        // The result is shown under the object's lock; the object goes only once it is let go.
        std::unique_ptr<TNewestMaps> offer = std::move(FNewestMaps);
        {
            const std::scoped_lock lock(*offer);
            ShowNewestMapsResult(LastError);
        }
        offer.reset();
    } else if (Item && FNewestMapsItemsToDownload && FNewestMapsItemsToDownload->contains(Item->Identifier())) {
        ShowNewestMapsResult(LastError);
    }
}

void TMainNewestMaps::ShowNewestMapsResult(int Code) {
    if (Code == 0)
        return;
    QString text;
    switch (Code) {
    case 1:
        text = LanguageText("String_Newest_Maps_Already_Downloaded");
        break;
    case 401:
        text = LanguageText("String_Newest_Maps_Server_Login_Failed");
        break;
    case 9023:
    case 9024:
        text = FormatText(LanguageText("String_Newest_Maps_Server_Request_Failed"), {QString::number(Code)});
        break;
    case 9025:
        text = FormatText(LanguageText("String_Newest_Maps_Download_Disk_Full"),
                          {Paths::shortenedForMessage(FContext.Settings().InternetDownloadDir())});
        break;
    case 9028:
        text = LanguageText("String_Newest_Maps_Server_Download_Incomplete");
        break;
    default:
        text = FormatText(LanguageText("String_Newest_Maps_Server_Unavailable"), {QString::number(Code)});
        break;
    }
    FContext.Views.FMainView->ShowAlert(LanguageText("Title_Error"), text, false, true, true);
}

// --- Map reports

void TMainNewestMaps::UploadMapReports() {
    // Each report blocks the start while it goes: none begins once the run was asked to end.
    if (FCore.EndRequested())
        return;
    const std::shared_ptr<TDevice> device = FContext.Env.Services.StateSubject->Device();
    const std::shared_ptr<TProductConfiguration> configuration = device ? device->GetProductConfiguration() : nullptr;
    if (!configuration)
        return;
    UploadMapReportsFor(QStringLiteral("Navigator\\"));
    if (configuration->IsCrossHybridProduct())
        UploadMapReportsFor(QStringLiteral("Outdoor\\"));
}

void TMainNewestMaps::UploadMapReportsFor(const QString& SubPath) {
    const QString folder = FContext.Env.LocalAppDataDirectory;
    if (folder.isEmpty() || !QDir().mkpath(folder) || !FContext.FCatalogController)
        return;
    const IStateSubject& subject = *FContext.Env.Services.StateSubject;
    const std::shared_ptr<TDevice> device = subject.Device();
    const std::shared_ptr<TProductConfiguration> configuration = device ? device->GetProductConfiguration() : nullptr;
    QString softwarePath;
    if (!configuration ||
        !configuration->GetSoftwarePath(FContext.FCatalogController->InstalledSoftwareItem(), SubPath, softwarePath))
        return;
    // Reports that did not go stay on the device for the next start; nothing is shown.
    TMapReporter reporter(subject, softwarePath, folder, FContext.Env.Services.Internet);
    (void)reporter.UploadMapReporterData();
}

// --- Standby and resume

void TMainNewestMaps::APMSuspendDetected() {
    // At once, also inside another handler's event loop: the machine may sleep as soon as this
    // returns. Workers and an interrupted handler keep their own counted device data.
    if (TCatalogController* controller = FContext.FCatalogController.get()) {
        if (TCatalogItems* items = controller->AvailableCatalogItems()) {
            items->RemoveItemLocations(mtlPDA, {}, false);
            items->RemoveItemLocations(mtlExtSD, {}, false);
        }
        controller->SetInstalledSoftwareItem(nullptr);
        controller->SetCatalogHardwareItem(nullptr);
        controller->SetProduct(nullptr);
    }
    FCore.ForgetHardwareIdentifier();
    if (const std::shared_ptr<TDevice> device = FContext.Env.Services.StateSubject->Device();
        device && device->IsConnected())
        device->Disconnect();
    IViewDevice& view = *FContext.Views.FDeviceView;
    view.HideSDCardStatus();
    view.DisableDeviceDiskUsageStatus();
    view.DisableSDCardDiskUsageStatus();
    view.SetDeviceSpaceUsage(0);
    view.SetSDCardSpaceUsage(0);
    view.SetDeviceInfoFreeSpace(QString());
    view.SetSDCardInfoFreeSpace(QString());
    view.SetSDCardCaption(QString());
    // The refresh may show a page that asks a question: not before the notice is answered.
    FSuspendRefresh.start();
}

void TMainNewestMaps::APMResumeDetected() {
    ShowResumeMessage();
}

void TMainNewestMaps::ShowResumeMessage() {
    // One message at a time: an older one would stay for ever and its timer close this one.
    CloseResumeMessage();
    auto* form = new TMessageForm(FContext.Window());
    form->SetHeadline(LanguageText("String_Suspend_Resume_Form_Heading"));
    form->SetBody(TDialogBody(LanguageText("String_Suspend_Resume_Form_Text")));
    form->cxCheckBox->hide();
    form->OnOKPressed = [this](TMessageForm*) { CloseResumeMessage(); };
    FResumeForm = form;
    FResumeTimer = FResumeTimerFactory(ResumeMessageMilliseconds, [this] { CloseResumeMessage(); });
    form->setModal(false);
    form->show();
}

void TMainNewestMaps::CloseResumeMessage() {
    // Both may be in the middle of the event that called this: they go once it has ended.
    if (TMessageForm* form = FResumeForm.data()) {
        form->hide();
        form->deleteLater();
    }
    if (QObject* timer = FResumeTimer.data()) {
        if (auto* own = qobject_cast<QTimer*>(timer))
            own->stop();
        timer->deleteLater();
    }
    FResumeForm = nullptr;
    FResumeTimer = nullptr;
}
