#pragma once

class TForegroundWork;

// How many pieces of foreground work run now; only TForegroundWork counts, everyone else reads.
class TForegroundWorkCount {
public:
    [[nodiscard]] bool Running() const { return FForegroundWork > 0; }

private:
    friend class TForegroundWork;
    int FForegroundWork = 0;
};
