#pragma once
#include "ui/navbar/UNavBarView.h"

// The id a bar reports while it shows the standard view (no registered view has it).
inline constexpr int NavBarStandardViewId = 0;

// The view every bar starts in: the application palette and the bar's own font, groups 12 pixels
// (at 96 dots per inch) in from the bar's top-left corner, captions 12 pixels higher than their text.
// The program's own views derive from it and change what they need.
class TNavBarStandardView : public INavBarView {
public:
    [[nodiscard]] int Id() const override { return NavBarStandardViewId; }
    [[nodiscard]] int GroupCaptionHeightAddOn(const TNavBar& Bar) const override;
    [[nodiscard]] QPoint GroupEdges(const TNavBar& Bar) const override;
    [[nodiscard]] QMargins LinkImageEdges(const TNavBar& Bar) const override;
    [[nodiscard]] int DefaultSpaceBetweenGroups() const override { return 12; }
    void AssignDefaultStyles(const TNavBar& Bar, TNavBarStyles& Styles) const override;

    void DrawBackground(QPainter& Painter, const TNavBar& Bar, const QRect& Rect) const override;
    void DrawGroupHeader(QPainter& Painter, const TNavBarElementInfo& Header) const override;
    void DrawGroupCaptionText(QPainter& Painter, const TNavBarElementInfo& Header) const override;
    void DrawItemsArea(QPainter& Painter, const TNavBarGroup& Group, const QRect& Rect) const override;
    void DrawLink(QPainter& Painter, const TNavBarElementInfo& Link) const override;
    void DrawItemCaption(QPainter& Painter, const TNavBarElementInfo& Link) const override;

protected:
    // Fills one state's style; Styles holds the states assigned before it (already reset).
    virtual void AssignDefaultStyle(TNavBarState State, const TNavBar& Bar, TNavBarStyles& Styles) const;
    // The bar's background and the items area of a group without a background style of its own.
    virtual void AssignBackgroundStyle(const TNavBar& Bar, TNavBarStyle& Style) const;
    [[nodiscard]] virtual TNavBarStyle ItemsAreaStyle(const TNavBar& Bar) const;
    // The style an element is drawn with (the skinned views fill in what their styles leave unset).
    [[nodiscard]] virtual TNavBarStyle DrawingStyle(const TNavBarElementInfo& Element) const;
    // Draws a caption in the style's font and colour, single line, vertically centred.
    void DrawCaption(QPainter& Painter, const TNavBarElementInfo& Element, Qt::TextElideMode Elide) const;
};

// Base of the skinned views: the standard look with what the bar's skin sets (TNavBarSkin, from the
// style sheet) laid over it. Colours a view's own style leaves unset are drawn in the skin's.
class TNavBarSkinView : public TNavBarStandardView {
public:
    [[nodiscard]] int GroupCaptionHeightAddOn(const TNavBar& Bar) const override;

protected:
    void AssignDefaultStyle(TNavBarState State, const TNavBar& Bar, TNavBarStyles& Styles) const override;
    void AssignBackgroundStyle(const TNavBar& Bar, TNavBarStyle& Style) const override;
    [[nodiscard]] TNavBarStyle ItemsAreaStyle(const TNavBar& Bar) const override;
    [[nodiscard]] TNavBarStyle DrawingStyle(const TNavBarElementInfo& Element) const override;
    // The state's style as the skin gives it.
    [[nodiscard]] TNavBarStyle SkinStyle(TNavBarState State, const TNavBar& Bar) const;
};

// Fills Rect with the style's background colours at their opacity, then its picture stretched.
void FillNavBarStyle(QPainter& Painter, const QRect& Rect, const TNavBarStyle& Style);
[[nodiscard]] bool IsGroupHeaderState(TNavBarState State);
