/*
 * Shows dialogs modally through one replaceable runner, or exec() when none is set, with the
 * runner, the main window and the refusal flag held in function-local statics. RunModal sets a
 * property on the dialog for the length of the run, and IsRunningModal reads it.
 */
#include "foundation/widgets/UModalRunner.h"

#include <QDialog>
#include <QPointer>
#include <QWindow>

namespace {
// Only the user-interface thread shows dialogs, so the runner needs no lock.
TModalRunner& currentRunner() {
    static TModalRunner runner;
    return runner;
}

QPointer<QWidget>& mainWindow() {
    static QPointer<QWidget> window;
    return window;
}

const char* const ModalRunProperty = "trekoraModalRun";

bool& modalRunsRefused() {
    static bool refused = false;
    return refused;
}

void keepAboveMainWindow(QDialog& Dialog) {
    QWidget* main = mainWindow();
    if (main == nullptr || Dialog.parentWidget() != nullptr || &Dialog == main)
        return;
    // winId() creates the native windows, so windowHandle() is non-null for both and the transient
    // parent can be set.
    Dialog.winId(); // the dialog's platform window, so it can be given its transient parent
    main->winId();
    if (QWindow* window = Dialog.windowHandle())
        window->setTransientParent(main->windowHandle());
}
} // namespace

void SetMainWindowForDialogs(QWidget* Window) {
    mainWindow() = Window;
}

void RefuseModalRuns(bool Refuse) {
    modalRunsRefused() = Refuse;
}

bool AreModalRunsRefused() {
    return modalRunsRefused();
}

int RunModal(QDialog& Dialog) {
    if (modalRunsRefused())
        return QDialog::Rejected;
    const QPointer<QDialog> guard(&Dialog);
    Dialog.setProperty(ModalRunProperty, true);
    keepAboveMainWindow(Dialog);
    const TModalRunner runner = currentRunner();
    const int result = runner ? runner(Dialog) : Dialog.exec();
    // The dialog may be destroyed during the run; the guard keeps the property from being cleared
    // on a dead object.
    if (guard)
        Dialog.setProperty(ModalRunProperty, QVariant());
    return result;
}

bool IsRunningModal(const QDialog& Dialog) {
    return Dialog.property(ModalRunProperty).toBool();
}

TModalRunner SetModalRunner(TModalRunner Runner) {
    TModalRunner previous = std::move(currentRunner());
    currentRunner() = std::move(Runner);
    return previous;
}
