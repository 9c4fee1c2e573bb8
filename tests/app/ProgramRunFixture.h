#pragma once
// The demo environment in a temporary folder for runs of the real program in this process.
#include "TrekoraVersion.h"
#include "app/start/UProgramPresenterFactory.h"
#include "app/start/UProgramStart.h"
#include "device/hardware/UMessageHandling.h"
#include "device/update/USoftwareUpdate.h"
#include "foundation/UParameter.h"
#include "foundation/widgets/UModalRunner.h"
#include "platform/UUiBridge.h"
#include "platform/UWorkerThread.h"
#include "support/FCParameterTestAccess.h"
#include "support/RunningMainWindow.h"
#include "support/TestEnvironment.h"
#include "tools/demo/UDemoEnvironment.h"
#include "ui/window/FMainView.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace ProgramRunSupport {

inline QApplication& application() {
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

// The names of the process's threads that the program started (they carry its prefix).
inline QStringList programThreads() {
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
inline QStringList entriesUnder(const QString& Root) {
    QStringList found;
    QDirIterator it(Root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(Root).relativeFilePath(it.next());
    return found;
}

// Arms Timer to look for the program's main window while a run's loop runs: once it shows (and
// Ready, when given, holds), Act runs on it, once.
inline void onceTheWindowShows(QTimer& Timer, std::function<void(TFormMain&)> Act, std::function<bool()> Ready = {}) {
    Timer.setInterval(10);
    QObject::connect(&Timer, &QTimer::timeout, [&Timer, Act = std::move(Act), Ready = std::move(Ready)] {
        TFormMain* window = RunningMainWindow();
        if (window == nullptr || !window->isVisible() || (Ready && !Ready()))
            return;
        Timer.stop();
        Act(*window);
    });
    Timer.start();
}

// The update information of this program's version with the build number raised by Builds (0: the
// running version), whose installer is at Url with that MD5 digest.
inline QByteArray updateInformation(int Builds, const QString& Url, const QByteArray& Installer) {
    const QString version = QStringLiteral("%1.%2.%3.%4")
                                .arg(TREKORA_VERSION_MAJOR)
                                .arg(TREKORA_VERSION_MINOR)
                                .arg(TREKORA_VERSION_PATCH + 0)
                                .arg(TREKORA_VERSION_BUILD + Builds);
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(Installer, QCryptographicHash::Md5).toHex());
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?><software-update>)"
                          R"(<name><text lang="en">Trekora</text></name><versioninfo><text lang="en">Notes</text>)"
                          R"(</versioninfo><version>%1</version><id>%2</id><download-url>%3</download-url>)"
                          R"(<download-size>10</download-size><md5sum>%4</md5sum></software-update>)")
        .arg(version, QLatin1String(SoftwareUpdateID), Url, md5)
        .toUtf8();
}

// The demo environment in a temporary folder, set up as the demo script runs the program: its drives,
// hives and key folder, and the program's own folders inside demo/ through the XDG variables, while
// the home folder, outside, must stay as it was.
class ProgramRunFixture : public ::testing::Test {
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

    // Runs the program with Arguments ("/NOSPLASH" unless told); Answer decides every dialog. A
    // watchdog ends a run that never closes, and fails the test.
    int run(std::function<int(QDialog&)> Answer, const QStringList& Arguments = {QStringLiteral("/NOSPLASH")}) {
        const TModalRunner previous = SetModalRunner(std::move(Answer));
        bool watchdogFired = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&watchdogFired] {
            watchdogFired = true;
            QCoreApplication::quit();
        });
        watchdog.start(TestPatience);
        const QString program = QCoreApplication::applicationDirPath() + "/trekora";
        TProgramPresenterFactory factory(program, Internet);
        const int result = RunProgram(application(), program, Arguments, factory);
        SetModalRunner(previous);
        EXPECT_FALSE(watchdogFired);
        return result;
    }
    // Runs the program as run does; once its window shows in the loop, Look sees it and the window
    // is closed. False when the window never showed.
    bool runUntilShown(std::function<int(QDialog&)> Answer, const std::function<void(TFormMain&)>& Look) {
        bool shown = false;
        QTimer look;
        onceTheWindowShows(look, [&](TFormMain& Window) {
            shown = true;
            Look(Window);
            QMetaObject::invokeMethod(&Window, &QWidget::close, Qt::QueuedConnection);
        });
        EXPECT_EQ(run(std::move(Answer)), 0);
        return shown;
    }
    // What every run leaves: no window, no state subject, none of the program's threads, the home
    // folder untouched.
    void expectNothingLeft() {
        EXPECT_EQ(RunningMainWindow(), nullptr);
        EXPECT_EQ(TStateSubject::Existing(), nullptr);
        // A worker that freed itself has done its work, but its thread may still be on its way out:
        // the test waits for it to leave, and fails on one still running after its patience.
        EXPECT_TRUE(UiBridge::waitFor([] { return programThreads().isEmpty(); }, TestPatience))
            << programThreads().join(' ').toStdString();
        EXPECT_EQ(entriesUnder(Home), QStringList{});
    }

    TempFolder Root;
    const QString Demo = Root.file(QStringLiteral("demo")) + "/";
    const QString Home = Root.file(QStringLiteral("home"));
    const ScopedEnv Drives{"TREKORA_DRIVES", Demo + "drives"};
    const ScopedEnv Keys{"TREKORA_KEY_DIR", Demo + "keys"};
    // The program's HTTP client's probe, opener and bounds (not set: the system's).
    TInternetServices Internet;
    const ScopedEnv Registry{"TREKORA_REGISTRY_DIR", Demo + "registry"};
    const ScopedEnv HomeEnv{"HOME", Home};
    const ScopedEnv Config{"XDG_CONFIG_HOME", Demo + "home/.config"};
    const ScopedEnv Data{"XDG_DATA_HOME", Demo + "home/.local/share"};
    const ScopedEnv Cache{"XDG_CACHE_HOME", Demo + "home/.cache"};
};

} // namespace ProgramRunSupport
