// The real program from start to close on the demo environment, in this process: every dialog the
// start offers is answered, the main window opens on the settings view, and closing it ends the run
// with nothing left behind.
#include "app/UProgramPresenterFactory.h"
#include "app/UProgramStart.h"
#include "device/hardware/UMessageHandling.h"
#include "foundation/ULanguage.h"
#include "foundation/UModalRunner.h"
#include "foundation/UParameter.h"
#include "support/FCParameterTestAccess.h"
#include "support/TestEnvironment.h"
#include "tools/demo/UDemoEnvironment.h"
#include "ui/FMainView.h"
#include "ui/FMessageForm.h"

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

// The demo environment in a temporary folder, set up as the demo script runs the program: its drives,
// hives and key folder, and the program's own folders inside demo/ through the XDG variables, while
// the home folder, outside, must stay as it was.
class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(DemoEnvironment::Create(Root.file(QStringLiteral("demo")), 64 * 1024, error))
            << error.toStdString();
        ASSERT_TRUE(QDir().mkpath(Home));
        // The documents folder is named where the desktop's user folders are (the XDG user-dirs file).
        ASSERT_TRUE(QDir().mkpath(Demo + "home/.config"));
        QFile userDirs(Demo + "home/.config/user-dirs.dirs");
        ASSERT_TRUE(userDirs.open(QIODevice::WriteOnly));
        userDirs.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(Demo + "home/Documents") + "\"\n");
        userDirs.close();
        TFCParameterTestAccess::drop();
        ASSERT_EQ(programThreads(), QStringList{}) << "threads of an earlier test are still running";
    }
    void TearDown() override { TFCParameterTestAccess::drop(); }

    // Runs the program with "/NOSPLASH"; Answer decides every dialog. A watchdog ends a run that
    // never closes, and fails the test.
    int run(std::function<int(QDialog&)> Answer) {
        const TModalRunner previous = SetModalRunner(std::move(Answer));
        bool watchdogFired = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&watchdogFired] {
            watchdogFired = true;
            QCoreApplication::quit();
        });
        watchdog.start(30000);
        const QString program = QCoreApplication::applicationDirPath() + "/trekora";
        TProgramPresenterFactory factory(program);
        const int result = RunProgram(application(), program, {QStringLiteral("/NOSPLASH")}, factory);
        SetModalRunner(previous);
        EXPECT_FALSE(watchdogFired);
        return result;
    }
    // What every run leaves: no window, no state subject, none of the program's threads, the home
    // folder untouched.
    void expectNothingLeft() {
        EXPECT_EQ(TFormMain::Instance(), nullptr);
        EXPECT_EQ(TStateSubject::Existing(), nullptr);
        EXPECT_EQ(programThreads(), QStringList{});
        EXPECT_EQ(entriesUnder(Home), QStringList{});
    }

    TempFolder Root;
    const QString Demo = Root.file(QStringLiteral("demo")) + "/";
    const QString Home = Root.file(QStringLiteral("home"));
    const ScopedEnv Drives{"TREKORA_DRIVES", Demo + "drives"};
    const ScopedEnv Keys{"TREKORA_KEY_DIR", Demo + "keys"};
    const ScopedEnv Registry{"TREKORA_REGISTRY_DIR", Demo + "registry"};
    const ScopedEnv HomeEnv{"HOME", Home};
    const ScopedEnv Config{"XDG_CONFIG_HOME", Demo + "home/.config"};
    const ScopedEnv Data{"XDG_DATA_HOME", Demo + "home/.local/share"};
    const ScopedEnv Cache{"XDG_CACHE_HOME", Demo + "home/.cache"};
};

TEST_F(ProgramRun, StartsOnTheDemoDeviceAndClosesCleanly) {
    // Every dialog of the start is answered at once: the welcome page with OK, anything else (the
    // backup offer among them) declined.
    QStringList shown;
    const auto answer = [&shown](QDialog& Dialog) {
        shown << Dialog.objectName();
        return Dialog.objectName() == QLatin1String("FormFrameDialog") ? int(QDialog::Accepted)
                                                                       : int(QDialog::Rejected);
    };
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

    EXPECT_EQ(run(answer), 0);
    EXPECT_TRUE(windowShown);
    EXPECT_TRUE(deviceConnected);
    EXPECT_TRUE(settingsShown) << shown.join(' ').toStdString();
    // The job queue's dispatchers ran while the window was open; none is left after.
    EXPECT_TRUE(threadsWhileRunning.contains(QStringLiteral("trk-queue")))
        << threadsWhileRunning.join(' ').toStdString();
    expectNothingLeft();
    // The settings were written: the next start is not a first start.
    EXPECT_FALSE(TFCParameterTestAccess::fresh().FirstStart());
}

TEST_F(ProgramRun, WithoutACatalogueTheStartSaysSoAndEndsBeforeAnyWindow) {
    ASSERT_TRUE(QFile::remove(Demo + "downloads/Cat5.xml"));
    QStringList messages;
    bool windowExisted = false;
    const auto answer = [&](QDialog& Dialog) {
        windowExisted = windowExisted || TFormMain::Instance() != nullptr;
        if (const auto* message = qobject_cast<TMessageForm*>(&Dialog))
            messages << message->PlainText();
        else
            messages << Dialog.objectName();
        return int(QDialog::Rejected);
    };
    EXPECT_EQ(run(answer), 0);
    EXPECT_EQ(messages, QStringList{TLanguage::Instance()->GetStrRes(QStringLiteral("String_Error_NoCatalogFile"))});
    EXPECT_FALSE(windowExisted);
    expectNothingLeft();
    // No settings were written: the next start is still a first start.
    EXPECT_TRUE(TFCParameterTestAccess::fresh().FirstStart());
}
