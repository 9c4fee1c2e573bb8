#pragma once
#include "device/base/ULocations.h"
#include "ui/dialogs/FConfirmBase.h"

#include <functional>

class QCheckBox;

// Where selected items are deleted.
enum TDeleteTarget { dtDevice, dtSDCard, dtPC };
using TDeleteTargets = TEnumSet<TDeleteTarget>;

// Lets the user tick where selected items are deleted (device, SD card, PC) and shows which of
// them are not present everywhere. OK is enabled while at least one place is ticked; when only one
// place is enabled it is ticked on showing.
class TFormConfirmDelete : public TFormConfirmBase {
    Q_OBJECT
public:
    explicit TFormConfirmDelete(QWidget* Parent = nullptr);

    void SetDeleteText(const QString& Value);
    // The warning area: the three not-all texts that are not empty, in the order device, SD card,
    // PC, then these lines; all shown as plain text.
    void SetWarningText(const QStringList& Value);
    void SetWarningNotAllOnDevice(const QString& Value);
    void SetWarningNotAllOnSDCard(const QString& Value);
    void SetWarningNotAllOnPC(const QString& Value);
    // Enables the box; disabling unticks it.
    void SetEnableDevice(bool Value);
    void SetEnableSDCard(bool Value);
    void SetEnablePC(bool Value);
    [[nodiscard]] TDeleteTargets DeleteTargets() const { return FDeleteTargets; }

    // Kept for the presenter: whether every selected item is present there.
    bool AllOnDevice = false;
    bool AllOnSDCard = false;
    bool AllOnPC = false;
    // Fired after every change of the ticks (the pre-tick on showing too), with the dialog.
    std::function<void(TFormConfirmDelete* Sender)> OnSelectionChanged;

    QLabel* cxLabelConfirmDelete = nullptr;
    QCheckBox* cxCheckBoxDevice = nullptr;
    QCheckBox* cxCheckBoxSDCard = nullptr;
    QCheckBox* cxCheckBoxPC = nullptr;

protected:
    void FormShow() override;

private:
    void selectionChanged();
    void updateTargets();
    void rebuildWarnings();
    void enable(QCheckBox* Box, bool Value);

    TDeleteTargets FDeleteTargets;
    QStringList FWarningText;
    QString FWarningNotAllOnDevice;
    QString FWarningNotAllOnSDCard;
    QString FWarningNotAllOnPC;
};
