#pragma once
#include "foundation/UInternetSettings.h"
#include "ui/faces/UViewInterfaces.h"

#include <QWidget>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TPictureBox;

// The shop account address for a link: ShopBaseURL + Path, and only when that is a valid address
// the query "lang=1|0&referrer=trekora" ("1" for German). Empty when the address is not valid.
[[nodiscard]] QString ShopLinkAddress(const QString& BaseURL, const QString& Path, const QString& LanguageID);

// The shop account page: login (e-mail) and password, save-login-data and auto-login, an apply
// button, and three links to the shop's account pages. Validation errors show as an icon inside
// the edit with the message as its tool tip.
class TFrameShopSettings : public QWidget, public IViewShopSettings, public IView {
    Q_OBJECT
public:
    // LinkOpener opens the shop links (not set: the desktop's handler).
    explicit TFrameShopSettings(QWidget* Parent = nullptr, TURLOpener LinkOpener = {});

    void InitFrame();
    // The shop's base address the links are built on.
    void SetShopBaseURL(const QString& Value) { FShopBaseURL = Value; }

    // IView
    QWidget* GetClientArea() override { return nullptr; }
    void Show(QWidget* Parent) override;
    // IViewShopSettings
    void SetPresenter(IPresenterShopSettings* Presenter) override { FPresenter = Presenter; }
    void PopulateSettings(const TDOShopSettings* DOSettings) override;
    void GetSettings(TDOShopSettings& DOSettings) override;
    void AllowApplyChanges(bool Allow) override;

    // The validation error an edit shows now (empty: none).
    [[nodiscard]] QString EmailError() const;
    [[nodiscard]] QString PasswordError() const;
    [[nodiscard]] bool AnyFlagSet() const {
        return FLoginChanged || FPasswordChanged || FSaveLoginDataStatusChanged || FAutoLoginStatusChanged;
    }
    // Opens a link (one of the three link labels); when nothing opens its address, the user is told
    // so and shown the address.
    void OpenLink(QLabel* Link);

    QLabel* LabelAccountData = nullptr;
    QLabel* LabelEmail = nullptr;
    QLineEdit* EditEmail = nullptr;
    QLabel* LabelPassword = nullptr;
    QLineEdit* EditPassword = nullptr;
    QCheckBox* CheckBoxAutoLogin = nullptr;
    QCheckBox* CheckBoxSaveLoginData = nullptr;
    QPushButton* ButtonApply = nullptr;
    QWidget* PanelShopLinks = nullptr;
    QLabel* HyperLinkEditCreateAccount = nullptr;
    QLabel* HyperLinkEditForgotPassword = nullptr;
    QLabel* HyperLinkEditMyAccount = nullptr;
    TPictureBox* ImageSeparator = nullptr;

protected:
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ValidatePage();
    void ValidateEmail();
    void ValidatePassword();
    // Every field as the page's validation wants it.
    [[nodiscard]] bool FieldsValid() const;
    void ApplyButtonRule();
    void ApplyAutoLogin();
    void Report();
    void ClearFlags();

    IPresenterShopSettings* FPresenter = nullptr;
    QString FShopBaseURL;
    TURLOpener FLinkOpener;
    QAction* FEmailError = nullptr;
    QAction* FPasswordError = nullptr;
    bool FLoginChanged = false;
    bool FPasswordChanged = false;
    bool FSaveLoginDataStatusChanged = false;
    bool FAutoLoginStatusChanged = false;
};
