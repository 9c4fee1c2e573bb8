/*
 * Shows the removable drives of a shared drive list in a grid so one card can be picked with OK
 * (result 1) or Cancel (result 2). While shown, the dialog registers a callback with the list that
 * rebuilds the rows after each refresh. Drives are matched by an identity string built from
 * letter, serial and name, both to keep the focused row across refreshes and to look the chosen
 * drive up again later. Closing or destroying the dialog clears the rows and drops the
 * registration.
 */
#include "ui/dialogs/FSelectRemovableDriveDlg.h"
#include "device/drives/URemovableDrives.h"
#include "foundation/ULanguage.h"
#include "foundation/widgets/UPictureBox.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "foundation/widgets/UWidgetRoutines.h"
#include "ui/dialogs/UDriveRows.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Two drive objects match only when letter, serial and name all agree; for example "E", "ABC" and
// "Card" give "E|ABC|Card".
QString identityOf(const TRemovableDrive& Drive) {
    return QString(Drive.GetDriveLetter()) + u'|' + Drive.GetDriveSerialID() + u'|' + Drive.GetName();
}

} // namespace

TFormSelectRemovableDriveDlg::TFormSelectRemovableDriveDlg(QWidget* Parent) : TFormBaseDlg(Parent) {
    setObjectName(QStringLiteral("FormSelectRemovableDriveDlg"));
    setFixedSize(592, 312);
    PanelHeading->show();

    cxLabelInfoText = CreatePlainLabel(PanelClient, "cxLabelInfoText", true);

    FRows = new TDriveRowsModel(this);
    GridSelectRemovableDrive = new QTreeView(PanelClient);
    GridSelectRemovableDrive->setObjectName(QStringLiteral("GridSelectRemovableDrive"));
    SetUpDriveGrid(GridSelectRemovableDrive, FRows);
    // Each translated caption is routed into the model's header for its column, since the grid
    // shows the model's captions.
    for (const auto& [column, name] : {std::pair{dcName, "GridSelectRemovableDriveColumnName"},
                                       std::pair{dcSize, "GridSelectRemovableDriveColumnSize"},
                                       std::pair{dcFree, "GridSelectRemovableDriveColumnFree"}})
        new TTranslatedCaption(this, QLatin1String(name),
                               [this, column = column](const QString& caption) { FRows->SetCaption(column, caption); });

    ImageLine = CreateImageLine(PanelClient);
    auto* client = new QVBoxLayout(PanelClient);
    client->setContentsMargins(15, 6, 15, 4);
    client->setSpacing(6);
    client->addWidget(cxLabelInfoText);
    client->addWidget(GridSelectRemovableDrive, 1);
    client->addWidget(ImageLine);

    cxButtonOk = CreatePanelButton(PanelStatus, "cxButtonOk", 107);
    cxButtonCancel = CreatePanelButton(PanelStatus, "cxButtonCancel", 107);
    connect(cxButtonOk, &QPushButton::clicked, this, [this] { cxButtonOkClick(); });
    // OK goes through cxButtonOkClick so the identity is stored before the dialog ends.
    connect(cxButtonCancel, &QPushButton::clicked, this, [this] { done(2); });

    // The built-in texts; showing takes the language's.
    cxLabelHeading->setText(QStringLiteral("SD-Karte wählen"));
    cxLabelInfoText->setText(QStringLiteral("Bitte wählen Sie das Laufwerk, in dem sich Ihre SD-Karte befindet."));
    FRows->SetCaption(dcName, QStringLiteral("Name"));
    FRows->SetCaption(dcSize, QStringLiteral("Gesamtgröße"));
    FRows->SetCaption(dcFree, QStringLiteral("Freier Speicher"));
    cxButtonOk->setText(QStringLiteral("&OK"));
    cxButtonCancel->setText(QStringLiteral("&Abbrechen"));

    FormCreate();
    AlignPanelButtonsRight(PanelStatus);
}

TFormSelectRemovableDriveDlg::~TFormSelectRemovableDriveDlg() {
    // The registered callback captures this, so it must be withdrawn before the dialog is gone.
    unregister();
}

void TFormSelectRemovableDriveDlg::FormShow() {
    TranslateComponent(this);
    FitDriveNameColumn(GridSelectRemovableDrive);
    PopulateRemovableDrives();
    // The flag prevents registering twice when the dialog is shown again.
    if (FSelectableDrives && !FRegistered) {
        FSelectableDrives->RegisterSelectionDialog(this, [this] { PopulateRemovableDrives(); });
        FRegistered = true;
    }
}

void TFormSelectRemovableDriveDlg::FormClose() {
    // Dropping the registration stops later refreshes from refilling a closed dialog.
    clearRows();
    unregister();
}

bool TFormSelectRemovableDriveDlg::KeyPreview(int Key) {
    return OkCancelKeyPreview(Key, cxButtonOk, cxButtonCancel);
}

void TFormSelectRemovableDriveDlg::PopulateRemovableDrives() {
    const QModelIndex focused = GridSelectRemovableDrive->currentIndex();
    // The identity is taken from the old rows before SetRows replaces them, because row numbers
    // change with the list.
    const QString focusedIdentity = focused.isValid() ? FRows->Rows()[size_t(focused.row())].Identity : QString();

    QList<TRemovableDrive*> drives;
    if (FSelectableDrives)
        FSelectableDrives->GetRemovableDrives(&drives, FShowVersionDLLOnly);
    std::vector<TDriveRow> rows;
    for (TRemovableDrive* drive : drives)
        rows.push_back(MakeDriveRow(drive, identityOf(*drive)));
    FRows->SetRows(std::move(rows));

    // With no drives no row is focused, so OK then stores an empty identity.
    if (FRows->rowCount() == 0)
        return;
    int row = 0;
    // A match moves the focus to that row; without one the focus falls back to row 0.
    for (int i = 0; i < FRows->rowCount(); ++i)
        if (!focusedIdentity.isEmpty() && FRows->Rows()[size_t(i)].Identity == focusedIdentity)
            row = i;
    GridSelectRemovableDrive->setCurrentIndex(FRows->index(row, dcName));
}

// The list is queried afresh on each call, so the answer is whatever object currently carries the
// stored identity.
TRemovableDrive* TFormSelectRemovableDriveDlg::SelectedDrive() const {
    if (FSelectedIdentity.isEmpty() || !FSelectableDrives)
        return nullptr;
    QList<TRemovableDrive*> drives;
    FSelectableDrives->GetRemovableDrives(&drives, FShowVersionDLLOnly);
    for (TRemovableDrive* drive : std::as_const(drives))
        if (identityOf(*drive) == FSelectedIdentity)
            return drive;
    return nullptr;
}

void TFormSelectRemovableDriveDlg::cxButtonOkClick() {
    const QModelIndex focused = GridSelectRemovableDrive->currentIndex();
    // An empty identity is stored when no row is current, so SelectedDrive then answers nullptr.
    FSelectedIdentity = focused.isValid() ? FRows->Rows()[size_t(focused.row())].Identity : QString();
    done(1);
}

void TFormSelectRemovableDriveDlg::clearRows() {
    FRows->SetRows({});
}

void TFormSelectRemovableDriveDlg::unregister() {
    if (FSelectableDrives && FRegistered)
        FSelectableDrives->UnRegisterSelectionDialog(this);
    // Cleared even without a list, so a later show registers anew.
    FRegistered = false;
}
