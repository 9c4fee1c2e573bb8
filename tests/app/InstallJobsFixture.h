#pragma once
// A main presenter over the real job queue (its dispatchers stopped unless a test lets them run),
// a connected device, an optional card, scripted install dialogs and a fake inhibit bus.
#include "MainPresenterFixture.h"

#include "app/requests/UMainInstallRequests.h"
#include "app/requests/UMainJobEvents.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UGenericItemVersion.h"
#include "device/drives/URemovableDrive.h"
#include "device/jobs/UJobQueue.h"
#include "device/jobs/UJobSettings.h"
#include "foundation/UFormatText.h"
#include "platform/UKeepAwake.h"
#include "support/MockInhibitBus.h"

using ::testing::_;
using ::testing::AnyNumber;
using ::testing::NiceMock;
using ::testing::Return;

// The presenter's catalogue in which the maps and points of interest carry uninstall rules, so they
// can be deleted and moved; MAP_EU_2_10 has none.
inline QByteArray DeletableItemsCatalog() {
    const QByteArray rules = "<Uninstall><DeleteFiles><FileItem><Directory>X</Directory><FileMask>*</FileMask>"
                             "</FileItem></DeleteFiles></Uninstall>";
    QByteArray catalog =
        ControllerCatalog().replace("<Device hardwareID=\"HW_1\"/>", "<Device hardwareID=\"0x2A01\"/>");
    for (const QByteArray id : {"MAP_ALPS", "MAP_EU_3", "POI_FUEL", "MAP_NOGROUP", "SW_B"})
        catalog.replace("<Identifier>" + id + "</Identifier>", "<Identifier>" + id + "</Identifier>" + rules);
    return catalog;
}

// The install requests' dialogs on a script: the confirmation answers Target, the question Yes.
class TInstallDialogs : public TFakeDialogs {
public:
    bool ShowYesNoQuestion(const QString& Title, const QString& Text, const QString&, const QString&) override {
        Questions << Title;
        QuestionTexts << Text;
        return QuestionYes;
    }
    TInstallationTarget ShowConfirmInstallation(const TInstallationConfirmation& Confirmation) override {
        Confirmations.push_back(Confirmation);
        if (OnConfirm)
            OnConfirm();
        return Target;
    }
    bool ShowMemoryPreview(TMemoryPreviewType Type, qint64 CurrentUsed, qint64 CurrentFree, qint64 PreviewUsed,
                           qint64 PreviewFree, bool EnableOk) override {
        Previews.push_back({Type, {CurrentUsed, CurrentFree, PreviewUsed, PreviewFree}, EnableOk});
        return false;
    }

    struct TPreview {
        TMemoryPreviewType Type;
        TSpaceFigures Figures;
        bool EnableOk;
    };
    TInstallationTarget Target = itNone;
    bool QuestionYes = true;
    QStringList Questions;
    QStringList QuestionTexts;
    std::vector<TInstallationConfirmation> Confirmations;
    std::vector<TPreview> Previews;
    std::function<void()> OnConfirm;
};

class TRecordingAddressProbe : public IAddressProbe {
public:
    bool CheckURLExists(const QString&) override {
        ++Probes;
        return UrlAnswers;
    }
    int Probes = 0;
    bool UrlAnswers = false;
};

class InstallJobsTest : public MainPresenterTest {
protected:
    void SetUp() override {
        MainPresenterTest::SetUp();
        TFCParameter::Instance().SetFirstStart(false);
        Dialogs = InstallDialogs;
        auto bus = std::make_unique<NiceMock<TMockInhibitBus>>();
        Bus = bus.get();
        ON_CALL(*Bus, inhibitSleep(_, _)).WillByDefault(Return(-1));
        ON_CALL(*Bus, inhibitScreenSaver(_, _)).WillByDefault(Return(std::optional<quint32>(7)));
        TKeepAwake::instance().setBus(std::move(bus));
    }
    void TearDown() override {
        Presenter.reset();
        TKeepAwake::instance().setBus(MakeDBusInhibitBusStandIn());
        TRemovableDrives::Instance().SetCurrentDrive(nullptr);
        MainPresenterTest::TearDown();
    }
    // A bus that answers nothing, so no later test reaches the session's real one.
    class TSilentBus : public IInhibitBus {
    public:
        int inhibitSleep(const QString&, const QString&) override { return -1; }
        std::optional<quint32> inhibitScreenSaver(const QString&, const QString&) override { return std::nullopt; }
        void uninhibitScreenSaver(quint32) override {}
    };
    static std::unique_ptr<IInhibitBus> MakeDBusInhibitBusStandIn() { return std::make_unique<TSilentBus>(); }

    // The presenter over the real queue; its dispatchers are stopped unless Running.
    TMainPresenter& start(bool Running = false) {
        TMainPresenterEnvironment env = environment();
        env.MakeJobQueue = [this, Running]() -> std::unique_ptr<IJobQueue> {
            auto queue = std::make_unique<TJobQueueWrapper>();
            if (!Running)
                queue->StopQueues();
            RealQueue = queue.get();
            return queue;
        };
        env.Seams.AddressProbe = Probe;
        if (ProgramDialogs)
            env.Seams.Dialogs = ProgramDialogs;
        Presenter = TMainPresenter::Create(std::move(env), [this](IPresenterMain* Sender) { Closed << Sender; });
        EXPECT_CALL(Window->DeviceView, SetProductName(_)).Times(AnyNumber());
        Presenter->Show(nullptr);
        return *Presenter;
    }
    std::shared_ptr<TDevice> device() {
        return connectDevice("MQX07-0042", {{"MirtIdentifiers/Product.DLL", "x"},
                                            {"MirtIdentifiers/Version.DLL", "SW_A\r\nMAP_EU_2_9\r\n"}});
    }
    // A card in a reader; Free and Capacity as the simulated drives read them ("64M"). The volume
    // monitor reports it before the test goes on, so its report never comes in the middle of what
    // the test does next.
    void plugCard(const QString& Name, const QByteArray& Letter, const QByteArray& Capacity,
                  const QByteArray& Free = {}) {
        QByteArray ini = "Letter=" + Letter + "\nCapacity=" + Capacity + "\nUsb=reader\n";
        if (!Free.isEmpty())
            ini += "Free=" + Free + "\n";
        plugVolume(Drives, Name, ini, {{"MirtIdentifiers/Version.DLL", "\r\n"}});
        settleVolumes();
        TRemovableDrives::Instance().RefreshRemovableDrives();
    }
    // Card F taken out and another put in under the same letter, made the current drive.
    void swapCard() {
        Drives.unplug("card");
        settleVolumes();
        plugCard("card2", "F", "64M", "40M");
        TRemovableDrives::Instance().SetCurrentDrive(drive('F'));
    }
    TRemovableDrive* drive(char Letter) {
        TRemovableDrive* found = nullptr;
        EXPECT_TRUE(TRemovableDrives::Instance().GetDriveByLetter(QChar(Letter), found));
        return found;
    }
    // The item of the container; one the catalogue knows but the container lacks is added.
    TAbstractCatalogItem* find(const QString& Identifier) {
        TCatalogController& controller = *context().FCatalogController;
        if (TAbstractCatalogItem* found = controller.AvailableCatalogItems()->Find(Identifier))
            return found;
        controller.AddIdentifierListToAvailableIdentifiers({Identifier});
        return controller.AvailableCatalogItems()->Find(Identifier);
    }
    // Gives the item a size and makes it a package on the PC (no download needed).
    TAbstractCatalogItem* sized(const QString& Identifier, qint64 Size, bool OnPC = true) {
        TAbstractCatalogItem* item = find(Identifier);
        EXPECT_NE(item, nullptr) << Identifier.toStdString();
        if (!item)
            return nullptr;
        static_cast<TVersionedCatalogItem*>(item)->GenericItemVersion()->SetSize(Size);
        if (OnPC)
            item->AddAvailableOnFlag(Download.path() + "/" + Identifier + ".zip", mtlHDD);
        return item;
    }
    // The item with the records listed and no other: P the PC, F the flash, C card F, W the web,
    // S the shop.
    TAbstractCatalogItem* on(const QString& Identifier, const QString& Media, qint64 Size = 1024 * 1024) {
        TAbstractCatalogItem* item = sized(Identifier, Size, false);
        if (!item)
            return nullptr;
        item->ClearAvailabelOnFlags();
        if (Media.contains('P'))
            item->AddAvailableOnFlag(Download.path() + "/" + Identifier + ".zip", mtlHDD);
        if (Media.contains('F'))
            item->AddAvailableOnFlag(flashKey(), mtlPDA);
        if (Media.contains('C'))
            item->AddAvailableOnFlag(drive('F')->GetRoot(), mtlExtSD);
        if (Media.contains('W'))
            item->AddAvailableOnFlag("http://127.0.0.1:9/" + Identifier + ".zip", mtlWeb);
        if (Media.contains('S'))
            item->AddAvailableOnFlag("http://127.0.0.1:9/shop/" + Identifier, mtlShop);
        return item;
    }
    void select(const QStringList& Identifiers) {
        ON_CALL(Window->MainView, GetSelection(_)).WillByDefault([Identifiers](QStringList& Selection) {
            Selection = Identifiers;
        });
    }
    // What each queue holds: "identifier kind path" per job, a download's follow-up after it.
    QStringList queued() {
        QStringList result;
        for (TQueueType queue : {qtDevice, qtInternet})
            for (const TJobHandle& job : RealQueue->QueuedJobs(queue)) {
                result << describe(*job);
                if (const TJobHandle next = job->FollowUp())
                    result << "then " + describe(*next);
            }
        return result;
    }
    static QString describe(const TPendingJob& Job) {
        QString text = Job.Identifier();
        if (const TInstallJobSettings* install = InstallSettingsOf(Job))
            text += " install " + install->InstallationPath;
        else
            text += " download";
        return text;
    }
    QString flashKey() { return subject().SubstDirInternalFlash(); }
    // A job waiting in the list that no request counts (the catalogue does not know its item): a
    // move from the flash to a card.
    TJobId queueAnotherJob() {
        TMoveJobSettings settings;
        settings.SourceDir = flashKey();
        settings.SourceLocation = mtlPDA;
        settings.TargetDir = QStringLiteral("card");
        settings.TargetLocation = mtlExtSD;
        return RealQueue->Enqueue(MakeMoveJob(QStringLiteral("OTHER_MAP"), QStringLiteral("move"), settings));
    }
    // The job ends as the queue reports any job's end (it leaves its queue, then it ends, here
    // cancelled): the presenter's handling of the end runs, which renews the drive list (freeing
    // every drive object) and the view shown.
    void endJob(TJobId Job) { EXPECT_TRUE(RealQueue->AbortJob(Job)); }
    TMainInstallRequests& requests() { return Presenter->InstallRequests(); }
    int mappings() { return Presenter->JobEvents().Mappings()->Count(); }

    // The progress list as the window keeps it: it owns each record from CreateProgress and frees
    // it in RemoveProgress, so a record touched afterwards shows under the sanitizer.
    void recordViews() {
        ON_CALL(Window->ProgressView, CreateProgress(_)).WillByDefault([this](std::unique_ptr<TDOJobProgress> Record) {
            ProgressLog << "create " + Record->Identifier;
            TDOJobProgress* key = Record.get();
            Shown[key] = std::move(Record);
        });
        ON_CALL(Window->ProgressView, UpdateProgress(_)).WillByDefault([this](TDOJobProgress* Record) {
            EXPECT_TRUE(Shown.count(Record)) << "an update of a record not shown";
            ProgressLog << QStringLiteral("update %1 %2 %3")
                               .arg(Record->Identifier)
                               .arg(Record->PercentDone)
                               .arg(Record->IsActive);
        });
        ON_CALL(Window->ProgressView, RemoveProgress(_)).WillByDefault([this](TDOJobProgress* Record) {
            ASSERT_TRUE(Shown.count(Record)) << "a removal of a record not shown";
            ProgressLog << "remove " + Record->Identifier;
            Shown.erase(Record);
        });
        ON_CALL(Window->MainView, ShowAlert(_, _, _, _, _))
            .WillByDefault([this](const QString& Caption, const QString& Text, bool IsWarning, bool IsError,
                                  bool IsConfirmationNeeded) {
                Alerts << QStringLiteral("%1|%2|%3%4%5")
                              .arg(Caption, Text)
                              .arg(IsWarning)
                              .arg(IsError)
                              .arg(IsConfirmationNeeded);
            });
        ON_CALL(*Bus, inhibitScreenSaver(_, _)).WillByDefault([this](const QString&, const QString&) {
            ++Inhibits;
            return std::optional<quint32>(7);
        });
        ON_CALL(*Bus, uninhibitScreenSaver(_)).WillByDefault([this](quint32) { ++Releases; });
    }
    // An alert as recordViews writes it; an error needs confirmation.
    static QString alert(const char* Title, const char* Key, const QList<TFormatArg>& Args, bool Warning = false,
                         bool Error = false) {
        return QStringLiteral("%1|%2|%3%4%5")
            .arg(Text(Title), FormatText(Text(Key), Args))
            .arg(Warning)
            .arg(Error)
            .arg(Error);
    }

    QStringList ProgressLog;
    std::map<TDOJobProgress*, std::unique_ptr<TDOJobProgress>> Shown;
    QStringList Alerts;
    int Inhibits = 0;
    int Releases = 0;
    std::shared_ptr<TInstallDialogs> InstallDialogs = std::make_shared<TInstallDialogs>();
    // The program's own dialogs in place of the scripted seam, when a test sets them.
    std::shared_ptr<IMainDialogs> ProgramDialogs;
    std::shared_ptr<TRecordingAddressProbe> Probe = std::make_shared<TRecordingAddressProbe>();
    NiceMock<TMockInhibitBus>* Bus = nullptr;
    TJobQueueWrapper* RealQueue = nullptr;
};
