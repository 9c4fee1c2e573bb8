/*
 * Shows dialogs modally through a replaceable runner, or through exec when none is set, and marks
 * each dialog with a property while it runs. SetModalRunner returns the previous runner so that a
 * caller can restore it.
 */
#include "foundation/UModalRunner.h"

#include <QDialog>
#include <QPointer>

namespace {
// Only the user-interface thread shows dialogs, so the runner needs no lock.
TModalRunner& currentRunner() {
    static TModalRunner runner;
    return runner;
}

const char* const ModalRunProperty = "trekoraModalRun";
} // namespace

int RunModal(QDialog& Dialog) {
    const QPointer<QDialog> guard(&Dialog);
    Dialog.setProperty(ModalRunProperty, true);
    const TModalRunner runner = currentRunner();
    const int result = runner ? runner(Dialog) : Dialog.exec();
    // The dialog may be deleted during the run; the QPointer is then null and the property is left
    // alone.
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
