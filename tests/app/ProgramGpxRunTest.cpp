// The real program on the demo environment, in this process: the GPX manager is opened from the
// main window, a PC file is installed onto the device's flash with the window's command, moved to
// the card, backed up and renamed with the manager's commands, and the program closes cleanly.
#include "ProgramRunFixture.h"
#include "foundation/USystemRoutines.h"
#include "gpx/frame/UTransferWindow.h"
#include "gpx/frame/frmGpxManager.h"
#include "platform/UUiBridge.h"
#include "support/FCParameterTestAccess.h"
#include "support/TestEnvironment.h"
#include "tools/demo/UDemoEnvironment.h"
#include "ui/dialogs/FProgress.h"
#include "ui/window/FMainView.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace ProgramRunSupport;

namespace {

// Matches the path's end after a slash, so "walk.gpx" cannot match "Evening walk.gpx"; returns
// null when the file is not listed at that location.
TGpxTreeRow* rowAt(TFrameGpxManager& Frame, const QString& Name, TAvailableOn Location) {
    for (const auto& row : Frame.Model().FileRows())
        if (row->File->Location() == Location && row->File->FilePath().endsWith(u'/' + Name))
            return row.get();
    return nullptr;
}

bool selectAlone(TFrameGpxManager& Frame, const QString& Name, TAvailableOn Location) {
    TGpxTreeRow* row = rowAt(Frame, Name, Location);
    if (!row)
        return false;
    // Clear-and-select on whole rows leaves this file the only selection, so the next command acts
    // on it alone.
    Frame.VTGpxFiles->selectionModel()->setCurrentIndex(Frame.IndexOf(row), QItemSelectionModel::ClearAndSelect |
                                                                                QItemSelectionModel::Rows);
    return true;
}

} // namespace

class ProgramGpxRun : public ProgramRunFixture {};

TEST_F(ProgramGpxRun, InstallsMovesBacksUpAndRenamesAGpxFileOnTheDemoDevice) {
    // The documents folder is the demo's own.
    QString documents;
    ASSERT_TRUE(GetSpecialFolderPath(5, true, documents));
    // The test writes only inside the demo's folder.
    ASSERT_TRUE(documents.startsWith(Demo)) << documents.toStdString();
    const QString pcFolder = documents + "/TrekoraData/GPX/";
    QDir().mkpath(pcFolder);
    {
        // A small GPX file with one track of two points gives the PC a file to install; the scope
        // closes it before the run starts.
        QFile file(pcFolder + "Evening walk.gpx");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<gpx><metadata><name>Evening walk</name></metadata><trk><name>Evening walk</name><trkseg>"
                   "<trkpt lat=\"47.1\" lon=\"11\"/><trkpt lat=\"47.2\" lon=\"11\"/></trkseg></trk></gpx>");
    }

    // The start's dialogs as a new user answers them (welcome OK, the rest declined); the backup
    // overwrites the PC's copy; the edit gives the file a new name.
    QStringList shown;
    const auto answer = [&shown](QDialog& Dialog) {
        const QString name = Dialog.objectName();
        shown << name;
        if (name == QLatin1String("FormFrameDialog"))
            return int(QDialog::Accepted);
        if (name == QLatin1String("FormCallbackTripleButton"))
            return 6;
        if (name == QLatin1String("FormEditGpx")) {
            // The edit dialog is shown so its name field and save button act as for a user; saving
            // ends it, and its result is returned.
            Dialog.show();
            if (auto* edit = Dialog.findChild<QLineEdit*>(QStringLiteral("EditName")))
                edit->setText(QStringLiteral("Evening walk by the lake"));
            if (auto* save = Dialog.findChild<QPushButton*>(QStringLiteral("ButtonSave")))
                save->click();
            return Dialog.result();
        }
        return int(QDialog::Rejected);
    };
    QStringList outcomes;
    // Records each progress window as "ok" when its success label is hidden, else that label's
    // text, then closes it; the previous hook is put back after the run.
    const TProgressCloseHook previousHook = SetProgressCloseHook([&outcomes](TFormProgress& Window) {
        outcomes << (Window.LabelSuccess->isHidden() ? QStringLiteral("ok") : Window.LabelSuccess->text());
        Window.btnClose->click();
    });
    bool onFlash = false, onCard = false, backedUp = false, renamed = false;
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        TFormMain* window = RunningMainWindow();
        // The user works once the start has ended and the program waits in its event loop.
        if (window == nullptr || !window->isVisible() || QThread::currentThread()->loopLevel() < 1)
            return;
        // Stopped first so this body runs only once.
        look.stop();
        // The close is queued so it runs after this handler returns, ending the event loop that
        // run() waits in.
        const auto close = [window] { QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection); };
        const auto action = [window](const char* Name) { return window->findChild<QAction*>(QLatin1String(Name)); };
        if (QAction* view = action("acViewGPXManagerRequest"))
            view->trigger();
        auto* frame = window->GetClientArea()->findChild<TFrameGpxManager*>(QStringLiteral("FrameGpxManager"));
        // The first listing must have finished before any file can be selected.
        if (!frame || !UiBridge::waitFor([frame] { return frame->Initialized() && !frame->Listing(); }, TestPatience)) {
            ADD_FAILURE() << "the GPX manager did not list its files";
            close();
            return;
        }
        // A device event during a transfer relists once it has ended.
        const auto listed = [frame] { return UiBridge::waitFor([frame] { return !frame->Listing(); }, TestPatience); };
        const QString name = QStringLiteral("Evening walk.gpx");
        // The action is looked up once to check that it exists and again to trigger it.
        if (selectAlone(*frame, name, aoPC) && action("acCopyToDevice"))
            action("acCopyToDevice")->trigger();
        // Counts only when the row is listed and its file also exists on disk.
        onFlash = rowAt(*frame, name, aoPNDFlash) != nullptr &&
                  QFileInfo::exists(rowAt(*frame, name, aoPNDFlash)->File->FilePath());
        listed();
        if (selectAlone(*frame, name, aoPNDFlash))
            frame->acMoveToSDCard->trigger();
        // A move, not a copy: the file is on the card and gone from the flash.
        onCard = rowAt(*frame, name, aoPCStorageCard) != nullptr && rowAt(*frame, name, aoPNDFlash) == nullptr;
        listed();
        if (selectAlone(*frame, name, aoPCStorageCard))
            frame->acBackupFromDevice->trigger();
        backedUp = rowAt(*frame, name, aoPC) != nullptr && QFileInfo::exists(pcFolder + name);
        listed();
        if (selectAlone(*frame, name, aoPC))
            frame->acEdit->trigger();
        listed();
        // The row is still found under its file name, so the rename changes the shown name, not
        // the path.
        if (TGpxTreeRow* row = rowAt(*frame, name, aoPC))
            renamed = row->File->Name() == QLatin1String("Evening walk by the lake");
        close();
    });
    look.start();

    EXPECT_EQ(run(answer), 0);
    SetProgressCloseHook(previousHook);

    EXPECT_TRUE(onFlash) << shown.join(' ').toStdString();
    EXPECT_TRUE(onCard) << outcomes.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(backedUp);
    EXPECT_TRUE(renamed);
    // Exactly two progress windows are expected, neither showing a failure text.
    EXPECT_EQ(outcomes, (QStringList{"ok", "ok"}));
    expectNothingLeft();
}
