#include "device/hardware/UStateSubjectIntf.h"

bool TStateSubjectLink::Use(const std::function<void(IStateSubject& Subject)>& Call) const {
    const std::lock_guard guard(FLock);
    if (!FSubject)
        return false;
    Call(*FSubject);
    return true;
}

void TStateSubjectLink::Withdraw() {
    const std::lock_guard guard(FLock);
    FSubject = nullptr;
}
