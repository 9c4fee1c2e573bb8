/*
 * Defines the program's three custom navigation-bar views and registers them with the view factory
 * under the same ids their Id overrides return. Each view overrides a few metrics of its base view
 * and fills its default styles state by state through assignMirtStyle. That helper resets the
 * style first, so backgrounds and pictures must be set after calling it. The styled view also
 * loads PNG pictures from its graphics folder while assigning styles, and sets the bar's
 * background colours while handling the plain header state.
 */
#include "ui/navbar/UCustomNavBar.h"
#include "foundation/USystemRoutines.h"
#include "platform/WinColor.h"

#include <QImage>

namespace {
constexpr uint32_t Grey = 0x4E4E4E;
constexpr uint32_t Red = 0x0500DF; // the program's accent red
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t DarkGrey = 0x4F4F4F;
constexpr uint32_t MidGrey = 0x707070;

// Every default style of the program's views starts from a reset style in Arial 10 points, left
// aligned; header styles mark their font as assigned.
void assignMirtStyle(TNavBarStyle& Style, TNavBarState State, uint32_t FontColour, bool Bold) {
    // Resetting drops whatever the base view or an earlier pass left in this state's style, which
    // is why callers set backgrounds and pictures only after this call.
    Style = TNavBarStyle();
    Style.Font = QFont(QStringLiteral("Arial"), 10);
    Style.Font.setBold(Bold);
    Style.FontColor = WinColor(FontColour);
    Style.HAlignment = Qt::AlignLeft;
    Style.FontAssigned = IsGroupHeaderState(State);
}
} // namespace

// No inset, so groups start at the viewport's top-left corner and take its full width.
QPoint TNavBarView_Mirt_Menu_Skinned::GroupEdges(const TNavBar&) const {
    return {0, 0};
}

void TNavBarView_Mirt_Menu_Skinned::DrawItemCaption(QPainter& Painter, const TNavBarElementInfo& Link) const {
    // Captions too wide for their rectangle are drawn elided at the right end.
    DrawCaption(Painter, Link, Qt::ElideRight);
}

void TNavBarView_Mirt_Menu_Skinned::AssignDefaultStyle(TNavBarState State, const TNavBar&,
                                                       TNavBarStyles& Styles) const {
    // Only the plain header and the plain link are grey. Every other state, for example
    // GroupHeaderActive or ItemHotTracked, gets the accent colour, and no caption is bold.
    const bool grey = State == TNavBarState::GroupHeader || State == TNavBarState::Item;
    assignMirtStyle(Styles[State], State, grey ? Grey : Red, false);
}

QPoint TNavBarView_Mirt_Other_Skinned::GroupEdges(const TNavBar&) const {
    return {0, 0};
}

void TNavBarView_Mirt_Other_Skinned::AssignDefaultStyle(TNavBarState State, const TNavBar& Bar,
                                                        TNavBarStyles& Styles) const {
    switch (State) {
    case TNavBarState::GroupHeader:
    case TNavBarState::GroupHeaderActive:
    case TNavBarState::GroupHeaderActiveHotTracked:
    case TNavBarState::GroupHeaderHotTracked:
        assignMirtStyle(Styles[State], State, Grey, true);
        break;
    default:
        // Pressed header states and all link states keep the skin view's defaults.
        TNavBarSkinView::AssignDefaultStyle(State, Bar, Styles);
    }
}

TNavBarView_Mirt_Menu_Styled::TNavBarView_Mirt_Menu_Styled(QString GraphicsFolder)
    : FGraphicsFolder(GraphicsFolder.isEmpty() ? GetGraphicsDirectory() : std::move(GraphicsFolder)) {}

int TNavBarView_Mirt_Menu_Styled::GroupCaptionHeightAddOn(const TNavBar&) const {
    // Headers are the header font's height plus 8, so a font 16 pixels high gives 24-pixel
    // headers.
    return 8;
}

QPoint TNavBarView_Mirt_Menu_Styled::GroupEdges(const TNavBar&) const {
    return {0, 0};
}

QMargins TNavBarView_Mirt_Menu_Styled::LinkImageEdges(const TNavBar& Bar) const {
    QMargins edges = TNavBarStandardView::LinkImageEdges(Bar);
    // Links start flush at the left. The base view's top, bottom and right edges are kept, so link
    // height and the caption's right end stay as the base view gives them.
    edges.setLeft(0);
    return edges;
}

void TNavBarView_Mirt_Menu_Styled::DrawItemCaption(QPainter& Painter, const TNavBarElementInfo& Link) const {
    DrawCaption(Painter, Link, Qt::ElideRight);
}

void TNavBarView_Mirt_Menu_Styled::AssignDefaultStyle(TNavBarState State, const TNavBar&, TNavBarStyles& Styles) const {
    TNavBarStyle& style = Styles[State];
    switch (State) {
    case TNavBarState::GroupHeader:
        assignMirtStyle(style, State, White, false);
        // Both background colours get the same value.
        style.BackColor = style.BackColor2 = WinColor(MidGrey);
        SetStylePicture(style, NavBarGroupHeaderPicture);
        // The bar-wide background is written only in this case, so it is set whenever the plain
        // header style is assigned.
        Styles.Background.BackColor = Styles.Background.BackColor2 = WinColor(DarkGrey);
        break;
    case TNavBarState::Item:
    case TNavBarState::ItemHotTracked:
    case TNavBarState::ItemPressed:
        // Hot-tracked and pressed links are bold and the plain link is regular. No background
        // colour is set for links here.
        assignMirtStyle(style, State, White, State != TNavBarState::Item);
        SetStylePicture(style, NavBarGroupItemPicture);
        break;
    default: // the five other header states
        assignMirtStyle(style, State, White, true);
        style.BackColor = style.BackColor2 = WinColor(DarkGrey);
        SetStylePicture(style, NavBarGroupHeaderPicture);
    }
}

TNavBarStyle TNavBarView_Mirt_Menu_Styled::ItemsAreaStyle(const TNavBar&) const {
    return {};
}

void TNavBarView_Mirt_Menu_Styled::SetStylePicture(TNavBarStyle& Style, const char* FileName) const {
    // The picture is drawn over fully transparent background colours; without it the colours stay
    // opaque so the element is still drawn.
    QImage picture;
    // The folder and file name are joined as they are, e.g. "gfx/" + "navbar_group_item.png". A
    // file that fails to load leaves the style's colours and image as assigned.
    if (picture.load(FGraphicsFolder + QLatin1String(FileName), "PNG")) {
        Style.AlphaBlending = Style.AlphaBlending2 = 0;
        Style.Image = QPixmap::fromImage(picture);
    }
}

void RegisterCustomNavBarViews() {
    TNavBarViewFactory& factory = TNavBarViewFactory::Instance();
    // Each entry pairs an id with a name and a lambda that builds a new view each time it is
    // called.
    factory.RegisterView(NavBarViewMenuSkinned, QStringLiteral("MIRT_NAVBAR_EXPLORER_BAR_VIEW_MENU"),
                         [] { return std::make_shared<TNavBarView_Mirt_Menu_Skinned>(); });
    factory.RegisterView(NavBarViewOtherSkinned, QStringLiteral("MIRT_NAVBAR_EXPLORER_BAR_VIEW_OTHER"),
                         [] { return std::make_shared<TNavBarView_Mirt_Other_Skinned>(); });
    factory.RegisterView(NavBarViewMenuStyled, QStringLiteral("MIRT_NAVBAR_EXPLORER_BAR_VIEW_MENU_2"),
                         [] { return std::make_shared<TNavBarView_Mirt_Menu_Styled>(); });
}

void UnregisterCustomNavBarViews() {
    TNavBarViewFactory& factory = TNavBarViewFactory::Instance();
    // Removes the same three ids that RegisterCustomNavBarViews registers.
    for (int id : {NavBarViewMenuSkinned, NavBarViewOtherSkinned, NavBarViewMenuStyled})
        factory.UnregisterView(id);
}
