/*
 * Asks whether geocache pictures are installed and how many per cache. The check box enables or
 * disables the two choices and the count. The two radio buttons are kept exclusive by their own
 * click handlers. Every change runs UpdateControls, which recounts the pictures of the given GPX
 * files and rewrites the hint. ImagesPerGeocache turns the widget state into 0, -1 or the chosen
 * count.
 */
#include "gpx/frame/FInstallGeocacheImages.h"
#include "foundation/UFormatText.h"
#include "foundation/ULanguage.h"
#include "foundation/widgets/UPictureBox.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "foundation/widgets/UWidgetRoutines.h"
#include "gpx/model/UGpxFile.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The range a count may take; SpinEditImageCountChange replaces any value outside it with
// DefaultImageCount.
constexpr int MinImageCount = 1;
constexpr int MaxImageCount = 999;
constexpr int DefaultImageCount = 3;

} // namespace

TFormInstallGeocacheImages::TFormInstallGeocacheImages(QWidget* Parent) : TFormBaseDlg(Parent) {
    setObjectName(QStringLiteral("FormInstallGeocacheImages"));
    setFixedSize(510, 360);
    PanelHeading->show();

    LabelMessage = CreatePlainLabel(PanelClient, "LabelMessage", true);
    CheckBoxInstallGeocacheImages = new QCheckBox(PanelClient);
    CheckBoxInstallGeocacheImages->setObjectName(QStringLiteral("CheckBoxInstallGeocacheImages"));
    RadioButtonAllImages = new QRadioButton(PanelClient);
    RadioButtonAllImages->setObjectName(QStringLiteral("RadioButtonAllImages"));
    // The two choices are kept exclusive by their handlers, which also allows neither to be chosen.
    RadioButtonAllImages->setAutoExclusive(false);
    RadioButtonLimitedImages = new QRadioButton(PanelClient);
    RadioButtonLimitedImages->setObjectName(QStringLiteral("RadioButtonLimitedImages"));
    RadioButtonLimitedImages->setAutoExclusive(false);
    SpinEditImageCount = new QSpinBox(PanelClient);
    SpinEditImageCount->setObjectName(QStringLiteral("SpinEditImageCount"));
    // Wider than the allowed 1 to 999: a spin box would clamp 0 or 1000 by itself, while a value out
    // of range is to fall back to the default.
    SpinEditImageCount->setRange(0, 9999);
    SpinEditImageCount->setValue(DefaultImageCount);
    LabelPerGeocache = CreatePlainLabel(PanelClient, "LabelPerGeocache");
    LabelMaximum = CreatePlainLabel(PanelClient, "LabelMaximum");
    LabelHint = CreatePlainLabel(PanelClient, "LabelHint", true);
    ImageLine = CreateImageLine(PanelClient);

    auto* limited = new QHBoxLayout;
    limited->setSpacing(6);
    limited->addWidget(RadioButtonLimitedImages);
    limited->addWidget(SpinEditImageCount);
    limited->addWidget(LabelPerGeocache);
    limited->addWidget(LabelMaximum);
    limited->addStretch(1);
    auto* layout = new QVBoxLayout(PanelClient);
    layout->setContentsMargins(15, 8, 15, 0);
    layout->setSpacing(6);
    layout->addWidget(LabelMessage);
    layout->addWidget(CheckBoxInstallGeocacheImages);
    auto* choices = new QVBoxLayout;
    choices->setContentsMargins(20, 0, 0, 0);
    choices->addWidget(RadioButtonAllImages);
    choices->addLayout(limited);
    layout->addLayout(choices);
    layout->addWidget(LabelHint);
    layout->addStretch(1);
    layout->addWidget(ImageLine);

    ButtonSave = CreatePanelButton(PanelStatus, "ButtonSave", 107);
    ButtonCancel = CreatePanelButton(PanelStatus, "ButtonCancel", 107);
    // Save only closes with 1; the answer stays in the widgets and is read afterwards through
    // InstallGeocacheImages and ImagesPerGeocache.
    connect(ButtonSave, &QPushButton::clicked, this, [this] { done(1); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(2); });

    TranslateComponent(this);
    FormCreate();
    AlignPanelButtonsRight(PanelStatus);

    // The starting answer is to install, limited to the spin box's count of 3. The hint is cleared
    // first, and UpdateControls leaves it empty as long as no files are given.
    CheckBoxInstallGeocacheImages->setChecked(true);
    RadioButtonAllImages->setChecked(false);
    RadioButtonLimitedImages->setChecked(true);
    LabelHint->clear();
    UpdateControls();

    // clicked fires only on user action, not on setChecked, so the setChecked calls inside these
    // handlers do not trigger them again.
    connect(CheckBoxInstallGeocacheImages, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(RadioButtonAllImages, &QRadioButton::clicked, this, [this] {
        // Without auto-exclusion, a click on the checked button would uncheck it; setting it back
        // to true means a click always leaves that choice made.
        RadioButtonAllImages->setChecked(true);
        RadioButtonLimitedImages->setChecked(false);
        UpdateControls();
    });
    connect(RadioButtonLimitedImages, &QRadioButton::clicked, this, [this] {
        RadioButtonLimitedImages->setChecked(true);
        RadioButtonAllImages->setChecked(false);
        UpdateControls();
    });
    connect(SpinEditImageCount, &QSpinBox::valueChanged, this, [this] { SpinEditImageCountChange(); });
}

bool TFormInstallGeocacheImages::InstallGeocacheImages() const {
    return CheckBoxInstallGeocacheImages->isChecked();
}

int TFormInstallGeocacheImages::ImagesPerGeocache() const {
    if (!CheckBoxInstallGeocacheImages->isChecked())
        return 0;
    // Worked example: with the check box on and the limited choice at 5, the result is 5. With the
    // check box off, the result is 0 whatever the radio buttons show.
    if (RadioButtonAllImages->isChecked())
        return -1;
    if (RadioButtonLimitedImages->isChecked())
        return SpinEditImageCount->value();
    // With neither radio button checked the count is 0, while InstallGeocacheImages can still
    // answer true.
    return 0;
}

void TFormInstallGeocacheImages::SetHint(const QString& Value) {
    FHint = Value.trimmed();
    LabelHint->setText(FHint);
    LabelHint->update();
}

void TFormInstallGeocacheImages::FormShow() {
    UpdateControls();
    ButtonSave->setFocus(Qt::OtherFocusReason);
}

void TFormInstallGeocacheImages::SpinEditImageCountChange() {
    const int value = SpinEditImageCount->value();
    if (value < MinImageCount || value > MaxImageCount) {
        // Blocking signals keeps setValue from running this handler again, so UpdateControls below
        // runs only once. For example, typing 0 or 1000 turns the value into 3.
        const QSignalBlocker quiet(SpinEditImageCount);
        SpinEditImageCount->setValue(DefaultImageCount);
    }
    UpdateControls();
}

void TFormInstallGeocacheImages::UpdateControls() {
    const bool install = CheckBoxInstallGeocacheImages->isChecked();
    // The controls are disabled rather than hidden, so their state is still there when installing
    // is switched back on.
    for (QWidget* control : std::initializer_list<QWidget*>{RadioButtonAllImages, RadioButtonLimitedImages,
                                                            SpinEditImageCount, LabelMaximum, LabelPerGeocache})
        control->setEnabled(install);
    LabelHint->setVisible(install);
    // Without files there is no count, and the hint keeps whatever SetHint last received.
    if (!FGpxFiles)
        return;
    // This uses the same encoding as ImagesPerGeocache, but ignores the check box, since the hint
    // is hidden when the check box is off.
    const int maximum = RadioButtonAllImages->isChecked()       ? -1
                        : RadioButtonLimitedImages->isChecked() ? SpinEditImageCount->value()
                                                                : 0;
    int total = 0;
    for (const TGpxFile* file : *FGpxFiles)
        if (file)
            total += file->CountGeocacheImages(maximum);
    QString hint =
        FormatText(LanguageText("String_Install_Geocache_Images_Hint_Total_Number"), {QString::number(total)});
    // The per-cache part is added only for a real limit; when all pictures are chosen (-1), the
    // hint gives the total alone.
    if (maximum != -1)
        hint += u' ' + FormatText(LanguageText("String_Install_Geocache_Images_Hint_Number_Per_Cache"),
                                  {QString::number(maximum)});
    SetHint(hint);
}

bool TFormInstallGeocacheImages::KeyPreview(int Key) {
    return OkCancelKeyPreview(Key, ButtonSave, ButtonCancel);
}
