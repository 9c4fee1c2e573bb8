#pragma once
#include "ui/dialogs/FBaseTextDlg.h"
#include "ui/dialogs/UOSUpdateWindow.h"

class QPushButton;
class TPictureBox;

// The window shown while the device installs new firmware. The text tells the user to wait; OK
// stays hidden until the presenter knows the outcome, and until then neither Enter, Escape nor the
// close box ends the window (the presenter is still waiting for the device to come back).
class TFormOSUpdate : public TFormTextDlg, public IOSUpdateWindow {
    Q_OBJECT
public:
    explicit TFormOSUpdate(QWidget* Owner = nullptr);

    QPushButton* cxButtonOK = nullptr;
    TPictureBox* ImageLine = nullptr;

    TOSUpdateValues& Values() override { return FValues; }
    [[nodiscard]] bool CloseEnabled() const override { return FCloseEnabled; }
    void SetCloseEnabled(bool Value) override;
    void SetOnFinished(std::function<void()> Handler) override { FOnFinished = std::move(Handler); }
    void SetSuccessText() override;
    void SetFailureText() override;
    void show() override;
    void hide() override;
    QWidget* Window() override { return this; }

    void done(int result) override;
    void reject() override;

protected:
    bool KeyPreview(int Key) override;

private:
    void ShowText(const char* Key);

    TOSUpdateValues FValues;
    bool FCloseEnabled = false;
    bool FFinished = false;
    std::function<void()> FOnFinished;
};
