#pragma once
#include "foundation/widgets/FBaseDialog.h"

#include <QPointer>

class QPushButton;
class TPictureBox;
class TSoftwareItem;

// A frame the frame dialog can host: it gives the dialog its caption and size, says whether Cancel
// shows, is filled with the installed software item and decides whether OK may close the dialog.
class IDialogFrame {
public:
    virtual ~IDialogFrame() = default;
    [[nodiscard]] virtual bool CloseDialog() = 0;
    [[nodiscard]] virtual QString GetCaption() = 0;
    [[nodiscard]] virtual bool IsCancelButtonVisible() = 0;
    // InstalledSoftware may be nullptr.
    virtual void InitFrame(TSoftwareItem* InstalledSoftware) = 0;
    [[nodiscard]] virtual int GetWidth() = 0;
    [[nodiscard]] virtual int GetHeight() = 0;
    // For a frame that reacts to cancelling; the dialog does not call it.
    virtual void CancelDialog() = 0;
    [[nodiscard]] virtual QWidget* GetFrameHandle() = 0;
};

// A modal host for one IDialogFrame between a heading and OK / Cancel. The frame is lent: the
// dialog takes it off itself before it goes, so the frame's owner still frees it.
// Keys: Enter clicks Cancel when Cancel has the focus and OK otherwise; Escape and the close box
// end the dialog with 2 (Cancel) even while Cancel is hidden or disabled.
class TFormFrameDialog : public TFormBaseDlg {
    Q_OBJECT
public:
    TFormFrameDialog(QWidget* Owner, IDialogFrame* Frame, bool CancelButtonActive, TSoftwareItem* InstalledSoftware);
    ~TFormFrameDialog() override;

    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;
    TPictureBox* ImageLine = nullptr;

protected:
    bool KeyPreview(int Key) override;
    // The frame's width reaches the button panel only once the dialog is laid out.
    void resizeEvent(QResizeEvent* event) override;

private:
    IDialogFrame* FFrame;
    QPointer<QWidget> FFrameControl;
    TSoftwareItem* FInstalledSoftware;
};
