#pragma once
#include <QString>

struct TMainPresenterContext;

// The web pages the main window's commands open; the address depends on the language.
enum class TWebPage { SoftwareManuals, Support, TourPortal, MirtShop };

// The page's address for a language code (compared in lower case; an unknown one gets the English
// page).
[[nodiscard]] QString WebPageURL(TWebPage Page, const QString& LanguageID);
// The help file: the program's folder + the program file's name without extension + LanguageID as
// given + ".chm".
[[nodiscard]] QString HelpFileName(const QString& ProgramPath, const QString& LanguageID);

// The main window's commands that open something outside the catalogue views: web pages, the about
// box, the help file and the theft-protection dialog. Addresses reach the desktop only when valid;
// nothing is reported when one is not, and a message names the address when the desktop opens
// nothing.
class TMainCommands {
public:
    explicit TMainCommands(TMainPresenterContext& Context) : FContext(Context) {}

    void ShowURL(const QString& URL);
    void ShowPage(TWebPage Page);
    // The about box, modal; with the loaded catalogue's date when it has one.
    void ShowAboutBox();
    // Opens the help file of the current language; a message says so when there is none.
    void ShowApplicationHelp();
    void ShowTheftProtectionSettings();

private:
    TMainPresenterContext& FContext;
};
