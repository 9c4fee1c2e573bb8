// The real program from start to close on the demo environment, in this process: every dialog the
// start offers is answered, the main window opens on the settings view, and closing it ends the run
// with nothing left behind.
#include "ProgramRunFixture.h"
#include "foundation/ULanguage.h"
#include "ui/FMessageForm.h"

using namespace ProgramRunSupport;

class ProgramRun : public ProgramRunFixture {};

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
