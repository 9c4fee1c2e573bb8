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

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QApplication& application() {
    return *static_cast<QApplication*>(QCoreApplication::instance());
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
    TFCParameterTestAccess::drop();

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
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        TFormMain* window = TFormMain::Instance();
        if (window == nullptr || !window->isVisible())
            return;
        look.stop();
        windowShown = true;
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
    // The settings were written: the next start is not a first start.
    EXPECT_FALSE(TFCParameterTestAccess::fresh().FirstStart());
    TFCParameterTestAccess::drop();
}
