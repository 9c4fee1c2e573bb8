/*
 * Builds a fixed-width sidebar: three navigation bars stacked around two coloured picture panels,
 * whose clicks become calls on the IExecuteAction handed to InitFrame. The constructor creates the
 * parts top to bottom, wires each bar's clicks, expansion and background hook, then translates the
 * frame and lays it out. Heights flow one way: ResizeControls sizes the menu and device bars from
 * their groups, and ResizeCurrentActionsPanel gives the actions bar whatever room is left.
 * LayoutParts then stacks every part by its current height. Resize events on the two group
 * controls re-lay their children through eventFilter.
 */
#include "ui/navbar/frmMenuSidebar.h"
#include "foundation/ULanguage.h"
#include "foundation/widgets/UPictureBox.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "platform/WinColor.h"
#include "ui/faces/UCommunicationInterfaces.h"
#include "ui/faces/UScrollBox.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>

namespace {
// The frame's fixed width, shared by every stacked part.
constexpr int FrameWidth = 194;
constexpr int FrameMinHeight = 760;
constexpr int MenuTopMargin = 5;
constexpr int MenuTopHeight = 25;
// Lower bound for the menu bar's height in ResizeControls, and also its starting height.
constexpr int MenuMinHeight = 121;
constexpr int MenuBottomHeight = 18;
constexpr int MenuBottomMargin = 15;
// Starting height of the device control. LayoutDeviceControl's last bar ends at 124 + 12 = 136,
// inside it.
constexpr int DeviceControlHeight = 142;
// Inset of the no-actions label within the actions control. It is used both to place the label and
// to size the actions panel when the list is empty.
const QMargins LabelNoActionsMargins(6, 6, 6, 6);

template <typename T> T* named(QWidget* Parent, const char* Name) {
    // Giving the widget a parent places it in Qt's object tree, so the parent deletes it.
    auto* widget = new T(Parent);
    widget->setObjectName(QLatin1String(Name));
    return widget;
}

// Returns a panel filled with a fixed colour at the frame width and the given height. Its
// stretched picture child is handed back through Image, and LayoutParts later sizes that picture
// to cover the panel.
QFrame* colouredPanel(QWidget* Parent, const char* Name, uint32_t BBGGRR, int Height, TPictureBox*& Image,
                      const char* ImageName, const char* Picture) {
    auto* panel = named<QFrame>(Parent, Name);
    // Without auto-fill, the palette's Window colour would not be painted behind the picture.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, WinColor(BBGGRR));
    panel->setPalette(palette);
    panel->resize(FrameWidth, Height);
    Image = named<TPictureBox>(panel, ImageName);
    Image->LoadGraphic(QLatin1String(Picture));
    Image->SetStretch(true);
    return panel;
}

// The usage bars are the program's only red bars, whatever look the rest of the window has.
QProgressBar* usageBar(QWidget* Parent, const char* Name) {
    auto* bar = named<QProgressBar>(Parent, Name);
    // The range is 0..100, so callers set a percentage; the text is hidden so only the chunk
    // shows.
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid %1; background: white; }"
                                      "QProgressBar::chunk { background-color: %2; }")
                           .arg(WinColor(0x707070).name(), WinColor(0x0500DF).name()));
    return bar;
}
} // namespace

TFrameMenuSidebar::TFrameMenuSidebar(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("FrameMenuSidebar"));
    setFixedWidth(FrameWidth);
    setMinimumHeight(FrameMinHeight);
    resize(FrameWidth, FrameMinHeight);

    // Parts are created top to bottom, the order in which LayoutParts stacks them.
    PanelMenuTop = colouredPanel(this, "PanelMenuTop", 0x4F4F4F, MenuTopHeight, ImageMenuTop, "ImageMenuTop",
                                 "sidebar_menu_top.png");
    CreateMenu();
    PanelMenuBottom = colouredPanel(this, "PanelMenuBottom", 0x707070, MenuBottomHeight, ImageMenuBottom,
                                    "ImageMenuBottom", "sidebar_menu_bottom.png");
    CreateDeviceGroup();
    CreateCurrentActionsGroup();

    // Each lambda captures its own bar, so the shared background handler can tell which bar is
    // asking.
    for (TNavBar* bar : {dxNavBarMenu, dxNavBarDevice, dxNavBarCurrentActions}) {
        bar->OnCustomDrawBackground = [this, bar](QPainter& painter, const QRect& rect) {
            return dxNavBarOnCustomDrawBackground(bar, painter, rect);
        };
        // GroupRequest gives null for headers without a view, and Request ignores null. Clicks on
        // those headers therefore do nothing here.
        connect(bar, &TNavBar::GroupClicked, this, [this](TNavBarGroup* group) { Request(GroupRequest(group)); });
        connect(bar, &TNavBar::LinkClicked, this,
                [this](TNavBarGroup*, TNavBarItem* link) { Request(LinkRequest(link)); });
        // Expansion goes through GroupExpanded, which may also ask for a view; collapsing only
        // resizes.
        connect(bar, &TNavBar::GroupExpanded, this, &TFrameMenuSidebar::GroupExpanded);
        connect(bar, &TNavBar::GroupCollapsed, this, [this] { ResizeControls(); });
    }
    TranslateComponent(this);
    // Sizes the menu and device bars and stacks all the parts once every bar exists.
    ResizeControls();
}

void TFrameMenuSidebar::CreateMenu() {
    dxNavBarMenu = named<TNavBar>(this, "dxNavBarMenu");
    // One pixel between groups. Because this is not 0, the view's DefaultSpaceBetweenGroups does
    // not apply.
    dxNavBarMenu->SetSpaceBetweenGroups(1);
    dxNavBarMenu->SetShowGroupHints(true);
    dxNavBarMenuGroupSoftware = dxNavBarMenu->AddGroup(QStringLiteral("dxNavBarMenuGroupSoftware"));
    dxNavBarMenuGroupMaps = dxNavBarMenu->AddGroup(QStringLiteral("dxNavBarMenuGroupMaps"));
    dxNavBarMenuGroupPOIs = dxNavBarMenu->AddGroup(QStringLiteral("dxNavBarMenuGroupPOIs"));
    dxNavBarMenuGroupTours = dxNavBarMenu->AddGroup(QStringLiteral("dxNavBarMenuGroupTours"));
    dxNavBarMenuGroupGpxManager = dxNavBarMenu->AddGroup(QStringLiteral("dxNavBarMenuGroupGpxManager"));
    dxNavBarMenuGroupSettings = dxNavBarMenu->AddGroup(QStringLiteral("dxNavBarMenuGroupSettings"));
    dxNavBarMenuItemMapsInstalled = dxNavBarMenu->AddItem(QStringLiteral("dxNavBarMenuItemMapsInstalled"));
    dxNavBarMenuItemMapsAdditional = dxNavBarMenu->AddItem(QStringLiteral("dxNavBarMenuItemMapsAdditional"));
    dxNavBarMenuItemMapsAvailable = dxNavBarMenu->AddItem(QStringLiteral("dxNavBarMenuItemMapsAvailable"));
    dxNavBarMenuItemSettingsStandard = dxNavBarMenu->AddItem(QStringLiteral("dxNavBarMenuItemSettingsStandard"));
    dxNavBarMenuItemSettingsNetwork = dxNavBarMenu->AddItem(QStringLiteral("dxNavBarMenuItemSettingsNetwork"));

    // A light shade over whatever the bar's background is, so the links read in every view.
    dxNavBarMenuStyleGroupActive.BackColor = dxNavBarMenuStyleGroupActive.BackColor2 = Qt::black;
    // Alpha 40 of 255 on both ends, about 16% opacity. Equal colours and alphas make
    // FillNavBarStyle use the solid fill.
    dxNavBarMenuStyleGroupActive.AlphaBlending = dxNavBarMenuStyleGroupActive.AlphaBlending2 = 40;
    // Only maps and settings are made expandable here and given links; clicks on the other four
    // menu headers open views through GroupRequest.
    for (TNavBarGroup* group : {dxNavBarMenuGroupMaps, dxNavBarMenuGroupSettings}) {
        group->SetExpandable(true);
        // Both groups point at the same member style, so changing it changes both.
        group->SetBackgroundStyle(&dxNavBarMenuStyleGroupActive);
    }
    dxNavBarMenuGroupMaps->AddLink(dxNavBarMenuItemMapsInstalled);
    dxNavBarMenuGroupMaps->AddLink(dxNavBarMenuItemMapsAdditional);
    dxNavBarMenuGroupSettings->AddLink(dxNavBarMenuItemSettingsStandard);
    dxNavBarMenuGroupSettings->AddLink(dxNavBarMenuItemSettingsNetwork);
    // Each group keeps a selected link from the start, so that opening it shows a page the first time
    // as every later time: its first page until the user picks another.
    dxNavBarMenuGroupMaps->SetSelectedLink(dxNavBarMenuItemMapsInstalled);
    dxNavBarMenuGroupSettings->SetSelectedLink(dxNavBarMenuItemSettingsStandard);
    dxNavBarMenu->resize(FrameWidth, MenuMinHeight);
}

void TFrameMenuSidebar::CreateDeviceGroup() {
    dxNavBarDevice = named<TNavBar>(this, "dxNavBarDevice");
    dxNavBarDeviceGroup = dxNavBarDevice->AddGroup(QStringLiteral("dxNavBarDeviceGroup"));
    dxNavBarDeviceGroup->SetExpandable(true);
    // Created without a parent; SetControl then hands it to the group.
    dxNavBarDeviceGroupControl = new QWidget;
    dxNavBarDeviceGroupControl->setObjectName(QStringLiteral("dxNavBarDeviceGroupControl"));
    dxNavBarDeviceGroupControl->resize(FrameWidth, DeviceControlHeight);
    ImageDevice = named<TPictureBox>(dxNavBarDeviceGroupControl, "ImageDevice");
    ImageDevice->SetCenter(true);
    ImageDevice->SetProportional(true);
    LabelDevice = named<QLabel>(dxNavBarDeviceGroupControl, "LabelDevice");
    LabelDevice->setWordWrap(true);
    LabelDevice->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LabelFlash = named<QLabel>(dxNavBarDeviceGroupControl, "LabelFlash");
    cxProgressBarFlash = usageBar(dxNavBarDeviceGroupControl, "cxProgressBarFlash");
    LabelSDCard = named<QLabel>(dxNavBarDeviceGroupControl, "LabelSDCard");
    cxProgressBarSDCard = usageBar(dxNavBarDeviceGroupControl, "cxProgressBarSDCard");
    // The filter re-lays the device parts whenever the control's size changes.
    dxNavBarDeviceGroupControl->installEventFilter(this);
    dxNavBarDeviceGroup->SetControl(dxNavBarDeviceGroupControl);
    dxNavBarDeviceGroup->SetExpanded(true);
    // Lays the parts out once at the starting size; later size changes arrive through eventFilter.
    LayoutDeviceControl();
}

void TFrameMenuSidebar::CreateCurrentActionsGroup() {
    dxNavBarCurrentActions = named<TNavBar>(this, "dxNavBarCurrentActions");
    dxNavBarGroupCurrentActions = dxNavBarCurrentActions->AddGroup(QStringLiteral("dxNavBarGroupCurrentActions"));
    dxNavBarGroupCurrentActions->SetExpandable(true);
    dxNavBarGroupCurrentActionsControl = new QWidget;
    dxNavBarGroupCurrentActionsControl->setObjectName(QStringLiteral("dxNavBarGroupCurrentActionsControl"));
    cxScrollBoxActions = new TScrollBox(dxNavBarGroupCurrentActionsControl);
    cxScrollBoxActions->setObjectName(QStringLiteral("cxScrollBoxActions"));
    LabelNoActions = named<QLabel>(dxNavBarGroupCurrentActionsControl, "LabelNoActions");
    LabelNoActions->setWordWrap(true);
    // The actions control gets no layout here; it is first laid out by ResizeCurrentActionsPanel
    // or a resize.
    dxNavBarGroupCurrentActionsControl->installEventFilter(this);
    dxNavBarGroupCurrentActions->SetControl(dxNavBarGroupCurrentActionsControl);
    dxNavBarGroupCurrentActions->SetExpanded(true);
}

void TFrameMenuSidebar::InitFrame(IExecuteAction* MainViewActions) {
    // The frame and its two panels are opaque child widgets already: there is no layered window to
    // set to full opacity.
    FMainViewActions = MainViewActions;
    // The hints are read from LanguageText at this call.
    dxNavBarDeviceGroup->SetHint(LanguageText("String_Group_Header_Hint_Device"));
    dxNavBarGroupCurrentActions->SetHint(LanguageText("String_Group_Header_Hint_Actions"));
}

TFrameMenuSidebar::TRequest TFrameMenuSidebar::GroupRequest(const TNavBarGroup* Group) const {
    // The maps and settings groups answer their expansion instead (GroupExpanded).
    if (Group == dxNavBarMenuGroupSoftware)
        return &IExecuteAction::RequestSoftwareView;
    if (Group == dxNavBarMenuGroupPOIs)
        return &IExecuteAction::RequestPOIView;
    if (Group == dxNavBarMenuGroupTours)
        return &IExecuteAction::RequestTourView;
    if (Group == dxNavBarMenuGroupGpxManager)
        return &IExecuteAction::RequestGpxManagerView;
    // Any other group yields null, including the device and actions headers of the other bars.
    return nullptr;
}

TFrameMenuSidebar::TRequest TFrameMenuSidebar::LinkRequest(const TNavBarItem* Link) const {
    // Reached with null when an expanded group has no selected link.
    if (!Link)
        return nullptr;
    if (Link == dxNavBarMenuItemMapsInstalled)
        return &IExecuteAction::RequestInstalledMapsView;
    if (Link == dxNavBarMenuItemMapsAvailable)
        return &IExecuteAction::RequestAvailableMapsView;
    if (Link == dxNavBarMenuItemMapsAdditional)
        return &IExecuteAction::RequestAdditionalMapsView;
    if (Link == dxNavBarMenuItemSettingsStandard)
        return &IExecuteAction::RequestGeneralSettingsView;
    if (Link == dxNavBarMenuItemSettingsNetwork)
        return &IExecuteAction::RequestNetworkSettingsView;
    // An unmapped link yields null, which Request ignores.
    return nullptr;
}

void TFrameMenuSidebar::Request(TRequest Call) {
    // Call is a pointer to a member of IExecuteAction and runs on the object given to InitFrame;
    // either one being null makes this a no-op.
    if (FMainViewActions && Call)
        (FMainViewActions->*Call)();
}

void TFrameMenuSidebar::GroupExpanded(TNavBarGroup* Group) {
    // Resizes first, so the bars fit the new expansion before a view is requested.
    ResizeControls();
    // An expanded maps or settings group shows the view of its selected link, when it has one.
    if (Group == dxNavBarMenuGroupMaps || Group == dxNavBarMenuGroupSettings)
        Request(LinkRequest(Group->SelectedLink()));
}

void TFrameMenuSidebar::ActivateMenuGroup(TNavBarGroup* Group, TNavBarItem* Link) {
    // Programmatic on purpose: the expansion handler would ask for the view being shown again.
    dxNavBarMenu->ActivateGroup(Group, Link);
    // The menu bar's height is recomputed after the group changes.
    ResizeControls();
}

void TFrameMenuSidebar::ResizeControls() {
    // The actions bar is not sized here; ResizeCurrentActionsPanel gives it what is left.
    for (TNavBar* bar : {dxNavBarMenu, dxNavBarDevice}) {
        // The first group's offset counts too; it is 0 in the program's own views.
        int height = bar->GroupEdges().y();
        // Each group adds its caption, its items area when expanded, and the spacing, which also
        // follows the last group. Example: six captions of 25, spacing 1, edge 0 and maps expanded
        // with an area of 40 give 150 + 40 + 6 = 196, above the 121 minimum.
        for (const TNavBarGroup* group : bar->Groups()) {
            height += bar->GroupCaptionHeight(group);
            if (group->Expanded())
                height += bar->GroupItemsAreaHeight(group);
            height += bar->EffectiveSpaceBetweenGroups();
        }
        // The menu bar never shrinks below MenuMinHeight, while the device bar may shrink to its
        // content.
        bar->resize(FrameWidth, std::max(bar == dxNavBarMenu ? MenuMinHeight : 0, height));
        bar->viewport()->update();
    }
    LayoutParts();
}

int TFrameMenuSidebar::LabelNoActionsHeight() const {
    const int width =
        dxNavBarGroupCurrentActionsControl->width() - LabelNoActionsMargins.left() - LabelNoActionsMargins.right();
    // Width is clamped to 1 so a control not yet sized still asks for a positive width. A
    // non-positive answer falls back to the size hint.
    const int height = LabelNoActions->heightForWidth(std::max(1, width));
    return height > 0 ? height : LabelNoActions->sizeHint().height();
}

void TFrameMenuSidebar::ResizeCurrentActionsPanel(int NumberOfActions, int HeightOfAction) {
    // Must come before LayoutCurrentActionsControl below, which decides the layout from the
    // label's visibility.
    LabelNoActions->setVisible(NumberOfActions == 0);
    // Example: a frame of 760 with top 25, menu 196, bottom 18 and device 200 leaves 760 - 479 =
    // 281. With a caption of 25 and an edge of 12, the room becomes 244.
    int room = height() - (ImageMenuTop->height() + dxNavBarMenu->height() + ImageMenuBottom->height() +
                           dxNavBarDevice->height() + 40);
    // Guards a bar without groups, whose caption then counts as 0.
    const int caption = dxNavBarCurrentActions->Groups().isEmpty()
                            ? 0
                            : dxNavBarCurrentActions->GroupCaptionHeight(dxNavBarGroupCurrentActions);
    // The plain look starts the groups below an edge; the skinned ones have none.
    const int edge = dxNavBarCurrentActions->GroupEdges().y();
    room -= caption + edge;
    const int needed = NumberOfActions >= 1
                           ? NumberOfActions * HeightOfAction
                           : LabelNoActionsHeight() + LabelNoActionsMargins.top() + LabelNoActionsMargins.bottom();
    // Capped by the room left, so a long list stays inside the scroll box rather than running past
    // the frame. Continuing the example, five actions of 30 need 150, which fits.
    const int h = std::min(needed, room);
    // A short frame leaves no room at all: heights never go below 0.
    dxNavBarCurrentActions->resize(FrameWidth, std::max(0, edge + caption + h + 4));
    dxNavBarGroupCurrentActionsControl->resize(dxNavBarGroupCurrentActionsControl->width(), std::max(0, h - 4));
    // Called directly because a resize to the same size raises no Resize event, yet the label's
    // visibility may have changed.
    LayoutCurrentActionsControl();
    // Restacks the parts for the actions bar's new height.
    LayoutParts();
}

bool TFrameMenuSidebar::dxNavBarOnCustomDrawBackground(const TNavBar* Bar, QPainter&, const QRect&) const {
    // The painter and the rect are unused; only the bar's identity decides the answer.
    return Bar == dxNavBarDevice || Bar == dxNavBarCurrentActions;
}

void TFrameMenuSidebar::LayoutParts() {
    // Example: the top panel sits at 5 and the menu at 30. A menu of 196 puts the bottom panel at
    // 226, and the device bar at 226 + 18 + 15 = 259.
    int top = 0;
    const auto place = [&top, this](QWidget* part, int marginTop, int marginBottom) {
        top += marginTop;
        // Every part takes the frame's full width and keeps its own height.
        part->setGeometry(0, top, width(), part->height());
        top += part->height() + marginBottom;
    };
    place(PanelMenuTop, MenuTopMargin, 0);
    place(dxNavBarMenu, 0, 0);
    place(PanelMenuBottom, 0, MenuBottomMargin);
    place(dxNavBarDevice, 0, 0);
    place(dxNavBarCurrentActions, 0, 0);
    // The pictures use the panels' local rects, so they fill their panels wherever the panels sit.
    ImageMenuTop->setGeometry(PanelMenuTop->rect());
    ImageMenuBottom->setGeometry(PanelMenuBottom->rect());
}

// The device panel's parts keep their left edges and follow the control's width.
void TFrameMenuSidebar::LayoutDeviceControl() {
    const int width = dxNavBarDeviceGroupControl->width();
    // A fixed 60x60 picture at (6,6). The label starts at x 72 and ends 6 from the right edge,
    // which is 194 - 72 - 6 = 116 wide at the starting width.
    ImageDevice->setGeometry(6, 6, 60, 60);
    LabelDevice->setGeometry(72, 6, std::max(0, width - 72 - 6), 60);
    // max(0, …) keeps widths from going negative when the control is narrower than the insets.
    cxProgressBarFlash->setGeometry(6, 90, std::max(0, width - 12), 12);
    // Each caption is 18 high and ends where its bar starts (72 + 18 = 90, 106 + 18 = 124), inset
    // one pixel from the bar's left.
    LabelFlash->setGeometry(cxProgressBarFlash->x() + 1, 72, std::max(0, width - 13), 18);
    cxProgressBarSDCard->setGeometry(6, 124, std::max(0, width - 12), 12);
    LabelSDCard->setGeometry(cxProgressBarSDCard->x() + 1, 106, std::max(0, width - 13), 18);
}

// LabelNoActions sits at the top with its margins while shown; the scroll box takes the rest.
void TFrameMenuSidebar::LayoutCurrentActionsControl() {
    const QRect all = dxNavBarGroupCurrentActionsControl->rect();
    // isHidden reflects only the explicit setVisible call, so the choice is correct even while the
    // frame itself is not shown.
    if (LabelNoActions->isHidden()) {
        cxScrollBoxActions->setGeometry(all);
        return;
    }
    const QRect label(LabelNoActionsMargins.left(), LabelNoActionsMargins.top(),
                      all.width() - LabelNoActionsMargins.left() - LabelNoActionsMargins.right(),
                      LabelNoActionsHeight());
    LabelNoActions->setGeometry(label);
    // QRect::bottom is top + height - 1, hence the +1. A label at 6 with height 40 puts the box at
    // 6 + 40 - 1 + 1 + 6 = 52.
    const int boxTop = label.bottom() + 1 + LabelNoActionsMargins.bottom();
    cxScrollBoxActions->setGeometry(0, boxTop, all.width(), std::max(0, all.height() - boxTop));
}

void TFrameMenuSidebar::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    // Only restacks the parts: bar heights change through ResizeControls and
    // ResizeCurrentActionsPanel, which are not called here.
    LayoutParts();
}

bool TFrameMenuSidebar::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::Resize) {
        if (Watched == dxNavBarDeviceGroupControl)
            LayoutDeviceControl();
        else if (Watched == dxNavBarGroupCurrentActionsControl)
            LayoutCurrentActionsControl();
    }
    // Returns the base result, so the resize events are observed and passed on, never consumed.
    return QWidget::eventFilter(Watched, Event);
}
