#pragma once
#include <QString>
#include <cstdint>
#include <vector>

class QWidget;

// Window and panel routines of the program's forms; like the system routines they keep no state.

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
// The opacity (0..255) of a window that is Percent transparent: 0 % is 255, 50 % is 127, 100 % is 0.
[[nodiscard]] uint8_t TransparencyAlpha(int Percent);
bool SetWindowTransparency(QWidget* Wnd, int Percent);
