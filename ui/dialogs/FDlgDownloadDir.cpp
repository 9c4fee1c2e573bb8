/*
 * Lets the user type or pick a download folder and accepts only an existing absolute one.
 * UpdateButtons is the one place that sets the hint and the enabled states, working from the
 * edit's text and FBrowsing. It runs on showing, around the folder picker and after a refused OK.
 * ButtonSearchClick disables everything while the picker runs and writes the chosen folder back
 * into the edit.
 */
#include "ui/dialogs/FDlgDownloadDir.h"
#include "foundation/widgets/UPictureBox.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "foundation/widgets/UWidgetRoutines.h"
#include "platform/UShellFolders.h"
#include "platform/WinColor.h"
#include "ui/dialogs/UShellBrowser.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// Only an absolute path counts: a relative one would name a folder under whatever the current
// folder happens to be.
bool namesExistingFolder(const QString& Path) {
    // An empty path is refused before isAbsolute or isDir decide. For example, "" and "Downloads"
    // fail, and "D:/Downloads" passes only if that folder exists.
    const QFileInfo info(Path);
    return !Path.isEmpty() && info.isAbsolute() && info.isDir();
}

void setTextColour(QLabel* Label, const QColor& Colour) {
    QPalette palette = Label->palette();
    palette.setColor(QPalette::WindowText, Colour);
    palette.setColor(QPalette::Window, Qt::white);
    Label->setPalette(palette);
}

} // namespace

TFormDownloadDir::TFormDownloadDir(QWidget* Parent) : TFormTextDlg(Parent) {
    setObjectName(QStringLiteral("FormDownloadDir"));
    PanelHeading->show();

    LabelDir = CreatePlainLabel(PanelClient, "LabelDir");
    setTextColour(LabelDir, Qt::black);
    EditDir = new QLineEdit(PanelClient);
    EditDir->setObjectName(QStringLiteral("EditDir"));
    ButtonSearch = new QPushButton(PanelClient);
    ButtonSearch->setObjectName(QStringLiteral("ButtonSearch"));
    // KeyPreview handles Enter on this button itself.
    ButtonSearch->setAutoDefault(false);
    LabelDirDoesNotExist = CreatePlainLabel(PanelClient, "LabelDirDoesNotExist", true);
    setTextColour(LabelDirDoesNotExist, WinColor(0x0000FF));
    ImageLine = CreateImageLine(PanelClient);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(EditDir, 1);
    row->addWidget(ButtonSearch);
    ClientLayout->addWidget(LabelDir);
    ClientLayout->addLayout(row);
    ClientLayout->addWidget(LabelDirDoesNotExist);
    ClientLayout->addWidget(ImageLine);

    ButtonOk = CreatePanelButton(PanelStatus, "ButtonOk", 107);
    ButtonCancel = CreatePanelButton(PanelStatus, "ButtonCancel", 107);
    connect(ButtonSearch, &QPushButton::clicked, this, [this] { ButtonSearchClick(); });
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(2); });

    TranslateComponent(this);
    FormCreate();
    AlignPanelButtonsRight(PanelStatus);
}

QString TFormDownloadDir::SearchDir() const {
    return EditDir->text();
}

void TFormDownloadDir::SetSearchDir(const QString& Value) {
    EditDir->setText(Value);
}

void TFormDownloadDir::FormShow() {
    UpdateButtons();
}

void TFormDownloadDir::UpdateButtons() {
    const bool exists = namesExistingFolder(EditDir->text());
    // The hint follows the text even while the picker is open; only the buttons depend on
    // FBrowsing.
    LabelDirDoesNotExist->setVisible(!exists);
    ButtonSearch->setEnabled(!FBrowsing);
    ButtonCancel->setEnabled(!FBrowsing);
    ButtonOk->setEnabled(!FBrowsing && exists);
}

void TFormDownloadDir::ButtonSearchClick() {
    FBrowsing = true;
    UpdateButtons();
    const QString typed = EditDir->text();
    TShellBrowser browser;
    // The picker opens at the typed folder when it exists, otherwise at the user's documents
    // folder.
    browser.StartDirectory = namesExistingFolder(typed) ? typed : SpecialFolders::documents();
    browser.LabelTitle = Headline();
    const QPointer<TFormDownloadDir> self(this);
    const bool chosen = browser.Execute();
    // The picker runs a loop of its own, in which the dialog may have been taken away.
    if (!self)
        return;
    if (chosen)
        EditDir->setText(browser.FolderPath() + u'/');
    FBrowsing = false;
    UpdateButtons();
}

void TFormDownloadDir::ButtonOkClick() {
    if (namesExistingFolder(EditDir->text())) {
        done(1);
        return;
    }
    // A refused OK leaves the dialog open and refreshes the hint and buttons for the current text.
    UpdateButtons();
}

bool TFormDownloadDir::KeyPreview(int Key) {
    // Enter on a focused Search button opens the picker instead of answering OK. Every other key
    // goes to the shared OK / Cancel handling.
    if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && focusWidget() == ButtonSearch) {
        ButtonSearch->click();
        return true;
    }
    return OkCancelKeyPreview(Key, ButtonOk, ButtonCancel);
}
