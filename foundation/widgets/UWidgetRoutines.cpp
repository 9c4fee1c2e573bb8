/*
 * Moves a panel's visible push buttons into one row, 12 pixels apart, either centred or
 * right-aligned in the contents rectangle, in focus-chain order. It also wraps the folder picker
 * for a plain folder choice and turns a transparency percentage into window opacity.
 */
#include "foundation/widgets/UWidgetRoutines.h"
#include "foundation/widgets/UFolderPicker.h"

#include "platform/UPaths.h"

#include <QPushButton>
#include <QWidget>
#include <algorithm>

namespace {
constexpr int ButtonGap = 12;

int rowWidth(const std::vector<TPanelButton>& buttons) {
    int width = 0;
    for (const TPanelButton& button : buttons)
        width += button.Width;
    // Example: widths 75, 75 and 100 give 250 plus two gaps, 274; an empty row is 0.
    return buttons.empty() ? 0 : width + ButtonGap * static_cast<int>(buttons.size() - 1);
}

// The panel's own buttons that are not hidden, in focus-chain order.
std::vector<QPushButton*> panelButtons(QWidget* panel) {
    const QList<QPushButton*> own = panel->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    std::vector<QPushButton*> ordered;
    // The walk stops back at the panel or once every own button is collected; with any hidden
    // button, the early stop never triggers.
    for (QWidget* w = panel->nextInFocusChain(); w && w != panel; w = w->nextInFocusChain()) {
        auto* button = qobject_cast<QPushButton*>(w);
        if (button && own.contains(button) && !button->isHidden() &&
            std::find(ordered.begin(), ordered.end(), button) == ordered.end())
            ordered.push_back(button);
        if (ordered.size() == static_cast<std::size_t>(own.size()))
            break;
    }
    return ordered;
}

void placeButtons(QWidget* panel, std::vector<int> (*layout)(int, const std::vector<TPanelButton>&)) {
    if (!panel)
        return;
    const std::vector<QPushButton*> buttons = panelButtons(panel);
    std::vector<TPanelButton> row;
    for (std::size_t i = 0; i < buttons.size(); ++i)
        row.push_back({buttons[i]->width(), static_cast<int>(i)});
    const QRect client = panel->contentsRect();
    const std::vector<int> lefts = layout(client.width(), row);
    for (std::size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->move(client.left() + lefts[i], buttons[i]->y());
}
} // namespace

std::vector<int> CenteredButtonLefts(int ClientWidth, const std::vector<TPanelButton>& Buttons) {
    const int start = ClientWidth / 2 - rowWidth(Buttons) / 2;
    std::vector<int> lefts;
    for (const TPanelButton& button : Buttons)
        lefts.push_back(start + button.TabOrder * (button.Width + ButtonGap));
    return lefts;
}

std::vector<int> RightAlignedButtonLefts(int ClientWidth, const std::vector<TPanelButton>& Buttons) {
    const int width = rowWidth(Buttons) + ButtonGap;
    std::vector<int> lefts;
    for (const TPanelButton& button : Buttons)
        lefts.push_back(ClientWidth + button.TabOrder * (button.Width + ButtonGap) - width);
    return lefts;
}

void CenterPanelButtons(QWidget* Panel) {
    placeButtons(Panel, &CenteredButtonLefts);
}

void AlignPanelButtonsRight(QWidget* Panel) {
    placeButtons(Panel, &RightAlignedButtonLefts);
}

void BrowseForFolder(const QString& Title, const QString& StartFolder, QString& Folder) {
    TFolderPickerRequest request;
    request.ObjectName = QStringLiteral("BrowseForFolder");
    request.Title = Title;
    request.StartFolder = StartFolder;
    request.Root = QStringLiteral("/"); // the computer, its volumes in the side list
    request.Places = DrivePlaces();
    request.StatusText = true;
    request.NewFolder = true;
    request.Centred = false;
    const QString chosen = PickFolder(request);
    // A cancelled picker leaves Folder empty; a chosen folder gets a trailing delimiter.
    Folder = chosen.isEmpty() ? QString() : Paths::includeTrailingDelimiter(chosen);
}

uint8_t TransparencyAlpha(int Percent) {
    // (100 - Percent) * 2.55 truncated, in exact arithmetic so that 0 % is a full 255.
    const int alpha = (100 - std::clamp(Percent, 0, 100)) * 255 / 100;
    return static_cast<uint8_t>(alpha);
}

bool SetWindowTransparency(QWidget* Wnd, int Percent) {
    if (!Wnd)
        return false;
    Wnd->setWindowOpacity(TransparencyAlpha(Percent) / 255.0);
    return true;
}
