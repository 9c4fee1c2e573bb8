// The end of the user's session reaches the real program as a signal: the run ends as a close does,
// the settings written, on the demo environment.
#include "ProgramRunFixture.h"
#include "foundation/UParameter.h"
#include "foundation/widgets/UModalRunner.h"

#include <QDeadlineTimer>
#include <csignal>
#include <unistd.h>

using namespace ProgramRunSupport;

namespace {

// What a settings page would have changed in the run.
void changeSomeSettings() {
    TFCParameter& settings = TFCParameter::Instance();
    settings.SetShowGPXBackupDirHint(false);
    settings.SetShowSDCardUnsupportedHint(false);
    settings.SetHTTPProxyServer(QStringLiteral("proxy.example.org"));
    settings.SetHTTPProxyPort(3128);
}

void expectTheChangedSettings() {
    TFCParameter& saved = TFCParameterTestAccess::fresh();
    EXPECT_FALSE(saved.FirstStart());
    EXPECT_FALSE(saved.ShowGPXBackupDirHint());
    EXPECT_FALSE(saved.ShowSDCardUnsupportedHint());
    EXPECT_EQ(saved.HTTPProxyServer(), "proxy.example.org");
    EXPECT_EQ(saved.HTTPProxyPort(), 3128);
}

// The hives as before a first start, as far as these settings go.
void resetTheSettings() {
    TFCParameter& settings = TFCParameterTestAccess::fresh();
    settings.SetFirstStart(true);
    settings.SetShowGPXBackupDirHint(true);
    settings.SetShowSDCardUnsupportedHint(true);
    settings.SetHTTPProxyServer(QString());
    settings.SetHTTPProxyPort(8080);
    settings.SaveRegiParameter();
    TFCParameterTestAccess::drop();
}

// Lets the user-interface thread serve its events, as a dialog's own loop would, until the program
// has taken in the session's end.
bool serveUntilModalRunsAreRefused() {
    QDeadlineTimer deadline(20000);
    while (!AreModalRunsRefused() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return AreModalRunsRefused();
}

} // namespace

class ProgramSessionEnd : public ProgramRunFixture {};

TEST_F(ProgramSessionEnd, EachEndSignalWhileTheWindowIsOpenSavesTheSettingsAndEndsTheRunWithZero) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        resetTheSettings();
        QStringList shown;
        const auto answer = [&shown](QDialog& Dialog) {
            shown << Dialog.objectName();
            return Dialog.objectName() == QLatin1String("FormFrameDialog") ? int(QDialog::Accepted)
                                                                           : int(QDialog::Rejected);
        };
        bool signalled = false;
        QTimer look;
        look.setInterval(10);
        QObject::connect(&look, &QTimer::timeout, [&] {
            const TFormMain* window = RunningMainWindow();
            if (window == nullptr || !window->isVisible())
                return;
            look.stop();
            changeSomeSettings();
            signalled = ::kill(::getpid(), signal) == 0;
        });
        look.start();

        EXPECT_EQ(run(answer), 0);
        EXPECT_TRUE(signalled);
        // The first start ran to its end before the signal: welcome page and backup offer.
        EXPECT_TRUE(shown.contains(QStringLiteral("FormFrameDialog"))) << shown.join(' ').toStdString();
        expectNothingLeft();
        expectTheChangedSettings();
        EXPECT_FALSE(AreModalRunsRefused());
    }
}

TEST_F(ProgramSessionEnd, ASignalWhileTheWelcomePageIsOpenRefusesTheRestOfTheFirstStartsQuestions) {
    QStringList shown;
    const auto answer = [&shown](QDialog& Dialog) {
        shown << Dialog.objectName();
        if (Dialog.objectName() != QLatin1String("FormFrameDialog"))
            return int(QDialog::Rejected);
        changeSomeSettings();
        EXPECT_EQ(::kill(::getpid(), SIGTERM), 0);
        EXPECT_TRUE(serveUntilModalRunsAreRefused());
        return int(QDialog::Rejected);
    };
    EXPECT_EQ(run(answer), 0);
    // Nothing after the welcome page asked: the backup offer was refused without being shown.
    EXPECT_EQ(shown, QStringList{"FormFrameDialog"});
    expectNothingLeft();
    expectTheChangedSettings();
}
