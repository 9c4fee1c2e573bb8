/*
 * Offers two install places, device memory or SD card, as radio buttons that start disabled until
 * the presenter enables them. Each toggle runs choiceToggled, which records the checked place in
 * FInstallationTarget and recomputes OK. FormShow checks the only enabled choice, so a single
 * option needs no click.
 */
#include "ui/dialogs/FConfirmInstallation.h"
#include "foundation/UFormatText.h"
#include "foundation/ULanguage.h"
#include "foundation/widgets/UWidgetRoutines.h"

#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// An auto-exclusive radio button refuses to be unchecked directly.
void uncheck(QRadioButton* Button) {
    // Lifting exclusivity for a moment lets the button go unchecked, which leaves the group with
    // no checked button. Turning it back on restores the one-of-two behaviour for clicks.
    Button->setAutoExclusive(false);
    Button->setChecked(false);
    Button->setAutoExclusive(true);
}
} // namespace

TFormConfirmInstallation::TFormConfirmInstallation(QWidget* Parent)
    : TFormConfirmBase(Parent, "FormConfirmInstallation", "cxLabelConfirmInstallation") {
    cxLabelConfirmInstallation = TextLabel;
    cxRadioButtonDevice = new QRadioButton(PanelClient);
    cxRadioButtonDevice->setObjectName(QStringLiteral("cxRadioButtonDevice"));
    cxRadioButtonSDCard = new QRadioButton(PanelClient);
    cxRadioButtonSDCard->setObjectName(QStringLiteral("cxRadioButtonSDCard"));
    for (QRadioButton* button : {cxRadioButtonDevice, cxRadioButtonSDCard}) {
        // Both start disabled, so a dialog nobody configured offers no choice and OK stays off.
        button->setEnabled(false);
        ChoiceLayout->addWidget(button);
        // A check made in code (the only enabled choice on showing) counts as a click.
        connect(button, &QRadioButton::toggled, this, [this] { choiceToggled(); });
    }
    ConfirmFormCreate();
}

void TFormConfirmInstallation::SetInstallationText(const QString& Value) {
    cxLabelConfirmInstallation->setText(Value);
}

void TFormConfirmInstallation::SetWarningText(const QStringList& Value) {
    ShowWarnings(Value);
}

void TFormConfirmInstallation::SetEnableDevice(bool Value) {
    cxRadioButtonDevice->setEnabled(Value);
    if (!Value)
        uncheck(cxRadioButtonDevice);
}

void TFormConfirmInstallation::SetEnableSDCard(bool Value) {
    cxRadioButtonSDCard->setEnabled(Value);
    if (!Value)
        uncheck(cxRadioButtonSDCard);
}

bool TFormConfirmInstallation::EnableDevice() const {
    return cxRadioButtonDevice->isEnabled();
}

bool TFormConfirmInstallation::EnableSDCard() const {
    return cxRadioButtonSDCard->isEnabled();
}

void TFormConfirmInstallation::SetAssignedSDCardDrive(const QString& Value) {
    // An empty drive keeps the plain caption from the language table; otherwise the drive is put
    // into the formatted caption.
    cxRadioButtonSDCard->setText(
        Value.isEmpty() ? LanguageText("FormConfirmInstallation_cxRadioButtonSDCard")
                        : FormatText(LanguageText("String_ConfirmInstallation_cxRadioButtonSDCard"), {Value}));
}

void TFormConfirmInstallation::FormShow() {
    // With both choices enabled, neither is checked here and OK waits for a click. With neither
    // enabled, OK stays off.
    if (EnableDevice() && !EnableSDCard())
        cxRadioButtonDevice->setChecked(true);
    if (EnableSDCard() && !EnableDevice())
        cxRadioButtonSDCard->setChecked(true);
    updateOk();
    AlignPanelButtonsRight(PanelStatus);
}

void TFormConfirmInstallation::choiceToggled() {
    // When neither button is checked (after uncheck), the target keeps its last value, while
    // updateOk disables OK.
    if (cxRadioButtonDevice->isChecked())
        FInstallationTarget = itDevice;
    else if (cxRadioButtonSDCard->isChecked())
        FInstallationTarget = itSDCard;
    updateOk();
}

void TFormConfirmInstallation::updateOk() {
    // Requires enabled as well as checked, so a disabled choice can never enable OK.
    UpdateOk((cxRadioButtonDevice->isChecked() && cxRadioButtonDevice->isEnabled()) ||
             (cxRadioButtonSDCard->isChecked() && cxRadioButtonSDCard->isEnabled()));
}
