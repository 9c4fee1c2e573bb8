#include "foundation/USystemRoutines.h"
#include "foundation/UFolderPicker.h"

#include "platform/UKeepAwake.h"
#include "platform/UPaths.h"
#include "platform/UShellFolders.h"
#include "platform/UUrlOpener.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <array>
#include <optional>

namespace {
constexpr int ButtonGap = 12;

// Shell folder id of each kind the callers pass (the kinds number the ids without gaps).
int shellFolderId(uint8_t kind) {
    static constexpr std::array<int, 7> Upper = {29, 30, 31, 32, 33, 34, 37};
    if (kind >= 1 && kind <= 11)
        return kind;
    if (kind >= 12 && kind <= 23)
        return kind + 4;
    if (kind >= 24 && kind <= 30)
        return Upper[kind - 24];
    return kind == 31 ? 28 : 0;
}

std::optional<QStandardPaths::StandardLocation> locationOf(int shellFolderId) {
    switch (shellFolderId) {
    case 0:  // desktop
    case 16: // desktop folder
        return QStandardPaths::DesktopLocation;
    case 2: // programs
        return QStandardPaths::ApplicationsLocation;
    case 5: // documents
        return QStandardPaths::DocumentsLocation;
    case 20: // fonts
        return QStandardPaths::FontsLocation;
    case 26: // roaming application data
        return QStandardPaths::GenericConfigLocation;
    case 28: // local application data
        return QStandardPaths::GenericDataLocation;
    case 32: // internet cache
        return QStandardPaths::GenericCacheLocation;
    default:
        return std::nullopt;
    }
}

int rowWidth(const std::vector<TPanelButton>& buttons) {
    int width = 0;
    for (const TPanelButton& button : buttons)
        width += button.Width;
    return buttons.empty() ? 0 : width + ButtonGap * static_cast<int>(buttons.size() - 1);
}

// The panel's own buttons that are not hidden, in focus-chain order.
std::vector<QPushButton*> panelButtons(QWidget* panel) {
    const QList<QPushButton*> own = panel->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    std::vector<QPushButton*> ordered;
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

QString GetGraphicsDirectory() {
    return Paths::includeTrailingDelimiter(QCoreApplication::applicationDirPath()) + "graphics/";
}

QString GetTempDirectory() {
    return SpecialFolders::privateTempDir();
}

bool GetSpecialFolderPath(uint8_t Kind, bool Create, QString& Path) {
    Path.clear();
    const auto location = locationOf(shellFolderId(Kind));
    if (!location)
        return false;
    const QString folder = QStandardPaths::writableLocation(*location);
    if (folder.isEmpty() || (Create && !QDir().mkpath(folder)))
        return false;
    Path = Paths::includeTrailingDelimiter(folder);
    return true;
}

bool GetSpecialFolderPathW(uint8_t Kind, bool Create, QString& Path) {
    return GetSpecialFolderPath(Kind, Create, Path);
}

QString GetLocalAppDataDirectory() {
    QString folder;
    return GetSpecialFolderPath(31, true, folder) ? folder + "Trekora/" : QString();
}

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
    Folder = chosen.isEmpty() ? QString() : Paths::includeTrailingDelimiter(chosen);
}

QString GetUniqueFileName(const QString& FileName) {
    const auto exists = [](const QString& path) {
        const QFileInfo info(path);
        return info.exists() || info.isSymLink();
    };
    if (!exists(FileName))
        return FileName;
    const QString name = Paths::fileNameOf(FileName);
    const qsizetype dot = name.lastIndexOf('.');
    const qsizetype stemEnd = dot < 0 ? FileName.size() : FileName.size() - (name.size() - dot);
    const QString stem = FileName.left(stemEnd);
    const QString extension = FileName.mid(stemEnd);
    for (int n = 1;; ++n) {
        const QString candidate = stem + "(" + QString::number(n) + ")" + extension;
        if (!exists(candidate))
            return candidate;
    }
}

bool GetDefaultBrowserPath(QString& Path) {
    Path = UrlOpener::defaultBrowserEntry().value_or(QString());
    return !Path.isEmpty();
}

bool OpenInDefaultBrowser(const QString& Parameters) {
    return UrlOpener::openWebAddress(Parameters);
}

void DisableStandby() {
    TKeepAwake::instance().disableStandby();
}

void EnableStandby() {
    TKeepAwake::instance().enableStandby();
}

bool GetDroppedFiles(const QMimeData* Drop, QStringList& List) {
    if (!Drop || !Drop->hasUrls())
        return false;
    bool any = false;
    for (const QUrl& url : Drop->urls()) {
        if (!url.isLocalFile())
            continue;
        List << url.toLocalFile();
        any = true;
    }
    return any;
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
