/*
 * Lets the user tick any of three places to delete from (device, SD card, PC) and turns the ticks
 * into a target set. Every toggle runs selectionChanged, which rebuilds FDeleteTargets from the
 * three boxes, enables OK only while the set is not empty, and then calls OnSelectionChanged. The
 * warning area is rebuilt from the three not-all texts and the free lines whenever any of them is
 * set.
 */
#include "ui/dialogs/FConfirmDelete.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

TFormConfirmDelete::TFormConfirmDelete(QWidget* Parent)
    : TFormConfirmBase(Parent, "FormConfirmDelete", "cxLabelConfirmDelete") {
    cxLabelConfirmDelete = TextLabel;
    // Each box lives on the client panel, is named for translation and is added to the choice
    // list. Its toggled signal feeds selectionChanged, so a tick set from code counts like one the
    // user makes.
    const auto box = [this](const char* name) {
        auto* check = new QCheckBox(PanelClient);
        check->setObjectName(QLatin1String(name));
        ChoiceLayout->addWidget(check);
        connect(check, &QCheckBox::toggled, this, [this] { selectionChanged(); });
        return check;
    };
    cxCheckBoxDevice = box("cxCheckBoxDevice");
    cxCheckBoxSDCard = box("cxCheckBoxSDCard");
    cxCheckBoxPC = box("cxCheckBoxPC");
    ConfirmFormCreate();
}

void TFormConfirmDelete::SetDeleteText(const QString& Value) {
    cxLabelConfirmDelete->setText(Value);
}

void TFormConfirmDelete::SetWarningText(const QStringList& Value) {
    FWarningText = Value;
    rebuildWarnings();
}

void TFormConfirmDelete::SetWarningNotAllOnDevice(const QString& Value) {
    FWarningNotAllOnDevice = Value;
    rebuildWarnings();
}

void TFormConfirmDelete::SetWarningNotAllOnSDCard(const QString& Value) {
    FWarningNotAllOnSDCard = Value;
    rebuildWarnings();
}

void TFormConfirmDelete::SetWarningNotAllOnPC(const QString& Value) {
    FWarningNotAllOnPC = Value;
    rebuildWarnings();
}

void TFormConfirmDelete::SetEnableDevice(bool Value) {
    enable(cxCheckBoxDevice, Value);
}

void TFormConfirmDelete::SetEnableSDCard(bool Value) {
    enable(cxCheckBoxSDCard, Value);
}

void TFormConfirmDelete::SetEnablePC(bool Value) {
    enable(cxCheckBoxPC, Value);
}

// Unticking a disabled box keeps its place out of FDeleteTargets. When the box was ticked, the
// unticking fires toggled and so OnSelectionChanged.
void TFormConfirmDelete::enable(QCheckBox* Box, bool Value) {
    Box->setEnabled(Value);
    if (!Value)
        Box->setChecked(false);
}

void TFormConfirmDelete::FormShow() {
    const QCheckBox* boxes[] = {cxCheckBoxDevice, cxCheckBoxSDCard, cxCheckBoxPC};
    // Counts the enabled boxes. Only with exactly one enabled (say PC alone) is that box
    // pre-ticked; with two or three the user must choose.
    int enabled = 0;
    for (const QCheckBox* box : boxes)
        enabled += box->isEnabled() ? 1 : 0;
    if (enabled == 1)
        for (QCheckBox* box : {cxCheckBoxDevice, cxCheckBoxSDCard, cxCheckBoxPC})
            if (box->isEnabled())
                box->setChecked(true); // fires OnSelectionChanged when it changes the tick
    // Runs even when nothing was ticked here, so OK matches the boxes as they stand on showing.
    updateTargets();
}

void TFormConfirmDelete::selectionChanged() {
    updateTargets();
    if (OnSelectionChanged)
        OnSelectionChanged(this);
}

void TFormConfirmDelete::updateTargets() {
    FDeleteTargets = {};
    if (cxCheckBoxDevice->isChecked())
        FDeleteTargets.include(dtDevice);
    if (cxCheckBoxSDCard->isChecked())
        FDeleteTargets.include(dtSDCard);
    if (cxCheckBoxPC->isChecked())
        FDeleteTargets.include(dtPC);
    UpdateOk(!FDeleteTargets.empty());
}

void TFormConfirmDelete::rebuildWarnings() {
    QStringList lines;
    // The list is rebuilt in full by every setter, so setting a not-all text back to empty removes
    // its line.
    for (const QString& notAll : {FWarningNotAllOnDevice, FWarningNotAllOnSDCard, FWarningNotAllOnPC})
        if (!notAll.isEmpty())
            lines << notAll;
    ShowWarnings(lines + FWarningText);
}
