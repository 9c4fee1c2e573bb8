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
// The dialog keeps the card chosen with OK by its identity, never by the list's object: a refresh
// frees every drive object, also after OK while the dialog's loop has not yet returned.
// SelectedDrive looks the card up in the list when asked; the object it answers is valid until the
// next refresh, so the caller uses it, or takes a Clone, at once.
class TFormSelectRemovableDriveDlg : public TFormBaseDlg {
    Q_OBJECT
public:
    explicit TFormSelectRemovableDriveDlg(QWidget* Parent = nullptr);
    ~TFormSelectRemovableDriveDlg() override;

    // The list to choose from; not owned, it outlives the dialog.
    void SetSelectableDrives(TRemovableDrives* Value) { FSelectableDrives = Value; }
    // Only prepared cards (those holding "Version.DLL").
    void SetShowVersionDLLOnly(bool Value) { FShowVersionDLLOnly = Value; }
    // The list's object of the card focused when OK was pressed; nullptr after Cancel or the close
    // box, and once that card has left the list.
    [[nodiscard]] TRemovableDrive* SelectedDrive() const;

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
    // The identity of the card chosen with OK; empty without one.
    QString FSelectedIdentity;
    TDriveRowsModel* FRows = nullptr;
    bool FRegistered = false;
};
