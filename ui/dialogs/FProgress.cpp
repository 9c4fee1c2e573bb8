/*
 * Drives the window of one foreground transfer. Each progress kind maps by its ordinal to a table
 * entry that names its language keys and its source and target pictures. SetProgessFormType loads
 * that entry and arms Cancel. Progress, SetProgress and SetInfoText then feed the window while the
 * owner keeps the thread busy, and each of them processes pending events so the buttons can set
 * the pressed flags the owner polls. AfterProgressFinished swaps bar and pictures for the outcome
 * and leaves the buttons in their end state. The cancel question is chosen from the same kind
 * entry.
 */
#include "ui/dialogs/FProgress.h"
#include "foundation/ULanguage.h"
#include "foundation/USystemRoutines.h"
#include "foundation/widgets/UPictureBox.h"
#include "foundation/widgets/UWidgetRoutines.h"
#include "platform/WinColor.h"
#include "ui/dialogs/FCallBackForm.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

namespace {

// Used where a kind shows no pictures; SetProgessFormType never looks such an index up, because
// those kinds either hide the pictures or have no prefix.
constexpr int NoPicture = -1;

// What a kind shows: its language keys (String_Progress_<Prefix>_Headline, _Text, _Success and
// _Failure; no prefix: the kind keeps what the window shows) and its pictures.
struct TProgressKind {
    // With Prefix "Delete", for example, the heading key is String_Progress_Delete_Headline.
    const char* Prefix;
    // From and To index ImageListProgressBitmaps, so they must be the piInternet..piSDCard values
    // whose order matches the list built in the constructor.
    int From;
    int To;
    // Swaps the one-way arrow for the two-way one.
    bool TwoWay;
    bool HasText; // an explanatory line under the heading
    // Deletion kinds hide the pictures and ask the delete variant of the cancel question.
    bool Deletion;
};

using P = TFormProgress;
// Indexed by the TProgessFormType ordinal, so the entries must stay in the enum's order; the
// trailing comments name the value each entry belongs to.
const TProgressKind Kinds[] = {
    {"Delete", NoPicture, NoPicture, false, true, true},                           // ptDeleteOnFlash
    {"Delete", NoPicture, NoPicture, false, true, true},                           // ptDeleteOnSD
    {"Delete", NoPicture, NoPicture, false, true, true},                           // ptDeleteOnPC
    {"Delete_Preview", NoPicture, NoPicture, false, true, true},                   // ptDeletePreviewDevice
    {"Delete_Preview", NoPicture, NoPicture, false, true, true},                   // ptDeletePreviewPC
    {"Copy_To_Flash", P::piPC, P::piInternalMemory, false, true, false},           // ptCopyPCToFlash
    {"Copy_To_SDCard", P::piPC, P::piSDCard, false, true, false},                  // ptCopyPCToSDCard
    {"Copy_To_Flash", P::piPC, P::piInternalMemory, false, true, false},           // ptPreviewCopyPCToFlash
    {"Copy_To_SDCard", P::piPC, P::piSDCard, false, true, false},                  // ptPreviewCopyPCToSDCard
    {"Move_To_Flash", P::piSDCard, P::piInternalMemory, false, true, false},       // ptMoveSDToFlash
    {"Move_To_SDCard", P::piInternalMemory, P::piSDCard, false, true, false},      // ptMoveFlashToSDCard
    {"Move_To_Flash", P::piSDCard, P::piInternalMemory, false, true, false},       // ptPreviewMoveSDToFlash
    {"Move_To_SDCard", P::piInternalMemory, P::piSDCard, false, true, false},      // ptPreviewMoveFlashToSDCard
    {"Copy_CD_To_PC", P::piCD, P::piPC, false, true, false},                       // ptCopyCDToPC
    {"Internet_Download", P::piInternet, P::piPC, false, true, false},             // ptInternetDownload
    {"Download_Geocache_Images", P::piInternet, P::piPC, false, true, false},      // ptGeocacheImageDownload
    {"Copy_GPX_Files_To_Flash", P::piPC, P::piInternalMemory, false, true, false}, // ptCopyGpxFilesFromPCToDevice
    {"Copy_GPX_Files_To_SDCard", P::piPC, P::piSDCard, false, true, false},        // ptCopyGpxFilesFromPCToSDCard
    {"Move_Bidirectional", P::piInternalMemory, P::piSDCard, true, true, false},   // ptMoveGpxFilesBidirectional
    {"Update_Catalog", P::piInternet, P::piPC, false, true, false},                // ptUpdateCatalog
    {"Update_Software", P::piInternet, P::piPC, false, false, false},              // ptSoftwareUpdate
    {"Copy_To_SDCard", P::piPC, P::piSDCard, false, true, false},                  // ptCopyPCToExternalSDCard
    {"Copy_To_SDCard", P::piPC, P::piSDCard, false, true, false},                  // ptPreviewCopyPCToExternalSDCard
    {"Delete", NoPicture, NoPicture, false, true, true},                           // ptDeleteOnExternalSDCard
    {"Move_To_SDCard", P::piInternalMemory, P::piSDCard, false, true, false},      // ptMoveFlashToExternalSDCard
    {nullptr, NoPicture, NoPicture, false, false, false},                          // ptPreviewMoveFlashToExternalSDCard
    {"Move_To_Flash", P::piSDCard, P::piInternalMemory, false, true, false},       // ptMoveExternalSDCardToFlash
};
// Catches an enum value added without a table entry, as long as the new value is last.
static_assert(std::size(Kinds) == ptMoveExternalSDCardToFlash + 1, "one entry per kind");

// The kind's entry; nullptr for a value beyond the type.
const TProgressKind* kindOf(TProgessFormType Type) {
    // A value outside the table, for example one cast from an int, yields nullptr instead of
    // reading past the array.
    const int ordinal = static_cast<int>(Type);
    return ordinal >= 0 && ordinal < int(std::size(Kinds)) ? &Kinds[ordinal] : nullptr;
}

QString kindText(const char* Prefix, const char* Part) {
    // For example, Prefix "Copy_To_Flash" and Part "Success" look up
    // String_Progress_Copy_To_Flash_Success.
    return LanguageText(QStringLiteral("String_Progress_%1_%2").arg(QLatin1String(Prefix), QLatin1String(Part)));
}

void setTextColour(QLabel* Label, const QColor& Colour) {
    QPalette palette = Label->palette();
    palette.setColor(QPalette::WindowText, Colour);
    Label->setPalette(palette);
}

// The file name is appended as it stands to the graphics directory, so that directory string must
// already end with a separator.
QPixmap graphic(const char* FileName) {
    return QPixmap(GetGraphicsDirectory() + QLatin1String(FileName));
}

void processPendingEvents() {
    QCoreApplication::processEvents();
}

} // namespace

// Builds the widgets first and only then calls FormCreate and aligns the panel buttons, since both
// work on widgets that must already exist.
TFormProgress::TFormProgress(QWidget* Owner) : TFormTextDlg(Owner) {
    setObjectName(QStringLiteral("FormProgress"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setFixedSize(510, 360);
    PanelHeading->show();

    LabelTop = CreatePlainLabel(PanelClient, "LabelTop", true);
    LabelTop->hide();

    // The pictures are children of this row, so the row can be hidden as one piece.
    auto* pictures = FPictureRow = new QWidget(PanelClient);
    ImageFrom = new TPictureBox(pictures);
    ImageFrom->setObjectName(QStringLiteral("ImageFrom"));
    ImageFrom->setFixedSize(48, 48);
    ImageDirection = new TPictureBox(pictures);
    ImageDirection->setObjectName(QStringLiteral("ImageDirection"));
    ImageDirection->setFixedSize(48, 24);
    ImageTo = new TPictureBox(pictures);
    ImageTo->setObjectName(QStringLiteral("ImageTo"));
    ImageTo->setFixedSize(48, 48);
    auto* pictureRow = new QHBoxLayout(pictures);
    pictureRow->setContentsMargins(0, 0, 0, 0);
    pictureRow->setSpacing(24);
    pictureRow->addStretch(1);
    pictureRow->addWidget(ImageFrom);
    pictureRow->addWidget(ImageDirection, 0, Qt::AlignVCenter);
    pictureRow->addWidget(ImageTo);
    pictureRow->addStretch(1);
    pictures->setFixedHeight(48);

    PanelProgress = new QFrame(PanelClient);
    PanelProgress->setObjectName(QStringLiteral("PanelProgress"));
    pb = new QProgressBar(PanelProgress);
    pb->setObjectName(QStringLiteral("pb"));
    pb->setRange(0, 100);
    pb->setValue(0);
    pb->setTextVisible(false);
    pb->setFixedHeight(18);
    // White background and black text keep the outcome readable whatever the window palette is.
    LabelSuccess = CreatePlainLabel(PanelProgress, "LabelSuccess", true);
    LabelSuccess->setAutoFillBackground(true);
    QPalette palette = LabelSuccess->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    LabelSuccess->setPalette(palette);
    LabelSuccess->hide();
    auto* progressLayout = new QVBoxLayout(PanelProgress);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(4);
    progressLayout->addWidget(pb);
    progressLayout->addWidget(LabelSuccess);

    ImageLine = CreateImageLine(PanelClient);
    // Top line, pictures, bar and outcome, a separator, then the information text.
    int at = 0;
    // Inserting at positions 0 to 3 puts these widgets ahead of what ClientLayout already holds,
    // so the information text stays last.
    for (QWidget* widget : {static_cast<QWidget*>(LabelTop), pictures, static_cast<QWidget*>(PanelProgress),
                            static_cast<QWidget*>(ImageLine)})
        ClientLayout->insertWidget(at++, widget);

    btnClose = CreatePanelButton(PanelStatus, "btnClose", 107);
    btnCancel = CreatePanelButton(PanelStatus, "btnCancel", 107);
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    // The order must match the piInternet, piPC, piCD, piInternalMemory, piSDCard indexes.
    ImageListProgressBitmaps = {graphic("transfer_internet.png"), graphic("transfer_pc.png"),
                                graphic("transfer_cd.png"), graphic("transfer_flash.png"),
                                graphic("transfer_sdcard.png")};
    // The order must match piTwoWayArrow then piOneWayArrow.
    PNGImageListDirection = {graphic("transfer_arrow_twoway.png"), graphic("transfer_arrow.png")};

    FormCreate();
    AlignPanelButtonsRight(PanelStatus);
}

void TFormProgress::SetProgress(uint8_t PercentDone, bool& Aborted) {
    // A uint8_t can still exceed 100; Progress clamps it.
    Progress(this, QString(), 0, 0, PercentDone, Aborted);
}

void TFormProgress::NextPartition() {
    if (FProgessController)
        FProgessController->NextPartition();
}

void TFormProgress::SetInfoText(const QString& ProgressInfo, bool Append) {
    if (Append)
        AppendPlainText(ProgressInfo + u'\n');
    else
        SetRTFText(ProgressInfo);
    // Processes pending events at most once per 50 ms; the first call always does, because the
    // timer is not yet valid. For example, calls at 0, 20 and 60 ms process events at 0 and 60
    // only.
    if (!FInfoEvents.isValid() || FInfoEvents.hasExpired(50)) {
        processPendingEvents();
        FInfoEvents.start();
    }
}

QString TFormProgress::GetInfoText() const {
    return PlainText();
}

void TFormProgress::SetErrorText(const QString& ProgressError) {
    // Both texts are overwritten, so the error shows whichever way the work ends.
    FFailText = ProgressError;
    FSuccessText = ProgressError;
    processPendingEvents();
}

void TFormProgress::Progress(QObject* Sender, const QString& FileName, int FileNumber, int TotalFiles, int PercentDone,
                             bool& Cancel) {
    // The bar keeps its old value for one outside its range, so a stray figure is clamped instead.
    pb->setValue(std::clamp(PercentDone, 0, 100));
    // The flag is read before events are processed, so a Cancel click handled during this call is
    // reported on the next one.
    Cancel = FCancelPressed;
    processPendingEvents();
}

void TFormProgress::AfterProgressFinished(int ErrorCode, bool FinalState) {
    if (ErrorCode != 0) {
        LabelSuccess->setText(FFailText);
        setTextColour(LabelSuccess, WinColor(0x0000FF));
    } else {
        LabelSuccess->setText(FSuccessText);
        LabelTop->setText(FSuccessText);
        LabelTop->show();
    }
    // The pictures and bar give way to the outcome in every case.
    setPicturesVisible(false);
    pb->hide();
    // With ErrorCode 0 and FinalState false, both buttons end disabled.
    btnClose->setEnabled(FinalState || ErrorCode != 0);
    btnCancel->setEnabled(false);

    if (ErrorCode == 0) {
        LabelSuccess->hide();
    } else if (ErrorCode > 0) {
        // The text is only appended when the code yields one; the failure text shows either way.
        const QString error = ResultCodeText(ErrorCode);
        if (!error.isEmpty())
            LabelSuccess->setText(LabelSuccess->text() + u'\n' + error);
        LabelSuccess->show();
    } else {
        LabelSuccess->show();
    }
}

void TFormProgress::SetProgessFormType(TProgessFormType Value) {
    FProgessFormType = Value;
    // Each kind change re-arms the buttons for running work, so one window can be reused for a
    // further transfer.
    btnClose->setEnabled(false);
    btnCancel->setEnabled(true);
    btnClose->setText(LanguageText("String_Progress_Button_Close"));
    btnCancel->setText(LanguageText("String_Progress_Button_Cancel"));
    // Replaces any handler set earlier, so a caller's own question must be assigned after this
    // call.
    OnCancelPressed = [this](TFormProgress*) { return askCancel(); };
    setPicturesVisible(true);
    // One-way is the default; only a TwoWay entry switches the arrow below.
    ImageDirection->SetPicture(PNGImageListDirection.value(piOneWayArrow));

    const TProgressKind* kind = kindOf(Value);
    // The entry without a prefix changes no texts and no pictures. The window keeps its earlier
    // heading, texts and images, and its pictures stay shown.
    if (kind && kind->Prefix) {
        cxLabelHeading->setText(kindText(kind->Prefix, "Headline"));
        LabelTop->setVisible(kind->HasText);
        LabelTop->setText(kind->HasText ? kindText(kind->Prefix, "Text") : QString());
        FSuccessText = kindText(kind->Prefix, "Success");
        FFailText = kindText(kind->Prefix, "Failure");
        if (kind->Deletion) {
            setPicturesVisible(false);
        } else {
            ImageFrom->SetPicture(ImageListProgressBitmaps.value(kind->From));
            ImageTo->SetPicture(ImageListProgressBitmaps.value(kind->To));
        }
        if (kind->TwoWay)
            ImageDirection->SetPicture(PNGImageListDirection.value(piTwoWayArrow));
    }
    // Read back after the kind may have set the heading, so the title follows it.
    setWindowTitle(cxLabelHeading->text());
    update();
}

// QDialog::reject is not called, so rejecting never hides the window by itself.
void TFormProgress::reject() {
    if (btnCancel->isEnabled())
        btnCancel->click();
    else if (btnClose->isEnabled())
        btnClose->click();
}

void TFormProgress::setVisible(bool visible) {
    TFormTextDlg::setVisible(visible);
    if (visible)
        processPendingEvents();
}

// Every key is reported as handled. Any key other than Escape presses the focused button, or Close
// when neither button has the focus.
bool TFormProgress::KeyPreview(int Key) {
    if (Key == Qt::Key_Escape) {
        btnCancel->click(); // does nothing while Cancel is disabled
        return true;
    }
    if (focusWidget() == btnClose || focusWidget() == btnCancel)
        static_cast<QPushButton*>(focusWidget())->click();
    else
        btnClose->click();
    return true;
}

void TFormProgress::btnCancelClick() {
    // Each press replaces the flag, so answering No to a later question clears an earlier Yes.
    FCancelPressed = OnCancelPressed ? OnCancelPressed(this) : true;
    processPendingEvents();
}

void TFormProgress::btnCloseClick() {
    FClosePressed = true;
}

bool TFormProgress::askCancel() {
    const TProgressKind* kind = kindOf(FProgessFormType);
    // Picks the question key: "Not_Applicable" without a kind or prefix, "Cancel_Delete" for
    // deletions, and "Cancel_Copy" for every other kind.
    const char* question = !kind || !kind->Prefix ? "Not_Applicable" : kind->Deletion ? "Cancel_Delete" : "Cancel_Copy";
    // The heading and text keys are the two of that question; the answer Yes cancels.
    return ShowYesNoQuestion(LanguageText(QStringLiteral("String_Callback_%1_Caption").arg(QLatin1String(question))),
                             LanguageText(QStringLiteral("String_Callback_%1_Text").arg(QLatin1String(question))), {},
                             QString(), QString());
}

// The pictures are toggled as well as the row, since a child hidden on its own stays hidden when
// the row is shown again.
void TFormProgress::setPicturesVisible(bool Visible) {
    FPictureRow->setVisible(Visible);
    ImageFrom->setVisible(Visible);
    ImageDirection->setVisible(Visible);
    ImageTo->setVisible(Visible);
}
