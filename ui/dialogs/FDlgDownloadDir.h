#pragma once
#include "ui/dialogs/FBaseTextDlg.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TPictureBox;

// Asks for the internet download folder when the configured one is missing: the body explains, the
// edit holds the folder, Search opens the folder picker, and a red hint shows while the edit names
// no existing folder. OK answers 1, Cancel 2.
//
// The buttons are evaluated on showing and around the picker, not while typing; so OK looks once
// more when clicked and keeps the dialog open (hint shown, OK disabled) unless the text names an
// existing absolute folder.
class TFormDownloadDir : public TFormTextDlg {
    Q_OBJECT
public:
    explicit TFormDownloadDir(QWidget* Parent = nullptr);

    [[nodiscard]] QString SearchDir() const;
    void SetSearchDir(const QString& Value);

    QLabel* LabelDir = nullptr;
    QLineEdit* EditDir = nullptr;
    QPushButton* ButtonSearch = nullptr;
    QLabel* LabelDirDoesNotExist = nullptr;
    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonCancel = nullptr;
    TPictureBox* ImageLine = nullptr;

protected:
    void FormShow() override;
    bool KeyPreview(int Key) override;

private:
    void UpdateButtons();
    void ButtonSearchClick();
    void ButtonOkClick();

    // While the folder picker is open every button is disabled.
    bool FBrowsing = false;
};
