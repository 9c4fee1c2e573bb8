// The real program from start to close on the demo environment, in this process: every dialog the
// start offers is answered, the main window opens on the settings view, and closing it ends the run
// with nothing left behind.
#include "app/UProgramPresenterFactory.h"
#include "app/UProgramStart.h"
#include "device/hardware/UMessageHandling.h"
#include "foundation/UModalRunner.h"
#include "foundation/UParameter.h"
#include "support/FCParameterTestAccess.h"
#include "support/TestEnvironment.h"
#include "tools/demo/UDemoEnvironment.h"
#include "ui/FMainView.h"

#include "platform/UWorkerThread.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QApplication& application() {
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

// The names of the process's threads that the program started (they carry its prefix).
QStringList programThreads() {
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + "/comm");
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        if (name.startsWith(QLatin1String(ProgramThreadPrefix)))
            names << name;
    }
    return names;
}

// Every file and folder under Root, relative to it.
QStringList entriesUnder(const QString& Root) {
    QStringList found;
    QDirIterator it(Root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(Root).relativeFilePath(it.next());
    return found;
}

} // namespace

TEST(ProgramRun, StartsOnTheDemoDeviceAndClosesCleanly) {
    TempFolder root;
    QString error;
    const QString demo = root.file(QStringLiteral("demo")) + "/";
    ASSERT_TRUE(DemoEnvironment::Create(root.file(QStringLiteral("demo")), 64 * 1024, error)) << error.toStdString();
    const ScopedEnv drives{"TREKORA_DRIVES", demo + "drives"};
    const ScopedEnv keys{"TREKORA_KEY_DIR", demo + "keys"};
    const ScopedEnv registry{"TREKORA_REGISTRY_DIR", demo + "registry"};
    // As the demo script runs it: the program's own folders inside demo/ through the XDG variables;
    // the home folder, outside, must stay as it was.
    const QString home = root.file(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    const ScopedEnv homeEnv{"HOME", home};
    const ScopedEnv config{"XDG_CONFIG_HOME", demo + "home/.config"};
    const ScopedEnv data{"XDG_DATA_HOME", demo + "home/.local/share"};
    const ScopedEnv cache{"XDG_CACHE_HOME", demo + "home/.cache"};
    // The documents folder is named where the desktop's user folders are (the XDG user-dirs file).
    ASSERT_TRUE(QDir().mkpath(demo + "home/.config"));
    QFile userDirs(demo + "home/.config/user-dirs.dirs");
    ASSERT_TRUE(userDirs.open(QIODevice::WriteOnly));
    userDirs.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(demo + "home/Documents") + "\"\n");
    userDirs.close();
    TFCParameterTestAccess::drop();
    ASSERT_EQ(programThreads(), QStringList{}) << "threads of an earlier test are still running";

    // Every dialog of the start is answered at once: the welcome page with OK, anything else (the
    // backup offer among them) declined.
    QStringList shown;
    const TModalRunner previous = SetModalRunner([&shown](QDialog& Dialog) {
        shown << Dialog.objectName();
        return Dialog.objectName() == QLatin1String("FormFrameDialog") ? int(QDialog::Accepted)
                                                                       : int(QDialog::Rejected);
    });
    // A watchdog ends a run that never closes, and fails the test.
    bool watchdogFired = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&watchdogFired] {
        watchdogFired = true;
        QCoreApplication::quit();
    });
    watchdog.start(30000);
    // Once the loop runs the window shows itself; then it is looked at and closed.
    bool settingsShown = false;
    bool windowShown = false;
    bool deviceConnected = false;
    QStringList threadsWhileRunning;
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        TFormMain* window = TFormMain::Instance();
        if (window == nullptr || !window->isVisible())
            return;
        look.stop();
        windowShown = true;
        threadsWhileRunning = programThreads();
        // The demo device was plugged in before the start.
        deviceConnected =
            TStateSubject::Existing() != nullptr && TStateSubject::Existing()->HasApplicationState(asDeviceConnected);
        const QWidget* settings = window->GetClientArea()->findChild<QWidget*>(QStringLiteral("FrameSettings"));
        settingsShown = settings != nullptr && settings->isVisible();
        QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
    });
    look.start();

    const QString program = QCoreApplication::applicationDirPath() + "/trekora";
    TProgramPresenterFactory factory(program);
    EXPECT_EQ(RunProgram(application(), program, {QStringLiteral("/NOSPLASH")}, factory), 0);
    SetModalRunner(previous);

    EXPECT_FALSE(watchdogFired);
    EXPECT_TRUE(windowShown);
    EXPECT_TRUE(deviceConnected);
    EXPECT_TRUE(settingsShown) << shown.join(' ').toStdString();
    EXPECT_EQ(TFormMain::Instance(), nullptr);
    EXPECT_EQ(TStateSubject::Existing(), nullptr);
    // The job queue's dispatchers ran while the window was open; none of the program's threads is left.
    EXPECT_TRUE(threadsWhileRunning.contains(QStringLiteral("trk-queue")))
        << threadsWhileRunning.join(' ').toStdString();
    EXPECT_EQ(programThreads(), QStringList{});
    EXPECT_EQ(entriesUnder(home), QStringList{});
    // The settings were written: the next start is not a first start.
    EXPECT_FALSE(TFCParameterTestAccess::fresh().FirstStart());
    TFCParameterTestAccess::drop();
}
