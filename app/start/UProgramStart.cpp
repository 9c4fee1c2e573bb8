#include "app/start/UProgramStart.h"

#include "app/core/UTerminateRequest.h"
#include "foundation/ULanguage.h"
#include "foundation/UParameter.h"
#include "foundation/widgets/UModalRunner.h"
#include "platform/URegistry.h"
#include "platform/USessionEnd.h"
#include "platform/USingleInstance.h"
#include "ui/dialogs/FMessageForm.h"
#include "ui/dialogs/FSplashScreen.h"
#include "ui/navbar/UCustomNavBar.h"
#include "ui/window/FMainView.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QMessageBox>
#include <QSessionManager>
#include <functional>

namespace {

// The language code of the settings' language; the first code stands in for a value out of range.
QString languageCode(TApplicationLanguage Language) {
    const auto index = static_cast<std::size_t>(Language);
    return QString::fromLatin1(index < ApplicationLanguageCodes.size() ? ApplicationLanguageCodes.at(index)
                                                                       : ApplicationLanguageCodes.front());
}

// A file that exists but cannot be read ends the start like a missing one.
bool loadLanguageFile(const QString& FileName) {
    if (!QFileInfo(FileName).isFile())
        return false;
    try {
        return TLanguage::Instance()->Init(FileName);
    } catch (const ELanguageFileError&) {
        return false;
    }
}

// Something the start did not expect ended it: the user is told, then the run is taken down as
// after a close. The settings are not written: they may be what made the start fail.
void showStartFailure(const QString& Message) {
    qCritical().noquote() << "the start failed:" << Message;
    RefuseModalRuns(false);
    const QString text = Message.isEmpty() ? QStringLiteral("Unknown error") : Message;
    ShowMessageDialog(nullptr, LanguageText("Title_Error"), QStringLiteral("%s"), {text});
}

class TQtSessionEnd : public ISessionEnd {
public:
    explicit TQtSessionEnd(QSessionManager& Manager) : FManager(Manager) {}
    // Asked once: the session manager may grant the interaction only once per request.
    bool AllowsInteraction() override {
        if (!FAsked) {
            FAllows = FManager.allowsInteraction();
            FAsked = true;
        }
        return FAllows;
    }
    void Cancel() override { FManager.cancel(); }

private:
    QSessionManager& FManager;
    bool FAsked = false;
    bool FAllows = false;
};

// The settings as they stand, written without a word when that fails: the exit tries again and
// tells the user.
void saveSettingsNow(TFCParameter& Settings) {
    try {
        Settings.SaveRegiParameter();
    } catch (const std::exception& Error) {
        qWarning() << "the settings could not be written as the session ended:" << Error.what();
    }
}

// The commit handler of the run in progress; none outside a run.
std::function<void(ISessionEnd&)> CurrentCommit;

} // namespace

void CommitSessionData(ISessionEnd& Session) {
    if (const std::function<void(ISessionEnd&)> commit = CurrentCommit)
        commit(Session);
}

void TProgramPresenters::CloseHandler(IPresenterMain* Sender) {
    if (Sender == nullptr || Sender != Main.Main.get())
        return;
    if (Main.Presenter)
        (void)Main.Presenter->ExitView(false);
    Settings.reset();
    NetworkSettings.reset();
    ShopSettings.reset();
    BackupManager.reset();
}

TPresenterCloseEvent TProgramPresenters::CloseEvent() {
    return [this](IPresenterMain* Sender) { CloseHandler(Sender); };
}

void ShowLanguageFileMissing(const QString& LanguageCode, const QString& FileName) {
    // The path is outside text: shown as it is, never as markup.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), LanguageFileMissingText(LanguageCode, FileName),
                    QMessageBox::Ok);
    box.setObjectName(QStringLiteral("MessageLanguageFileMissing"));
    box.setTextFormat(Qt::PlainText);
    (void)RunModal(box);
}

void ShowProgramAlreadyRunning() {
    ShowMessageDialog(nullptr, LanguageText("Title_Note"), LanguageText("String_Program_Already_Running"), {});
}

QString LanguageFileMissingText(const QString& LanguageCode, const QString& FileName) {
    QString text = QStringLiteral("File not found");
    if (LanguageCode.compare(QLatin1String("de"), Qt::CaseInsensitive) == 0)
        text = QStringLiteral("Datei nicht gefunden");
    else if (LanguageCode.compare(QLatin1String("fr"), Qt::CaseInsensitive) == 0)
        text = QStringLiteral("Fichier non trouvé");
    else if (LanguageCode.compare(QLatin1String("nl"), Qt::CaseInsensitive) == 0)
        text = QStringLiteral("Bestand niet gevonden");
    return text + QStringLiteral(" (") + FileName + QStringLiteral(").");
}

int RunProgram(QApplication& App, const QString& ProgramPath, const QStringList& Arguments,
               IProgramPresenterFactory& Factory) {
    // One program per user and settings folder: whichever of two ended last would write back all its
    // settings over the other's, and two job queues would work on one device. A later start hands
    // over before it has read anything it could write back.
    TSingleInstance instance(QFileInfo(TRegistry::HiveFilePath(rkCurrentUser)).absolutePath());
    const TSingleInstance::TClaim claim = instance.Claim();
    if (claim == TSingleInstance::icForwarded) {
        qInfo() << "the program already runs on these settings and was asked to come to the front";
        return 0;
    }
    ResetApplicationTerminateRequest();
    const QString code = languageCode(Factory.ProgramSettings().LanguageID());
    TLanguage::Instance()->SetLanguageID(code);
    const QString languageFileName = LanguageFileName(ProgramPath, code);
    if (!loadLanguageFile(languageFileName)) {
        ShowLanguageFileMissing(TLanguage::Instance()->LanguageID(), languageFileName);
        return 0;
    }
    if (claim == TSingleInstance::icUnreachable) {
        // Settings read for the language only; nothing is written back.
        ShowProgramAlreadyRunning();
        return 0;
    }
    QObject::connect(&instance, &TSingleInstance::ActivationRequested, &App,
                     [&Factory] { Factory.BringWindowToFront(); });

    TFormSplashBox::SetCommandLine(QStringList{ProgramPath} + Arguments);
    RegisterCustomNavBarViews();
    RefuseModalRuns(false);
    {
        // The session's end (a signal, or the session manager's commit request where nobody can be
        // asked) ends the run as the main window's close does, also while jobs run: every loop is
        // left and every dialog that would still ask is refused, then, back here, the presenter
        // exits and saves the settings.
        TSessionEnd sessionEnd;
        TProgramPresenters presenters;
        bool sessionEnded = false;
        const auto endSession = [&sessionEnded, &presenters, &Factory] {
            if (sessionEnded)
                return;
            sessionEnded = true;
            // Written at once, as the exit will write them again: a session may end the process
            // before the loops and waits of the way out are over (a second signal ends it at once).
            if (presenters.Main.Main)
                saveSettingsNow(Factory.ProgramSettings());
            RefuseModalRuns(true);
            RequestApplicationTerminate();
        };
        QObject::connect(&sessionEnd, &TSessionEnd::SessionEnding, &App, endSession);
        // A logout takes one decision: the shown window answers when it may ask (a refusal holds the
        // logout and the run goes on), else the run ends and the logout is never held.
        CurrentCommit = [&sessionEnded, &endSession, &Factory](ISessionEnd& Session) {
            if (sessionEnded || Factory.SessionEndingAtWindow(Session))
                return;
            endSession();
        };
        const QMetaObject::Connection commitRequest =
            QObject::connect(&App, &QGuiApplication::commitDataRequest, &App, [](QSessionManager& Manager) {
                TQtSessionEnd session(Manager);
                CommitSessionData(session);
            });
        TSubPresenters subs;
        // The presenter was shown and the run ended without an exception: its exit follows, however
        // the loop ended.
        bool shown = false;
        bool failed = false;
        try {
            subs = Factory.CreateSubPresenters();
            presenters.Settings = subs.Settings;
            presenters.NetworkSettings = subs.NetworkSettings;
            presenters.ShopSettings = subs.ShopSettings;
            presenters.BackupManager = subs.BackupManager;
            presenters.Main = Factory.CreateMainPresenter(presenters.CloseEvent());
            if (presenters.Main.Main)
                presenters.Main.Main->SetOnClose(presenters.CloseEvent());
            if (!IsApplicationTerminateRequested() && presenters.Main.Presenter) {
                Factory.InjectSubPresenters(presenters.Main, subs);
                // From here only the main presenter keeps them alive.
                subs = {};
                shown = true;
                presenters.Main.Presenter->Show(nullptr);
                if (!IsApplicationTerminateRequested())
                    Factory.StartEnded();
                if (!IsApplicationTerminateRequested())
                    (void)App.exec();
            }
        } catch (const std::exception& Error) {
            failed = true;
            showStartFailure(QString::fromUtf8(Error.what()));
        } catch (...) {
            failed = true;
            showStartFailure(QString());
        }
        // After a close, the installer's start or a session's end the presenter has exited or exits
        // here; a loop ended otherwise (a plug-in's quit) exits it the same way, its jobs waited for
        // and the settings saved. After a failure its destruction still ends its jobs first.
        if (presenters.Main.Main && (sessionEnded || (shown && !failed)))
            presenters.CloseHandler(presenters.Main.Main.get());
        QObject::disconnect(commitRequest);
        CurrentCommit = nullptr;
        subs = {};
        Factory.ReleaseWindowPresenter();
        // The presenter's destructor runs while the window still exists: its GPX frame is a child
        // of the window's client area.
        presenters.Main = {};
    }
    Factory.DestroyWindow();
    TFormSplashBox::FreeInstance();
    UnregisterCustomNavBarViews();
    Factory.FreeServices();
    RefuseModalRuns(false);
    return 0;
}
