#include "platform/UFileHandle.h"

#include <cerrno>
#include <unistd.h>

TFileHandle& TFileHandle::operator=(TFileHandle&& Other) noexcept {
    if (this != &Other) {
        Reset();
        FFd = std::exchange(Other.FFd, -1);
    }
    return *this;
}

int TFileHandle::Close() {
    if (FFd < 0)
        return 0;
    // Linux frees the descriptor even when close reports an error; it must never be closed again.
    const int rc = ::close(std::exchange(FFd, -1));
    return rc == 0 || errno == EINTR ? 0 : errno;
}

void TFileHandle::Reset() {
    (void)Close();
}
