#pragma once
#include "ui/dialogs/FDialogFrameBox.h"

#include <QWidget>

class QLabel;

// The welcome page of the first start, shown in the frame dialog: a text, OK only.
class TFrameWelcome : public QWidget, public IDialogFrame {
    Q_OBJECT
public:
    explicit TFrameWelcome(QWidget* Owner = nullptr);

    bool CloseDialog() override { return true; }
    QString GetCaption() override;
    bool IsCancelButtonVisible() override { return false; }
    void InitFrame(TSoftwareItem* InstalledSoftware) override;
    int GetWidth() override { return width(); }
    int GetHeight() override { return height(); }
    void CancelDialog() override {}
    QWidget* GetFrameHandle() override { return this; }

    QLabel* LabelText = nullptr;
};
