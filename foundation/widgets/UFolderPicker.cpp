#include "foundation/widgets/UFolderPicker.h"
#include "foundation/ULanguage.h"
#include "foundation/widgets/FBaseDialog.h"
#include "foundation/widgets/UModalRunner.h"
#include "platform/UPaths.h"
#include "platform/UVolumes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

namespace {

// The folder with links resolved and no trailing "/"; empty when it does not exist.
QString canonicalFolder(const QString& Path) {
    const QFileInfo info(Path);
    return info.isDir() ? info.canonicalFilePath() : QString();
}

bool inside(const QString& CanonicalPath, const QString& CanonicalRoot) {
    return CanonicalPath == CanonicalRoot || Paths::isStrictlyInside(CanonicalPath, CanonicalRoot);
}

// The toolkit's own texts stay where the language table has none.
void translateLabel(QFileDialog& Dialog, QFileDialog::DialogLabel Label, const char* Key) {
    const QString text = LanguageText(Key);
    if (!text.isEmpty())
        Dialog.setLabelText(Label, text);
}

} // namespace

TFolderPickerDialog::TFolderPickerDialog(QWidget* Parent, const TFolderPickerRequest& Request)
    : QFileDialog(Parent), FRequest(Request) {
    // Only the toolkit's own dialog lets the program see selection changes and veto the accept button.
    setOption(QFileDialog::DontUseNativeDialog);
    setObjectName(Request.ObjectName);
    setWindowTitle(Request.Title);
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly);
    setOption(QFileDialog::ReadOnly, !Request.NewFolder);
    setViewMode(QFileDialog::List);
    translateLabel(*this, QFileDialog::LookIn, "String_Folder_Picker_Look_In");
    translateLabel(*this, QFileDialog::FileName, "String_Folder_Picker_Folder");
    translateLabel(*this, QFileDialog::Accept, "String_Folder_Picker_Choose");
    translateLabel(*this, QFileDialog::Reject, "String_Folder_Picker_Cancel");
    // Only folders are listed, so the file-type choice has nothing to offer.
    for (const char* name : {"fileTypeLabel", "fileTypeCombo"})
        if (QWidget* widget = findChild<QWidget*>(QLatin1String(name)))
            widget->hide();
    // The toolkit's context menu renames and deletes, and asks through message boxes of its own.
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>())
        view->setContextMenuPolicy(Qt::NoContextMenu);

    if (!Request.Places.isEmpty()) {
        QList<QUrl> places;
        for (const QString& place : Request.Places)
            places << QUrl::fromLocalFile(place);
        setSidebarUrls(places);
    }

    FCanonicalRoot = canonicalFolder(Request.Root);
    const QString start = canonicalFolder(Request.StartFolder);
    const bool startFits = !start.isEmpty() && (!Request.RestrictToRoot || inside(start, FCanonicalRoot));
    setDirectory(startFits ? Request.StartFolder : Request.Root);

    if (auto* box = findChild<QDialogButtonBox*>()) {
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
                FAccept = qobject_cast<QPushButton*>(button);
    }
    if (FAccept) {
        FToolkitEnabled = FAccept->isEnabled();
        FAccept->installEventFilter(this);
    }

    if (Request.StatusText) {
        FStatus = CreatePlainLabel(this, "LabelStatusText");
        FStatus->setMinimumWidth(1); // the text is elided to whatever width the layout gives
        if (auto* grid = qobject_cast<QGridLayout*>(layout()))
            grid->addWidget(FStatus, grid->rowCount(), 0, 1, grid->columnCount());
    }

    connect(this, &QFileDialog::currentChanged, this, [this] { SelectionChanged(); });
    connect(this, &QFileDialog::directoryEntered, this, [this] { SelectionChanged(); });
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(edit, &QLineEdit::textChanged, this, [this] { SelectionChanged(); });
    SelectionChanged();
}

QString TFolderPickerDialog::SelectedPath() const {
    const QStringList files = selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return {};
    return Paths::excludeTrailingDelimiter(QDir::cleanPath(files.first()));
}

bool TFolderPickerDialog::SelectionAllowed() const {
    return FAllowed;
}

bool TFolderPickerDialog::Allowed(const QString& Path) const {
    const QString canonical = canonicalFolder(Path);
    if (canonical.isEmpty())
        return false;
    if (FRequest.RestrictToRoot && (FCanonicalRoot.isEmpty() || !inside(canonical, FCanonicalRoot)))
        return false;
    return !FRequest.Allows || FRequest.Allows(Path);
}

void TFolderPickerDialog::SelectionChanged() {
    const QString path = SelectedPath();
    FAllowed = Allowed(path);
    ApplyAcceptState();
    ShowStatus();
}

void TFolderPickerDialog::ApplyAcceptState() {
    if (!FAccept)
        return;
    FSettingAccept = true;
    FAccept->setEnabled(FToolkitEnabled && FAllowed);
    FSettingAccept = false;
}

void TFolderPickerDialog::ShowStatus() {
    if (!FStatus)
        return;
    FStatus->setText(FStatus->fontMetrics().elidedText(SelectedPath(), Qt::ElideMiddle, FStatus->width()));
}

void TFolderPickerDialog::accept() {
    // A typed path reaches here without a selection change having vetoed it; missing folders end
    // here too, before the toolkit would put up a message box of its own.
    const QString path = SelectedPath();
    if (!Allowed(path)) {
        SelectionChanged();
        return;
    }
    QFileDialog::accept();
}

bool TFolderPickerDialog::eventFilter(QObject* Watched, QEvent* Event) {
    // The toolkit enables its button by its own rules; a refusal of the request keeps it disabled.
    if (Watched == FAccept && Event->type() == QEvent::EnabledChange && !FSettingAccept) {
        FToolkitEnabled = FAccept->isEnabled();
        if (FToolkitEnabled && !FAllowed)
            ApplyAcceptState();
    }
    return QFileDialog::eventFilter(Watched, Event);
}

void TFolderPickerDialog::showEvent(QShowEvent* Event) {
    QFileDialog::showEvent(Event);
    if (FRequest.Centred)
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    ShowStatus();
}

void TFolderPickerDialog::resizeEvent(QResizeEvent* Event) {
    QFileDialog::resizeEvent(Event);
    ShowStatus();
}

QString PickFolder(const TFolderPickerRequest& Request) {
    TFolderPickerDialog dialog(QApplication::activeWindow(), Request);
    if (RunModal(dialog) != QDialog::Accepted)
        return {};
    return dialog.SelectedPath();
}

QStringList DrivePlaces() {
    QStringList places{QStringLiteral("/")};
    for (const TVolume& volume : Volumes::current())
        if (volume.HasMedium && !volume.Root.isEmpty() && !places.contains(volume.Root))
            places << volume.Root;
    return places;
}
