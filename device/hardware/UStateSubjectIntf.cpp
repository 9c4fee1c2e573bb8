/*
 * Holds the registered state subject in one global pointer, guarded by a mutex so worker threads
 * may read it.
 */
#include "device/hardware/UStateSubjectIntf.h"

#include <mutex>

namespace {
std::mutex GExistingLock;
IStateSubject* GExisting = nullptr;
} // namespace

IStateSubject* IStateSubject::Existing() {
    const std::lock_guard guard(GExistingLock);
    return GExisting;
}

void IStateSubject::SetExisting(IStateSubject* Subject) {
    const std::lock_guard guard(GExistingLock);
    GExisting = Subject;
}
