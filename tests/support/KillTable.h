#pragma once
// Kill tables: a piece of work runs in a child process that is killed with SIGKILL at the n-th
// named point it reaches (platform/UTestPoint.h), for n = 1, 2, ... until a run gets through
// without reaching it. After every run the parent looks at what the work left on disk.
#include "platform/UTestPoint.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace KillTable {

struct TRun {
    int Kill = 0;     // the point's number in the run, from 1
    std::string Name; // the point where the child died; empty for the run that got through
};

namespace Detail {
inline int& target() {
    static int t = 0;
    return t;
}
inline int& reached() {
    static int r = 0;
    return r;
}
inline int& report() {
    static int fd = -1;
    return fd;
}
inline void hook(const char* Name) {
    if (++reached() != target())
        return;
    const std::string line = std::string(Name) + "\n";
    (void)!::write(report(), line.data(), line.size());
    ::raise(SIGKILL);
}
} // namespace Detail

// Runs Prepare then Work in a child for each kill point, and Check after each run in the parent
// (Prepare runs in the parent before every run). Returns the runs, the completed one last.
inline std::vector<TRun> Run(const std::function<void()>& Prepare, const std::function<void()>& Work,
                             const std::function<void(const TRun&)>& Check, int MaxKills = 200) {
    std::vector<TRun> runs;
    for (int kill = 1; kill <= MaxKills; ++kill) {
        Prepare();
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            ADD_FAILURE() << "no pipe";
            return runs;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeFds[0]);
            Detail::target() = kill;
            Detail::report() = pipeFds[1];
            TestPoint::SetHook(&Detail::hook);
            Work();
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        std::string name;
        char buffer[256];
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;)
            if (n > 0)
                name.append(buffer, size_t(n));
            else if (errno != EINTR)
                break;
        ::close(pipeFds[0]);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        if (!killed && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            ADD_FAILURE() << "the work failed in run " << kill;
            return runs;
        }
        runs.push_back({kill, killed ? name : std::string()});
        Check(runs.back());
        if (!killed)
            return runs;
    }
    ADD_FAILURE() << "the work never got through";
    return runs;
}

// "hive:locked, replace:written, ..." for a failure message.
inline std::string Names(const std::vector<TRun>& Runs) {
    std::string out;
    for (const TRun& run : Runs)
        out += (out.empty() ? "" : ", ") + (run.Name.empty() ? std::string("(through)") : run.Name);
    return out;
}

} // namespace KillTable
