// The side bar: every click becomes one request of the main window's navigation face; the bars
// are sized to their groups and the job list to the room left.
#include "TranslationCheck.h"
#include "foundation/widgets/UPictureBox.h"
#include "support/MockViews.h"
#include "ui/faces/UScrollBox.h"
#include "ui/navbar/UCustomNavBar.h"
#include "ui/navbar/frmMenuSidebar.h"

#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using ::testing::Invoke;
using ::testing::StrictMock;

namespace {

class SidebarTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterCustomNavBarViews();
        FFrame = std::make_unique<TFrameMenuSidebar>();
        FFrame->InitFrame(&FActions);
        FFrame->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override { UnregisterCustomNavBarViews(); }

    void ClickHeader(TNavBarGroup* Group) {
        TNavBar* bar = Group->Bar();
        QTest::mouseClick(bar->viewport(), Qt::LeftButton, {}, bar->GroupHeaderRect(Group).center());
    }
    void ClickLink(TNavBarGroup* Group, int Index) {
        TNavBar* bar = Group->Bar();
        ASSERT_FALSE(bar->LinkRect(Group, Index).isEmpty()) << "link not shown";
        QTest::mouseClick(bar->viewport(), Qt::LeftButton, {}, bar->LinkRect(Group, Index).center());
    }
    // The height ResizeControls gives a bar: its groups' captions, expanded items and spaces.
    static int GroupsHeight(const TNavBar& Bar) {
        int height = 0;
        for (const TNavBarGroup* group : Bar.Groups())
            height += Bar.GroupCaptionHeight(group) + (group->Expanded() ? Bar.GroupItemsAreaHeight(group) : 0) +
                      Bar.EffectiveSpaceBetweenGroups();
        return height;
    }

    StrictMock<TMockExecuteAction> FActions;
    std::unique_ptr<TFrameMenuSidebar> FFrame;
};

TEST_F(SidebarTest, EveryGroupWithoutLinksRequestsItsViewOnEveryClick) {
    TFrameMenuSidebar& f = *FFrame;
    EXPECT_CALL(FActions, RequestSoftwareView()).Times(2);
    EXPECT_CALL(FActions, RequestPOIView());
    EXPECT_CALL(FActions, RequestTourView());
    EXPECT_CALL(FActions, RequestGpxManagerView());
    ClickHeader(f.dxNavBarMenuGroupSoftware);
    ClickHeader(f.dxNavBarMenuGroupPOIs);
    ClickHeader(f.dxNavBarMenuGroupTours);
    ClickHeader(f.dxNavBarMenuGroupGpxManager);
    // Active or not, the software group asks again; a click changes neither the active group nor
    // the expansion of a group without links.
    f.ActivateMenuGroup(f.dxNavBarMenuGroupSoftware, nullptr);
    ClickHeader(f.dxNavBarMenuGroupSoftware);
    EXPECT_EQ(f.dxNavBarMenu->ActiveGroup(), f.dxNavBarMenuGroupSoftware);
    EXPECT_FALSE(f.dxNavBarMenuGroupSoftware->Expanded());
}

TEST_F(SidebarTest, EveryLinkRequestsItsView) {
    TFrameMenuSidebar& f = *FFrame;
    {
        ::testing::InSequence order;
        EXPECT_CALL(FActions, RequestInstalledMapsView());
        EXPECT_CALL(FActions, RequestAdditionalMapsView());
        EXPECT_CALL(FActions, RequestGeneralSettingsView());
        EXPECT_CALL(FActions, RequestNetworkSettingsView());
        EXPECT_CALL(FActions, RequestAvailableMapsView());
    }
    f.ActivateMenuGroup(f.dxNavBarMenuGroupMaps, nullptr);
    ClickLink(f.dxNavBarMenuGroupMaps, 0);
    EXPECT_EQ(f.dxNavBarMenuGroupMaps->SelectedLink(), f.dxNavBarMenuItemMapsInstalled);
    ClickLink(f.dxNavBarMenuGroupMaps, 1);
    EXPECT_EQ(f.dxNavBarMenuGroupMaps->SelectedLink(), f.dxNavBarMenuItemMapsAdditional);
    f.ActivateMenuGroup(f.dxNavBarMenuGroupSettings, nullptr);
    ClickLink(f.dxNavBarMenuGroupSettings, 0);
    ClickLink(f.dxNavBarMenuGroupSettings, 1);
    // The available-maps item has its request though no group shows it.
    emit f.dxNavBarMenu->LinkClicked(nullptr, f.dxNavBarMenuItemMapsAvailable);
    // Each group keeps its own selected link.
    EXPECT_EQ(f.dxNavBarMenuGroupMaps->SelectedLink(), f.dxNavBarMenuItemMapsAdditional);
    EXPECT_EQ(f.dxNavBarMenuGroupSettings->SelectedLink(), f.dxNavBarMenuItemSettingsNetwork);
}

TEST_F(SidebarTest, ExpandingMapsOrSettingsResizesThenRequestsTheSelectedLinksView) {
    TFrameMenuSidebar& f = *FFrame;
    TNavBar& menu = *f.dxNavBarMenu;
    const int collapsed = menu.height();
    const int expanded = collapsed + menu.GroupItemsAreaHeight(f.dxNavBarMenuGroupMaps);
    f.dxNavBarMenuGroupMaps->SetSelectedLink(f.dxNavBarMenuItemMapsAdditional);
    EXPECT_CALL(FActions, RequestAdditionalMapsView()).WillOnce(Invoke([&] {
        EXPECT_EQ(menu.height(), expanded) << "resized before the request";
    }));
    ClickHeader(f.dxNavBarMenuGroupMaps);
    EXPECT_TRUE(f.dxNavBarMenuGroupMaps->Expanded());
    ::testing::Mock::VerifyAndClearExpectations(&FActions);

    // Collapsing only resizes.
    ClickHeader(f.dxNavBarMenuGroupMaps);
    EXPECT_FALSE(f.dxNavBarMenuGroupMaps->Expanded());
    EXPECT_EQ(menu.height(), collapsed);

    // Without a selected link the expansion requests nothing.
    f.dxNavBarMenuGroupMaps->SetSelectedLink(nullptr);
    ClickHeader(f.dxNavBarMenuGroupMaps);
    EXPECT_TRUE(f.dxNavBarMenuGroupMaps->Expanded());
    EXPECT_EQ(menu.height(), expanded);

    f.dxNavBarMenuGroupSettings->SetSelectedLink(f.dxNavBarMenuItemSettingsStandard);
    EXPECT_CALL(FActions, RequestGeneralSettingsView());
    ClickHeader(f.dxNavBarMenuGroupSettings);
    ::testing::Mock::VerifyAndClearExpectations(&FActions);
    ClickHeader(f.dxNavBarMenuGroupSettings);
    f.dxNavBarMenuGroupSettings->SetSelectedLink(f.dxNavBarMenuItemSettingsNetwork);
    EXPECT_CALL(FActions, RequestNetworkSettingsView());
    ClickHeader(f.dxNavBarMenuGroupSettings);
}

// The window answers every request by showing the page, which makes the page's group the active
// one. A click on the maps or settings header does the same in every state this leaves the group
// in, from the start on: a closed group opens and shows the page of its selected link, an open
// one closes; whether the page is the current one or has never been shown makes no difference.
TEST_F(SidebarTest, AHeaderClickDoesTheSameInEveryState) {
    TFrameMenuSidebar& f = *FFrame;
    QStringList shown;
    const auto display = [&](const char* Page, TNavBarGroup* Group, TNavBarItem* Link) {
        return Invoke([&shown, &f, Page, Group, Link] {
            shown << Page;
            f.ActivateMenuGroup(Group, Link);
        });
    };
    EXPECT_CALL(FActions, RequestSoftwareView())
        .WillRepeatedly(display("software", f.dxNavBarMenuGroupSoftware, nullptr));
    EXPECT_CALL(FActions, RequestInstalledMapsView())
        .WillRepeatedly(display("installed", f.dxNavBarMenuGroupMaps, f.dxNavBarMenuItemMapsInstalled));
    EXPECT_CALL(FActions, RequestAdditionalMapsView())
        .WillRepeatedly(display("additional", f.dxNavBarMenuGroupMaps, f.dxNavBarMenuItemMapsAdditional));
    EXPECT_CALL(FActions, RequestGeneralSettingsView())
        .WillRepeatedly(display("general", f.dxNavBarMenuGroupSettings, f.dxNavBarMenuItemSettingsStandard));
    EXPECT_CALL(FActions, RequestNetworkSettingsView())
        .WillRepeatedly(display("network", f.dxNavBarMenuGroupSettings, f.dxNavBarMenuItemSettingsNetwork));
    // The program starts on the software page.
    f.ActivateMenuGroup(f.dxNavBarMenuGroupSoftware, nullptr);

    TNavBarGroup* maps = f.dxNavBarMenuGroupMaps;
    TNavBarGroup* settings = f.dxNavBarMenuGroupSettings;
    TNavBarGroup* software = f.dxNavBarMenuGroupSoftware;
    struct TStep {
        const char* State;
        TNavBarGroup* Group;
        int Link; // -1: the header
        QStringList Shown;
        bool Expanded;
    };
    const TStep steps[] = {
        {"maps closed, never shown", maps, -1, {"installed"}, true},
        {"maps open, current", maps, -1, {}, false},
        {"maps closed, current", maps, -1, {"installed"}, true},
        {"maps open, current, again", maps, -1, {}, false},
        {"software", software, -1, {"software"}, false},
        {"maps closed, not current", maps, -1, {"installed"}, true},
        {"settings closed, never shown", settings, -1, {"general"}, true},
        {"settings open, current", settings, -1, {}, false},
        {"settings closed, current", settings, -1, {"general"}, true},
        {"network link", settings, 1, {"network"}, true},
        {"maps closed, not current, again", maps, -1, {"installed"}, true},
        {"additional maps link", maps, 1, {"additional"}, true},
        {"settings closed, network before", settings, -1, {"network"}, true},
        {"maps closed, additional before", maps, -1, {"additional"}, true},
    };
    for (const TStep& step : steps) {
        shown.clear();
        if (step.Link < 0)
            ClickHeader(step.Group);
        else
            ClickLink(step.Group, step.Link);
        EXPECT_EQ(shown.join(", ").toStdString(), step.Shown.join(", ").toStdString()) << step.State;
        EXPECT_EQ(step.Group->Expanded(), step.Expanded) << step.State;
        // The shown page's group is the only open one.
        if (!step.Shown.isEmpty()) {
            for (const TNavBarGroup* group : f.dxNavBarMenu->Groups())
                EXPECT_EQ(group->Expanded(), group == step.Group && group->HasItems()) << step.State;
        }
    }
}

TEST_F(SidebarTest, TheActivationCallMakesNoRequest) {
    TFrameMenuSidebar& f = *FFrame;
    TNavBar& menu = *f.dxNavBarMenu;
    // Opened as a click opens it: its page is asked for; the activation calls below ask for none.
    EXPECT_CALL(FActions, RequestGeneralSettingsView());
    f.dxNavBarMenuGroupSettings->SetExpanded(true);
    ::testing::Mock::VerifyAndClearExpectations(&FActions);

    f.ActivateMenuGroup(f.dxNavBarMenuGroupMaps, f.dxNavBarMenuItemMapsAdditional);
    EXPECT_EQ(menu.ActiveGroup(), f.dxNavBarMenuGroupMaps);
    EXPECT_EQ(f.dxNavBarMenuGroupMaps->SelectedLink(), f.dxNavBarMenuItemMapsAdditional);
    EXPECT_TRUE(f.dxNavBarMenuGroupMaps->Expanded());
    EXPECT_FALSE(f.dxNavBarMenuGroupSettings->Expanded());
    EXPECT_EQ(menu.height(), GroupsHeight(menu) + menu.GroupEdges().y());

    // Shop settings: the settings group has no such link, so its selected link stays.
    f.dxNavBarMenuGroupSettings->SetSelectedLink(f.dxNavBarMenuItemSettingsNetwork);
    f.ActivateMenuGroup(f.dxNavBarMenuGroupSettings, f.dxNavBarMenuItemMapsInstalled);
    EXPECT_EQ(f.dxNavBarMenuGroupSettings->SelectedLink(), f.dxNavBarMenuItemSettingsNetwork);
    EXPECT_EQ(f.dxNavBarMenuGroupMaps->SelectedLink(), f.dxNavBarMenuItemMapsAdditional);
    EXPECT_TRUE(f.dxNavBarMenuGroupSettings->Expanded());
    EXPECT_FALSE(f.dxNavBarMenuGroupMaps->Expanded());

    // Announcers: no group; the active group stays and stays expanded.
    f.ActivateMenuGroup(nullptr, nullptr);
    EXPECT_EQ(menu.ActiveGroup(), f.dxNavBarMenuGroupSettings);
    EXPECT_TRUE(f.dxNavBarMenuGroupSettings->Expanded());

    // A group without links becomes active and every other group collapses.
    f.ActivateMenuGroup(f.dxNavBarMenuGroupTours, nullptr);
    EXPECT_EQ(menu.ActiveGroup(), f.dxNavBarMenuGroupTours);
    for (const TNavBarGroup* group : menu.Groups())
        EXPECT_FALSE(group->Expanded()) << group->objectName().toStdString();
    EXPECT_EQ(menu.HeaderState(f.dxNavBarMenuGroupTours), TNavBarState::GroupHeaderActive);
}

TEST_F(SidebarTest, ResizeControlsAddsTheSpaceBetweenGroupsOfEachBar) {
    TFrameMenuSidebar& f = *FFrame;
    // Opening the maps group asks for its page; only the heights count here.
    EXPECT_CALL(FActions, RequestInstalledMapsView()).Times(::testing::AnyNumber());
    for (int view : {NavBarStandardViewId, NavBarViewMenuStyled}) {
        f.dxNavBarMenu->SetView(view);
        f.dxNavBarDevice->SetView(view == NavBarViewMenuStyled ? NavBarViewOtherSkinned : view);
        for (bool expanded : {false, true}) {
            f.dxNavBarMenuGroupMaps->SetExpanded(expanded);
            f.dxNavBarDeviceGroup->SetExpanded(expanded);
            const std::string where = std::to_string(view) + (expanded ? " expanded" : " collapsed");
            TNavBar& menu = *f.dxNavBarMenu;
            TNavBar& device = *f.dxNavBarDevice;
            menu.SetSpaceBetweenGroups(1);
            f.ResizeControls();
            const int withOne = menu.height();
            EXPECT_EQ(withOne, std::max(121, GroupsHeight(menu) + menu.GroupEdges().y())) << where;
            EXPECT_EQ(device.height(), GroupsHeight(device) + device.GroupEdges().y()) << where;
            // Space 0 takes the view's default, for each of the six groups.
            menu.SetSpaceBetweenGroups(0);
            f.ResizeControls();
            EXPECT_EQ(menu.height(), withOne + 6 * (menu.View().DefaultSpaceBetweenGroups() - 1)) << where;
            menu.SetSpaceBetweenGroups(2);
            f.ResizeControls();
            EXPECT_EQ(menu.height(), withOne + 6) << where;
            // The parts stack without gaps under the 5-pixel top margin.
            EXPECT_EQ(f.PanelMenuTop->geometry(), QRect(0, 5, 194, 25)) << where;
            EXPECT_EQ(menu.y(), 30) << where;
            EXPECT_EQ(f.PanelMenuBottom->geometry(), QRect(0, 30 + menu.height(), 194, 18)) << where;
            EXPECT_EQ(device.y(), f.PanelMenuBottom->geometry().bottom() + 1 + 15) << where;
            EXPECT_EQ(f.dxNavBarCurrentActions->y(), device.geometry().bottom() + 1) << where;
        }
    }
}

TEST_F(SidebarTest, NoActionsSizesTheListToTheLabel) {
    TFrameMenuSidebar& f = *FFrame;
    f.ResizeCurrentActionsPanel(0, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.LabelNoActions->isVisible());
    const int caption = f.dxNavBarCurrentActions->GroupCaptionHeight(f.dxNavBarGroupCurrentActions);
    const int label = f.LabelNoActions->height();
    ASSERT_GT(label, 0);
    // Below the edge the plain look leaves above the groups.
    const int edge = f.dxNavBarCurrentActions->GroupEdges().y();
    EXPECT_EQ(f.dxNavBarCurrentActions->height(), edge + caption + label + 12 + 4);
    EXPECT_EQ(f.dxNavBarGroupCurrentActionsControl->height(), label + 12 - 4);
    // The label lies wholly inside the control.
    EXPECT_LE(f.LabelNoActions->geometry().bottom(), f.dxNavBarGroupCurrentActionsControl->rect().bottom());
}

TEST_F(SidebarTest, AWrappedNoActionsTextIsShownWhole) {
    // The plain look insets the group's control, so the text wraps at a narrower width there; the
    // list is sized before the frame is shown and its bars have laid out their groups, as the
    // main window does.
    for (int view : {NavBarViewOtherSkinned, NavBarStandardViewId}) {
        TFrameMenuSidebar f;
        f.InitFrame(&FActions);
        f.dxNavBarCurrentActions->SetView(view);
        f.LabelNoActions->setText(QStringLiteral("Er lopen op dit moment geen acties, ook geen wachtende acties."));
        f.ResizeCurrentActionsPanel(0, 0);
        f.show();
        QCoreApplication::processEvents();
        const QLabel& label = *f.LabelNoActions;
        ASSERT_GT(label.heightForWidth(label.width()), label.fontMetrics().height()) << view << ": the text wraps";
        EXPECT_GE(label.height(), label.heightForWidth(label.width())) << view;
        EXPECT_LE(label.geometry().bottom(), f.dxNavBarGroupCurrentActionsControl->rect().bottom()) << view;
        // The control lies wholly inside the bar's visible area.
        const QWidget& control = *f.dxNavBarGroupCurrentActionsControl;
        EXPECT_LE(control.geometry().bottom(), f.dxNavBarCurrentActions->viewport()->rect().bottom()) << view;
    }
}

TEST_F(SidebarTest, TenActionsInAShortFrameGetTheRoomAndScroll) {
    TFrameMenuSidebar& f = *FFrame;
    for (int i = 0; i < 10; ++i) {
        auto* entry = new QLabel(QStringLiteral("Job %1").arg(i), f.cxScrollBoxActions->Content());
        entry->setGeometry(6, i * 50, 100, 50);
        entry->show();
    }
    f.ResizeCurrentActionsPanel(10, 50);
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.LabelNoActions->isVisible());
    const int caption = f.dxNavBarCurrentActions->GroupCaptionHeight(f.dxNavBarGroupCurrentActions);
    const int edge = f.dxNavBarCurrentActions->GroupEdges().y();
    const int room = f.height() -
                     (f.ImageMenuTop->height() + f.dxNavBarMenu->height() + f.ImageMenuBottom->height() +
                      f.dxNavBarDevice->height() + 40) -
                     caption - edge;
    ASSERT_GT(room, 4);
    ASSERT_LT(room, 500) << "the frame is not short";
    EXPECT_EQ(f.dxNavBarCurrentActions->height(), edge + caption + room + 4);
    EXPECT_EQ(f.dxNavBarGroupCurrentActionsControl->height(), room - 4);
    EXPECT_EQ(f.cxScrollBoxActions->height(), room - 4);
    EXPECT_EQ(f.cxScrollBoxActions->verticalScrollBar()->maximum(), 500 - f.cxScrollBoxActions->viewport()->height());
    EXPECT_FALSE(f.cxScrollBoxActions->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(f.cxScrollBoxActions->verticalScrollBar()->hasTracking());
    // Everything fits again once the frame has room.
    f.setMinimumHeight(0);
    f.resize(194, 2000);
    f.ResizeCurrentActionsPanel(10, 50);
    EXPECT_EQ(f.dxNavBarGroupCurrentActionsControl->height(), 500 - 4);
}

TEST_F(SidebarTest, NoRoomAtAllLeavesEveryHeightAtZero) {
    TFrameMenuSidebar& f = *FFrame;
    f.setMinimumHeight(0);
    f.resize(194, 200);
    for (const auto& [count, height] : {std::pair{0, 0}, {3, 40}}) {
        f.ResizeCurrentActionsPanel(count, height);
        EXPECT_EQ(f.dxNavBarCurrentActions->height(), 0) << count;
        EXPECT_EQ(f.dxNavBarGroupCurrentActionsControl->height(), 0) << count;
    }
}

TEST_F(SidebarTest, DeviceAndJobBarsShowTheFrameThroughTheMenuPaintsItsOwn) {
    TFrameMenuSidebar& f = *FFrame;
    QImage image(1, 1, QImage::Format_RGB32);
    QPainter painter(&image);
    EXPECT_TRUE(f.dxNavBarOnCustomDrawBackground(f.dxNavBarDevice, painter, {}));
    EXPECT_TRUE(f.dxNavBarOnCustomDrawBackground(f.dxNavBarCurrentActions, painter, {}));
    EXPECT_FALSE(f.dxNavBarOnCustomDrawBackground(f.dxNavBarMenu, painter, {}));
}

// The usage bars are red whatever style sheet the window around them sets.
TEST_F(SidebarTest, UsageBarsAreFilledInTheAccentRed) {
    TFrameMenuSidebar& f = *FFrame;
    QWidget window;
    window.setStyleSheet("QProgressBar::chunk { background-color: #00ff00; }");
    f.setParent(&window);
    window.show();
    for (QProgressBar* bar : {f.cxProgressBarFlash, f.cxProgressBarSDCard}) {
        bar->setValue(50);
        const QImage image = bar->grab().toImage();
        int red = 0;
        int green = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                red += image.pixel(x, y) == qRgb(223, 0, 5);
                green += image.pixel(x, y) == qRgb(0, 255, 0);
            }
        EXPECT_GT(red, image.width() * image.height() / 4) << bar->objectName().toStdString();
        EXPECT_EQ(green, 0) << bar->objectName().toStdString();
    }
    f.setParent(nullptr);
}

TEST(SidebarLanguages, EveryComponentHasItsTextInEveryLanguage) {
    for (const char* code : ProgramLanguages) {
        LoadProgramLanguage(code);
        TFrameMenuSidebar frame;
        frame.InitFrame(nullptr);
        ExpectNoBlankTexts(frame, code);
        const TLanguage& language = *TLanguage::Instance();
        // Groups, links and the labels inside group controls are keyed with the frame's name.
        EXPECT_EQ(frame.dxNavBarMenuItemMapsInstalled->Caption(),
                  language.GetStrRes("FrameMenuSidebar_dxNavBarMenuItemMapsInstalled"));
        EXPECT_EQ(frame.LabelNoActions->text(), language.GetStrRes("FrameMenuSidebar_LabelNoActions"));
        EXPECT_EQ(frame.dxNavBarDeviceGroup->Caption(), language.GetStrRes("FrameMenuSidebar_dxNavBarDeviceGroup"));
        EXPECT_FALSE(frame.dxNavBarDeviceGroup->Hint().isEmpty()) << code;
        EXPECT_FALSE(frame.dxNavBarGroupCurrentActions->Hint().isEmpty()) << code;
        // The same texts when the window around the frame is translated.
        QMainWindow window;
        window.setObjectName("FormMain");
        auto* inner = new TFrameMenuSidebar(&window);
        inner->LabelNoActions->clear();
        TranslateComponent(&window);
        EXPECT_EQ(inner->LabelNoActions->text(), language.GetStrRes("FrameMenuSidebar_LabelNoActions")) << code;
    }
    delete TLanguage::Instance();
}

} // namespace
