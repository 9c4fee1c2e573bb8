/*
 * Presents one software update for confirmation: its localized release notes above a one-row grid
 * of name, version and download size, with Install ending the dialog with 1 and Cancel with 2.
 * InitSoftwareUpdateData fills both parts and stores the update's address as an integer in a
 * hidden grid column. SoftwareUpdate reads that address back, so the update object must outlive
 * every use of the dialog.
 */
#include "ui/dialogs/FSoftwareUpdateDlg.h"
#include "device/update/USoftwareUpdate.h"
#include "foundation/ULanguage.h"
#include "foundation/URtfText.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "foundation/widgets/UWidgetRoutines.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// A role of its own keeps the stored address apart from the cell's display text.
constexpr int UpdateRole = Qt::UserRole + 1;

// Sets both the Window and Base pairs, because labels paint with Window and WindowText while text
// edits use Base and Text.
void blackOnWhite(QWidget* Widget) {
    QPalette palette = Widget->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Base, Qt::white);
    Widget->setPalette(palette);
}

QStandardItem* cell(const QString& Text) {
    auto* item = new QStandardItem(Text);
    item->setEditable(false);
    return item;
}

} // namespace

TFormSoftwareUpdateDlg::TFormSoftwareUpdateDlg(QWidget* Parent) : TFormBaseDlg(Parent) {
    setObjectName(QStringLiteral("FormSoftwareUpdateDlg"));
    setFixedSize(510, 400);
    PanelHeading->show();

    LabelHint = CreatePlainLabel(PanelClient, "LabelHint", true);
    blackOnWhite(LabelHint);
    VersionInfo = new QTextEdit(PanelClient);
    VersionInfo->setObjectName(QStringLiteral("VersionInfo"));
    VersionInfo->setReadOnly(true);
    VersionInfo->setAcceptRichText(false);
    VersionInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    blackOnWhite(VersionInfo);
    QFont notes = VersionInfo->font();
    notes.setBold(false); // the notes' own formatting decides what is bold
    VersionInfo->setFont(notes);

    // The hidden pointer column is part of ColumnCount, beside the three visible ones.
    FRows = new QStandardItemModel(0, ColumnCount, this);
    GridSoftwareUpdate = new QTreeView(PanelClient);
    GridSoftwareUpdate->setObjectName(QStringLiteral("GridSoftwareUpdate"));
    GridSoftwareUpdate->setModel(FRows);
    GridSoftwareUpdate->setRootIsDecorated(false);
    GridSoftwareUpdate->setItemsExpandable(false);
    GridSoftwareUpdate->setUniformRowHeights(true);
    GridSoftwareUpdate->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridSoftwareUpdate->setSelectionMode(QAbstractItemView::SingleSelection);
    GridSoftwareUpdate->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridSoftwareUpdate->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    GridSoftwareUpdate->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    GridSoftwareUpdate->setColumnHidden(GridSoftwareUpdateColumnPointer, true);
    GridSoftwareUpdate->setFixedHeight(52);
    QHeaderView* header = GridSoftwareUpdate->header();
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
    header->setStretchLastSection(false);
    // The name column takes whatever width the fixed 90-pixel version and 100-pixel size columns
    // leave.
    header->setSectionResizeMode(cxGridSoftwareUpdateColumnName, QHeaderView::Stretch);
    header->setSectionResizeMode(cxGridSoftwareUpdateColumnVersion, QHeaderView::Fixed);
    header->setSectionResizeMode(cxGridSoftwareUpdateColumnSize, QHeaderView::Fixed);
    header->resizeSection(cxGridSoftwareUpdateColumnVersion, 90);
    header->resizeSection(cxGridSoftwareUpdateColumnSize, 100);
    for (const auto& [column, name] :
         {std::pair{cxGridSoftwareUpdateColumnName, "cxGridSoftwareUpdateColumnName"},
          std::pair{cxGridSoftwareUpdateColumnVersion, "cxGridSoftwareUpdateColumnVersion"},
          std::pair{cxGridSoftwareUpdateColumnSize, "cxGridSoftwareUpdateColumnSize"}})
        new TTranslatedCaption(this, QLatin1String(name), [this, column = column](const QString& caption) {
            FRows->setHeaderData(column, Qt::Horizontal, caption);
        });

    auto* client = new QVBoxLayout(PanelClient);
    client->setContentsMargins(15, 6, 15, 4);
    client->setSpacing(6);
    client->addWidget(LabelHint);
    client->addWidget(VersionInfo, 1);
    client->addWidget(GridSoftwareUpdate);

    ButtonInstall = CreatePanelButton(PanelStatus, "ButtonInstall", 107);
    ButtonCancel = CreatePanelButton(PanelStatus, "ButtonCancel", 107);
    connect(ButtonInstall, &QPushButton::clicked, this, [this] { done(1); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(2); });

    // Translation runs in the constructor, before FormCreate, so the captions are set before first
    // show.
    TranslateComponent(this);
    FormCreate();
    AlignPanelButtonsRight(PanelStatus);
}

void TFormSoftwareUpdateDlg::InitSoftwareUpdateData(const TSoftwareUpdate& SoftwareUpdateData) {
    // The same language ID selects both the notes and the name.
    const QString language = TLanguage::Instance()->LanguageID();
    const QString notes = SoftwareUpdateData.GetLocalVersionInfo(language);
    // Never the toolkit's guess between markup and text: only RTF is formatted, by our own reader.
    if (IsRtfText(notes))
        VersionInfo->setHtml(RtfToHtml(notes));
    else
        VersionInfo->setPlainText(notes);
    // Loading long notes can leave the view scrolled, so it is reset to the first line.
    VersionInfo->verticalScrollBar()->setValue(0);

    // Earlier rows are removed, so row 0 always belongs to the latest call.
    FRows->removeRows(0, FRows->rowCount());
    auto* pointer = cell(QString());
    // Only the address is kept, not a copy, which is why the update object must stay alive.
    pointer->setData(QVariant::fromValue(reinterpret_cast<quintptr>(&SoftwareUpdateData)), UpdateRole);
    FRows->appendRow({pointer, cell(SoftwareUpdateData.GetLocalName(language)), cell(SoftwareUpdateData.Version()),
                      cell(FormatByteSizeDecimals(SoftwareUpdateData.DownloadSize(), 2))});
}

const TSoftwareUpdate* TFormSoftwareUpdateDlg::SoftwareUpdate() const {
    // Returns nullptr until InitSoftwareUpdateData has been called.
    if (FRows->rowCount() == 0)
        return nullptr;
    const quintptr value = FRows->item(0, GridSoftwareUpdateColumnPointer)->data(UpdateRole).value<quintptr>();
    return reinterpret_cast<const TSoftwareUpdate*>(value);
}

// Every key is reported as handled; Escape always cancels, and any other key with neither button
// focused does nothing.
bool TFormSoftwareUpdateDlg::KeyPreview(int Key) {
    if (Key == Qt::Key_Escape) {
        ButtonCancel->click();
        return true;
    }
    // Enter presses only the button that has the focus: installing is never the default.
    if (focusWidget() == ButtonCancel)
        ButtonCancel->click();
    else if (focusWidget() == ButtonInstall)
        ButtonInstall->click();
    return true;
}
