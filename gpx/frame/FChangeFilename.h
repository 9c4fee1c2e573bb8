#pragma once
#include "foundation/widgets/FBaseDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TPictureBox;

// Asks for another name when a file of the given name already exists in the target folder. The
// caller sets Path (the folder, with its trailing "/") and Filename, and after OK (1) uses
// Path + Filename; Cancel is 2. Save is enabled only for a valid name of no existing file.
class TFormChangeFilename : public TFormBaseDlg {
    Q_OBJECT
public:
    explicit TFormChangeFilename(QWidget* Parent = nullptr);

    [[nodiscard]] QString Path() const { return FPath; }
    void SetPath(const QString& Value) { FPath = Value; }
    [[nodiscard]] QString Filename() const { return FFileName; }
    void SetFilename(const QString& Value) { FFileName = Value; }

    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;
    QLineEdit* EditFilename = nullptr;
    QLabel* LabelFilename = nullptr;
    QLabel* LabelMessage = nullptr;
    QLabel* LabelError = nullptr;
    TPictureBox* ImageLine = nullptr;

protected:
    void FormShow() override;
    bool KeyPreview(int Key) override;

private:
    void EditFilenameChange();
    void CheckExists();
    void btnSaveClick();

    QString FPath;
    QString FFileName;
};

// The characters a file name must not hold, in the order of their character codes.
[[nodiscard]] const QString& InvalidFilenameCharacters();
// The place of the first character of Name that a file name must not hold (checked in the order of
// InvalidFilenameCharacters), -1 when there is none.
[[nodiscard]] int FindInvalidFilenameCharacter(const QString& Name);
// The trimmed name with ".gpx" appended unless it already ends with exactly ".gpx".
[[nodiscard]] QString GpxFilenameFromInput(const QString& Input);
