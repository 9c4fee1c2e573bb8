#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class QMimeData;
class QWidget;

// Program, system and shell routines. They keep no state of their own; folder answers end with "/".

// The program's "graphics/" folder next to the executable.
[[nodiscard]] QString GetGraphicsDirectory();
// The program's private temporary folder (see SpecialFolders::privateTempDir); empty when none can be made.
[[nodiscard]] QString GetTempDirectory();
// The folder of a special-folder kind (5 documents, 31 local application data; the other kinds map
// to the nearest desktop folder or to none), created when Create; false and empty when there is none.
bool GetSpecialFolderPath(uint8_t Kind, bool Create, QString& Path);
bool GetSpecialFolderPathW(uint8_t Kind, bool Create, QString& Path);
// Local application data + "Trekora/"; empty when the local application data folder is unknown.
[[nodiscard]] QString GetLocalAppDataDirectory();
// The program's operating-system checks: every system it runs on here is new enough.
[[nodiscard]] constexpr bool IsWindowsXPOrLater() {
    return true;
}
[[nodiscard]] constexpr bool IsWindowsVistaOrLater() {
    return true;
}

// A button of a dialog's status panel as the layout sees it.
struct TPanelButton {
    int Width = 0;
    int TabOrder = 0;
};
// Left edges of a row of buttons 12 pixels apart, in the order given: centred in the client width,
// or right-aligned with a 12-pixel margin.
[[nodiscard]] std::vector<int> CenteredButtonLefts(int ClientWidth, const std::vector<TPanelButton>& Buttons);
[[nodiscard]] std::vector<int> RightAlignedButtonLefts(int ClientWidth, const std::vector<TPanelButton>& Buttons);
// Apply those layouts to the panel's own push buttons that are not hidden; their tab order is their
// place in the focus chain among those buttons. Nothing happens for a null panel.
void CenterPanelButtons(QWidget* Panel);
void AlignPanelButtonsRight(QWidget* Panel);

// Lets the user pick a folder, starting at StartFolder; Folder ends with "/" or is empty on cancel.
void BrowseForFolder(const QString& Title, const QString& StartFolder, QString& Folder);
// FileName when nothing of that name exists, else "name(n).ext" with the first free n from 1.
[[nodiscard]] QString GetUniqueFileName(const QString& FileName);
// The desktop entry of the default web browser; false when none is configured.
bool GetDefaultBrowserPath(QString& Path);
// Opens an http/https (or "www.") address in the default browser.
bool OpenInDefaultBrowser(const QString& Parameters);
// Keep the machine and display awake while long device work runs, and let them sleep again.
void DisableStandby();
void EnableStandby();
// Appends the local paths of the files (and folders) of a drop; true when it held any.
bool GetDroppedFiles(const QMimeData* Drop, QStringList& List);
// The opacity (0..255) of a window that is Percent transparent: 0 % is 255, 50 % is 127, 100 % is 0.
[[nodiscard]] uint8_t TransparencyAlpha(int Percent);
bool SetWindowTransparency(QWidget* Wnd, int Percent);
