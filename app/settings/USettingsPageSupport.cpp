/*
 * Holds the helpers the settings pages share: showing a page inside its parent, leaving a page
 * with deferred deletion, the download-folder warning and context-menu suppression. It also holds
 * the observer base that attaches presenters to the state subject and detaches them again,
 * forgetting the subject when it reports itself removed.
 */
#include "app/settings/USettingsPageSupport.h"
#include "foundation/ULanguage.h"
#include "foundation/widgets/UClientAreaFit.h"

#include <QFileInfo>
#include <QLineEdit>

void ShowSettingsPage(QWidget* Page, QWidget* Parent) {
    if (Parent == nullptr)
        throw EInvalidOperation("[TFrameSettings.Show] Parent win control is needed");
    // The page is re-parented only when its parent differs.
    if (Page->parentWidget() != Parent)
        Page->setParent(Parent);
    // The page fills the client area and follows it as the window is resized; its fields follow
    // the page's width.
    TClientAreaFit::Attach(Page, Parent);
    Page->show();
}

void LeaveSettingsPage(QPointer<QWidget> Page) {
    if (Page.isNull())
        return;
    Page->hide();
    Page->setParent(nullptr);
    // Because setParent(nullptr) runs first, destroying the old parent cannot delete the page
    // before deleteLater does.
    Page->deleteLater();
}

QString DownloadDirWarning(const QString& Folder) {
    const QString folder = Folder.trimmed();
    // A folder that is blank or only whitespace gives no warning.
    if (folder.isEmpty() || QFileInfo(folder).isDir())
        return QString();
    return LanguageText("String_DownloadDirDoesNotExist");
}

void SuppressContextMenu(QLineEdit* Edit) {
    Edit->setContextMenuPolicy(Qt::NoContextMenu);
}

TSettingsObserver::TSettingsObserver(IMessageSubject* StateSubject) : FStateSubject(StateSubject) {
    if (FStateSubject != nullptr)
        FStateSubject->AttachObserver(this);
}

TSettingsObserver::~TSettingsObserver() {
    if (FStateSubject != nullptr)
        FStateSubject->DetachObserver(this);
}

void TSettingsObserver::UpdateObserver() {
    if (FStateSubject == nullptr)
        return;
    QChar drive;
    (void)FStateSubject->GetLatestEvent(drive);
}

void TSettingsObserver::RemoveSubject(ISubject* Subject) {
    if (Subject != nullptr && Subject == static_cast<ISubject*>(FStateSubject))
        FStateSubject = nullptr;
}
