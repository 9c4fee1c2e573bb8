#pragma once
#include "device/base/ULocations.h"

#include <QString>
#include <functional>

class QWidget;

// What the main presenter keeps with the window it shows while the device installs new firmware.
struct TOSUpdateValues {
    QString UUID;       // the device's UUID text when the update began
    QString Identifier; // the firmware or software item
    QString InstallationPath;
    bool ContainsSoftware = false; // the firmware came inside a device software item
    bool OSUpdateSuccessful = false;
    TMediumTypeLocation MediumTypeLocation = mtlPDA;
};

// The firmware-update window as the presenter drives it: shown without modality, given its outcome
// text, and closable by the user only once CloseEnabled is set; closing fires OnFinished once.
class IOSUpdateWindow {
public:
    virtual ~IOSUpdateWindow() = default;
    [[nodiscard]] virtual TOSUpdateValues& Values() = 0;
    [[nodiscard]] virtual bool CloseEnabled() const = 0;
    // Shows or hides the window's OK button; only with it may the window be closed.
    virtual void SetCloseEnabled(bool Value) = 0;
    virtual void SetOnFinished(std::function<void()> Handler) = 0;
    virtual void SetSuccessText() = 0;
    virtual void SetFailureText() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    // The window itself: for a guarded reference and for releasing it after the current event.
    [[nodiscard]] virtual QWidget* Window() = 0;
};

// Makes the window with Owner as parent (the owner's destruction frees it).
using TOSUpdateWindowFactory = std::function<IOSUpdateWindow*(QWidget* Owner)>;
// The program's window (TFormOSUpdate).
[[nodiscard]] IOSUpdateWindow* CreateOSUpdateWindow(QWidget* Owner);
