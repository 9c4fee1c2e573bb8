/*
 * Shows a before/after memory preview for a transfer or a delete. It has two rows, each with a
 * medium's picture, a label, a percentage bar and used and free figures. Init stores the byte
 * counts and the preview type, styles the preview bar and sets OK's enabled state, then calls
 * fill. fill looks up the type's heading, OK caption, preview label and picture through kindOf and
 * writes all texts and bar values. ShowMemoryPreview builds, fills and runs the form modally, and
 * reports whether it ended with 1 (OK).
 */
#include "ui/dialogs/FMemoryPreview.h"
#include "foundation/UFormatText.h"
#include "foundation/ULanguage.h"
#include "foundation/USystemRoutines.h"
#include "foundation/widgets/UModalRunner.h"
#include "foundation/widgets/UPictureBox.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "foundation/widgets/UWidgetRoutines.h"
#include "platform/WinColor.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Indices into ilPreview, in the order the constructor loads the pictures: flash, SD card, PC.
enum { ipInternalMemory, ipSDCard, ipPC };

// What a type shows: heading, OK caption and preview label keys, and its picture.
struct TPreviewKind {
    const char* Heading;
    const char* OkCaption;
    const char* PreviewLabel;
    int Picture;
};

// The internal and external SD card variants of a type share one look; only the picture index
// tells flash, SD card and PC apart.
TPreviewKind kindOf(TMemoryPreviewType Type) {
    switch (Type) {
    case mpCopyPCToFlash:
        return {"String_Preview_Heading_Copy_To_Flash", "String_Preview_Button_Transfer_Data",
                "String_Preview_Memory_After_Copy_To_Flash", ipInternalMemory};
    case mpCopyPCToSDCard:
    case mpCopyPCToExternalSDCard:
        return {"String_Preview_Heading_Copy_To_SDCard", "String_Preview_Button_Transfer_Data",
                "String_Preview_Memory_After_Copy_To_SDCard", ipSDCard};
    case mpMoveFlashToSD:
    case mpMoveFlashToExternalSDCard:
        return {"String_Preview_Heading_Move_To_SDCard", "String_Preview_Button_Transfer_Data",
                "String_Preview_Memory_After_Move_To_SDCard", ipSDCard};
    case mpMoveSDCardToFlash:
    case mpMoveExternalSDCardToFlash:
        return {"String_Preview_Heading_Move_To_Flash", "String_Preview_Button_Transfer_Data",
                "String_Preview_Memory_After_Move_To_Flash", ipInternalMemory};
    case mpDeleteSDCard:
    case mpDeleteExternalSDCard:
        return {"String_Preview_Heading_Delete_From_SDCard", "String_Preview_Button_Delete_Data",
                "String_Preview_Memory_After_Delete_From_SDCard", ipSDCard};
    case mpDeleteFlash:
        return {"String_Preview_Heading_Delete_From_Flash", "String_Preview_Button_Delete_Data",
                "String_Preview_Memory_After_Delete_From_Flash", ipInternalMemory};
    case mpDeletePC:
        return {"String_Preview_Heading_Delete_From_PC", "String_Preview_Button_Delete_Data",
                "String_Preview_Memory_After_Delete_From_PC", ipPC};
    }
    // A type not listed above gets index -1, for which ilPreview.value yields an empty pixmap.
    return {"", "", "", -1};
}

// The bar carries its whole look in its own style sheet (a sheet of a window around it would
// otherwise restyle it): filled part from Start to white, left to right.
void styleBar(QProgressBar* Bar, const QColor& Start) {
    // Start.name() gives the colour as #rrggbb text, which replaces %1 in the gradient.
    Bar->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #808080; background: white; }"
                                      "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                      "stop:0 %1, stop:1 white); }")
                           .arg(Start.name()));
}

QProgressBar* bar(QWidget* Parent, const char* Name) {
    auto* bar = new QProgressBar(Parent);
    bar->setObjectName(QLatin1String(Name));
    // Bars run from 0 to 100 as the percentage of used over used plus free, as worked out by
    // BarPosition.
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setFixedHeight(18);
    styleBar(bar, Qt::black);
    return bar;
}

} // namespace

TFormMemoryPreview::TFormMemoryPreview(QWidget* Parent) : TFormBaseDlg(Parent) {
    setObjectName(QStringLiteral("FormMemoryPreview"));
    PanelHeading->show();

    const auto picture = [this](const char* name) {
        auto* box = new TPictureBox(PanelClient);
        box->setObjectName(QLatin1String(name));
        box->setFixedSize(48, 48);
        return box;
    };
    ImageDeviceCurrent = picture("ImageDeviceCurrent");
    ImageDevicePreview = picture("ImageDevicePreview");
    LabelMemoryCurrent = CreatePlainLabel(PanelClient, "LabelMemoryCurrent");
    LabelMemoryPreview = CreatePlainLabel(PanelClient, "LabelMemoryPreview");
    pbCurrent = bar(PanelClient, "pbCurrent");
    pbPreview = bar(PanelClient, "pbPreview");
    lblCurrentOccupied = CreatePlainLabel(PanelClient, "lblCurrentOccupied");
    lblCurrentFree = CreatePlainLabel(PanelClient, "lblCurrentFree");
    lblPreviewOccupied = CreatePlainLabel(PanelClient, "lblPreviewOccupied");
    lblPreviewFree = CreatePlainLabel(PanelClient, "lblPreviewFree");
    ImageLine = CreateImageLine(PanelClient);

    // Each medium: its picture at the left; its label, bar, and used and free figures beside it.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(3);
    int row = 0;
    for (const auto& [image, label, progress, used, free] :
         {std::tuple{ImageDeviceCurrent, LabelMemoryCurrent, pbCurrent, lblCurrentOccupied, lblCurrentFree},
          std::tuple{ImageDevicePreview, LabelMemoryPreview, pbPreview, lblPreviewOccupied, lblPreviewFree}}) {
        // Rows 0 to 2 hold the current medium, row 3 is a 10-pixel gap, and rows 4 to 6 hold the
        // preview. Each picture spans all three rows of its medium.
        if (row > 0)
            grid->setRowMinimumHeight(row++, 10);
        grid->addWidget(image, row, 0, 3, 1, Qt::AlignTop);
        grid->addWidget(label, row, 1, 1, 2);
        grid->addWidget(progress, row + 1, 1, 1, 2);
        grid->addWidget(used, row + 2, 1, Qt::AlignLeft);
        grid->addWidget(free, row + 2, 2, Qt::AlignRight);
        row += 3;
    }
    // Equal stretch keeps the used figure at the bar's left end and the free figure at its right.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    auto* client = new QVBoxLayout(PanelClient);
    client->setContentsMargins(15, 6, 15, 4);
    client->setSpacing(6);
    client->addLayout(grid);
    client->addStretch(1);
    client->addWidget(ImageLine);

    btnOk = CreatePanelButton(PanelStatus, "btnOk", 137);
    btnCancel = CreatePanelButton(PanelStatus, "btnCancel", 137);
    connect(btnOk, &QPushButton::clicked, this, [this] { done(1); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(2); });
    acCancel = new QAction(this);
    acCancel->setObjectName(QStringLiteral("acCancel"));
    // Escape ends the dialog with 2 through this action.
    acCancel->setShortcut(Qt::Key_Escape);
    addAction(acCancel);
    connect(acCancel, &QAction::triggered, this, [this] { done(2); });

    // A missing file yields a null pixmap at its index, so that medium shows no picture.
    for (const char* file : {"transfer_flash.png", "transfer_sdcard.png", "transfer_pc.png"})
        ilPreview << QPixmap(GetGraphicsDirectory() + QLatin1String(file));

    FormCreate();
    AlignPanelButtonsRight(PanelStatus);
}

// Gives the size without the fixed two decimals that fill uses for its figures.
QString TFormMemoryPreview::FormatMemoryWithGB(int64_t Memory) {
    return FormatByteSize(Memory);
}

int64_t TFormMemoryPreview::BarPosition(int64_t Used, int64_t Free) {
    // Summed as doubles so that large counts cannot overflow int64. For example, used 30 GB and
    // free 10 GB give 75; a total of zero or less, such as both 0, gives 0.
    const double total = double(Used) + double(Free);
    if (total <= 0)
        return 0;
    // A negative free value can push the result above 100: used 12 and free -2 give 120, which
    // fill then clamps.
    return int64_t(std::nearbyint(double(Used) / total * 100.0));
}

void TFormMemoryPreview::Init(TMemoryPreviewType FormType, int64_t CurrentUsed, int64_t CurrentFree,
                              int64_t PreviewUsed, int64_t PreviewFree, bool EnableOk) {
    FMemoryPreviewType = FormType;
    FCurrentUsed = CurrentUsed;
    FCurrentFree = CurrentFree;
    FPreviewUsed = PreviewUsed;
    FPreviewFree = PreviewFree;
    // A negative preview free value gives the preview bar a different starting colour; otherwise
    // it stays black as in bar().
    styleBar(pbPreview, PreviewFree < 0 ? WinColor(0x0500DF) : QColor(Qt::black));
    // EnableOk is the caller's decision; the form does not work it out from the figures.
    btnOk->setEnabled(EnableOk);
    fill();
}

void TFormMemoryPreview::fill() {
    // The texts set after this call take the last word over whatever the translation put there.
    TranslateComponent(this);
    btnCancel->setText(LanguageText("String_Preview_Button_Back"));
    LabelMemoryCurrent->setText(LanguageText("String_Preview_Label_Current_Memory_Usage"));
    const TPreviewKind kind = kindOf(FMemoryPreviewType);
    SetHeadline(LanguageText(kind.Heading));
    btnOk->setText(LanguageText(kind.OkCaption));
    LabelMemoryPreview->setText(LanguageText(kind.PreviewLabel));
    // Both pictures show the same medium, the one the preview type acts on.
    ImageDeviceCurrent->SetPicture(ilPreview.value(kind.Picture));
    ImageDevicePreview->SetPicture(ilPreview.value(kind.Picture));

    const QString used = LanguageText("String_Preview_Label_Used");
    const QString free = LanguageText("String_Preview_Label_Free");
    // Each figure is put into the translated used or free text with two decimals.
    lblCurrentOccupied->setText(FormatText(used, {FormatByteSizeDecimals(FCurrentUsed, 2)}));
    lblCurrentFree->setText(FormatText(free, {FormatByteSizeDecimals(FCurrentFree, 2)}));
    lblPreviewOccupied->setText(FormatText(used, {FormatByteSizeDecimals(FPreviewUsed, 2)}));
    lblPreviewFree->setText(FormatText(free, {FormatByteSizeDecimals(FPreviewFree, 2)}));

    // The bar ignores a value outside its range, so an overflow is shown full instead.
    pbCurrent->setValue(int(std::clamp<int64_t>(BarPosition(FCurrentUsed, FCurrentFree), 0, 100)));
    pbPreview->setValue(int(std::clamp<int64_t>(BarPosition(FPreviewUsed, FPreviewFree), 0, 100)));
}

bool TFormMemoryPreview::KeyPreview(int Key) {
    return OkCancelKeyPreview(Key, btnOk, btnCancel);
}

bool ShowMemoryPreview(QWidget* Owner, TMemoryPreviewType FormType, int64_t CurrentUsed, int64_t CurrentFree,
                       int64_t PreviewUsed, int64_t PreviewFree, bool EnableOk) {
    TFormMemoryPreview form;
    form.Init(FormType, CurrentUsed, CurrentFree, PreviewUsed, PreviewFree, EnableOk);
    // Cancel and Escape answer 2, so only OK returns true.
    return RunModal(form) == 1;
}
