#pragma once
#include "ui/faces/UPresenterInterfaces.h"

#include <QString>
#include <QStringList>
#include <memory>

class ISessionEnd;
class QApplication;
class TFCParameter;

// The four sub-presenters of a run, each as IPresenter and as its own interface.
struct TSubPresenters {
    std::shared_ptr<IPresenter> Settings;
    std::shared_ptr<IPresenterSettings> SettingsPresenter;
    std::shared_ptr<IPresenter> NetworkSettings;
    std::shared_ptr<IPresenterNetworkSettings> NetworkSettingsPresenter;
    std::shared_ptr<IPresenter> ShopSettings;
    std::shared_ptr<IPresenterShopSettings> ShopSettingsPresenter;
    std::shared_ptr<IPresenter> BackupManager;
    std::shared_ptr<IPresenterBackupManager> BackupManagerPresenter;
};

// The main presenter's two faces (one object).
struct TMainPresenterFaces {
    std::shared_ptr<IPresenterMain> Main;
    std::shared_ptr<IPresenter> Presenter;
};

// Makes the presenters of a run and the services they need: the program's own, or fakes in tests.
class IProgramPresenterFactory {
public:
    virtual ~IProgramPresenterFactory() = default;
    // The settings object of the run, asked for once the run holds its settings folder (the
    // language is read from it first).
    virtual TFCParameter& ProgramSettings() = 0;
    // In this order: settings, network settings, shop settings, backup manager.
    virtual TSubPresenters CreateSubPresenters() = 0;
    // Runs the first half of the start sequence, which may set the terminate request.
    virtual TMainPresenterFaces CreateMainPresenter(TPresenterCloseEvent OnClose) = 0;
    // Hands the sub-presenters to the main presenter, which then holds the counted references.
    virtual void InjectSubPresenters(const TMainPresenterFaces& Main, const TSubPresenters& Subs) = 0;
    // The main presenter's start sequence has ended and the run's loop is about to take the user's
    // commands: what an earlier run left unfinished is told of (and put right) now, before any.
    virtual void StartEnded() {}
    // The main window (when there is one) lets go of its counted presenter reference; called before
    // the main presenter is dropped, so the presenter's destructor still finds the window.
    virtual void ReleaseWindowPresenter() {}
    // A later start of the program asked this one to come to the front: the main window (and the
    // dialog it may be showing) is raised, when there is one.
    virtual void BringWindowToFront() {}
    // The session manager asks the program to end (a logout): the shown main window answers as its
    // close does (ui/window SessionEnding). False when there is no shown window, or it may not ask.
    virtual bool SessionEndingAtWindow(ISessionEnd&) { return false; }
    // After the presenters are gone.
    virtual void DestroyWindow() {}
    // Last: the services the factory made (the state subject, then the drive list).
    virtual void FreeServices() {}
};

// The entry routine's uncounted references to the presenters of a run and its close handler.
class TProgramPresenters {
public:
    std::weak_ptr<IPresenter> Settings;
    std::weak_ptr<IPresenter> NetworkSettings;
    std::weak_ptr<IPresenter> ShopSettings;
    std::weak_ptr<IPresenter> BackupManager;
    TMainPresenterFaces Main;

    // The main presenter's close handler: for the main presenter itself, ExitView(false) (its
    // result is not looked at) and the four references cleared; any other sender changes nothing.
    void CloseHandler(IPresenterMain* Sender);
    // The close handler as the main presenter's event; it reaches this object, which must outlive
    // the presenter's use of it.
    [[nodiscard]] TPresenterCloseEvent CloseEvent();
};

// The message box "Error" of a missing or unreadable language file, through the modal runner.
void ShowLanguageFileMissing(const QString& LanguageCode, const QString& FileName);
// The note of a start that finds the program running on the same settings but cannot reach it,
// in the language loaded, through the modal runner.
void ShowProgramAlreadyRunning();
// The language text of a missing or unreadable language file, by the language table's code.
[[nodiscard]] QString LanguageFileMissingText(const QString& LanguageCode, const QString& FileName);

// The session manager's request to commit (a logout) as the running program takes it; the
// application's commitDataRequest comes here. One decision: when the main window is shown and the
// session lets the program ask, the window answers as its close does (a refusal holds the logout, its
// busy message says why, and the program runs on); otherwise the run ends as at a session's end and
// the logout is never held. Outside a run nothing happens. User-interface thread only.
void CommitSessionData(ISessionEnd& Session);

// Loads the user's language and runs the program: Arguments are those after the program's name.
// Answers the process's exit code. Without a readable language file it shows the error and
// returns 0 before anything else is made. While the program runs on the same settings folder it asks
// that one to come to the front (or, where that one cannot be reached, says that the program is
// already running) and returns 0 likewise.
int RunProgram(QApplication& App, const QString& ProgramPath, const QStringList& Arguments,
               IProgramPresenterFactory& Factory);
