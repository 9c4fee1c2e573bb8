#include "platform/UUiBridge.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// A condition nobody signals is still seen this often.
constexpr auto PollInterval = std::chrono::milliseconds(10);

struct TCall {
    std::function<void()> Run;
    std::thread::id Caller;
    bool Done = false;
    std::exception_ptr Error;
};

// One bridge per process: every pending call, every waiter and the callers being served.
struct TBridge {
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<std::shared_ptr<TCall>> Pending;
    // Callers whose calls run on the user-interface thread now, innermost last.
    std::vector<std::thread::id> Serving;
    // Callers whose calls are no longer served: they return without running.
    std::vector<std::thread::id> Released;
    // Grows with every served call and every wake(), so a waiter knows it has something to look at.
    uint64_t Generation = 0;
};

TBridge& bridge() {
    // Never destroyed: a detached self-freeing thread may still be leaving wake() at exit.
    static TBridge* const instance = new TBridge;
    return *instance;
}

Clock::time_point deadlineAfter(std::chrono::milliseconds Timeout) {
    // Far enough to mean "never" without overflowing the clock.
    if (Timeout >= std::chrono::hours(24 * 365))
        return Clock::time_point::max();
    return Clock::now() + Timeout;
}
} // namespace

namespace UiBridge {

bool isUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || app->thread() == QThread::currentThread();
}

void synchronize(std::function<void()> Call) {
    if (isUiThread()) {
        Call();
        return;
    }
    auto call = std::make_shared<TCall>();
    call->Run = std::move(Call);
    call->Caller = std::this_thread::get_id();
    TBridge& b = bridge();
    {
        const std::lock_guard guard(b.Lock);
        if (std::find(b.Released.begin(), b.Released.end(), call->Caller) != b.Released.end())
            return;
        b.Pending.push_back(call);
        // A user-interface thread in its event loop (not in waitFor) serves the call from there.
        // Posted under the lock: the event Qt builds here is freed on the user-interface thread,
        // and the lock, taken there before anything runs, is what orders the two for a race
        // detector that cannot see inside Qt.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, &processPendingCalls, Qt::QueuedConnection);
    }
    b.Changed.notify_all();

    std::unique_lock lock(b.Lock);
    b.Changed.wait(lock, [&] { return call->Done; });
    // Taken over here, so that the exception lives on this thread only.
    const std::exception_ptr error = std::exchange(call->Error, nullptr);
    lock.unlock();
    if (error)
        std::rethrow_exception(error);
}

void processPendingCalls() {
    if (!isUiThread())
        return;
    TBridge& b = bridge();
    for (;;) {
        std::shared_ptr<TCall> call;
        {
            const std::lock_guard guard(b.Lock);
            if (b.Pending.empty())
                return;
            call = b.Pending.front();
            b.Pending.pop_front();
            b.Serving.push_back(call->Caller);
        }
        try {
            call->Run();
        } catch (...) {
            call->Error = std::current_exception();
        }
        // The function may hold captures the caller expects gone once it returns.
        call->Run = nullptr;
        {
            const std::lock_guard guard(b.Lock);
            b.Serving.pop_back();
            call->Done = true;
            ++b.Generation;
        }
        b.Changed.notify_all();
    }
}

bool waitFor(const std::function<bool()>& Done, std::chrono::milliseconds Timeout) {
    const Clock::time_point deadline = deadlineAfter(Timeout);
    const bool serve = isUiThread();
    TBridge& b = bridge();
    for (;;) {
        if (serve)
            processPendingCalls();
        uint64_t seen;
        {
            const std::lock_guard guard(b.Lock);
            seen = b.Generation;
        }
        // Done may take locks of its own: never call it with the bridge's lock held.
        if (Done())
            return true;
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return false;
        const Clock::time_point until = std::min(deadline, now + PollInterval);
        std::unique_lock lock(b.Lock);
        b.Changed.wait_until(lock, until, [&] { return b.Generation != seen || (serve && !b.Pending.empty()); });
    }
}

void wake() {
    TBridge& b = bridge();
    {
        const std::lock_guard guard(b.Lock);
        ++b.Generation;
    }
    b.Changed.notify_all();
}

void releaseCaller(std::thread::id Caller) {
    TBridge& b = bridge();
    {
        const std::lock_guard guard(b.Lock);
        if (std::find(b.Released.begin(), b.Released.end(), Caller) == b.Released.end())
            b.Released.push_back(Caller);
        // A call it is blocked in now ends unrun as well.
        for (auto it = b.Pending.begin(); it != b.Pending.end();) {
            if ((*it)->Caller == Caller) {
                (*it)->Run = nullptr;
                (*it)->Done = true;
                it = b.Pending.erase(it);
            } else {
                ++it;
            }
        }
        ++b.Generation;
    }
    b.Changed.notify_all();
}

void forgetRelease(std::thread::id Caller) {
    TBridge& b = bridge();
    const std::lock_guard guard(b.Lock);
    b.Released.erase(std::remove(b.Released.begin(), b.Released.end(), Caller), b.Released.end());
}

bool isServingCallFrom(std::thread::id Caller) {
    TBridge& b = bridge();
    const std::lock_guard guard(b.Lock);
    return std::find(b.Serving.begin(), b.Serving.end(), Caller) != b.Serving.end();
}

} // namespace UiBridge
