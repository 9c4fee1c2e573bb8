/*
 * Runs a modal dialog for picking the drive that holds an SD card. On each show it copies the
 * removable drives into plain rows of a table model, and a delegate draws each drive's icon.
 * Showing translates the texts, sizes the name column, fills the rows and registers once with
 * FSelectableDrives, whose callback refills the rows; focus follows a drive's identity across each
 * refill. OK stores the focused row's drive and ends the dialog with 1, and Cancel ends it with 2.
 * Closing clears the rows and unregisters, and the destructor unregisters as well.
 */
#include "device/dialogs/FSelectRemovableDriveDlg.h"
#include "device/drives/URemovableDrives.h"
#include "foundation/ULanguage.h"
#include "foundation/UPictureBox.h"
#include "foundation/USystemRoutines.h"
#include "foundation/UTranslateComponent.h"

#include <QAbstractTableModel>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// dcCount is the number of columns; it sizes the caption array and is what columnCount returns.
enum TDriveColumn { dcIcon, dcName, dcSize, dcFree, dcCount };

constexpr int RowHeight = 32;
constexpr int IconSize = RowHeight - 2; // drawn 1 pixel below the cell's top, so it ends above the next row

// A copy of what the grid shows for one drive, taken when the row was made.
struct TDriveRow {
    // Used only when OK is pressed: a refresh frees the object, and the rows are rebuilt with it.
    TRemovableDrive* Drive = nullptr;
    QIcon Icon;
    QString Name;
    // -1 means the size is unknown; sizeText shows it as an empty cell. The same holds for Free.
    int64_t Total = -1;
    int64_t Free = -1;
    // Which medium the row shows, read when the row was made: the focus follows it across a
    // rebuild without touching the freed object.
    QString Identity;
};

// Letter, serial ID and name joined by '|', for example "E|X1|CARD". Two rows match only when all
// three parts agree.
QString identityOf(const TRemovableDrive& Drive) {
    return QString(Drive.GetDriveLetter()) + u'|' + Drive.GetDriveSerialID() + u'|' + Drive.GetName();
}

// A size column shows a known size as a byte-size text and an unknown one (-1) as nothing.
QString sizeText(int64_t Size) {
    return Size < 0 ? QString() : FormatByteSize(Size);
}

// Rows 32 pixels high; the icon column is drawn here: the cell's background and frame, then the
// icon 4 pixels from the cell's left edge and 1 pixel from its top.
class TDriveRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Keeps the width the base class computes and forces the height to 32.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(RowHeight);
        return size;
    }

    // The model gives the icon only under UserRole, never under the decoration role. The base
    // paint therefore draws only the background, frame and empty text, and the icon is drawn once,
    // here.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        if (index.column() != dcIcon)
            return;
        const QIcon icon = index.data(Qt::UserRole).value<QIcon>();
        if (!icon.isNull())
            icon.paint(painter, QRect(option.rect.left() + 4, option.rect.top() + 1, IconSize, IconSize));
    }
};

} // namespace

// The grid's rows: plain values read from the drives when the rows were made, so nothing the
// grid shows is ever read from a drive object again (and no name is taken for markup).
class TDriveRowsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // A flat table: a valid parent has no rows, so the tree view shows no children.
    int rowCount(const QModelIndex& Parent = QModelIndex()) const override {
        return Parent.isValid() ? 0 : int(FRows.size());
    }
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override { return Parent.isValid() ? 0 : dcCount; }

    // Rows past the end and roles other than display text, apart from the icon column's UserRole
    // icon, give an empty value.
    QVariant data(const QModelIndex& Index, int Role) const override {
        if (!Index.isValid() || Index.row() >= int(FRows.size()))
            return {};
        const TDriveRow& row = FRows[size_t(Index.row())];
        if (Role == Qt::UserRole && Index.column() == dcIcon)
            return row.Icon;
        if (Role != Qt::DisplayRole)
            return {};
        switch (Index.column()) {
        case dcName:
            return row.Name;
        case dcSize:
            return sizeText(row.Total);
        case dcFree:
            return sizeText(row.Free);
        default:
            return QString(); // the icon column's text is empty
        }
    }

    // Captions are only for horizontal display text in the range 0 to dcCount - 1.
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
        if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole && Section >= 0 && Section < dcCount)
            return FCaptions[Section];
        return {};
    }

    // Column must be below dcCount, because the array is indexed without a check. The signal makes
    // the header repaint with the new text.
    void SetCaption(int Column, const QString& Caption) {
        FCaptions[Column] = Caption;
        emit headerDataChanged(Qt::Horizontal, Column, Column);
    }

    // The reset drops the view's current index, which is why PopulateRemovableDrives reads the
    // focused identity before calling this.
    void SetRows(std::vector<TDriveRow> Rows) {
        beginResetModel();
        FRows = std::move(Rows);
        endResetModel();
    }
    [[nodiscard]] const std::vector<TDriveRow>& Rows() const { return FRows; }

private:
    std::vector<TDriveRow> FRows;
    QString FCaptions[dcCount];
};

// The dialog has a fixed size of 592×312. The icon, size and free columns have fixed widths; the
// name column gets whatever FormShow leaves for it.
TFormSelectRemovableDriveDlg::TFormSelectRemovableDriveDlg(QWidget* Parent) : TFormBaseDlg(Parent) {
    setObjectName(QStringLiteral("FormSelectRemovableDriveDlg"));
    setFixedSize(592, 312);
    PanelHeading->show();

    cxLabelInfoText = CreatePlainLabel(PanelClient, "cxLabelInfoText", true);

    FRows = new TDriveRowsModel(this);
    GridSelectRemovableDrive = new QTreeView(PanelClient);
    GridSelectRemovableDrive->setObjectName(QStringLiteral("GridSelectRemovableDrive"));
    GridSelectRemovableDrive->setModel(FRows);
    GridSelectRemovableDrive->setItemDelegate(new TDriveRowDelegate(GridSelectRemovableDrive));
    GridSelectRemovableDrive->setRootIsDecorated(false);
    GridSelectRemovableDrive->setItemsExpandable(false);
    GridSelectRemovableDrive->setUniformRowHeights(true);
    GridSelectRemovableDrive->setSortingEnabled(false);
    GridSelectRemovableDrive->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridSelectRemovableDrive->setSelectionMode(QAbstractItemView::SingleSelection);
    GridSelectRemovableDrive->setAllColumnsShowFocus(true);
    GridSelectRemovableDrive->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridSelectRemovableDrive->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    GridSelectRemovableDrive->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QHeaderView* header = GridSelectRemovableDrive->header();
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
    header->setStretchLastSection(false);
    // Fixed sections with no stretch, so column widths change only through FormShow.
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->resizeSection(dcIcon, IconColumnWidth);
    header->resizeSection(dcSize, SizeColumnWidth);
    header->resizeSection(dcFree, FreeColumnWidth);
    // Each text column's caption is linked to its translation, which is pushed into the model. The
    // icon column has no caption. column is copied into the lambda because a structured binding
    // cannot be captured directly before C++20.
    for (const auto& [column, name] : {std::pair{dcName, "GridSelectRemovableDriveColumnName"},
                                       std::pair{dcSize, "GridSelectRemovableDriveColumnSize"},
                                       std::pair{dcFree, "GridSelectRemovableDriveColumnFree"}})
        new TTranslatedCaption(this, QLatin1String(name),
                               [this, column = column](const QString& caption) { FRows->SetCaption(column, caption); });

    ImageLine = CreateImageLine(PanelClient);
    auto* client = new QVBoxLayout(PanelClient);
    client->setContentsMargins(15, 6, 15, 4);
    client->setSpacing(6);
    client->addWidget(cxLabelInfoText);
    client->addWidget(GridSelectRemovableDrive, 1);
    client->addWidget(ImageLine);

    cxButtonOk = CreatePanelButton(PanelStatus, "cxButtonOk", 107);
    cxButtonCancel = CreatePanelButton(PanelStatus, "cxButtonCancel", 107);
    connect(cxButtonOk, &QPushButton::clicked, this, [this] { cxButtonOkClick(); });
    // Cancel ends with 2; OK ends with 1 through cxButtonOkClick.
    connect(cxButtonCancel, &QPushButton::clicked, this, [this] { done(2); });

    // The built-in texts; showing takes the language's.
    cxLabelHeading->setText(QStringLiteral("SD-Karte wählen"));
    cxLabelInfoText->setText(QStringLiteral("Bitte wählen Sie das Laufwerk, in dem sich Ihre SD-Karte befindet."));
    FRows->SetCaption(dcName, QStringLiteral("Name"));
    FRows->SetCaption(dcSize, QStringLiteral("Gesamtgröße"));
    FRows->SetCaption(dcFree, QStringLiteral("Freier Speicher"));
    cxButtonOk->setText(QStringLiteral("&OK"));
    cxButtonCancel->setText(QStringLiteral("&Abbrechen"));

    FormCreate();
    AlignPanelButtonsRight(PanelStatus);
}

// Removes the registration made in FormShow if FormClose has not already done so.
TFormSelectRemovableDriveDlg::~TFormSelectRemovableDriveDlg() {
    unregister();
}

// The name column gets the viewport width minus the three fixed columns. It is set before the rows
// are filled.
void TFormSelectRemovableDriveDlg::FormShow() {
    TranslateComponent(this);
    QHeaderView* header = GridSelectRemovableDrive->header();
    header->resizeSection(dcName, GridSelectRemovableDrive->viewport()->width() - IconColumnWidth - SizeColumnWidth -
                                      FreeColumnWidth);
    PopulateRemovableDrives();
    // FRegistered keeps a second show from registering a second callback.
    if (FSelectableDrives && !FRegistered) {
        FSelectableDrives->RegisterSelectionDialog(this, [this] { PopulateRemovableDrives(); });
        FRegistered = true;
    }
}

void TFormSelectRemovableDriveDlg::FormClose() {
    clearRows();
    unregister();
}

bool TFormSelectRemovableDriveDlg::KeyPreview(int Key) {
    return OkCancelKeyPreview(Key, cxButtonOk, cxButtonCancel);
}

// The focused row's identity is read before SetRows resets the model. Drives are listed through
// FSelectableDrives, limited by FShowVersionDLLOnly, and with no FSelectableDrives the grid is
// emptied.
void TFormSelectRemovableDriveDlg::PopulateRemovableDrives() {
    const QModelIndex focused = GridSelectRemovableDrive->currentIndex();
    const QString focusedIdentity = focused.isValid() ? FRows->Rows()[size_t(focused.row())].Identity : QString();

    QList<TRemovableDrive*> drives;
    if (FSelectableDrives)
        FSelectableDrives->GetRemovableDrives(&drives, FShowVersionDLLOnly);
    std::vector<TDriveRow> rows;
    for (TRemovableDrive* drive : drives)
        rows.push_back({drive, drive->GetDriveIconHandle(), drive->GetName(), drive->GetTotalCapacity(),
                        drive->GetAvailableCapacity(), identityOf(*drive)});
    FRows->SetRows(std::move(rows));

    // With no rows, nothing gets focus, so OK would store a null drive.
    if (FRows->rowCount() == 0)
        return;
    // Focus goes to the row whose identity matches the one that was focused before, with the last
    // match winning, or to row 0 when none matches. For example, if the focused card moves from
    // row 0 to row 2 after a refresh, row 2 is focused.
    int row = 0;
    for (int i = 0; i < FRows->rowCount(); ++i)
        if (!focusedIdentity.isEmpty() && FRows->Rows()[size_t(i)].Identity == focusedIdentity)
            row = i;
    GridSelectRemovableDrive->setCurrentIndex(FRows->index(row, dcName));
}

// The focused row's drive, or null when there is no current row, is stored before the dialog ends
// with 1.
void TFormSelectRemovableDriveDlg::cxButtonOkClick() {
    const QModelIndex focused = GridSelectRemovableDrive->currentIndex();
    FSelectedDrive = focused.isValid() ? FRows->Rows()[size_t(focused.row())].Drive : nullptr;
    done(1);
}

// After closing, no row keeps a pointer to a drive object.
void TFormSelectRemovableDriveDlg::clearRows() {
    FRows->SetRows({});
}

// The flag is cleared in every case, so the next show registers again.
void TFormSelectRemovableDriveDlg::unregister() {
    if (FSelectableDrives && FRegistered)
        FSelectableDrives->UnRegisterSelectionDialog(this);
    FRegistered = false;
}
