#pragma once
#include "foundation/widgets/FBaseDialog.h"

class QPushButton;
class QTreeView;
class TDriveRowsModel;
class TPictureBox;
class TRemovableDrive;
class TRemovableDrives;

// Lets the user choose the SD card when more than one could be meant: the cards of the drive list
// with icon, name, total size and free space. While it is shown it follows every refresh of the
// list, so inserted cards appear and removed ones disappear.
//
// SelectedDrive is one of the list's own objects. A refresh frees them all, so it is valid only
// until the next refresh: the caller uses it, or takes a Clone, at once.
class TFormSelectRemovableDriveDlg : public TFormBaseDlg {
    Q_OBJECT
public:
    explicit TFormSelectRemovableDriveDlg(QWidget* Parent = nullptr);
    ~TFormSelectRemovableDriveDlg() override;

    // The list to choose from; not owned, it outlives the dialog.
    void SetSelectableDrives(TRemovableDrives* Value) { FSelectableDrives = Value; }
    // Only prepared cards (those holding "Version.DLL").
    void SetShowVersionDLLOnly(bool Value) { FShowVersionDLLOnly = Value; }
    // The drive of the focused row when OK was pressed; nullptr after Cancel or the close box.
    [[nodiscard]] TRemovableDrive* SelectedDrive() const { return FSelectedDrive; }

    // Rebuilds the rows from the list (the list calls it after each refresh while the dialog is
    // shown). The focus stays on the drive the user had focused while it is still listed, else it
    // goes to the first row.
    void PopulateRemovableDrives();

    QLabel* cxLabelInfoText = nullptr;
    QTreeView* GridSelectRemovableDrive = nullptr;
    TPictureBox* ImageLine = nullptr;
    QPushButton* cxButtonOk = nullptr;
    QPushButton* cxButtonCancel = nullptr;

protected:
    void FormShow() override;
    void FormClose() override;
    bool KeyPreview(int Key) override;

private:
    void cxButtonOkClick();
    void clearRows();
    void unregister();

    TRemovableDrives* FSelectableDrives = nullptr;
    bool FShowVersionDLLOnly = false;
    TRemovableDrive* FSelectedDrive = nullptr;
    TDriveRowsModel* FRows = nullptr;
    bool FRegistered = false;
};
