// Install requests: which items go where, the confirmation's warnings and choices, the card's
// space question, the medium checked again after the modal steps, and the space accounting over
// the jobs still queued.
#include "InstallJobsFixture.h"

#include "device/install/UZipFileSource.h"
#include "device/jobs/UJobSettings.h"
#include "tools/demo/UDemoFiles.h"

#include <limits>

namespace {
constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 GiB = 1024 * MiB;
} // namespace

class InstallRequestsTest : public InstallJobsTest {
protected:
    // Adds install target set T, which allows announcer items on the internal flash only, and
    // points the device's hardware entry at it; the other items keep every target. The hardware ID
    // is replaced as in the other catalogues of these tests.
    void SetUp() override {
        InstallJobsTest::SetUp();
        // Announcers may go on the flash only; everything else anywhere.
        WriteCatalog(Download,
                     ControllerCatalog()
                         .replace("<Device hardwareID=\"HW_1\"/>", "<Device hardwareID=\"0x2A01\"/>")
                         .replace("</TemplateSets></Templates>",
                                  "</TemplateSets><InstallTargetSets><InstallTargetSet targetSetID=\"T\">"
                                  "<InstallTarget name=\"AnnouncerItems\"><Storage>InternalFlash</Storage>"
                                  "</InstallTarget></InstallTargetSet></InstallTargetSets></Templates>")
                         .replace("</HardwareIdentifier><InternalFlash>",
                                  "</HardwareIdentifier><InstallTargetsRef targetSetID=\"T\"/><InternalFlash>"));
    }
    // The device and card F; the presenter over a stopped queue.
    void startWithCard(const QByteArray& CardFree = "40M") {
        // The card is plugged and settled before the presenter starts, and made the current drive
        // afterwards; CardFree is in the simulated drives' notation, 40M by default.
        device();
        plugCard("card", "F", "64M", CardFree);
        start();
        TRemovableDrives::Instance().SetCurrentDrive(drive('F'));
    }
    // Jobs and records for card F use its root as their path, as queued() shows.
    QString cardKey() { return drive('F')->GetRoot(); }
    QString line(const QString& Identifier) {
        TAbstractCatalogItem* item = find(Identifier);
        // The line the confirmation lists for an item it cannot take: a bullet, the English
        // display name, and the version in parentheses.
        return QStringLiteral("\u2022 ") + item->GetDisplayName("en") + " (" + item->GetDisplayVersion() + ")";
    }
    // Only a shop record: it cannot be had.
    TAbstractCatalogItem* shopOnly(const QString& Identifier) {
        // All other records are dropped, leaving only a shop record.
        TAbstractCatalogItem* item = find(Identifier);
        item->ClearAvailabelOnFlags();
        item->AddAvailableOnFlag("http://127.0.0.1:9/shop/" + Identifier, mtlShop);
        return item;
    }
    // One row of a space table: the card's figures for Items as now and after the request (Need the
    // bytes the request adds), then the queues emptied for the next row.
    void expectCardFigures(TRemovableDrive& Card, const TCatalogItemList& Items, bool Fits, qint64 Used,
                           qint64 CurrentFree, qint64 Need, const char* Name) {
        TSpaceFigures figures;
        // Fits is checked first. The preview figures are checked against Used and CurrentFree
        // shifted by Need, so a row states only what the request adds.
        EXPECT_EQ(requests().CheckSpaceOnRemovableDrive(&Card, Items, figures), Fits) << Name;
        EXPECT_EQ(figures.CurrentUsed, Used) << Name;
        EXPECT_EQ(figures.CurrentFree, CurrentFree) << Name;
        EXPECT_EQ(figures.PreviewUsed, Used + Need) << Name;
        EXPECT_EQ(figures.PreviewFree, CurrentFree - Need) << Name;
        // Aborting runs the presenter's handling of each job's end, which renews the drive list;
        // the space tests pass a clone that this does not free. Empty queues are asserted so that
        // no row counts the jobs of the row before.
        for (TQueueType queue : {qtInternet, qtDevice})
            for (const TJobHandle& job : RealQueue->QueuedJobs(queue))
                RealQueue->AbortJob(job->Id());
        ASSERT_EQ(RealQueue->CountAllQueuedJobs().Total(), 0) << Name;
    }
};

TEST_F(InstallRequestsTest, DirectTargetsQueueOnlyWhatTheTargetMayTake) {
    startWithCard();
    sized("MAP_ALPS", MiB); // compatible, anywhere
    sized("MAP_EU_3", MiB); // fits only software 5: incompatible
    sized("ANN_ANNA", MiB); // the flash only
    shopOnly("POI_FUEL");   // cannot be had
    select({"MAP_ALPS", "MAP_EU_3", "ANN_ANNA", "POI_FUEL"});

    // A card request takes MAP_ALPS only: MAP_EU_3 is incompatible, ANN_ANNA belongs on the flash,
    // and POI_FUEL cannot be had.
    Presenter->RequestInstallation(rtSDCard);
    EXPECT_EQ(queued(), QStringList{"MAP_ALPS install " + cardKey()});
    // The device takes the announcer as well; the card's job is still listed because the queue is
    // stopped.
    Presenter->RequestInstallation(rtDevice);
    EXPECT_EQ(queued(), (QStringList{"MAP_ALPS install " + cardKey(), "MAP_ALPS install " + flashKey(),
                                     "ANN_ANNA install " + flashKey()}));
    // A direct target asks nothing and shows no warning.
    EXPECT_TRUE(InstallDialogs->Confirmations.empty());
    // A request for the PC queues nothing more.
    Presenter->RequestInstallation(rtPC);
    EXPECT_EQ(queued().size(), 3);
}

TEST_F(InstallRequestsTest, ConfirmationListsWarningsInOrderAndTheDialogsCardTakesOnlyCardItems) {
    startWithCard("24M");
    sized("MAP_ALPS", 4 * MiB);
    sized("MAP_EU_3", MiB);
    sized("ANN_ANNA", MiB);
    shopOnly("POI_FUEL");
    // The flash is too small for what the device may take.
    sized("MAP_ALPS", 4 * GiB);
    select({"MAP_ALPS", "MAP_EU_3", "ANN_ANNA", "POI_FUEL"});
    // The scripted dialog returns the card whatever its buttons allow.
    InstallDialogs->Target = itSDCard;

    Presenter->RequestInstallation(rtAuto);
    ASSERT_EQ(InstallDialogs->Confirmations.size(), 1u);
    const TInstallationConfirmation& shown = InstallDialogs->Confirmations.front();
    EXPECT_EQ(shown.InstallationText, Text("FormConfirmInstallation_cxLabelConfirmInstallation"));
    // Warning order: the heading, one line per item that cannot be installed, the flash's lack of
    // room, the announcer the card may not take, and the card's lack of room.
    EXPECT_EQ(shown.Warnings,
              (QStringList{Text("String_Confirm_Installation_Warning"), line("MAP_EU_3"), line("POI_FUEL"),
                           Text("String_Confirm_Installation_Not_Enough_Memory_On_Device"),
                           Text("String_Confirm_Installation_SDCard_Prohibited"),
                           Text("String_Confirm_Installation_Not_Enough_Memory_On_SDCard")}));
    // Neither target is enabled because neither has room for the 4 GiB map; the assigned card is
    // still named by its letter.
    EXPECT_FALSE(shown.EnableDevice);
    EXPECT_FALSE(shown.EnableSDCard);
    EXPECT_EQ(shown.AssignedSDCardDrive, "F:");
    // The card chosen anyway (as the dialog cannot): short of room, the question; no job.
    EXPECT_EQ(InstallDialogs->Questions, QStringList{Text("String_Callback_Insufficient_Memory_Caption")});
    ASSERT_EQ(InstallDialogs->Previews.size(), 1u);
    EXPECT_EQ(InstallDialogs->Previews.front().Type, mpCopyPCToSDCard);
    EXPECT_FALSE(InstallDialogs->Previews.front().EnableOk);
    // The preview adds the 4 GiB map to the card: its free figure drops by exactly that amount.
    EXPECT_EQ(InstallDialogs->Previews.front().Figures.PreviewFree,
              InstallDialogs->Previews.front().Figures.CurrentFree - 4 * GiB);
    EXPECT_TRUE(queued().isEmpty());

    // With room, the dialog's card takes the map and leaves the flash-only announcer.
    sized("MAP_ALPS", MiB);
    // At 1 MiB both targets have room and both are enabled.
    Presenter->RequestInstallation(rtAuto);
    ASSERT_EQ(InstallDialogs->Confirmations.size(), 2u);
    EXPECT_TRUE(InstallDialogs->Confirmations.back().EnableDevice);
    EXPECT_TRUE(InstallDialogs->Confirmations.back().EnableSDCard);
    EXPECT_EQ(queued(), QStringList{"MAP_ALPS install " + cardKey()});
}

TEST_F(InstallRequestsTest, WithoutCardsTheCardIsNotOfferedAndSaysSo) {
    device();
    start();
    sized("ANN_ANNA", MiB);
    select({"ANN_ANNA"});
    // itNone is the dialog cancelled, so nothing is queued.
    InstallDialogs->Target = itNone;
    Presenter->RequestInstallation(rtAuto);
    ASSERT_EQ(InstallDialogs->Confirmations.size(), 1u);
    EXPECT_EQ(InstallDialogs->Confirmations.front().Warnings,
              QStringList{Text("String_Confirm_Installation_No_SDCard_Available")});
    EXPECT_TRUE(InstallDialogs->Confirmations.front().EnableDevice);
    EXPECT_FALSE(InstallDialogs->Confirmations.front().EnableSDCard);
    EXPECT_TRUE(InstallDialogs->Confirmations.front().AssignedSDCardDrive.isEmpty());
    EXPECT_TRUE(queued().isEmpty());
}

TEST_F(InstallRequestsTest, CardRequestWithoutCurrentDriveAsksForOneAndCancelEndsQuietly) {
    device();
    plugCard("card", "F", "64M", "40M");
    start();
    TRemovableDrives::Instance().SetCurrentDrive(nullptr);
    sized("MAP_ALPS", MiB);
    select({"MAP_ALPS"});

    Presenter->RequestInstallation(rtSDCard);
    // The drive selection is asked once; with no drive chosen, the request ends with no job and no
    // message.
    EXPECT_EQ(InstallDialogs->DriveRequests, QList<bool>{false});
    EXPECT_TRUE(queued().isEmpty());
    EXPECT_TRUE(InstallDialogs->Shown.empty());

    // Choosing card F makes it the current drive, and the request goes on to its job.
    InstallDialogs->OnSelectDrive = [this] { return drive('F'); };
    Presenter->RequestInstallation(rtSDCard);
    EXPECT_EQ(TRemovableDrives::Instance().GetCurrentDrive(), drive('F'));
    EXPECT_EQ(queued(), QStringList{"MAP_ALPS install " + cardKey()});
}

TEST_F(InstallRequestsTest, MediumChangedDuringAModalStepMakesNoJob) {
    startWithCard();
    sized("MAP_ALPS", MiB);
    sized("SW_B", MiB);
    select({"MAP_ALPS"});
    // The confirmation is open while the card goes and another comes under the same letter.
    InstallDialogs->Target = itSDCard;
    // swapCard runs inside the confirmation: card F leaves and card2 comes under the same letter,
    // which the request must notice after the dialog returns.
    InstallDialogs->OnConfirm = [this] { swapCard(); };
    Presenter->RequestInstallation(rtAuto);
    EXPECT_TRUE(queued().isEmpty());

    // The device unplugged while the confirmation is open.
    InstallDialogs->Target = itDevice;
    // The flash leaves, and the presenter checks for the device while the dialog is still open.
    InstallDialogs->OnConfirm = [this] {
        Drives.unplug("flash");
        Volumes::rescan();
        subject().CheckForConnectedDevice();
    };
    Presenter->RequestInstallation(rtAuto);
    EXPECT_TRUE(queued().isEmpty());
}

TEST_F(InstallRequestsTest, SoftwareFirstOffersTheBackupAndMakesItsJobsInOrder) {
    startWithCard();
    // OnPC false: no package on the PC, so a download job is needed.
    TAbstractCatalogItem* software = sized("SW_B", MiB, false);
    // Its mandatory component is not on the PC: it is downloaded first, in the same download job.
    select({"SW_B"});
    Presenter->RequestInstallation(rtDevice);
    // The backup is offered before the jobs are made.
    EXPECT_EQ(Backup->Calls, QStringList{"backup"});
    // The download waits on the internet queue with the install as its follow-up.
    EXPECT_EQ(queued(), (QStringList{"SW_B download", "then SW_B install " + flashKey()}));
    const std::vector<TJobHandle> downloads = RealQueue->QueuedJobs(qtInternet);
    ASSERT_EQ(downloads.size(), 1u);
    ASSERT_NE(InstallSettingsOf(*downloads.front()->FollowUp()), nullptr);
    // The follow-up installs the very item that was selected.
    EXPECT_EQ(InstallSettingsOf(*downloads.front()->FollowUp())->InstallItem, software);
    // One mapping per job, each owning its record until the job is shown.
    EXPECT_EQ(mappings(), 2);
}

TEST_F(InstallRequestsTest, OneFirmwareUpdateAloneStartsTheUpdate) {
    startWithCard();
    sized("OS_1", MiB);
    sized("MAP_ALPS", MiB);
    select({"OS_1"});
    Presenter->RequestInstallation(rtDevice);
    // OS_1 alone goes to the update part, which the fake records, and no job is queued.
    EXPECT_EQ(Updates->ItemCalls, QStringList{"firmware OS_1"});
    EXPECT_TRUE(queued().isEmpty());
    // With another item it is an ordinary request.
    select({"OS_1", "MAP_ALPS"});
    Presenter->RequestInstallation(rtDevice);
    EXPECT_EQ(queued(), (QStringList{"OS_1 install " + flashKey(), "MAP_ALPS install " + flashKey()}));
}

// --- Space accounting

TEST_F(InstallRequestsTest, SpaceFiguresCountTheQueuedJobs) {
    device();
    plugCard("card", "F", "64M", "40M");
    plugCard("card2", "G", "64M", "40M");
    start();
    TRemovableDrives::Instance().SetCurrentDrive(drive('F'));
    // Clones, because aborting jobs in expectCardFigures renews the drive list and frees the drive
    // objects that drive() returns.
    const std::unique_ptr<TRemovableDrive> cardF = drive('F')->Clone();
    const std::unique_ptr<TRemovableDrive> cardG = drive('G')->Clone();
    // The key and location that a job or record uses for each card.
    const TSpaceMedium onF = TMainInstallRequests::CardMedium(*cardF);
    const TSpaceMedium onG = TMainInstallRequests::CardMedium(*cardG);
    // Both figures come from the clone as it stands now; every row's expected values start from
    // them.
    const qint64 used = cardF->GetTotalCapacity() - cardF->GetAvailableCapacity();
    const qint64 free = cardF->GetAvailableCapacity();

    TAbstractCatalogItem* alps = sized("MAP_ALPS", 3 * MiB);
    TAbstractCatalogItem* poi = sized("POI_FUEL", 2 * MiB);
    TAbstractCatalogItem* old = sized("MAP_EU_2_9", 4 * MiB);
    TAbstractCatalogItem* next = sized("MAP_EU_2_10", 6 * MiB);
    TAbstractCatalogItem* tour = sized("ANN_ANNA", 7 * MiB);
    // Not on the PC: installing it takes a download followed by the install.
    TAbstractCatalogItem* webOnly = sized("MAP_NOGROUP", 5 * MiB, false);
    // MAP_EU_2_9 starts with no record; ANN_ANNA is recorded on card F, so taking it off F gives
    // back its 7 MiB.
    old->ClearAvailabelOnFlags();
    tour->AddAvailableOnFlag(onF.Key, mtlExtSD);

    // Queues a delete of Item on Medium straight into the queue, without a request.
    const auto deleteJob = [&](TAbstractCatalogItem* Item, const TSpaceMedium& Medium) {
        TDeleteJobSettings settings;
        settings.DeleteItem = Item;
        settings.TargetPath = Medium.Key;
        settings.DeleteTarget = Medium.Location;
        RealQueue->Enqueue(MakeDeleteJob(Item->Identifier(), "delete", settings));
    };
    // Queues a move of Item between two media straight into the queue.
    const auto moveJob = [&](TAbstractCatalogItem* Item, const TSpaceMedium& From, const TSpaceMedium& To) {
        TMoveJobSettings settings;
        settings.MoveItem = Item;
        settings.SourceDir = From.Key;
        settings.SourceLocation = From.Location;
        settings.TargetDir = To.Key;
        settings.TargetLocation = To.Location;
        RealQueue->Enqueue(MakeMoveJob(Item->Identifier(), "move", settings));
    };
    // Each row queues something, then checks Items on card F: CurrentFree already counts the
    // queued jobs, and Need is what Items add on top. For example, in "a conflict on this medium",
    // MAP_EU_2_10 (6 MiB) replaces MAP_EU_2_9 (4 MiB) recorded on F, so Need is 6 - 4 = 2 MiB. On
    // G, the same record frees nothing on F, so Need is 6 MiB.
    const struct {
        const char* Name;
        std::function<void()> Queue;
        TCatalogItemList Items;
        qint64 CurrentFree;
        qint64 Need;
        bool Fits;
    } cases[] = {
        {"nothing queued", [] {}, {alps}, free, 3 * MiB, true},
        {"a size above 4 GiB", [&] { sized("MAP_ALPS", 5 * GiB); }, {alps}, free, 5 * GiB, false},
        {"two requests on one card",
         [&] { requests().CreateInstallJobs(alps, itSDCard, cardF.get()); },
         {poi},
         free - 3 * MiB,
         2 * MiB,
         true},
        {"a job on another card's key",
         [&] { requests().CreateInstallJobs(alps, itSDCard, cardG.get()); },
         {poi},
         free,
         2 * MiB,
         true},
        {"a download, then the install",
         [&] { requests().CreateInstallJobs(webOnly, itSDCard, cardF.get()); },
         {poi},
         free - 5 * MiB,
         2 * MiB,
         true},
        {"a conflict on the other medium frees nothing here",
         [&] { old->AddAvailableOnFlag(onG.Key, mtlExtSD); },
         {next},
         free,
         6 * MiB,
         true},
        {"a conflict on this medium is removed first",
         [&] { old->AddAvailableOnFlag(onF.Key, mtlExtSD); },
         {next},
         free,
         2 * MiB,
         true},
        {"a queued delete gives the item's size back",
         [&] { deleteJob(tour, onF); },
         {poi},
         free + 7 * MiB,
         2 * MiB,
         true},
        {"a move off the card gives it back, onto another takes nothing here",
         [&] { moveJob(tour, onF, onG); },
         {poi},
         free + 7 * MiB,
         2 * MiB,
         true},
        {"a move onto the card takes its net size",
         [&] { moveJob(alps, onG, onF); },
         {poi},
         free - 3 * MiB,
         2 * MiB,
         true},
        {"zero need on a full card fits",
         [&] {
             // MAP_EU_2_9 is now 40 GiB on F, so its 6 MiB replacement frees more than it takes:
             // Need is 6 MiB - 40 GiB, below zero, and the request fits.
             old->AddAvailableOnFlag(onF.Key, mtlExtSD);
             sized("MAP_EU_2_9", 40 * GiB, false);
         },
         {next},
         free,
         6 * MiB - 40 * GiB,
         true},
    };
    for (const auto& c : cases) {
        // Rows change these sizes and records, so each row starts again from 3 MiB, 4 MiB and no
        // record for MAP_EU_2_9; the previous row's jobs were aborted.
        sized("MAP_ALPS", 3 * MiB, false);
        sized("MAP_EU_2_9", 4 * MiB, false);
        old->ClearAvailabelOnFlags();
        c.Queue();
        ASSERT_NO_FATAL_FAILURE(expectCardFigures(*cardF, c.Items, c.Fits, used, c.CurrentFree, c.Need, c.Name));
    }
    TSpaceFigures none;
    // Without a card the check gives false.
    EXPECT_FALSE(requests().CheckSpaceOnRemovableDrive(nullptr, {alps}, none));
}

// An installed item that several installs replace (the selected ones, the queued ones, or both) is
// removed once, and so gives its room back once: the figures never count it twice.
TEST_F(InstallRequestsTest, SpaceFreedByReplacedItemsCountsOnce) {
    device();
    plugCard("card", "F", "64M", "40M");
    start();
    TRemovableDrives::Instance().SetCurrentDrive(drive('F'));
    const std::unique_ptr<TRemovableDrive> cardF = drive('F')->Clone();
    const TSpaceMedium onF = TMainInstallRequests::CardMedium(*cardF);
    const qint64 used = cardF->GetTotalCapacity() - cardF->GetAvailableCapacity();
    const qint64 free = cardF->GetAvailableCapacity();

    // One group of maps and the software line, each with one member on the card (the software with
    // an installed component that goes with it); POI_FUEL replaces nothing.
    TAbstractCatalogItem *old = nullptr, *next = nullptr, *other = nullptr, *swB = nullptr, *swC = nullptr,
                         *poi = nullptr;
    // on() sets only the records listed, P for the PC and C for card F: MAP_EU_2_9, SW_A and its
    // component COMP_ON are on the card, and the rest only on the PC. Every row calls it again so
    // that each starts from the same records.
    const auto reset = [&] {
        old = on("MAP_EU_2_9", "PC", 4 * MiB);
        next = on("MAP_EU_2_10", "P", 6 * MiB);
        other = on("MAP_EU_41", "P", 5 * MiB);
        on("SW_A", "PC", 3 * MiB);
        on("COMP_ON", "PC", MiB);
        swB = on("SW_B", "P", 2 * MiB);
        swC = on("SW_C", "P", 2 * MiB);
        poi = on("POI_FUEL", "P", 2 * MiB);
    };
    const auto install = [&](TAbstractCatalogItem* Item) { requests().CreateInstallJobs(Item, itSDCard, cardF.get()); };
    const struct {
        const char* Name;
        std::function<void()> Queue;
        // Items is a function because the pointers are set only by reset(), which runs at the
        // start of each row.
        std::function<TCatalogItemList()> Items;
        qint64 CurrentFree;
        qint64 Need;
    } cases[] = {
        {"selection only: two maps replace one", [] {},
         [&] {
             // Both maps replace MAP_EU_2_9, which gives back its 4 MiB once: 6 + 5 - 4 = 7 MiB.
             return TCatalogItemList{next, other};
         },
         free, 6 * MiB + 5 * MiB - 4 * MiB},
        {"selection only: two software versions replace one with its component", [] {},
         [&] {
             // Either software version replaces SW_A together with COMP_ON, which are freed once:
             // 2 + 2 - 3 - 1 = 0 MiB.
             return TCatalogItemList{swB, swC};
         },
         free, 2 * MiB + 2 * MiB - 3 * MiB - MiB},
        {"queue only: two maps replace one",
         [&] {
             // Queued, the same two maps go into CurrentFree: free less 7 MiB, with POI_FUEL's 2
             // MiB as the need.
             install(next);
             install(other);
         },
         [&] { return TCatalogItemList{poi}; }, free - (6 * MiB + 5 * MiB - 4 * MiB), 2 * MiB},
        {"both: a queued map replaces it, the selected one of its group takes its size", [&] { install(next); },
         [&] { return TCatalogItemList{other}; }, free - (6 * MiB - 4 * MiB), 5 * MiB},
        {"both: a queued delete gives it back, the selected map of its group takes its size",
         [&] {
             // The queued delete already gives back MAP_EU_2_9's 4 MiB, so the selected
             // MAP_EU_2_10 replaces nothing more and needs its whole 6 MiB.
             TDeleteJobSettings settings;
             settings.DeleteItem = old;
             settings.TargetPath = onF.Key;
             settings.DeleteTarget = onF.Location;
             RealQueue->Enqueue(MakeDeleteJob(old->Identifier(), "delete", settings));
         },
         [&] { return TCatalogItemList{next}; }, free + 4 * MiB, 6 * MiB},
        {"both: queued software replaces the installed line, the selected version takes its size",
         [&] { install(swB); }, [&] { return TCatalogItemList{swC}; }, free - (2 * MiB - 3 * MiB - MiB), 2 * MiB},
    };
    for (const auto& c : cases) {
        reset();
        c.Queue();
        ASSERT_NO_FATAL_FAILURE(expectCardFigures(*cardF, c.Items(), true, used, c.CurrentFree, c.Need, c.Name));
    }
}

// Sizes no medium holds: the catalogue's largest figures are bounded where read, and sums of
// sizes given past the bound saturate, so two huge items never wrap round to a need that fits a
// 64 MB card, and no figure overflows (the sanitizer build stops on signed overflow).
TEST_F(InstallRequestsTest, SizesPastAnyMediumNeverFit) {
    constexpr qint64 Largest = std::numeric_limits<qint64>::max();
    constexpr qint64 Huge = 5'000'000'000'000'000'000;
    // The catalogue declares qint64's maximum; MaxDeclaredZipBytes is the bound that reading it
    // clips the value to.
    const qint64 bound = qint64(MaxDeclaredZipBytes);
    // The sizes go into the catalogue file before the presenter starts, so they pass through the
    // catalogue's own reading.
    QByteArray catalogue = Download.read("Cat5.xml");
    for (const char* id : {"MAP_ALPS", "POI_FUEL"})
        catalogue.replace(id + QByteArray(".zip</DownloadURL>"),
                          id + QByteArray(".zip</DownloadURL><Size>9223372036854775807</Size>"));
    Download.write("Cat5.xml", catalogue);
    startWithCard("40M");
    const std::unique_ptr<TRemovableDrive> card = drive('F')->Clone();
    const qint64 used = card->GetTotalCapacity() - card->GetAvailableCapacity();
    const qint64 free = card->GetAvailableCapacity();
    TAbstractCatalogItem* alps = find("MAP_ALPS");
    TAbstractCatalogItem* poi = find("POI_FUEL");
    ASSERT_EQ(alps->GetSize(), bound) << "the catalogue's figure is bounded where read";
    ASSERT_EQ(poi->GetSize(), bound);

    // With Huge, 2 × 5e18 passes qint64's maximum, so PreviewUsed stops at Largest and PreviewFree
    // at free - Largest. With one queued, CurrentFree is free - Huge, and subtracting Huge again
    // stops at the minimum.
    const struct {
        const char* Name;
        qint64 Size;
        bool QueueAlps; // alps is queued for the card, poi selected; else both selected
        qint64 CurrentFree;
        qint64 PreviewUsed;
        qint64 PreviewFree;
    } cases[] = {
        {"two items of the catalogue's largest size", bound, false, free, used + 2 * bound, free - 2 * bound},
        {"two items of 5e18", Huge, false, free, Largest, free - Largest},
        {"two items of the largest 64-bit size", Largest, false, free, Largest, free - Largest},
        {"one queued, one selected, of 5e18", Huge, true, free - Huge, used + Huge, std::numeric_limits<qint64>::min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The first row keeps the bound from the catalogue; the other rows set both sizes, which
        // stay in place for later rows.
        if (c.Size != bound) {
            sized("MAP_ALPS", c.Size, false);
            sized("POI_FUEL", c.Size, false);
        }
        // CreateInstallJobs queues alps for the card, so its size goes into CurrentFree and not
        // into the preview.
        if (c.QueueAlps)
            requests().CreateInstallJobs(alps, itSDCard, card.get());
        TSpaceFigures figures;
        EXPECT_FALSE(requests().CheckSpaceOnRemovableDrive(
            card.get(), c.QueueAlps ? TCatalogItemList{poi} : TCatalogItemList{alps, poi}, figures));
        EXPECT_EQ(figures.CurrentUsed, used);
        EXPECT_EQ(figures.CurrentFree, c.CurrentFree);
        EXPECT_EQ(figures.PreviewUsed, c.PreviewUsed);
        EXPECT_EQ(figures.PreviewFree, c.PreviewFree);
        // The queued job is aborted so the next row starts with empty queues.
        for (TQueueType queue : {qtInternet, qtDevice})
            for (const TJobHandle& job : RealQueue->QueuedJobs(queue))
                RealQueue->AbortJob(job->Id());
    }
}

TEST_F(InstallRequestsTest, FlashCheckUsesTheFlashKey) {
    device();
    start();
    TAbstractCatalogItem* old = sized("MAP_EU_2_9", 4 * MiB);
    TAbstractCatalogItem* next = sized("MAP_EU_2_10", 6 * MiB);
    old->ClearAvailabelOnFlags();
    // The flash record's key is flashKey(), so MAP_EU_2_10 replaces MAP_EU_2_9 there: 6 - 4 = 2
    // MiB.
    old->AddAvailableOnFlag(flashKey(), mtlPDA);
    // The expected figures come from the device's own flash disk.
    const TDisk flash = subject().InternalFlash();
    TSpaceFigures figures;
    EXPECT_TRUE(requests().CheckSpaceOnInternalFlash({next}, figures));
    EXPECT_EQ(figures.CurrentUsed, flash.DiskSize - flash.FreeDiskSize);
    EXPECT_EQ(figures.CurrentFree, flash.FreeDiskSize);
    EXPECT_EQ(figures.PreviewFree, flash.FreeDiskSize - 2 * MiB);
}

// A package on the PC needs at least the room its archive declares: the catalogue's size counts
// only where the archive declares less.
TEST_F(InstallRequestsTest, APackageNeedsAtLeastTheRoomItsArchiveDeclares) {
    startWithCard("20M");
    const struct {
        const char* Name;
        qint64 CatalogSize;
        qint64 ArchiveBytes;
        bool Fits;
        qint64 Need;
    } cases[] = {
        {"the archive declares more than the catalogue", 1 * MiB, 8 * MiB, false, 8 * MiB},
        {"the catalogue says more than the archive declares", 3 * MiB, 1000, true, 3 * MiB},
    };
    TRemovableDrive& card = *drive('F');
    const qint64 used = card.GetTotalCapacity() - card.GetAvailableCapacity();
    // The 20M card's free room must lie between 3 and 8 MiB, so each row's need alone decides the
    // fit.
    ASSERT_GT(card.GetAvailableCapacity(), 3 * MiB);
    ASSERT_LT(card.GetAvailableCapacity(), 8 * MiB);
    for (const auto& c : cases) {
        TAbstractCatalogItem* alps = sized("MAP_ALPS", c.CatalogSize);
        // For each row, the catalogue size and the archive are rewritten at the package path that
        // sized records.
        ASSERT_TRUE(DemoFiles::writeZip(Download.path() + "/MAP_ALPS.zip",
                                        {{"Maps/Alps/alps.map", QByteArray(c.ArchiveBytes, 'a')}}));
        // The need is the larger of the two: 8 MiB declared by the archive in the first row, and
        // the catalogue's 3 MiB over the archive's 1000 bytes in the second.
        ASSERT_NO_FATAL_FAILURE(
            expectCardFigures(card, {alps}, c.Fits, used, card.GetAvailableCapacity(), c.Need, c.Name));
    }
}
