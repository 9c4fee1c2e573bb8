#pragma once
#include "platform/UWriteAll.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

struct zip;
class TTargetFolders;

// One entry of a package as stored in its central directory.
struct TZipItem {
    uint64_t Index = 0;
    QString Name;      // as stored
    QStringList Parts; // Name split at "/" and "\", empty and "." parts left out
    uint64_t Size = 0; // uncompressed
    bool IsDirectory = false;
    // "..", a leading separator, a drive prefix or a symbolic link: never written anywhere.
    bool Unsafe = false;
};

// Where an entry goes: Parts below the folder Root. Skip leaves the entry out.
struct TZipDestination {
    QString Root;
    QStringList Parts;
    bool Skip = false;
};

// A planned file entry: its destination and the size the archive declares for it.
struct TZipPlannedFile {
    QString Root;
    QStringList Parts;
    uint64_t Size = 0;
};

// Decides the destination of an entry; nullopt refuses it (the whole package is then refused).
using TZipResolver = std::function<std::optional<TZipDestination>(const TZipItem& Item)>;

// What the extraction tells its owner, on the extracting thread.
class IZipExtractEvents {
public:
    virtual ~IZipExtractEvents() = default;
    // Asked before each entry is written; a Windows code other than 0 ends the extraction with that
    // code, without a retry and leaving what was written (a medium that is gone takes nothing more).
    virtual int BeforeEntry(const TZipItem& Item) { return 0; }
    // A file entry is about to be written to FullPath (the spelling that exists on disk).
    virtual void FileStarting(const TZipItem& Item, const QString& FullPath) {}
    // BytesDone bytes of all files are written; false stops the extraction as cancelled.
    virtual bool Progress(uint64_t BytesDone) { return true; }
    // The entry's file is whole at FullPath; Created tells that nothing of that name was there
    // before it (a file it replaced was the user's, or an earlier entry's).
    virtual void FileDone(const TZipItem& Item, const QString& FullPath, bool Created) {}
    // An entry failed with a Windows code; true asks for one more try. Retried tells that the
    // failure was such a second try.
    virtual bool Failed(const TZipItem& Item, int Code, bool Retried) { return false; }
};

// The call that writes a block to a target file (write(2) when empty); tests hand in failing ones.
using TZipWriteHook = TWriteFunction;

// Our own extraction loop over a zip archive: every entry name is checked and resolved before
// anything is written, entries are copied in blocks of 1 MiB (never a whole file in memory) and
// never past the size the archive declares for them,
// folders and files below each destination root are opened without following links, and the
// data is flushed once at the end. Every file is written beside its target and renamed over it
// only once whole, so an entry that fails, is refused or is cancelled leaves the file it would
// have replaced as it was (a link there is replaced, never followed).
class TZipExtractor {
public:
    static constexpr size_t BlockSize = 1 << 20;

    // The password is passed to the archive as it is (8-bit text).
    TZipExtractor(const QString& FileName, const QByteArray& Password);
    ~TZipExtractor();
    TZipExtractor(const TZipExtractor&) = delete;
    TZipExtractor& operator=(const TZipExtractor&) = delete;

    // 0, 2 when the file does not exist, 13 when its entries contradict each other or overlap, 21
    // when it is no readable zip archive.
    [[nodiscard]] int OpenResult() const { return FOpenResult; }
    [[nodiscard]] const QList<TZipItem>& Items() const { return FItems; }
    // Uncompressed bytes and number of the file entries (folders left out).
    [[nodiscard]] uint64_t TotalBytes() const { return FTotalBytes; }
    [[nodiscard]] int FileCount() const { return FFileCount; }

    // Resolves every entry; 50 when one is unsafe, refused or would not lie strictly inside its
    // root. Nothing is written.
    [[nodiscard]] int Plan(const TZipResolver& Resolver);
    [[nodiscard]] QList<TZipPlannedFile> PlannedFiles() const;

    // Extracts the planned entries in archive order. 0 when every entry is done, 1223 when
    // Progress stopped it, else the code of the failure that ended it; an entry that yields other
    // than its declared size fails with 13. What earlier entries wrote stays; the entry that
    // failed or was cancelled leaves nothing of its own.
    [[nodiscard]] int Extract(IZipExtractEvents& Events);
    // Removes the files this extraction created (never one it replaced), each reached from its
    // root without following a link, and then the folders it made that are empty.
    void RemoveCreated();
    // Removes the folders this extraction made that are empty (never one that was there).
    void RemoveCreatedFolders();
    // Puts everything written on the medium (one flush per file system); 0 or a Windows code.
    [[nodiscard]] int Flush();

    void SetWriteFunction(TZipWriteHook Write) { FWrite = std::move(Write); }

private:
    struct TPlanned {
        const TZipItem* Item;
        TZipDestination Destination;
    };
    void ReadEntries();
    [[nodiscard]] int ExtractFile(const TPlanned& Entry, IZipExtractEvents& Events, uint64_t& BytesDone);
    // Copies the entry's data; 13 when it yields more or less than its declared Size.
    [[nodiscard]] int CopyEntry(const TZipItem& Item, const TFileHandle& File, IZipExtractEvents& Events,
                                uint64_t& BytesDone);

    zip* FArchive = nullptr;
    int FOpenResult = 0;
    QList<TZipItem> FItems;
    QList<TPlanned> FPlan;
    uint64_t FTotalBytes = 0;
    int FFileCount = 0;
    std::unique_ptr<TTargetFolders> FFolders;
    QByteArray FBuffer;
    // The files this extraction created: cleaned root and the path below it as named on disk.
    QList<QPair<QString, QString>> FCreatedFiles;
    TZipWriteHook FWrite;
};

// Splits a stored name at "/" and "\" and marks what may never be written.
[[nodiscard]] TZipItem ParseZipName(const QString& Name);
