/*
 * Tests SmallFile::Read in four forms: a path, an open QFile, a sequential device that reports no
 * size, and a descriptor opened through SafeFile. Each form is run against files at and around a
 * 100 KiB cap. Up to the cap the whole file comes back as Read; past it the result is TooLarge and
 * the output is emptied. A missing path or a folder gives Failed. TCappedSink is checked to accept
 * writes that exactly fill its cap and refuse the first one that would pass it.
 */
#include "platform/USafeFile.h"
#include "platform/USmallFile.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {
// 100 * 1024 = 102400 bytes.
constexpr qint64 Cap = 100 * 1024;

// A file of Size bytes: a recognisable start, then zeros (sparse, so a huge one costs nothing).
QString fileOf(const TempFolder& Folder, qint64 Size) {
    // The text is 18 bytes with its newline; smaller sizes keep only the first Size bytes, so the
    // 0- and 17-byte files stay exactly that size.
    const QByteArray start = QByteArray("start of the file\n").left(int(std::min<qint64>(Size, 18)));
    const QString path = Folder.write(QStringLiteral("f%1").arg(Size), start);
    QFile file(path);
    // resize pads with zeros up to Size, so the 1000 * Cap file is about 100 MB on paper.
    EXPECT_TRUE(file.open(QIODevice::ReadWrite) && file.resize(Size));
    return path;
}
// A file read as a stream that tells no size, so only the reads can find its end.
class TStream : public QIODevice {
public:
    explicit TStream(const QString& Path) : FFile(Path) {
        EXPECT_TRUE(FFile.open(QIODevice::ReadOnly));
        // Unbuffered, so every read goes straight to readData; with isSequential true, Read must
        // find both the end and any overflow only by reading.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* Data, qint64 MaxSize) override { return FFile.read(Data, MaxSize); }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QFile FFile;
};
} // namespace

TEST(SmallFile, EveryFormReadsUpToTheCapAndRefusesWhatLiesBeyond) {
    const TempFolder folder;
    using TForm = std::function<SmallFile::TResult(const QString& Path, QByteArray& Out)>;
    const std::pair<const char*, TForm> forms[] = {
        {"by path", [](const QString& Path, QByteArray& Out) { return SmallFile::Read(Path, Cap, Out); }},
        {"from a device",
         [](const QString& Path, QByteArray& Out) {
             QFile file(Path);
             EXPECT_TRUE(file.open(QIODevice::ReadOnly));
             return SmallFile::Read(file, Cap, Out);
         }},
        {"from a stream of unknown size",
         [](const QString& Path, QByteArray& Out) {
             TStream stream(Path);
             return SmallFile::Read(stream, Cap, Out);
         }},
        {"from a descriptor",
         [](const QString& Path, QByteArray& Out) {
             TFileHandle handle;
             EXPECT_TRUE(SafeFile::OpenPath(Path, SafeFile::TOpenKind::okRead, handle).Ok());
             return SmallFile::Read(handle, Cap, Out);
         }},
    };
    for (const auto& [form, read] : forms) {
        // Sizes cover empty, small, exactly the cap, one byte past it and far past it.
        for (const qint64 size : {qint64(0), qint64(17), Cap, Cap + 1, 1000 * Cap}) {
            SCOPED_TRACE(QStringLiteral("%1, %2 bytes").arg(QLatin1String(form)).arg(size).toStdString());
            const QString path = fileOf(folder, size);
            // Prefilled, so each outcome must replace it: the whole file on Read, empty on
            // TooLarge.
            QByteArray out("left from before");
            const SmallFile::TResult result = read(path, out);
            if (size <= Cap) {
                EXPECT_EQ(result, SmallFile::TResult::Read);
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                EXPECT_EQ(out, file.readAll());
            } else {
                EXPECT_EQ(result, SmallFile::TResult::TooLarge);
                EXPECT_TRUE(out.isEmpty());
            }
        }
    }
    QByteArray out;
    EXPECT_EQ(SmallFile::Read(folder.file("missing"), Cap, out), SmallFile::TResult::Failed);
    EXPECT_EQ(SmallFile::Read(folder.path(), Cap, out), SmallFile::TResult::Failed) << "a folder";
}

TEST(SmallFile, TheCappedSinkRefusesTheWriteThatWouldPassItsCap) {
    SmallFile::TCappedSink sink(10);
    // 7 + 3 bytes reach the cap of 10 exactly and are accepted; the next byte would make 11, so
    // that write returns -1 and sets Overflowed, while Data keeps the ten bytes already taken.
    EXPECT_EQ(sink.write("0123456"), 7);
    EXPECT_EQ(sink.write("789"), 3);
    EXPECT_FALSE(sink.Overflowed());
    EXPECT_EQ(sink.write("a"), -1);
    EXPECT_TRUE(sink.Overflowed());
    EXPECT_EQ(sink.Data(), "0123456789");
}
