/*
 * Implements the backup, restore and delete-backup-sets wizard dialogs on a shared form,
 * TFormBMWizard, which stacks page frames in one grid cell and drives a TWizard with Back, Next
 * and Cancel buttons. Each concrete form copies the presenter's data into its own fields
 * (Populate...Settings), pushes those fields onto the frames in PopulatePages, re-evaluates the
 * Next caption and enabled state in PageUpdate when the shown page reports a change, and reads the
 * frames back in PageLeaving before every navigation. Moving onto the progress page calls
 * StartWork, which hands a data object and the progress frame to the presenter; the presenter
 * later calls Notify...Finished, which turns Next into an OK that closes the form. TWizardCards
 * keeps its own clones of removable drives and finds a choice again by CardIdentity after the
 * drive list changes. MakeBackupWizardFactory creates the form that matches a mode.
 */
#include "backup/FBackupWizards.h"
#include "backup/UBackupFolders.h"
#include "backup/UBackupSet.h"
#include "backup/URegistryBackupSets.h"
#include "device/drives/URemovableDrive.h"
#include "device/hardware/UHardware.h"
#include "device/hardware/UStateSubjectIntf.h"
#include "foundation/UFormatText.h"
#include "foundation/ULanguage.h"
#include "foundation/widgets/UModalRunner.h"
#include "foundation/widgets/UPictureBox.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "foundation/widgets/UWidgetRoutines.h"
#include "platform/UPaths.h"
#include "platform/UVolume.h"
#include "platform/UVolumes.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Prefix of every item line in the confirmation texts: two spaces, a bullet character and a space,
// so items sit indented under their heading lines.
const QString Bullet = QStringLiteral("  \u2022 ");

// Looks up the translated text for Key and fills its one placeholder with Value.
QString formatted(const char* Key, const QString& Value) {
    return FormatText(LanguageText(Key), {Value});
}

// A null drive yields an empty identity, which Find treats as "no match", so a null choice stays
// null across a refresh.
QString identityOrEmpty(const TRemovableDrive* Drive) {
    return Drive ? CardIdentity(*Drive) : QString();
}

} // namespace

// --- shared form

TFormBMWizard::TFormBMWizard(const char* Name, IStateSubject* StateSubject) : FStateSubject(StateSubject) {
    setObjectName(QLatin1String(Name));
    setFixedSize(594, 375);
    // The wizard exists before the frames: destroyed first, it only forgets them.
    Wizard = new TWizard(this);

    // Every frame is placed in cell (0, 0) of this grid by AddPage, so all pages occupy the same
    // area of the client panel.
    PanelWizardFrame = new QWidget(PanelClient);
    PanelWizardFrame->setObjectName(QStringLiteral("PanelWizardFrame"));
    auto* frames = new QGridLayout(PanelWizardFrame);
    frames->setContentsMargins(0, 0, 0, 0);
    ImageLine = CreateImageLine(PanelClient);
    auto* client = new QVBoxLayout(PanelClient);
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);
    // Stretch factor 1 gives the frame panel all the height that the image line below it does not
    // take.
    client->addWidget(PanelWizardFrame, 1);
    client->addWidget(ImageLine);

    ButtonBack = CreatePanelButton(PanelStatus, "ButtonBack", 100);
    ButtonNext = CreatePanelButton(PanelStatus, "ButtonNext", 100);
    ButtonCancel = CreatePanelButton(PanelStatus, "ButtonCancel", 100);
    connect(ButtonBack, &QPushButton::clicked, this, [this] { ButtonBackClick(); });
    connect(ButtonNext, &QPushButton::clicked, this, [this] { ButtonNextClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });

    // The form's own components; every frame translates itself when it is made.
    TranslateComponent(this);
    FormCreate();
    AlignPanelButtonsRight(PanelStatus);
    // The wizard starts on its first page, which has nothing to go back to.
    ButtonBack->setEnabled(false);
}

TFormBMWizard::~TFormBMWizard() = default;

// Page order in the wizard is the order of the AddFrame calls in each constructor, so every
// wizard's progress frame, being added last, is its last page.
void TFormBMWizard::AddPage(TFrameBMBase* Frame) {
    static_cast<QGridLayout*>(PanelWizardFrame->layout())->addWidget(Frame, 0, 0);
    Wizard->AddPage(Frame->Page);
}

// Must run after all frames have been added; each constructor calls it after its AddFrame calls
// and before it changes page activity.
void TFormBMWizard::FinishCreate() {
    Wizard->OnPageUpdate = [this](TWizardPage* Page) {
        // Only the page shown decides the buttons; the others are read when they are left or shown.
        if (Page && Page == Wizard->CurrentPage())
            PageUpdate(Page);
    };
    // Before the wizard moves, the page being left is read back into the form's fields, so the
    // next page's PageUpdate sees the user's latest input.
    Wizard->OnNavigating = [this](TWizard*) {
        if (Wizard->CurrentPage())
            PageLeaving(Wizard->CurrentPage());
    };
    // Both flags are reset here so the first FormShow shows the first page and a later close asks
    // CloseQuery.
    FIsAlreadyShown = false;
    FForceCloseWizard = false;
}

// The frames are refilled from the form's fields on every showing; only the first showing resets
// the wizard to its first page.
void TFormBMWizard::FormShow() {
    PopulatePages();
    if (!FIsAlreadyShown) {
        FIsAlreadyShown = true;
        Wizard->ShowFirstPage();
    }
}

// The parent argument is ignored; the form always runs modally.
void TFormBMWizard::Show(QWidget*) {
    RunModal(*this);
}

// With Force true, done skips CloseQuery, so the form closes even while work runs on the progress
// page; a hidden form is left alone.
void TFormBMWizard::CloseWizard(bool Force) {
    FForceCloseWizard = Force;
    if (isVisible())
        done(2);
}

// Every close goes through here (Cancel, CloseWizard and the final OK), so a refused CloseQuery
// keeps the dialog open whatever triggered it.
void TFormBMWizard::done(int result) {
    if (!FForceCloseWizard && !CloseQuery())
        return;
    TFormBaseDlg::done(result);
}

bool TFormBMWizard::CloseQuery() const {
    // Closing is refused only while the progress page is shown and Finished has not yet been
    // called.
    return !IsCurrent(FrameProgress) || FHasFinished;
}

// Returns true when the key was consumed. Any key except Escape clicks the push button that has
// the focus; with focus anywhere else the key is left to normal handling.
bool TFormBMWizard::KeyPreview(int Key) {
    // Enter clicks a focused push button; in an edit it stays the edit's (it updates the page).
    if (Key != Qt::Key_Escape) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            button->click();
            return true;
        }
    }
    return false;
}

// On the progress page after Finished, Next acts as OK and closes with result 1 instead of
// navigating.
void TFormBMWizard::ButtonNextClick() {
    TWizardPage* old = Wizard->CurrentPage();
    if (IsCurrent(FrameProgress) && FHasFinished) {
        done(1);
        return;
    }
    Wizard->ShowNextPage();
    TWizardPage* current = Wizard->CurrentPage();
    // The progress frame is added last in every wizard, so Back is disabled as soon as work may
    // start.
    ButtonBack->setEnabled(current != Wizard->LastPage());
    // Work starts only when this click actually moved onto the progress page, a presenter is set
    // and nothing has finished, so a repeated click on the progress page cannot start it twice;
    // Next is disabled first for the same reason.
    if (current != old && IsCurrent(FrameProgress) && FPresenter && !FHasFinished) {
        ButtonNext->setEnabled(false);
        StartWork();
    }
}

// Next is re-enabled because going back always lands on a page that was already passed with Next.
void TFormBMWizard::ButtonBackClick() {
    ButtonNext->setEnabled(true);
    Wizard->ShowPrevPage();
    ButtonBack->setEnabled(Wizard->CurrentPage() != Wizard->FirstPage());
}

void TFormBMWizard::ButtonCancelClick() {
    done(2);
}

// The caption is replaced only when it differs, since PageUpdate calls this on every update of a
// page.
void TFormBMWizard::SetNextCaption(const char* Key) {
    const QString caption = LanguageText(Key);
    if (ButtonNext->text() != caption)
        ButtonNext->setText(caption);
}

// False for a null frame, so callers need not check whether the frame exists.
bool TFormBMWizard::IsCurrent(const TFrameBMBase* Frame) const {
    return Frame && Wizard->CurrentPage() == Frame->Page;
}

// The flag is set before the progress page reports an update, so PageUpdate then enables Next as
// the OK button.
void TFormBMWizard::Finished() {
    FHasFinished = true;
    FrameProgress->Page->PageUpdated();
}

// Null when the form has no state subject, as in the delete wizard, or no device is present.
std::shared_ptr<TDevice> TFormBMWizard::Device() const {
    return FStateSubject ? FStateSubject->Device() : nullptr;
}

// --- kept drives

std::vector<std::unique_ptr<TRemovableDrive>> TWizardCards::Assign(const QList<TRemovableDrive*>& Drives) {
    // The previous clones are moved out and returned rather than destroyed, so the caller can keep
    // them alive while it finds choices that still point into them; null entries are skipped and
    // each clone is owned by FCards.
    std::vector<std::unique_ptr<TRemovableDrive>> old = std::move(FCards);
    FCards.clear();
    for (TRemovableDrive* drive : Drives)
        if (drive)
            FCards.push_back(drive->Clone());
    return old;
}

// Matches by CardIdentity and returns the clone in this list, never the argument itself; a null
// drive or an empty identity gives null.
TRemovableDrive* TWizardCards::Find(const TRemovableDrive* Drive) const {
    const QString identity = identityOrEmpty(Drive);
    if (identity.isEmpty())
        return nullptr;
    for (const auto& card : FCards)
        if (CardIdentity(*card) == identity)
            return card.get();
    return nullptr;
}

// Example: the form's chosen card is a clone at address X; after Assign a new clone of the same
// volume sits at Y, and Find(X) compares identities and returns Y. If that volume is gone, the
// choice becomes null.
void TWizardCards::Refresh(const QList<TRemovableDrive*>& Drives, TRemovableDrive*& Chosen,
                           TFrameBMSelectSDCard* Page) {
    // The old clones live until the choices pointing at them have been found again.
    const auto old = Assign(Drives);
    Chosen = Find(Chosen);
    TRemovableDrive* pageChosen = Find(Page->ChosenSDCard());
    // The drives are set before the choice, and PopulateRemovableDrives then focuses the chosen
    // card's row or the first row, whose drive becomes the page's choice.
    Page->SetSelectableDrives(List());
    Page->SetChosenSDCard(pageChosen);
    Page->PopulateRemovableDrives();
}

QList<TRemovableDrive*> TWizardCards::List() const {
    QList<TRemovableDrive*> result;
    for (const auto& card : FCards)
        result << card.get();
    return result;
}

// --- target checks

bool IsUnsupportedBackupTarget(const QString& Target, const QString& FlashRoot, const QString& CardRoot) {
    if (Target.isEmpty())
        return false;
    // A relative target would land below the working folder: its drive is unknown.
    if (QDir::isRelativePath(Target))
        return true;
    // Cleaning and a trailing delimiter on both sides make the prefix test whole-folder: with card
    // root "/media/card", a target "/media/card/Backup" is refused but "/media/cardbackup" is not.
    const QString folder = Paths::includeTrailingDelimiter(QDir::cleanPath(Target));
    if (BackupFolders::IsOnRemovableMedium(folder))
        return true;
    // A backup inside the device's own flash or inside the card being backed up is refused.
    for (const QString& root : {FlashRoot, CardRoot})
        if (!root.isEmpty() && folder.startsWith(Paths::includeTrailingDelimiter(QDir::cleanPath(root))))
            return true;
    return false;
}

// Measures the folder that will contain the target, the text up to and including the last '/':
// "C:/Backups/New" is measured at "C:/Backups/".
qint64 BackupTargetFreeBytes(const QString& Target) {
    const QString folder = Target.left(Target.lastIndexOf('/') + 1);
    // A target without '/' or whose parent folder does not exist counts as having no free space,
    // which makes CheckTarget report insufficient space.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return 0;
    int64_t total = 0;
    int64_t free = 0;
    // Simulated volumes are queried through Volumes::querySpace, all others through
    // statVolumeSpace; a failed query gives 0.
    if (const std::optional<TVolume> volume = Volumes::volumeOf(folder); volume && volume->Origin == voSimulated)
        return Volumes::querySpace(*volume, total, free) ? free : 0;
    return statVolumeSpace(folder, total, free) ? free : 0;
}

// --- backup

TFormBackupDeviceWizard::TFormBackupDeviceWizard(IStateSubject* StateSubject)
    : TFormBMWizard("FormBackupDeviceWizard", StateSubject) {
    SetNextCaption("String_Backup_Manager_Backup_Wizard_Button_Next");
    FrameWelcome = AddFrame<TFrameBMWelcome>();
    FrameBackupSDCard = AddFrame<TFrameBMBackupSDCard>();
    FrameSelectSDCard = AddFrame<TFrameBMSelectSDCard>();
    FrameSelectBackupTarget = AddFrame<TFrameBMSelectBackupTarget>();
    FrameConfirmation = AddFrame<TFrameBMConfirmation>();
    FrameProgress = AddFrame<TFrameBMProgress>();
    FrameWelcome->LabelWelcome->setText(LanguageText("String_Backup_Manager_Backup_Wizard_Welcome"));
    FrameSelectSDCard->LabelSelectSDCard->setText(LanguageText("String_Backup_Manager_Backup_Wizard_Select_SDCard"));
    FrameConfirmation->CheckBoxSDCardConfirmation->setText(
        LanguageText("String_Backup_Manager_Backup_Wizard_Option_SDCard"));
    FrameProgress->LabelProgressText->clear();
    FinishCreate();
    // Both card pages stay inactive until PopulatePages knows how many cards there are.
    FrameBackupSDCard->Page->SetIsActive(false);
    FrameSelectSDCard->Page->SetIsActive(false);
}

// The presenter is told the wizard ended whenever the form is destroyed, whether the work ran or
// was cancelled.
TFormBackupDeviceWizard::~TFormBackupDeviceWizard() {
    if (FPresenter)
        FPresenter->BackupWizardFinished();
}

// The presenter's chosen drive is mapped to the matching clone by identity, so the form keeps no
// pointer into the presenter's drive list.
void TFormBackupDeviceWizard::PopulateBackupSettings(const TDODeviceBackup& DODeviceBackup) {
    FBackupSDCard = DODeviceBackup.BackupSDCard;
    const auto old = FAvailableSDCards.Assign(DODeviceBackup.AvailableSDCards);
    FChosenSDCard = FAvailableSDCards.Find(DODeviceBackup.ChosenSDCard);
    FDescription = DODeviceBackup.Description;
    FTargetFolder = DODeviceBackup.TargetFolder;
}

void TFormBackupDeviceWizard::PopulatePages() {
    FrameBackupSDCard->SetIncludeSDCard(FBackupSDCard);
    FrameSelectSDCard->SetSelectableDrives(FAvailableSDCards.List());
    FrameSelectSDCard->SetChosenSDCard(FChosenSDCard);
    FrameSelectBackupTarget->SetTargetDirectory(FTargetFolder);
    FrameSelectBackupTarget->SetDescription(FDescription);
    FrameConfirmation->SetIncludeSDCard(FBackupSDCard);
    FrameConfirmation->ClearConfirmationText();
    // With one card the question page is shown and the choice page is not; with two or more cards
    // and the card included, both are shown.
    FrameBackupSDCard->Page->SetIsActive(FAvailableSDCards.Count() >= 1);
    FrameSelectSDCard->Page->SetIsActive(FBackupSDCard && FAvailableSDCards.Count() > 1);
}

void TFormBackupDeviceWizard::NotifyBackupFinished() {
    Finished();
}

// After this, PageUpdate keeps Cancel disabled on the progress page because FCancelDisabled is
// set; the update applies that at once.
void TFormBackupDeviceWizard::ResetAbortedState() {
    SetAborted(false);
    FCancelDisabled = true;
    FrameProgress->Page->PageUpdated();
}

// The card page itself is rebuilt inside Refresh, so only another current page is re-evaluated,
// for example the target page, whose space check uses the chosen card.
void TFormBackupDeviceWizard::UpdateAvailableSDCards(const TDODeviceBackup& DODeviceBackup) {
    FAvailableSDCards.Refresh(DODeviceBackup.AvailableSDCards, FChosenSDCard, FrameSelectSDCard);
    FrameSelectSDCard->Page->SetIsActive(FBackupSDCard && FAvailableSDCards.Count() > 1);
    if (TWizardPage* current = Wizard->CurrentPage(); current && current != FrameSelectSDCard->Page)
        PageUpdate(current);
}

// Bytes in use on the device's internal flash: a 16 GB flash with 6 GB free gives 10 GB; 0 without
// a device.
qint64 TFormBackupDeviceWizard::FlashUsed() const {
    const std::shared_ptr<TDevice> device = Device();
    if (!device)
        return 0;
    const TDisk flash = device->GetInternalFlash();
    return flash.DiskSize - flash.FreeDiskSize;
}

// Zero unless the card is included and one is chosen; otherwise the card's total minus its
// available capacity.
qint64 TFormBackupDeviceWizard::CardUsed() const {
    return FBackupSDCard && FChosenSDCard ? FChosenSDCard->GetTotalCapacity() - FChosenSDCard->GetAvailableCapacity()
                                          : 0;
}

void TFormBackupDeviceWizard::PageUpdate(TWizardPage* Page) {
    if (Page == FrameWelcome->Page) {
        SetNextCaption("String_Backup_Manager_Backup_Wizard_Button_Next");
        ButtonNext->setEnabled(true);
    } else if (Page == FrameBackupSDCard->Page) {
        SetNextCaption("String_Backup_Manager_Backup_Wizard_Button_Next");
        // Reading the tick on every change keeps the card-choice page's activity in step with the
        // checkbox before the page is left.
        FBackupSDCard = FrameBackupSDCard->IncludeSDCard();
        FrameSelectSDCard->Page->SetIsActive(FBackupSDCard && FAvailableSDCards.Count() > 1);
        ButtonNext->setEnabled(true);
    } else if (Page == FrameSelectSDCard->Page) {
        SetNextCaption("String_Backup_Manager_Backup_Wizard_Button_Next");
        ButtonNext->setEnabled(FrameSelectSDCard->ChosenSDCard() != nullptr);
    } else if (Page == FrameSelectBackupTarget->Page) {
        SetNextCaption("String_Backup_Manager_Backup_Wizard_Button_Next");
        CheckTarget();
    } else if (Page == FrameConfirmation->Page) {
        SetNextCaption("String_Backup_Manager_Backup_Wizard_Button_Save");
        BuildConfirmation();
        ButtonNext->setEnabled(true);
    } else if (Page == FrameProgress->Page) {
        SetNextCaption("String_Backup_Manager_Backup_Wizard_Button_OK");
        ButtonNext->setEnabled(FHasFinished);
        // Cancel is offered only while work runs, no abort was requested and ResetAbortedState has
        // not disabled it.
        ButtonCancel->setEnabled(!FHasFinished && !Aborted() && !FCancelDisabled);
    }
}

void TFormBackupDeviceWizard::PageLeaving(TWizardPage* Page) {
    if (Page == FrameBackupSDCard->Page) {
        FBackupSDCard = FrameBackupSDCard->IncludeSDCard();
        FrameSelectSDCard->Page->SetIsActive(FBackupSDCard && FAvailableSDCards.Count() > 1);
        FrameConfirmation->SetIncludeSDCard(FBackupSDCard);
    } else if (Page == FrameSelectSDCard->Page) {
        FChosenSDCard = FrameSelectSDCard->ChosenSDCard();
        ButtonNext->setEnabled(FChosenSDCard != nullptr);
    } else if (Page == FrameSelectBackupTarget->Page) {
        // Checked and used as one text: with a leading blank the path would turn relative.
        FTargetFolder = FrameSelectBackupTarget->TargetDirectory().trimmed();
        FDescription = FrameSelectBackupTarget->Description();
    }
}

// Next needs a description, a target, a supported location and more free bytes than the device and
// card use together: 10 GB flash plus 4 GB card against exactly 14 GB free is not enough.
void TFormBackupDeviceWizard::CheckTarget() {
    const QString target = FrameSelectBackupTarget->TargetDirectory().trimmed();
    const QString description = FrameSelectBackupTarget->Description().trimmed();
    const std::shared_ptr<TDevice> device = Device();
    const QString flashRoot = device ? device->GetInternalFlashPath() : QString();
    // The card root is checked only when the card is part of the backup.
    const QString cardRoot = FBackupSDCard && FChosenSDCard ? FChosenSDCard->GetRoot() : QString();
    const bool unsupported = IsUnsupportedBackupTarget(target, flashRoot, cardRoot);
    const bool enough = BackupTargetFreeBytes(target) > FlashUsed() + CardUsed();
    ButtonNext->setEnabled(!description.isEmpty() && !target.isEmpty() && !unsupported && enough);
    QLabel* error = FrameSelectBackupTarget->LabelErrorMessage;
    // When both checks fail, the unsupported-drive message is shown, not the space message.
    if (unsupported || !enough) {
        error->setText(LanguageText(unsupported ? "String_Backup_Manager_Backup_Wizard_Unsupported_Drive_Type"
                                                : "String_Backup_Manager_Backup_Wizard_Insufficient_Disk_Space"));
        error->show();
    } else {
        error->clear();
        error->hide();
    }
}

void TFormBackupDeviceWizard::BuildConfirmation() {
    // The single-space entries are the text's spacer lines.
    QStringList lines{LanguageText("String_Backup_Manager_Backup_Wizard_Confirm_Selection"), " "};
    if (FBackupSDCard)
        lines << Bullet + LanguageText("String_Backup_Manager_Backup_Wizard_Option_SDCard");
    lines << Bullet + LanguageText("String_Backup_Manager_Backup_Wizard_PC_Target_Dir") << "    " + FTargetFolder << " "
          << LanguageText("String_Backup_Manager_Backup_Wizard_Amount_Of_Data") << " "
          << Bullet + formatted("String_Backup_Manager_Backup_Wizard_Amount_On_Device", FormatByteSize(FlashUsed()));
    if (FBackupSDCard && FChosenSDCard) {
        lines << Bullet + formatted("String_Backup_Manager_Backup_Wizard_Amount_On_SDCard", FormatByteSize(CardUsed()));
        const QString total = formatted("String_Backup_Manager_Backup_Wizard_Amount_Total",
                                        FormatByteSizeDecimals(FlashUsed() + CardUsed(), 2));
        // The dashes are twice as many as the characters of the total line: a 20-character total
        // gets 40 dashes. The total appears only when a card amount is listed beside the device
        // amount.
        lines << "  " + QString(total.size() * 2, '-') << "  " + total;
    }
    lines << " " << LanguageText("String_Backup_Manager_Backup_Wizard_Start_Backup");
    FrameConfirmation->ClearConfirmationText();
    FrameConfirmation->AddConfirmationText(lines);
}

// The repaint draws the progress page before the presenter's call, which receives the progress
// frame as both progress and info target.
void TFormBackupDeviceWizard::StartWork() {
    FrameProgress->Page->PageUpdated();
    repaint();
    TDODeviceBackup data;
    data.BackupSDCard = FBackupSDCard;
    data.Description = FDescription;
    data.TargetFolder = FTargetFolder;
    data.ChosenSDCard = FChosenSDCard;
    FPresenter->ExecuteDeviceBackup(&data, FrameProgress, FrameProgress);
}

void TFormBackupDeviceWizard::ButtonCancelClick() {
    if (IsCurrent(FrameProgress)) {
        // The worker stops after its current file; the presenter reports the end.
        SetAborted(true);
        return;
    }
    done(2);
}

// On the progress page closing follows the Next button, which PageUpdate enables only after
// Finished.
bool TFormBackupDeviceWizard::CloseQuery() const {
    return !IsCurrent(FrameProgress) || ButtonNext->isEnabled();
}

// --- restore

TFormRestoreDeviceWizard::TFormRestoreDeviceWizard(IStateSubject* StateSubject)
    : TFormBMWizard("FormRestoreDeviceWizard", StateSubject) {
    SetNextCaption("FormRestoreDeviceWizard_ButtonNext");
    FrameWelcome = AddFrame<TFrameBMWelcome>();
    FrameSelectBackupSet = AddFrame<TFrameBMSelectBackupSet>();
    FrameBackupDataMissing = AddFrame<TFrameBMBackupDataMissing>();
    FrameSelectSDCard = AddFrame<TFrameBMSelectSDCard>();
    FrameConfirmation = AddFrame<TFrameBMConfirmation>();
    FrameProgress = AddFrame<TFrameBMProgress>();
    FrameWelcome->LabelWelcome->setText(LanguageText("String_Backup_Manager_Restore_Wizard_Welcome"));
    FrameConfirmation->CheckBoxSDCardConfirmation->setText(
        LanguageText("String_Backup_Manager_Restore_Wizard_Restore_SDCard"));
    // The card-choice label of the restore wizard is drawn in red; its text is set by
    // UpdateSDCardLabel.
    QPalette palette = FrameSelectSDCard->LabelSelectSDCard->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    FrameSelectSDCard->LabelSelectSDCard->setPalette(palette);
    FrameProgress->LabelProgressText->clear();
    FinishCreate();
    // The data-missing and card pages stay inactive until a set has been chosen.
    FrameBackupDataMissing->Page->SetIsActive(false);
    FrameSelectSDCard->Page->SetIsActive(false);
}

TFormRestoreDeviceWizard::~TFormRestoreDeviceWizard() {
    if (FPresenter)
        FPresenter->RestoreWizardFinished();
}

void TFormRestoreDeviceWizard::PopulateRestoreSettings(const TDODeviceRestore& DODeviceRestore) {
    const auto old = FAvailableSDCards.Assign(DODeviceRestore.AvailableSDCards);
    // The card page can become active only after a drive list has arrived.
    FHasDriveList = true;
    FAvailableBackupSets = DODeviceRestore.AvailableBackupSets;
    FChosenBackupSet = DODeviceRestore.ChosenBackupSet;
    FSourceFolder = DODeviceRestore.SourceFolder;
    FRestoreSDCard = DODeviceRestore.RestoreSDCard;
    FChosenSDCard = FAvailableSDCards.Find(DODeviceRestore.ChosenSDCard);
}

void TFormRestoreDeviceWizard::PopulatePages() {
    // The iterator stays owned by the form's shared pointer; the frame receives only the raw
    // pointer.
    FrameSelectBackupSet->SetAvailableBackupSets(FAvailableBackupSets.get());
    FrameSelectSDCard->SetSelectableDrives(FAvailableSDCards.List());
    FrameSelectSDCard->SetChosenSDCard(FChosenSDCard);
    FrameConfirmation->SetIncludeSDCard(FRestoreSDCard);
    FrameConfirmation->ClearConfirmationText();
    UpdateSDCardLabel();
}

void TFormRestoreDeviceWizard::NotifyRestoreFinished() {
    Finished();
}

// Only the card list of the backup data object is used here.
void TFormRestoreDeviceWizard::UpdateAvailableSDCards(const TDODeviceBackup& DODeviceBackup) {
    FHasDriveList = true;
    FAvailableSDCards.Refresh(DODeviceBackup.AvailableSDCards, FChosenSDCard, FrameSelectSDCard);
    UpdateSDCardLabel();
    if (TWizardPage* current = Wizard->CurrentPage(); current && current != FrameSelectSDCard->Page)
        PageUpdate(current);
}

void TFormRestoreDeviceWizard::UpdateSDCardLabel() {
    FrameSelectSDCard->LabelSelectSDCard->setText(
        LanguageText(FAvailableSDCards.Count() == 0 ? "String_Backup_Manager_Restore_Wizard_No_SDCard_Found"
                                                    : "String_Backup_Manager_Restore_Wizard_Select_SDCard"));
}

// Walks the iterator from First while HasNext holds; true as soon as any set is not incomplete.
bool TFormRestoreDeviceWizard::HasCompleteBackupSet() const {
    if (!FAvailableBackupSets)
        return false;
    for (TBackupSet* set = FAvailableBackupSets->First(); set;
         set = FAvailableBackupSets->HasNext() ? FAvailableBackupSets->Next() : nullptr)
        if (!set->IsIncomplete())
            return true;
    return false;
}

// True without a card check when the set has no card data; otherwise the card data must be
// strictly smaller than the card: 8 GB of card data on an 8 GB card fails.
bool TFormRestoreDeviceWizard::SDCardLargeEnough() const {
    if (!FChosenBackupSet || !FChosenSDCard)
        return false;
    if (!FChosenBackupSet->IncludesSDCard())
        return true;
    return FChosenBackupSet->SizeSDCard() < FChosenSDCard->GetTotalCapacity();
}

// With no chosen set the data-missing page keeps its activity; with one, it is active only when
// the set's data is not found, and both paths are prefilled with the set's flash path.
void TFormRestoreDeviceWizard::SetPathsOfChosenSet() {
    FChosenBackupSet = FrameSelectBackupSet->ChosenBackupSet();
    FRestoreSDCard = FrameSelectBackupSet->IncludeSDCard();
    if (FChosenBackupSet) {
        const bool missing = !FChosenBackupSet->BackupDataFound();
        FrameBackupDataMissing->Page->SetIsActive(missing);
        if (missing) {
            FrameBackupDataMissing->SetExpectedPath(FChosenBackupSet->PathFlash());
            FrameBackupDataMissing->SetChosenPath(FChosenBackupSet->PathFlash());
        }
    }
    // The card page needs both the user's wish to restore the card and a known drive list.
    FrameSelectSDCard->Page->SetIsActive(FRestoreSDCard && FHasDriveList);
}

void TFormRestoreDeviceWizard::PageUpdate(TWizardPage* Page) {
    if (Page == FrameWelcome->Page) {
        SetNextCaption("FormRestoreDeviceWizard_ButtonNext");
        ButtonNext->setEnabled(true);
    } else if (Page == FrameSelectBackupSet->Page) {
        SetNextCaption("FormRestoreDeviceWizard_ButtonNext");
        // Next depends on whether any complete set exists, not on which set is highlighted.
        ButtonNext->setEnabled(HasCompleteBackupSet());
        // Run on every change so the following pages' activity follows the highlighted set before
        // Next is pressed.
        SetPathsOfChosenSet();
    } else if (Page == FrameBackupDataMissing->Page) {
        SetNextCaption("FormRestoreDeviceWizard_ButtonNext");
        const QString path = FrameBackupDataMissing->ChosenPath();
        // Next only when the typed folder holds the chosen set's data.
        ButtonNext->setEnabled(FChosenBackupSet && !path.isEmpty() && FChosenBackupSet->BackupDataFound(path));
    } else if (Page == FrameSelectSDCard->Page) {
        SetNextCaption("FormRestoreDeviceWizard_ButtonNext");
        // The form's choice follows the focused row at once so the size check and its error
        // message match it.
        FChosenSDCard = FrameSelectSDCard->ChosenSDCard();
        const bool large = SDCardLargeEnough();
        ButtonNext->setEnabled(FChosenSDCard && large);
        QLabel* error = FrameSelectSDCard->LabelErrorMessage;
        if (FChosenSDCard && !large) {
            error->setText(LanguageText("String_Backup_Manager_Restore_Wizard_Insufficient_Disk_Space"));
            error->show();
        } else {
            error->clear();
            error->hide();
        }
    } else if (Page == FrameConfirmation->Page) {
        SetNextCaption("String_Backup_Manager_Restore_Wizard_Button_Restore");
        BuildConfirmation();
        ButtonNext->setEnabled(true);
    } else if (Page == FrameProgress->Page) {
        SetNextCaption("String_Backup_Manager_Restore_Wizard_Button_OK");
        // Next also becomes available after an abort, and Cancel stays disabled throughout.
        ButtonNext->setEnabled(FHasFinished || FrameProgress->Aborted());
        ButtonCancel->setEnabled(false);
    }
}

void TFormRestoreDeviceWizard::PageLeaving(TWizardPage* Page) {
    if (Page == FrameSelectBackupSet->Page) {
        SetPathsOfChosenSet();
        FrameConfirmation->SetIncludeSDCard(FRestoreSDCard);
    } else if (Page == FrameBackupDataMissing->Page) {
        const QString path = FrameBackupDataMissing->ChosenPath();
        // Nothing is changed unless the typed folder holds the set's data; then the new path is
        // used as source, written into the set, passed to the presenter and the page is
        // deactivated.
        if (FChosenBackupSet && !path.isEmpty() && FChosenBackupSet->BackupDataFound(path)) {
            FSourceFolder = path;
            FChosenBackupSet->UpdatePath(path);
            if (FPresenter)
                FPresenter->UpdateBackupSet(FChosenBackupSet);
            FrameBackupDataMissing->Page->SetIsActive(false);
        }
    } else if (Page == FrameSelectSDCard->Page) {
        FChosenSDCard = FrameSelectSDCard->ChosenSDCard();
    }
}

void TFormRestoreDeviceWizard::BuildConfirmation() {
    FrameConfirmation->ClearConfirmationText();
    // With no chosen set the text stays empty after the clear above.
    if (!FChosenBackupSet)
        return;
    const TBackupSet& set = *FChosenBackupSet;
    // The card is mentioned only when the user wants it restored and the set holds card data.
    const bool card = FRestoreSDCard && set.IncludesSDCard();
    IPresenterBackupManager* presenter = FPresenter;
    const QString product = ProductNameOrId(
        presenter ? TGetProductNameFunc([presenter](const QString& id) { return presenter->GetProductName(id); })
                  : TGetProductNameFunc(),
        set.ProductID());
    QStringList lines{
        LanguageText("String_Backup_Manager_Restore_Wizard_Chosen_Backup_Set"),
        " ",
        Bullet +
            BackupSetText(set, &product, card ? LanguageText("String_Backup_Manager_Restore_SDCard") : "", ":\n    "),
        " ",
        LanguageText("String_Backup_Manager_Restore_Wizard_Amount_Of_Data"),
        " ",
        Bullet + formatted("String_Backup_Manager_Restore_Wizard_Amount_On_Device", FormatByteSize(set.SizeFlash()))};
    if (card)
        lines << Bullet + formatted("String_Backup_Manager_Restore_Wizard_Amount_On_SDCard",
                                    FormatByteSize(set.SizeSDCard()));
    // The user confirms what is overwritten, named as the drive list names it: the device and the
    // card chosen on the page before.
    const std::shared_ptr<TDevice> device = Device();
    const QString flashRoot = device ? device->GetInternalFlashPath() : QString();
    // The device is named by its volume's display name when the flash root maps to a volume,
    // otherwise by the root path without its trailing delimiter.
    const std::optional<TVolume> flashVolume = flashRoot.isEmpty() ? std::nullopt : Volumes::volumeOf(flashRoot);
    lines << " " << LanguageText("String_Backup_Manager_Restore_Wizard_Replaced_Content")
          << Bullet + FormatText(LanguageText("String_Backup_Manager_Restore_Wizard_Replaced_Device"),
                                 {product, flashVolume ? volumeDisplayName(*flashVolume)
                                                       : Paths::excludeTrailingDelimiter(flashRoot)});
    if (card && FChosenSDCard)
        lines << Bullet + formatted("String_Backup_Manager_Restore_Wizard_Replaced_SDCard", FChosenSDCard->GetName());
    lines << " " << LanguageText("String_Backup_Manager_Restore_Wizard_Restore_Warning") << " "
          << LanguageText("String_Backup_Manager_Restore_Wizard_Start_Restore");
    FrameConfirmation->AddConfirmationText(lines);
}

void TFormRestoreDeviceWizard::StartWork() {
    // Cancel is disabled before the presenter starts, so a running restore cannot be cancelled
    // here.
    ButtonCancel->setEnabled(false);
    FrameProgress->Page->PageUpdated();
    repaint();
    TDODeviceRestore data;
    data.ChosenBackupSet = FChosenBackupSet;
    data.SourceFolder = FSourceFolder;
    data.RestoreSDCard = FRestoreSDCard;
    data.ChosenSDCard = FChosenSDCard;
    FPresenter->ExecuteDeviceRestore(&data, FrameProgress, FrameProgress);
}

// --- delete

TFormDeleteBackupSetsWizard::TFormDeleteBackupSetsWizard() : TFormBMWizard("FormDeleteBackupSetsWizard", nullptr) {
    SetNextCaption("FormDeleteBackupSetsWizard_ButtonNext");
    FrameSelection = AddFrame<TFrameBMDeleteBackupSetsSelection>();
    FrameBackupDataMissing = AddFrame<TFrameBMBackupDataMissing>();
    FrameConfirmation = AddFrame<TFrameBMDeleteBackupSetsConfirmation>();
    FrameProgress = AddFrame<TFrameBMProgress>();
    FrameProgress->LabelProgressText->clear();
    FinishCreate();
    FrameBackupDataMissing->Page->SetIsActive(false);
}

TFormDeleteBackupSetsWizard::~TFormDeleteBackupSetsWizard() {
    if (FPresenter)
        FPresenter->DeleteBackupSetsWizardFinished();
}

void TFormDeleteBackupSetsWizard::PopulateDeleteBackupSetsSettings(const TDODeleteBackupSets& DODeleteBackupSets) {
    FAvailableBackupSets = DODeleteBackupSets.AvailableBackupSets;
    // The chosen list is copied into the form; both frames then share this copy through a pointer.
    FChosenBackupSets = DODeleteBackupSets.ChosenBackupSets;
}

void TFormDeleteBackupSetsWizard::PopulatePages() {
    FrameSelection->SetAvailableBackupSets(FAvailableBackupSets.get());
    FrameSelection->SetChosenBackupSets(&FChosenBackupSets);
    FrameConfirmation->SetChosenBackupSets(&FChosenBackupSets);
    // Without a presenter the frames keep an empty function and show product identifiers.
    if (IPresenterBackupManager* presenter = FPresenter) {
        const TGetProductNameFunc name = [presenter](const QString& id) { return presenter->GetProductName(id); };
        FrameSelection->OnGetProductName = name;
        FrameConfirmation->OnGetProductName = name;
    }
}

void TFormDeleteBackupSetsWizard::NotifyDeleteFinished() {
    Finished();
}

// Follows the order of the chosen list; null when every chosen set's data is where its path says.
TBackupSet* TFormDeleteBackupSetsWizard::FirstSetWithMissingData() const {
    for (TBackupSet* set : FChosenBackupSets)
        if (!set->BackupDataFound())
            return set;
    return nullptr;
}

void TFormDeleteBackupSetsWizard::LookForMissingData() {
    FCurrentBackupSet = FirstSetWithMissingData();
    if (FCurrentBackupSet) {
        FrameBackupDataMissing->SetExpectedPath(FCurrentBackupSet->PathFlash());
        FrameBackupDataMissing->SetChosenPath(FCurrentBackupSet->PathFlash());
    }
    FrameBackupDataMissing->Page->SetIsActive(FCurrentBackupSet != nullptr);
}

// Does nothing unless the typed folder holds the current set's data; then the set is moved there,
// remembered once for StartWork, and the page moves on to the next set still missing. Example:
// sets A and B missing, A found, page now asks for B; B found, current becomes null.
void TFormDeleteBackupSetsWizard::RelocateCurrentSet() {
    const QString path = FrameBackupDataMissing->ChosenPath();
    if (!FCurrentBackupSet || path.isEmpty() || !FCurrentBackupSet->BackupDataFound(path))
        return;
    FCurrentBackupSet->UpdatePath(path);
    if (!FRelocatedSets.contains(FCurrentBackupSet))
        FRelocatedSets << FCurrentBackupSet;
    FCurrentBackupSet = FirstSetWithMissingData();
    if (FCurrentBackupSet) {
        FrameBackupDataMissing->SetExpectedPath(FCurrentBackupSet->PathFlash());
        FrameBackupDataMissing->SetChosenPath(FCurrentBackupSet->PathFlash());
    }
}

void TFormDeleteBackupSetsWizard::PageUpdate(TWizardPage* Page) {
    if (Page == FrameSelection->Page) {
        SetNextCaption("FormDeleteBackupSetsWizard_ButtonNext");
        // At least one set must be ticked to go on.
        ButtonNext->setEnabled(!FChosenBackupSets.isEmpty());
        LookForMissingData();
    } else if (Page == FrameBackupDataMissing->Page) {
        SetNextCaption("FormDeleteBackupSetsWizard_ButtonNext");
        RelocateCurrentSet();
        // Next only once no chosen set lacks its data.
        ButtonNext->setEnabled(FCurrentBackupSet == nullptr);
    } else if (Page == FrameConfirmation->Page) {
        SetNextCaption("String_Backup_Manager_Delete_Backup_Sets_Button_Delete");
        ButtonNext->setEnabled(!FChosenBackupSets.isEmpty());
    } else if (Page == FrameProgress->Page) {
        SetNextCaption("String_Backup_Manager_Delete_Backup_Sets_Button_OK");
        ButtonNext->setEnabled(FHasFinished || FrameProgress->Aborted());
        ButtonCancel->setEnabled(false);
    }
}

void TFormDeleteBackupSetsWizard::PageLeaving(TWizardPage* Page) {
    if (Page == FrameSelection->Page) {
        LookForMissingData();
    } else if (Page == FrameBackupDataMissing->Page) {
        RelocateCurrentSet();
        // The page is deactivated once every chosen set has been found again.
        FrameBackupDataMissing->Page->SetIsActive(FCurrentBackupSet != nullptr);
    }
}

void TFormDeleteBackupSetsWizard::StartWork() {
    ButtonCancel->setEnabled(false);
    FrameProgress->Page->PageUpdated();
    repaint();
    // The user finished the wizard: the sets still chosen that were found elsewhere are recorded
    // there before they are deleted.
    if (FPresenter)
        for (TBackupSet* set : std::as_const(FRelocatedSets))
            if (FChosenBackupSets.contains(set))
                FPresenter->UpdateBackupSet(set);
    FRelocatedSets.clear();
    TDODeleteBackupSets data;
    // The data object gets its own copy of the list before the form's list is cleared.
    data.ChosenBackupSets = FChosenBackupSets;
    // The store frees the sets while it deletes them: from here on nothing here reads them.
    FChosenBackupSets.clear();
    FCurrentBackupSet = nullptr;
    FrameSelection->ForgetBackupSets();
    FPresenter->ExecuteDeleteBackupSets(&data, FrameProgress, FrameProgress);
}

// --- factory

TBackupWizardFactory MakeBackupWizardFactory(IStateSubject* StateSubject) {
    // The view pointer and the owning Form refer to the same object; a mode outside these three
    // cases leaves both null.
    return [StateSubject](TBackupMode Mode, QWidget*) {
        TFormBMWizard* form = nullptr;
        switch (Mode) {
        case TBackupMode::bmRestore:
            form = new TFormRestoreDeviceWizard(StateSubject);
            break;
        case TBackupMode::bmDelete:
            form = new TFormDeleteBackupSetsWizard();
            break;
        case TBackupMode::bmBackup:
            form = new TFormBackupDeviceWizard(StateSubject);
            break;
        }
        TBackupWizardForm result;
        result.View = form;
        result.Form.reset(form);
        return result;
    };
}
