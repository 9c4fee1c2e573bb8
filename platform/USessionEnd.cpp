/*
 * Turns the end signals into one Qt signal. A plain handler writes the signal's number into a
 * non-blocking pipe, a socket notifier on the pipe's reading end wakes the user-interface thread,
 * and readPipe drains the pipe and emits SessionEnding. The handler, the install and remove
 * functions and the single TSessionEnd all share the module-level state, which is why a second
 * watcher is refused.
 */
#include "platform/USessionEnd.h"

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> EndSignals = {SIGTERM, SIGHUP, SIGINT};

// Written by the handlers, so plain values only: the pipe's ends and whether a signal came.
int PipeRead = -1;
int PipeWrite = -1;
std::atomic<bool> SignalSeen{false};
std::array<struct sigaction, EndSignals.size()> Previous{};
bool Installed = false;

// The first signal only reports. The exchange makes any later one, of any of the three kinds, end
// the process with 128 plus that later signal's number. errno is put back because the write may
// change it under the code the signal interrupted.
extern "C" void onEndSignal(int Signal) {
    if (SignalSeen.exchange(true))
        _exit(128 + Signal);
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(Signal);
    // A full pipe already holds a byte: the loop will look either way.
    (void)!::write(PipeWrite, &number, 1);
    errno = savedErrno;
}

} // namespace

int InstallSessionEndSignals() {
    if (Installed)
        return PipeRead;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    PipeRead = ends[0];
    PipeWrite = ends[1];
    SignalSeen = false;
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets calls interrupted by the handler resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < EndSignals.size(); ++i)
        ::sigaction(EndSignals[i], &action, &Previous[i]);
    Installed = true;
    return PipeRead;
}

void RemoveSessionEndSignals() {
    if (!Installed)
        return;
    for (std::size_t i = 0; i < EndSignals.size(); ++i)
        ::sigaction(EndSignals[i], &Previous[i], nullptr);
    ::close(PipeRead);
    ::close(PipeWrite);
    PipeRead = PipeWrite = -1;
    Installed = false;
}

TSessionEnd::TSessionEnd(QObject* Parent) : QObject(Parent) {
    if (Installed)
        throw std::logic_error("only one session-end watcher at a time");
    const int fd = InstallSessionEndSignals();
    if (fd < 0)
        return;
    FNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, &TSessionEnd::readPipe);
}

TSessionEnd::~TSessionEnd() {
    // The notifier goes first so it never watches a descriptor that is already closed.
    FNotifier.reset();
    RemoveSessionEndSignals();
}

void TSessionEnd::readPipe() {
    unsigned char number = 0;
    bool any = false;
    // Reads until the non-blocking pipe is empty and keeps only the first number, so several
    // signals queued together still give one announcement.
    while (::read(PipeRead, &number, 1) == 1) {
        any = true;
        if (FSignal == 0)
            FSignal = number;
    }
    if (!any || FSignal == 0)
        return;
    FNotifier->setEnabled(false);
    emit SessionEnding();
}
