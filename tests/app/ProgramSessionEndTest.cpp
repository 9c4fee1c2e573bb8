// The end of the user's session reaches the real program as a signal, or as the session manager's
// request to commit: the run ends as a close does, the settings written, on the demo environment,
// also when the request comes while one of the program's dialogs is open or the start sequence
// runs; a logout the window refuses is held with its reason and the program runs on.
#include "ProgramRunFixture.h"
#include "TrekoraVersion.h"
#include "app/core/UTerminateRequest.h"
#include "backup/FBackupWizards.h"
#include "backup/UBackupSet.h"
#include "backup/URegistryBackupSets.h"
#include "backup/UWizard.h"
#include "device/update/USoftwareUpdate.h"
#include "foundation/ULanguage.h"
#include "foundation/UParameter.h"
#include "foundation/UWebServices.h"
#include "foundation/widgets/UModalRunner.h"
#include "platform/URegistry.h"
#include "support/CopyLatch.h"
#include "support/CryptoApiBlob.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/ScriptedModalRunner.h"
#include "tools/demo/UDemoFiles.h"
#include "tools/signing/UUpdateSigner.h"
#include "ui/dialogs/FMessageForm.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QSessionManager>
#include <QThread>
#include <csignal>
#include <httplib.h>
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

// The user takes the welcome page and declines everything else the start offers.
int acceptTheWelcomePageOnly(QDialog& Dialog) {
    return Dialog.objectName() == QLatin1String("FormFrameDialog") ? int(QDialog::Accepted) : int(QDialog::Rejected);
}

// The page a backup-manager wizard shows.
QString pageOf(QDialog& Dialog) {
    TWizardPage* current = dynamic_cast<TFormBMWizard&>(Dialog).Wizard->CurrentPage();
    return current && current->ThePage() ? current->ThePage()->objectName() : QString();
}

// Shows a wizard of the backup manager and goes through it as a user who takes what each page
// offers: Next until the work has started. AtPage looks at each page first. False when a page
// kept Next disabled.
bool startTheWork(QDialog& Dialog, const std::function<void(QDialog&, const QString&)>& AtPage = {}) {
    Dialog.setWindowModality(Qt::NonModal);
    Dialog.show();
    for (int steps = 0; steps < 10; ++steps) {
        const QString page = pageOf(Dialog);
        if (AtPage)
            AtPage(Dialog, page);
        if (page == QLatin1String("FrameBMProgress"))
            return true;
        if (!dynamic_cast<TFormBMWizard&>(Dialog).ButtonNext->isEnabled())
            return false;
        ModalScript::Click(Dialog, QStringLiteral("ButtonNext"));
    }
    return false;
}

// Serves the user-interface thread (the work's reports come through it) until Done holds.
bool serveUntil(const std::function<bool()>& Done) {
    return UiBridge::waitFor(
        [&Done] {
            QCoreApplication::processEvents();
            return Done();
        },
        TestPatience);
}

// The backup wizard's work has started: once it has finished the user leaves the wizard with Next.
int finishTheBackup(QDialog& Dialog, bool& BackedUp) {
    auto& wizard = dynamic_cast<TFormBMWizard&>(Dialog);
    EXPECT_TRUE(serveUntil([&] { return wizard.HasFinished(); }));
    ModalScript::Click(Dialog, QStringLiteral("ButtonNext"));
    BackedUp = true;
    return Dialog.result();
}

// The wizard's work is started as a user would; once its copy has reached Latch the session ends,
// and the wizard is answered after the program has taken that in. Started: the work started.
int endTheSessionWhileCopying(QDialog& Dialog, const TCopyLatch& Latch, bool& Started,
                              const std::function<void(QDialog&, const QString&)>& AtPage) {
    Started = startTheWork(Dialog, AtPage);
    EXPECT_TRUE(serveUntil([&] { return Latch.Reached.load(); }));
    EXPECT_EQ(::kill(::getpid(), SIGTERM), 0);
    EXPECT_TRUE(serveUntilModalRunsAreRefused());
    return int(QDialog::Rejected);
}

// The session manager's request to commit when the user logs out, as the program gets it: whether the
// user may still be asked, and how often the program held the logout.
class TTestSessionEnd : public ISessionEnd {
public:
    explicit TTestSessionEnd(bool Interaction = true) : FInteraction(Interaction) {}
    bool AllowsInteraction() override { return FInteraction; }
    void Cancel() override { ++Cancelled; }
    int Cancelled = 0;

private:
    bool FInteraction;
};

// The session manager asks the running program to commit while its main window is open; false
// without a window.
bool askTheWindowToClose(TTestSessionEnd& Session) {
    if (RunningMainWindow() == nullptr)
        return false;
    CommitSessionData(Session);
    return true;
}

// Answers the message of what an earlier run left unfinished, which comes as the start ends and
// stays up, its OK disabled, until the removal it stands for has ended: the user reads it then and
// clicks OK. Told receives its final text. False for any other dialog.
bool answerLeftoverMessage(QDialog& Dialog, QStringList& Told) {
    auto* message = qobject_cast<TMessageForm*>(&Dialog);
    if (message == nullptr || message->cxButtonOK->isEnabled())
        return false;
    EXPECT_TRUE(serveUntil([&] { return message->cxButtonOK->isEnabled(); }));
    Told << message->PlainText();
    ModalScript::Click(Dialog, QStringLiteral("cxButtonOK"));
    return true;
}

// The backup sets recorded, and how many of them are marked as unfinished.
std::pair<int, int> recordedSets() {
    TRegistryBackupSets sets{QString()};
    int unfinished = 0;
    for (TBackupSet* set = sets.First(); set; set = sets.HasNext() ? sets.Next() : nullptr)
        unfinished += set->IsIncomplete() ? 1 : 0;
    return {sets.Count(), unfinished};
}

// A second prepared card in a reader, a copy of the demo's card under the letter G.
bool plugASecondPreparedCard(const QString& Drives) {
    if (!QFile::copy(Drives + "card.ini", Drives + "card2.ini"))
        return false;
    QFile ini(Drives + "card2.ini");
    if (!ini.open(QIODevice::ReadWrite))
        return false;
    const QByteArray text = ini.readAll().replace("Letter=F", "Letter=G");
    ini.resize(0);
    ini.write(text);
    ini.close();
    const QDir card(Drives + "card");
    QDirIterator files(card.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString target = Drives + "card2/" + card.relativeFilePath(files.next());
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(files.filePath(), target))
            return false;
    }
    return true;
}

} // namespace

class ProgramSessionEnd : public ProgramRunFixture {
protected:
    // Runs the program; once BackedUp holds, the user closes its window.
    int runClosingOnceBackedUp(std::function<int(QDialog&)> Answer, const bool& BackedUp) {
        QTimer close;
        onceTheWindowShows(
            close, [](TFormMain& Window) { Window.close(); }, [&BackedUp] { return BackedUp; });
        return run(std::move(Answer));
    }
    const QString Card = Demo + "drives/card/";
    const QString Backups = Demo + "backup/";
};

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

// The session ends while the backup that the first start offers still copies the card: the run ends
// as after a close, with the settings written, the backup is stopped and waited for before anything
// it uses goes (no report of AddressSanitizer), and its set is not removed inside the end but left
// marked as unfinished. The next start tells of it and removes it as the start ends, without a
// command, and the user's Restore afterwards opens its wizard.
TEST_F(ProgramSessionEnd, ASignalWhileABackupCopiesTheCardLeavesItsSetToTheNextStart) {
    resetTheSettings();
    TCopyLatch latch(Card);
    bool started = false;
    const auto answer = [&](QDialog& Dialog) {
        if (Dialog.objectName() == QLatin1String("FormFrameDialog"))
            return int(QDialog::Accepted);
        if (Dialog.objectName() != QLatin1String("FormBackupDeviceWizard"))
            return int(QDialog::Rejected);
        return endTheSessionWhileCopying(Dialog, latch, started, [](QDialog& Wizard, const QString& Page) {
            if (Page == QLatin1String("FrameBMBackupSDCard")) {
                EXPECT_TRUE(dynamic_cast<TFormBackupDeviceWizard&>(Wizard).FrameBackupSDCard->IncludeSDCard());
            }
        });
    };
    changeSomeSettings();
    EXPECT_EQ(run(answer), 0);
    const bool endedFirst = latch.Left;
    // Whatever the run did, the backup has gone on by now (and reached nothing freed).
    EXPECT_TRUE(serveUntil([&] { return latch.Left.load(); }));
    EXPECT_TRUE(started);
    EXPECT_TRUE(endedFirst) << "the run ended before the backup did";
    EXPECT_TRUE(latch.Stopped) << "the backup was not told to stop";
    expectNothingLeft();
    expectTheChangedSettings();
    EXPECT_EQ(recordedSets(), std::make_pair(1, 1));
    EXPECT_NE(entriesUnder(Backups), QStringList{"Backup"}) << "the set's folder was removed inside the end";

    // The next start: the message comes as the start ends, before any command; then the user asks
    // to restore the device, and the wizard opens.
    QStringList told;
    QStringList shown;
    const auto next = [&](QDialog& Dialog) {
        if (answerLeftoverMessage(Dialog, told))
            return int(QDialog::Accepted);
        shown << Dialog.objectName();
        return int(QDialog::Rejected);
    };
    QTimer look;
    onceTheWindowShows(
        look,
        [](TFormMain& Window) {
            auto* restore = Window.findChild<QAction*>(QStringLiteral("acRestoreDevice"));
            ASSERT_NE(restore, nullptr);
            restore->trigger();
            QMetaObject::invokeMethod(&Window, &QWidget::close, Qt::QueuedConnection);
        },
        [&told] { return !told.isEmpty(); });
    EXPECT_EQ(run(next), 0);
    // Told once, as the start ended; what it removed is checked below.
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(shown, QStringList{"FormRestoreDeviceWizard"});
    expectNothingLeft();
    EXPECT_EQ(recordedSets(), std::make_pair(0, 0));
    EXPECT_EQ(entriesUnder(Backups), QStringList{"Backup"});
}

// The session ends while a restore still copies the card: the restore is stopped and waited for
// before anything it uses goes, and, since nobody can be shown a message any more, it is logged that
// the device may now be incomplete.
TEST_F(ProgramSessionEnd, ASignalWhileARestoreCopiesTheCardStopsItAndLogsIt) {
    resetTheSettings();
    // The first start's backup, with the card, runs to its end; then the window is closed.
    bool backedUp = false;
    const auto backUp = [&backedUp](QDialog& Dialog) {
        if (Dialog.objectName() == QLatin1String("FormFrameDialog"))
            return int(QDialog::Accepted);
        if (Dialog.objectName() != QLatin1String("FormBackupDeviceWizard"))
            return int(QDialog::Rejected);
        EXPECT_TRUE(startTheWork(Dialog));
        return finishTheBackup(Dialog, backedUp);
    };
    EXPECT_EQ(runClosingOnceBackedUp(backUp, backedUp), 0);
    ASSERT_TRUE(backedUp);
    ASSERT_EQ(TRegistryBackupSets(QString()).Count(), 1);

    TCopyLatch latch(Card);
    TLogCapture log;
    bool started = false;
    const auto answer = [&](QDialog& Dialog) {
        if (Dialog.objectName() != QLatin1String("FormRestoreDeviceWizard"))
            return int(QDialog::Rejected);
        return endTheSessionWhileCopying(Dialog, latch, started, [](QDialog& Wizard, const QString& Page) {
            if (Page == QLatin1String("FrameBMSelectBackupSet")) {
                EXPECT_TRUE(dynamic_cast<TFormRestoreDeviceWizard&>(Wizard).FrameSelectBackupSet->IncludeSDCard());
            }
        });
    };
    // Once the window shows, the user chooses to restore the device.
    QTimer look;
    onceTheWindowShows(look, [](TFormMain& Window) {
        auto* restore = Window.findChild<QAction*>(QStringLiteral("acRestoreDevice"));
        ASSERT_NE(restore, nullptr);
        ASSERT_TRUE(restore->isEnabled());
        restore->trigger();
    });
    EXPECT_EQ(run(answer), 0);
    const bool endedFirst = latch.Left;
    // Whatever the run did, the restore has gone on by now (and reached nothing freed).
    EXPECT_TRUE(serveUntil([&] { return latch.Left.load(); }));
    EXPECT_TRUE(started);
    EXPECT_TRUE(endedFirst) << "the run ended before the restore did";
    EXPECT_TRUE(latch.Stopped) << "the restore was not told to stop";
    expectNothingLeft();
    const QStringList told = log.Lines().filter(QStringLiteral("restore"));
    EXPECT_EQ(told.filter(QStringLiteral("may be incomplete")).size(), 1) << told.join(" | ").toStdString();
    // The set the restore read from is still there, complete.
    EXPECT_EQ(TRegistryBackupSets(QString()).Count(), 1);
}

// The session manager asks the window to close while the first start's welcome page is open: the
// close is agreed, what the start still had to ask is not asked, and the run ends once the start is
// done, with the settings written.
TEST_F(ProgramSessionEnd, ACloseAgreedInsideAStartDialogEndsTheRunOnceTheStartIsDone) {
    resetTheSettings();
    TTestSessionEnd session;
    bool asked = false;
    QStringList shown;
    const auto answer = [&](QDialog& Dialog) {
        shown << Dialog.objectName();
        if (Dialog.objectName() != QLatin1String("FormFrameDialog"))
            return int(QDialog::Rejected);
        changeSomeSettings();
        asked = askTheWindowToClose(session);
        return int(QDialog::Accepted);
    };
    EXPECT_EQ(run(answer), 0);
    EXPECT_TRUE(asked);
    EXPECT_EQ(session.Cancelled, 0);
    EXPECT_EQ(shown, QStringList{"FormFrameDialog"});
    expectNothingLeft();
    expectTheChangedSettings();
    EXPECT_FALSE(AreModalRunsRefused());
}

// Two prepared cards: the device's arrival asks which card is the device's. The session manager asks
// the window to close while that dialog is open: the arrival ends its work on what it holds, then
// the run ends, with the settings written.
TEST_F(ProgramSessionEnd, ACloseAgreedInsideTheDriveDialogOfAnArrivalEndsTheRunAfterTheArrival) {
    ASSERT_TRUE(plugASecondPreparedCard(Demo + "drives/"));
    resetTheSettings();
    TTestSessionEnd session;
    int driveDialogs = 0;
    bool asked = false;
    const auto answer = [&](QDialog& Dialog) {
        const QString name = Dialog.objectName();
        if (name == QLatin1String("FormFrameDialog"))
            return int(QDialog::Accepted);
        if (name != QLatin1String("FormSelectRemovableDriveDlg"))
            return int(QDialog::Rejected);
        // The start's own question is left without a card, so the arrival asks again.
        if (++driveDialogs == 1)
            return int(QDialog::Rejected);
        changeSomeSettings();
        asked = askTheWindowToClose(session);
        return int(QDialog::Accepted);
    };
    // Once the window runs its loop, the device is unplugged and plugged in again.
    const QString flash = Demo + "drives/flash";
    const QString away = Demo + "drives/.flash-away";
    int step = 0;
    QTimer script;
    script.setInterval(10);
    QObject::connect(&script, &QTimer::timeout, [&] {
        const TFormMain* window = RunningMainWindow();
        const TStateSubject* subject = TStateSubject::Existing();
        if (window == nullptr || !window->isVisible() || subject == nullptr ||
            QThread::currentThread()->loopLevel() < 1)
            return;
        const bool connected = subject->HasApplicationState(asDeviceConnected);
        if (step == 0 && connected) {
            EXPECT_TRUE(QDir().rename(flash, away));
            step = 1;
        } else if (step == 1 && !connected) {
            EXPECT_TRUE(QDir().rename(away, flash));
            step = 2;
            script.stop();
        }
    });
    script.start();
    EXPECT_EQ(run(answer), 0);
    EXPECT_EQ(step, 2);
    EXPECT_EQ(driveDialogs, 2);
    EXPECT_TRUE(asked);
    EXPECT_EQ(session.Cancelled, 0);
    expectNothingLeft();
    expectTheChangedSettings();
}

// The user logs out while the first start's backup copies the card. Where the session lets the
// program ask, the window answers as its close does: the backup runs, so the logout is held, the user
// is told why, and the program runs on (the backup completes and is kept). Where nobody may be
// asked, the run ends as at a signal and the logout is never held. Never both.
TEST_F(ProgramSessionEnd, ALogoutDuringABackupIsEitherHeldWithItsReasonOrEndsTheRun) {
    // The ended run leaves its set marked as unfinished, which the next run's start removes: the held
    // one is then counted alone.
    for (const bool interaction : {false, true}) {
        SCOPED_TRACE(interaction ? "the session lets the program ask" : "nobody may be asked");
        resetTheSettings();
        TCopyLatch latch(Card);
        TTestSessionEnd session(interaction);
        QStringList messages;
        bool refusedAtOnce = false;
        bool endRequestedAtOnce = false;
        bool backedUp = false;
        QStringList told;
        // A program that runs on is closed once the earlier run's set was told of.
        bool toldOfTheEarlierRun = false;
        const auto answer = [&](QDialog& Dialog) {
            if (answerLeftoverMessage(Dialog, told)) {
                toldOfTheEarlierRun = true;
                return int(QDialog::Accepted);
            }
            if (const auto* message = qobject_cast<TMessageForm*>(&Dialog)) {
                messages << message->PlainText();
                return int(QDialog::Accepted);
            }
            if (Dialog.objectName() == QLatin1String("FormFrameDialog"))
                return int(QDialog::Accepted);
            if (Dialog.objectName() != QLatin1String("FormBackupDeviceWizard"))
                return int(QDialog::Rejected);
            EXPECT_TRUE(startTheWork(Dialog));
            EXPECT_TRUE(serveUntil([&] { return latch.Reached.load(); }));
            CommitSessionData(session);
            refusedAtOnce = AreModalRunsRefused();
            endRequestedAtOnce = IsApplicationTerminateRequested();
            // An ended run stops the copy; a held logout lets it go on to its end.
            if (refusedAtOnce)
                return int(QDialog::Rejected);
            latch.LetGo = true;
            return finishTheBackup(Dialog, backedUp);
        };
        // A program that runs on is closed by the user once the backup is done and the earlier run's
        // set was told of.
        EXPECT_EQ(runClosingOnceBackedUp(answer, toldOfTheEarlierRun), 0);
        EXPECT_TRUE(serveUntil([&] { return latch.Left.load(); }));
        expectNothingLeft();
        if (interaction) {
            EXPECT_EQ(session.Cancelled, 1);
            EXPECT_FALSE(refusedAtOnce);
            EXPECT_FALSE(endRequestedAtOnce) << "the logout was held and the run ended all the same";
            ASSERT_EQ(messages.size(), 1) << messages.join(" | ").toStdString();
            EXPECT_TRUE(messages.front().contains(
                TLanguage::Instance()->GetStrRes(QStringLiteral("String_Backup_Manager_Backup_Busy"))))
                << messages.front().toStdString();
            EXPECT_TRUE(backedUp);
            EXPECT_FALSE(latch.Stopped);
            EXPECT_EQ(told.size(), 1) << "the ended run's set was not told of";
            EXPECT_EQ(recordedSets(), std::make_pair(1, 0));
        } else {
            EXPECT_EQ(session.Cancelled, 0) << "the run ended and the logout was held all the same";
            EXPECT_TRUE(refusedAtOnce);
            EXPECT_TRUE(endRequestedAtOnce);
            EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
            EXPECT_TRUE(latch.Stopped);
            EXPECT_EQ(recordedSets(), std::make_pair(1, 1));
        }
    }
}

// The application's own commit request reaches the program: this platform's session manager lets
// nobody be asked, so the run ends, with the settings written.
TEST_F(ProgramSessionEnd, TheApplicationsCommitRequestEndsTheRunWhereNobodyMayBeAsked) {
    resetTheSettings();
    QSessionManager* manager = application().findChild<QSessionManager*>();
    ASSERT_NE(manager, nullptr);
    bool committed = false;
    QTimer look;
    onceTheWindowShows(look, [&](TFormMain&) {
        changeSomeSettings();
        emit application().commitDataRequest(*manager);
        committed = true;
    });
    EXPECT_EQ(run(acceptTheWelcomePageOnly), 0);
    EXPECT_TRUE(committed);
    expectNothingLeft();
    expectTheChangedSettings();
}

// The event loop ends without a close (a plug-in quits the application): the presenter exits all the
// same, as after a close, and the settings changed in the run are written.
TEST_F(ProgramSessionEnd, ALoopEndedWithoutACloseExitsThePresenterAndSavesTheSettings) {
    resetTheSettings();
    QTimer look;
    onceTheWindowShows(look, [](TFormMain&) {
        changeSomeSettings();
        QCoreApplication::quit();
    });
    EXPECT_EQ(run(acceptTheWelcomePageOnly), 0);
    expectNothingLeft();
    expectTheChangedSettings();
}

namespace {

// What the start does with the web: a loopback server answers the update check (up to date, or a
// newer version whose installer is held until the program has taken the session's end in) and takes
// the device's map reports.
class TStartServer {
public:
    explicit TStartServer(const QString& Root, bool NewerVersion) : FMarker(Root + "/installer-ran") {
        const QByteArray installer = "#!/bin/sh\necho started > '" + FMarker.toUtf8() + "'\n";
        const TCryptoApiKey& key = CryptoApiTestKey::shared(2048).key();
        FPublicKey = key.PublicKeyPem();
        FServer.serveCustom(QStringLiteral("/files/setup.bin"), [this, installer](const httplib::Request& Request,
                                                                                  httplib::Response& Response) {
            if (Request.method != "HEAD") {
                InstallerAsked = true;
                (void)UiBridge::waitFor([this] { return LetGo.load(); }, TestPatience);
            }
            Response.set_content(installer.constData(), size_t(installer.size()), "application/octet-stream");
        });
        FServer.serveFile(QStringLiteral("/files/setup.bin.sig"), key.SignSha256(installer));
        const QByteArray info =
            updateInformation(NewerVersion ? 1 : 0, FServer.url(QStringLiteral("/files/setup.bin")), installer);
        FServer.serveFile(QStringLiteral("/wayhub/update/wayhub_update.xml"), info, "text/xml");
        FServer.serveStatus(QStringLiteral("/"), 200);
        FServer.serveFormEcho(ReportPath);
        WebServices::SetBaseAddress(FServer.baseUrl());
    }
    ~TStartServer() {
        LetGo = true;
        WebServices::SetBaseAddress({});
        QFile::remove(TSoftwareUpdate::InstallerPath());
    }
    TStartServer(const TStartServer&) = delete;
    TStartServer& operator=(const TStartServer&) = delete;

    // The program trusts the update key and asks this server for its update information.
    [[nodiscard]] bool Install(const QString& Demo) {
        QFile pub(Demo + "keys/" + UpdateSigner::PublicKeyFileName);
        if (!pub.open(QIODevice::WriteOnly) || pub.write(FPublicKey) != FPublicKey.size())
            return false;
        pub.close();
        TRegistry machine(rkLocalMachine);
        if (!machine.OpenKey(QStringLiteral("\\Software\\Trekora\\Trekora"), false))
            return false;
        machine.WriteString(QStringLiteral("UpdateUrl"),
                            FServer.url(QStringLiteral("/wayhub/update/wayhub_update.xml")));
        // The settings read their addresses when they are made.
        TFCParameterTestAccess::drop();
        QFile::remove(TSoftwareUpdate::InstallerPath());
        return true;
    }
    [[nodiscard]] bool InstallerStarted() const { return QFileInfo(FMarker).size() > 0; }
    [[nodiscard]] size_t Reports() const { return FServer.requestsFor(ReportPath).size(); }

    const QString ReportPath = QStringLiteral("/csv_upload.php");
    std::atomic<bool> InstallerAsked{false};
    std::atomic<bool> LetGo{false};

private:
    QString FMarker;
    QByteArray FPublicKey;
    LoopbackHttpServer FServer;
};

} // namespace

// The session ends during the start sequence: while the installer of a newer version downloads, or
// while the first start's welcome page is open. The start stops there: no installer is started, no
// map report is uploaded, and the settings changed in the run are written. Without the end the same
// start uploads the report.
TEST_F(ProgramSessionEnd, ASignalDuringTheStartSequenceStopsItThereAndSavesTheSettings) {
    enum TWhen { InstallerDownload, WelcomePage, Never };
    for (const TWhen when : {InstallerDownload, WelcomePage, Never}) {
        SCOPED_TRACE(when == InstallerDownload ? "during the installer's download"
                     : when == WelcomePage     ? "on the welcome page"
                                               : "never");
        resetTheSettings();
        const QString report = Demo + "drives/flash/MapReports/report.txt";
        ASSERT_TRUE(DemoFiles::write(report, "lat;lon;remark\r\n"));
        TStartServer server(Root.path(), when == InstallerDownload);
        ASSERT_TRUE(server.Install(Demo));
        Internet.ConnectionState = [] { return true; };

        // The end comes once the installer is asked for; its answer waits until the program has
        // taken the end in.
        bool signalled = false;
        QTimer during;
        during.setInterval(10);
        QObject::connect(&during, &QTimer::timeout, [&] {
            if (!signalled && server.InstallerAsked) {
                changeSomeSettings();
                signalled = ::kill(::getpid(), SIGTERM) == 0;
            } else if (signalled && AreModalRunsRefused()) {
                server.LetGo = true;
                during.stop();
            }
        });
        if (when == InstallerDownload)
            during.start();
        QTimer close;
        if (when == Never)
            onceTheWindowShows(close, [](TFormMain& Window) {
                changeSomeSettings();
                Window.close();
            });
        const auto answer = [&](QDialog& Dialog) {
            if (Dialog.objectName() != QLatin1String("FormFrameDialog"))
                return int(QDialog::Rejected);
            if (when == WelcomePage) {
                changeSomeSettings();
                signalled = ::kill(::getpid(), SIGTERM) == 0;
                EXPECT_TRUE(serveUntilModalRunsAreRefused());
            }
            return int(QDialog::Accepted);
        };
        EXPECT_EQ(run(answer), 0);
        EXPECT_EQ(signalled, when != Never);
        EXPECT_FALSE(server.InstallerStarted());
        expectNothingLeft();
        TFCParameter& saved = TFCParameterTestAccess::fresh();
        EXPECT_EQ(saved.HTTPProxyServer(), "proxy.example.org");
        EXPECT_FALSE(saved.ShowGPXBackupDirHint());
        // The welcome page, once seen, is not shown at the next start again.
        EXPECT_EQ(saved.FirstStart(), when == InstallerDownload);
        if (when == Never) {
            EXPECT_EQ(server.Reports(), 1u);
            EXPECT_FALSE(QFileInfo::exists(report));
        } else {
            EXPECT_EQ(server.Reports(), 0u) << "a report was uploaded after the session's end";
            EXPECT_TRUE(QFileInfo::exists(report));
        }
        QFile::remove(report);
    }
}
