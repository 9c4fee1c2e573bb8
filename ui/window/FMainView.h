#pragma once
#include "platform/UPowerEvents.h"
#include "ui/faces/UCommunicationInterfaces.h"
#include "ui/faces/UViewInterfaces.h"
#include "ui/window/UMainWindowParts.h"
#include "ui/window/UMainWindowSkin.h"

#include <QMainWindow>
#include <QPixmap>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class TFrameMenuSidebar;
class TPictureBox;

// The end of a desktop session as the window sees it (QSessionManager in the program).
class ISessionEnd {
public:
    virtual ~ISessionEnd() = default;
    // Whether the session lets the program ask the user anything now.
    [[nodiscard]] virtual bool AllowsInteraction() = 0;
    // Stops the logout.
    virtual void Cancel() = 0;
};

// What the window is made with; every field left empty takes the program's own.
struct TFormMainOptions {
    using TMakeGrids = std::function<std::unique_ptr<IMainWindowGrids>(const TMainWindowParts&)>;
    using TMakeActions = std::function<std::unique_ptr<IMainWindowActions>(const TMainWindowParts&)>;
    // The grid part and the device, actions and job-list part (CreateMainWindowGrids and
    // CreateMainWindowActions).
    TMakeGrids MakeGrids;
    TMakeActions MakeActions;
    // The machine's suspend and resume (login1's).
    std::unique_ptr<TPowerEvents> PowerEvents;
    // Ends the event loop once the window has closed (QCoreApplication::quit). The window is not the
    // last one to go: alerts, the resume message or a progress window may still be open.
    std::function<void()> EndEventLoop;
    // The folder of "RoutixSkin.skinres" and "DXLocalization.ini", ending with "/" (the program's).
    QString ProgramFolder;
    // The graphics folder, ending with "/" (GetGraphicsDirectory()).
    QString GraphicsFolder;
};

// The program's main window. It lays out the side bar, the view caption, the client area with the
// catalogue grid and the action buttons, and the two side areas; applies the skin and the
// localizer; and asks the presenter before it closes. The catalogue grids and the device panel,
// commands and job list are collaborators made during creation; the window hands them the view
// operations that are theirs.
class TFormMain : public QMainWindow,
                  public IView,
                  public IViewMain,
                  public IViewDevice,
                  public IViewActions,
                  public IViewGpxManager,
                  public IViewProgress,
                  public IExecuteAction {
public:
    explicit TFormMain(TFormMainOptions Options = {});
    ~TFormMain() override;

    // IView
    QWidget* GetClientArea() override;
    void Show(QWidget* Parent) override;

    // IViewMain
    void SetPresenter(std::shared_ptr<IPresenterMain> Presenter) override;
    void DisplaySettings() override;
    void DisplayNetworkSettings() override;
    void DisplayShopSettings() override;
    void DisplayInstalledMaps() override;
    void DisplayAvailableMaps() override;
    void DisplayAdditionalMaps() override;
    void DisplayPOIs() override;
    void DisplaySoftware() override;
    void DisplayTours() override;
    void DisplayAnnouncers() override;
    void DisplayGPXManager() override;
    void HideCatalogItems() override;
    void ShowCatalogItems() override;
    void PopulateInstalledMaps(const QList<TDOCatalogItem>& Data) override;
    void PopulateAvailableMaps(const QList<TDOCatalogItem>& Data) override;
    void PopulateAdditionalMaps(const QList<TDOCatalogItem>& Data) override;
    void PopulatePOIs(const QList<TDOCatalogItem>& Data) override;
    void PopulateSoftware(const QList<TDOCatalogItem>& Data) override;
    void PopulateTours(const QList<TDOCatalogItem>& Data) override;
    void PopulateAnnouncers(const QList<TDOCatalogItem>& Data) override;
    void PopulatePlugins(const QList<TDOPlugin>& Data) override;
    void RemovePlugin(const TDOPlugin& DOPlugin) override;
    void GetSelection(QStringList& Selection) override;
    void UnselectItems(const QStringList& Selection) override;
    void AllowInstallation(bool Allow, const QString& WarningMessage) override;
    void AllowRemoveInstalledItems(bool Allow, const QString& WarningMessage) override;
    void AllowMoveInstalledItems(bool Allow, const QString& WarningMessage) override;
    void UpdateItemAvailability(const TDOCatalogItem& DOCatalogItem) override;
    void ShowAlert(const QString& Caption, const QString& Text, bool IsWarning, bool IsError,
                   bool IsConfirmationNeeded) override;
    void ShowProductNews(QIODevice* HtmlSteam, const QString& BaseURL) override;
    void ShowProductAccessories(QIODevice* HtmlSteam, const QString& BaseURL) override;
    void ShowCurrentActions() override;
    void EnablePOIDescription(bool Enabled) override;
    void EnableCompatibilityDisplay(bool Enabled) override;
    void LoadBackgroundImage(const QString& ImagePath) override;

    // IViewDevice
    void SetProductName(const QString& ProductName) override;
    void SetDeviceImage(const QPixmap& DeviceImage) override;
    void EnableDeviceDiskUsageStatus() override;
    void DisableDeviceDiskUsageStatus() override;
    void SetDeviceSpaceUsage(double PercentFull) override;
    void SetDeviceInfoFreeSpace(const QString& FreeOnDevice) override;
    void EnableSDCardDiskUsageStatus() override;
    void DisableSDCardDiskUsageStatus() override;
    void ShowSDCardStatus() override;
    void HideSDCardStatus() override;
    void SetSDCardSpaceUsage(double PercentFull) override;
    void SetSDCardInfoFreeSpace(const QString& FreeOnSDCard) override;
    void SetSDCardCaption(const QString& Caption) override;

    // IViewActions
    void AllowInstallationToFlash(bool Allow) override;
    void AllowInstallationToSDCard(bool Allow) override;
    void AllowMoveFromSDCardToFlash(bool Allow) override;
    void AllowMoveFromFlashToSDCard(bool Allow) override;
    void AllowDeleteFromFlash(bool Allow) override;
    void AllowDeleteFromSDCard(bool Allow) override;
    void AllowDeleteFromPC(bool Allow) override;
    void AllowPreviewInstallationToFlash(bool Allow) override;
    void AllowPreviewInstallationToSDCard(bool Allow) override;
    void AllowPreviewDeleteFromFlash(bool Allow) override;
    void AllowPreviewDeleteFromSDCard(bool Allow) override;
    void AllowTheftProtection(bool Allow) override;
    void AllowNewestMap(bool Allow) override;
    void AllowHelp(bool Allow) override;
    void AllowBackupManager(bool Allow) override;
    void AllowTrainingManager(bool Allow) override;

    // IViewGpxManager
    void AllowGPXManager(bool Allow) override;
    void AllowGpxFileImport(bool Allow) override;
    void AllowGpxFileBackup(bool Allow) override;
    void AllowGpxFileEdit(bool Allow) override;
    void AllowGpxFileShowFolder(bool Allow) override;

    // IViewProgress
    void CreateProgress(std::unique_ptr<TDOJobProgress> DOJobProgress) override;
    void UpdateProgress(TDOJobProgress* DOJobProgress) override;
    void RemoveProgress(TDOJobProgress* DOJobProgress) override;

    // IExecuteAction
    void RequestSoftwareView() override;
    void RequestInstalledMapsView() override;
    void RequestAvailableMapsView() override;
    void RequestAdditionalMapsView() override;
    void RequestPOIView() override;
    void RequestTourView() override;
    void RequestAnnouncerView() override;
    void RequestGpxManagerView() override;
    void RequestTrainingManagerView() override;
    void RequestTourPortal() override;
    void RequestGeneralSettingsView() override;
    void RequestNetworkSettingsView() override;
    void RequestShopSettingsView() override;

    // The close query at the end of a desktop session, as the program hands it on: with interaction
    // allowed the presenter is asked as a close asks it; a refusal (its busy message says why) holds
    // the logout and the program runs on, an agreement closes the window. Answers whether the
    // window decided: false without interaction (no dialog may open) or once the window has closed,
    // when it is for the program to end its work.
    bool SessionEnding(ISessionEnd& Session);

    [[nodiscard]] bool SkinLoaded() const { return FSkinLoaded; }
    [[nodiscard]] int LocalizerLocale() const { return FLocalizer.Locale(); }
    [[nodiscard]] QString LocalizerText(const QString& Id, const QString& English) const;
    [[nodiscard]] QString NewsImageBaseURL() const { return FNewsImageBaseURL; }
    [[nodiscard]] QString AccessoriesImageBaseURL() const { return FAccesoriesImageBaseURL; }
    [[nodiscard]] IMainWindowGrids* Grids() const { return FGrids.get(); }
    [[nodiscard]] IMainWindowActions* Actions() const { return FActions.get(); }

    QWidget* PanelForm = nullptr;
    TPictureBox* ImageBackground = nullptr;
    TPictureBox* ImageBannerTop = nullptr;
    TPictureBox* cxImageSearchBackground = nullptr;
    QLineEdit* cxTextEditSearch = nullptr;
    QWidget* PanelClient = nullptr;
    QWidget* PanelTop = nullptr;
    QLabel* cxLabelGridCaption = nullptr;
    TPictureBox* ImageLineTop = nullptr;
    QWidget* PanelClientArea = nullptr;
    QWidget* PanelActions = nullptr;
    QWidget* PanelActionsText = nullptr;
    QLabel* cxLabelActions = nullptr;
    TPictureBox* ImageLine = nullptr;
    QPushButton* cxButtonInstall = nullptr;
    QPushButton* cxButtonDelete = nullptr;
    QPushButton* cxButtonMove = nullptr;
    QWidget* PanelRight = nullptr;
    // Hidden: they only hold whether a side area is open, and its hint.
    QWidget* cxSplitterLeft = nullptr;
    QWidget* cxSplitterRight = nullptr;
    QAction* acQuit = nullptr;
    QAction* acShowAllSidebars = nullptr;
    QAction* acShowLeftSidebar = nullptr;
    QAction* acHideAllSidebars = nullptr;
    TFrameMenuSidebar* FSidebarMenuFrame = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void CreateComponents();
    void CreateActions();
    void FormCreate();
    void ApplySkin();
    void LoadLocalizer();
    void LayoutDeviceGroup();
    void FormShow();
    void FormResize();
    void LayoutForm();
    void PlacePanelActions();
    void CenterActionButtons();
    void SetSideAreas(bool Left, bool Right);
    void SplitterOpened(QWidget* Splitter, bool Open);
    [[nodiscard]] bool QueryClose();
    void FormClose();
    void PowerSuspend();
    void PowerResume();
    [[nodiscard]] TMainWindowParts Parts();

    TFormMainOptions FOptions;
    std::shared_ptr<IPresenterMain> FPresenter;
    QString FNewsImageBaseURL;
    QString FAccesoriesImageBaseURL;
    TImageList FImageListLocation;
    TImageList FImageListGlyphs;
    TImageList FImageListAlertMessage;
    TMainLocalizer FLocalizer;
    std::unique_ptr<IMainWindowGrids> FGrids;
    std::unique_ptr<IMainWindowActions> FActions;
    std::unique_ptr<TPowerEvents> FPowerEvents;
    bool FSkinLoaded = false;
    bool FCloseAgreed = false;
    bool FClosed = false;
    bool FCreated = false;
};
