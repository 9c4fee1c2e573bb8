/*
 * Runs the program from language setup to shutdown. RunProgram loads the language file for the
 * language in the settings, and ends with a plain message when it cannot. It then has the factory
 * build the sub-presenters and the main presenter, injects the one into the other, shows the main
 * presenter and runs the event loop unless termination was requested. Teardown follows a fixed
 * order: the presenters, then the window, the splash box, the navigation-bar views and the
 * services. The close handler exits the main presenter's view and drops the sub-presenters.
 */
#include "app/UProgramStart.h"

#include "app/UTerminateRequest.h"
#include "foundation/ULanguage.h"
#include "foundation/UModalRunner.h"
#include "foundation/UParameter.h"
#include "ui/FSplashScreen.h"
#include "ui/UCustomNavBar.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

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

} // namespace

void TProgramPresenters::CloseHandler(IPresenterMain* Sender) {
    // Closes from any other sender are ignored, so another window's close cannot release the
    // sub-presenters.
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

QString LanguageFileMissingText(const QString& LanguageCode, const QString& FileName) {
    QString text = QStringLiteral("File not found");
    // Compared case-insensitively, so "DE" also picks German; any other code gets the English
    // text.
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
    // Cleared first so that a request left over from earlier does not end this run.
    ResetApplicationTerminateRequest();
    const QString code = languageCode(TFCParameter::Instance().LanguageID());
    TLanguage::Instance()->SetLanguageID(code);
    const QString languageFileName = LanguageFileName(ProgramPath, code);
    if (!loadLanguageFile(languageFileName)) {
        ShowLanguageFileMissing(TLanguage::Instance()->LanguageID(), languageFileName);
        // A missing language file still answers 0, like a normal end.
        return 0;
    }

    TFormSplashBox::SetCommandLine(QStringList{ProgramPath} + Arguments);
    RegisterCustomNavBarViews();
    {
        TProgramPresenters presenters;
        TSubPresenters subs = Factory.CreateSubPresenters();
        presenters.Settings = subs.Settings;
        presenters.NetworkSettings = subs.NetworkSettings;
        presenters.ShopSettings = subs.ShopSettings;
        presenters.BackupManager = subs.BackupManager;
        // The close event is passed at creation and set again on the created main, so either route
        // reaches CloseHandler.
        presenters.Main = Factory.CreateMainPresenter(presenters.CloseEvent());
        if (presenters.Main.Main)
            presenters.Main.Main->SetOnClose(presenters.CloseEvent());
        // Show and the event loop are each skipped if termination was requested by then, but the
        // teardown below always runs.
        if (!IsApplicationTerminateRequested() && presenters.Main.Presenter) {
            Factory.InjectSubPresenters(presenters.Main, subs);
            // From here only the main presenter keeps them alive.
            subs = {};
            presenters.Main.Presenter->Show(nullptr);
            if (!IsApplicationTerminateRequested())
                (void)App.exec();
        }
        // Cleared again for the path where injection was skipped.
        subs = {};
        Factory.ReleaseWindowPresenter();
        // The presenter's destructor runs while the window still exists: its GPX frame is a child
        // of the window's client area.
        presenters.Main = {};
    }
    // Runs only after the presenters' block has closed; the services are freed last.
    Factory.DestroyWindow();
    TFormSplashBox::FreeInstance();
    UnregisterCustomNavBarViews();
    Factory.FreeServices();
    return 0;
}
