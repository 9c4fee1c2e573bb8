// Times the GPX manager's selection: bin/gpx_manager_bench [FILES] (default 1,250; also 4 × FILES).
// A main presenter without a window or device shows the GPX manager over a PC GPX folder of FILES
// small files (one track each). "Click": one row made the current and only selected one, with the
// frame's own reaction and the presenter's allowed actions. "Delete": every tenth file selected and
// deleted from the PC through the presenter's request, confirmed and closed at once.
// Prints per size "files: N", "click_ms: X" (median of 21 clicks) and "delete_ms: X" (best of 3),
// then "click_ratio: X" and "delete_ratio: X" (larger size / smaller; linear would be 4).
#include "BenchPresenter.h"
#include "GeneratedCatalog.h"
#include "app/requests/UMainGpxTransfers.h"
#include "device/hardware/UMessageHandling.h"
#include "foundation/UParameter.h"
#include "foundation/widgets/UModalRunner.h"
#include "gpx/frame/UTransferWindow.h"
#include "gpx/frame/frmGpxManager.h"
#include "platform/UUiBridge.h"
#include "ui/dialogs/FProgress.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelection>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

constexpr int DeleteRuns = 3;
constexpr int Clicks = 21;

QByteArray gpxText(int Number) {
    const QByteArray name = "Walk " + QByteArray::number(Number);
    return "<gpx><metadata><name>" + name + "</name></metadata><trk><name>" + name +
           "</name><trkseg><trkpt lat=\"47.1\" lon=\"11\"/><trkpt lat=\"47.2\" lon=\"11.01\"/></trkseg></trk></gpx>";
}

QString fileName(int Number) {
    return QStringLiteral("walk%1.gpx").arg(Number, 5, 10, QLatin1Char('0'));
}

bool writeFiles(const QString& Folder, const std::vector<int>& Numbers) {
    for (const int number : Numbers) {
        QFile file(Folder + fileName(number));
        if (!file.open(QIODevice::WriteOnly) || file.write(gpxText(number)) < 0)
            return false;
    }
    return true;
}

bool relist(TFrameGpxManager& Frame) {
    Frame.Initialize();
    const bool listed = UiBridge::waitFor(
        [&Frame] {
            QCoreApplication::processEvents();
            return !Frame.Listing();
        },
        std::chrono::minutes(5));
    QCoreApplication::processEvents();
    return listed;
}

// Every tenth file row, in one selection.
std::vector<int> selectTenth(TFrameGpxManager& Frame) {
    QItemSelection selection;
    std::vector<int> numbers;
    const auto& rows = Frame.Model().FileRows();
    for (size_t i = 0; i < rows.size(); i += 10) {
        const QModelIndex index = Frame.IndexOf(rows[i].get());
        selection.select(index, index.siblingAtColumn(TGpxFileTreeModel::ColumnCount - 1));
        const QString name = rows[i]->File->FilePath().section(u'/', -1);
        numbers.push_back(name.mid(4, 5).toInt());
    }
    Frame.VTGpxFiles->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    return numbers;
}

double clickMs(TFrameGpxManager& Frame) {
    std::vector<double> times;
    const auto& rows = Frame.Model().FileRows();
    for (int i = 0; i < Clicks; ++i) {
        const QModelIndex index = Frame.IndexOf(rows[rows.size() * static_cast<size_t>(i) / Clicks].get());
        QElapsedTimer clock;
        clock.start();
        Frame.VTGpxFiles->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                       QItemSelectionModel::Rows);
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    Frame.KillLoadTrackDetailThread();
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The best of the runs; the deleted files come back between runs.
double deleteMs(TMainPresenter& Presenter, TFrameGpxManager& Frame, const QString& Folder, int Files) {
    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < DeleteRuns; ++run) {
        const std::vector<int> numbers = selectTenth(Frame);
        QElapsedTimer clock;
        clock.start();
        Presenter.RequestRemoveInstalled(rtPC);
        best = std::min(best, static_cast<double>(clock.nsecsElapsed()) / 1e6);
        if (static_cast<int>(Frame.Model().FileRows().size()) != Files - static_cast<int>(numbers.size())) {
            std::fprintf(stderr, "the delete left %zu rows of %d\n", Frame.Model().FileRows().size(), Files);
            return -1;
        }
        if (!writeFiles(Folder, numbers) || !relist(Frame))
            return -1;
    }
    return best;
}

// The offscreen platform's note on every window shown says nothing about the figures.
void quietMessages(QtMsgType Type, const QMessageLogContext&, const QString& Message) {
    if (!Message.contains(QLatin1String("propagateSizeHints")))
        std::fprintf(stderr, "%d: %s\n", static_cast<int>(Type), Message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int small = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1250;
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    // The PC GPX folder lies in the documents of a home of the run's own; no real drive is seen.
    const QString home = work.path() + "/home";
    QDir().mkpath(home + "/Documents");
    QDir().mkpath(work.path() + "/drives");
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + "/.local/share").toLocal8Bit());
    QDir().mkpath(work.path() + "/runtime");
    QFile::setPermissions(work.path() + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (work.path() + "/runtime").toLocal8Bit());
    qputenv("TREKORA_DRIVES", (work.path() + "/drives").toLocal8Bit());
    qInstallMessageHandler(quietMessages);
    QApplication app(argc, argv);
    TGeneratedCatalog catalog;
    if (!WriteGeneratedCatalog(work, 10, catalog))
        return 1;
    TFCParameter& settings = TFCParameter::Instance();
    settings.SetFirstStart(false);
    settings.SetShowGPXBackupDirHint(false);
    // Every question is answered Yes, every progress window closed at once.
    SetModalRunner([](QDialog&) { return 6; });
    SetProgressCloseHook([](TFormProgress& Window) { Window.btnClose->click(); });

    auto subject = std::make_unique<TStateSubject>(TRemovableDrives::Instance());
    std::shared_ptr<TMainPresenter> presenter = CreateBenchPresenter(work, *subject);
    presenter->ShowGPXManager();
    auto* transfers = dynamic_cast<TMainGpxTransfers*>(presenter->Context().Seams().GpxManager.get());
    TFrameGpxManager* frame = transfers ? transfers->Frame() : nullptr;
    if (!frame) {
        std::fprintf(stderr, "no GPX manager\n");
        return 1;
    }
    const QString folder = frame->GpxManager().GetPCImportFolder();
    QDir().mkpath(folder);

    double click[2] = {};
    double erase[2] = {};
    const int sizes[2] = {small, small * 4};
    int written = 0;
    for (int s = 0; s < 2; ++s) {
        std::vector<int> numbers;
        for (int n = written; n < sizes[s]; ++n)
            numbers.push_back(n);
        written = sizes[s];
        if (!writeFiles(folder, numbers) || !relist(*frame) ||
            static_cast<int>(frame->Model().FileRows().size()) != sizes[s]) {
            std::fprintf(stderr, "cannot list %d files\n", sizes[s]);
            return 1;
        }
        click[s] = clickMs(*frame);
        erase[s] = deleteMs(*presenter, *frame, folder, sizes[s]);
        if (erase[s] < 0)
            return 1;
        std::printf("files: %d\nclick_ms: %.2f\ndelete_ms: %.1f\n", sizes[s], click[s], erase[s]);
        std::fflush(stdout);
    }
    std::printf("click_ratio: %.2f\ndelete_ratio: %.2f\n", click[1] / click[0], erase[1] / erase[0]);
    presenter->ExitView(true);
    presenter.reset();
    subject.reset();
    return 0;
}
