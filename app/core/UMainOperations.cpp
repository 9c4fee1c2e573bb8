/*
 * Counts the presenter's operations on the stack through scoped guards and holds one deferred
 * action. The action runs when the outermost guard unwinds, or at once when nothing runs.
 */
#include "app/core/UMainOperations.h"

#include "app/core/UMainPresenterLog.h"

#include <exception>
#include <utility>

TMainOperations::TScope::TScope(TMainOperations& Operations) : FOperations(Operations) {
    ++FOperations.FDepth;
}

TMainOperations::TScope::~TScope() {
    // Only the scope that brings the depth back to zero goes on: nested scopes at depth 2 drop to
    // 1 and return here, and the last one drops from 1 to 0 and runs the action.
    if (--FOperations.FDepth > 0 || !FOperations.FWhenIdle)
        return;
    // Taken first: the action may start operations of its own, which must find nothing waiting.
    const std::function<void()> action = std::exchange(FOperations.FWhenIdle, nullptr);
    // Failures are logged and swallowed, because an exception must not leave a destructor.
    try {
        action();
    } catch (const std::exception& e) {
        qCWarning(lcMainPresenter) << "the work waiting for the presenter's operations failed:" << e.what();
    } catch (...) {
        qCWarning(lcMainPresenter) << "the work waiting for the presenter's operations failed";
    }
}

void TMainOperations::WhenIdle(std::function<void()> Action) {
    // While running, a later call replaces an earlier waiting action, so only the last one runs.
    if (Running())
        FWhenIdle = std::move(Action);
    else
        Action();
}
