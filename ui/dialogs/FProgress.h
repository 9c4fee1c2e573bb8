#pragma once
#include "foundation/UGuiInterfaces.h"
#include "ui/dialogs/FBaseTextDlg.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class TPictureBox;

// The kind of transfer a progress window shows (the name keeps its historic spelling, as does
// everything built on it). Ordinals are stable.
enum TProgessFormType {
    ptDeleteOnFlash,
    ptDeleteOnSD,
    ptDeleteOnPC,
    ptDeletePreviewDevice,
    ptDeletePreviewPC,
    ptCopyPCToFlash,
    ptCopyPCToSDCard,
    ptPreviewCopyPCToFlash,
    ptPreviewCopyPCToSDCard,
    ptMoveSDToFlash,
    ptMoveFlashToSDCard,
    ptPreviewMoveSDToFlash,
    ptPreviewMoveFlashToSDCard,
    ptCopyCDToPC,
    ptInternetDownload,
    ptGeocacheImageDownload,
    ptCopyGpxFilesFromPCToDevice,
    ptCopyGpxFilesFromPCToSDCard,
    ptMoveGpxFilesBidirectional,
    ptUpdateCatalog,
    ptSoftwareUpdate,
    ptCopyPCToExternalSDCard,
    ptPreviewCopyPCToExternalSDCard,
    ptDeleteOnExternalSDCard,
    ptMoveFlashToExternalSDCard,
    ptPreviewMoveFlashToExternalSDCard,
    ptMoveExternalSDCardToFlash
};

class TFormProgress;
// Asked when Cancel is pressed; true means cancel the work.
using TFormProgressAbortEvent = std::function<bool(TFormProgress* Sender)>;

// The window of one foreground transfer: heading, explanatory line, pictures of source and target,
// progress bar, information text, Close and Cancel, and at the end the outcome. Its owner shows it
// without modality and keeps the user-interface thread busy with the work, so every progress and
// text call processes pending events to keep the window responsive and its buttons pressable.
//
// The window never closes itself: Close only sets ClosePressed, and the owner hides or frees the
// window when it sees it. The close box presses Cancel while Cancel is enabled, else Close while
// Close is enabled, else does nothing. The texts come from the kind, not from form translation.
class TFormProgress : public TFormTextDlg, public IProgress, public IProgressInfo {
    Q_OBJECT
public:
    // Indexes into ImageListProgressBitmaps and PNGImageListDirection.
    enum { piInternet, piPC, piCD, piInternalMemory, piSDCard };
    enum { piTwoWayArrow, piOneWayArrow };

    explicit TFormProgress(QWidget* Owner = nullptr);

    // IProgress: shows the percentage; Aborted := CancelPressed.
    void SetProgress(uint8_t PercentDone, bool& Aborted) override;
    // Passed on to ProgessController when one is set.
    void NextPartition() override;
    // IProgressInfo. Appending adds the text and a line break to the plain text (earlier
    // formatting is dropped and the new text is never read as RTF); otherwise the text replaces the
    // information, shown formatted when it is RTF. An RTF text that carries outside values must be
    // built with FormatBody.
    void SetInfoText(const QString& ProgressInfo, bool Append) override;
    [[nodiscard]] QString GetInfoText() const override;
    // The text shown at the end, success or failure alike.
    void SetErrorText(const QString& ProgressError) override;

    // The bar shows PercentDone (clamped to 0..100); Cancel := CancelPressed.
    void Progress(QObject* Sender, const QString& FileName, int FileNumber, int TotalFiles, int PercentDone,
                  bool& Cancel);
    // Shows the outcome: ErrorCode 0 the success text in the top line; above 0 the failure text
    // with the text of the Windows error code below it; below 0 the failure text alone. Cancel is
    // disabled; Close is enabled on failure or when FinalState.
    void AfterProgressFinished(int ErrorCode, bool FinalState);

    // Loads the kind's texts and pictures and arms the buttons for running work.
    void SetProgessFormType(TProgessFormType Value);
    [[nodiscard]] TProgessFormType ProgessFormType() const { return FProgessFormType; }
    void SetProgessController(std::shared_ptr<IProgressController> Value) { FProgessController = std::move(Value); }
    [[nodiscard]] const std::shared_ptr<IProgressController>& ProgessController() const { return FProgessController; }

    [[nodiscard]] bool CancelPressed() const { return FCancelPressed; }
    [[nodiscard]] bool ClosePressed() const { return FClosePressed; }
    [[nodiscard]] QString SuccessText() const { return FSuccessText; }
    void SetSuccessText(const QString& Value) { FSuccessText = Value; }
    [[nodiscard]] QString FailText() const { return FFailText; }
    void SetFailText(const QString& Value) { FFailText = Value; }

    // Asked when Cancel is pressed (none: Cancel always cancels). Setting a kind puts the window's
    // own question here: "do you want to cancel?" in the words of the kind.
    TFormProgressAbortEvent OnCancelPressed;

    QPushButton* btnClose = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* LabelTop = nullptr;
    TPictureBox* ImageFrom = nullptr;
    TPictureBox* ImageDirection = nullptr;
    TPictureBox* ImageTo = nullptr;
    QFrame* PanelProgress = nullptr;
    QProgressBar* pb = nullptr;
    QLabel* LabelSuccess = nullptr;
    TPictureBox* ImageLine = nullptr;
    QList<QPixmap> ImageListProgressBitmaps;
    QList<QPixmap> PNGImageListDirection;

    // The close box (and anything else that rejects the dialog).
    void reject() override;
    // Showing processes pending events once, so the window is drawn before the work starts.
    void setVisible(bool visible) override;

protected:
    bool KeyPreview(int Key) override;

private:
    void btnCancelClick();
    void btnCloseClick();
    // The window's own cancel question for its kind.
    bool askCancel();
    void setPicturesVisible(bool Visible);

    QWidget* FPictureRow = nullptr; // holds the three pictures, hidden with them
    // Since the information text last handled pending events: a transfer writes a line per file,
    // and events every 50 ms keep the window just as responsive.
    QElapsedTimer FInfoEvents;
    bool FCancelPressed = false;
    bool FClosePressed = false;
    QString FSuccessText;
    QString FFailText;
    TProgessFormType FProgessFormType = ptDeleteOnFlash;
    std::shared_ptr<IProgressController> FProgessController;
};
