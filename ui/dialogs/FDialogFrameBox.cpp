#include "ui/dialogs/FDialogFrameBox.h"
#include "foundation/widgets/UPictureBox.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "foundation/widgets/UWidgetRoutines.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFormFrameDialog::TFormFrameDialog(QWidget* Owner, IDialogFrame* Frame, bool CancelButtonActive,
                                   TSoftwareItem* InstalledSoftware)
    : TFormBaseDlg(Owner), FFrame(Frame), FInstalledSoftware(InstalledSoftware) {
    setObjectName(QStringLiteral("FormFrameDialog"));
    PanelHeading->show();
    ButtonOK = CreatePanelButton(PanelStatus, "ButtonOK", 107);
    ButtonCancel = CreatePanelButton(PanelStatus, "ButtonCancel", 107);
    connect(ButtonOK, &QPushButton::clicked, this, [this] {
        if (!FFrame || FFrame->CloseDialog())
            done(1);
    });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(2); });
    auto* client = new QVBoxLayout(PanelClient);
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);

    // 1. The frame's control goes onto the form (2. the software item is kept above).
    if (FFrame)
        FFrameControl = FFrame->GetFrameHandle();
    if (FFrameControl) {
        FFrameControl->setParent(PanelClient);
        client->addWidget(FFrameControl, 1);
        FFrameControl->show();
    }
    // The line above the buttons spans the client's bottom edge.
    ImageLine = CreateImageLine(PanelClient);
    client->addWidget(ImageLine);
    // 3. The frame's size plus the heading and the button panel; 4. Cancel as the frame and the caller say.
    if (FFrame) {
        setFixedSize(FFrame->GetWidth(),
                     FFrame->GetHeight() + ImageLine->height() + PanelHeading->height() + PanelStatus->height());
        ButtonCancel->setVisible(FFrame->IsCancelButtonVisible());
    }
    ButtonCancel->setEnabled(CancelButtonActive);

    TranslateComponent(this);
    if (FFrame) {
        FFrame->InitFrame(FInstalledSoftware);
        SetHeadline(FFrame->GetCaption());
    }
    FormCreate();
    AlignPanelButtonsRight(PanelStatus);
}

TFormFrameDialog::~TFormFrameDialog() {
    // A child widget would go with the dialog; the frame belongs to whoever made it.
    if (FFrameControl) {
        FFrameControl->hide();
        FFrameControl->setParent(nullptr);
    }
}

bool TFormFrameDialog::KeyPreview(int Key) {
    if (Key == Qt::Key_Escape)
        // Escape means Cancel even where the button is hidden or disabled and its click would do nothing.
        done(2);
    else if (focusWidget() == ButtonCancel)
        ButtonCancel->click();
    else
        ButtonOK->click();
    return true;
}

void TFormFrameDialog::resizeEvent(QResizeEvent* event) {
    TFormBaseDlg::resizeEvent(event);
    AlignPanelButtonsRight(PanelStatus);
}
