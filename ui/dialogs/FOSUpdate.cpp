#include "ui/dialogs/FOSUpdate.h"
#include "foundation/ULanguage.h"
#include "foundation/widgets/UPictureBox.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "foundation/widgets/UWidgetRoutines.h"

#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

TFormOSUpdate::TFormOSUpdate(QWidget* Owner) : TFormTextDlg(Owner) {
    setObjectName(QStringLiteral("FormOSUpdate"));
    PanelHeading->show();
    ImageLine = CreateImageLine(PanelClient);
    ClientLayout->addWidget(ImageLine);
    cxButtonOK = CreatePanelButton(PanelStatus, "cxButtonOK", 107);
    connect(cxButtonOK, &QPushButton::clicked, this, [this] { done(1); });

    TranslateComponent(this);
    FormCreate();
    cxButtonOK->hide();
    ShowText("String_OS_Update_Description");
    // The end of the text is what the user has to read while waiting.
    RichEditText->moveCursor(QTextCursor::End);
    RichEditText->ensureCursorVisible();
    FValues.OSUpdateSuccessful = false;
    AlignPanelButtonsRight(PanelStatus);
}

void TFormOSUpdate::SetCloseEnabled(bool Value) {
    FCloseEnabled = Value;
    cxButtonOK->setVisible(Value);
    AlignPanelButtonsRight(PanelStatus);
}

void TFormOSUpdate::SetSuccessText() {
    ShowText("String_OS_Update_Success_Text");
}

void TFormOSUpdate::SetFailureText() {
    ShowText("String_OS_Update_Failure_Text");
}

void TFormOSUpdate::ShowText(const char* Key) {
    SetRTFText(LanguageText(Key));
    RichEditText->viewport()->update();
}

void TFormOSUpdate::show() {
    TFormTextDlg::show();
}

void TFormOSUpdate::hide() {
    TFormTextDlg::hide();
}

void TFormOSUpdate::done(int result) {
    const QPointer<TFormOSUpdate> self(this);
    TFormTextDlg::done(result);
    // The handler may release the window; it runs once, whichever way the window was closed.
    if (self && !FFinished) {
        FFinished = true;
        if (FOnFinished)
            FOnFinished();
    }
}

void TFormOSUpdate::reject() {
    // The close box: closing before the outcome is known would end the presenter's wait early.
    if (FCloseEnabled)
        cxButtonOK->click();
}

bool TFormOSUpdate::KeyPreview(int Key) {
    Q_UNUSED(Key);
    if (FCloseEnabled)
        cxButtonOK->click();
    return true;
}

IOSUpdateWindow* CreateOSUpdateWindow(QWidget* Owner) {
    return new TFormOSUpdate(Owner);
}
