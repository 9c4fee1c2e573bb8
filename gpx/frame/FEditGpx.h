#pragma once
#include "foundation/widgets/FBaseDialog.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TPictureBox;

// Edits the name and description of a GPX file, track or route. The caller sets Title, Name and
// Description, shows it and, after OK (1), reads the trimmed Name and Description back; Cancel is 2.
// Enter in the description memo makes a new line instead of saving.
class TFormEditGpx : public TFormBaseDlg {
    Q_OBJECT
public:
    explicit TFormEditGpx(QWidget* Parent = nullptr);

    [[nodiscard]] QString Name() const { return FName; }
    void SetName(const QString& Value) { FName = Value; }
    [[nodiscard]] QString Description() const { return FDescription; }
    void SetDescription(const QString& Value) { FDescription = Value; }
    [[nodiscard]] QString Title() const;
    void SetTitle(const QString& Value);

    QPushButton* ButtonSave = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QLabel* LabelName = nullptr;
    QLabel* LabelDescription = nullptr;
    QLineEdit* EditName = nullptr;
    QPlainTextEdit* MemoDescription = nullptr;
    TPictureBox* ImageLine = nullptr;

protected:
    void FormShow() override;
    bool KeyPreview(int Key) override;

private:
    void ButtonSaveClick();

    QString FName;
    QString FDescription;
};
