/*
 * Edits a name and a description in a dialog. The constructor lays out a one-line editor and a
 * memo above Save and Cancel in the status panel. FormShow copies the stored values into the
 * editors, and Save copies them back trimmed before closing with 1. Enter saves from any control
 * except the memo.
 */
#include "gpx/frame/FEditGpx.h"
#include "foundation/widgets/UPictureBox.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "foundation/widgets/UTypingLimit.h"
#include "foundation/widgets/UWidgetRoutines.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormEditGpx::TFormEditGpx(QWidget* Parent) : TFormBaseDlg(Parent) {
    setObjectName(QStringLiteral("FormEditGpx"));
    setFixedSize(510, 380);
    PanelHeading->show();

    LabelName = CreatePlainLabel(PanelClient, "LabelName");
    EditName = new QLineEdit(PanelClient);
    EditName->setObjectName(QStringLiteral("EditName"));
    // A longer name of the file is shown and saved whole: the limit is for typing.
    SetTypingLimit(EditName, 255);
    LabelDescription = CreatePlainLabel(PanelClient, "LabelDescription");
    MemoDescription = new QPlainTextEdit(PanelClient);
    MemoDescription->setObjectName(QStringLiteral("MemoDescription"));
    MemoDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoDescription->setTabChangesFocus(true);
    ImageLine = CreateImageLine(PanelClient);

    auto* layout = new QVBoxLayout(PanelClient);
    layout->setContentsMargins(15, 12, 15, 0);
    layout->setSpacing(4);
    layout->addWidget(LabelName);
    layout->addWidget(EditName);
    layout->addSpacing(6);
    layout->addWidget(LabelDescription);
    layout->addWidget(MemoDescription, 1);
    layout->addWidget(ImageLine);

    ButtonSave = CreatePanelButton(PanelStatus, "ButtonSave", 107);
    ButtonCancel = CreatePanelButton(PanelStatus, "ButtonCancel", 107);
    connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(2); });

    TranslateComponent(this);
    // Nothing of the language table belongs into the editors: they show the caller's values only.
    EditName->clear();
    MemoDescription->clear();
    FormCreate();
    AlignPanelButtonsRight(PanelStatus);
}

QString TFormEditGpx::Title() const {
    return Headline();
}

void TFormEditGpx::SetTitle(const QString& Value) {
    SetHeadline(Value);
}

void TFormEditGpx::FormShow() {
    // The editors are filled when the dialog is shown, not in SetName or SetDescription, so the
    // values set last before Execute are the ones shown.
    SetLimitedText(EditName, FName);
    MemoDescription->setPlainText(FDescription);
    ButtonSave->setFocus(Qt::OtherFocusReason);
}

void TFormEditGpx::ButtonSaveClick() {
    // Trimming here means a name of only spaces comes back empty; the caller should read Name and
    // Description only after a result of 1.
    FName = EditName->text().trimmed();
    FDescription = MemoDescription->toPlainText().trimmed();
    done(1);
}

bool TFormEditGpx::KeyPreview(int Key) {
    // Returning false leaves Enter to the memo, which then inserts a line break; every other key
    // goes to OkCancelKeyPreview with the two buttons.
    if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && focusWidget() == MemoDescription)
        return false;
    return OkCancelKeyPreview(Key, ButtonSave, ButtonCancel);
}
