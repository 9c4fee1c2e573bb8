#pragma once
#include <QObject>
#include <memory>

class QSocketNotifier;

// The end of the user's session as a Linux desktop announces it to a program: SIGTERM (logout,
// shutdown, kill), SIGHUP (the terminal or session went away) and SIGINT (Ctrl+C). The handlers
// only write the signal's number into a pipe; the user-interface thread reads it in its event loop
// and announces SessionEnding there, once. A second signal after the first one, while the program
// is still closing, ends the process at once with 128 + the signal's number.
//
// One object at a time; it installs its handlers when made and puts the previous ones back when
// destroyed. User-interface thread only.
class TSessionEnd : public QObject {
    Q_OBJECT
public:
    explicit TSessionEnd(QObject* Parent = nullptr);
    ~TSessionEnd() override;
    TSessionEnd(const TSessionEnd&) = delete;
    TSessionEnd& operator=(const TSessionEnd&) = delete;

    // The signal that announced the end, 0 while none came.
    [[nodiscard]] int EndingSignal() const { return FSignal; }

signals:
    void SessionEnding();

private:
    void readPipe();

    std::unique_ptr<QSocketNotifier> FNotifier;
    int FSignal = 0;
};

// The signal plumbing alone, without Qt, for a process that has no event loop: installs the
// handlers and gives the pipe's reading end (-1 when it cannot be made). RemoveSessionEndSignals
// puts the previous handlers back and closes the pipe.
int InstallSessionEndSignals();
void RemoveSessionEndSignals();
