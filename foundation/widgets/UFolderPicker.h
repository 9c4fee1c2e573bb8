#pragma once
#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class QPushButton;

// What the program's one folder picker shows and lets through. Both the plain folder routine
// (BrowseForFolder) and the configurable shell browser of the dialogs are made of it.
struct TFolderPickerRequest {
    // The dialog's objectName, by which the modal runner's scripts find it.
    QString ObjectName;
    QString Title;
    // Where the picker opens when it is a folder the picker allows; otherwise it opens at Root.
    QString StartFolder;
    // Where the picker opens without a start folder; with RestrictToRoot nothing outside it (after
    // links are resolved) can be chosen.
    QString Root;
    bool RestrictToRoot = false;
    // The folders of the side list; empty keeps the toolkit's own list.
    QStringList Places;
    // A line under the folders shows the selected path, shortened with an ellipsis to fit.
    bool StatusText = false;
    // A button makes new folders.
    bool NewFolder = false;
    // Centred on the screen rather than on the active window.
    bool Centred = true;
    // Asked for every path that becomes selected and again when the choice is confirmed; false keeps
    // the accept button disabled. Null lets every existing folder through.
    std::function<bool(const QString& Path)> Allows;
};

// The picker itself: a folder-only file dialog drawn by the toolkit (never the desktop's own, whose
// buttons the program could not reach). Its accept button is enabled only while the toolkit would
// enable it and the selected path is an existing folder the request allows; confirming checks once
// more, so a typed path cannot pass a refusal. It shows no message boxes of its own and has no
// context menu (no renaming or deleting from inside a picker).
class TFolderPickerDialog : public QFileDialog {
    Q_OBJECT
public:
    TFolderPickerDialog(QWidget* Parent, const TFolderPickerRequest& Request);

    // The folder that confirming now would choose, without a trailing "/" (empty: none).
    [[nodiscard]] QString SelectedPath() const;
    // Whether confirming now would be let through.
    [[nodiscard]] bool SelectionAllowed() const;
    [[nodiscard]] QPushButton* AcceptButton() const { return FAccept; }
    // The status line (null unless asked for).
    [[nodiscard]] QLabel* StatusLabel() const { return FStatus; }

    void accept() override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void SelectionChanged();
    void ApplyAcceptState();
    void ShowStatus();
    [[nodiscard]] bool Allowed(const QString& Path) const;

    TFolderPickerRequest FRequest;
    QString FCanonicalRoot;
    QPushButton* FAccept = nullptr;
    QLabel* FStatus = nullptr;
    // The accept button as the toolkit wants it, and as the request allows the selection.
    bool FToolkitEnabled = true;
    bool FAllowed = false;
    bool FSettingAccept = false;
};

// The side list of a picker rooted at the computer: the file-system root, then every mounted volume.
[[nodiscard]] QStringList DrivePlaces();

// Shows the picker through RunModal: the chosen folder without a trailing "/", or empty when the
// user cancels.
[[nodiscard]] QString PickFolder(const TFolderPickerRequest& Request);
