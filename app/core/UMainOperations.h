#pragma once
#include <functional>

// The main presenter's operations that run now. An operation may show dialogs and run event loops,
// and inside them the window may agree to close; the presenter's exit frees what the operations on
// the stack still use, so it waits until the outermost one has returned (WhenIdle). User-interface
// thread only.
class TMainOperations {
public:
    // One operation, from its entry to its return; the last to end runs what waits for that.
    class TScope {
    public:
        explicit TScope(TMainOperations& Operations);
        ~TScope();
        TScope(const TScope&) = delete;
        TScope& operator=(const TScope&) = delete;

    private:
        TMainOperations& FOperations;
    };

    [[nodiscard]] bool Running() const { return FDepth > 0; }
    // Runs Action at once when no operation runs, else once the outermost one has ended.
    void WhenIdle(std::function<void()> Action);

private:
    int FDepth = 0;
    std::function<void()> FWhenIdle;
};
