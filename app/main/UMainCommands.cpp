/*
 * Builds the addresses of the main window's web pages and help file, and runs the commands that
 * open them, the about box and the theft-protection dialog. WebPageURL and HelpFileName are plain
 * functions of their arguments; the TMainCommands methods reach the desktop opener, the dialogs
 * and the window through the presenter context. ShowPage goes through ShowURL, so page addresses
 * get the same check and the same failure message as any other address.
 */
#include "app/main/UMainCommands.h"

#include "app/core/UMainPresenterContext.h"
#include "device/controller/UCatalogController.h"
#include "foundation/UFormatText.h"
#include "foundation/UInternetInterface.h"
#include "foundation/ULanguage.h"
#include "foundation/UWaitCursor.h"
#include "foundation/UWebServices.h"
#include "foundation/widgets/UModalRunner.h"
#include "platform/DateTime.h"
#include "ui/dialogs/FInfo.h"
#include "ui/dialogs/FMessageForm.h"
#include "ui/dialogs/FTheftProtDlg.h"

#include <QFileInfo>
#include <QLocale>

QString WebPageURL(TWebPage Page, const QString& LanguageID) {
    using namespace WebServices;
    // Lower-cased once so "DE" and "de" pick the same page; only "de" (and "nl" for the tour
    // portal) get a page of their own, any other code gets the English one.
    const QString code = LanguageID.toLower();
    switch (Page) {
    case TWebPage::SoftwareManuals:
        return QLatin1String(ManualHost) + QLatin1String("/fileadmin/user_upload/Produkte/Navigation/handbuecher/") +
               (code == QLatin1String("de") ? QLatin1String("Velonix2_Handbuch.pdf")
                                            : QLatin1String("Velonix2_Manual.pdf"));
    case TWebPage::Support:
        return QLatin1String(SupportAddress);
    case TWebPage::TourPortal:
        if (code == QLatin1String("de"))
            return QLatin1String(HomePageHost) + QLatin1String("/de/meta/tourenportal.html");
        if (code == QLatin1String("nl"))
            return QLatin1String(HomePageHost) + QLatin1String("/nl/meta/tour-portal.html");
        return QLatin1String(HomePageHost) + QLatin1String("/en/meta/tour-portal.html");
    case TWebPage::MirtShop:
        return QLatin1String(ShopHost) + QLatin1String("/?campaign=") + QLatin1String(WebDomain) +
               QLatin1String("_DE/Meta_Shop");
    }
    // Reached only for a Page outside the enumerators; the empty address makes ShowURL return
    // without any message.
    return {};
}

QString HelpFileName(const QString& ProgramPath, const QString& LanguageID) {
    const QFileInfo program(ProgramPath);
    // LanguageID is appended as given, not lower-cased; completeBaseName drops only the last
    // extension: "/opt/app/navi.exe" with "de" gives "/opt/app/navide.chm".
    return program.absolutePath() + QLatin1Char('/') + program.completeBaseName() + LanguageID + QLatin1String(".chm");
}

void TMainCommands::ShowURL(const QString& URL) {
    // A cell without an address offers nothing to open.
    if (URL.trimmed().isEmpty())
        return;
    // An address that is no web address, or one no desktop opens, would make the command do
    // nothing visible: the user learns the address and why.
    const bool valid = IsValidURL(URL);
    // OpenURL is tried only for a valid address; a refused open and an invalid address both fall
    // through to the message below.
    if (valid && OpenURL(FContext.Env.Services.Internet.URLOpener, URL))
        return;
    const TNotOpenedMessage message = valid ? NotOpenedMessage(URL) : NotWebAddressMessage(URL);
    FContext.Seams().Dialogs->ShowMessage(FContext.Window(), message.Heading, message.Body.Text());
}

void TMainCommands::ShowPage(TWebPage Page) {
    ShowURL(WebPageURL(Page, TLanguage::Instance()->LanguageID()));
}

void TMainCommands::ShowAboutBox() {
    TFormInfo info(nullptr, {}, QFileInfo(FContext.Env.ProgramPath).absolutePath(),
                   FContext.Env.Services.Internet.URLOpener);
    const TCatalogController* controller = FContext.FCatalogController.get();
    // No controller and a zero stamp both leave the catalogue version unset, so the box shows
    // without a date.
    const TDateTime stamp = controller ? controller->GetCatalogTimeStamp() : 0;
    if (stamp > 0)
        info.SetCatalogVersion(
            QLocale::system().toString(DateTimeScale::toQDateTime(stamp).date(), QLocale::ShortFormat));
    RunModal(info);
}

void TMainCommands::ShowApplicationHelp() {
    const QString help = HelpFileName(FContext.Env.ProgramPath, TLanguage::Instance()->LanguageID());
    const bool present = QFileInfo(help).isFile();
    bool opened = false;
    {
        // The wait cursor lasts only for the open attempt; its scope ends before the message, so
        // the dialog does not appear under a busy cursor.
        TWaitCursor wait;
        opened = present && OpenLocalFile(FContext.Env.Services.Internet.URLOpener, help);
    }
    // The message names the file, so that the user can look for it or open it some other way.
    if (!opened)
        FContext.Seams().Dialogs->ShowMessage(
            FContext.Window(), LanguageText("String_Help_File_Missing_Heading"),
            FormatText(LanguageText(present ? "String_Help_File_Not_Opened_Text" : "String_Help_File_Missing_Text"),
                       {help}));
}

void TMainCommands::ShowTheftProtectionSettings() {
    // The dialog works directly on the state subject and runs modally on the main window.
    TFormTheftProtDlg dialog(FContext.Window(), *FContext.Env.Services.StateSubject);
    RunModal(dialog);
}
