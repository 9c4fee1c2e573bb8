// The entry routine: the language file, the order in which the presenters are made, wired, shown
// and let go, and the close handler.
#include "app/core/UTerminateRequest.h"
#include "app/start/UProgramStart.h"
#include "foundation/ULanguage.h"
#include "support/FCParameterTestAccess.h"
#include "support/MockPresenters.h"
#include "support/ScriptedModalRunner.h"
#include "support/TestEnvironment.h"
#include "ui/dialogs/FBaseTextDlg.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using testing::NiceMock;

// RunProgram is handed a QApplication, so this casts the process's application object to one; it
// presumes the test binary made a QApplication and not a plain QCoreApplication.
QApplication& application() {
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

// A main presenter that records what the run does with it; it holds the injected sub-presenters
// as the real one does, so they go with it.
class TRecordingMain : public NiceMock<TMockPresenterMain>, public IPresenter {
public:
    // Only a reference to the log is kept, so the log must outlive the presenter; the factory's
    // Log does, which is why the destructor's line still lands in it.
    explicit TRecordingMain(QStringList& Log) : FLog(Log) {}
    // This entry marks where in the run the main presenter really goes; the tests expect it after
    // "release window presenter" and before "destroy window".
    ~TRecordingMain() override { FLog << "main destroyed"; }
    // OnShow chooses how the run ends once the window would have appeared: a plain quit of the
    // loop, an exception out of Show, or a terminate signal as at the session's end.
    void Show(QWidget*) override {
        FLog << "show";
        switch (OnShow) {
        case TOnShow::Quit:
            // A zero timer fires only once the event loop runs, so the run has entered its loop,
            // and the loop then ends with no window closed.
            QTimer::singleShot(0, &application(), &QCoreApplication::quit);
            break;
        case TOnShow::Throw:
            // A standard exception: its text is what the error message is expected to show.
            throw std::runtime_error("the device table is broken");
        case TOnShow::ThrowOwnType:
            // An int is no std::exception, so the run has no text to show and the test expects
            // "Unknown error" in its place.
            throw 42;
        case TOnShow::EndSession:
            // As the desktop ends the session once the loop runs; nothing closes the window.
            QTimer::singleShot(0, [] { ::raise(SIGTERM); });
            // Should the signal never end the loop, the run ends anyway and the test fails.
            QTimer::singleShot(30000, &FTimers, [this] {
                // The extra entry breaks the expected order, so a signal that did not end the loop
                // shows as a failure and not as a hang.
                FLog << "watchdog";
                QCoreApplication::quit();
            });
            break;
        }
    }
    // Force is written as a number, so a non-forced exit logs "exit view 0", the entry the runs
    // expect after "show".
    int ExitView(bool Force) override {
        FLog << QStringLiteral("exit view %1").arg(Force);
        return 0;
    }
    // Never refuses the close, so no run here is held back by a busy presenter.
    bool IsCloseOK(QString&) override { return true; }

    enum class TOnShow { Quit, Throw, ThrowOwnType, EndSession };
    TOnShow OnShow = TOnShow::Quit;
    // The injected sub-presenters; with these the only strong references, they die with the main
    // presenter, which SettingsAliveAtWindowEnd then shows.
    TSubPresenters Held;

private:
    QStringList& FLog;
    // Context of the watchdog timer: destroying the presenter drops the timer with it, so the
    // watchdog cannot fire into a presenter that is gone.
    QObject FTimers;
};

// Stands in for the sub-presenters; only their lifetime matters to the tests.
class TFakePresenter : public IPresenter {
public:
    void Show(QWidget*) override {}
    int ExitView(bool) override { return 0; }
    bool IsCloseOK(QString&) override { return true; }
};

// Writes the name of each step it is asked for into Log, in call order, so each test compares the
// whole start and take-down sequence with one list.
class TFakeFactory : public IProgramPresenterFactory {
public:
    // The settings singleton, which useLanguage has replaced with a fresh instance holding the
    // test's language.
    TFCParameter& ProgramSettings() override { return TFCParameter::Instance(); }
    // Keeps only a weak reference to the settings presenter, so watching it does not keep it
    // alive.
    TSubPresenters CreateSubPresenters() override {
        Log << "subs";
        TSubPresenters subs;
        subs.Settings = std::make_shared<TFakePresenter>();
        subs.NetworkSettings = std::make_shared<TFakePresenter>();
        subs.ShopSettings = std::make_shared<TFakePresenter>();
        subs.BackupManager = std::make_shared<TFakePresenter>();
        Settings = subs.Settings;
        return subs;
    }
    // One object serves as both faces of the main presenter. With TerminateInConstructor the
    // terminate request is raised while the presenter is being made, and the run then logs no
    // inject, show or exit view.
    TMainPresenterFaces CreateMainPresenter(TPresenterCloseEvent OnClose) override {
        Log << "main";
        auto main = std::make_shared<TRecordingMain>(Log);
        main->OnShow = OnShow;
        Main = main;
        FirstOnClose = std::move(OnClose);
        if (TerminateInConstructor)
            RequestApplicationTerminate();
        return {main, main};
    }
    // Hands the subs over only while the presenter still lives; the weak pointer fails to lock
    // once the run has let it go.
    void InjectSubPresenters(const TMainPresenterFaces&, const TSubPresenters& Subs) override {
        Log << "inject";
        if (auto main = Main.lock())
            main->Held = Subs;
    }
    void ReleaseWindowPresenter() override { Log << "release window presenter"; }
    // By the expected order the main presenter is destroyed before this step, so the settings
    // presenter is gone here unless something besides the main presenter still holds it.
    void DestroyWindow() override {
        Log << "destroy window";
        SettingsAliveAtWindowEnd = !Settings.expired();
    }
    void FreeServices() override { Log << "free services"; }

    QStringList Log;
    bool TerminateInConstructor = false;
    TRecordingMain::TOnShow OnShow = TRecordingMain::TOnShow::Quit;
    std::weak_ptr<TRecordingMain> Main;
    std::weak_ptr<IPresenter> Settings;
    TPresenterCloseEvent FirstOnClose;
    // Starts true, so a run that never reaches DestroyWindow fails the check that expects false.
    bool SettingsAliveAtWindowEnd = true;
};

class ProgramStartTest : public testing::Test {
protected:
    // The terminate request is process-wide; resetting it before and after keeps one test's
    // request out of the next.
    void SetUp() override { ResetApplicationTerminateRequest(); }
    void TearDown() override {
        ResetApplicationTerminateRequest();
        // Drops the settings singleton so the next test does not inherit this test's language.
        TFCParameterTestAccess::drop();
    }
    // The program file in the temporary folder; its language files lie beside it.
    [[nodiscard]] QString programPath(const QString& Name = QStringLiteral("trekora")) const {
        // Only the name and folder matter: the language file looked for is the name, the language
        // and ".res" beside it, as trekora.en.res by default and other.en.res for "other".
        return FFolder.file(Name);
    }
    // A fresh settings instance, so the language is set on settings no earlier test has touched.
    static void useLanguage(TApplicationLanguage Language) { TFCParameterTestAccess::fresh().SetLanguageID(Language); }

    TempFolder FFolder;
};

} // namespace

// Each language is tried twice, with its file missing and with a folder in its place; both give
// the same message in that language and no presenter is made.
TEST_F(ProgramStartTest, WithoutAReadableLanguageFileOnlyTheMessageIsShown) {
    struct TCase {
        TApplicationLanguage Language;
        const char* File;
        const char* Text;
    };
    // The file could not be read, so these texts are built in, one per language.
    const TCase cases[] = {{alDE, "trekora.de.res", "Datei nicht gefunden"},
                           {alEN, "trekora.en.res", "File not found"},
                           {alFR, "trekora.fr.res", "Fichier non trouvé"},
                           {alNL, "trekora.nl.res", "Bestand niet gevonden"}};
    for (const TCase& c : cases) {
        for (const bool unreadable : {false, true}) {
            // Labels each failure with the file and the way it cannot be read.
            const QString what = QStringLiteral("%1 %2").arg(c.File).arg(unreadable ? "unreadable" : "missing");
            const QString file = FFolder.file(QString::fromLatin1(c.File));
            // A folder in the file's place cannot be read, even by root.
            if (unreadable) {
                ASSERT_TRUE(QDir().mkpath(file));
            }
            useLanguage(c.Language);
            TScriptedModalRunner runner;
            // The message comes before any window exists, so it has no parent; its text names the
            // full path of the file looked for.
            runner.Expect(QStringLiteral("MessageLanguageFileMissing"), [&](QDialog& Dialog) {
                auto& box = static_cast<QMessageBox&>(Dialog);
                EXPECT_EQ(box.windowTitle(), "Error") << what.toStdString();
                EXPECT_EQ(box.icon(), QMessageBox::Critical) << what.toStdString();
                EXPECT_EQ(box.textFormat(), Qt::PlainText) << what.toStdString();
                EXPECT_EQ(box.text(), QString::fromUtf8(c.Text) + " (" + file + ").") << what.toStdString();
                EXPECT_EQ(box.parentWidget(), nullptr);
                // Clicking Ok ends the modal loop so RunProgram can return.
                box.button(QMessageBox::Ok)->click();
            });
            TFakeFactory factory;
            // A start that stops on the missing file still returns 0.
            EXPECT_EQ(RunProgram(application(), programPath(), {}, factory), 0) << what.toStdString();
            // An empty log means the factory was never asked for anything.
            EXPECT_TRUE(factory.Log.isEmpty()) << what.toStdString();
            if (unreadable) {
                // Removing the folder leaves the temporary folder as it was for the next cases.
                ASSERT_TRUE(QDir(file).removeRecursively());
            }
        }
    }
}

// The English file present is trekora's; a program named "other" looks for other.en.res and
// reports that one missing.
TEST_F(ProgramStartTest, ProgramOfAnotherNameLooksForItsOwnLanguageFile) {
    // A language file line: the key, a tab and the text.
    FFolder.write(QStringLiteral("trekora.en.res"), "String_Test\tfound\n");
    useLanguage(alEN);
    TScriptedModalRunner runner;
    runner.Expect(QStringLiteral("MessageLanguageFileMissing"), [&](QDialog& Dialog) {
        EXPECT_EQ(static_cast<QMessageBox&>(Dialog).text(),
                  "File not found (" + FFolder.file(QStringLiteral("other.en.res")) + ").");
        // Accepting the box ends it just as clicking Ok does.
        Dialog.accept();
    });
    TFakeFactory factory;
    EXPECT_EQ(RunProgram(application(), programPath(QStringLiteral("other")), {}, factory), 0);
    EXPECT_TRUE(factory.Log.isEmpty());
}

// The language file is read before any presenter is made; a terminate request raised while the
// main presenter is built skips inject, show and the exit, yet every take-down step still runs in
// order.
TEST_F(ProgramStartTest, TerminateRequestOfTheConstructorEndsTheRunBeforeShow) {
    FFolder.write(QStringLiteral("trekora.fr.res"), "String_Start_Test\tBonjour\n");
    useLanguage(alFR);
    TFakeFactory factory;
    factory.TerminateInConstructor = true;
    EXPECT_EQ(RunProgram(application(), programPath(), {}, factory), 0);
    // The language id read back for alFR; the text below comes from the file written above.
    EXPECT_EQ(TLanguage::Instance()->LanguageID(), "FR");
    EXPECT_EQ(TLanguage::Instance()->GetStrRes(QStringLiteral("String_Start_Test")), "Bonjour");
    const QStringList expected{"subs",           "main",           "release window presenter",
                               "main destroyed", "destroy window", "free services"};
    EXPECT_EQ(factory.Log, expected);
}

// With /NOSPLASH and the default Quit on show, this is the plain run: made, wired, shown, looped,
// then let go.
TEST_F(ProgramStartTest, RunWiresShowsLoopsAndLetsGoInOrder) {
    FFolder.write(QStringLiteral("trekora.nl.res"), "String_Start_Test\tHallo\n");
    useLanguage(alNL);
    TFakeFactory factory;
    EXPECT_EQ(RunProgram(application(), programPath(), {QStringLiteral("/NOSPLASH")}, factory), 0);
    // The loop ended without a close: the presenter is exited all the same before it goes.
    const QStringList expected{"subs",           "main",           "inject",
                               "show",           "exit view 0",    "release window presenter",
                               "main destroyed", "destroy window", "free services"};
    EXPECT_EQ(factory.Log, expected);
    // The sub-presenters lived only through the main presenter's references.
    EXPECT_FALSE(factory.SettingsAliveAtWindowEnd);
    // Nothing outside the run kept the main presenter.
    EXPECT_TRUE(factory.Main.expired());
}

// Both ways Show can throw, a std::exception and another type, end in the error message and the
// same take-down, with no "exit view" in the log.
TEST_F(ProgramStartTest, AnExceptionOutOfTheStartIsShownAndTheRunIsTakenDown) {
    // Title_Error gets a text here, so the message's headline shows the file's text.
    FFolder.write(QStringLiteral("trekora.en.res"), "Title_Error\tProblem\n");
    useLanguage(alEN);
    for (const bool ownType : {false, true}) {
        SCOPED_TRACE(ownType);
        TFakeFactory factory;
        factory.OnShow = ownType ? TRecordingMain::TOnShow::ThrowOwnType : TRecordingMain::TOnShow::Throw;
        TScriptedModalRunner runner;
        runner.Expect(QStringLiteral("MessageForm"), [&](QDialog& Dialog) {
            auto& message = static_cast<TFormTextDlg&>(Dialog);
            EXPECT_EQ(message.Headline(), "Problem");
            EXPECT_EQ(message.PlainText(), ownType ? "Unknown error" : "the device table is broken");
            // OK closes the message; the run then goes on to its take-down.
            ModalScript::Click(Dialog, QStringLiteral("cxButtonOK"));
        });
        EXPECT_EQ(RunProgram(application(), programPath(), {QStringLiteral("/NOSPLASH")}, factory), 0);
        const QStringList expected{
            "subs",           "main",           "inject",       "show", "release window presenter",
            "main destroyed", "destroy window", "free services"};
        EXPECT_EQ(factory.Log, expected);
        EXPECT_TRUE(factory.Main.expired());
    }
}

// The session's end comes as SIGTERM while the loop runs; the log then matches a plain run, the
// exit before the release, with no watchdog entry.
TEST_F(ProgramStartTest, TheSessionsEndExitsTheMainPresenterBeforeItIsLetGo) {
    FFolder.write(QStringLiteral("trekora.en.res"), "String_Start_Test\tHello\n");
    useLanguage(alEN);
    TFakeFactory factory;
    factory.OnShow = TRecordingMain::TOnShow::EndSession;
    EXPECT_EQ(RunProgram(application(), programPath(), {QStringLiteral("/NOSPLASH")}, factory), 0);
    const QStringList expected{"subs",           "main",           "inject",
                               "show",           "exit view 0",    "release window presenter",
                               "main destroyed", "destroy window", "free services"};
    EXPECT_EQ(factory.Log, expected);
    // The signal leaves the process-wide terminate request set.
    EXPECT_TRUE(IsApplicationTerminateRequested());
}

// The handler goes by identity: a different presenter, even of the same type, and null are
// ignored; only the main one is exited, once, and the settings and backup references are let go.
TEST(ProgramCloseHandler, OnlyTheMainPresenterEndsTheRun) {
    QStringList log;
    auto main = std::make_shared<TRecordingMain>(log);
    auto settings = std::make_shared<TFakePresenter>();
    auto backup = std::make_shared<TFakePresenter>();
    TProgramPresenters presenters;
    presenters.Main = {main, main};
    presenters.Settings = settings;
    presenters.BackupManager = backup;
    const TPresenterCloseEvent handler = presenters.CloseEvent();

    TRecordingMain other(log);
    handler(&other);
    handler(nullptr);
    EXPECT_FALSE(presenters.Settings.expired());
    EXPECT_FALSE(presenters.BackupManager.expired());
    EXPECT_FALSE(log.contains("exit view 0"));

    handler(main.get());
    EXPECT_EQ(log.count("exit view 0"), 1);
    // Both expire though the test's own shared pointers still hold them, so the handler drops the
    // references rather than destroying the presenters.
    EXPECT_TRUE(presenters.Settings.expired());
    EXPECT_TRUE(presenters.BackupManager.expired());
}
