/*
 * Writes whole buffers and copies byte ranges between descriptors, retrying interrupted and short
 * transfers, and returns 0 or an errno value. Writer and Copier, when set, take the place of write
 * and copy_file_range. CopyRange asks the kernel to copy first and, if it refuses at the first
 * call, copies through a buffer with pread and WriteAll.
 */
#include "platform/UWriteAll.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include <vector>

int WriteAll(const TFileHandle& File, const char* Data, size_t Size, const TWriteFunction& Writer) {
    const int fd = File.Get();
    while (Size > 0) {
        const ssize_t n = Writer ? Writer(fd, Data, Size) : ::write(fd, Data, Size);
        // An interrupted write is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        // A write of zero bytes would otherwise loop forever; it is reported as ENOSPC and errno
        // is set to match.
        if (n == 0) {
            errno = ENOSPC;
            return ENOSPC;
        }
        Data += n;
        Size -= size_t(n);
    }
    return 0;
}

namespace {

// The block is 1 MiB.
constexpr int64_t CopyBlock = int64_t(1) << 20;

// These errors mean the kernel cannot copy between this pair of descriptors, such as files on
// different file systems.
bool kernelRefuses(int Err) {
    return Err == EXDEV || Err == EINVAL || Err == ENOSYS || Err == EOPNOTSUPP;
}

int copyByBlocks(int InFd, off_t Offset, const TFileHandle& Out, int64_t Count, int64_t& Copied,
                 const TWriteFunction& Writer) {
    // The buffer is never larger than Count.
    std::vector<char> buffer(size_t(std::min(Count, CopyBlock)));
    while (Count > 0) {
        const ssize_t n =
            ::pread(InFd, buffer.data(), size_t(std::min<int64_t>(Count, int64_t(buffer.size()))), Offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        // End of input ends the copy successfully; Copied tells how much arrived.
        if (n == 0)
            return 0;
        if (const int err = WriteAll(Out, buffer.data(), size_t(n), Writer); err != 0)
            return err;
        Offset += n;
        Copied += n;
        Count -= n;
    }
    return 0;
}

} // namespace

int CopyRange(int InFd, int64_t InOffset, const TFileHandle& Out, int64_t Count, int64_t& Copied,
              const TCopyRangeFunction& Copier, const TWriteFunction& Writer) {
    // copy_file_range advances offset through the pointer. The output uses and moves its own file
    // position because nullptr is passed.
    off_t offset = off_t(InOffset);
    bool first = true;
    while (Count > 0) {
        // Each call is capped at 1 GiB.
        const size_t chunk = size_t(std::min<int64_t>(Count, int64_t(1) << 30));
        const ssize_t n = Copier ? Copier(InFd, &offset, Out.Get(), chunk)
                                 : ::copy_file_range(InFd, &offset, Out.Get(), nullptr, chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // The fallback is used only before any byte was copied, and continues from offset with the
        // remaining Count.
        if (n < 0 && first && kernelRefuses(errno))
            return copyByBlocks(InFd, offset, Out, Count, Copied, Writer);
        if (n < 0)
            return errno;
        // End of input returns success with Copied short of the request.
        if (n == 0)
            return 0;
        first = false;
        Copied += n;
        Count -= n;
    }
    return 0;
}
