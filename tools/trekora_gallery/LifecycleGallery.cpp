/*
 * Renders one language's life-cycle windows into pictures. The splash screen is grabbed and saved
 * directly. Every other window is announced to Plan, as pairs of a picture name and an optional
 * preparing step, just before it is run through RunModal or a message call. An entry with an empty
 * name carries a step, such as a click, whose nested message takes the following entry.
 * RenderLifecycleWindows calls the helpers in a fixed order and returns false when the splash
 * could not be written or the theft-protection device could not be set up.
 */
#include "LifecycleGallery.h"

#include "GalleryDevice.h"
#include "app/main/UMainCommands.h"
#include "app/start/UProgramStart.h"
#include "device/drives/URemovableDrives.h"
#include "device/hardware/UHardware.h"
#include "device/hardware/UMessageHandling.h"
#include "foundation/ULanguage.h"
#include "foundation/widgets/UModalRunner.h"
#include "platform/UVolumes.h"
#include "tools/signing/UCryptoApiKey.h"
#include "tools/signing/UDeviceInfoSigner.h"
#include "ui/dialogs/FDialogFrameBox.h"
#include "ui/dialogs/FInfo.h"
#include "ui/dialogs/FMessageForm.h"
#include "ui/dialogs/FOSUpdate.h"
#include "ui/dialogs/FSplashScreen.h"
#include "ui/dialogs/FTheftProtDlg.h"
#include "ui/dialogs/frmWelcome.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

// A status line of the start-up, as the presenter writes it, per language.
QString statusLine(const QString& Code) {
    // Any code other than de, fr and nl, including en, falls through to the English line.
    if (Code == QLatin1String("de"))
        return QString::fromUtf8("Katalog wird geprüft …");
    if (Code == QLatin1String("fr"))
        return QString::fromUtf8("Vérification du catalogue…");
    if (Code == QLatin1String("nl"))
        return QString::fromUtf8("Catalogus wordt gecontroleerd…");
    return QString::fromUtf8("Checking the catalogue…");
}

bool splash(const QString& Code, const QString& Folder) {
    TFormSplashBox::SetCommandLine({QStringLiteral("trekora")});
    // The sleeper is replaced by a no-op so showing the splash does not pause, and it is reset to
    // none once the form has been freed.
    TFormSplashBox::SetSleeper([](int) {});
    TFormSplashBox* form = TFormSplashBox::SplashForm();
    form->ShowMe();
    TFormSplashBox::Information(statusLine(Code));
    // Lets the show and the status text be painted before the grab.
    QCoreApplication::processEvents();
    const QString path = Folder + "/splash_" + Code + ".png";
    const bool saved = form->grab().save(path, "PNG");
    // A failed save is only reported here; the singleton is still freed below, so the next
    // language starts with a fresh splash form.
    if (!saved)
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    TFormSplashBox::FreeInstance();
    TFormSplashBox::SetSleeper(nullptr);
    return saved;
}

void about(const QString& Picture, bool WithCatalogue, const TPlanShowings& Plan) {
    TFormInfo form;
    // The catalogue version is a fixed date in the system locale's short format, so the picture
    // follows the locale the gallery runs under.
    if (WithCatalogue)
        form.SetCatalogVersion(QLocale::system().toString(QDate(2026, 11, 28), QLocale::ShortFormat));
    // The showing is planned before RunModal, which consumes it.
    Plan({{Picture, {}}});
    RunModal(form);
}

// A desktop where no program opens anything: the licence link of the about box tells the user so
// over the box, and so does a command that opens a web address (the manual's, the longest).
void notOpened(const QString& Code, const TPlanShowings& Plan) {
    // The opener returns false for every address, so each attempt to open a link fails and the
    // form reports it.
    TFormInfo form(nullptr, {}, QStringLiteral("/opt/trekora/bin"), [](const QUrl&) { return false; });
    // The first showing saves nothing: its step clicks the licence link, and the failure message
    // this raises is the nested dialog saved as not_opened_licence_.
    Plan({{QString(), [](QDialog& Dialog) { static_cast<TFormInfo&>(Dialog).LicenseClicked(); }},
          {"not_opened_licence_" + Code, {}}});
    RunModal(form);
    // The message names the software manuals page in the current language.
    const TNotOpenedMessage message = NotOpenedMessage(WebPageURL(TWebPage::SoftwareManuals, Code));
    Plan({{"not_opened_address_" + Code, {}}});
    ShowMessageDialog(nullptr, message.Heading, message.Body);
}

void firmware(const QString& Picture, int Outcome, const TPlanShowings& Plan) {
    TFormOSUpdate form;
    // Outcome picks the state: positive shows the success text, negative the failure text, and
    // zero the running state with Close disabled.
    if (Outcome > 0)
        form.SetSuccessText();
    else if (Outcome < 0)
        form.SetFailureText();
    form.SetCloseEnabled(Outcome != 0);
    Plan({{Picture, {}}});
    RunModal(form);
}

bool theftProtection(const QString& Code, const TPlanShowings& Plan) {
    TGalleryDevice device;
    // Both the device and its plugging must succeed before the dialog can be asked whether it
    // supports the device.
    if (!device.Ok() || !device.Plug()) {
        std::fprintf(stderr, "cannot make the simulated device\n");
        return false;
    }
    TStateSubject& connected = device.Subject();
    if (!TFormTheftProtDlg::SupportsTheftProt(connected)) {
        std::fprintf(stderr, "the simulated device is not connected\n");
        return false;
    }
    {
        // Each dialog lives in its own scope, so it is destroyed before the device state changes.
        TFormTheftProtDlg dialog(nullptr, connected);
        Plan({{"theft_connected_" + Code, {}}});
        RunModal(dialog);
    }
    device.Unplug();
    // Subject is asked again after Unplug, for the state without a device.
    TStateSubject& alone = device.Subject();
    {
        TFormTheftProtDlg dialog(nullptr, alone);
        Plan({{"theft_disconnected_" + Code, {}}});
        RunModal(dialog);
    }
    return true;
}

} // namespace

bool RenderLifecycleWindows(const QString& Code, const QString& Folder, const TPlanShowings& Plan) {
    // The splash result is kept while the other windows still render, and it is joined into the
    // final result.
    bool ok = splash(Code, Folder);
    about("about_" + Code, false, Plan);
    about("about_catalog_" + Code, true, Plan);
    notOpened(Code, Plan);
    firmware("osupdate_running_" + Code, 0, Plan);
    firmware("osupdate_done_" + Code, 1, Plan);
    firmware("osupdate_failed_" + Code, -1, Plan);
    {
        TFrameWelcome frame;
        TFormFrameDialog dialog(nullptr, &frame, false, nullptr);
        Plan({{"welcome_" + Code, {}}});
        RunModal(dialog);
    }
    // The start's message when the language file is missing (shown before any table is loaded).
    Plan({{"language_missing_" + Code, {}}});
    // The file name is derived from a fixed program path, so the message shows the same path on
    // every machine.
    ShowLanguageFileMissing(Code, LanguageFileName(QStringLiteral("/opt/trekora/bin/trekora"), Code));
    // A second start on the same settings whose running program does not answer.
    Plan({{"already_running_" + Code, {}}});
    ShowProgramAlreadyRunning();
    // What the start says of a settings file it set aside or cannot write, and the exit of a failed save.
    TLanguage* language = TLanguage::Instance();
    // Each settings message is planned under Name plus Code and takes its title and body from the
    // loaded language table, with Arg as the body's single argument.
    const auto settingsMessage = [&](const QString& Name, const char* Title, const char* Key, const QString& Arg) {
        Plan({{Name + Code, {}}});
        ShowMessageDialog(nullptr, language->GetStrRes(QLatin1String(Title)), language->GetStrRes(QLatin1String(Key)),
                          {Arg});
    };
    settingsMessage("settings_damaged_", "Title_Warning", "String_Settings_Damaged",
                    QStringLiteral("/home/anna/.config/trekora/HKCU.reg.damaged-20261213-091500"));
    settingsMessage("settings_not_writable_", "Title_Warning", "String_Settings_Not_Writable",
                    QStringLiteral("/home/anna/.config/trekora"));
    settingsMessage(
        "settings_not_saved_", "Title_Error", "String_Settings_Not_Saved",
        QStringLiteral("Cannot write registry file /home/anna/.config/trekora/HKCU.reg: No space left on device"));
    // theftProtection stands first in the expression, so it always runs, even when ok is already
    // false.
    return theftProtection(Code, Plan) && ok;
}
