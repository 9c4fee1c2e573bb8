#pragma once
#include "ui/navbar/UNavBar.h"

#include <QWidget>

class IExecuteAction;
class QFrame;
class QLabel;
class QProgressBar;
class TPictureBox;
class TScrollBox;

// The side bar along the main window's left edge: the menu of content views, the connected
// device's panel and the list of current jobs, stacked from the top. Every menu click becomes one
// request through the main window's IExecuteAction face; the window fills the device panel and the
// job list through the components below. The frame keeps the menu and device bars as high as their
// groups and gives the job list the rest of its height.
class TFrameMenuSidebar : public QWidget {
    Q_OBJECT
public:
    explicit TFrameMenuSidebar(QWidget* Parent = nullptr);

    // MainViewActions stays the caller's; it must outlive the frame's use of it.
    void InitFrame(IExecuteAction* MainViewActions);
    // The menu and device bars become as high as their groups (the menu at least 121 pixels).
    void ResizeControls();
    // Sizes the job list for that many entries of that height, within the room the frame has left;
    // LabelNoActions shows exactly when there are none.
    void ResizeCurrentActionsPanel(int NumberOfActions, int HeightOfAction);
    // The display operations' one call: Group (when not null) becomes the menu's active group and
    // Link (when the group links it) its selected link; every other group collapses, the active one
    // expands when it has links, and the bars are resized. No request is made.
    void ActivateMenuGroup(TNavBarGroup* Group, TNavBarItem* Link);
    // The background handler of all three bars: the device and job bars paint nothing of their own,
    // so the frame shows through; the menu bar paints its own (false).
    bool dxNavBarOnCustomDrawBackground(const TNavBar* Bar, QPainter& Painter, const QRect& Rect) const;

    QFrame* PanelMenuTop = nullptr;
    TPictureBox* ImageMenuTop = nullptr;
    TNavBar* dxNavBarMenu = nullptr;
    TNavBarGroup* dxNavBarMenuGroupSoftware = nullptr;
    TNavBarGroup* dxNavBarMenuGroupMaps = nullptr;
    TNavBarGroup* dxNavBarMenuGroupPOIs = nullptr;
    TNavBarGroup* dxNavBarMenuGroupTours = nullptr;
    TNavBarGroup* dxNavBarMenuGroupGpxManager = nullptr;
    TNavBarGroup* dxNavBarMenuGroupSettings = nullptr;
    TNavBarItem* dxNavBarMenuItemMapsInstalled = nullptr;
    TNavBarItem* dxNavBarMenuItemMapsAdditional = nullptr;
    // Clickable, but no group links it.
    TNavBarItem* dxNavBarMenuItemMapsAvailable = nullptr;
    TNavBarItem* dxNavBarMenuItemSettingsStandard = nullptr;
    TNavBarItem* dxNavBarMenuItemSettingsNetwork = nullptr;
    // The items area of the maps and settings groups.
    TNavBarStyle dxNavBarMenuStyleGroupActive;
    QFrame* PanelMenuBottom = nullptr;
    TPictureBox* ImageMenuBottom = nullptr;

    TNavBar* dxNavBarDevice = nullptr;
    TNavBarGroup* dxNavBarDeviceGroup = nullptr;
    QWidget* dxNavBarDeviceGroupControl = nullptr;
    TPictureBox* ImageDevice = nullptr;
    QLabel* LabelDevice = nullptr;
    QLabel* LabelFlash = nullptr;
    QProgressBar* cxProgressBarFlash = nullptr;
    QLabel* LabelSDCard = nullptr;
    QProgressBar* cxProgressBarSDCard = nullptr;

    TNavBar* dxNavBarCurrentActions = nullptr;
    TNavBarGroup* dxNavBarGroupCurrentActions = nullptr;
    QWidget* dxNavBarGroupCurrentActionsControl = nullptr;
    TScrollBox* cxScrollBoxActions = nullptr;
    QLabel* LabelNoActions = nullptr;

protected:
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    using TRequest = void (IExecuteAction::*)();
    void CreateMenu();
    void CreateDeviceGroup();
    void CreateCurrentActionsGroup();
    [[nodiscard]] TRequest GroupRequest(const TNavBarGroup* Group) const;
    [[nodiscard]] TRequest LinkRequest(const TNavBarItem* Link) const;
    void Request(TRequest Call);
    void GroupExpanded(TNavBarGroup* Group);
    // Places the parts top to bottom at their own heights.
    void LayoutParts();
    void LayoutDeviceControl();
    void LayoutCurrentActionsControl();
    [[nodiscard]] int LabelNoActionsHeight() const;

    IExecuteAction* FMainViewActions = nullptr;
};
