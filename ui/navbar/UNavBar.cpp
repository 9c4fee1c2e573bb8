/*
 * Implements the navigation bar widget and its groups and items. Groups are stacked top to bottom,
 * each a header plus, while expanded, an items area holding links or one child control. Layout
 * computes every rectangle afresh on each call from the view's metrics and the groups' state.
 * Painting, hit testing, control placement and the rectangle queries all go through Layout.
 * Changes to groups, view or styles end in GroupChanged, which repositions controls and schedules
 * a repaint. Mouse handling tracks a hot hit and a pressed hit, and a click counts only when press
 * and release land on the same header or link.
 */
#include "ui/navbar/UNavBar.h"
#include "ui/navbar/UNavBarStandardView.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QToolTip>

namespace {
// Room above and below the links or the control of an expanded group.
constexpr int ItemsAreaPadding = 4;
// A link keeps room for a small picture before its caption, as wide as it is high.
constexpr int LinkImageSize = 16;
// Gap between a link's picture slot and its caption.
constexpr int LinkCaptionGap = 4;
// Header captions are inset by this much on both sides.
constexpr int HeaderCaptionIndent = 8;
} // namespace

TNavBarItem::TNavBarItem(TNavBar* Bar, const QString& Name)
    : TTranslatedCaption(Bar, Name, [Bar](const QString&) { Bar->viewport()->update(); }) {}

TNavBarGroup::TNavBarGroup(TNavBar* Bar, const QString& Name)
    : TTranslatedCaption(Bar, Name, [Bar](const QString&) { Bar->viewport()->update(); }) {}

TNavBar* TNavBarGroup::Bar() const {
    // The cast assumes the group's parent is the bar it was constructed with.
    return static_cast<TNavBar*>(parent());
}

void TNavBarGroup::SetExpanded(bool Value) {
    // An unchanged state returns early, so no expand or collapse signal fires.
    if (FExpanded == Value)
        return;
    FExpanded = Value;
    // Controls are placed before the signal, so handlers see the new layout.
    Bar()->GroupChanged();
    if (Value)
        emit Bar()->GroupExpanded(this);
    else
        emit Bar()->GroupCollapsed(this);
}

void TNavBarGroup::AddLink(TNavBarItem* Item) {
    // Null and duplicate items are ignored, so each item is linked at most once per group.
    if (!Item || FLinks.contains(Item))
        return;
    FLinks.append(Item);
    Bar()->GroupChanged();
}

void TNavBarGroup::SetSelectedLink(TNavBarItem* Link) {
    // Null clears the selection. An item from another group is refused, leaving the selection
    // unchanged.
    if (Link && !FLinks.contains(Link))
        return;
    FSelectedLink = Link;
    Bar()->viewport()->update();
}

void TNavBarGroup::SetControl(QWidget* Control) {
    // The old control only loses the bar's event filter; its parent is not changed here.
    if (FControl)
        FControl->removeEventFilter(Bar());
    FControl = Control;
    if (Control) {
        // The viewport becomes the parent so that Layout's viewport coordinates place the control
        // directly. The filter lets the bar relayout when the control's height changes.
        Control->setParent(Bar()->viewport());
        Control->installEventFilter(Bar());
    }
    Bar()->GroupChanged();
}

void TNavBarGroup::SetBackgroundStyle(const TNavBarStyle* Style) {
    FBackgroundStyle = Style;
    Bar()->viewport()->update();
}

TNavBar::TNavBar(QWidget* Parent) : QAbstractScrollArea(Parent), FView(std::make_shared<TNavBarStandardView>()) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Whatever the view or the background handler leaves unpainted shows the parent.
    viewport()->setAutoFillBackground(false);
    // Move events arrive without a pressed button, which hot tracking needs.
    viewport()->setMouseTracking(true);
    // A style-sheet change to any skin property rebuilds the styles from the view.
    connect(this, &TNavBar::SkinChanged, this, &TNavBar::ReassignStyles);
    // Fills the styles from the standard view before the first paint.
    ReassignStyles();
}

TNavBar::~TNavBar() {
    // Each control is detached from this bar's event filter before the bar's members are
    // destroyed.
    for (TNavBarGroup* group : FGroups)
        if (group->FControl)
            group->FControl->removeEventFilter(this);
}

TNavBarGroup* TNavBar::AddGroup(const QString& Name) {
    auto* group = new TNavBarGroup(this, Name);
    // Groups are appended, so they are laid out in creation order.
    FGroups.append(group);
    GroupChanged();
    return group;
}

TNavBarItem* TNavBar::AddItem(const QString& Name) {
    // The item is returned unlinked; it appears only after a group links it with AddLink.
    return new TNavBarItem(this, Name);
}

void TNavBar::ActivateGroup(TNavBarGroup* Group, TNavBarItem* Link) {
    // A null group, or one that is not in this bar, leaves the active group as it was, but the
    // loop below still collapses every other group.
    if (Group && FGroups.contains(Group))
        FActiveGroup = Group;
    // The link is written directly, and the single GroupChanged below repaints.
    if (FActiveGroup && Link && FActiveGroup->FLinks.contains(Link))
        FActiveGroup->FSelectedLink = Link;
    // With groups A (made active, 3 links) and B (expanded), B collapses and A expands. An active
    // group with no links keeps its expanded state.
    for (TNavBarGroup* group : FGroups) {
        if (group != FActiveGroup)
            group->FExpanded = false;
        else if (!group->FLinks.isEmpty())
            group->FExpanded = true;
    }
    GroupChanged();
}

void TNavBar::SetSpaceBetweenGroups(int Value) {
    FSpaceBetweenGroups = Value;
    GroupChanged();
}

int TNavBar::EffectiveSpaceBetweenGroups() const {
    // Zero or any negative value falls back to the view's default.
    return FSpaceBetweenGroups > 0 ? FSpaceBetweenGroups : FView->DefaultSpaceBetweenGroups();
}

void TNavBar::SetView(int Id) {
    // An id the factory cannot create yields null and keeps the current view.
    if (std::shared_ptr<INavBarView> view = TNavBarViewFactory::Instance().CreateView(Id))
        SetView(std::move(view));
}

void TNavBar::SetView(std::shared_ptr<INavBarView> View) {
    if (!View)
        return;
    FView = std::move(View);
    // Styles come from the view, so switching views rebuilds them.
    ReassignStyles();
}

void TNavBar::SetBackgroundImage(const QPixmap& Image) {
    FBackgroundImage = Image;
    FStyles.Background.Image = Image;
    viewport()->update();
}

TNavBarSkin TNavBar::Skin() const {
    return {FSkinCaptionAddOn,    FSkinBackground, FSkinGroupHeader, FSkinGroupHeaderActive,
            FSkinGroupHeaderText, FSkinItemsArea,  FSkinItemText,    FSkinItemHotText};
}

void TNavBar::ReassignStyles() {
    // A picture set with SetBackgroundImage is reapplied after the view's defaults, which may
    // replace it.
    FView->AssignDefaultStyles(*this, FStyles);
    if (!FBackgroundImage.isNull())
        FStyles.Background.Image = FBackgroundImage;
    GroupChanged();
}

int TNavBar::GroupCaptionHeight(const TNavBarGroup*) const {
    // Every header is as high as the plain header font plus the view's add-on, whatever the group
    // or its state.
    return QFontMetrics(Style(TNavBarState::GroupHeader).Font).height() + FView->GroupCaptionHeightAddOn(*this);
}

int TNavBar::LinkHeight() const {
    const QMargins edges = FView->LinkImageEdges(*this);
    // Content is at least the picture slot, so a 13-pixel font still gives 16. Top and bottom
    // edges of 2 each then make 20.
    const int content = std::max(QFontMetrics(Style(TNavBarState::Item).Font).height(), LinkImageSize);
    return content + edges.top() + edges.bottom();
}

int TNavBar::GroupItemsAreaHeight(const TNavBarGroup* Group) const {
    // A control wins over links: a 100-pixel control gives 100 + 8 = 108.
    if (Group->FControl)
        return Group->FControl->height() + 2 * ItemsAreaPadding;
    if (!Group->FLinks.isEmpty())
        return static_cast<int>(Group->FLinks.size()) * LinkHeight() + 2 * ItemsAreaPadding;
    return 0;
}

QList<TNavBar::TGroupRects> TNavBar::Layout() const {
    const QPoint edges = GroupEdges();
    // A viewport narrower than both insets gives width 0, not a negative width.
    const int width = std::max(0, viewport()->width() - 2 * edges.x());
    const int space = EffectiveSpaceBetweenGroups();
    QList<TGroupRects> rects;
    int top = edges.y();
    for (const TNavBarGroup* group : FGroups) {
        TGroupRects r;
        r.Header = QRect(edges.x(), top, width, GroupCaptionHeight(group));
        top += r.Header.height();
        // A collapsed group, or an expanded one with neither links nor a control, gets an empty
        // Items rect. Callers read that as nothing to show.
        const int items = group->FExpanded ? GroupItemsAreaHeight(group) : 0;
        if (items > 0)
            r.Items = QRect(edges.x(), top, width, items);
        // Spacing follows every group, including the last. With edge 0, 24-pixel headers, a first
        // group expanded to 68 and spacing 4, the headers start at 0 and 96.
        top += items + space;
        rects.append(r);
    }
    return rects;
}

QRect TNavBar::GroupHeaderRect(const TNavBarGroup* Group) const {
    const qsizetype i = FGroups.indexOf(Group);
    // Rebuilds the whole layout for one lookup. A group not in this bar gets an empty rect.
    return i < 0 ? QRect() : Layout()[i].Header;
}

QRect TNavBar::ItemsAreaRect(const TNavBarGroup* Group) const {
    const qsizetype i = FGroups.indexOf(Group);
    return i < 0 ? QRect() : Layout()[i].Items;
}

QRect TNavBar::LinkRect(const TNavBarGroup* Group, int Index) const {
    const QRect items = ItemsAreaRect(Group);
    // No link rectangles exist for a collapsed group, a group showing a control, or an index out
    // of range.
    if (items.isEmpty() || Group->FControl || Index < 0 || Index >= Group->FLinks.size())
        return {};
    // Link 2 with 20-pixel links starts 4 + 40 = 44 pixels below the items area's top.
    return {items.x(), items.y() + ItemsAreaPadding + Index * LinkHeight(), items.width(), LinkHeight()};
}

TNavBarState TNavBar::HeaderState(const TNavBarGroup* Group) const {
    const THit header{const_cast<TNavBarGroup*>(Group), -1};
    // The pressed state shows only while the mouse is still over the pressed header; dragging off
    // shows the hot or plain state.
    const bool pressed = FPressed == header && FHot == header;
    const bool hot = FHot == header;
    // The active group has its own three states; hovering it gives GroupHeaderActiveHotTracked.
    if (Group == FActiveGroup)
        return pressed ? TNavBarState::GroupHeaderActivePressed
                       : (hot ? TNavBarState::GroupHeaderActiveHotTracked : TNavBarState::GroupHeaderActive);
    return pressed ? TNavBarState::GroupHeaderPressed
                   : (hot ? TNavBarState::GroupHeaderHotTracked : TNavBarState::GroupHeader);
}

TNavBarState TNavBar::LinkState(const TNavBarGroup* Group, int Index) const {
    const THit link{const_cast<TNavBarGroup*>(Group), Index};
    // The selected link shows as pressed: the view has no state of its own for it.
    const bool selected = Index >= 0 && Index < Group->FLinks.size() && Group->FSelectedLink == Group->FLinks[Index];
    if ((FPressed == link && FHot == link) || selected)
        return TNavBarState::ItemPressed;
    return FHot == link ? TNavBarState::ItemHotTracked : TNavBarState::Item;
}

TNavBarElementInfo TNavBar::HeaderInfo(const TNavBarGroup* Group, const QRect& Rect) const {
    TNavBarElementInfo info;
    info.Bar = this;
    info.Group = Group;
    info.Rect = Rect;
    info.CaptionRect = Rect.adjusted(HeaderCaptionIndent, 0, -HeaderCaptionIndent, 0);
    info.Caption = Group->Caption();
    info.State = HeaderState(Group);
    info.Style = &Style(info.State);
    return info;
}

TNavBarElementInfo TNavBar::LinkInfo(const TNavBarGroup* Group, int Index) const {
    const QMargins edges = FView->LinkImageEdges(*this);
    TNavBarElementInfo info;
    info.Bar = this;
    info.Group = Group;
    info.Link = Group->FLinks[Index];
    info.Rect = LinkRect(Group, Index);
    // The caption starts after the left edge, the 16-pixel picture slot and the 4-pixel gap, so
    // with a left edge of 0 it starts 20 pixels in.
    info.CaptionRect = info.Rect.adjusted(edges.left() + LinkImageSize + LinkCaptionGap, 0, -edges.right(), 0);
    info.Caption = info.Link->Caption();
    info.State = LinkState(Group, Index);
    info.Style = &Style(info.State);
    return info;
}

TNavBar::THit TNavBar::HitAt(const QPoint& Pos) const {
    // Headers are tested before links. The items area of a group showing a control gives no hit.
    const QList<TGroupRects> rects = Layout();
    for (qsizetype g = 0; g < FGroups.size(); ++g) {
        TNavBarGroup* group = FGroups[g];
        if (rects[g].Header.contains(Pos))
            return {group, -1};
        if (group->FControl || !rects[g].Items.contains(Pos))
            continue;
        for (int l = 0; l < group->FLinks.size(); ++l)
            if (LinkRect(group, l).contains(Pos))
                return {group, l};
    }
    return {};
}

void TNavBar::SetHot(const THit& Hit) {
    // Repaints only when the hit changes, so moves within one link cost nothing.
    if (FHot == Hit)
        return;
    FHot = Hit;
    viewport()->update();
}

void TNavBar::GroupChanged() {
    PlaceControls();
    viewport()->update();
}

void TNavBar::PlaceControls() {
    // Marks geometry changes made here, so the resize events they cause don't start another
    // placement through eventFilter.
    FPlacing = true;
    const QList<TGroupRects> rects = Layout();
    for (qsizetype g = 0; g < FGroups.size(); ++g) {
        QWidget* control = FGroups[g]->FControl;
        if (!control)
            continue;
        const QRect& items = rects[g].Items;
        if (!items.isEmpty())
            control->setGeometry(items.x(), items.y() + ItemsAreaPadding, items.width(), control->height());
        // A collapsed group hides its control. Only the control's position and width follow the
        // layout; its height stays its own.
        control->setVisible(!items.isEmpty());
    }
    FPlacing = false;
}

void TNavBar::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QRect all = viewport()->rect();
    // With no handler, or a handler returning false, the view paints the background.
    if (!OnCustomDrawBackground || !OnCustomDrawBackground(painter, all))
        FView->DrawBackground(painter, *this, all);
    const QList<TGroupRects> rects = Layout();
    for (qsizetype g = 0; g < FGroups.size(); ++g) {
        const TNavBarGroup* group = FGroups[g];
        FView->DrawGroupHeader(painter, HeaderInfo(group, rects[g].Header));
        if (rects[g].Items.isEmpty())
            continue;
        FView->DrawItemsArea(painter, *group, rects[g].Items);
        // Under a control the items area is painted but no links are.
        if (!group->FControl)
            for (int l = 0; l < group->FLinks.size(); ++l)
                FView->DrawLink(painter, LinkInfo(group, l));
    }
}

void TNavBar::mouseMoveEvent(QMouseEvent* Event) {
    SetHot(HitAt(Event->position().toPoint()));
}

void TNavBar::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton)
        return;
    // Hot is recomputed because a press may arrive without a preceding move.
    FHot = HitAt(Event->position().toPoint());
    FPressed = FHot;
    viewport()->update();
}

void TNavBar::mouseReleaseEvent(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton)
        return;
    const THit pressed = FPressed;
    // Cleared before any signal, so handlers and repaints see nothing pressed.
    FPressed = {};
    FHot = HitAt(Event->position().toPoint());
    viewport()->update();
    // Releasing anywhere other than the pressed header or link cancels the click.
    if (!pressed.Group || !(pressed == FHot))
        return;
    TNavBarGroup* group = pressed.Group;
    if (pressed.Link < 0) {
        // A GroupClicked handler may delete the group; the QPointer tells whether it still exists
        // before it is used again.
        const QPointer<TNavBarGroup> alive(group);
        emit GroupClicked(group);
        // Only expandable groups with links or a control toggle. Going through SetExpanded fires
        // GroupExpanded or GroupCollapsed.
        if (alive && group->FExpandable && group->HasItems())
            group->SetExpanded(!group->FExpanded);
    } else if (pressed.Link < group->FLinks.size()) {
        TNavBarItem* link = group->FLinks[pressed.Link];
        group->SetSelectedLink(link);
        // Selection is set before the signal, so handlers see the clicked link as selected.
        emit LinkClicked(group, link);
    }
}

bool TNavBar::viewportEvent(QEvent* Event) {
    // Leaving the viewport clears hot tracking.
    if (Event->type() == QEvent::Leave)
        SetHot({});
    if (Event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(Event);
        const THit hit = HitAt(help->pos());
        QString hint;
        // Group hints depend on ShowGroupHints; link hints show whenever they are not empty.
        if (hit.Group && hit.Link < 0 && FShowGroupHints)
            hint = hit.Group->Hint();
        else if (hit.Group && hit.Link >= 0)
            hint = hit.Group->FLinks[hit.Link]->Hint();
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, viewport());
        // Tooltip events are consumed here and not passed to the base class.
        return true;
    }
    return QAbstractScrollArea::viewportEvent(Event);
}

void TNavBar::resizeEvent(QResizeEvent* Event) {
    QAbstractScrollArea::resizeEvent(Event);
    // A new width must reach the controls.
    PlaceControls();
}

void TNavBar::changeEvent(QEvent* Event) {
    QAbstractScrollArea::changeEvent(Event);
    // Font, palette and style changes can alter metrics, so styles are rebuilt from the view.
    if (Event->type() == QEvent::FontChange || Event->type() == QEvent::PaletteChange ||
        Event->type() == QEvent::StyleChange)
        ReassignStyles();
}

bool TNavBar::eventFilter(QObject* Watched, QEvent* Event) {
    // A control that changes its height moves every group below it.
    if (Event->type() == QEvent::Resize && !FPlacing)
        GroupChanged();
    return QAbstractScrollArea::eventFilter(Watched, Event);
}
