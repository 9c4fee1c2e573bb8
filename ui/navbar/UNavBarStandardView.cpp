/*
 * Gives navigation bars their default look, and a variant that lays the bar's skin over it.
 * AssignDefaultStyles resets a TNavBarStyles, fills its background through AssignBackgroundStyle
 * and then each state through the virtual AssignDefaultStyle. The drawing methods paint each
 * element with DrawingStyle: the standard view returns the element's style unchanged, while
 * TNavBarSkinView fills its unset colours from SkinStyle. FillNavBarStyle is the one painting step
 * they share. TNavBarSkinView overrides only the style hooks and the caption add-on, taking skin
 * values where they are valid and the standard results otherwise.
 */
#include "ui/navbar/UNavBarStandardView.h"
#include "ui/navbar/UNavBar.h"

#include <QLinearGradient>
#include <QPainter>

namespace {
// Clamps Alpha to 0..255 before setting it, so a blending value of 300 is drawn at 255 and one of
// -5 at 0.
QColor withAlpha(QColor Colour, int Alpha) {
    Colour.setAlpha(qBound(0, Alpha, 255));
    return Colour;
}

// True for the three active header states: plain, hot-tracked and pressed. GroupHeaderHotTracked
// and GroupHeaderPressed count as inactive.
bool isActiveHeader(TNavBarState State) {
    return State == TNavBarState::GroupHeaderActive || State == TNavBarState::GroupHeaderActiveHotTracked ||
           State == TNavBarState::GroupHeaderActivePressed;
}

// Covers both active and inactive pressed headers; the style code darkens either kind by the same
// factor.
bool isPressedHeader(TNavBarState State) {
    return State == TNavBarState::GroupHeaderActivePressed || State == TNavBarState::GroupHeaderPressed;
}
} // namespace

// Defined by exclusion: any state other than the three Item states counts as a header.
bool IsGroupHeaderState(TNavBarState State) {
    return State != TNavBarState::Item && State != TNavBarState::ItemHotTracked && State != TNavBarState::ItemPressed;
}

// Colours are drawn only when BackColor is valid; BackColor2 alone draws nothing. An invalid
// BackColor2 falls back to BackColor, so the bottom then differs from the top only through
// AlphaBlending2.
void FillNavBarStyle(QPainter& Painter, const QRect& Rect, const TNavBarStyle& Style) {
    if (Style.BackColor.isValid()) {
        const QColor top = withAlpha(Style.BackColor, Style.AlphaBlending);
        const QColor bottom =
            withAlpha(Style.BackColor2.isValid() ? Style.BackColor2 : Style.BackColor, Style.AlphaBlending2);
        // Equal colours, alpha included, take the solid fill. For example, an unset BackColor2
        // with both blendings at 255 gives a plain fill, while blendings of 255 and 40 give a
        // gradient from opaque to faint.
        if (top == bottom) {
            Painter.fillRect(Rect, top);
        } else {
            // Running from the top-left to the bottom-left corner makes the gradient vertical, the
            // same at every x.
            QLinearGradient gradient(Rect.topLeft(), Rect.bottomLeft());
            gradient.setColorAt(0, top);
            gradient.setColorAt(1, bottom);
            Painter.fillRect(Rect, gradient);
        }
    }
    // The picture is drawn even when no colour is set, and it goes on top of the colours, so an
    // opaque picture hides them.
    if (!Style.Image.isNull())
        Painter.drawPixmap(Rect, Style.Image);
}

int TNavBarStandardView::GroupCaptionHeightAddOn(const TNavBar&) const {
    // A fixed 12 pixels with no DPI scaling, unlike GroupEdges.
    return 12;
}

QPoint TNavBarStandardView::GroupEdges(const TNavBar& Bar) const {
    // Scales 12 pixels at 96 dpi separately on each axis: 12*144/96 = 18 at 144 dpi, and 15 at 120
    // dpi.
    return {qRound(12 * Bar.logicalDpiX() / 96.0), qRound(12 * Bar.logicalDpiY() / 96.0)};
}

QMargins TNavBarStandardView::LinkImageEdges(const TNavBar&) const {
    // Fixed pixel offsets with no DPI scaling: 16 on the left, 4 on the other sides.
    return {16, 4, 4, 4};
}

void TNavBarStandardView::AssignDefaultStyles(const TNavBar& Bar, TNavBarStyles& Styles) const {
    // Resetting first means nothing assigned by an earlier call survives into this one.
    Styles = TNavBarStyles();
    // The background first: a state's assignment may set it too.
    AssignBackgroundStyle(Bar, Styles.Background);
    // The cast relies on the enum's values running 0 to 8 without gaps, which matches
    // NavBarStateCount.
    for (int i = 0; i < NavBarStateCount; ++i)
        AssignDefaultStyle(static_cast<TNavBarState>(i), Bar, Styles);
}

// Headers are bold, with Highlight colours when active and Button colours otherwise. Items get no
// back colour, so nothing is filled behind them in this view.
void TNavBarStandardView::AssignDefaultStyle(TNavBarState State, const TNavBar& Bar, TNavBarStyles& Styles) const {
    const QPalette& palette = Bar.palette();
    // Writes only this state's slot, and the font restarts from the bar's font on each call.
    TNavBarStyle& style = Styles[State];
    style.Font = Bar.font();
    if (IsGroupHeaderState(State)) {
        style.Font.setBold(true);
        const bool active = isActiveHeader(State);
        const QColor back = active ? palette.color(QPalette::Highlight) : palette.color(QPalette::Button);
        // darker(115) divides the brightness by 1.15, so a Highlight value of 230 becomes 200 when
        // pressed. BackColor2 at darker(108) then takes it to about 185, which gives every header
        // a slight top-to-bottom gradient.
        style.BackColor = isPressedHeader(State) ? back.darker(115) : back;
        style.BackColor2 = style.BackColor.darker(108);
        style.FontColor = active ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::ButtonText);
        // Only the inactive hot-tracked header switches its text to Highlight, shown on the Button
        // background. The active hot-tracked header keeps HighlightedText.
        if (State == TNavBarState::GroupHeaderHotTracked)
            style.FontColor = palette.color(QPalette::Highlight);
    } else {
        // Hot-tracked and pressed items both use the Link colour; hot-tracking underlines them and
        // pressing makes them bold.
        style.FontColor = State == TNavBarState::Item ? palette.color(QPalette::Text) : palette.color(QPalette::Link);
        style.Font.setUnderline(State == TNavBarState::ItemHotTracked);
        style.Font.setBold(State == TNavBarState::ItemPressed);
    }
}

// Only the colour is set; the rest of the background style keeps its defaults, including both
// alphas at 255.
void TNavBarStandardView::AssignBackgroundStyle(const TNavBar& Bar, TNavBarStyle& Style) const {
    Style.BackColor = Bar.palette().color(QPalette::Window);
}

TNavBarStyle TNavBarStandardView::ItemsAreaStyle(const TNavBar& Bar) const {
    TNavBarStyle style;
    // The items area uses Base, so it stands apart from the bar's Window-coloured background.
    style.BackColor = Bar.palette().color(QPalette::Base);
    return style;
}

TNavBarStyle TNavBarStandardView::DrawingStyle(const TNavBarElementInfo& Element) const {
    // Returns a copy of the element's style unchanged. Element.Style must not be null, since it is
    // dereferenced.
    return *Element.Style;
}

void TNavBarStandardView::DrawBackground(QPainter& Painter, const TNavBar& Bar, const QRect& Rect) const {
    FillNavBarStyle(Painter, Rect, Bar.BackgroundStyle());
}

void TNavBarStandardView::DrawGroupHeader(QPainter& Painter, const TNavBarElementInfo& Header) const {
    // The background goes down first so the caption is drawn over it.
    FillNavBarStyle(Painter, Header.Rect, DrawingStyle(Header));
    DrawGroupCaptionText(Painter, Header);
}

void TNavBarStandardView::DrawGroupCaptionText(QPainter& Painter, const TNavBarElementInfo& Header) const {
    // Header captions are not elided; the clip in DrawCaption cuts text that runs past the caption
    // rect.
    DrawCaption(Painter, Header, Qt::ElideNone);
}

void TNavBarStandardView::DrawItemsArea(QPainter& Painter, const TNavBarGroup& Group, const QRect& Rect) const {
    // A group's own background style wins over the view's items-area style; the fallback style is
    // built anew on each paint.
    FillNavBarStyle(Painter, Rect, Group.BackgroundStyle() ? *Group.BackgroundStyle() : ItemsAreaStyle(*Group.Bar()));
}

void TNavBarStandardView::DrawLink(QPainter& Painter, const TNavBarElementInfo& Link) const {
    FillNavBarStyle(Painter, Link.Rect, DrawingStyle(Link));
    DrawItemCaption(Painter, Link);
}

void TNavBarStandardView::DrawItemCaption(QPainter& Painter, const TNavBarElementInfo& Link) const {
    DrawCaption(Painter, Link, Qt::ElideNone);
}

void TNavBarStandardView::DrawCaption(QPainter& Painter, const TNavBarElementInfo& Element,
                                      Qt::TextElideMode Elide) const {
    // DrawingStyle is asked again here rather than passed in, so a skinned view resolves colours
    // the same way for the caption as for the fill.
    const TNavBarStyle style = DrawingStyle(Element);
    // save and restore keep the font, pen and clip set here from reaching the caller's later
    // drawing.
    Painter.save();
    Painter.setFont(style.Font);
    Painter.setPen(style.FontColor);
    // With an elide mode, the caption is shortened to the caption rect's width, measured in the
    // style's font.
    const QString text = Elide == Qt::ElideNone
                             ? Element.Caption
                             : QFontMetrics(style.Font).elidedText(Element.Caption, Elide, Element.CaptionRect.width());
    // IntersectClip narrows any clip the caller already set instead of replacing it.
    Painter.setClipRect(Element.CaptionRect, Qt::IntersectClip);
    // The style supplies only the horizontal flag; vertical centring and a single line are always
    // forced.
    Painter.drawText(Element.CaptionRect, static_cast<int>(style.HAlignment) | Qt::AlignVCenter | Qt::TextSingleLine,
                     text);
    Painter.restore();
}

int TNavBarSkinView::GroupCaptionHeightAddOn(const TNavBar& Bar) const {
    // A negative CaptionAddOn means the skin sets none. Zero is a valid add-on and makes captions
    // exactly their text height.
    const int skin = Bar.Skin().CaptionAddOn;
    return skin >= 0 ? skin : TNavBarStandardView::GroupCaptionHeightAddOn(Bar);
}

TNavBarStyle TNavBarSkinView::SkinStyle(TNavBarState State, const TNavBar& Bar) const {
    const TNavBarSkin skin = Bar.Skin();
    // Without a skin colour of their own, active headers look like the others: the views set only
    // their font colours, which must read on the skin's header.
    TNavBarState standardState = State;
    // Example: with no active colour in the skin, GroupHeaderActivePressed is built as
    // GroupHeaderPressed, so it gets Button-based colours instead of Highlight ones. State itself
    // is kept for the skin checks below.
    if (!skin.GroupHeaderActive.isValid() && isActiveHeader(State))
        standardState = State == TNavBarState::GroupHeaderActive          ? TNavBarState::GroupHeader
                        : State == TNavBarState::GroupHeaderActivePressed ? TNavBarState::GroupHeaderPressed
                                                                          : TNavBarState::GroupHeaderHotTracked;
    // A fresh local TNavBarStyles and a call qualified to TNavBarStandardView: this neither
    // recurses into the skin view's own override nor touches the bar's styles.
    TNavBarStyles styles;
    TNavBarStandardView::AssignDefaultStyle(standardState, Bar, styles);
    TNavBarStyle style = styles[standardState];
    // Applies a skin colour only when it is valid, so each unset skin entry keeps the standard
    // colour.
    const auto over = [](QColor& target, const QColor& skinColour) {
        if (skinColour.isValid())
            target = skinColour;
    };
    if (IsGroupHeaderState(State)) {
        // Active states use GroupHeaderActive only when the skin has one; otherwise every header
        // shares GroupHeader. When neither is valid, the standard gradient stays.
        const QColor back =
            isActiveHeader(State) && skin.GroupHeaderActive.isValid() ? skin.GroupHeaderActive : skin.GroupHeader;
        if (back.isValid()) {
            style.BackColor = isPressedHeader(State) ? back.darker(115) : back;
            // Skinned headers are flat: with BackColor2 equal to BackColor, FillNavBarStyle takes
            // the solid fill.
            style.BackColor2 = style.BackColor;
        }
        over(style.FontColor, skin.GroupHeaderText);
    } else {
        // Item uses ItemText, while both hot-tracked and pressed items use ItemHotText.
        over(style.FontColor, State == TNavBarState::Item ? skin.ItemText : skin.ItemHotText);
    }
    return style;
}

void TNavBarSkinView::AssignDefaultStyle(TNavBarState State, const TNavBar& Bar, TNavBarStyles& Styles) const {
    Styles[State] = SkinStyle(State, Bar);
}

void TNavBarSkinView::AssignBackgroundStyle(const TNavBar& Bar, TNavBarStyle& Style) const {
    // Starts from the standard Window colour so that a skin without a background still gets one.
    TNavBarStandardView::AssignBackgroundStyle(Bar, Style);
    if (Bar.Skin().Background.isValid())
        Style.BackColor = Bar.Skin().Background;
}

TNavBarStyle TNavBarSkinView::ItemsAreaStyle(const TNavBar& Bar) const {
    TNavBarStyle style = TNavBarStandardView::ItemsAreaStyle(Bar);
    if (Bar.Skin().ItemsArea.isValid())
        style.BackColor = Bar.Skin().ItemsArea;
    return style;
}

TNavBarStyle TNavBarSkinView::DrawingStyle(const TNavBarElementInfo& Element) const {
    TNavBarStyle style = *Element.Style;
    // A style with both colours already set is drawn as it is, without building SkinStyle.
    if (style.BackColor.isValid() && style.FontColor.isValid())
        return style;
    const TNavBarStyle skin = SkinStyle(Element.State, *Element.Bar);
    // A style with a picture but no colour gets no skin colour, so only its picture is painted.
    // The style's own alphas are kept for any skin colour filled in.
    if (!style.BackColor.isValid() && style.Image.isNull()) {
        style.BackColor = skin.BackColor;
        style.BackColor2 = skin.BackColor2;
    }
    if (!style.FontColor.isValid())
        style.FontColor = skin.FontColor;
    return style;
}
