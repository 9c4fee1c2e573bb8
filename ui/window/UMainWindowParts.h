#pragma once
#include "ui/faces/UCommunicationInterfaces.h"
#include "ui/faces/UViewInterfaces.h"

#include <QFont>
#include <QPixmap>
#include <QString>
#include <functional>
#include <memory>

class IPresenterMain;
class QLabel;
class QMainWindow;
class QPushButton;
class QWidget;
class TFrameMenuSidebar;

// The main window is split by concern: the window itself (creation, skin, layout, closing), its
// catalogue grids, and its device panel, commands, job list and alerts. The two collaborators are
// made by the factories below during the window's creation and reached only through these faces;
// a factory that gives nothing leaves its part of the window empty.

// One image list: picture Index is the file FileNamePattern with "%1" replaced by the index, in
// the graphics folder. A missing or unreadable file gives an empty picture.
class TImageList {
public:
    TImageList(QString GraphicsFolder, QString FileNamePattern);
    [[nodiscard]] QPixmap Picture(int Index) const;
    [[nodiscard]] QString FileName(int Index) const;

private:
    QString FFolder;
    QString FPattern;
};

// The window's own font (Arial, 11 pixels). Fonts are always set in code through SetMainFont, never
// by a style sheet: once a sheet is set, Qt no longer hands the window's font to widgets created
// later, so each one gets it here.
[[nodiscard]] QFont MainWindowFont();
void SetMainFont(QWidget* Widget, const QFont& Font = MainWindowFont());

// What the window hands its collaborators. Every pointer stays the window's and lives as long as
// the collaborator does.
struct TMainWindowParts {
    // Owner of captions, actions, menus and shortcuts; parent of dialogs.
    QMainWindow* Form = nullptr;
    TFrameMenuSidebar* Sidebar = nullptr;
    QWidget* PanelClientArea = nullptr;
    QWidget* PanelActions = nullptr;
    QLabel* cxLabelGridCaption = nullptr;
    QPushButton* cxButtonInstall = nullptr;
    QPushButton* cxButtonDelete = nullptr;
    QPushButton* cxButtonMove = nullptr;
    // "location_%1.png" (24 x 24), "glyph_%1.png" and "alert_%1.png" (48 x 48).
    const TImageList* cxImageListLocation = nullptr;
    const TImageList* cxImageListGlyphs = nullptr;
    const TImageList* cxImageListAlertMessage = nullptr;
    // The localizer's text of one of our controls' own strings for the current locale, or English
    // when the localizer has none.
    std::function<QString(const QString& Id, const QString& English)> LocalizerText;
    // The presenter set by SetPresenter; null before.
    std::function<std::shared_ptr<IPresenterMain>()> Presenter;
};

// The catalogue grids. Made at creation step 4 (the grid inside PanelClientArea, row heights at
// least the location-mark height + 2); the window forwards the listed view operations.
class IMainWindowGrids {
public:
    virtual ~IMainWindowGrids() = default;
    // Creation step 13: the column header hints from the language table.
    virtual void SetHeaderHints() = 0;
    [[nodiscard]] virtual bool HasActiveLevel() const = 0;
    // Fits the grid to its content and places PanelActions below it (resizing the window).
    virtual void FitToContent() = 0;
    // cxGridCatalogItems, or null.
    [[nodiscard]] virtual QWidget* Grid() const = 0;

    virtual void DisplaySettings() = 0;
    virtual void DisplayNetworkSettings() = 0;
    virtual void DisplayShopSettings() = 0;
    virtual void DisplayInstalledMaps() = 0;
    virtual void DisplayAvailableMaps() = 0;
    virtual void DisplayAdditionalMaps() = 0;
    virtual void DisplayPOIs() = 0;
    virtual void DisplaySoftware() = 0;
    virtual void DisplayTours() = 0;
    virtual void DisplayAnnouncers() = 0;
    virtual void DisplayGPXManager() = 0;
    virtual void HideCatalogItems() = 0;
    virtual void ShowCatalogItems() = 0;
    virtual void PopulateInstalledMaps(const QList<TDOCatalogItem>& Data) = 0;
    virtual void PopulateAvailableMaps(const QList<TDOCatalogItem>& Data) = 0;
    virtual void PopulateAdditionalMaps(const QList<TDOCatalogItem>& Data) = 0;
    virtual void PopulatePOIs(const QList<TDOCatalogItem>& Data) = 0;
    virtual void PopulateSoftware(const QList<TDOCatalogItem>& Data) = 0;
    virtual void PopulateTours(const QList<TDOCatalogItem>& Data) = 0;
    virtual void PopulateAnnouncers(const QList<TDOCatalogItem>& Data) = 0;
    virtual void GetSelection(QStringList& Selection) = 0;
    virtual void UnselectItems(const QStringList& Selection) = 0;
    virtual void UpdateItemAvailability(const TDOCatalogItem& DOCatalogItem) = 0;
    virtual void EnablePOIDescription(bool Enabled) = 0;
    virtual void EnableCompatibilityDisplay(bool Enabled) = 0;
};

// The device panel, actions, menus, job list and alerts. Made at creation step 5 (actions, menu
// bar, action buttons' commands), before the window calls AllowTrainingManager(false) on it; the
// window forwards its device, actions, GPX-manager, progress and execute faces whole, and the
// listed view operations.
class IMainWindowActions : public IViewDevice,
                           public IViewActions,
                           public IViewGpxManager,
                           public IViewProgress,
                           public IExecuteAction {
public:
    // Creation step 9.
    virtual void CreateJobList() = 0;
    // FormShow and FormResize: sizes the current-actions area for the entries present.
    virtual void ResizeJobArea() = 0;
    // FormClose: the job list is freed; later job-list calls do nothing.
    virtual void ReleaseJobList() = 0;

    virtual void PopulatePlugins(const QList<TDOPlugin>& Data) = 0;
    virtual void RemovePlugin(const TDOPlugin& DOPlugin) = 0;
    virtual void AllowInstallation(bool Allow, const QString& WarningMessage) = 0;
    virtual void AllowRemoveInstalledItems(bool Allow, const QString& WarningMessage) = 0;
    virtual void AllowMoveInstalledItems(bool Allow, const QString& WarningMessage) = 0;
    virtual void ShowAlert(const QString& Caption, const QString& Text, bool IsWarning, bool IsError,
                           bool IsConfirmationNeeded) = 0;
    virtual void ShowCurrentActions() = 0;
};

// Defined in the collaborators' own files.
[[nodiscard]] std::unique_ptr<IMainWindowGrids> CreateMainWindowGrids(const TMainWindowParts& Parts);
[[nodiscard]] std::unique_ptr<IMainWindowActions> CreateMainWindowActions(const TMainWindowParts& Parts);
