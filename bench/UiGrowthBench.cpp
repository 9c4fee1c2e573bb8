// bin/ui_growth_bench [jobs|text|grid]... [--runs N]: how the cost of the job list, the progress
// window's text and the catalogue grid's untick-all and filter list grows with the work. Each
// figure is timed at two sizes, four times apart, offscreen on the tests' stand-in of the main
// window's components (best of N runs, default 3); the ratio says how the cost grows (4 would be
// linear, 16 quadratic). Each figure comes twice: wall clock (_ms) and the process's processor time
// (_cpu_ms), the steadier of the two on a busy machine.
//   jobs_queue_250_ms: X      250 jobs listed in one pass, as one request lists them, then painted
//   jobs_drain_250_ms: X      a worker thread runs each job in turn: start, progress twice, end,
//                             each report a synchronised call, painted as the event loop paints
//   jobs_drain_paced_250_ms: X  the same reports with a paint after each (a slow worker)
//   ... the same for 1000, then jobs_queue_ratio: X and jobs_drain_ratio: X
//   text_2000_ms, text_8000_ms, text_ratio         lines appended to a shown progress window
//   untick_20000_ms, untick_80000_ms, untick_ratio untick-all of every ticked map row
//   filter_20000_ms, filter_80000_ms, filter_ratio the name column's filter list opened
#include "foundation/ULanguage.h"
#include "foundation/USystemRoutines.h"
#include "platform/UUiBridge.h"
#include "support/FakeMainWindowParts.h"
#include "ui/dialogs/FProgress.h"
#include "ui/window/UCatalogGrid.h"
#include "ui/window/UCatalogGridModel.h"
#include "ui/window/UCatalogGridView.h"
#include "ui/window/UMainWindowActions.h"
#include "ui/window/UProgressWidgetMappings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>
#include <thread>

namespace {

// Wall-clock time and the process's processor time (the program's threads, painting helpers
// included), which a loaded machine does not inflate.
class TStopwatch {
public:
    TStopwatch() { restart(); }
    void restart() {
        FWall.start();
        FCpu = cpuMs();
    }
    // Milliseconds since the last restart: wall clock, then processor.
    [[nodiscard]] std::array<double, 2> elapsed() const {
        return {static_cast<double>(FWall.nsecsElapsed()) / 1e6, cpuMs() - FCpu};
    }

private:
    static double cpuMs() {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }
    QElapsedTimer FWall;
    double FCpu = 0;
};

// What the event loop would do between two calls: posted events, painting and deferred deletes.
void turn() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct TJobTimes {
    std::array<double, 2> Queue{};
    std::array<double, 2> Drain{};
    std::array<double, 2> DrainPaced{};
};

// Lists Jobs jobs on a fresh stand-in window as one request lists them: in one pass of the
// user-interface thread, which paints once it is back in its loop.
std::vector<TDOJobProgress*> queueJobs(TMainWindowActions& Actions, int Jobs) {
    std::vector<TDOJobProgress*> jobs;
    jobs.reserve(static_cast<size_t>(Jobs));
    for (int i = 0; i < Jobs; ++i) {
        auto job = std::make_unique<TDOJobProgress>();
        job->Identifier = QStringLiteral("MAP-%1").arg(i);
        job->Description = QStringLiteral("Installing map %1 of the Alps").arg(i);
        jobs.push_back(job.get());
        Actions.CreateProgress(std::move(job));
    }
    turn();
    return jobs;
}

// The reports of one job, in the order a worker makes them: the start, progress at 50 and 100,
// and the end, which removes the entry.
std::vector<std::function<void()>> reports(TMainWindowActions& Actions, TDOJobProgress* Job) {
    const auto progress = [&Actions, Job](int Percent) {
        return [&Actions, Job, Percent] {
            Job->IsActive = true;
            Job->PercentDone = static_cast<uint16_t>(Percent);
            Actions.UpdateProgress(Job);
        };
    };
    return {progress(0), progress(50), progress(100), [&Actions, Job] { Actions.RemoveProgress(Job); }};
}

// The job list driven as the program drives it. The jobs report from a worker thread through the
// program's synchronised calls, each waiting until the user-interface thread has handled it, and
// the window paints whenever its loop gets to it (drain). The worker does nothing between its
// reports, so reports come as fast as the user-interface thread takes them and several may share
// a paint; a worker that reports more slowly than the window paints gets a paint after each
// report, which the second drain shows (drain_paced: each report handled, then a whole pass of
// the loop with its paint).
TJobTimes jobList(int Jobs) {
    // A shown stand-in window with its job list.
    struct TJobWindow {
        TFakeMainWindowParts Fake{GetGraphicsDirectory()};
        TMainWindowActions Actions{Fake.Parts()};
        TJobWindow() {
            Fake.Form.setAttribute(Qt::WA_DontShowOnScreen);
            Actions.CreateJobList();
            Fake.Form.show();
            turn();
        }
        ~TJobWindow() {
            if (!Actions.JobList()->Mappings().Items().empty())
                std::fprintf(stderr, "jobs left listed\n");
        }
    };
    TJobTimes times;
    {
        TJobWindow window;
        TStopwatch timer;
        const std::vector<TDOJobProgress*> jobs = queueJobs(window.Actions, Jobs);
        times.Queue = timer.elapsed();
        QEventLoop loop;
        timer.restart();
        std::thread worker([&] {
            for (TDOJobProgress* job : jobs)
                for (const std::function<void()>& report : reports(window.Actions, job))
                    UiBridge::synchronize(report);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        worker.join();
        times.Drain = timer.elapsed();
    }
    turn();
    TJobWindow window;
    const std::vector<TDOJobProgress*> jobs = queueJobs(window.Actions, Jobs);
    const TStopwatch timer;
    for (TDOJobProgress* job : jobs)
        for (const std::function<void()>& report : reports(window.Actions, job)) {
            report();
            turn();
        }
    times.DrainPaced = timer.elapsed();
    return times;
}

std::array<double, 2> progressText(int Lines) {
    TFormProgress form;
    form.setAttribute(Qt::WA_DontShowOnScreen);
    form.SetProgessFormType(ptCopyGpxFilesFromPCToDevice);
    form.show();
    turn();
    TStopwatch timer;
    for (int i = 0; i < Lines; ++i)
        form.SetInfoText(QStringLiteral("\u2022 Track %1 of the summer tour.gpx").arg(i), true);
    turn();
    const std::array<double, 2> ms = timer.elapsed();
    if (form.GetInfoText().count(u'\n') != Lines)
        std::fprintf(stderr, "progress text lost lines\n");
    return ms;
}

QList<TDOCatalogItem> maps(int Rows) {
    QList<TDOCatalogItem> items;
    items.reserve(Rows);
    for (int i = 0; i < Rows; ++i) {
        TDOCatalogItem map;
        map.Identifier = QStringLiteral("MAP-%1").arg(i, 6, 10, QLatin1Char('0'));
        map.Name = QStringLiteral("Map %1 of the Alps").arg(i);
        map.Coverage = QStringLiteral("Region %1").arg(i % 40);
        map.MapType = (i % 3) ? QStringLiteral("Topo") : QStringLiteral("Road");
        map.Version = QStringLiteral("%1.%2").arg(2020 + i % 6).arg(i % 4);
        map.Size = 1024LL * 1024 * (1 + i % 500);
        map.OnLine = true;
        map.IsCompatible = true;
        items << map;
    }
    return items;
}

struct TGridTimes {
    std::array<double, 2> Untick{};
    std::array<double, 2> Filter{};
};

TGridTimes grid(int Rows) {
    const QList<TDOCatalogItem> items = maps(Rows);
    QStringList identifiers;
    for (const TDOCatalogItem& item : items)
        identifiers << item.Identifier;
    TFakeMainWindowParts fake(GetGraphicsDirectory());
    fake.Form.setAttribute(Qt::WA_DontShowOnScreen);
    TMainWindowGrids grids(fake.Parts());
    fake.Form.show();
    grids.PopulateAvailableMaps(items);
    grids.DisplayAvailableMaps();
    turn();
    TCatalogGridModel& model = *grids.Model(glMaps);
    QList<TGridRow*> rows;
    for (const auto& row : model.Rows())
        rows << row.get();
    model.SetTicked(rows, true);
    turn();

    TGridTimes times;
    TStopwatch timer;
    grids.UnselectItems(identifiers);
    turn();
    times.Untick = timer.elapsed();

    TCatalogGridHeader* header = grids.Tree(glMaps)->GridHeader();
    const QPoint button = header->FilterButtonRect(2).center();
    timer.restart();
    QMouseEvent press(QEvent::MouseButtonPress, button, header->viewport()->mapToGlobal(button), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &press);
    turn();
    times.Filter = timer.elapsed();
    if (!grids.FilterList())
        std::fprintf(stderr, "no filter list\n");
    if (grids.FilterList())
        grids.FilterList()->close();
    turn();
    return times;
}

// Each figure, best of Runs, at both sizes ("<name>_<size>_ms"), then how it grew ("<name>_ratio").
void report(const std::array<int, 2>& Sizes, const std::vector<const char*>& Names, int Runs,
            const std::function<std::vector<double>(int Size)>& Measure) {
    std::vector<std::array<double, 2>> fastest(
        Names.size(), {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()});
    for (size_t size = 0; size < 2; ++size) {
        for (int run = 0; run < Runs; ++run) {
            const std::vector<double> figures = Measure(Sizes[size]);
            for (size_t i = 0; i < Names.size(); ++i)
                fastest[i][size] = std::min(fastest[i][size], figures[i]);
        }
        for (size_t i = 0; i < Names.size(); ++i)
            std::printf("%s_%d_ms: %.1f\n", Names[i], Sizes[size], fastest[i][size]);
        std::fflush(stdout);
    }
    for (size_t i = 0; i < Names.size(); ++i)
        std::printf("%s_ratio: %.2f\n", Names[i], fastest[i][0] > 0 ? fastest[i][1] / fastest[i][0] : 0.0);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString language = QCoreApplication::applicationDirPath() + QStringLiteral("/trekora.en.res");
    if (QFile::exists(language))
        (void)TLanguage::Instance()->Init(language);
    int runs = 3;
    QStringList parts;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--runs") && i + 1 < argc)
            runs = std::max(1, QString::fromLocal8Bit(argv[++i]).toInt());
        else
            parts << arg;
    }
    if (parts.isEmpty())
        parts = {QStringLiteral("jobs"), QStringLiteral("text"), QStringLiteral("grid")};

    if (parts.contains(QLatin1String("jobs")))
        report({250, 1000},
               {"jobs_queue", "jobs_queue_cpu", "jobs_drain", "jobs_drain_cpu", "jobs_drain_paced",
                "jobs_drain_paced_cpu"},
               runs, [](int Jobs) {
                   const TJobTimes times = jobList(Jobs);
                   return std::vector<double>{times.Queue[0], times.Queue[1],      times.Drain[0],
                                              times.Drain[1], times.DrainPaced[0], times.DrainPaced[1]};
               });
    if (parts.contains(QLatin1String("text")))
        report({2000, 8000}, {"text", "text_cpu"}, runs, [](int Lines) {
            const std::array<double, 2> times = progressText(Lines);
            return std::vector<double>{times[0], times[1]};
        });
    if (parts.contains(QLatin1String("grid")))
        report({20000, 80000}, {"untick", "untick_cpu", "filter", "filter_cpu"}, runs, [](int Rows) {
            const TGridTimes times = grid(Rows);
            return std::vector<double>{times.Untick[0], times.Untick[1], times.Filter[0], times.Filter[1]};
        });
    delete TLanguage::Instance();
    return 0;
}
