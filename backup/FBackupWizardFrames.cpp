/*
 * Builds the backup manager's wizard pages. Each frame is a white widget that owns a TWizardPage,
 * is laid out by pageLayout and translated by object name, and is refreshed through its ShowPage
 * when the wizard shows that page. Frames hold the user's choices: whether to include the card,
 * the chosen card, the description and target folder, the chosen set, the paths, and the sets to
 * delete. Every change to a choice ends in PageUpdated, which is how the wizard learns of it. The
 * list pages store TBackupSet pointers in item data and read them back with setOf. While a list is
 * refilled, a guard flag (FPopulating or FFilling) stops the selection and check signals from
 * overwriting the stored choice.
 */
#include "backup/FBackupWizardFrames.h"
#include "backup/UBackupSet.h"
#include "backup/URegistryBackupSets.h"
#include "device/drives/URemovableDrive.h"
#include "foundation/ULanguage.h"
#include "foundation/widgets/FBaseDialog.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "foundation/widgets/UWidgetRoutines.h"
#include "platform/UPaths.h"
#include "platform/WinColor.h"
#include "ui/dialogs/UDriveRows.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Every page uses these margins and this spacing; the layout is installed on Frame, which owns it.
QVBoxLayout* pageLayout(QWidget* Frame) {
    auto* layout = new QVBoxLayout(Frame);
    layout->setContentsMargins(20, 16, 20, 12);
    layout->setSpacing(8);
    return layout;
}

// Creates a T owned by Parent and gives it the object name Name, as each frame's widgets get one.
template <typename T> T* named(QWidget* Parent, const char* Name) {
    auto* widget = new T(Parent);
    widget->setObjectName(QLatin1String(Name));
    return widget;
}

// A plain label whose window text is red; setting the colour without a group applies it to every
// colour group.
QLabel* errorLabel(QWidget* Parent, const char* Name) {
    QLabel* label = CreatePlainLabel(Parent, Name, true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(palette);
    return label;
}

// Shows an item's full text as a hint only while the item under the mouse is wider than the list's
// viewport; elsewhere the hint is cancelled.
class TWideItemHint : public QObject {
public:
    // The filter sits on the viewport because the list's tooltip events arrive there. The hint
    // object is a child of the list, so it is destroyed with the list.
    explicit TWideItemHint(QListWidget* List) : QObject(List), FList(List) {
        List->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        // Every other event passes through untouched.
        if (Event->type() != QEvent::ToolTip)
            return false;
        auto* help = static_cast<QHelpEvent*>(Event);
        const QListWidgetItem* item = FList->itemAt(help->pos());
        // Checkable items leave room for their check box. With a 300-pixel viewport, an item whose
        // text is 280 pixels wide gets its hint only when it is checkable: 280 + 24 = 304 > 300,
        // while 280 + 4 = 284 does not exceed it.
        const int indent = item && (item->flags() & Qt::ItemIsUserCheckable) ? 24 : 4;
        if (item && FList->fontMetrics().horizontalAdvance(item->text()) + indent > FList->viewport()->width())
            QToolTip::showText(help->globalPos(), item->text(), FList->viewport());
        else
            QToolTip::hideText();
        // Tooltip events are always consumed, so the list's own item tooltip never shows.
        return true;
    }

private:
    QListWidget* FList;
};

// Reads back the set pointer stored under Qt::UserRole; a null item yields null.
TBackupSet* setOf(const QListWidgetItem* Item) {
    return Item ? static_cast<TBackupSet*>(Item->data(Qt::UserRole).value<void*>()) : nullptr;
}

// Every set of the iterator, newest first; IncludeIncomplete decides whether incomplete ones count.
QList<TBackupSet*> loadBackupSets(IBackupSetIterator* Sets, bool IncludeIncomplete) {
    QList<TBackupSet*> result;
    // A null iterator gives an empty list.
    if (!Sets)
        return result;
    // The loop ends when First gives null or HasNext says no; Next is called only after HasNext
    // said yes.
    for (TBackupSet* set = Sets->First(); set; set = Sets->HasNext() ? Sets->Next() : nullptr)
        if (IncludeIncomplete || !set->IsIncomplete())
            result << set;
    // stable_sort keeps the iterator's order between sets that the comparer holds equal.
    std::stable_sort(result.begin(), result.end(), TBackupSetDateComparer());
    return result;
}

} // namespace

QString BackupTimestampText(TDateTime Timestamp) {
    const QDateTime at = DateTimeScale::toQDateTime(Timestamp);
    const QLocale locale = QLocale::system();
    QString result = locale.toString(at.date(), QLocale::ShortFormat);
    // The time is added only when it is not midnight, so a set stamped exactly at 00:00 shows its
    // date alone.
    if (at.time() != QTime(0, 0))
        result += ' ' + at.time().toString(QStringLiteral("hh:mm"));
    return result;
}

// Yields, for example, date, Product (card): "description". With no product and no card text it is
// date : "description", because the space before Separator is always added.
QString BackupSetText(const TBackupSet& Set, const QString* ProductName, const QString& CardText,
                      const QString& Separator) {
    QString result = BackupTimestampText(Set.Timestamp());
    if (ProductName)
        result += ", " + *ProductName;
    result += ' ';
    if (!CardText.isEmpty())
        result += '(' + CardText + ')';
    return result + Separator + '"' + Set.Description() + '"';
}

QString ProductNameOrId(const std::function<QString(const QString&)>& GetName, const QString& ProductID) {
    const QString name = GetName ? GetName(ProductID) : QString();
    // A missing callback or an empty name falls back to the product ID itself.
    return name.isEmpty() ? ProductID : name;
}

QString CardIdentity(const TRemovableDrive& Drive) {
    // The drive's identity text: its letter, root and serial ID joined with '|'.
    return QString(Drive.GetDriveLetter()) + u'|' + Drive.GetRoot() + u'|' + Drive.GetDriveSerialID();
}

// --- base

TFrameBMBase::TFrameBMBase(QWidget* Parent, const char* Name, const char* PageName) : QWidget(Parent) {
    setObjectName(QLatin1String(Name));
    // The frame paints its own opaque white background instead of inheriting the parent's.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    Page = new TWizardPage(this);
    Page->setObjectName(QLatin1String(PageName));
    // Each frame owns its wizard page, and showing that page runs the frame's ShowPage.
    Page->SetThePage(this);
    Page->OnShowPage = [this](TWizardPage*) { ShowPage(); };
    // The frame stays hidden until the wizard shows its page.
    hide();
}

// --- welcome

TFrameBMWelcome::TFrameBMWelcome(QWidget* Parent) : TFrameBMBase(Parent, "FrameBMWelcome", "WzWelcomePage") {
    LabelWelcome = CreatePlainLabel(this, "LabelWelcome", true);
    LabelWelcome->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Stretch factor 1 lets the label take the page's spare height.
    pageLayout(this)->addWidget(LabelWelcome, 1);
    TranslateComponent(this);
}

// --- card option

TFrameBMBackupSDCard::TFrameBMBackupSDCard(QWidget* Parent)
    : TFrameBMBase(Parent, "FrameBMBackupSDCard", "WzBackupSDCardPage") {
    LabelHintSDCard = CreatePlainLabel(this, "LabelHintSDCard", true);
    CheckBoxBackupSDCard = named<QCheckBox>(this, "CheckBoxBackupSDCard");
    // The card is included by default.
    CheckBoxBackupSDCard->setChecked(true);
    auto* layout = pageLayout(this);
    layout->addWidget(LabelHintSDCard);
    layout->addWidget(CheckBoxBackupSDCard);
    layout->addStretch(1);
    // clicked fires only for user clicks, not for setChecked, which is why SetIncludeSDCard calls
    // PageUpdated itself.
    connect(CheckBoxBackupSDCard, &QCheckBox::clicked, this, [this] { Page->PageUpdated(); });
    TranslateComponent(this);
}

bool TFrameBMBackupSDCard::IncludeSDCard() const {
    return CheckBoxBackupSDCard->isChecked();
}

void TFrameBMBackupSDCard::SetIncludeSDCard(bool Value) {
    CheckBoxBackupSDCard->setChecked(Value);
    Page->PageUpdated();
}

// --- card choice

TFrameBMSelectSDCard::TFrameBMSelectSDCard(QWidget* Parent)
    : TFrameBMBase(Parent, "FrameBMSelectSDCard", "WzSelectSDCardPage") {
    LabelSelectSDCard = CreatePlainLabel(this, "LabelSelectSDCard", true);
    FRows = new TDriveRowsModel(this);
    GridBMSelectSDCard = named<QTreeView>(this, "GridBMSelectSDCard");
    SetUpDriveGrid(GridBMSelectSDCard, FRows);
    // Each column caption is translated under its own name and written into the model's header for
    // that column.
    for (const auto& [column, name] :
         {std::pair{dcName, "GridBMSelectSDCardColumnName"}, std::pair{dcSize, "GridBMSelectSDCardColumnSize"},
          std::pair{dcFree, "GridBMSelectSDCardColumnFree"}})
        new TTranslatedCaption(this, QLatin1String(name),
                               [this, column = column](const QString& caption) { FRows->SetCaption(column, caption); });
    LabelErrorMessage = errorLabel(this, "LabelErrorMessage");
    auto* layout = pageLayout(this);
    layout->addWidget(LabelSelectSDCard);
    layout->addWidget(GridBMSelectSDCard, 1);
    layout->addWidget(LabelErrorMessage);
    // Row changes during a refill are ignored, so SetRows cannot overwrite FChosenSDCard behind
    // PopulateRemovableDrives.
    connect(GridBMSelectSDCard->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!FPopulating)
            RowFocused();
    });
    // Resizing the grid refits the name column through eventFilter.
    GridBMSelectSDCard->viewport()->installEventFilter(this);
    TranslateComponent(this);
    LabelErrorMessage->clear();
    LabelErrorMessage->hide();
}

bool TFrameBMSelectSDCard::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == GridBMSelectSDCard->viewport() && Event->type() == QEvent::Resize)
        FitDriveNameColumn(GridBMSelectSDCard);
    // Returns false, so the viewport still handles the resize itself.
    return false;
}

void TFrameBMSelectSDCard::SetSelectableDrives(const QList<TRemovableDrive*>& Drives) {
    FSelectableDrives = Drives;
    // Marks that a drive list was given; until then PopulateRemovableDrives leaves the grid alone.
    FHasDrives = true;
    // The rows must never point at drives the form has let go.
    if (!FSelectableDrives.contains(FChosenSDCard))
        FChosenSDCard = nullptr;
    // The drives are only recorded here; rows are built when the page is shown. Emptying the model
    // under FPopulating drops any row still pointing at an old drive without moving the choice.
    std::vector<TDriveRow> none;
    FPopulating = true;
    FRows->SetRows(std::move(none));
    FPopulating = false;
}

void TFrameBMSelectSDCard::SetChosenSDCard(TRemovableDrive* Value) {
    FChosenSDCard = Value;
    Page->PageUpdated();
}

void TFrameBMSelectSDCard::ShowPage() {
    // The column is fitted before the rows are filled.
    FitDriveNameColumn(GridBMSelectSDCard);
    PopulateRemovableDrives();
}

void TFrameBMSelectSDCard::PopulateRemovableDrives() {
    if (!FHasDrives)
        return;
    std::vector<TDriveRow> rows;
    for (TRemovableDrive* drive : FSelectableDrives)
        rows.push_back(MakeDriveRow(drive, CardIdentity(*drive)));
    FPopulating = true;
    FRows->SetRows(std::move(rows));
    // Focuses the row of the chosen card, or else the first row. For example, with three drives
    // and the chosen card second, focused ends as 1.
    int focused = 0;
    for (int i = 0; i < FRows->rowCount(); ++i)
        if (FRows->Rows()[size_t(i)].Drive == FChosenSDCard)
            focused = i;
    if (FRows->rowCount() > 0)
        GridBMSelectSDCard->setCurrentIndex(FRows->index(focused, dcName));
    FPopulating = false;
    // The choice becomes the focused row's drive. A card that is no longer listed is therefore
    // replaced by the first one, and an empty grid leaves no choice.
    FChosenSDCard = FRows->rowCount() > 0 ? FRows->Rows()[size_t(focused)].Drive : nullptr;
    Page->PageUpdated();
}

void TFrameBMSelectSDCard::RowFocused() {
    const QModelIndex focused = GridBMSelectSDCard->currentIndex();
    // An invalid index, as in an empty grid, clears the choice.
    FChosenSDCard = focused.isValid() ? FRows->Rows()[size_t(focused.row())].Drive : nullptr;
    Page->PageUpdated();
}

// --- target

TFrameBMSelectBackupTarget::TFrameBMSelectBackupTarget(QWidget* Parent)
    : TFrameBMBase(Parent, "FrameBMSelectBackupTarget", "WzSelectBackupTargetPage") {
    LabelDescription = CreatePlainLabel(this, "LabelDescription");
    EditDescription = named<QLineEdit>(this, "EditDescription");
    EditDescription->setMaxLength(255);
    LabelTargetDirectory = CreatePlainLabel(this, "LabelTargetDirectory");
    EditTargetDirectory = named<QLineEdit>(this, "EditTargetDirectory");
    ButtonSelectFolder = named<QPushButton>(this, "ButtonSelectFolder");
    ButtonSelectFolder->setFixedSize(100, 25);
    LabelErrorMessage = errorLabel(this, "LabelErrorMessage");
    auto* layout = pageLayout(this);
    layout->addWidget(LabelDescription);
    layout->addWidget(EditDescription);
    layout->addSpacing(8);
    layout->addWidget(LabelTargetDirectory);
    auto* row = new QHBoxLayout;
    row->addWidget(EditTargetDirectory, 1);
    row->addWidget(ButtonSelectFolder);
    layout->addLayout(row);
    layout->addStretch(1);
    layout->addWidget(LabelErrorMessage);
    // textEdited fires only for typing, so the setters call PageUpdated themselves; Return in the
    // folder edit also refreshes the page.
    connect(EditDescription, &QLineEdit::textEdited, this, [this] { Page->PageUpdated(); });
    connect(EditTargetDirectory, &QLineEdit::textEdited, this, [this] { Page->PageUpdated(); });
    connect(EditTargetDirectory, &QLineEdit::returnPressed, this, [this] { Page->PageUpdated(); });
    connect(ButtonSelectFolder, &QPushButton::clicked, this, [this] { ButtonSelectFolderClick(); });
    TranslateComponent(this);
    LabelErrorMessage->clear();
    LabelErrorMessage->hide();
}

QString TFrameBMSelectBackupTarget::Description() const {
    return EditDescription->text();
}

void TFrameBMSelectBackupTarget::SetDescription(const QString& Value) {
    EditDescription->setText(Value);
    Page->PageUpdated();
}

QString TFrameBMSelectBackupTarget::TargetDirectory() const {
    return EditTargetDirectory->text();
}

void TFrameBMSelectBackupTarget::SetTargetDirectory(const QString& Value) {
    EditTargetDirectory->setText(Value);
    Page->PageUpdated();
}

void TFrameBMSelectBackupTarget::ButtonSelectFolderClick() {
    QString folder;
    BrowseForFolder(LanguageText("String_Backup_Manager_Backup_Target_Dir"), EditTargetDirectory->text(), folder);
    // The compare ignores case, so a folder that differs only in case, or the same folder, leaves
    // the edit and the page untouched.
    if (folder.compare(EditTargetDirectory->text(), Qt::CaseInsensitive) != 0) {
        EditTargetDirectory->setText(folder);
        Page->PageUpdated();
    }
}

// --- confirmation

namespace {

// A read-only text that scrolls: no caret, no selection, no context menu.
void makeScrollOnly(QPlainTextEdit* Edit) {
    Edit->setReadOnly(true);
    Edit->setTextInteractionFlags(Qt::NoTextInteraction);
    Edit->setContextMenuPolicy(Qt::NoContextMenu);
    Edit->setFrameShape(QFrame::NoFrame);
    Edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

} // namespace

TFrameBMConfirmation::TFrameBMConfirmation(QWidget* Parent)
    : TFrameBMBase(Parent, "FrameBMConfirmation", "WzConfirmationPage") {
    EditConfirmation = named<QPlainTextEdit>(this, "EditConfirmation");
    makeScrollOnly(EditConfirmation);
    CheckBoxSDCardConfirmation = named<QCheckBox>(this, "CheckBoxSDCardConfirmation");
    // The box only mirrors the card choice; the user cannot change it on this page.
    CheckBoxSDCardConfirmation->setEnabled(false);
    auto* layout = pageLayout(this);
    layout->addWidget(EditConfirmation, 1);
    layout->addWidget(CheckBoxSDCardConfirmation);
    TranslateComponent(this);
}

void TFrameBMConfirmation::SetIncludeSDCard(bool Value) {
    FBackupSDCard = Value;
    CheckBoxSDCardConfirmation->setChecked(Value);
    Page->PageUpdated();
}

void TFrameBMConfirmation::ShowPage() {
    // Each showing re-applies the stored choice to the box.
    CheckBoxSDCardConfirmation->setChecked(FBackupSDCard);
    Page->PageUpdated();
}

QStringList TFrameBMConfirmation::ConfirmationText() const {
    const QString all = EditConfirmation->toPlainText();
    // Splits on the newlines that appendPlainText put between the lines. An empty edit gives an
    // empty list rather than a list with one empty line, which split would return.
    return all.isEmpty() ? QStringList() : all.split('\n');
}

void TFrameBMConfirmation::AddConfirmationText(const QStringList& Lines) {
    for (const QString& line : Lines)
        EditConfirmation->appendPlainText(line);
}

void TFrameBMConfirmation::ClearConfirmationText() {
    EditConfirmation->clear();
}

// --- progress

TFrameBMProgress::TFrameBMProgress(QWidget* Parent) : TFrameBMBase(Parent, "FrameBMProgress", "WzProgressPage") {
    LabelProgressText = CreatePlainLabel(this, "LabelProgressText", true);
    ProgressBar = named<QProgressBar>(this, "ProgressBar");
    // The range 0–100 matches the percentages that SetProgress receives.
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setFixedHeight(22);
    // Bar and text in the accent colour, bold; over the filled part the text turns white, so it
    // stays readable there.
    const QColor accent = WinColor(0x171BC7);
    QPalette palette = ProgressBar->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Highlight, accent);
        palette.setColor(group, QPalette::Text, accent);
        palette.setColor(group, QPalette::WindowText, accent);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    ProgressBar->setPalette(palette);
    QFont bold = ProgressBar->font();
    bold.setBold(true);
    ProgressBar->setFont(bold);
    LabelErrorText = errorLabel(this, "LabelErrorText");
    auto* layout = pageLayout(this);
    layout->addWidget(LabelProgressText);
    layout->addWidget(ProgressBar);
    layout->addStretch(1);
    layout->addWidget(LabelErrorText);
    TranslateComponent(this);
    LabelProgressText->clear();
    LabelErrorText->clear();
    LabelErrorText->hide();
}

void TFrameBMProgress::SetAborted(bool Value) {
    FAborted = Value;
    Page->PageUpdated();
}

void TFrameBMProgress::ShowPage() {
    // Each showing starts with no abort requested.
    FAborted = false;
    Page->PageUpdated();
}

void TFrameBMProgress::SetProgress(uint8_t PercentDone, bool& Aborted) {
    // Values above 100 are clamped to 100. Aborted hands back the request set through SetAborted,
    // so the running work sees a stop request on its next progress call.
    ProgressBar->setValue(std::min<int>(PercentDone, 100));
    Aborted = FAborted;
    Page->PageUpdated();
}

void TFrameBMProgress::SetInfoText(const QString& ProgressInfo, bool Append) {
    LabelProgressText->setText(Append ? LabelProgressText->text() + ProgressInfo : ProgressInfo);
    // repaint draws the text at once instead of waiting for the event loop; SetErrorText does the
    // same.
    LabelProgressText->repaint();
}

QString TFrameBMProgress::GetInfoText() const {
    return LabelProgressText->text();
}

void TFrameBMProgress::SetErrorText(const QString& ProgressError) {
    LabelErrorText->setText(ProgressError);
    // An empty error text hides the label.
    LabelErrorText->setVisible(!ProgressError.isEmpty());
    LabelErrorText->repaint();
}

// --- set selection (restore)

TFrameBMSelectBackupSet::TFrameBMSelectBackupSet(QWidget* Parent)
    : TFrameBMBase(Parent, "FrameBMSelectBackupSet", "WzSelectBackupSetPage") {
    LabelBackupSetInfo = CreatePlainLabel(this, "LabelBackupSetInfo", true);
    LabelListBoxHeader = CreatePlainLabel(this, "LabelListBoxHeader");
    ListBoxBackupSets = named<QListWidget>(this, "ListBoxBackupSets");
    ListBoxBackupSets->setSelectionMode(QAbstractItemView::SingleSelection);
    new TWideItemHint(ListBoxBackupSets);
    CheckBoxRestoreSDCard = named<QCheckBox>(this, "CheckBoxRestoreSDCard");
    auto* layout = pageLayout(this);
    layout->addWidget(LabelBackupSetInfo);
    layout->addWidget(LabelListBoxHeader);
    layout->addWidget(ListBoxBackupSets, 1);
    layout->addWidget(CheckBoxRestoreSDCard);
    // The highlighted set is the chosen one, whether the mouse or the keys moved the highlight.
    connect(ListBoxBackupSets, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // During a refill the signal is ignored; ShowPage sets the choice itself afterwards.
        if (!FFilling)
            ItemClicked(item);
    });
    // itemClicked also reports a click on the item that is already current, which
    // currentItemChanged does not.
    connect(ListBoxBackupSets, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { ItemClicked(item); });
    connect(CheckBoxRestoreSDCard, &QCheckBox::clicked, this, [this] { Page->PageUpdated(); });
    TranslateComponent(this);
}

void TFrameBMSelectBackupSet::SetAvailableBackupSets(IBackupSetIterator* Sets) {
    // Incomplete sets are left out here.
    FBackupSets = loadBackupSets(Sets, false);
    const char* key = "String_Backup_Manager_Restore_No_Backup_Sets_Found";
    // The info text depends on the count: none, exactly one, or several sets.
    if (FBackupSets.size() == 1)
        key = "String_Backup_Manager_Restore_Chosen_Backup_Set";
    else if (FBackupSets.size() > 1)
        key = "String_Backup_Manager_Restore_Chose_Backup_Set_To_Restore";
    LabelBackupSetInfo->setText(LanguageText(key));
    // A chosen set that is not among the new sets is dropped.
    if (!FBackupSets.contains(FChosenBackupSet))
        FChosenBackupSet = nullptr;
}

void TFrameBMSelectBackupSet::SetChosenBackupSet(TBackupSet* Value) {
    FChosenBackupSet = Value;
    Page->PageUpdated();
}

bool TFrameBMSelectBackupSet::IncludeSDCard() const {
    return CheckBoxRestoreSDCard->isChecked();
}

void TFrameBMSelectBackupSet::SetIncludeSDCard(bool Value) {
    // The box is checked only when asked and the chosen set has a card part.
    CheckBoxRestoreSDCard->setChecked(Value && FChosenBackupSet && FChosenBackupSet->IncludesSDCard());
    Page->PageUpdated();
}

void TFrameBMSelectBackupSet::ShowPage() {
    // While the list is rebuilt, FFilling keeps currentItemChanged from running ItemClicked, which
    // would reset the card box.
    FFilling = true;
    ListBoxBackupSets->clear();
    const QString card = LanguageText("String_Backup_Manager_Restore_SDCard");
    for (TBackupSet* set : FBackupSets) {
        auto* item = new QListWidgetItem(BackupSetText(*set, nullptr, set->IncludesSDCard() ? card : QString(), ": "),
                                         ListBoxBackupSets);
        item->setData(Qt::UserRole, QVariant::fromValue<void*>(set));
    }
    if (ListBoxBackupSets->count() > 0) {
        const qsizetype chosen = FBackupSets.indexOf(FChosenBackupSet);
        if (chosen >= 0) {
            ListBoxBackupSets->setCurrentRow(int(chosen));
        } else {
            // Without a valid choice the first set in the sorted list is taken, and the card box
            // follows it.
            ListBoxBackupSets->setCurrentRow(0);
            CheckBoxRestoreSDCard->setChecked(FBackupSets.first()->IncludesSDCard());
        }
    }
    FFilling = false;
    // Null only when the list is empty.
    FChosenBackupSet = setOf(ListBoxBackupSets->currentItem());
    // A set without card data disables the box and unchecks it.
    CheckBoxRestoreSDCard->setEnabled(FChosenBackupSet && FChosenBackupSet->IncludesSDCard());
    if (!CheckBoxRestoreSDCard->isEnabled())
        CheckBoxRestoreSDCard->setChecked(false);
    Page->PageUpdated();
}

void TFrameBMSelectBackupSet::ItemClicked(QListWidgetItem* Item) {
    FChosenBackupSet = setOf(Item);
    // Choosing a set checks the card box exactly when the set has a card part, overriding any
    // earlier unchecking.
    const bool card = FChosenBackupSet && FChosenBackupSet->IncludesSDCard();
    CheckBoxRestoreSDCard->setChecked(card);
    CheckBoxRestoreSDCard->setEnabled(card);
    Page->PageUpdated();
}

// --- missing data

TFrameBMBackupDataMissing::TFrameBMBackupDataMissing(QWidget* Parent)
    : TFrameBMBase(Parent, "FrameBMBackupDataMissing", "WzDataMissingPage") {
    LabelMissingBackupSet = CreatePlainLabel(this, "LabelMissingBackupSet", true);
    LabelOldPath = CreatePlainLabel(this, "LabelOldPath");
    EditOldPath = named<QLineEdit>(this, "EditOldPath");
    // The expected path is shown but cannot be edited.
    EditOldPath->setReadOnly(true);
    EditOldPath->setEnabled(false);
    LabelNewPath = CreatePlainLabel(this, "LabelNewPath");
    EditNewPath = named<QLineEdit>(this, "EditNewPath");
    ButtonSelectFolder = named<QPushButton>(this, "ButtonSelectFolder");
    ButtonSelectFolder->setFixedSize(100, 25);
    auto* layout = pageLayout(this);
    layout->addWidget(LabelMissingBackupSet);
    layout->addSpacing(6);
    layout->addWidget(LabelOldPath);
    layout->addWidget(EditOldPath);
    layout->addWidget(LabelNewPath);
    auto* row = new QHBoxLayout;
    row->addWidget(EditNewPath, 1);
    row->addWidget(ButtonSelectFolder);
    layout->addLayout(row);
    layout->addStretch(1);
    // Only Return refreshes the page from typed text; there is no textEdited connection here.
    connect(EditNewPath, &QLineEdit::returnPressed, this, [this] { Page->PageUpdated(); });
    connect(ButtonSelectFolder, &QPushButton::clicked, this, [this] { ButtonSelectFolderClick(); });
    TranslateComponent(this);
}

QString TFrameBMBackupDataMissing::ExpectedPath() const {
    return EditOldPath->text();
}

void TFrameBMBackupDataMissing::SetExpectedPath(const QString& Value) {
    FExpectedPath = Value;
    EditOldPath->setText(Value);
}

QString TFrameBMBackupDataMissing::ChosenPath() const {
    // The text is trimmed, and a non-empty path goes through includeTrailingDelimiter; a blank
    // path stays empty.
    const QString path = EditNewPath->text().trimmed();
    return path.isEmpty() ? path : Paths::includeTrailingDelimiter(path);
}

void TFrameBMBackupDataMissing::SetChosenPath(const QString& Value) {
    // FChosenPath is the browse dialog's start folder and the value compared against. Typing in
    // the edit does not change it.
    FChosenPath = Value;
    EditNewPath->setText(Value);
}

void TFrameBMBackupDataMissing::ButtonSelectFolderClick() {
    QString folder;
    BrowseForFolder(LanguageText("FrameBMBackupDataMissing_LabelNewPath"), FChosenPath, folder);
    if (folder.compare(FChosenPath, Qt::CaseInsensitive) != 0) {
        SetChosenPath(folder);
        Page->PageUpdated();
    }
}

// --- delete: selection

TFrameBMDeleteBackupSetsSelection::TFrameBMDeleteBackupSetsSelection(QWidget* Parent)
    : TFrameBMBase(Parent, "FrameBMDeleteBackupSetsSelection", "WzDeleteBackupSetsSelectionPage") {
    LabelSelectBackupSetsToDelete = CreatePlainLabel(this, "LabelSelectBackupSetsToDelete", true);
    LabelBackupSets = CreatePlainLabel(this, "LabelBackupSets");
    CheckListBoxBackupSets = named<QListWidget>(this, "CheckListBoxBackupSets");
    CheckListBoxBackupSets->setSelectionMode(QAbstractItemView::SingleSelection);
    new TWideItemHint(CheckListBoxBackupSets);
    PopupMenuSelectBackupSets = named<QMenu>(this, "PopupMenuSelectBackupSets");
    miSelectAll = PopupMenuSelectBackupSets->addAction(QString());
    miSelectAll->setObjectName(QStringLiteral("miSelectAll"));
    miRemoveSelection = PopupMenuSelectBackupSets->addAction(QString());
    miRemoveSelection->setObjectName(QStringLiteral("miRemoveSelection"));
    CheckListBoxBackupSets->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu opens at the click point, mapped from viewport coordinates to the screen.
    connect(CheckListBoxBackupSets, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupMenuSelectBackupSets->popup(CheckListBoxBackupSets->viewport()->mapToGlobal(at));
    });
    connect(miSelectAll, &QAction::triggered, this, [this] { SelectAll(); });
    connect(miRemoveSelection, &QAction::triggered, this, [this] { RemoveSelection(); });
    // itemChanged fires for programmatic check changes too. Refills and bulk changes therefore set
    // FFilling and update the chosen list themselves.
    connect(CheckListBoxBackupSets, &QListWidget::itemChanged, this, [this] {
        if (!FFilling)
            ItemChanged();
    });
    auto* layout = pageLayout(this);
    layout->addWidget(LabelSelectBackupSetsToDelete);
    layout->addWidget(LabelBackupSets);
    layout->addWidget(CheckListBoxBackupSets, 1);
    TranslateComponent(this);
}

void TFrameBMDeleteBackupSetsSelection::SetAvailableBackupSets(IBackupSetIterator* Sets) {
    // A null iterator keeps the sets already loaded; incomplete sets are included on this page.
    if (Sets)
        FBackupSets = loadBackupSets(Sets, true);
    Page->PageUpdated();
}

void TFrameBMDeleteBackupSetsSelection::SetChosenBackupSets(QList<TBackupSet*>* Value) {
    FChosenBackupSets = Value;
    Page->PageUpdated();
}

void TFrameBMDeleteBackupSetsSelection::ForgetBackupSets() {
    // The clearing runs under FFilling, as every other change to this list does.
    FFilling = true;
    CheckListBoxBackupSets->clear();
    FFilling = false;
    FBackupSets.clear();
}

void TFrameBMDeleteBackupSetsSelection::ShowPage() {
    FFilling = true;
    CheckListBoxBackupSets->clear();
    const QString card = LanguageText("String_Backup_Manager_Delete_Backup_Sets_With_SDCard");
    for (TBackupSet* set : FBackupSets) {
        const QString product = ProductNameOrId(OnGetProductName, set->ProductID());
        auto* item = new QListWidgetItem(BackupSetText(*set, &product, set->IncludesSDCard() ? card : QString(), ": "),
                                         CheckListBoxBackupSets);
        // The flags are set before the check state; the state shows as a check box because the
        // item is checkable.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setData(Qt::UserRole, QVariant::fromValue<void*>(set));
        // Items start checked when their set is in the caller's chosen list, so returning to the
        // page keeps the ticks.
        item->setCheckState(FChosenBackupSets && FChosenBackupSets->contains(set) ? Qt::Checked : Qt::Unchecked);
    }
    FFilling = false;
    Page->PageUpdated();
}

void TFrameBMDeleteBackupSetsSelection::ItemChanged() {
    // Rebuilds the chosen list from the checked items, in list order; without a chosen list only
    // the page is refreshed.
    if (FChosenBackupSets) {
        FChosenBackupSets->clear();
        for (int i = 0; i < CheckListBoxBackupSets->count(); ++i)
            if (CheckListBoxBackupSets->item(i)->checkState() == Qt::Checked)
                *FChosenBackupSets << setOf(CheckListBoxBackupSets->item(i));
    }
    CheckListBoxBackupSets->viewport()->update();
    Page->PageUpdated();
}

void TFrameBMDeleteBackupSetsSelection::SelectAll() {
    FFilling = true;
    for (int i = 0; i < CheckListBoxBackupSets->count(); ++i)
        CheckListBoxBackupSets->item(i)->setCheckState(Qt::Checked);
    FFilling = false;
    // All loaded sets become chosen in one assignment instead of through one itemChanged per item.
    if (FChosenBackupSets)
        *FChosenBackupSets = FBackupSets;
    CheckListBoxBackupSets->viewport()->update();
    Page->PageUpdated();
}

void TFrameBMDeleteBackupSetsSelection::RemoveSelection() {
    FFilling = true;
    for (int i = 0; i < CheckListBoxBackupSets->count(); ++i)
        CheckListBoxBackupSets->item(i)->setCheckState(Qt::Unchecked);
    FFilling = false;
    // Unchecking everything empties the caller's chosen list the same way.
    if (FChosenBackupSets)
        FChosenBackupSets->clear();
    CheckListBoxBackupSets->viewport()->update();
    Page->PageUpdated();
}

// --- delete: confirmation

TFrameBMDeleteBackupSetsConfirmation::TFrameBMDeleteBackupSetsConfirmation(QWidget* Parent)
    : TFrameBMBase(Parent, "FrameBMDeleteBackupSetsConfirmation", "WzDeleteBackupSetsConfirmationPage") {
    LabelInfoBackupSetsToDelete = CreatePlainLabel(this, "LabelInfoBackupSetsToDelete", true);
    CheckListBoxBackupSetsConfirmation = named<QListWidget>(this, "CheckListBoxBackupSetsConfirmation");
    // The list is disabled; it only shows what will be deleted.
    CheckListBoxBackupSetsConfirmation->setEnabled(false);
    new TWideItemHint(CheckListBoxBackupSetsConfirmation);
    LabelConfirmationBackupSetsToDelete = CreatePlainLabel(this, "LabelConfirmationBackupSetsToDelete", true);
    auto* layout = pageLayout(this);
    layout->addWidget(LabelInfoBackupSetsToDelete);
    layout->addWidget(CheckListBoxBackupSetsConfirmation, 1);
    layout->addWidget(LabelConfirmationBackupSetsToDelete);
    TranslateComponent(this);
}

void TFrameBMDeleteBackupSetsConfirmation::SetChosenBackupSets(QList<TBackupSet*>* Value) {
    FChosenBackupSets = Value;
    Page->PageUpdated();
}

void TFrameBMDeleteBackupSetsConfirmation::ShowPage() {
    CheckListBoxBackupSetsConfirmation->clear();
    const QString card = LanguageText("String_Backup_Manager_Delete_Backup_Sets_With_SDCard");
    // Without a chosen list the confirmation list stays empty.
    if (FChosenBackupSets)
        for (TBackupSet* set : *FChosenBackupSets) {
            const QString product = ProductNameOrId(OnGetProductName, set->ProductID());
            auto* item =
                new QListWidgetItem(BackupSetText(*set, &product, set->IncludesSDCard() ? card : QString(), ": "),
                                    CheckListBoxBackupSetsConfirmation);
            // Only the checkable flag is set, so the items show ticked but are neither enabled nor
            // selectable.
            item->setFlags(Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
    Page->PageUpdated();
}
