/*
 * Hosts a list view inside a QMenu so that a column's filter values look like menu items but are
 * drawn lazily. The menu holds one QWidgetAction whose widget is the list view. The model and
 * delegate hold no data of their own: they read the entry count, texts, style option and row size
 * back from the TGridFilterList. SetEntries stores the values, measures one row, resets the model
 * and fixes the view's size. A click, or activation of a row, goes through Choose, which closes
 * the menu and reports the raw value.
 */
#include "ui/window/UGridFilterList.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionMenuItem>
#include <QStyledItemDelegate>
#include <QWidgetAction>
#include <algorithm>

namespace {

// The entries as rows: the list view only asks for the rows it shows.
class TEntriesModel : public QAbstractListModel {
public:
    // The model keeps only a reference to the list, so the row count is read again at each query.
    // After the values change, Reset must run before the view trusts any row.
    TEntriesModel(const TGridFilterList& List, QObject* Parent) : QAbstractListModel(Parent), FList(List) {}
    [[nodiscard]] int rowCount(const QModelIndex& Parent) const override {
        return Parent.isValid() ? 0 : FList.EntryCount();
    }
    // The begin/end pair with nothing between them tells the view that every row may have changed;
    // SetEntries calls it after replacing the values.
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    [[nodiscard]] QVariant data(const QModelIndex& Index, int Role) const override {
        if (Role != Qt::DisplayRole || !Index.isValid())
            return {};
        return FList.EntryText(Index.row());
    }

private:
    const TGridFilterList& FList;
};

// Draws each row as the style draws a menu item of the list, highlighted under the mouse or the
// keyboard as a menu's active item is.
class TEntryDelegate : public QStyledItemDelegate {
public:
    TEntryDelegate(const TGridFilterList& List, QObject* Parent) : QStyledItemDelegate(Parent), FList(List) {}
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        QStyleOptionMenuItem item;
        // The highlighted row is the view's current index, which hovering (see the entered
        // connection) and the arrow keys move, since the view has no selection.
        FList.InitEntryOption(item, Index.row(), Index == FList.List()->currentIndex());
        item.rect = Option.rect;
        FList.style()->drawControl(QStyle::CE_MenuItem, &item, Painter, &FList);
    }
    // Every row reports the single size measured in SetEntries, matching setUniformItemSizes so
    // the view never measures rows one by one.
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return FList.EntrySize();
    }

private:
    const TGridFilterList& FList;
};

} // namespace

TGridFilterList::TGridFilterList(QWidget* Parent) : QMenu(Parent) {
    FList = new QListView;
    FList->setFrameShape(QFrame::NoFrame);
    FList->setUniformItemSizes(true);
    FList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FList->setSelectionMode(QAbstractItemView::NoSelection);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setMouseTracking(true);
    FList->viewport()->setAutoFillBackground(false);
    FList->setAutoFillBackground(false);
    FList->setModel(new TEntriesModel(*this, FList));
    FList->setItemDelegate(new TEntryDelegate(*this, FList));
    // Hovering makes the row under the mouse current, which is what the delegate paints as
    // highlighted.
    connect(FList, &QListView::entered, FList, [this](const QModelIndex& Index) { FList->setCurrentIndex(Index); });
    // Both a click and activation lead to Choose; its FChosen guard keeps a single gesture that
    // emits both signals from choosing twice.
    connect(FList, &QListView::clicked, this, [this](const QModelIndex& Index) { Choose(Index.row()); });
    connect(FList, &QListView::activated, this, [this](const QModelIndex& Index) { Choose(Index.row()); });
    auto* holder = new QWidgetAction(this);
    holder->setDefaultWidget(FList);
    addAction(holder);
}

TGridFilterList::~TGridFilterList() {
    delete FList;
}

void TGridFilterList::SetEntries(const QString& AllText, const QStringList& Values, const QString& Current) {
    FAllText = AllText;
    FValues = Values;
    // Entry numbers are value positions plus one, because entry 0 is the all-values text. The
    // first case-insensitive match wins. For example, with Values {"a","B"} and Current "b",
    // FChecked becomes 2; an empty Current leaves -1.
    FChecked = -1;
    if (!Current.isEmpty())
        for (qsizetype i = 0; i < FValues.size() && FChecked < 0; ++i)
            if (FValues[i].compare(Current, Qt::CaseInsensitive) == 0)
                FChecked = static_cast<int>(i) + 1;

    // Measured as a menu measures its items: the widest text in the menu's font, one height for all.
    const QFontMetrics metrics(font());
    // The height starts at the font's line height, so a list holding only the all-values entry
    // still gets a full row height.
    QSize text(0, metrics.height());
    for (int entry = 0; entry < EntryCount(); ++entry) {
        const QRect bounds = metrics.boundingRect(QRect(0, 0, INT_MAX, INT_MAX),
                                                  Qt::TextSingleLine | Qt::TextShowMnemonic, EntryText(entry));
        text = text.expandedTo(bounds.size());
    }
    QStyleOptionMenuItem item;
    // Entry 1 is measured as a checkable item, so the width includes room for the check mark. If
    // no value exists, EntryText returns the text for an empty value.
    InitEntryOption(item, 1, false);
    FEntrySize = style()->sizeFromContents(QStyle::CT_MenuItem, &item, text, this);
    // This cast holds because the constructor installed a TEntriesModel as the view's model.
    static_cast<TEntriesModel*>(FList->model())->Reset();

    // As many rows as the screen has room for; the rest scroll.
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
    const int frame = 2 * (style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, this) +
                           style()->pixelMetric(QStyle::PM_MenuVMargin, nullptr, this));
    // Without a screen there is room for every row.
    const int room = screen ? screen->availableGeometry().height() - frame : EntryCount() * FEntrySize.height();
    // For example, with 800 pixels of room and 20-pixel rows, 40 rows fit; with only 3 entries the
    // clamp gives 3. Rows never drop below 1.
    const int rows = std::clamp(room / std::max(1, FEntrySize.height()), 1, EntryCount());
    // The scroll bar's width is added only when some rows must scroll, so the text is not covered.
    const int bar = rows < EntryCount() ? FList->verticalScrollBar()->sizeHint().width() : 0;
    FList->setFixedSize(FEntrySize.width() + bar, rows * FEntrySize.height());
}

QString TGridFilterList::EntryText(int Entry) const {
    if (Entry == 0)
        return FAllText;
    // A value is catalogue text: an "&" is shown, never taken as a shortcut.
    return QString(FValues.value(Entry - 1)).replace(u'&', QStringLiteral("&&"));
}

QStringList TGridFilterList::Entries() const {
    QStringList entries;
    entries.reserve(EntryCount());
    for (int entry = 0; entry < EntryCount(); ++entry)
        entries << EntryText(entry);
    return entries;
}

void TGridFilterList::InitEntryOption(QStyleOptionMenuItem& Option, int Entry, bool Highlighted) const {
    Option.initFrom(this);
    Option.palette = palette();
    Option.state = QStyle::State_Enabled;
    if (window()->isActiveWindow())
        Option.state |= QStyle::State_Active;
    if (Highlighted)
        Option.state |= QStyle::State_Selected;
    Option.font = font();
    Option.fontMetrics = QFontMetrics(Option.font);
    Option.menuHasCheckableItems = true;
    Option.checkType = Entry == 0 ? QStyleOptionMenuItem::NotCheckable : QStyleOptionMenuItem::NonExclusive;
    Option.checked = Entry != 0 && Entry == FChecked;
    Option.menuItemType = QStyleOptionMenuItem::Normal;
    Option.text = EntryText(Entry);
    Option.reservedShortcutWidth = 0;
    Option.maxIconWidth = 0;
    Option.menuRect = rect();
}

void TGridFilterList::Choose(int Entry) {
    if (FChosen || Entry < 0 || Entry >= EntryCount())
        return;
    FChosen = true;
    // The reported value is the stored value, not the menu text with doubled ampersands; the
    // all-values entry reports an empty string.
    const QString value = Entry == 0 ? QString() : FValues[Entry - 1];
    // The menu closes before OnChosen runs, so the callback sees it already closed.
    close();
    if (OnChosen)
        OnChosen(value);
}
