#pragma once
#include <QByteArray>
#include <QIODevice>
#include <QString>

class TFileHandle;

// Files that are small by their nature (a device's identity, configuration and identifier files)
// are read whole, but never past a cap their reader names: a file on a medium may be of any size,
// and one far larger than its kind is not what its name says. At most Cap + 1 bytes are ever read
// (none where the source tells its size beforehand), so a huge file costs no more time or memory
// than one just over its cap.
namespace SmallFile {
enum class TResult { Read, TooLarge, Failed };

// From the source's position to its end into Out; TooLarge (Out empty) when more than Cap bytes
// follow, Failed (Out empty) when reading fails.
[[nodiscard]] TResult Read(QIODevice& Source, qint64 Cap, QByteArray& Out);
// The file at Path; Failed also when it cannot be opened.
[[nodiscard]] TResult Read(const QString& Path, qint64 Cap, QByteArray& Out);
// An open descriptor, from its position.
[[nodiscard]] TResult Read(const TFileHandle& File, qint64 Cap, QByteArray& Out);

// For a reader that pushes a file into a stream it is given: holds at most Cap bytes, and a write
// that would pass the cap fails, so the reader stops within one of its blocks of the cap.
class TCappedSink : public QIODevice {
public:
    explicit TCappedSink(qint64 Cap);
    [[nodiscard]] const QByteArray& Data() const { return FData; }
    // Whether a write was refused for the cap.
    [[nodiscard]] bool Overflowed() const { return FOverflowed; }
    [[nodiscard]] bool isSequential() const override { return true; }

protected:
    qint64 readData(char* Data, qint64 MaxSize) override;
    qint64 writeData(const char* Data, qint64 Size) override;

private:
    qint64 FCap;
    QByteArray FData;
    bool FOverflowed = false;
};
} // namespace SmallFile
