#include "platform/USmallFile.h"

#include "platform/UFileHandle.h"
#include "platform/USafeFile.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {
// Read in steps, so a file just under its cap never asks for the whole cap at once.
constexpr qint64 Step = 64 * 1024;

// The one loop behind every form: ReadSome answers the bytes it read, 0 at the end, -1 on failure.
// Known is the size the source reports (-1: none); a larger one than the cap is refused unread,
// a smaller one sizes the buffer once. The reads decide all the same: a file may change meanwhile.
template <typename TReadSome>
SmallFile::TResult readCapped(TReadSome ReadSome, qint64 Known, qint64 Cap, QByteArray& Out) {
    Out.clear();
    const qint64 limit = std::max<qint64>(Cap, 0) + 1;
    if (Known >= limit)
        return SmallFile::TResult::TooLarge;
    if (Known >= 0)
        Out.reserve(qsizetype(Known + 1));
    qint64 done = 0;
    for (;;) {
        const qint64 want = std::min(Step, limit - done);
        // Grown by doubling, so a file near its cap is not copied over and over.
        if (Out.capacity() < done + want)
            Out.reserve(qsizetype(std::min(limit, std::max<qint64>(2 * Out.capacity(), done + want))));
        Out.resize(done + want);
        const qint64 n = ReadSome(Out.data() + done, want);
        if (n < 0) {
            Out.clear();
            return SmallFile::TResult::Failed;
        }
        done += n;
        if (done >= limit) {
            Out.clear();
            return SmallFile::TResult::TooLarge;
        }
        if (n == 0)
            break;
    }
    Out.resize(done);
    return SmallFile::TResult::Read;
}

// The bytes that follow the position, where the source knows them.
qint64 bytesLeft(const QIODevice& Source) {
    return Source.isSequential() ? -1 : std::max<qint64>(Source.size() - Source.pos(), 0);
}
} // namespace

SmallFile::TResult SmallFile::Read(QIODevice& Source, qint64 Cap, QByteArray& Out) {
    return readCapped([&Source](char* Data, qint64 Size) { return Source.read(Data, Size); }, bytesLeft(Source), Cap,
                      Out);
}

SmallFile::TResult SmallFile::Read(const QString& Path, qint64 Cap, QByteArray& Out) {
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly)) {
        Out.clear();
        return TResult::Failed;
    }
    return Read(file, Cap, Out);
}

SmallFile::TResult SmallFile::Read(const TFileHandle& File, qint64 Cap, QByteArray& Out) {
    SafeFile::TFileInfo info;
    const off_t position = ::lseek(File.Get(), 0, SEEK_CUR);
    const qint64 known = SafeFile::Stat(File, info).Ok() && info.Kind == TEntryKind::ekFile && position >= 0
                             ? std::max<qint64>(info.Size - position, 0)
                             : -1;
    return readCapped(
        [&File](char* Data, qint64 Size) -> qint64 {
            for (;;) {
                const ssize_t n = ::read(File.Get(), Data, size_t(Size));
                if (n >= 0 || errno != EINTR)
                    return qint64(n);
            }
        },
        known, Cap, Out);
}

SmallFile::TCappedSink::TCappedSink(qint64 Cap) : FCap(Cap) {
    open(QIODevice::WriteOnly);
}

qint64 SmallFile::TCappedSink::readData(char*, qint64) {
    return -1;
}

qint64 SmallFile::TCappedSink::writeData(const char* Data, qint64 Size) {
    if (FOverflowed || FData.size() + Size > FCap) {
        FOverflowed = true;
        return -1;
    }
    FData.append(Data, qsizetype(Size));
    return Size;
}
