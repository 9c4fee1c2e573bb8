// Device and card events while an install, remove, move or preview request has one of its dialogs
// open: each dialog of each request in turn lets a card come or go, or the device go or come back,
// through the state subject over the simulated drives, or lets a job of the list end (whose end
// renews the drive list), either before the user answers or after the answer while the dialog's
// loop has not yet returned. The request either still happens or is cleanly refused, and every job
// it queued works on a medium that is there, with the objects it holds alive (the sanitizer build
// watches every pointer the request keeps across the dialog).
#include "InstallJobsFixture.h"

#include "app/core/UMainDialogs.h"
#include "device/VolumeEvents.h"
#include "device/jobs/UJobSettings.h"
#include "support/ScriptedModalRunner.h"

#include <QAbstractButton>
#include <optional>
#include <ostream>

using namespace ModalScript;

namespace {

enum class TMoment { BeforeAnswer, AfterAnswer };
enum TNeed { NeedsFlash = 1, NeedsCard = 2 };

struct TScenario {
    const char* Name;
    bool CurrentCard;    // card F (64 MiB, 40 MiB free) is the current drive when the request starts
    const char* Records; // the selected items: "ID:media[:MiB]", media as `on` takes them
    std::function<void(TMainPresenter&)> Request;
    QStringList Dialogs; // the dialogs shown when nothing happens meanwhile
    std::map<QString, TScriptedModalRunner::TScript> Answers;
    QStringList Jobs; // the jobs queued when nothing happens meanwhile
    int Needs;        // what must stay for the request to happen
    // The dialogs in which the card, or the device, going ends the request with a word to the user
    // (the request had taken it before, or took it there); it goes elsewhere without a word.
    QStringList ToldWhenCardGoes = {};
    QStringList ToldWhenDeviceGoes = {};
};

void click(QDialog& Dialog, const char* Name) {
    Click(Dialog, QLatin1String(Name));
}

// A click on the box of a radio button or check box (the middle of the control may lie beyond its
// short caption).
void tick(QDialog& Dialog, const char* Name) {
    if (auto* box = Child<QAbstractButton>(Dialog, QLatin1String(Name)))
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
}

const std::vector<TScenario>& Scenarios() {
    static const std::vector<TScenario> scenarios = [] {
        const auto ok = [](QDialog& d) { click(d, "cxButtonOK"); };
        const auto yes = [](QDialog& d) { click(d, "btnYes"); };
        const auto driveOk = [](QDialog& d) { click(d, "cxButtonOk"); };
        const auto previewOk = [](QDialog& d) { click(d, "btnOk"); };
        return std::vector<TScenario>{
            {"InstallConfirmedForTheCard",
             true,
             "MAP_ALPS:P",
             [](TMainPresenter& p) { p.RequestInstallation(rtAuto); },
             {"FormConfirmInstallation"},
             {{"FormConfirmInstallation",
               [ok](QDialog& d) {
                   tick(d, "cxRadioButtonSDCard");
                   ok(d);
               }}},
             {"MAP_ALPS install card"},
             NeedsCard,
             {"FormConfirmInstallation"}},
            {"InstallConfirmedForTheDevice",
             true,
             "MAP_ALPS:P",
             [](TMainPresenter& p) { p.RequestInstallation(rtAuto); },
             {"FormConfirmInstallation"},
             {{"FormConfirmInstallation",
               [ok](QDialog& d) {
                   tick(d, "cxRadioButtonDevice");
                   ok(d);
               }}},
             {"MAP_ALPS install flash"},
             NeedsFlash,
             {},
             {"FormConfirmInstallation"}},
            {"InstallOnACardChosenInTheDriveDialog",
             false,
             "MAP_ALPS:P",
             [](TMainPresenter& p) { p.RequestInstallation(rtSDCard); },
             {"FormSelectRemovableDriveDlg"},
             {{"FormSelectRemovableDriveDlg", driveOk}},
             {"MAP_ALPS install card"},
             NeedsCard},
            {"InstallOnACardShortOfRoom",
             true,
             "MAP_ALPS:P:100",
             [](TMainPresenter& p) { p.RequestInstallation(rtSDCard); },
             {"FormCallBack", "FormMemoryPreview"},
             {{"FormCallBack", yes}, {"FormMemoryPreview", [](QDialog& d) { click(d, "btnCancel"); }}},
             {},
             NeedsCard},
            {"RemoveConfirmedForTheDevice",
             true,
             "MAP_ALPS:FP",
             [](TMainPresenter& p) { p.RequestRemoveInstalled(rtAuto); },
             {"FormConfirmDelete"},
             {{"FormConfirmDelete",
               [ok](QDialog& d) {
                   tick(d, "cxCheckBoxDevice");
                   ok(d);
               }}},
             {"MAP_ALPS delete flash"},
             NeedsFlash,
             {},
             {"FormConfirmDelete"}},
            {"RemoveFromTheCard",
             true,
             "POI_FUEL:C",
             [](TMainPresenter& p) { p.RequestRemoveInstalled(rtSDCard); },
             {"FormCallBack"},
             {{"FormCallBack", yes}},
             {"POI_FUEL delete card"},
             NeedsCard,
             {"FormCallBack"}},
            {"MoveToADriveChosenInTheDialogSkippingOne",
             false,
             "MAP_ALPS:F POI_FUEL:FC",
             [](TMainPresenter& p) { p.RequestMoveInstalled(rtSDCard); },
             {"FormSelectRemovableDriveDlg", "FormCallBack"},
             {{"FormSelectRemovableDriveDlg", driveOk}, {"FormCallBack", yes}},
             {"MAP_ALPS move flash>card"},
             NeedsFlash | NeedsCard,
             {"FormCallBack"},
             {"FormCallBack"}},
            // The install that follows reads the selection again: it needs the device's model.
            {"InstallationPreviewOfAChosenCard",
             false,
             "MAP_ALPS:P",
             [](TMainPresenter& p) { p.RequestInstallationPreview(rtSDCard); },
             {"FormSelectRemovableDriveDlg", "FormMemoryPreview"},
             {{"FormSelectRemovableDriveDlg", driveOk}, {"FormMemoryPreview", previewOk}},
             {"MAP_ALPS install card"},
             NeedsFlash | NeedsCard,
             {"FormMemoryPreview"}},
            {"RemovalPreviewOfTheFlash",
             true,
             "MAP_ALPS:FP",
             [](TMainPresenter& p) { p.RequestRemoveInstalledPreview(rtDevice); },
             {"FormMemoryPreview", "FormCallBack"},
             {{"FormMemoryPreview", previewOk}, {"FormCallBack", yes}},
             {"MAP_ALPS delete flash"},
             NeedsFlash,
             {},
             {"FormCallBack"}},
        };
    }();
    return scenarios;
}

struct TRow {
    size_t Scenario;
    int DialogIndex; // the dialog (in the order shown) during which the event happens
    // None: nothing happens meanwhile. A job that ends was queued before the request.
    std::optional<TMidwayEvent> Event;
    TMoment Moment;
    // The card that comes is prepared for the device: with card F there, its arrival asks which
    // card is the current one, and the user takes the new one, G.
    bool Prepared = false;
};

std::string RowName(const TRow& Row) {
    const TScenario& scenario = Scenarios()[Row.Scenario];
    std::string name = scenario.Name;
    if (!Row.Event)
        return name + "_Undisturbed";
    return name + "_" + scenario.Dialogs[Row.DialogIndex].toStdString() + std::to_string(Row.DialogIndex) + "_" +
           MidwayEventName(*Row.Event) + (Row.Prepared ? "Prepared" : "") +
           (Row.Moment == TMoment::BeforeAnswer ? "_BeforeTheAnswer" : "_AfterTheAnswer");
}

void PrintTo(const TRow& Row, std::ostream* Out) {
    *Out << RowName(Row);
}

std::vector<TRow> Rows() {
    std::vector<TRow> rows;
    for (size_t s = 0; s < Scenarios().size(); ++s) {
        rows.push_back({s, -1, std::nullopt, TMoment::BeforeAnswer});
        for (int d = 0; d < Scenarios()[s].Dialogs.size(); ++d)
            for (const TMidwayEvent& event : AllMidwayEvents())
                for (TMoment moment : {TMoment::BeforeAnswer, TMoment::AfterAnswer}) {
                    rows.push_back({s, d, event, moment});
                    if (event == TMidwayEvent(TVolumeEvent::CardComes))
                        rows.push_back({s, d, event, moment, true});
                }
    }
    return rows;
}

} // namespace

class RequestDialogEventsTest : public InstallJobsTest, public ::testing::WithParamInterface<TRow> {
protected:
    void SetUp() override {
        InstallJobsTest::SetUp();
        WriteCatalog(Download, DeletableItemsCatalog());
        TFCParameter::Instance().SetShowSDCardUnsupportedHint(false);
        ProgramDialogs = std::make_shared<TMainDialogs>(&TRemovableDrives::Instance());
    }

    // A second card comes unprepared, so the device's handling of it opens no dialog of its own;
    // a prepared one makes it ask which card is current, and the user takes the new one.
    void happen(const TRow& Row, TScriptedModalRunner& Runner) {
        if (!Row.Event)
            return;
        if (const auto* volume = std::get_if<TVolumeEvent>(&*Row.Event)) {
            if (Row.Prepared)
                Runner.Expect("FormSelectRemovableDriveDlg", [](QDialog& Dialog) {
                    PressKey(Dialog, Qt::Key_Down, "GridSelectRemovableDrive");
                    click(Dialog, "cxButtonOk");
                });
            TVolumeEvents{Drives, subject(), Away.path(), Row.Prepared}.Happen(*volume);
        } else {
            endJob(BackgroundJob);
        }
    }

    static QString mediumOf(TMediumTypeLocation Location) {
        return Location == mtlPDA ? "flash" : Location == mtlExtSD ? "card" : Location == mtlHDD ? "pc" : "web";
    }
    // "ID install|delete medium" or "ID move source>target"; each job's medium must be there now (a
    // card job's the card the request chose or showed, F, whatever is current), and what the job
    // holds must be alive.
    QStringList checkedJobs() {
        QStringList result;
        TRemovableDrive* card = nullptr;
        (void)TRemovableDrives::Instance().GetDriveByLetter(QChar('F'), card);
        const QString cardRoot = card ? card->GetRoot() : QString();
        const auto present = [&](const QString& Path, TMediumTypeLocation Location) {
            if (Location == mtlPDA)
                return subject().PNDConnected() && Path == flashKey();
            if (Location == mtlExtSD)
                return card != nullptr && Path == cardRoot;
            return true;
        };
        const auto held = [](const TDeviceJobSettings& Settings) {
            if (Settings.RemovableDrive) {
                EXPECT_FALSE(Settings.RemovableDrive->GetRoot().isEmpty());
            }
            if (Settings.Device) {
                EXPECT_FALSE(Settings.Device->GetUUIDString().isEmpty());
            }
        };
        for (TQueueType queue : {qtDevice, qtInternet})
            for (const TJobHandle& job : RealQueue->QueuedJobs(queue)) {
                if (const TInstallJobSettings* install = InstallSettingsOf(*job)) {
                    EXPECT_TRUE(present(install->InstallationPath, install->InstallationTarget));
                    held(*install);
                    result << job->Identifier() + " install " + mediumOf(install->InstallationTarget);
                } else if (const TDeleteJobSettings* remove = DeleteSettingsOf(*job)) {
                    EXPECT_TRUE(present(remove->TargetPath, remove->DeleteTarget));
                    held(*remove);
                    result << job->Identifier() + " delete " + mediumOf(remove->DeleteTarget);
                } else if (const TMoveJobSettings* move = MoveSettingsOf(*job)) {
                    EXPECT_TRUE(present(move->SourceDir, move->SourceLocation));
                    EXPECT_TRUE(present(move->TargetDir, move->TargetLocation));
                    held(*move);
                    result << job->Identifier() + " move " + mediumOf(move->SourceLocation) + ">" +
                                  mediumOf(move->TargetLocation);
                } else {
                    result << job->Identifier() + " other";
                }
            }
        return result;
    }

    // Where the device's volume waits while it is away.
    TempFolder Away;
    // The job that ends during a dialog.
    TJobId BackgroundJob = 0;
};

TEST_P(RequestDialogEventsTest, RequestHappensOrIsCleanlyRefused) {
    const TRow& row = GetParam();
    const TScenario& scenario = Scenarios()[row.Scenario];
    // The device lists the flash items of the scenarios and the card the card's, so a device that
    // comes back, or a card read again, finds them where they were.
    device();
    Drives.folder().write("flash/MirtIdentifiers/Version.DLL", "SW_A\r\nMAP_EU_2_9\r\nMAP_ALPS\r\nPOI_FUEL\r\n");
    plugCard("card", "F", "64M", "40M");
    Drives.folder().write("card/MirtIdentifiers/Version.DLL", "POI_FUEL\r\n");
    TScriptedModalRunner runner;
    start();
    TRemovableDrives::Instance().SetCurrentDrive(scenario.CurrentCard ? drive('F') : nullptr);
    QStringList selection;
    for (const QString& record : QString(scenario.Records).split(' ')) {
        const QStringList parts = record.split(':');
        // A package on the PC is a file there, so a scan of the folders after an arrival keeps it.
        if (parts[1].contains('P'))
            Download.write(parts[0] + ".zip", "package");
        ASSERT_NE(on(parts[0], parts[1], (parts.size() > 2 ? parts[2].toLongLong() : 1) * 1024 * 1024), nullptr);
        selection << parts[0];
    }
    select(selection);
    const bool jobEnds = row.Event && std::holds_alternative<TJobEnds>(*row.Event);
    if (jobEnds)
        BackgroundJob = queueAnotherJob();

    for (const auto& [name, answer] : scenario.Answers)
        runner.Answer(name, [this, &runner, &row, answer = answer](QDialog& Dialog) {
            const bool here = runner.Shown().size() - 1 == row.DialogIndex;
            if (here && row.Moment == TMoment::BeforeAnswer)
                happen(row, runner);
            answer(Dialog);
            if (here && row.Moment == TMoment::AfterAnswer)
                happen(row, runner);
        });
    runner.Answer("MessageForm", [](QDialog& Dialog) { click(Dialog, "cxButtonOK"); });
    scenario.Request(*Presenter);

    const QStringList jobs = checkedJobs();
    if (!row.Event) {
        EXPECT_EQ(runner.Shown(), scenario.Dialogs);
        EXPECT_EQ(jobs, scenario.Jobs);
        return;
    }
    const auto* volume = std::get_if<TVolumeEvent>(&*row.Event);
    const int gone = !volume                               ? 0
                     : *volume == TVolumeEvent::CardGoes   ? NeedsCard
                     : *volume == TVolumeEvent::DeviceGoes ? NeedsFlash
                                                           : 0;
    if (jobEnds) {
        EXPECT_EQ(RealQueue->FindJob(BackgroundJob), nullptr) << "the job did not end";
        // Nothing came or went: the request is the one the user meets without the job's end.
        EXPECT_EQ(runner.Shown(), scenario.Dialogs);
    }
    if ((scenario.Needs & gone) == 0) {
        EXPECT_EQ(jobs, scenario.Jobs) << "the request no longer happens";
    }
    // The user is told exactly when a request that took its medium finds it gone.
    const QString during = scenario.Dialogs[row.DialogIndex];
    const bool told =
        (gone == NeedsCard && (scenario.Needs & NeedsCard) && scenario.ToldWhenCardGoes.contains(during)) ||
        (gone == NeedsFlash && (scenario.Needs & NeedsFlash) && scenario.ToldWhenDeviceGoes.contains(during));
    EXPECT_EQ(runner.Shown().count("MessageForm"), told ? 1 : 0);
    if (told) {
        EXPECT_EQ(runner.Shown().last(), "MessageForm");
        EXPECT_TRUE(jobs.isEmpty());
    }
    // The current card, when there is one, is one of the drive list's own objects.
    if (const TRemovableDrive* current = TRemovableDrives::Instance().GetCurrentDrive()) {
        TRemovableDrive* listed = nullptr;
        EXPECT_TRUE(TRemovableDrives::Instance().GetDriveByLetter(current->GetDriveLetter(), listed));
        EXPECT_EQ(listed, current);
    }
}

INSTANTIATE_TEST_SUITE_P(Requests, RequestDialogEventsTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<TRow>& Info) { return RowName(Info.param); });
