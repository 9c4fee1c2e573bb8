#pragma once
#include <QFlags>
#include <QObject>
#include <QString>
#include <functional>

// Where the folder picker is rooted. The program's pickers know three places: the desktop (the
// whole file system reachable, starting at the desktop folder), the user's documents (nothing
// outside them can be chosen) and the computer ("/", the mounted volumes in the side list). Every
// other domain acts as sdDesktop.
enum TShellDomain {
    sdDesktop,
    sdPrograms,
    sdControlPanel,
    sdPrinters,
    sdMyDocuments,
    sdFavorites,
    sdStartup,
    sdRecent,
    sdSendTo,
    sdRecycleBin,
    sdStartMenu,
    sdDrives,
    sdNetwork,
    sdNetHood,
    sdFonts
};

// Only IncludeStatusText changes the picker (the path of the selection shown under the folders); no
// caller sets the others, and the picker lists file-system folders only in any case.
enum class TBrowseOptions {
    FileSystemDirsOnly = 0x1,
    DontGoBelowDomain = 0x2,
    IncludeStatusText = 0x4,
    ReturnSFAncestors = 0x8,
    BrowseComputers = 0x1000,
    BrowsePrinters = 0x2000,
    BrowseFiles = 0x4000,
};
using TBrowseOptionSet = QFlags<TBrowseOptions>;
Q_DECLARE_OPERATORS_FOR_FLAGS(TBrowseOptionSet)

class TShellBrowser;
// Asked for every path that becomes selected; Enable (true on entry) decides whether it may be chosen.
using TBrowseSelectionChanged = std::function<void(TShellBrowser* Sender, const QString& Path, bool& Enable)>;

// A folder picker configured by properties and run with Execute (the program's one picker, shown
// through RunModal with the objectName "ShellBrowser"). There is no label above the folders: the
// label title becomes the window title unless a window title is set.
class TShellBrowser : public QObject {
    Q_OBJECT
public:
    explicit TShellBrowser(QObject* Owner = nullptr);

    QString LabelTitle;
    QString WindowTitle;
    // Selected first when it is a folder the domain allows.
    QString StartDirectory;
    TShellDomain Domain = sdDesktop;
    bool Centred = true;
    TBrowseOptionSet Options = TBrowseOptions::FileSystemDirsOnly;
    TBrowseSelectionChanged OnSelectionChanged;

    // Runs the picker: true with FolderPath set when the user chose a folder, false with FolderPath
    // empty when they cancelled.
    bool Execute();

    // The chosen folder without a trailing "/".
    [[nodiscard]] QString FolderPath() const { return FFolderPath; }
    // The picker shows the toolkit's own icons; there is no image list to index.
    [[nodiscard]] int ImageIndex() const { return -1; }

    // The folder the picker is rooted at for a domain, without a trailing "/" ("/" for the computer).
    [[nodiscard]] static QString DomainRoot(TShellDomain Domain);

private:
    QString FFolderPath;
};
