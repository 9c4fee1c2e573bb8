#include "platform/UWriteAll.h"

#include <cerrno>
#include <unistd.h>

int WriteAll(const TFileHandle& File, const char* Data, size_t Size, const TWriteFunction& Writer) {
    const int fd = File.Get();
    while (Size > 0) {
        const ssize_t n = Writer ? Writer(fd, Data, Size) : ::write(fd, Data, Size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0) {
            errno = ENOSPC;
            return ENOSPC;
        }
        Data += n;
        Size -= size_t(n);
    }
    return 0;
}
