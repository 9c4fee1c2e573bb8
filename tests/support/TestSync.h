#pragma once
#include <QStringList>

// What a test waits for instead of time, and what it says of the threads it leaves.
namespace TestSync {
// A test whose worker is let go on purpose (the program lets go of it and nobody waits for its
// end) says so, with the reason: a thread still running when the test process ends is then
// reported, not a failure. Without such a word, any thread left at the end fails the run.
void letWorkerGo(const char* Why);
// The reasons given to letWorkerGo during this run, in order.
[[nodiscard]] QStringList workersLetGo();
// Runs the events of the user-interface thread until every event posted before this call has
// been handled (posted events are handled in the order posted): what a handler posted by then has
// run, and what has not shown by then was never posted. False when that did not come within
// TestPatience.
[[nodiscard]] bool runPostedEvents();
} // namespace TestSync
