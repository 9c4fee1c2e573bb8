// A drive's file operations once the drive has gone: every writing operation answers 21 at once
// and nothing appears where the drive was, also after the volume table has forgotten it.
#include "SimDrives.h"
#include "device/drives/URemovableDrive.h"
#include "device/drives/URemovableDriveFileOperation.h"
#include "platform/UPaths.h"
#include "platform/UVolumes.h"
#include "platform/WinErrors.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

int writeNew(IFileOperation& Files, const QString& Path) {
    QBuffer data;
    data.setData("new");
    data.open(QIODevice::ReadOnly);
    return Files.WriteFile(Path, data, nullptr);
}

class DriveGone : public ::testing::Test {
protected:
    void TearDown() override { TRemovableDriveFileOperation::SetBlockHook({}); }

    // A fresh card F with a few files, and its drive object.
    std::unique_ptr<TRemovableDrive> plugCard() {
        Drives.unplug("card");
        QDir(Moved).removeRecursively();
        Drives.plug("card", "Letter=F\n", {"Maps/a.map", "Maps/b.map"});
        (void)Volumes::rescan();
        auto drive = std::make_unique<TRemovableDrive>('F', mtlExtSD);
        EXPECT_EQ(drive->GetRoot(), Card);
        return drive;
    }

    TSimDrives Drives;
    const QString Card = Drives.root("card");
    const QString Moved = Drives.folder().file("moved");
};

const struct {
    const char* Name;
    std::function<void(const TSimDrives&, const QString& Moved)> Pull;
    // What stands where the card was afterwards: nothing, or an empty folder (a bare mount point).
    bool BareFolder;
} Hows[] = {
    {"renamed away", [](const TSimDrives& d, const QString& m) { QDir().rename(d.folder().file("card"), m); }, false},
    {"removed", [](const TSimDrives& d, const QString&) { QDir(d.folder().file("card")).removeRecursively(); }, false},
    {"a bare folder in its place",
     [](const TSimDrives& d, const QString& m) {
         QDir().rename(d.folder().file("card"), m);
         QDir().mkpath(d.folder().file("card"));
     },
     true},
};

TEST_F(DriveGone, EveryWriteAnswers21AndMakesNothing) {
    const struct {
        const char* Name;
        std::function<int(IFileOperation&, const QString& Card)> Run;
    } operations[] = {
        {"write", [](IFileOperation& f, const QString& c) { return writeNew(f, c + "Maps/t.gpx"); }},
        {"write over a file", [](IFileOperation& f, const QString& c) { return writeNew(f, c + "Maps/a.map"); }},
        {"folders", [](IFileOperation& f, const QString& c) { return f.ForceDirectories(c, c + "Tracks/Day/"); }},
        {"delete", [](IFileOperation& f, const QString& c) { return f.DeleteFile(c + "Maps/a.map"); }},
        {"rename", [](IFileOperation& f, const QString& c) { return f.MoveFile(c + "Maps/a.map", c + "Maps/c.map"); }},
        {"read",
         [](IFileOperation& f, const QString& c) {
             std::unique_ptr<QIODevice> stream;
             return f.ReadFile(c + "Maps/a.map", stream, nullptr);
         }},
        {"flush", [](IFileOperation& f,
                     const QString& c) { return dynamic_cast<TRemovableDriveFileOperation&>(f).FlushFileSystem(c); }},
    };
    for (const auto& how : Hows) {
        for (const auto& op : operations) {
            SCOPED_TRACE(std::string(how.Name) + ": " + op.Name);
            const auto drive = plugCard();
            how.Pull(Drives, Moved);
            // The table forgets the card, as the volume monitor makes it.
            (void)Volumes::rescan();
            EXPECT_EQ(op.Run(*drive->GetDriveFileOperation(), Card), WinError::NotReady);
            EXPECT_EQ(QFileInfo(Card).isDir(), how.BareFolder) << "nothing is made where the card was";
            if (how.BareFolder) {
                EXPECT_EQ(entriesBelow(Card), QStringList());
            }
            if (QFileInfo(Moved).isDir()) {
                EXPECT_EQ(entriesBelow(Moved), QStringList({"Maps", "Maps/a.map", "Maps/b.map"}));
            }
        }
    }
    // The card itself takes every one of them.
    for (const auto& op : operations) {
        const auto drive = plugCard();
        EXPECT_EQ(op.Run(*drive->GetDriveFileOperation(), Card), 0) << op.Name;
    }
}

// A write stops within one check interval of the card going, and leaves nothing of itself.
TEST_F(DriveGone, ALargeWriteStopsBetweenBlocks) {
    QByteArray big(12 << 20, 'x');
    for (const auto& how : Hows) {
        for (const bool fromFile : {false, true}) {
            SCOPED_TRACE(std::string(how.Name) + (fromFile ? ", from a file" : ", from memory"));
            const auto drive = plugCard();
            int64_t pulledAt = -1, lastBlock = 0;
            TRemovableDriveFileOperation::SetBlockHook([&](int64_t Copied) {
                lastBlock = Copied;
                if (pulledAt < 0 && Copied >= (1 << 20)) {
                    pulledAt = Copied;
                    how.Pull(Drives, Moved);
                }
            });
            TempFolder pc;
            std::unique_ptr<QIODevice> source;
            if (fromFile) {
                pc.write("big.map", big);
                source = std::make_unique<QFile>(pc.file("big.map"));
            } else {
                auto buffer = std::make_unique<QBuffer>();
                buffer->setData(big);
                source = std::move(buffer);
            }
            ASSERT_TRUE(source->open(QIODevice::ReadOnly));
            TRecordingProgress sink;
            EXPECT_EQ(drive->GetDriveFileOperation()->WriteFile(Card + "Maps/big.map", *source, &sink),
                      WinError::NotReady);
            TRemovableDriveFileOperation::SetBlockHook({});
            EXPECT_EQ(lastBlock, pulledAt) << "no block after the one that saw the card go";
            EXPECT_LE(pulledAt, 4 << 20);
            EXPECT_EQ(QFileInfo(Card).isDir(), how.BareFolder);
            if (QFileInfo(Moved).isDir()) {
                EXPECT_EQ(entriesBelow(Moved), QStringList({"Maps", "Maps/a.map", "Maps/b.map"}));
            }
        }
    }
}

// A batch keeps the folder of its last write open for the next file into it. A card that went
// between two writes still stops the second before it takes a name, and a folder renamed through
// the operations is looked up by its path again.
TEST_F(DriveGone, ABatchKeepsTheLastFolderOnlyWhileItIsWhereItWas) {
    for (const auto& how : Hows) {
        SCOPED_TRACE(how.Name);
        const auto drive = plugCard();
        IFileOperation& files = *drive->GetDriveFileOperation();
        TFlushBatch batch;
        ASSERT_EQ(writeNew(files, Card + "Maps/t1.gpx"), 0);
        how.Pull(Drives, Moved);
        EXPECT_EQ(writeNew(files, Card + "Maps/t2.gpx"), WinError::NotReady);
        EXPECT_EQ(QFileInfo(Card).isDir(), how.BareFolder);
        if (QFileInfo(Moved).isDir()) {
            EXPECT_EQ(entriesBelow(Moved), QStringList({"Maps", "Maps/a.map", "Maps/b.map", "Maps/t1.gpx"}));
        }
    }
    const auto drive = plugCard();
    IFileOperation& files = *drive->GetDriveFileOperation();
    TFlushBatch batch;
    ASSERT_EQ(writeNew(files, Card + "Maps/t1.gpx"), 0);
    ASSERT_EQ(files.MoveFile(Card + "Maps", Card + "Old"), 0);
    ASSERT_EQ(files.ForceDirectories(Card, Card + "Maps/"), 0);
    ASSERT_EQ(writeNew(files, Card + "Maps/t2.gpx"), 0);
    EXPECT_EQ(entriesBelow(Paths::excludeTrailingDelimiter(Card)),
              QStringList({"Maps", "Maps/t2.gpx", "Old", "Old/a.map", "Old/b.map", "Old/t1.gpx"}));
}

} // namespace
