#pragma once
#include <chrono>
#include <functional>
#include <thread>

// Synchronised calls from other threads into the user-interface thread (the thread of the
// application object). A caller blocks until its call has run there. A user-interface thread that
// waits for another thread does so through waitFor, which keeps running these calls, so a worker
// blocked in a synchronised call and the user-interface thread waiting for that worker can never
// wait for each other. Never wait for a thread that makes synchronised calls in any other way.
namespace UiBridge {

constexpr std::chrono::milliseconds Forever = std::chrono::milliseconds::max();

// True on the user-interface thread; also true everywhere while there is no application object,
// so that tools without one run their calls directly.
[[nodiscard]] bool isUiThread();

// Runs Call on the user-interface thread and returns once it has run; an exception it throws is
// rethrown to the caller. On the user-interface thread the call runs at once. Calls of one thread
// run in the order made; the idle event loop runs them as well as waitFor does.
void synchronize(std::function<void()> Call);

// Blocks until Done() answers true (answers true) or Timeout has passed (answers false). On the
// user-interface thread it runs the pending synchronised calls while it waits, and nothing else of
// the event loop. Done runs on the calling thread after every call served, after every wake() and
// at least every few milliseconds, so a condition nobody signals is still seen.
bool waitFor(const std::function<bool()>& Done, std::chrono::milliseconds Timeout = Forever);

// Tells every waitFor to look at its condition again (a thread ended, a state changed).
void wake();

// Runs the synchronised calls that are pending now (user-interface thread only; elsewhere nothing).
void processPendingCalls();

// The user-interface thread will serve no call of the thread Caller any more (it let go of that
// worker, whose results nobody waits for): a call Caller has pending, or makes from now on, returns
// at once without running. Undone by forgetRelease once that thread has ended (its id may be
// reused).
void releaseCaller(std::thread::id Caller);
void forgetRelease(std::thread::id Caller);

// True while a synchronised call made by the thread Caller runs on the user-interface thread,
// somewhere down its stack: waiting there for Caller to end could never return.
[[nodiscard]] bool isServingCallFrom(std::thread::id Caller);

} // namespace UiBridge
