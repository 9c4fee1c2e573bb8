#pragma once
#include <functional>

// The word that the internet cannot be reached: whichever part finds out first tells the user,
// and nobody tells it again in the same run.
class TNoInternetMessage {
public:
    [[nodiscard]] bool Shown() const { return FNoInternetMessageShown; }
    // Runs Show unless the message was shown before; true when it ran now. Marked first, so a
    // dialog that lets other events in cannot show it twice.
    bool ShowOnce(const std::function<void()>& Show) {
        if (FNoInternetMessageShown)
            return false;
        FNoInternetMessageShown = true;
        Show();
        return true;
    }

private:
    bool FNoInternetMessageShown = false;
};
