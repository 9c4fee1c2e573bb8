#pragma once
#include "foundation/UInternetSettings.h"

#include <QDialog>
#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;
class TPictureBox;

// The about box: program name and version, copyright, the catalogue's version when one is loaded,
// and a link to the licence file beside the program. Enter and Escape click OK; shown modally.
class TFormInfo : public QDialog {
    Q_OBJECT
public:
    // A text of the program's version information by kind (8 product name, 1 major.minor,
    // 0 full version, 5 copyright).
    using TVersionInfoProvider = std::function<QString(int Kind)>;

    // ProgramFolder is where the licence file lies (empty: the running program's folder); Opener
    // opens it (not set: the desktop's handler).
    explicit TFormInfo(QWidget* Parent = nullptr, TVersionInfoProvider VersionInfo = {}, QString ProgramFolder = {},
                       TURLOpener Opener = {});

    [[nodiscard]] QString CatalogVersion() const { return FCatalogVersion; }
    void SetCatalogVersion(const QString& Value);
    // Opens the licence file named by the language table, if it is a plain file name of the
    // program's folder; false when nothing was opened.
    bool OpenLicense();
    // What a press on the link does: opens the licence, or tells the user that nothing opened it
    // and names the file.
    void LicenseClicked();
    // The close box answers Cancel (2), as every dialog of the program does.
    void reject() override { done(2); }

    TPictureBox* ImageBackground = nullptr;
    QLabel* LabelApp = nullptr;
    QLabel* LabelVersion = nullptr;
    QLabel* LabelCopyright = nullptr;
    QLabel* LabelText = nullptr;
    QLabel* LabelVersionInfo = nullptr;
    QLabel* LabelCatalogVersion = nullptr;
    QLabel* LabelLicense = nullptr;
    TPictureBox* ImageArrow = nullptr;
    QFrame* PanelButtons = nullptr;
    QPushButton* ButtonOK = nullptr;
    TPictureBox* ImageLine = nullptr;
    QLabel* LabelKelo = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void PlaceArrow();
    // The licence file in the program's folder; nullopt when the language table names no plain file.
    [[nodiscard]] std::optional<QString> LicensePath() const;

    QString FCatalogVersion;
    QString FProgramFolder;
    TURLOpener FOpener;
};
