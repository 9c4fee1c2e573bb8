#pragma once
#include "platform/UFileHandle.h"

#include <cstddef>
#include <functional>
#include <sys/types.h>

// A call that writes part of a block, as write(2) does; tests put failures in its place.
using TWriteFunction = std::function<ssize_t(int Fd, const char* Data, size_t Size)>;

// Writes the whole block, going on after short writes and interruptions. 0, or the errno of the
// failure (a write that takes nothing counts as a full medium: ENOSPC). Without Writer, write(2).
[[nodiscard]] int WriteAll(const TFileHandle& File, const char* Data, size_t Size, const TWriteFunction& Writer = {});
