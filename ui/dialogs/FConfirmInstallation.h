#pragma once
#include "ui/dialogs/FConfirmBase.h"

class QRadioButton;

// Where an installation goes; itNone until the user (or the only enabled choice) decides.
enum TInstallationTarget { itDevice, itSDCard, itNone };

// Asks whether selected items are installed into the device's internal memory or onto its SD
// card, with the warnings the presenter found. OK is enabled only while an enabled choice is
// checked; when only one choice is enabled it is checked on showing.
class TFormConfirmInstallation : public TFormConfirmBase {
    Q_OBJECT
public:
    explicit TFormConfirmInstallation(QWidget* Parent = nullptr);

    void SetInstallationText(const QString& Value);
    // Shown line by line as plain text; an empty list clears the warning area.
    void SetWarningText(const QStringList& Value);
    // Enables the choice; disabling unchecks it.
    void SetEnableDevice(bool Value);
    void SetEnableSDCard(bool Value);
    [[nodiscard]] bool EnableDevice() const;
    [[nodiscard]] bool EnableSDCard() const;
    // The SD card's drive ("F:") named in its choice; empty: the form's own caption.
    void SetAssignedSDCardDrive(const QString& Value);
    [[nodiscard]] TInstallationTarget InstallationTarget() const { return FInstallationTarget; }

    QLabel* cxLabelConfirmInstallation = nullptr;
    QRadioButton* cxRadioButtonDevice = nullptr;
    QRadioButton* cxRadioButtonSDCard = nullptr;

protected:
    void FormShow() override;

private:
    void choiceToggled();
    void updateOk();

    TInstallationTarget FInstallationTarget = itNone;
};
