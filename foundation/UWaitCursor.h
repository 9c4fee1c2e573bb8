#pragma once

// The hourglass for the lifetime of the object: set when made, restored when it goes, also when an
// exception leaves the scope. Nested ones stack. Does nothing without a GUI application.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    bool FSet = false;
};
