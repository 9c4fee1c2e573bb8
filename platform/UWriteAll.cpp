#include "platform/UWriteAll.h"

#include <cerrno>
#include <unistd.h>

int WriteAll(const TFileHandle& File, const char* Data, size_t Size, const TWriteFunction& Writer) {
    return WriteAll(File.Get(), Data, Size, Writer);
}

int WriteAll(int Fd, const char* Data, size_t Size, const TWriteFunction& Writer) {
    while (Size > 0) {
        const ssize_t n = Writer ? Writer(Fd, Data, Size) : ::write(Fd, Data, Size);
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
