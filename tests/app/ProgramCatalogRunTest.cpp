// The real program on the demo environment, in this process, with its real window, grid, job
// queue and job list: a map found on the PC is ticked and installed onto the card, the window
// refuses to close while the job is queued, the job shows in the current actions and ends, the
// map moves to the installed maps, and it is removed from the card again.
#include "ProgramRunFixture.h"
#include "foundation/ULanguage.h"
#include "ui/dialogs/FMessageForm.h"
#include "ui/window/FMainView.h"
#include "ui/window/UCatalogGrid.h"
#include "ui/window/UCatalogGridModel.h"
#include "ui/window/UCatalogGridView.h"
#include "ui/window/UMainWindowActions.h"
#include "ui/window/UProgressWidgetMappings.h"

#include <QAction>
#include <QProgressBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace ProgramRunSupport;

namespace {

constexpr int OnDeviceBit = 16;
constexpr int OnSDCardBit = 8;
constexpr int OnPCBit = 4;

// The map rows of the grid's maps level, as the user sees them.
const TGridRow* mapRow(TMainWindowGrids& Grids, const QString& Identifier) {
    for (const auto& row : Grids.Model(glMaps)->Rows())
        if (row->Identifier == Identifier)
            return row.get();
    return nullptr;
}

// Ticks a row of the maps level with a click on its name, as the user does.
bool tickMap(TMainWindowGrids& Grids, const QString& Identifier) {
    TCatalogGridModel* model = Grids.Model(glMaps);
    const TGridRow* row = mapRow(Grids, Identifier);
    if (!row)
        return false;
    const QModelIndex cell = Grids.Proxy(glMaps)->mapFromSource(model->IndexOf(row, 2));
    TCatalogTreeView* tree = Grids.Tree(glMaps);
    tree->scrollTo(cell);
    const QRect rect = tree->visualRect(cell);
    if (rect.isEmpty())
        return false;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
    QStringList selection;
    Grids.GetSelection(selection);
    return selection == QStringList{Identifier};
}

// A script of steps run from the event loop: each step is tried on every tick until it reports
// that it is done, so nothing waits on time, only on what the program shows.
class TScript {
public:
    void Then(const char* Name, std::function<bool()> Step) { FSteps.push_back({Name, std::move(Step)}); }
    void Start() {
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
        FTimer.start(10);
    }
    // Ends the script where it stands: the window is closed and the step stays named as unfinished.
    void GiveUp(QWidget* Window) {
        FTimer.stop();
        FGivenUp = true;
        if (Window)
            QMetaObject::invokeMethod(Window, &QWidget::close, Qt::QueuedConnection);
    }
    [[nodiscard]] bool Finished() const { return FNext >= FSteps.size(); }
    [[nodiscard]] QString Waiting() const { return Finished() ? QString() : QString::fromLatin1(FSteps[FNext].first); }

private:
    void Tick() {
        // A step may open a modal dialog; the ticks inside its loop wait for it.
        if (FBusy)
            return;
        FBusy = true;
        while (!Finished() && !FGivenUp && FSteps[FNext].second())
            ++FNext;
        if (Finished())
            FTimer.stop();
        FBusy = false;
    }
    std::vector<std::pair<const char*, std::function<bool()>>> FSteps;
    size_t FNext = 0;
    bool FBusy = false;
    bool FGivenUp = false;
    QTimer FTimer;
};

} // namespace

class ProgramCatalogRun : public ProgramRunFixture {};

TEST_F(ProgramCatalogRun, InstallsAMapOntoTheCardShowsTheJobAndRemovesItAgain) {
    // The start's dialogs as a new user answers them (welcome OK, the rest declined); once the user
    // works, questions are answered Yes and messages are read and closed.
    bool working = false;
    QStringList shown;
    QStringList messages;
    const auto answer = [&](QDialog& Dialog) {
        const QString name = Dialog.objectName();
        shown << name;
        if (const auto* message = qobject_cast<TMessageForm*>(&Dialog))
            messages << message->PlainText();
        if (name == QLatin1String("FormFrameDialog"))
            return int(QDialog::Accepted);
        if (!working)
            return int(QDialog::Rejected);
        return name == QLatin1String("FormCallBack") ? 6 : int(QDialog::Accepted);
    };

    TFormMain* window = nullptr;
    TMainWindowGrids* grids = nullptr;
    const TJobList* jobs = nullptr;
    QString map;
    bool closeRefused = false;
    int jobsListed = 0;
    int mostProgress = -1;
    const auto action = [&window](const char* Name) {
        QAction* found = window->findChild<QAction*>(QLatin1String(Name));
        EXPECT_NE(found, nullptr) << Name;
        if (found)
            found->trigger();
        return found != nullptr;
    };
    // Each listed job's bar is followed from the moment it is listed, so no update goes unseen.
    const auto followJobs = [&] {
        jobsListed = static_cast<int>(jobs->Mappings().Items().size());
        for (const auto& entry : jobs->Mappings().Items()) {
            mostProgress = std::max(mostProgress, entry->ProgressBar()->value());
            QObject::connect(entry->ProgressBar(), &QProgressBar::valueChanged, entry->ProgressBar(),
                             [&mostProgress](int Value) { mostProgress = std::max(mostProgress, Value); });
        }
    };
    const auto noJobs = [&] { return jobs->Mappings().Items().empty(); };

    TScript script;
    script.Then("the window in its event loop", [&] {
        window = RunningMainWindow();
        if (window == nullptr || !window->isVisible() || QThread::currentThread()->loopLevel() < 1)
            return false;
        grids = dynamic_cast<TMainWindowGrids*>(window->Grids());
        const auto* actions = dynamic_cast<TMainWindowActions*>(window->Actions());
        jobs = actions ? actions->JobList() : nullptr;
        if (!grids || !jobs) {
            ADD_FAILURE() << "the window lacks its real grid or job list";
            script.GiveUp(window);
            return false;
        }
        working = true;
        return true;
    });
    // Installing a map replaces the installed maps of its region only: those of other regions stay.
    QStringList installedBefore;
    script.Then("the installed maps noted", [&] {
        action("acViewInstalledMapsRequest");
        for (const auto& row : grids->Model(glMaps)->Rows())
            if (row->Mask & (OnDeviceBit | OnSDCardBit))
                installedBefore << row->Identifier;
        return !installedBefore.isEmpty();
    });
    script.Then("the maps to add shown", [&] { return action("acViewAdditionalMapsRequest"); });
    // The packages on the PC are found by a search after the start; the view shows them as they come.
    script.Then("a map on the PC, not on the device, among the maps to add", [&] {
        for (const auto& row : grids->Model(glMaps)->Rows())
            if ((row->Mask & OnPCBit) && !(row->Mask & (OnDeviceBit | OnSDCardBit)))
                map = row->Identifier;
        if (map.isEmpty())
            action("acViewAdditionalMapsRequest");
        return !map.isEmpty();
    });
    script.Then("the map ticked", [&] {
        if (!tickMap(*grids, map)) {
            ADD_FAILURE() << "the map on the PC could not be ticked";
            script.GiveUp(window);
            return false;
        }
        return true;
    });
    script.Then("installed onto the card", [&] {
        action("acCopyToSDCard");
        followJobs();
        if (jobsListed != 1) {
            ADD_FAILURE() << "jobs listed: " << jobsListed << "; dialogs " << shown.join(' ').toStdString();
            script.GiveUp(window);
            return false;
        }
        // The job cannot end before this step returns: its end is handled on this thread.
        const int before = messages.size();
        closeRefused = !window->close() && window->isVisible() &&
                       messages.mid(before).contains(TLanguage::Instance()->GetStrRes("String_Application_Busy"));
        return true;
    });
    script.Then("the install job ended", noJobs);
    script.Then("the map among the installed maps, on the card", [&] {
        action("acViewInstalledMapsRequest");
        const TGridRow* row = mapRow(*grids, map);
        if (!row || !(row->Mask & OnSDCardBit)) {
            ADD_FAILURE() << "the map is not listed as installed on the card: " << (row ? row->Mask : -1);
            script.GiveUp(window);
            return false;
        }
        for (const QString& other : std::as_const(installedBefore)) {
            const TGridRow* kept = mapRow(*grids, other);
            EXPECT_TRUE(kept && (kept->Mask & (OnDeviceBit | OnSDCardBit))) << other.toStdString();
        }
        return true;
    });
    script.Then("ticked and removed from the card", [&] {
        if (!tickMap(*grids, map)) {
            ADD_FAILURE() << "the installed map could not be ticked";
            script.GiveUp(window);
            return false;
        }
        action("acDeleteFromSDCard");
        followJobs();
        if (jobsListed != 1) {
            ADD_FAILURE() << "jobs listed: " << jobsListed << "; dialogs " << shown.join(' ').toStdString();
            script.GiveUp(window);
            return false;
        }
        return true;
    });
    script.Then("the remove job ended", noJobs);
    script.Then("the map gone from the installed maps, back among the maps to add", [&] {
        action("acViewInstalledMapsRequest");
        EXPECT_EQ(mapRow(*grids, map), nullptr) << "the map is still listed as installed";
        action("acViewAdditionalMapsRequest");
        const TGridRow* row = mapRow(*grids, map);
        EXPECT_TRUE(row && (row->Mask & OnPCBit) && !(row->Mask & OnSDCardBit)) << (row ? row->Mask : -1);
        QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
        return true;
    });
    script.Start();

    EXPECT_EQ(run(answer), 0);
    EXPECT_TRUE(script.Finished()) << "waiting for " << script.Waiting().toStdString() << "; dialogs "
                                   << shown.join(' ').toStdString();
    EXPECT_TRUE(closeRefused) << messages.join(" | ").toStdString();
    EXPECT_GT(mostProgress, 0) << "the job list showed no progress";
    expectNothingLeft();
}
