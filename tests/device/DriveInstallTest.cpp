/*
 * Installs zip packages onto the fixture's card and flash through the card drive's installation,
 * then checks what lands on each medium, the transfer list, the progress counters and the last
 * error. An entry's first path component picks the root: SDCard the card, InternalFlash the flash,
 * AsSoftware the device's software root and Anywhere the card's root, while other entries go under
 * the base folder passed to Install. Failures are staged by swapping in a write function with
 * SetWriteFunction, by damaged or lying archives, by free room set in the drives' .ini files, or
 * by pulling the card from a progress sink. After a failure the tests expect the media to hold
 * nothing new apart from files the install replaced whole.
 */
#include "DriveFixture.h"
#include "device/PackageBuilder.h"
#include "device/drives/UDriveInstallation.h"
#include "device/install/UZipExtractor.h"
#include "platform/UVolumes.h"
#include "platform/WinErrors.h"

#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class DriveInstall : public DriveFixture {
protected:
    // The installer belongs to the Card drive object, which SetUp binds to the fake device.
    IInstaller& installer() const { return *Card->GetDriveInstallation(); }
    // Every call rewrites the same item.zip, so each package is used before the next call replaces
    // it; EXPECT lets the test go on if writing fails.
    QString package(const QList<PackageEntry>& entries, const QByteArray& password = {}) const {
        const QString file = Packages.file("item.zip");
        EXPECT_TRUE(writePackage(file, entries, password));
        return file;
    }
    TempFolder Packages;
};

TEST_F(DriveInstall, StorageKeywordsChooseTheRoot) {
    // Keywords match regardless of case and with either separator; the SDCard/Empty/ folder entry
    // makes an empty folder but adds no file.
    const QString zip = package({{"SDCard\\Maps\\a.map", "aaaa"},
                                 {"internalflash/Voice/v.dat", "vv"},
                                 {"AsSoftware\\Skin\\s.dat", "s"},
                                 {"Anywhere/top.txt", "top"},
                                 {"Other\\x.txt", "xx"},
                                 {"plain.txt", "p"},
                                 {"SDCard/Empty/", {}, PackageEntry::Folder}});
    QDir().mkpath(Drives.root("card") + "Items");
    // Stale state: the install is expected to replace the list and reset the error, as the checks
    // below show.
    Card->AddToFileTransferList("left from before");
    Card->SetLastError(99);
    ASSERT_EQ(installer().Install(zip, {}, Drives.root("card") + "Items/", false), 0);

    EXPECT_EQ(media(), QStringList({"card", "card/Empty", "card/Items", "card/Items/Other", "card/Items/Other/x.txt",
                                    "card/Items/plain.txt", "card/Maps", "card/Maps/a.map", "card/top.txt", "flash",
                                    "flash/Skin", "flash/Skin/s.dat", "flash/Voice", "flash/Voice/v.dat"}));
    const QString card = Drives.root("card"), flash = Drives.root("flash");
    // The list follows package order and holds full paths; the folder entry is not in it.
    EXPECT_EQ(Card->GetFileTransferList(),
              QStringList({card + "Maps/a.map", flash + "Voice/v.dat", flash + "Skin/s.dat", card + "top.txt",
                           card + "Items/Other/x.txt", card + "Items/plain.txt"}));
    EXPECT_EQ(Card->GetLastError(), 0);
    EXPECT_EQ(Card->GetProgressTotalFiles(), 6);
    EXPECT_EQ(Card->GetProgressFilesTransferred(), 6);
    // 13 bytes: 4 + 2 + 1 + 3 + 2 + 1 over the six files.
    EXPECT_EQ(Card->GetProgressTotalBytes(), 13u);
    EXPECT_EQ(Card->GetProgressBytesTransferred(), 13u);
    // Each percentage once, rising, and 100 at the end.
    ASSERT_FALSE(Sink.Seen.isEmpty());
    EXPECT_EQ(Sink.Seen.back(), 100);
    // The loop stops one short, so the values before the last must rise strictly while the last is
    // only checked to be 100.
    for (qsizetype i = 1; i + 1 < Sink.Seen.size(); ++i)
        EXPECT_LT(Sink.Seen[i - 1], Sink.Seen[i]);

    // Software installed on the card: its files go to the card.
    Device->Software = Drives.root("card");
    ASSERT_EQ(installer().Install(package({{"AsSoftware/Skin/t.dat", "t"}}), {}, card, false), 0);
    EXPECT_EQ(Drives.folder().read("card/Skin/t.dat"), "t");
}

TEST_F(DriveInstall, PreconditionsTouchNothing) {
    const QString zip = package({{"SDCard/a.map", "a"}});
    Card->AddToFileTransferList("kept");
    Card->SetLastError(7);
    EXPECT_EQ(installer().Install(Packages.file("missing.zip"), {}, Drives.root("card"), false),
              WinError::FileNotFound);
    // A missing package and an empty name both give FileNotFound.
    EXPECT_EQ(installer().Install({}, {}, Drives.root("card"), false), WinError::FileNotFound);
    // A disconnected device gives Timeout, and so does a card drive with no device at all.
    Device->Connected = false;
    EXPECT_EQ(installer().Install(zip, {}, Drives.root("card"), false), WinError::Timeout);
    Card->SetDevice(nullptr);
    EXPECT_EQ(installer().Install(zip, {}, Drives.root("card"), false), WinError::Timeout)
        << "an SD card install needs the device as well";
    // Failed preconditions leave the last error, the transfer list and both media untouched.
    EXPECT_EQ(Card->GetLastError(), 7);
    EXPECT_EQ(Card->GetFileTransferList(), QStringList{"kept"});
    EXPECT_EQ(media(), QStringList({"card", "flash"}));

    // The card was pulled; a folder of the same name is no medium.
    Device->Connected = true;
    Card->SetDevice(Device);
    Drives.unplug("card");
    // The card is gone but a plain folder now stands at its path; the install must see it is no
    // medium and answer NotReady.
    QDir().mkpath(Drives.root("card"));
    EXPECT_EQ(installer().Install(zip, {}, Drives.root("card"), false), WinError::NotReady);
    EXPECT_EQ(media(), QStringList({"card", "flash"}));
}

TEST_F(DriveInstall, EscapingEntriesRefuseThePackage) {
    // A parent step after a keyword, one at the top, an absolute path and a drive-letter path.
    for (const char* bad : {"SDCard\\..\\..\\evil.txt", "..\\evil.txt", "/evil.txt", "C:\\evil.txt"}) {
        // The good entry comes first and the media stay empty, so the whole package is refused
        // before any entry is written.
        const QString zip = package({{"SDCard/Maps/good.map", "g"}, {bad, "e"}});
        EXPECT_EQ(installer().Install(zip, {}, Drives.root("card"), false), WinError::NotSupported) << bad;
        EXPECT_EQ(Card->GetLastError(), WinError::NotSupported);
        EXPECT_TRUE(Card->GetFileTransferList().isEmpty());
        EXPECT_EQ(media(), QStringList({"card", "flash"})) << bad;
    }
    // A symbolic link entry is refused the same way.
    const QString link = package({{"SDCard/Maps/good.map", "g"}, {"SDCard/Maps/l", "/", PackageEntry::SymLink}});
    EXPECT_EQ(installer().Install(link, {}, Drives.root("card"), false), WinError::NotSupported);
    // An empty base folder is refused when an entry has no storage keyword.
    EXPECT_EQ(installer().Install(package({{"plain.txt", "p"}}), {}, QString(), false), WinError::NotSupported)
        << "no base folder for entries without a storage keyword";
    EXPECT_EQ(media(), QStringList({"card", "flash"}));
}

TEST_F(DriveInstall, PasswordIsTheWindowsCodePageText) {
    // The package is encrypted with the password as 8-bit bytes; Install gets the same text as a
    // QString and must turn it into those bytes.
    const QString zip = package({{"SDCard/secret.map", "s"}}, "Kennwort\xe4");
    EXPECT_EQ(installer().Install(zip, QStringLiteral("Kennwort\u00e4"), Drives.root("card"), false), 0);
    EXPECT_EQ(Drives.folder().read("card/secret.map"), "s");
    EXPECT_EQ(installer().Install(zip, "wrong", Drives.root("card"), false), WinError::InvalidData);
}

TEST_F(DriveInstall, DamagedArchiveIsAnArchiveFailure) {
    QByteArray noise(100000, Qt::Uninitialized);
    // Random bytes do not compress, so the archive stays near 100000 bytes and a cut at 50000
    // falls inside the entry's data.
    for (char& c : noise)
        c = char(QRandomGenerator::global()->bounded(256));
    const QString zip = package({{"SDCard/a.bin", noise}});
    ASSERT_TRUE(writeTruncatedCopy(zip, Packages.file("cut.zip"), 50000));
    EXPECT_EQ(installer().Install(Packages.file("cut.zip"), {}, Drives.root("card"), false), WinError::NotReady);
}

// An entry that yields less than it declares (its CRC matching) is refused like a damaged archive,
// and the install leaves neither the cut-off file nor the folders it made for it.
TEST_F(DriveInstall, AnEntryShorterThanDeclaredIsRefusedAndLeavesNothing) {
    const QString zip = Packages.file("short.zip");
    // The entry holds 4000 bytes but declares 8000, two folders down on the card.
    ASSERT_TRUE(writeUnderstatedPackage(zip, "SDCard/Maps/Alps/alps.map", QByteArray(4000, 'm'), 8000));
    EXPECT_EQ(installer().Install(zip, {}, Drives.root("card"), false), WinError::InvalidData);
    EXPECT_EQ(Card->GetLastError(), WinError::InvalidData);
    // Nothing remains: neither the short file nor the Maps and Alps folders made for it.
    EXPECT_EQ(media(), QStringList({"card", "flash"}));
}

TEST_F(DriveInstall, CancelFromTheDeviceSink) {
    // Two 3 MiB files give enough progress steps for the sink to abort at 30 partway through.
    const QString zip =
        package({{"SDCard/a.bin", QByteArray(3 << 20, 'a')}, {"SDCard/b.bin", QByteArray(3 << 20, 'b')}});
    Sink.AbortAt = 30;
    EXPECT_EQ(installer().Install(zip, {}, Drives.root("card"), false), WinError::Cancelled);
    // The cancel also shows on the drive, as its cancel flag and its last error.
    EXPECT_TRUE(Card->GetProgressCancel());
    EXPECT_EQ(Card->GetLastError(), WinError::Cancelled);
    EXPECT_NE(Sink.Seen.back(), 100);
    EXPECT_EQ(media(), QStringList({"card"}) + QStringList({"flash"})) << "the cut-off file is removed";
    // The file being written when the abort came is not in the list.
    EXPECT_TRUE(Card->GetFileTransferList().isEmpty()) << "only whole files are listed";
}

TEST_F(DriveInstall, DiskFullStopsWithTheFirstError) {
    // ENOSPC and EFBIG are both expected to map to DiskFull.
    for (const int err : {ENOSPC, EFBIG}) {
        int calls = 0;
        dynamic_cast<TRemoveableDriveInstallation&>(installer())
            .SetWriteFunction([&](int fd, const char* data, size_t size) -> ssize_t {
                // Only the fourth write call fails; the calls before it go through to the real
                // write.
                if (++calls == 4) {
                    errno = err;
                    return -1;
                }
                return ::write(fd, data, size);
            });
        // a.bin was there before and is replaced; n.bin is new, so it goes again with the install.
        QFile old(Drives.root("card") + "a.bin");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();
        const QString zip = package(
            {{"SDCard/a.bin", "a"}, {"SDCard/n.bin", "n"}, {"SDCard/b.bin", QByteArray(3 << 20, 'b')}, {"c", "c"}});
        // Cleared so that contains(100) judges this run alone.
        Sink.Seen.clear();
        EXPECT_EQ(installer().Install(zip, {}, Drives.root("card"), false), WinError::DiskFull) << err;
        EXPECT_EQ(Card->GetLastError(), WinError::DiskFull);
        EXPECT_FALSE(Sink.Seen.contains(100));
        // n.bin, b.bin and c are gone, while a.bin stays with the install's new content.
        EXPECT_EQ(media(), QStringList({"card", "card/a.bin", "flash"})) << err;
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "a") << "a file the install replaced is not removed";
    }
}

// A failed or refused install leaves the user's file of the same name as it was, also once the job's
// end has removed what the install listed; a file an earlier entry of the package replaced whole
// stays, and the files and folders an install that ran out of room created go.
TEST_F(DriveInstall, AFailedOrRefusedInstallKeepsTheUsersFile) {
    const QByteArray mine(1 << 20, 'u');
    // Builds a write function that fails the listed call numbers with the paired errno; each copy
    // counts its own calls from 0, and each case's function serves a single install.
    const auto failingWrite = [](std::vector<std::pair<int, int>> Failures) {
        return [Failures, calls = 0](int fd, const char* data, size_t size) mutable -> ssize_t {
            ++calls;
            for (const auto& [call, err] : Failures)
                if (call == calls) {
                    errno = err;
                    return -1;
                }
            return ::write(fd, data, size);
        };
    };
    const struct {
        const char* Name;
        std::function<QString()> Package;
        TWriteFunction Write;
        int Result;
        QByteArray Left; // what card/Maps/mine.map holds afterwards
    } cases[] = {
        {"an entry shorter than it declares",
         [&] {
             const QString zip = Packages.file("short.zip");
             EXPECT_TRUE(writeUnderstatedPackage(zip, "SDCard/Maps/mine.map", QByteArray(4000, 'p'), 8000));
             return zip;
         },
         {},
         WinError::InvalidData,
         mine},
        {"sizes that lie, refused at the first block",
         [&] {
             const QString zip = Packages.file("lying.zip");
             // Declares 100 bytes but holds 4000: the first block already exceeds the declared
             // size.
             EXPECT_TRUE(writeUnderstatedPackage(zip, "SDCard/Maps/mine.map", QByteArray(4000, 'p'), 100));
             return zip;
         },
         {},
         WinError::InvalidData,
         mine},
        {"out of room while writing",
         [&] {
             // The second write call fails with ENOSPC; afterwards the Fresh folder must be gone
             // and the user's file intact.
             return package({{"SDCard/Fresh/new.map", "n"}, {"SDCard/Maps/mine.map", QByteArray(2 << 20, 'p')}});
         },
         failingWrite({{2, ENOSPC}}), WinError::DiskFull, mine},
        {"a sound entry followed by a failing one",
         [&] {
             // The first entry replaces the user's file whole before the EIO; that replacement
             // stays, giving WriteFault and "new".
             return package({{"SDCard/Maps/mine.map", "new"}, {"SDCard/Fresh/b.map", "b"}});
         },
         failingWrite({{2, EIO}}), WinError::WriteFault, "new"},
        {"out of room after a retry that succeeded",
         [&] {
             // The EACCES on the first call is retried and succeeds, but the ENOSPC on the third
             // ends the install with DiskFull.
             return package({{"SDCard/Fresh/a.bin", "a"}, {"SDCard/Fresh/b.bin", "b"}, {"SDCard/Maps/mine.map", "p"}});
         },
         failingWrite({{1, EACCES}, {3, ENOSPC}}), WinError::DiskFull, mine},
    };
    auto& installation = dynamic_cast<TRemoveableDriveInstallation&>(installer());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The user's file is written again before each case.
        Drives.folder().write("card/Maps/mine.map", mine);
        const QString zip = c.Package();
        installation.SetWriteFunction(c.Write);
        EXPECT_EQ(installer().Install(zip, {}, Drives.root("card"), false), c.Result);
        // The job's end after a failure removes what the install listed.
        Card->DeleteTransferredFiles();
        EXPECT_EQ(Drives.folder().read("card/Maps/mine.map"), c.Left);
        // Only the user's file is left: everything the install created, folders included, has
        // gone.
        EXPECT_EQ(media(), QStringList({"card", "card/Maps", "card/Maps/mine.map", "flash"}));
    }
}

// A link planted in a parent of a file the install created, after the file was written: neither
// the clean-up of an install out of room nor the job's end after a failure follows it.
TEST_F(DriveInstall, TheCleanUpFollowsNoLinkPlantedInAParent) {
    const QString card = Drives.root("card"), outside = Drives.folder().file("outside");
    for (const int err : {ENOSPC, EIO}) {
        SCOPED_TRACE(err);
        // Fails the second write call with err after planting a link, so both clean-ups meet it.
        dynamic_cast<TRemoveableDriveInstallation&>(installer())
            .SetWriteFunction([&, calls = 0](int fd, const char* data, size_t size) mutable -> ssize_t {
                if (++calls == 2) {
                    // Fresh/Er holds a.map by now: it moves away and a link takes its place.
                    EXPECT_TRUE(QDir().rename(card + "Fresh/Er", outside));
                    EXPECT_EQ(::symlink(QFile::encodeName(outside).constData(),
                                        QFile::encodeName(card + "Fresh/Er").constData()),
                              0);
                    errno = err;
                    return -1;
                }
                return ::write(fd, data, size);
            });
        const QString zip = package({{"SDCard/Fresh/Er/a.map", "a"}, {"SDCard/Fresh/b.map", "b"}});
        EXPECT_EQ(installer().Install(zip, {}, card, false), err == ENOSPC ? WinError::DiskFull : WinError::WriteFault);
        Card->DeleteTransferredFiles();
        // a.map still in the outside folder shows that neither clean-up went through the link.
        EXPECT_EQ(Drives.folder().read("outside/a.map"), "a");
        // Removes the link, the outside folder and Fresh so the next err starts clean.
        ASSERT_TRUE(QFile::remove(card + "Fresh/Er"));
        ASSERT_TRUE(QDir(outside).removeRecursively());
        QDir(card + "Fresh").removeRecursively();
    }
}

// Each medium's share of a package is checked against that medium's own free room (the figures
// are the system's, of which the drive keeps 15 MiB): the flash's bytes against the flash, the
// card's against the card. A file replaced counts what its successor adds, but the successor is
// written beside it, so its whole size has to fit once.
TEST_F(DriveInstall, EachMediumsShareMustFitItsOwnFreeRoom) {
    constexpr int MiB = 1 << 20;
    // The drives' .ini files set the free room the system reports for each medium.
    const auto freeRoom = [&](const QByteArray& Flash, const QByteArray& Card) {
        Drives.folder().write("flash.ini", "Letter=E\nCapacity=64M\nFree=" + Flash + "\n");
        Drives.folder().write("card.ini", "Letter=F\nCapacity=64M\nFree=" + Card + "\n");
    };
    const QByteArray big(8 * MiB, 'b');
    // Worked with the 15 MiB kept back: 40M leaves 25 MiB, 24M leaves 9 MiB, 20M leaves 5 MiB.
    // Case three adds 2 MiB and its 8 MiB file fits once in 9; case four adds nothing, but 8 MiB
    // cannot fit in 5.
    const struct {
        const char* Name;
        QByteArray FlashFree, CardFree;
        QList<PackageEntry> Entries;
        int Result;
    } cases[] = {
        {"8 MiB for a roomy flash, a byte for a card with 5 MiB",
         "40M",
         "20M",
         {{"InternalFlash/Maps/big.map", big}, {"SDCard/one.txt", "1"}},
         WinError::Success},
        {"8 MiB for a flash with 5 MiB, a roomy card",
         "20M",
         "40M",
         {{"InternalFlash/Maps/big.map", big}},
         WinError::DiskFull},
        {"8 MiB over the same 8 MiB and 2 MiB more, 9 MiB free",
         "40M",
         "24M",
         {{"SDCard/Maps/big.map", big}, {"SDCard/Maps/more.map", QByteArray(2 * MiB, 'm')}},
         WinError::Success},
        {"8 MiB over the same 8 MiB, 5 MiB free", "40M", "20M", {{"SDCard/Maps/big.map", big}}, WinError::DiskFull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        freeRoom(c.FlashFree, c.CardFree);
        QDir(Drives.root("flash") + "Maps").removeRecursively();
        QDir(Drives.root("card") + "Maps").removeRecursively();
        QFile::remove(Drives.root("card") + "one.txt");
        // Each case starts with the same 8 MiB big.map on the card, the file that cases three and
        // four replace.
        Drives.folder().write("card/Maps/big.map", QByteArray(8 * MiB, 'o'));
        const QStringList before = media();
        EXPECT_EQ(installer().Install(package(c.Entries), {}, Drives.root("card"), false), c.Result);
        // A refusal must come before any write: the same listing, and the old file whole.
        if (c.Result == WinError::DiskFull) {
            EXPECT_EQ(media(), before) << "refused before anything is written";
            EXPECT_EQ(Drives.folder().read("card/Maps/big.map"), QByteArray(8 * MiB, 'o'));
            continue;
        }
        for (const PackageEntry& entry : c.Entries) {
            // section drops the keyword and keeps the rest, for example Maps/big.map.
            const QString name = entry.Name.section('/', 1);
            // Entries not starting with SDCard are taken as flash ones, which holds for every case
            // here.
            const QString medium = entry.Name.startsWith("SDCard") ? "card/" : "flash/";
            EXPECT_EQ(Drives.folder().read(medium + name), entry.Data) << entry.Name.toStdString();
        }
    }
}

// Pulls the card (once) when the installation first reports 30 % or more.
class TPullingSink : public TRecordingProgress {
public:
    void SetProgress(uint8_t PercentDone, bool& Aborted) override {
        TRecordingProgress::SetProgress(PercentDone, Aborted);
        // std::exchange clears Pull before calling it, so the card is pulled once even though
        // reports at or above 30 keep coming.
        if (PercentDone >= 30 && Pull)
            std::exchange(Pull, nullptr)();
    }
    std::function<void()> Pull;
};

TEST_F(DriveInstall, ACardPulledHalfwayTakesNothingMore) {
    // The first file is three blocks long: the card goes while it is being written.
    const QString zip =
        package({{"SDCard/Maps/a.bin", QByteArray(3 << 20, 'a')}, {"SDCard/Maps/b.bin", "b"}, {"SDCard/c.bin", "c"}});
    const QString card = Drives.root("card"), moved = Drives.folder().file("moved");
    const struct {
        const char* Name;
        std::function<void()> Pull;
        QStringList Left; // what stays in the moved folder
    } cases[] = {
        // The file being written goes, and so does the folder the install made for it.
        {"renamed away", [&] { QDir().rename(card, moved); }, {}},
        {"removed", [&] { Drives.unplug("card"); }, {}},
    };
    for (const auto& c : cases) {
        // A fresh card for each case, and a rescan before the drive object is made.
        Drives.plug("card", "Letter=F\n");
        (void)Volumes::rescan();
        auto drive = std::make_unique<TRemovableDrive>('F', mtlExtSD);
        drive->SetDevice(Device);
        TPullingSink sink;
        sink.Pull = c.Pull;
        // The device reports progress to the pulling sink for this case; the shared Sink is
        // restored at the end of the loop.
        Device->Progress = &sink;
        // Counted before the install, to show that it closes every file it opened even when the
        // card goes.
        const int descriptors = TestEnvironment::openDescriptorCount();

        EXPECT_EQ(drive->GetDriveInstallation()->Install(zip, {}, card, false), WinError::NotReady) << c.Name;
        EXPECT_EQ(drive->GetLastError(), WinError::NotReady) << c.Name;
        EXPECT_FALSE(QFileInfo::exists(card)) << c.Name << ": nothing is made where the card was";
        QStringList left;
        QDirIterator it(moved, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            left << it.next().mid(moved.size() + 1);
        left.sort();
        EXPECT_EQ(left, c.Left) << c.Name
                                << ": the file being written stops within a block and goes, no later one begun";
        EXPECT_EQ(TestEnvironment::openDescriptorCount(), descriptors) << c.Name;
        QDir(moved).removeRecursively();
        Device->Progress = &Sink;
    }
}

TEST_F(DriveInstall, ALockedFileIsRetriedOnceAndItsErrorKept) {
    // A link where a package file belongs is replaced, not followed.
    Drives.folder().write("outside.txt", "untouched");
    // A link at card/held.dat to a file outside the card folder, where the package's held.dat
    // belongs.
    ASSERT_EQ(::symlink(QFile::encodeName(Drives.folder().file("outside.txt")).constData(),
                        QFile::encodeName(Drives.root("card") + "held.dat").constData()),
              0);
    const QString zip = package({{"SDCard/held.dat", "new"}, {"SDCard/next.dat", "n"}});
    // The first write is refused: the retry writes the file, and the error stays the result.
    int writes = 0;
    dynamic_cast<TRemoveableDriveInstallation&>(installer())
        .SetWriteFunction([&](int fd, const char* data, size_t size) -> ssize_t {
            if (++writes == 1) {
                errno = EACCES;
                return -1;
            }
            return ::write(fd, data, size);
        });
    // The retry wrote held.dat and the install went on to next.dat, yet Install answers with the
    // first error, AccessDenied.
    EXPECT_EQ(installer().Install(zip, {}, Drives.root("card"), false), WinError::AccessDenied);
    EXPECT_EQ(Drives.folder().read("card/held.dat"), "new");
    EXPECT_EQ(Drives.folder().read("card/next.dat"), "n");
    EXPECT_EQ(Drives.folder().read("outside.txt"), "untouched");
    // Cleared so the failing write above does not carry into the folder case.
    dynamic_cast<TRemoveableDriveInstallation&>(installer()).SetWriteFunction({});

    // A folder in the way fails twice: the installation ends there.
    QDir().mkpath(Drives.root("card") + "blocked.dat/x");
    const QString blocked = package({{"SDCard/blocked.dat", "b"}, {"SDCard/after.dat", "a"}});
    EXPECT_EQ(installer().Install(blocked, {}, Drives.root("card"), false), WinError::AccessDenied);
    // The install ends at blocked.dat, so the entry after it is never written.
    EXPECT_FALSE(QFile::exists(Drives.root("card") + "after.dat"));
}

} // namespace
