#pragma once
#include "foundation/widgets/FBaseDialog.h"

#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TGpxFile;
class TPictureBox;

// Asks whether the pictures of the geocaches go onto the device with the GPX files, and how many
// per geocache. Copy answers 1, Cancel 2; the answer is read from InstallGeocacheImages and
// ImagesPerGeocache. With GpxFiles given, the hint counts the pictures that would be copied.
class TFormInstallGeocacheImages : public TFormBaseDlg {
    Q_OBJECT
public:
    explicit TFormInstallGeocacheImages(QWidget* Parent = nullptr);

    [[nodiscard]] bool InstallGeocacheImages() const;
    // 0: none; -1: all; otherwise the count chosen per geocache.
    [[nodiscard]] int ImagesPerGeocache() const;
    [[nodiscard]] QString Hint() const { return FHint; }
    void SetHint(const QString& Value);
    // The files to be installed, not owned; nullptr: no count in the hint.
    void SetGpxFiles(const std::vector<TGpxFile*>* Value) { FGpxFiles = Value; }

    QPushButton* ButtonSave = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QLabel* LabelMessage = nullptr;
    QCheckBox* CheckBoxInstallGeocacheImages = nullptr;
    QRadioButton* RadioButtonAllImages = nullptr;
    QRadioButton* RadioButtonLimitedImages = nullptr;
    QLabel* LabelPerGeocache = nullptr;
    QSpinBox* SpinEditImageCount = nullptr;
    QLabel* LabelHint = nullptr;
    QLabel* LabelMaximum = nullptr;
    TPictureBox* ImageLine = nullptr;

protected:
    void FormShow() override;
    bool KeyPreview(int Key) override;

private:
    void UpdateControls();
    void SpinEditImageCountChange();

    QString FHint;
    const std::vector<TGpxFile*>* FGpxFiles = nullptr;
};
