#pragma once
#include "ui/faces/UViewInterfaces.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class TPictureBox;

// The proxy page. It has no apply button: each change the user makes is reported at once. Values
// set from code (populating, updating, the inherit copies) never report; the controls report user
// changes only, and the enabling follows every change either way.
class TFrameNetworkSettings : public QWidget, public IViewNetworkSettings, public IView {
    Q_OBJECT
public:
    explicit TFrameNetworkSettings(QWidget* Parent = nullptr);

    // Translates the page, sets the enabling and clears the flags; reports nothing.
    void InitFrame();

    // IView
    QWidget* GetClientArea() override { return nullptr; }
    void Show(QWidget* Parent) override;
    // IViewNetworkSettings
    void SetPresenter(IPresenterNetworkSettings* Presenter) override { FPresenter = Presenter; }
    void PopulateSettings(const TDONetworkSettings* DOSettings) override;
    void UpdateSettings(const TDONetworkSettings* DOSettings) override;
    void GetSettings(TDONetworkSettings& DOSettings) override;

    // True while any of the ten change flags is set.
    [[nodiscard]] bool AnyFlagSet() const;

    QLabel* LabelProxySettings = nullptr;
    QCheckBox* CheckBoxUseProxy = nullptr;
    QLabel* LabelHttpProxyServer = nullptr;
    QLineEdit* EditHttpProxyServer = nullptr;
    QLabel* LabelHttpProxyPort = nullptr;
    QSpinBox* SpinEditHttpProxyPort = nullptr;
    QLabel* LabelHttpProxyUsername = nullptr;
    QLineEdit* EditHttpProxyUsername = nullptr;
    QLabel* LabelHttpProxyPassword = nullptr;
    QLineEdit* EditHttpProxyPasswort = nullptr;
    QCheckBox* CheckBoxInheritSettings = nullptr;
    QLabel* LabelSSLProxyServer = nullptr;
    QLineEdit* EditSSLProxyServer = nullptr;
    QLabel* LabelSSLProxyPort = nullptr;
    QSpinBox* SpinEditSSLProxyPort = nullptr;
    QLabel* LabelSSLProxyUsername = nullptr;
    QLineEdit* EditSSLProxyUsername = nullptr;
    QLabel* LabelSSLProxyPassword = nullptr;
    QLineEdit* EditSSLProxyPasswort = nullptr;
    TPictureBox* ImageSeparator = nullptr;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    enum TFlag {
        UseProxyServer,
        InheritProxySettings,
        HTTPProxyServer,
        HTTPProxyPort,
        HTTPProxyUserName,
        HTTPProxyPassword,
        SSLProxyServer,
        SSLProxyPort,
        SSLProxyUserName,
        SSLProxyPassword,
        FlagCount
    };
    // Sets the value's flag and reports the page's values to the presenter.
    void Changed(TFlag Flag);
    void ApplyEnabling();
    void CopyHttpToSsl();
    void ClearFlags();

    IPresenterNetworkSettings* FPresenter = nullptr;
    bool FFlags[FlagCount] = {};
};
