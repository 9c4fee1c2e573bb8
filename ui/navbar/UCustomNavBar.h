#pragma once
#include "ui/navbar/UNavBarStandardView.h"

#include <QString>

// The program's three navigation-bar views. The main window shows the menu bar in view 102 and the
// device and current-actions bars in view 101 once its skin has loaded; view 100 is registered but
// not chosen by the program.
inline constexpr int NavBarViewMenuSkinned = 100;
inline constexpr int NavBarViewOtherSkinned = 101;
inline constexpr int NavBarViewMenuStyled = 102;

// Picture files of view 102 in the graphics folder.
inline constexpr char NavBarGroupHeaderPicture[] = "navbar_group_header.png";
inline constexpr char NavBarGroupItemPicture[] = "navbar_group_item.png";

// View 100: the menu on the skin; grey captions, red when active, hot-tracked or pressed.
class TNavBarView_Mirt_Menu_Skinned : public TNavBarSkinView {
public:
    [[nodiscard]] int Id() const override { return NavBarViewMenuSkinned; }
    [[nodiscard]] QPoint GroupEdges(const TNavBar& Bar) const override;
    void DrawItemCaption(QPainter& Painter, const TNavBarElementInfo& Link) const override;

protected:
    void AssignDefaultStyle(TNavBarState State, const TNavBar& Bar, TNavBarStyles& Styles) const override;
};

// View 101: the device and current-actions bars on the skin; grey bold headers except the pressed
// ones, everything else as the skin gives it.
class TNavBarView_Mirt_Other_Skinned : public TNavBarSkinView {
public:
    [[nodiscard]] int Id() const override { return NavBarViewOtherSkinned; }
    [[nodiscard]] QPoint GroupEdges(const TNavBar& Bar) const override;

protected:
    void AssignDefaultStyle(TNavBarState State, const TNavBar& Bar, TNavBarStyles& Styles) const override;
};

// View 102: the menu in its own colours and pictures, white captions on grey. A picture that cannot
// be read leaves its state drawn in the state's colours, opaque.
class TNavBarView_Mirt_Menu_Styled : public TNavBarStandardView {
public:
    // GraphicsFolder ends with "/"; the program's graphics folder by default.
    explicit TNavBarView_Mirt_Menu_Styled(QString GraphicsFolder = QString());
    [[nodiscard]] int Id() const override { return NavBarViewMenuStyled; }
    [[nodiscard]] int GroupCaptionHeightAddOn(const TNavBar& Bar) const override;
    [[nodiscard]] QPoint GroupEdges(const TNavBar& Bar) const override;
    [[nodiscard]] QMargins LinkImageEdges(const TNavBar& Bar) const override;
    void DrawItemCaption(QPainter& Painter, const TNavBarElementInfo& Link) const override;

protected:
    void AssignDefaultStyle(TNavBarState State, const TNavBar& Bar, TNavBarStyles& Styles) const override;
    // Nothing: the bar's dark grey shows under the links.
    [[nodiscard]] TNavBarStyle ItemsAreaStyle(const TNavBar& Bar) const override;

private:
    void SetStylePicture(TNavBarStyle& Style, const char* FileName) const;
    QString FGraphicsFolder;
};

// Registers views 100, 101 and 102, in that order, with their ids and names; the program does this
// at start. Unregister removes 100, 101 and 102 in that order, at the end.
void RegisterCustomNavBarViews();
void UnregisterCustomNavBarViews();
