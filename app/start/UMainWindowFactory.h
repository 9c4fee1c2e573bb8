#pragma once
#include "app/core/UMainPresenterSeams.h"
#include "ui/window/FMainView.h"

#include <functional>
#include <memory>

// Makes the program's main window for the presenter and keeps it. The window shows itself once the
// event loop runs (as the application's main window), unless the presenter hid it first. It holds
// the presenter, so the program destroys it after its event loop has returned (DestroyWindow).
class TMainWindowFactory : public IMainWindowFactory {
public:
    // The options each window is made with (the program's own by default).
    using TMakeOptions = std::function<TFormMainOptions()>;
    explicit TMainWindowFactory(TMakeOptions MakeOptions = {});
    ~TMainWindowFactory() override;

    [[nodiscard]] bool Exists() const override { return FWindow != nullptr; }
    [[nodiscard]] bool IsHidden() const override;
    TMainViewFaces Create() override;
    void Hide() override;
    [[nodiscard]] QWidget* Window() const override { return FWindow.get(); }

    [[nodiscard]] TFormMain* Form() const { return FWindow.get(); }
    // The window goes, and with it its reference to the presenter.
    void DestroyWindow();

private:
    TMakeOptions FMakeOptions;
    std::unique_ptr<TFormMain> FWindow;
    bool FHiddenByPresenter = false;
};
