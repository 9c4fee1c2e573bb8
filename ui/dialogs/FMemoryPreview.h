#pragma once
#include "foundation/widgets/FBaseDialog.h"

#include <QPixmap>
#include <cstdint>

class QAction;
class QProgressBar;
class QPushButton;
class TPictureBox;

// What the memory preview shows the effect of. Ordinals are stable.
enum TMemoryPreviewType {
    mpCopyPCToFlash,
    mpCopyPCToSDCard,
    mpMoveFlashToSD,
    mpMoveSDCardToFlash,
    mpDeleteSDCard,
    mpDeleteFlash,
    mpDeletePC,
    mpDeleteExternalSDCard,
    mpCopyPCToExternalSDCard,
    mpMoveFlashToExternalSDCard,
    mpMoveExternalSDCardToFlash
};

// The memory of one medium now and after a copy, move or deletion, as two bars with the used and
// free bytes, and the choice to go ahead (OK, 1) or go back (Cancel, 2). The preview figures may be
// negative when the medium would overflow: the preview bar then starts red and shows full.
class TFormMemoryPreview : public TFormBaseDlg {
    Q_OBJECT
public:
    explicit TFormMemoryPreview(QWidget* Parent = nullptr);

    void Init(TMemoryPreviewType FormType, int64_t CurrentUsed, int64_t CurrentFree, int64_t PreviewUsed,
              int64_t PreviewFree, bool EnableOk);
    // The same text as FormatByteSize.
    [[nodiscard]] static QString FormatMemoryWithGB(int64_t Memory);
    // A bar's position: Used of Used + Free in percent, rounded half to even; 0 when the sum is not
    // positive. Not clamped: an overflowing medium gives more than 100.
    [[nodiscard]] static int64_t BarPosition(int64_t Used, int64_t Free);

    [[nodiscard]] TMemoryPreviewType MemoryPreviewType() const { return FMemoryPreviewType; }
    [[nodiscard]] int64_t CurrentUsed() const { return FCurrentUsed; }
    [[nodiscard]] int64_t CurrentFree() const { return FCurrentFree; }
    [[nodiscard]] int64_t PreviewUsed() const { return FPreviewUsed; }
    [[nodiscard]] int64_t PreviewFree() const { return FPreviewFree; }

    TPictureBox* ImageDeviceCurrent = nullptr;
    TPictureBox* ImageDevicePreview = nullptr;
    QLabel* LabelMemoryCurrent = nullptr;
    QLabel* LabelMemoryPreview = nullptr;
    QProgressBar* pbCurrent = nullptr;
    QProgressBar* pbPreview = nullptr;
    QLabel* lblCurrentOccupied = nullptr;
    QLabel* lblCurrentFree = nullptr;
    QLabel* lblPreviewOccupied = nullptr;
    QLabel* lblPreviewFree = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QAction* acCancel = nullptr;
    TPictureBox* ImageLine = nullptr;
    // 0 the device's internal memory, 1 the SD card, 2 the PC.
    QList<QPixmap> ilPreview;

protected:
    bool KeyPreview(int Key) override;

private:
    void fill();

    TMemoryPreviewType FMemoryPreviewType = mpCopyPCToFlash;
    int64_t FCurrentUsed = 0;
    int64_t FCurrentFree = 0;
    int64_t FPreviewUsed = 0;
    int64_t FPreviewFree = 0;
};

// Shows the preview modally; true exactly when the user chose OK. The owner is not used.
bool ShowMemoryPreview(QWidget* Owner, TMemoryPreviewType FormType, int64_t CurrentUsed, int64_t CurrentFree,
                       int64_t PreviewUsed, int64_t PreviewFree, bool EnableOk);
