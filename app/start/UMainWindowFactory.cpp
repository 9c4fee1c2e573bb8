/*
 * Owns the one main window. Create replaces any earlier window and queues showing it; Hide records
 * that the presenter hid the window, so the queued show is skipped.
 */
#include "app/start/UMainWindowFactory.h"

#include <QMetaObject>
#include <QPointer>

TMainWindowFactory::TMainWindowFactory(TMakeOptions MakeOptions) : FMakeOptions(std::move(MakeOptions)) {}

TMainWindowFactory::~TMainWindowFactory() {
    DestroyWindow();
}

bool TMainWindowFactory::IsHidden() const {
    return FWindow && FWindow->isHidden();
}

TMainViewFaces TMainWindowFactory::Create() {
    FWindow = std::make_unique<TFormMain>(FMakeOptions ? FMakeOptions() : TFormMainOptions{});
    FHiddenByPresenter = false;
    // Shown when the loop runs, after the presenter has handed itself over.
    QPointer<TFormMain> window(FWindow.get());
    // The queued call runs once the event loop starts. The QPointer skips it if the window was
    // destroyed first.
    QMetaObject::invokeMethod(
        FWindow.get(),
        [this, window] {
            if (window && !FHiddenByPresenter)
                window->Show(nullptr);
        },
        Qt::QueuedConnection);
    TFormMain* form = FWindow.get();
    // Every face is the same form.
    return {form, form, form, form, form, form};
}

void TMainWindowFactory::Hide() {
    FHiddenByPresenter = true;
    if (FWindow)
        FWindow->hide();
}

void TMainWindowFactory::DestroyWindow() {
    FWindow.reset();
}
