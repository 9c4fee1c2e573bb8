#pragma once
#include "ui/faces/UViewInterfaces.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TPictureBox;

// The general settings page: the navigation-software hint, the internet download folder and the
// PC folders searched for item packages. Values reach the presenter through the apply buttons and
// the check box; the page keeps one change flag per value for what the user did since.
class TFrameSettings : public QWidget, public IViewSettings, public IView {
    Q_OBJECT
public:
    explicit TFrameSettings(QWidget* Parent = nullptr);

    // Translates the page, clears the flags and sets the buttons.
    void InitFrame();

    // IView
    QWidget* GetClientArea() override { return nullptr; }
    void Show(QWidget* Parent) override;
    // IViewSettings
    void SetPresenter(IPresenterSettings* Presenter) override { FPresenter = Presenter; }
    void PopulateSettings(const TDOSettings* DOSettings) override;
    void UpdateSettings(const TDOSettings* DOSettings) override;
    void GetSettings(TDOSettings& DOSettings) override;
    void ShowWarningDownloadDir(const QString& Warning) override;

    [[nodiscard]] bool AutomaticUpdateChanged() const { return FAutomaticUpdateChanged; }
    [[nodiscard]] bool HintOnUpdatesMNChanged() const { return FHintOnUpdatesMNChanged; }
    [[nodiscard]] bool DownloadDirectoryChanged() const { return FDownloadDirectoryChanged; }
    [[nodiscard]] bool SearchPathsChanged() const { return FSearchPathsChanged; }

    QLabel* LabelStartBehavior = nullptr;
    QCheckBox* CheckBoxHintOnUpdatesMN = nullptr;
    QLabel* LabelDescriptionHintOnUpdatesMN = nullptr;
    QLabel* LabelDefaultDownloadDirectory = nullptr;
    QLabel* LabelDownloadDir = nullptr;
    QLineEdit* EditDownloadDir = nullptr;
    QLabel* LabelDownloadDirDoesNotExist = nullptr;
    QPushButton* ButtonSearchDownloadDir = nullptr;
    QPushButton* ButtonApplyDownloadDir = nullptr;
    QLabel* LabelSearchPaths = nullptr;
    QLabel* cxLabelSearchPaths = nullptr;
    QListWidget* ListBoxPaths = nullptr;
    QPushButton* ButtonAddSearchDir = nullptr;
    QPushButton* ButtonDeleteSearchDir = nullptr;
    QPushButton* ButtonApplySearchDirs = nullptr;
    TPictureBox* ImageSeparator1 = nullptr;
    TPictureBox* ImageSeparator2 = nullptr;
    TPictureBox* ImageSeparator3 = nullptr;

protected:
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CheckBoxHintOnUpdatesMNClick();
    void ButtonSearchDownloadDirClick();
    void ButtonApplyDownloadDirClick();
    void ButtonAddSearchDirClick();
    void ButtonDeleteSearchDirClick();
    void ButtonApplySearchDirsClick();
    void UpdateSearchPathButtons();
    void UpdateDownloadDirButton();
    void ClearFlags();
    // The warning as wide as the field above it and as high as its wrapped text.
    void FitWarningDownloadDir();
    [[nodiscard]] QStringList ListedPaths() const;
    // The page's values with each Changed taken from the page's flags.
    TDOSettings FlaggedSettings();

    IPresenterSettings* FPresenter = nullptr;
    bool FAutomaticUpdateChanged = false;
    bool FHintOnUpdatesMNChanged = false;
    bool FDownloadDirectoryChanged = false;
    bool FSearchPathsChanged = false;
};
