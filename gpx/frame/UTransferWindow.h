#pragma once
#include <functional>
#include <memory>

class IInhibitBus;
class TFormProgress;

// The end of a foreground transfer: its progress window stays until the user presses Close.

// Runs a local event loop until the window's Close is pressed (at once when it was pressed
// already). The window is not modal, so the rest of the program stays usable meanwhile.
void WaitForProgressClose(TFormProgress& Window);

// Tests: instead of waiting for the user, the hook runs on the window (and presses Close or not;
// the wait ends after it either way). Returns the hook it replaces; nullptr waits for the user.
using TProgressCloseHook = std::function<void(TFormProgress& Window)>;
TProgressCloseHook SetProgressCloseHook(TProgressCloseHook Hook);

// Where a transfer's own keep-awake request goes (tests hand in a fake bus).
using TInhibitBusFactory = std::function<std::unique_ptr<IInhibitBus>()>;
