#pragma once
#include "foundation/widgets/FBaseDialog.h"

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTextEdit;
class QTreeView;
class TSoftwareUpdate;

// Offers a newer version of the program: a hint, the release notes and one grid row with the
// update's name, version and download size. Install answers 1, Cancel 2.
//
// Everything shown comes from the update server and is shown as data: names and versions as plain
// grid texts, notes that are RTF ("{\rtf1…") converted by the program's own RTF reader (pictures,
// objects and fields dropped), any other notes as plain text. Nothing is loaded or opened from them.
class TFormSoftwareUpdateDlg : public TFormBaseDlg {
    Q_OBJECT
public:
    explicit TFormSoftwareUpdateDlg(QWidget* Parent = nullptr);

    // Fills notes and grid in the language of the language table. The update must outlive the dialog.
    void InitSoftwareUpdateData(const TSoftwareUpdate& SoftwareUpdateData);
    // The update of the grid's row (null before InitSoftwareUpdateData).
    [[nodiscard]] const TSoftwareUpdate* SoftwareUpdate() const;

    QLabel* LabelHint = nullptr;
    QTextEdit* VersionInfo = nullptr;
    QTreeView* GridSoftwareUpdate = nullptr;
    QPushButton* ButtonInstall = nullptr;
    QPushButton* ButtonCancel = nullptr;

    // Grid columns; the first holds the update object and is hidden.
    enum TColumn {
        GridSoftwareUpdateColumnPointer,
        cxGridSoftwareUpdateColumnName,
        cxGridSoftwareUpdateColumnVersion,
        cxGridSoftwareUpdateColumnSize,
        ColumnCount
    };

protected:
    bool KeyPreview(int Key) override;

private:
    QStandardItemModel* FRows = nullptr;
};
