/*
 * Tests CopyRange, which copies a byte range between descriptors through an injectable kernel copy
 * and falls back to a block loop through an injectable writer. TKernel wraps the real
 * copy_file_range so it fails on a chosen call. Each table case checks the returned errno, the
 * count reported as copied, the bytes in the output, and that the input's file position stays at
 * zero.
 */
#include "platform/USafeFile.h"
#include "platform/UWriteAll.h"
#include "support/TestEnvironment.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The kernel's copy as it is, or refusing/failing on the call numbered FailAt (0 the first) with
// Errno; calls before it copy at most Step bytes each.
struct TKernel {
    int FailAt = -1;
    int Errno = 0;
    // Step caps each call's size so a case can make exact progress before failing: with Step 1000
    // and FailAt 2, two calls copy 2000 bytes and then EIO is returned.
    size_t Step = size_t(-1);
    int Calls = 0;
    TCopyRangeFunction function() {
        return [this](int In, off_t* Offset, int Out, size_t Size) -> ssize_t {
            // Calls counts across every call of the returned function, and the lambda holds this,
            // so the TKernel must outlive the function.
            if (Calls++ == FailAt) {
                errno = Errno;
                return -1;
            }
            return ::copy_file_range(In, Offset, Out, nullptr, std::min(Size, Step), 0);
        };
    }
};

TEST(CopyRangeTest, CopiesInTheKernelOrFallsBackToBlocks) {
    // More than one block of the fallback loop, with a pattern that shows misplaced blocks.
    QByteArray source(int(2.5 * 1024 * 1024), Qt::Uninitialized);
    for (int i = 0; i < source.size(); ++i)
        source[i] = char(i * 7 + i / 4096);
    const int64_t size = source.size();
    struct Case {
        const char* Name;
        TKernel Kernel;
        bool BrokenWriter;
        int64_t Offset, Count;
        int Result;
        int64_t Copied;
    };
    const Case cases[] = {
        {"kernel", {}, false, 0, size, 0, size},
        {"kernel from an offset", {}, false, 10, 100, 0, 100},
        {"kernel, input ends first", {}, false, 0, size + 50, 0, size},
        {"other file system", {0, EXDEV}, false, 0, size, 0, size},
        {"no kernel support", {0, ENOSYS}, false, 0, size, 0, size},
        {"file system without it", {0, EOPNOTSUPP}, false, 0, size, 0, size},
        {"refused arguments", {0, EINVAL}, false, 7, size, 0, size - 7},
        {"fallback, input ends first", {0, EXDEV}, false, 0, size + 50, 0, size},
        {"fallback on a full medium", {0, EXDEV}, true, 0, size, ENOSPC, 0},
        {"other failure is no refusal", {0, EBADF}, false, 0, size, EBADF, 0},
        // After the first byte a refusal is the failure: the bytes written stay counted.
        {"refused after the first byte", {1, EXDEV, 1000}, false, 0, size, EXDEV, 1000},
        {"fails after the first byte", {2, EIO, 1000}, false, 0, size, EIO, 2000},
    };
    TempFolder dir;
    dir.write("in.bin", source);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TFileHandle in, out;
        ASSERT_TRUE(SafeFile::OpenPath(dir.file("in.bin"), SafeFile::TOpenKind::okRead, in).Ok());
        ASSERT_TRUE(SafeFile::OpenPath(dir.file("out.bin"), SafeFile::TOpenKind::okTruncate, out).Ok());
        // A fresh copy for each case, so Calls starts at zero.
        TKernel kernel = c.Kernel;
        // A writer that reports nothing written; the expected result with it is ENOSPC with
        // nothing counted.
        const TWriteFunction fullMedium = [](int, const char*, size_t) -> ssize_t { return 0; };
        int64_t copied = 0;
        EXPECT_EQ(CopyRange(in.Get(), c.Offset, out, c.Count, copied, kernel.function(),
                            c.BrokenWriter ? fullMedium : TWriteFunction{}),
                  c.Result);
        EXPECT_EQ(copied, c.Copied);
        // The output holds exactly the counted bytes from Offset, for example size - 7 bytes from
        // offset 7 after the refused arguments.
        EXPECT_EQ(dir.read("out.bin"), source.mid(c.Offset, c.Copied));
        EXPECT_EQ(::lseek(in.Get(), 0, SEEK_CUR), 0) << "the input's position is left alone";
    }
}

} // namespace
