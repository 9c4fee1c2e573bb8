// The navigation bar itself: states under the mouse, what makes a click, and group controls.
#include "ui/navbar/UNavBar.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using S = TNavBarState;

// Each test gets a bar with two groups, "Maps" and "Tours". Only "Maps" holds links (two of them)
// and is expandable and expanded. The bar is resized and shown so that the header and link
// rectangles used for hit tests are laid out.
class NavBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        FGroup = FBar.AddGroup("Maps");
        FOther = FBar.AddGroup("Tours");
        for (const char* name : {"Installed", "Additional"}) {
            TNavBarItem* item = FBar.AddItem(name);
            FGroup->AddLink(item);
        }
        FGroup->SetExpandable(true);
        FGroup->SetExpanded(true);
        FBar.resize(194, 300);
        FBar.show();
    }

    // A move carries no button. A press reports the left button both as the cause and as held. A
    // release reports the left button as the cause but none held. The event goes to the viewport,
    // where the bar does its hit testing.
    void Mouse(QEvent::Type Type, const QPoint& Pos) {
        const Qt::MouseButton button = Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = Type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(Type, Pos, FBar.viewport()->mapToGlobal(Pos), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(FBar.viewport(), &event);
    }
    // Centres of the rectangles, so each synthetic event lands well inside the header or link it
    // aims at.
    QPoint Header(const TNavBarGroup* Group) const { return FBar.GroupHeaderRect(Group).center(); }
    QPoint Link(int Index) const { return FBar.LinkRect(FGroup, Index).center(); }

    TNavBar FBar;
    TNavBarGroup* FGroup = nullptr;
    TNavBarGroup* FOther = nullptr;
};

TEST_F(NavBarTest, HeadersAndLinksAreHotUnderTheMouseAndPressedWhileHeldOverThem) {
    Mouse(QEvent::MouseMove, Header(FGroup));
    EXPECT_EQ(FBar.HeaderState(FGroup), S::GroupHeaderHotTracked);
    EXPECT_EQ(FBar.HeaderState(FOther), S::GroupHeader);
    Mouse(QEvent::MouseButtonPress, Header(FGroup));
    EXPECT_EQ(FBar.HeaderState(FGroup), S::GroupHeaderPressed);
    // Held but moved off: no longer pressed, and a release elsewhere is no click.
    QSignalSpy clicks(&FBar, &TNavBar::GroupClicked);
    // The button is still held here, yet the link under the mouse turns hot and the header loses
    // its pressed state.
    Mouse(QEvent::MouseMove, Link(1));
    EXPECT_EQ(FBar.HeaderState(FGroup), S::GroupHeader);
    EXPECT_EQ(FBar.LinkState(FGroup, 1), S::ItemHotTracked);
    // Press and release happened over different targets, so no click is reported, the group stays
    // expanded and nothing is selected.
    Mouse(QEvent::MouseButtonRelease, Link(1));
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_TRUE(FGroup->Expanded());
    EXPECT_EQ(FGroup->SelectedLink(), nullptr);

    // Makes "Maps" the active group, so its header states switch to the Active variants checked
    // next.
    FBar.ActivateGroup(FGroup, nullptr);
    Mouse(QEvent::MouseMove, Header(FGroup));
    EXPECT_EQ(FBar.HeaderState(FGroup), S::GroupHeaderActiveHotTracked);
    Mouse(QEvent::MouseButtonPress, Header(FGroup));
    EXPECT_EQ(FBar.HeaderState(FGroup), S::GroupHeaderActivePressed);
    Mouse(QEvent::MouseButtonRelease, Header(FGroup));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_FALSE(FGroup->Expanded()) << "a click on a header with links toggles the group";

    // Leaving the viewport drops the hot tracking, while the header stays active.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(FBar.viewport(), &leave);
    EXPECT_EQ(FBar.HeaderState(FGroup), S::GroupHeaderActive);
}

TEST_F(NavBarTest, ALinkClickSelectsTheLinkThenReportsIt) {
    QSignalSpy links(&FBar, &TNavBar::LinkClicked);
    // A press on link 1 shows it pressed; the release on the same link makes the click.
    Mouse(QEvent::MouseButtonPress, Link(1));
    EXPECT_EQ(FBar.LinkState(FGroup, 1), S::ItemPressed);
    Mouse(QEvent::MouseButtonRelease, Link(1));
    ASSERT_EQ(links.count(), 1);
    // The second signal argument is the clicked item, here the second link of "Maps".
    EXPECT_EQ(links[0][1].value<TNavBarItem*>(), FGroup->Links()[1]);
    EXPECT_EQ(FGroup->SelectedLink(), FGroup->Links()[1]);
    // The selected link is drawn as pressed, the other one normally.
    EXPECT_EQ(FBar.LinkState(FGroup, 1), S::ItemPressed);
    EXPECT_EQ(FBar.LinkState(FGroup, 0), S::Item);
}

TEST_F(NavBarTest, ExpandedAndCollapsedFireOnlyOnAChange) {
    QSignalSpy expanded(&FBar, &TNavBar::GroupExpanded);
    QSignalSpy collapsed(&FBar, &TNavBar::GroupCollapsed);
    FGroup->SetExpanded(true);
    FGroup->SetExpanded(false);
    FGroup->SetExpanded(false);
    FGroup->SetExpanded(true);
    EXPECT_EQ(expanded.count(), 1);
    EXPECT_EQ(collapsed.count(), 1);
    // A group without links or control is not toggled by a click.
    FOther->SetExpandable(true);
    Mouse(QEvent::MouseButtonPress, Header(FOther));
    Mouse(QEvent::MouseButtonRelease, Header(FOther));
    EXPECT_FALSE(FOther->Expanded());
}

TEST_F(NavBarTest, AGroupControlFillsTheItemsAreaAndMovesTheGroupsBelow) {
    // The control starts without a parent; SetControl reparents it into the viewport.
    auto* control = new QWidget;
    control->resize(10, 60);
    FGroup->SetControl(control);
    EXPECT_EQ(control->parentWidget(), FBar.viewport());
    const QRect items = FBar.ItemsAreaRect(FGroup);
    // The items area is the control's height plus 4 pixels above and 4 below: 60 + 8 = 68, with
    // the control placed 4 pixels down.
    EXPECT_EQ(FBar.GroupItemsAreaHeight(FGroup), 60 + 8);
    EXPECT_EQ(control->geometry(), QRect(items.x(), items.y() + 4, items.width(), 60));
    EXPECT_TRUE(control->isVisible());
    const int below = FBar.GroupHeaderRect(FOther).top();

    // Growing the control from 60 to 100 pixels shifts the next group's header down by 40, so the
    // bar lays itself out again when the control resizes.
    control->resize(control->width(), 100);
    EXPECT_EQ(FBar.GroupHeaderRect(FOther).top(), below + 40);
    // Collapsing hides the control and leaves an empty items area.
    FGroup->SetExpanded(false);
    EXPECT_FALSE(control->isVisible());
    EXPECT_TRUE(FBar.ItemsAreaRect(FGroup).isEmpty());
}

} // namespace
