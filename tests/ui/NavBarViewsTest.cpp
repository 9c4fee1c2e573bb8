// The navigation-bar views: registration, metrics, default styles and the pictures of view 102.
#include "foundation/USystemRoutines.h"
#include "support/TestEnvironment.h"
#include "ui/navbar/UCustomNavBar.h"
#include "ui/navbar/UNavBar.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Views 100, 101 and 102 are registered before every test. After it, the change callback is
// cleared and they are unregistered, so a test may remove views without affecting the next one.
class NavBarViewsTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterCustomNavBarViews(); }
    void TearDown() override {
        TNavBarViewFactory::Instance().SetOnChange(nullptr);
        UnregisterCustomNavBarViews();
    }

    // A bar of two groups in the given view, 194 pixels wide like the side bar's.
    std::unique_ptr<TNavBar> Bar(int ViewId) {
        auto bar = std::make_unique<TNavBar>();
        bar->AddGroup("First");
        bar->AddGroup("Second");
        // The view is set after the groups exist, so its styles and metrics apply to them at once.
        bar->SetView(ViewId);
        bar->resize(194, 200);
        bar->show();
        return bar;
    }
};

TEST_F(NavBarViewsTest, RegisteredAndRemovedInOrderWithTheirNames) {
    // The test starts from no custom views, so the callback sees every registration.
    UnregisterCustomNavBarViews();
    QList<std::pair<int, bool>> changes;
    TNavBarViewFactory& factory = TNavBarViewFactory::Instance();
    factory.SetOnChange([&changes](int id, bool registered) { changes.append({id, registered}); });

    RegisterCustomNavBarViews();
    // Ids come back in registration order.
    EXPECT_EQ(factory.Ids(), QList<int>({100, 101, 102}));
    EXPECT_EQ(factory.ViewName(100), "MIRT_NAVBAR_EXPLORER_BAR_VIEW_MENU");
    EXPECT_EQ(factory.ViewName(101), "MIRT_NAVBAR_EXPLORER_BAR_VIEW_OTHER");
    EXPECT_EQ(factory.ViewName(102), "MIRT_NAVBAR_EXPLORER_BAR_VIEW_MENU_2");
    // Each id's factory makes a view that reports that same id.
    for (int id : {100, 101, 102})
        EXPECT_EQ(factory.CreateView(id)->Id(), id);
    UnregisterCustomNavBarViews();
    EXPECT_TRUE(factory.Ids().isEmpty());

    // Registration and removal both run in the order 100, 101, 102, with true for registered and
    // false for removed.
    const QList<std::pair<int, bool>> expected{{100, true},  {101, true},  {102, true},
                                               {100, false}, {101, false}, {102, false}};
    EXPECT_EQ(changes, expected);
    factory.SetOnChange(nullptr);
    // Restores the views the fixture's TearDown expects to unregister.
    RegisterCustomNavBarViews();
}

TEST_F(NavBarViewsTest, WithoutView100TheOthersKeepTheirIdsAndNames) {
    TNavBarViewFactory& factory = TNavBarViewFactory::Instance();
    // UnregisterView returns true only when the id was registered, so a second call reports false.
    ASSERT_TRUE(factory.UnregisterView(100));
    EXPECT_FALSE(factory.UnregisterView(100));
    EXPECT_EQ(factory.Ids(), QList<int>({101, 102}));
    EXPECT_EQ(factory.ViewName(101), "MIRT_NAVBAR_EXPLORER_BAR_VIEW_OTHER");
    EXPECT_EQ(factory.ViewName(102), "MIRT_NAVBAR_EXPLORER_BAR_VIEW_MENU_2");
    // A second registration of a taken id changes nothing.
    EXPECT_FALSE(factory.RegisterView(101, "OTHER", [] { return std::make_shared<TNavBarStandardView>(); }));
    EXPECT_EQ(factory.ViewName(101), "MIRT_NAVBAR_EXPLORER_BAR_VIEW_OTHER");
}

TEST_F(NavBarViewsTest, ABarAskedForAnUnregisteredIdKeepsItsView) {
    TNavBar bar;
    EXPECT_EQ(bar.ViewId(), NavBarStandardViewId);
    // Id 7 is not registered, so the request is ignored and the standard view remains.
    bar.SetView(7);
    EXPECT_EQ(bar.ViewId(), NavBarStandardViewId);
    bar.SetView(102);
    EXPECT_EQ(bar.ViewId(), 102);
    TNavBarViewFactory::Instance().UnregisterView(100);
    // Once 100 is unregistered, asking for it leaves the bar on view 102.
    bar.SetView(100);
    EXPECT_EQ(bar.ViewId(), 102);
}

TEST_F(NavBarViewsTest, MetricsOfEveryView) {
    // The standard view: groups 12 pixels in at 96 dots per inch, captions 12 pixels above their text.
    auto standard = Bar(NavBarStandardViewId);
    // The 12-pixel edges scale with logical resolution: at 96 dpi they stay 12, at 144 dpi
    // qRound(12 * 144 / 96) gives 18.
    const QPoint scaled(qRound(12 * standard->logicalDpiX() / 96.0), qRound(12 * standard->logicalDpiY() / 96.0));
    EXPECT_EQ(standard->GroupEdges(), scaled);
    EXPECT_EQ(standard->GroupHeaderRect(standard->Groups().first()).topLeft(), scaled);
    const int standardText = QFontMetrics(standard->Style(TNavBarState::GroupHeader).Font).height();
    // The standard caption height is the header font's line height plus 12.
    EXPECT_EQ(standard->GroupCaptionHeight(standard->Groups().first()), standardText + 12);
    // Kept as the reference for the custom views' link image margins.
    const QMargins standardLinkEdges = standard->View().LinkImageEdges(*standard);

    for (int id : {100, 101, 102}) {
        auto bar = Bar(id);
        // The custom views put the first header at the origin and give it the bar's full 194-pixel
        // width.
        EXPECT_EQ(bar->GroupEdges(), QPoint(0, 0)) << id;
        EXPECT_EQ(bar->GroupHeaderRect(bar->Groups().first()).topLeft(), QPoint(0, 0)) << id;
        EXPECT_EQ(bar->GroupHeaderRect(bar->Groups().first()).width(), 194) << id;
        const int text = QFontMetrics(bar->Style(TNavBarState::GroupHeader).Font).height();
        // Views 100 and 101 take the skin's add-on, the standard one while no sheet sets it.
        EXPECT_EQ(bar->GroupCaptionHeight(bar->Groups().first()), text + (id == 102 ? 8 : 12)) << id;
        QMargins linkEdges = standardLinkEdges;
        // View 102's link images differ from the standard ones only in having no left margin.
        if (id == 102)
            linkEdges.setLeft(0);
        EXPECT_EQ(bar->View().LinkImageEdges(*bar), linkEdges) << id;
    }
}

TEST_F(NavBarViewsTest, SkinnedViewsTakeTheSheetsAddOnAndColours) {
    for (int id : {100, 101}) {
        auto bar = Bar(id);
        // The sheet sets the skin values as Qt properties. ensurePolished applies the sheet now,
        // so the values are in place before the styles are read.
        bar->setStyleSheet("TNavBar { qproperty-skinCaptionAddOn: 5; qproperty-skinItemText: #123456; "
                           "qproperty-skinGroupHeaderText: #654321; }");
        bar->ensurePolished();
        const int text = QFontMetrics(bar->Style(TNavBarState::GroupHeader).Font).height();
        EXPECT_EQ(bar->GroupCaptionHeight(bar->Groups().first()), text + 5) << id;
        // The view's own styles win over the skin; what view 101 leaves to the skin follows it.
        EXPECT_EQ(bar->Style(TNavBarState::Item).FontColor, id == 100 ? QColor(78, 78, 78) : QColor(0x12, 0x34, 0x56));
        // For pressed headers, view 100 keeps its red and view 101 takes the skin's header text
        // colour.
        EXPECT_EQ(bar->Style(TNavBarState::GroupHeaderPressed).FontColor,
                  id == 100 ? QColor(223, 0, 5) : QColor(0x65, 0x43, 0x21));
        // Both views set the plain header colour themselves, so the skin's header text colour does
        // not reach it.
        EXPECT_EQ(bar->Style(TNavBarState::GroupHeader).FontColor, QColor(78, 78, 78)) << id;
    }
    // View 102 has no skin.
    auto styled = Bar(102);
    // View 102 ignores the skin's add-on and keeps its own 8 pixels.
    styled->setStyleSheet("TNavBar { qproperty-skinCaptionAddOn: 5; }");
    styled->ensurePolished();
    EXPECT_EQ(styled->GroupCaptionHeight(styled->Groups().first()),
              QFontMetrics(styled->Style(TNavBarState::GroupHeader).Font).height() + 8);
}

// One row of expected defaults. Font is the text colour, Bold the font weight, Back the solid
// background and Picture whether the style carries an image.
struct TStyleCase {
    int View;
    TNavBarState State;
    QRgb Font;
    bool Bold;
    QRgb Back; // 0: no background colour
    bool Picture;
};

// Opaque ARGB values, compared against the rgba() of the styles' colours.
constexpr QRgb Grey = 0xFF4E4E4E;
constexpr QRgb Red = 0xFFDF0005;
constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb DarkGrey = 0xFF4F4F4F;
constexpr QRgb MidGrey = 0xFF707070;
using S = TNavBarState;

// Only the states each view defines itself are listed. View 101 sets four header states; the rest
// are checked in View101LeavesTheOtherStatesToTheSkin.
const TStyleCase StyleCases[] = {
    {100, S::GroupHeader, Grey, false, 0, false},
    {100, S::GroupHeaderActive, Red, false, 0, false},
    {100, S::GroupHeaderActiveHotTracked, Red, false, 0, false},
    {100, S::GroupHeaderActivePressed, Red, false, 0, false},
    {100, S::GroupHeaderHotTracked, Red, false, 0, false},
    {100, S::GroupHeaderPressed, Red, false, 0, false},
    {100, S::Item, Grey, false, 0, false},
    {100, S::ItemHotTracked, Red, false, 0, false},
    {100, S::ItemPressed, Red, false, 0, false},
    {101, S::GroupHeader, Grey, true, 0, false},
    {101, S::GroupHeaderActive, Grey, true, 0, false},
    {101, S::GroupHeaderActiveHotTracked, Grey, true, 0, false},
    {101, S::GroupHeaderHotTracked, Grey, true, 0, false},
    {102, S::GroupHeader, White, false, MidGrey, true},
    {102, S::GroupHeaderActive, White, true, DarkGrey, true},
    {102, S::GroupHeaderActiveHotTracked, White, true, DarkGrey, true},
    {102, S::GroupHeaderActivePressed, White, true, DarkGrey, true},
    {102, S::GroupHeaderHotTracked, White, true, DarkGrey, true},
    {102, S::GroupHeaderPressed, White, true, DarkGrey, true},
    {102, S::Item, White, false, 0, true},
    {102, S::ItemHotTracked, White, true, 0, true},
    {102, S::ItemPressed, White, true, 0, true},
};

TEST_F(NavBarViewsTest, DefaultStylesOfEveryViewAndState) {
    // Without the header picture in the graphics directory, every row with Picture set would fail,
    // so the test stops early.
    ASSERT_TRUE(QFileInfo::exists(GetGraphicsDirectory() + NavBarGroupHeaderPicture)) << "the build draws it";
    for (const TStyleCase& c : StyleCases) {
        auto bar = Bar(c.View);
        const TNavBarStyle& style = bar->Style(c.State);
        // Labels each failure with the view and the numeric state.
        const std::string where = std::to_string(c.View) + " state " + std::to_string(static_cast<int>(c.State));
        EXPECT_EQ(style.FontColor.rgba(), c.Font) << where;
        EXPECT_EQ(style.Font.family(), "Arial") << where;
        EXPECT_EQ(style.Font.pointSize(), 10) << where;
        EXPECT_EQ(style.Font.bold(), c.Bold) << where;
        EXPECT_FALSE(style.Font.italic() || style.Font.underline()) << where;
        EXPECT_EQ(style.HAlignment, Qt::AlignLeft) << where;
        // The font counts as assigned exactly for the group header states, in every listed view.
        EXPECT_EQ(style.FontAssigned, IsGroupHeaderState(c.State)) << where;
        // A background colour is expected as a solid fill, so both gradient colours are equal.
        if (c.Back) {
            EXPECT_EQ(style.BackColor.rgba(), c.Back) << where;
            EXPECT_EQ(style.BackColor2.rgba(), c.Back) << where;
        } else {
            EXPECT_FALSE(style.BackColor.isValid()) << where;
        }
        EXPECT_EQ(!style.Image.isNull(), c.Picture) << where;
        // A picture is drawn over invisible background colours.
        EXPECT_EQ(style.AlphaBlending, c.Picture ? 0 : 255) << where;
        EXPECT_EQ(style.AlphaBlending2, c.Picture ? 0 : 255) << where;
    }
    // Assigning view 102's header style makes the bar's background dark grey.
    auto styled = Bar(102);
    EXPECT_EQ(styled->BackgroundStyle().BackColor.rgba(), DarkGrey);
    EXPECT_EQ(styled->BackgroundStyle().BackColor2.rgba(), DarkGrey);
}

TEST_F(NavBarViewsTest, View101LeavesTheOtherStatesToTheSkin) {
    auto standard = Bar(NavBarStandardViewId);
    auto other = Bar(101);
    // Without a skin they are the standard ones; an active header looks like the others then.
    const std::pair<S, S> states[] = {{S::GroupHeaderActivePressed, S::GroupHeaderPressed},
                                      {S::GroupHeaderPressed, S::GroupHeaderPressed},
                                      {S::Item, S::Item},
                                      {S::ItemHotTracked, S::ItemHotTracked},
                                      {S::ItemPressed, S::ItemPressed}};
    for (const auto& [state, like] : states) {
        const std::string where = "state " + std::to_string(static_cast<int>(state));
        EXPECT_EQ(other->Style(state).Font, standard->Style(like).Font) << where;
        EXPECT_EQ(other->Style(state).FontColor, standard->Style(like).FontColor) << where;
        EXPECT_EQ(other->Style(state).BackColor, standard->Style(like).BackColor) << where;
        // These styles come from the standard view, not from view 101, so their fonts are not
        // marked as assigned.
        EXPECT_FALSE(other->Style(state).FontAssigned) << where;
    }
    // A skin colour for active headers is taken.
    other->setStyleSheet("TNavBar { qproperty-skinGroupHeaderActive: #102030; }");
    other->ensurePolished();
    // The active pressed background is the skin's active colour darkened with a factor of 115.
    EXPECT_EQ(other->Style(S::GroupHeaderActivePressed).BackColor, QColor(0x10, 0x20, 0x30).darker(115));
}

// Renders the bar and returns the colour in the middle of its first header's left margin.
QRgb headerPixel(TNavBar& Bar) {
    // grab() renders the whole bar. The sample lies 2 pixels inside the header's left edge, at its
    // vertical centre.
    const QImage image = Bar.grab().toImage();
    const QRect header = Bar.GroupHeaderRect(Bar.Groups().first());
    return image.pixel(header.left() + 2, header.center().y());
}

TEST_F(NavBarViewsTest, AMissingPictureLeavesItsStatesInTheirColours) {
    // An empty temporary folder as the graphics directory means the view finds no pictures.
    const TempFolder empty;
    TNavBar bar;
    bar.AddGroup("First");
    bar.resize(194, 100);
    bar.SetView(std::make_shared<TNavBarView_Mirt_Menu_Styled>(empty.path() + "/"));
    bar.show();
    // Every state, not just the listed ones, loses its picture and falls back to opaque colours.
    for (int i = 0; i < NavBarStateCount; ++i) {
        const TNavBarStyle& style = bar.Style(static_cast<S>(i));
        EXPECT_TRUE(style.Image.isNull()) << i;
        EXPECT_EQ(style.AlphaBlending, 255) << i;
        EXPECT_EQ(style.AlphaBlending2, 255) << i;
    }
    EXPECT_EQ(bar.Style(S::GroupHeader).BackColor.rgba(), MidGrey);
    EXPECT_EQ(bar.Style(S::GroupHeaderActive).BackColor.rgba(), DarkGrey);
    // Drawn opaque: the header is mid grey.
    EXPECT_EQ(headerPixel(bar), MidGrey);

    // With its picture the header's own colours are invisible under it.
    bar.SetView(102);
    EXPECT_NE(headerPixel(bar), MidGrey);
}

TEST_F(NavBarViewsTest, TheMenuBackgroundPictureWinsOverTheDarkGrey) {
    auto bar = Bar(102);
    // In a 200-pixel-high bar with two headers, this point lies below both, where only the bar's
    // background is drawn.
    const QPoint below(100, 190); // under both groups
    EXPECT_EQ(bar->grab().toImage().pixel(below), DarkGrey);
    // A solid 4 by 4 green picture, so any pixel it covers reads the same green.
    QPixmap picture(4, 4);
    picture.fill(QColor(10, 200, 30));
    bar->SetBackgroundImage(picture);
    EXPECT_EQ(bar->grab().toImage().pixel(below), qRgb(10, 200, 30));
    // It stays when the view assigns its styles again.
    bar->SetView(102);
    EXPECT_EQ(bar->grab().toImage().pixel(below), qRgb(10, 200, 30));
}

} // namespace
