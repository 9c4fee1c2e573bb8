/*
 * Translates the browser's properties into one folder-picker request and runs it. DomainRoot picks
 * the root folder for each domain; Execute fills the request, routes each selection through
 * OnSelectionChanged and keeps the returned path, which is empty on cancel.
 */
#include "ui/dialogs/UShellBrowser.h"
#include "foundation/widgets/UFolderPicker.h"
#include "platform/UPaths.h"
#include "platform/UShellFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

TShellBrowser::TShellBrowser(QObject* Owner) : QObject(Owner) {
    setObjectName(QStringLiteral("ShellBrowser"));
}

QString TShellBrowser::DomainRoot(TShellDomain Domain) {
    switch (Domain) {
    case sdDrives:
        return QStringLiteral("/");
    case sdMyDocuments:
        return Paths::excludeTrailingDelimiter(SpecialFolders::documents());
    default:
        break;
    }
    // Every other domain falls through to here: the desktop folder if it exists as a directory,
    // otherwise the home folder.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return QFileInfo(desktop).isDir() ? Paths::excludeTrailingDelimiter(desktop) : QDir::homePath();
}

bool TShellBrowser::Execute() {
    TFolderPickerRequest request;
    request.ObjectName = QStringLiteral("ShellBrowser");
    request.Title = WindowTitle.isEmpty() ? LabelTitle : WindowTitle;
    request.StartFolder = StartDirectory;
    request.Root = DomainRoot(Domain);
    request.RestrictToRoot = Domain == sdMyDocuments;
    if (Domain == sdDrives)
        request.Places = DrivePlaces();
    else if (Domain == sdMyDocuments)
        request.Places = {request.Root};
    request.StatusText = Options.testFlag(TBrowseOptions::IncludeStatusText);
    request.Centred = Centred;
    // Enable starts true, so without a handler every selected path may be chosen.
    request.Allows = [this](const QString& Path) {
        bool enable = true;
        if (OnSelectionChanged)
            OnSelectionChanged(this, Path, enable);
        return enable;
    };
    FFolderPath = PickFolder(request);
    // An empty result counts as a cancel.
    return !FFolderPath.isEmpty();
}
