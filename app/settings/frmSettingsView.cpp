/*
 * Builds the general settings page: a start-behavior box with a link-like description, a download
 * folder edit with browse, Apply and a missing-folder warning, and a search-folder list with add,
 * delete and Apply. Four flags record pending edits. The check box is reported to the presenter at
 * once, while a new folder or list waits for its Apply button, which sends a request first and
 * then SettingsChanged. Every handler that calls the presenter holds a QPointer to the page and
 * stops if the page is gone. resizeEvent keeps the buttons at the right edge and stretches the
 * edit, list and separators.
 */
#include "app/settings/frmSettingsView.h"
#include "app/settings/USettingsPageSupport.h"
#include "foundation/USystemRoutines.h"
#include "foundation/widgets/UPictureBox.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "ui/faces/UPresenterInterfaces.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

namespace {

// Layout in pixels: the outer margin, the indent of content under a heading, and the size shared
// by all five buttons.
constexpr int Margin = 12;
constexpr int Indent = 24;
constexpr int ButtonWidth = 110;
constexpr int ButtonHeight = 25;

// Returns the path that GetSpecialFolderPath fills for its argument 5. The same folder is the
// default start of the add-folder request and the one list entry that cannot be deleted.
QString documentsFolder() {
    QString path;
    GetSpecialFolderPath(5, false, path);
    return path;
}

QLabel* headingLabel(QWidget* Parent, const char* Name) {
    auto* label = new QLabel(Parent);
    label->setObjectName(QLatin1String(Name));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

template <typename T> T* named(T* Widget, const char* Name) {
    Widget->setObjectName(QLatin1String(Name));
    return Widget;
}

TPictureBox* separator(QWidget* Parent, const char* Name) {
    TPictureBox* line = CreateImageLine(Parent);
    line->setObjectName(QLatin1String(Name));
    line->SetStretch(true);
    return line;
}

} // namespace

TFrameSettings::TFrameSettings(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("FrameSettings"));
    LabelStartBehavior = headingLabel(this, "LabelStartBehavior");
    ImageSeparator1 = separator(this, "ImageSeparator1");
    CheckBoxHintOnUpdatesMN = named(new QCheckBox(this), "CheckBoxHintOnUpdatesMN");
    LabelDescriptionHintOnUpdatesMN = named(new QLabel(this), "LabelDescriptionHintOnUpdatesMN");
    LabelDescriptionHintOnUpdatesMN->setTextFormat(Qt::PlainText);
    // The description label acts as a link: eventFilter catches its mouse release.
    LabelDescriptionHintOnUpdatesMN->setCursor(Qt::PointingHandCursor);
    LabelDescriptionHintOnUpdatesMN->setStyleSheet(QStringLiteral("color: #0645ad; text-decoration: underline;"));
    LabelDescriptionHintOnUpdatesMN->installEventFilter(this);
    LabelDefaultDownloadDirectory = headingLabel(this, "LabelDefaultDownloadDirectory");
    ImageSeparator2 = separator(this, "ImageSeparator2");
    LabelDownloadDir = named(new QLabel(this), "LabelDownloadDir");
    EditDownloadDir = named(new QLineEdit(this), "EditDownloadDir");
    SuppressContextMenu(EditDownloadDir);
    LabelDownloadDirDoesNotExist = named(new QLabel(this), "LabelDownloadDirDoesNotExist");
    LabelDownloadDirDoesNotExist->setTextFormat(Qt::PlainText);
    LabelDownloadDirDoesNotExist->setStyleSheet(QStringLiteral("color: #df0005;"));
    // The page may be narrower than the warning's line: it wraps under the field, clear of its Apply.
    LabelDownloadDirDoesNotExist->setWordWrap(true);
    // Stays hidden until a non-empty warning is set.
    LabelDownloadDirDoesNotExist->hide();
    ButtonSearchDownloadDir = named(new QPushButton(this), "ButtonSearchDownloadDir");
    ButtonApplyDownloadDir = named(new QPushButton(this), "ButtonApplyDownloadDir");
    LabelSearchPaths = headingLabel(this, "LabelSearchPaths");
    ImageSeparator3 = separator(this, "ImageSeparator3");
    cxLabelSearchPaths = named(new QLabel(this), "cxLabelSearchPaths");
    cxLabelSearchPaths->setWordWrap(true);
    ListBoxPaths = named(new QListWidget(this), "ListBoxPaths");
    ButtonAddSearchDir = named(new QPushButton(this), "ButtonAddSearchDir");
    ButtonDeleteSearchDir = named(new QPushButton(this), "ButtonDeleteSearchDir");
    ButtonApplySearchDirs = named(new QPushButton(this), "ButtonApplySearchDirs");

    // Fixed rows from top to bottom; widths follow the page in resizeEvent.
    LabelStartBehavior->move(Margin, 12);
    ImageSeparator1->setGeometry(Margin, 32, 100, 2);
    CheckBoxHintOnUpdatesMN->move(Indent, 44);
    LabelDescriptionHintOnUpdatesMN->move(Indent + 20, 68);
    LabelDefaultDownloadDirectory->move(Margin, 100);
    ImageSeparator2->setGeometry(Margin, 120, 100, 2);
    LabelDownloadDir->move(Indent, 132);
    EditDownloadDir->setGeometry(Indent, 152, 100, ButtonHeight);
    LabelDownloadDirDoesNotExist->move(Indent, 182);
    // The buttons start at x 0, and resizeEvent moves all five to the right edge.
    ButtonSearchDownloadDir->setGeometry(0, 152, ButtonWidth, ButtonHeight);
    ButtonApplyDownloadDir->setGeometry(0, 184, ButtonWidth, ButtonHeight);
    LabelSearchPaths->move(Margin, 226);
    ImageSeparator3->setGeometry(Margin, 246, 100, 2);
    cxLabelSearchPaths->move(Indent, 258);
    ListBoxPaths->setGeometry(Indent, 298, 100, 130);
    ButtonAddSearchDir->setGeometry(0, 298, ButtonWidth, ButtonHeight);
    ButtonDeleteSearchDir->setGeometry(0, 330, ButtonWidth, ButtonHeight);
    ButtonApplySearchDirs->setGeometry(0, 362, ButtonWidth, ButtonHeight);
    setMinimumSize(420, 440);

    connect(CheckBoxHintOnUpdatesMN, &QCheckBox::clicked, this, [this] { CheckBoxHintOnUpdatesMNClick(); });
    connect(ButtonSearchDownloadDir, &QPushButton::clicked, this, [this] { ButtonSearchDownloadDirClick(); });
    connect(ButtonApplyDownloadDir, &QPushButton::clicked, this, [this] { ButtonApplyDownloadDirClick(); });
    // A typed folder is applied like a chosen one: through Apply, which moves the catalogue. The
    // warning of a missing folder follows the text as it is typed.
    connect(EditDownloadDir, &QLineEdit::textEdited, this, [this](const QString& Text) {
        FDownloadDirectoryChanged = true;
        ShowWarningDownloadDir(DownloadDirWarning(Text));
        UpdateDownloadDirButton();
    });
    connect(ButtonAddSearchDir, &QPushButton::clicked, this, [this] { ButtonAddSearchDirClick(); });
    connect(ButtonDeleteSearchDir, &QPushButton::clicked, this, [this] { ButtonDeleteSearchDirClick(); });
    connect(ButtonApplySearchDirs, &QPushButton::clicked, this, [this] { ButtonApplySearchDirsClick(); });
    // Both a click and a change of current row refresh the delete button, because clicking the
    // current row does not change the row.
    connect(ListBoxPaths, &QListWidget::itemClicked, this, [this] { UpdateSearchPathButtons(); });
    connect(ListBoxPaths, &QListWidget::currentRowChanged, this, [this] { UpdateSearchPathButtons(); });
}

void TFrameSettings::InitFrame() {
    TranslateComponent(this);
    // Labels are sized after translation, so each fits its translated text.
    for (QLabel* label : {LabelStartBehavior, LabelDescriptionHintOnUpdatesMN, LabelDefaultDownloadDirectory,
                          LabelDownloadDir, LabelSearchPaths})
        label->adjustSize();
    CheckBoxHintOnUpdatesMN->adjustSize();
    // Nothing is pending after init, so both Apply buttons start disabled.
    ClearFlags();
    UpdateSearchPathButtons();
    UpdateDownloadDirButton();
}

void TFrameSettings::Show(QWidget* Parent) {
    ShowSettingsPage(this, Parent);
}

void TFrameSettings::PopulateSettings(const TDOSettings* DOSettings) {
    if (DOSettings == nullptr)
        return;
    // Loaded values replace the list and the controls, and all flags are cleared so nothing just
    // loaded is pending.
    ListBoxPaths->clear();
    ListBoxPaths->addItems(DOSettings->SearchDirectories.Value);
    CheckBoxHintOnUpdatesMN->setChecked(DOSettings->NotifyNavigatorUpdates.Value);
    EditDownloadDir->setText(DOSettings->DownloadDirectory.Value);
    ClearFlags();
    UpdateSearchPathButtons();
    UpdateDownloadDirButton();
}

void TFrameSettings::UpdateSettings(const TDOSettings* DOSettings) {
    if (DOSettings == nullptr)
        return;
    // Only fields marked Changed replace their control and clear their own flag. A pending edit in
    // another field keeps its Apply enabled.
    if (DOSettings->EnableAutomaticUpdates.Changed)
        FAutomaticUpdateChanged = false;
    if (DOSettings->NotifyNavigatorUpdates.Changed) {
        CheckBoxHintOnUpdatesMN->setChecked(DOSettings->NotifyNavigatorUpdates.Value);
        FHintOnUpdatesMNChanged = false;
    }
    if (DOSettings->DownloadDirectory.Changed) {
        EditDownloadDir->setText(DOSettings->DownloadDirectory.Value);
        FDownloadDirectoryChanged = false;
    }
    if (DOSettings->SearchDirectories.Changed) {
        ListBoxPaths->clear();
        ListBoxPaths->addItems(DOSettings->SearchDirectories.Value);
        FSearchPathsChanged = false;
    }
    UpdateSearchPathButtons();
    UpdateDownloadDirButton();
}

void TFrameSettings::GetSettings(TDOSettings& DOSettings) {
    DOSettings.NotifyNavigatorUpdates.Value = CheckBoxHintOnUpdatesMN->isChecked();
    // The folder is trimmed, and the search folders are taken exactly as listed.
    DOSettings.DownloadDirectory.Value = EditDownloadDir->text().trimmed();
    DOSettings.SearchDirectories.Value = ListedPaths();
}

QStringList TFrameSettings::ListedPaths() const {
    QStringList paths;
    for (int i = 0; i < ListBoxPaths->count(); ++i)
        paths << ListBoxPaths->item(i)->text();
    return paths;
}

void TFrameSettings::ShowWarningDownloadDir(const QString& Warning) {
    // The label is sized for the text before it is shown. An empty warning hides it.
    LabelDownloadDirDoesNotExist->setText(Warning);
    FitWarningDownloadDir();
    LabelDownloadDirDoesNotExist->setVisible(!Warning.isEmpty());
}

// Returns the page's values, with Changed taken from the four pending flags.
TDOSettings TFrameSettings::FlaggedSettings() {
    TDOSettings values;
    GetSettings(values);
    values.EnableAutomaticUpdates.Changed = FAutomaticUpdateChanged;
    values.NotifyNavigatorUpdates.Changed = FHintOnUpdatesMNChanged;
    values.DownloadDirectory.Changed = FDownloadDirectoryChanged;
    values.SearchDirectories.Changed = FSearchPathsChanged;
    return values;
}

void TFrameSettings::ClearFlags() {
    FAutomaticUpdateChanged = false;
    FHintOnUpdatesMNChanged = false;
    FDownloadDirectoryChanged = false;
    FSearchPathsChanged = false;
}

// Every handler that calls the presenter checks afterwards that the page still exists: a modal
// dialog or the main presenter may have left the page meanwhile.
void TFrameSettings::CheckBoxHintOnUpdatesMNClick() {
    FHintOnUpdatesMNChanged = true;
    if (FPresenter == nullptr)
        return;
    const QPointer<TFrameSettings> self(this);
    // Only the check box is taken over at once. A new download folder or search-folder list waits
    // for its Apply button, whose event moves the catalogue or rescans: saved here, the folder
    // would be the setting before that event could compare old and new.
    TDOSettings values = FlaggedSettings();
    values.DownloadDirectory.Changed = false;
    values.SearchDirectories.Changed = false;
    FPresenter->SettingsChanged(&values);
    if (!self)
        return;
    // Only the two flags just reported are cleared, so a pending folder or list keeps its Apply
    // enabled.
    FAutomaticUpdateChanged = false;
    FHintOnUpdatesMNChanged = false;
    UpdateSearchPathButtons();
    UpdateDownloadDirButton();
}

void TFrameSettings::ButtonSearchDownloadDirClick() {
    const QPointer<TFrameSettings> self(this);
    if (FPresenter != nullptr)
        FPresenter->RequestChooseDownloadDir();
    if (!self)
        return;
    // Set after the request returns, which enables Apply for whatever folder the edit now holds.
    FDownloadDirectoryChanged = true;
    UpdateDownloadDirButton();
}

void TFrameSettings::ButtonApplyDownloadDirClick() {
    // With nothing pending or no presenter, Apply only refreshes its enabling.
    if (FDownloadDirectoryChanged && FPresenter != nullptr) {
        const QPointer<TFrameSettings> self(this);
        FPresenter->RequestUpdateDownloadDir();
        if (!self)
            return;
        // Taken after the request: a folder the catalogue could not follow is shown as the one
        // still in use by then, and must not be set again here.
        TDOSettings values;
        GetSettings(values);
        values.DownloadDirectory.Changed = true;
        FPresenter->SettingsChanged(&values);
        if (!self)
            return;
        // Cleared only when both calls have returned with the page still there.
        FDownloadDirectoryChanged = false;
    }
    UpdateDownloadDirButton();
}

void TFrameSettings::ButtonAddSearchDirClick() {
    // Starts in the selected entry when it is an existing folder, otherwise in the folder
    // documentsFolder returns.
    QString start = documentsFolder();
    if (QListWidgetItem* selected = ListBoxPaths->currentItem();
        selected != nullptr && selected->isSelected() && QFileInfo(selected->text()).isDir())
        start = selected->text();
    const QPointer<TFrameSettings> self(this);
    // The flag and the list are saved before the request because the presenter's update of the
    // list clears the flag.
    const bool changedBefore = FSearchPathsChanged;
    const QStringList before = ListedPaths();
    if (FPresenter != nullptr)
        FPresenter->RequestAddSearchPath(start);
    if (!self)
        return;
    // Only a folder that joined the list is a change: a folder already listed, or none chosen,
    // leaves Apply as it was (the presenter's update of the list has cleared the flag).
    FSearchPathsChanged = changedBefore || ListedPaths() != before;
    UpdateSearchPathButtons();
}

void TFrameSettings::ButtonDeleteSearchDirClick() {
    // Nothing happens without a selected entry.
    QListWidgetItem* selected = ListBoxPaths->currentItem();
    if (selected == nullptr || !selected->isSelected())
        return;
    // The entry is removed from the page first and the presenter is told afterwards. The list now
    // differs from the saved one, so its Apply is enabled.
    delete ListBoxPaths->takeItem(ListBoxPaths->row(selected));
    const QPointer<TFrameSettings> self(this);
    if (FPresenter != nullptr)
        FPresenter->RequestDeleteSearchPath();
    if (!self)
        return;
    FSearchPathsChanged = true;
    UpdateSearchPathButtons();
}

void TFrameSettings::ButtonApplySearchDirsClick() {
    if (FSearchPathsChanged && FPresenter != nullptr) {
        const QPointer<TFrameSettings> self(this);
        // The list is read before the request, so SettingsChanged gets the list as it stood when
        // Apply was clicked.
        TDOSettings values;
        GetSettings(values);
        values.SearchDirectories.Changed = true;
        FPresenter->RequestUpdateSearchPaths();
        if (!self)
            return;
        FPresenter->SettingsChanged(&values);
        if (!self)
            return;
        FSearchPathsChanged = false;
    }
    UpdateSearchPathButtons();
}

void TFrameSettings::UpdateSearchPathButtons() {
    const QListWidgetItem* selected = ListBoxPaths->currentItem();
    // An entry can be deleted only when it is selected and its text differs exactly from the
    // folder documentsFolder returns.
    const bool deletable = selected != nullptr && selected->isSelected() && selected->text() != documentsFolder();
    ButtonDeleteSearchDir->setEnabled(deletable);
    ButtonApplySearchDirs->setEnabled(FSearchPathsChanged);
}

void TFrameSettings::UpdateDownloadDirButton() {
    ButtonApplyDownloadDir->setEnabled(FDownloadDirectoryChanged);
}

bool TFrameSettings::eventFilter(QObject* Watched, QEvent* Event) {
    // A release on the description label is consumed even without a presenter. All other events go
    // on to QWidget.
    if (Watched == LabelDescriptionHintOnUpdatesMN && Event->type() == QEvent::MouseButtonRelease) {
        if (FPresenter != nullptr)
            FPresenter->RequestShowMirtNavigatorUpdatesInfo();
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

void TFrameSettings::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    const int w = width();
    // Example at width 420: the buttons move to 420 - 110 - 12 = 298. The edit and list get 420 -
    // 24 - 110 - 24 = 262, ending at x 286, 12 pixels before the buttons. The separators get 396.
    const int buttonLeft = w - ButtonSearchDownloadDir->width() - Margin;
    for (QPushButton* button : {ButtonSearchDownloadDir, ButtonApplyDownloadDir, ButtonAddSearchDir,
                                ButtonDeleteSearchDir, ButtonApplySearchDirs})
        button->move(buttonLeft, button->y());
    const int editWidth = w - EditDownloadDir->x() - ButtonSearchDownloadDir->width() - 24;
    EditDownloadDir->resize(editWidth, EditDownloadDir->height());
    ListBoxPaths->resize(editWidth, ListBoxPaths->height());
    for (TPictureBox* line : {ImageSeparator1, ImageSeparator2, ImageSeparator3})
        line->resize(w - 2 * Margin, line->height());
    // The description keeps the edit's width at a fixed 36 pixels of height.
    cxLabelSearchPaths->resize(editWidth, 36);
    // Refitted here because the warning's width follows the edit.
    FitWarningDownloadDir();
}

void TFrameSettings::FitWarningDownloadDir() {
    const int width = EditDownloadDir->width();
    // Word wrap makes the height depend on the width, so heightForWidth gives the height the
    // wrapped lines need.
    LabelDownloadDirDoesNotExist->resize(width, LabelDownloadDirDoesNotExist->heightForWidth(width));
}
