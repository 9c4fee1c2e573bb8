/*
 * A dialog that asks for a new GPX file name. On each edit it looks for forbidden characters and
 * checks whether a file of that name already exists under FPath. It enables Save only when the
 * name has neither problem. Save ends the dialog with result 1 and keeps the name with ".gpx"
 * appended. Cancel ends it with result 2.
 */
#include "gpx/frame/FChangeFilename.h"
#include "foundation/UFormatText.h"
#include "foundation/ULanguage.h"
#include "foundation/widgets/UPictureBox.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "foundation/widgets/UWidgetRoutines.h"
#include "platform/WinColor.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The static is built on first use and shared by every later call.
const QString& InvalidFilenameCharacters() {
    static const QString characters = QStringLiteral("\"*/:<>?\\|");
    return characters;
}

// The search goes through the forbidden characters in their listed order and not through Name from
// the left. For "a:b*" it returns 3, the position of '*', because '*' comes before ':' in the
// list.
int FindInvalidFilenameCharacter(const QString& Name) {
    for (const QChar c : InvalidFilenameCharacters()) {
        const int at = Name.indexOf(c);
        if (at >= 0)
            return at;
    }
    return -1;
}

QString GpxFilenameFromInput(const QString& Input) {
    // Blank input becomes ".gpx". CheckExists still keeps Save disabled for it, because the edit
    // box's text is empty.
    const QString name = Input.trimmed();
    // Exact letter case: "Tour.GPX" becomes "Tour.GPX.gpx", as the device expects its extension.
    return name.endsWith(QLatin1String(".gpx")) ? name : name + QLatin1String(".gpx");
}

TFormChangeFilename::TFormChangeFilename(QWidget* Parent) : TFormBaseDlg(Parent) {
    setObjectName(QStringLiteral("FormChangeFilename"));
    PanelHeading->show();

    LabelMessage = CreatePlainLabel(PanelClient, "LabelMessage", true);
    LabelFilename = CreatePlainLabel(PanelClient, "LabelFilename");
    EditFilename = new QLineEdit(PanelClient);
    EditFilename->setObjectName(QStringLiteral("EditFilename"));
    LabelError = CreatePlainLabel(PanelClient, "LabelError", true);
    QPalette palette = LabelError->palette();
    palette.setColor(QPalette::WindowText, WinColor(0x0000FF));
    LabelError->setPalette(palette);
    ImageLine = CreateImageLine(PanelClient);

    auto* layout = new QVBoxLayout(PanelClient);
    layout->setContentsMargins(15, 8, 15, 0);
    layout->setSpacing(4);
    layout->addWidget(LabelMessage);
    layout->addSpacing(6);
    layout->addWidget(LabelFilename);
    layout->addWidget(EditFilename);
    layout->addWidget(LabelError);
    layout->addStretch(1);
    layout->addWidget(ImageLine);

    btnSave = CreatePanelButton(PanelStatus, "btnSave", 107);
    btnCancel = CreatePanelButton(PanelStatus, "btnCancel", 107);
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(2); });

    TranslateComponent(this);
    EditFilename->clear();
    FormCreate();
    AlignPanelButtonsRight(PanelStatus);
    // The handler is connected last, so clearing the box and FormCreate above do not run a check.
    connect(EditFilename, &QLineEdit::textChanged, this, [this] { EditFilenameChange(); });
}

void TFormChangeFilename::FormShow() {
    FFileName = FFileName.trimmed();
    {
        // Blocking signals keeps EditFilenameChange from running here, so FFileName is not
        // rewritten with ".gpx" appended before the checks below.
        const QSignalBlocker quiet(EditFilename);
        EditFilename->setText(FFileName.trimmed());
    }
    EditFilename->setFocus(Qt::OtherFocusReason);
    EditFilename->selectAll();
    CheckExists();
    LabelMessage->setText(FormatText(LanguageText("String_Change_Filename_Already_Exists"), {EditFilename->text()}));
    LabelError->setText(FindInvalidFilenameCharacter(EditFilename->text()) >= 0
                            ? LanguageText("String_Change_Filename_Invalid_Character")
                            : QString());
}

void TFormChangeFilename::EditFilenameChange() {
    const QString text = EditFilename->text();
    const int invalid = FindInvalidFilenameCharacter(text);
    if (invalid < 0) {
        FFileName = GpxFilenameFromInput(text);
        LabelError->clear();
        CheckExists();
        return;
    }
    // Selecting the first forbidden character shows where it is. FFileName keeps the last name
    // that passed, but Save stays disabled until the text is valid again.
    EditFilename->setSelection(invalid, 1);
    LabelError->setText(LanguageText("String_Change_Filename_Invalid_Character"));
    btnSave->setEnabled(false);
}

void TFormChangeFilename::CheckExists() {
    const QString name = FFileName;
    // The existence check runs only for a non-empty name; it looks for FPath and the name joined
    // with no separator added.
    const bool exists = !name.isEmpty() && QFileInfo::exists(FPath + name);
    btnSave->setEnabled(!name.isEmpty() && !exists && FindInvalidFilenameCharacter(name) < 0 &&
                        !EditFilename->text().trimmed().isEmpty());
    if (exists)
        LabelError->setText(FormatText(LanguageText("String_Change_Filename_Already_Exists"), {name}));
    else
        LabelError->clear();
}

void TFormChangeFilename::btnSaveClick() {
    FFileName = GpxFilenameFromInput(EditFilename->text());
    done(1);
}

bool TFormChangeFilename::KeyPreview(int Key) {
    return OkCancelKeyPreview(Key, btnSave, btnCancel);
}
