#pragma once
#include "foundation/widgets/UTranslateComponent.h"
#include "ui/navbar/UNavBarView.h"

#include <QAbstractScrollArea>
#include <QList>
#include <functional>
#include <memory>

class TNavBar;

// An item of a navigation bar. Groups show it as links; an item no group links is never shown.
// Its caption is translated with its object name as component name.
class TNavBarItem : public TTranslatedCaption {
    Q_OBJECT
public:
    TNavBarItem(TNavBar* Bar, const QString& Name);
    [[nodiscard]] QString Hint() const { return FHint; }
    void SetHint(const QString& Value) { FHint = Value; }

private:
    QString FHint;
};

// A group of a navigation bar: a header with a caption and hint, and under it, while expanded, its
// links or one control widget. Groups have no expand button; a click on the header of an
// expandable group with links or a control expands or collapses it.
class TNavBarGroup : public TTranslatedCaption {
    Q_OBJECT
public:
    TNavBarGroup(TNavBar* Bar, const QString& Name);

    [[nodiscard]] QString Hint() const { return FHint; }
    void SetHint(const QString& Value) { FHint = Value; }
    [[nodiscard]] bool Expandable() const { return FExpandable; }
    void SetExpandable(bool Value) { FExpandable = Value; }
    [[nodiscard]] bool Expanded() const { return FExpanded; }
    // Fires the bar's GroupExpanded or GroupCollapsed when the state changes.
    void SetExpanded(bool Value);

    void AddLink(TNavBarItem* Item);
    [[nodiscard]] const QList<TNavBarItem*>& Links() const { return FLinks; }
    // The group's own selected link, or null; an item the group does not link is refused.
    [[nodiscard]] TNavBarItem* SelectedLink() const { return FSelectedLink; }
    void SetSelectedLink(TNavBarItem* Link);

    // A widget shown in the items area (instead of links); the bar becomes its parent. Its height is
    // the control's own; the bar gives it the group's width.
    [[nodiscard]] QWidget* Control() const { return FControl; }
    void SetControl(QWidget* Control);
    // The style the items area is painted with; null: the view's.
    [[nodiscard]] const TNavBarStyle* BackgroundStyle() const { return FBackgroundStyle; }
    void SetBackgroundStyle(const TNavBarStyle* Style);

    [[nodiscard]] bool HasItems() const { return !FLinks.isEmpty() || FControl; }
    [[nodiscard]] TNavBar* Bar() const;

private:
    friend class TNavBar;
    QString FHint;
    bool FExpandable = false;
    bool FExpanded = false;
    QList<TNavBarItem*> FLinks;
    TNavBarItem* FSelectedLink = nullptr;
    QWidget* FControl = nullptr;
    const TNavBarStyle* FBackgroundStyle = nullptr;
};

// What a skin (the program's style sheet) sets for the skinned views, through the bar's
// qproperty-skin… properties; an unset value (-1, an invalid colour) keeps the standard look.
struct TNavBarSkin {
    int CaptionAddOn = -1;
    QColor Background;
    QColor GroupHeader;
    QColor GroupHeaderActive;
    QColor GroupHeaderText;
    QColor ItemsArea;
    QColor ItemText;
    QColor ItemHotText;
};

// A navigation bar painted by its view: groups stacked from the top, one of them the active group,
// hot-tracked and pressed headers and links under the mouse. Based on QAbstractScrollArea (its
// scroll bars stay off) so that form translation takes it for a component of the frame it sits in
// and not for a frame of its own.
class TNavBar : public QAbstractScrollArea {
    Q_OBJECT
    // Set by the style sheet (qproperty-skin…); see TNavBarSkin.
    Q_PROPERTY(int skinCaptionAddOn MEMBER FSkinCaptionAddOn NOTIFY SkinChanged)
    Q_PROPERTY(QColor skinBackground MEMBER FSkinBackground NOTIFY SkinChanged)
    Q_PROPERTY(QColor skinGroupHeader MEMBER FSkinGroupHeader NOTIFY SkinChanged)
    Q_PROPERTY(QColor skinGroupHeaderActive MEMBER FSkinGroupHeaderActive NOTIFY SkinChanged)
    Q_PROPERTY(QColor skinGroupHeaderText MEMBER FSkinGroupHeaderText NOTIFY SkinChanged)
    Q_PROPERTY(QColor skinItemsArea MEMBER FSkinItemsArea NOTIFY SkinChanged)
    Q_PROPERTY(QColor skinItemText MEMBER FSkinItemText NOTIFY SkinChanged)
    Q_PROPERTY(QColor skinItemHotText MEMBER FSkinItemHotText NOTIFY SkinChanged)
public:
    explicit TNavBar(QWidget* Parent = nullptr);
    ~TNavBar() override;

    TNavBarGroup* AddGroup(const QString& Name);
    TNavBarItem* AddItem(const QString& Name);
    [[nodiscard]] const QList<TNavBarGroup*>& Groups() const { return FGroups; }

    [[nodiscard]] TNavBarGroup* ActiveGroup() const { return FActiveGroup; }
    // The one way the active group changes: Group (when not null) becomes active and Link (when the
    // group links it) its selected link; every other group collapses and the active one expands
    // when it has links. No GroupExpanded or GroupCollapsed fires.
    void ActivateGroup(TNavBarGroup* Group, TNavBarItem* Link);

    // Space between groups; 0 takes the view's.
    [[nodiscard]] int SpaceBetweenGroups() const { return FSpaceBetweenGroups; }
    void SetSpaceBetweenGroups(int Value);
    [[nodiscard]] int EffectiveSpaceBetweenGroups() const;
    [[nodiscard]] bool ShowGroupHints() const { return FShowGroupHints; }
    void SetShowGroupHints(bool Value) { FShowGroupHints = Value; }

    // The view: the standard one until a registered id is chosen; an unregistered id keeps it.
    [[nodiscard]] const INavBarView& View() const { return *FView; }
    [[nodiscard]] int ViewId() const { return FView->Id(); }
    void SetView(int Id);
    void SetView(std::shared_ptr<INavBarView> View);

    [[nodiscard]] const TNavBarStyle& Style(TNavBarState State) const { return FStyles[State]; }
    // The bar's background style; a picture set here is drawn stretched over the bar.
    [[nodiscard]] const TNavBarStyle& BackgroundStyle() const { return FStyles.Background; }
    void SetBackgroundImage(const QPixmap& Image);
    [[nodiscard]] TNavBarSkin Skin() const;

    // Metrics of the current view.
    [[nodiscard]] QPoint GroupEdges() const { return FView->GroupEdges(*this); }
    [[nodiscard]] int GroupCaptionHeight(const TNavBarGroup* Group) const;
    // Links with their padding, or the control with its padding; 0 for a group with neither.
    [[nodiscard]] int GroupItemsAreaHeight(const TNavBarGroup* Group) const;
    [[nodiscard]] int LinkHeight() const;
    [[nodiscard]] QRect GroupHeaderRect(const TNavBarGroup* Group) const;
    // Empty while the group is collapsed.
    [[nodiscard]] QRect ItemsAreaRect(const TNavBarGroup* Group) const;
    [[nodiscard]] QRect LinkRect(const TNavBarGroup* Group, int Index) const;
    [[nodiscard]] TNavBarState HeaderState(const TNavBarGroup* Group) const;
    [[nodiscard]] TNavBarState LinkState(const TNavBarGroup* Group, int Index) const;

    // Painting the background: a handler that returns true has done it; otherwise the view does.
    std::function<bool(QPainter& Painter, const QRect& Rect)> OnCustomDrawBackground;

signals:
    void GroupClicked(TNavBarGroup* Group);
    void LinkClicked(TNavBarGroup* Group, TNavBarItem* Link);
    void GroupExpanded(TNavBarGroup* Group);
    void GroupCollapsed(TNavBarGroup* Group);
    void SkinChanged();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    bool viewportEvent(QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    friend class TNavBarGroup;
    // A header (Link -1) or a link under the mouse.
    struct THit {
        TNavBarGroup* Group = nullptr;
        int Link = -1;
        bool operator==(const THit&) const = default;
    };
    struct TGroupRects {
        QRect Header;
        QRect Items;
    };
    [[nodiscard]] THit HitAt(const QPoint& Pos) const;
    [[nodiscard]] QList<TGroupRects> Layout() const;
    [[nodiscard]] TNavBarElementInfo HeaderInfo(const TNavBarGroup* Group, const QRect& Rect) const;
    [[nodiscard]] TNavBarElementInfo LinkInfo(const TNavBarGroup* Group, int Index) const;
    void SetHot(const THit& Hit);
    void GroupChanged();
    void ReassignStyles();
    void PlaceControls();

    QList<TNavBarGroup*> FGroups;
    TNavBarGroup* FActiveGroup = nullptr;
    int FSpaceBetweenGroups = 0;
    bool FShowGroupHints = true;
    std::shared_ptr<INavBarView> FView;
    TNavBarStyles FStyles;
    QPixmap FBackgroundImage;
    int FSkinCaptionAddOn = -1;
    QColor FSkinBackground;
    QColor FSkinGroupHeader;
    QColor FSkinGroupHeaderActive;
    QColor FSkinGroupHeaderText;
    QColor FSkinItemsArea;
    QColor FSkinItemText;
    QColor FSkinItemHotText;
    THit FHot;
    THit FPressed;
    bool FPlacing = false;
};
