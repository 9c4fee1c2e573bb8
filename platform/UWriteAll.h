#pragma once
#include "platform/UFileHandle.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <sys/types.h>

// A call that writes part of a block, as write(2) does; tests put failures in its place.
using TWriteFunction = std::function<ssize_t(int Fd, const char* Data, size_t Size)>;

// Writes the whole block, going on after short writes and interruptions. 0, or the errno of the
// failure (a write that takes nothing counts as a full medium: ENOSPC). Without Writer, write(2).
[[nodiscard]] int WriteAll(const TFileHandle& File, const char* Data, size_t Size, const TWriteFunction& Writer = {});

// A call that copies part of one file into another, as copy_file_range(2) does with an input
// offset and the output's own position; tests put refusals and failures in its place.
using TCopyRangeFunction = std::function<ssize_t(int InFd, off_t* InOffset, int OutFd, size_t Size)>;

// Copies up to Count bytes of the file InFd (borrowed, read at InOffset on, its position untouched)
// to Out at its position, inside the kernel where it can. When the kernel refuses before the first
// byte (EXDEV, EINVAL, ENOSYS, EOPNOTSUPP: another file system, a kernel or file system without
// it) the copy goes through a 1 MiB read/write loop instead. Copied counts the bytes written; the
// end of the input before Count stops the copy without error. 0, or the errno of the failure.
// Without Copier copy_file_range(2), without Writer write(2).
[[nodiscard]] int CopyRange(int InFd, int64_t InOffset, const TFileHandle& Out, int64_t Count, int64_t& Copied,
                            const TCopyRangeFunction& Copier = {}, const TWriteFunction& Writer = {});
