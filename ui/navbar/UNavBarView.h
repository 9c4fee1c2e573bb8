#pragma once
#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class QPainter;
class TNavBar;
class TNavBarGroup;
class TNavBarItem;

// The nine drawing states of a navigation bar's group headers and links, each with a style.
enum class TNavBarState {
    GroupHeader,
    GroupHeaderActive,
    GroupHeaderActiveHotTracked,
    GroupHeaderActivePressed,
    GroupHeaderHotTracked,
    GroupHeaderPressed,
    Item,
    ItemHotTracked,
    ItemPressed,
};
inline constexpr int NavBarStateCount = 9;

// How one element is drawn: its font and font colour, a vertical gradient of two background colours
// (unset colours draw nothing), each with its opacity (255 opaque, 0 invisible), a picture drawn
// stretched over them, and the caption's horizontal alignment.
struct TNavBarStyle {
    QFont Font;
    QColor FontColor;
    QColor BackColor;
    QColor BackColor2;
    int AlphaBlending = 255;
    int AlphaBlending2 = 255;
    QPixmap Image;
    Qt::Alignment HAlignment = Qt::AlignLeft;
    // A view that sets the font marks it, so a skin leaves it alone.
    bool FontAssigned = false;
};

// The styles a view assigns to a bar: one per state and the bar's background.
struct TNavBarStyles {
    std::array<TNavBarStyle, NavBarStateCount> States;
    TNavBarStyle Background;
    TNavBarStyle& operator[](TNavBarState State) { return States[static_cast<size_t>(State)]; }
    const TNavBarStyle& operator[](TNavBarState State) const { return States[static_cast<size_t>(State)]; }
};

// What a painter is handed for one group header or one link: where it is and how it looks now.
struct TNavBarElementInfo {
    const TNavBar* Bar = nullptr;
    const TNavBarGroup* Group = nullptr;
    const TNavBarItem* Link = nullptr; // null for a group header
    QRect Rect;
    QRect CaptionRect;
    QString Caption;
    TNavBarState State = TNavBarState::GroupHeader;
    const TNavBarStyle* Style = nullptr;
};

// A navigation-bar view: the painter and its view information behind one face. The view fixes the
// bar's metrics and the default style of every state, and draws the bar's elements.
class INavBarView {
public:
    virtual ~INavBarView() = default;
    [[nodiscard]] virtual int Id() const = 0;

    // Added to the text height of the group header font to give a group caption's height.
    [[nodiscard]] virtual int GroupCaptionHeightAddOn(const TNavBar& Bar) const = 0;
    // Horizontal and vertical offset of the first group from the bar's top-left corner; groups keep
    // the horizontal one on both sides.
    [[nodiscard]] virtual QPoint GroupEdges(const TNavBar& Bar) const = 0;
    // Offsets of a link's picture in its row; the left one indents the links.
    [[nodiscard]] virtual QMargins LinkImageEdges(const TNavBar& Bar) const = 0;
    // Space between groups when the bar's own setting is 0.
    [[nodiscard]] virtual int DefaultSpaceBetweenGroups() const = 0;
    // Resets and fills the background style, then every default style in the order of TNavBarState.
    virtual void AssignDefaultStyles(const TNavBar& Bar, TNavBarStyles& Styles) const = 0;

    virtual void DrawBackground(QPainter& Painter, const TNavBar& Bar, const QRect& Rect) const = 0;
    virtual void DrawGroupHeader(QPainter& Painter, const TNavBarElementInfo& Header) const = 0;
    virtual void DrawGroupCaptionText(QPainter& Painter, const TNavBarElementInfo& Header) const = 0;
    // The area under an expanded group's header that holds its links or its control.
    virtual void DrawItemsArea(QPainter& Painter, const TNavBarGroup& Group, const QRect& Rect) const = 0;
    virtual void DrawLink(QPainter& Painter, const TNavBarElementInfo& Link) const = 0;
    virtual void DrawItemCaption(QPainter& Painter, const TNavBarElementInfo& Link) const = 0;
};

// The views bars can be switched to by id. Ids are unique; the order of registration is kept.
class TNavBarViewFactory {
public:
    using TCreator = std::function<std::shared_ptr<INavBarView>()>;
    // Fired after each registration (true) and removal (false).
    using TChangeHandler = std::function<void(int Id, bool Registered)>;

    static TNavBarViewFactory& Instance();

    // False, changing nothing, when the id is taken.
    bool RegisterView(int Id, const QString& Name, TCreator Creator);
    // False when the id is not registered.
    bool UnregisterView(int Id);
    [[nodiscard]] bool IsRegistered(int Id) const;
    [[nodiscard]] QString ViewName(int Id) const;
    [[nodiscard]] QList<int> Ids() const;
    // A new view of that id; null when the id is not registered.
    [[nodiscard]] std::shared_ptr<INavBarView> CreateView(int Id) const;
    void SetOnChange(TChangeHandler Handler) { FOnChange = std::move(Handler); }

private:
    struct TEntry {
        int Id;
        QString Name;
        TCreator Creator;
    };
    const TEntry* Find(int Id) const;
    QList<TEntry> FEntries;
    TChangeHandler FOnChange;
};
