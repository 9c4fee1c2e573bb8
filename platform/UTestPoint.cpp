/*
 * Stores one process-wide hook atomically; each reached point calls it when set.
 */
#include "platform/UTestPoint.h"

#include <atomic>

namespace {
std::atomic<TestPoint::THook> hook{nullptr};
}

void TestPoint::SetHook(THook Hook) {
    hook.store(Hook);
}

void TestPoint::Reach(const char* Name) {
    if (const THook h = hook.load())
        h(Name);
}
