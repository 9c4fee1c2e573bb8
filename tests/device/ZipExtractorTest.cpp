/*
 * Tests of the package extractor and of how entry names are parsed. Most tests build a package
 * with the builder helpers, open a TZipExtractor on it, and plan every entry below one root folder
 * through a resolver. They then extract with an event sink that records each call and answers
 * retry and cancel as told, and compare the files left in the temporary folder. The calls run in
 * this order: construct (OpenResult), Plan, Extract, then Flush or one of the clean-ups
 * RemoveCreated or RemoveCreatedFolders. Some tests swap the write function to fail with a chosen
 * errno, lower the descriptor limit, or plant symbolic links, and TZipReader and TVersionInfo are
 * checked to refuse the same damaged archives.
 */
#include "device/PackageBuilder.h"
#include "device/install/UVersionInfo.h"
#include "device/install/UZipExtractor.h"
#include "device/install/UZipFileSource.h"
#include "device/install/UZipReader.h"
#include "platform/WinErrors.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// Every entry goes below one folder, at its stored path.
class ZipExtractor : public ::testing::Test {
protected:
    // "outside" is a sibling of the root that holds link targets, so a write that escaped the root
    // would show up there; because tree() lists it, every expected tree starts with "outside" and
    // "root".
    void SetUp() override {
        QDir().mkpath(FTemp.file("root"));
        QDir().mkpath(FTemp.file("outside"));
        FRoot = FTemp.file("root");
    }
    // Each item lands at the root joined with its parsed parts, so "Maps\\x.map" goes to
    // root/Maps/x.map, or into an existing folder whose name differs only in letter case.
    TZipResolver intoRoot() const {
        return [root = FRoot](const TZipItem& item) { return TZipDestination{root, item.Parts}; };
    }
    QString package(const QList<PackageEntry>& entries, const QByteArray& password = {}) {
        // The counter gives each package its own file (p1.zip, p2.zip, …), so a package written
        // earlier in a test stays intact while later ones are made.
        const QString file = FTemp.file("p" + QString::number(++FPackages) + ".zip");
        EXPECT_TRUE(writePackage(file, entries, password));
        return file;
    }
    // Every file and link below the temporary folder except the packages, relative to it.
    QStringList tree() const {
        QStringList found;
        // QDir::System also lists links whose target is gone, so a dangling link left behind would
        // still show up in the comparison.
        QDirIterator it(FTemp.path(), QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Packages lie in the same temporary folder and are skipped, so the tree shows only
            // what extraction and setup produced.
            if (!path.endsWith(".zip"))
                found << path.mid(FTemp.path().size() + 1);
        }
        // Sorting makes the comparison independent of the order the iterator walks the folders.
        found.sort();
        return found;
    }

    TempFolder FTemp;
    QString FRoot;
    int FPackages = 0;
};

// Records the events and answers as told.
class Events : public IZipExtractEvents {
public:
    // Only files are reported here: folder entries of a package never appear in Started.
    void FileStarting(const TZipItem&, const QString& FullPath) override { Started << FullPath; }
    bool Progress(uint64_t BytesDone) override {
        Bytes.push_back(BytesDone);
        // Progress answers false to cancel. With CancelAfter 2, the first report answers true (1 <
        // 2) and the second false (2 < 2 fails), so extraction stops on the second report; -1
        // never cancels.
        return CancelAfter < 0 || int(Bytes.size()) < CancelAfter;
    }
    void FileDone(const TZipItem&, const QString& FullPath, bool Created) override {
        // Created tells a newly made file from an existing one that was replaced.
        Done << FullPath + (Created ? " created" : " replaced");
    }
    bool Failed(const TZipItem& Item, int Code, bool Retried) override {
        Failures.push_back({Item.Name, Code, Retried});
        // RetryAnswer decides whether the extractor tries the item again; Retried marks a failure
        // that happened on such a second try.
        return RetryAnswer;
    }
    struct Failure {
        QString Name;
        int Code;
        bool Retried;
    };
    QStringList Started;
    QStringList Done;
    std::vector<uint64_t> Bytes;
    std::vector<Failure> Failures;
    int CancelAfter = -1;
    bool RetryAnswer = false;
};
} // namespace

// ParseZipName splits on both slash kinds and drops empty and "." parts. ".." anywhere, a leading
// separator, a drive letter with or without a separator, any colon, and the empty name are all
// marked unsafe. Parts are compared only for safe names.
TEST(ZipNames, UnsafeNamesAreMarked) {
    struct Case {
        const char* Name;
        bool Unsafe;
        const char* Parts;
    };
    const Case cases[] = {
        {"Maps/x.map", false, "Maps|x.map"},
        {"SDCard\\Maps\\x.map", false, "SDCard|Maps|x.map"},
        {"a//./b\\\\c", false, "a|b|c"},
        {"Maps/", false, "Maps"},
        {"../x", true, ""},
        {"a/../../x", true, ""},
        {"a\\..\\x", true, ""},
        {"/etc/passwd", true, ""},
        {"\\Windows\\x", true, ""},
        {"C:\\x", true, ""},
        {"C:x", true, ""},
        {"a/b:stream", true, ""},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        const TZipItem item = ParseZipName(c.Name);
        EXPECT_EQ(item.Unsafe, c.Unsafe) << c.Name;
        if (!c.Unsafe) {
            EXPECT_EQ(item.Parts.join('|').toStdString(), c.Parts) << c.Name;
        }
    }
}

// Two folders already exist under other letter cases, and X.MAP holds longer content that must be
// cut to the new three bytes.
TEST_F(ZipExtractor, ExtractsFoldersAndFilesAndOverwrites) {
    FTemp.write("root/maps/old.map", "old");
    FTemp.write("root/maps/X.MAP", "previous content that is longer");
    const QString zip = package({{"Maps/", {}, PackageEntry::Folder},
                                 {"Maps\\x.map", "new"},
                                 {"Maps/sub/deep.bin", QByteArray(3 * 1024 * 1024 + 17, 'd')},
                                 {"Empty/", {}, PackageEntry::Folder},
                                 {"top.txt", ""}});
    TZipExtractor extractor(zip, {});
    ASSERT_EQ(extractor.OpenResult(), 0);
    // Folder entries are not counted: three files, with a total of 3 + (3 MiB + 17) + 0 bytes.
    EXPECT_EQ(extractor.FileCount(), 3);
    EXPECT_EQ(extractor.TotalBytes(), uint64_t(3 + 3 * 1024 * 1024 + 17));
    ASSERT_EQ(extractor.Plan(intoRoot()), 0);
    Events events;
    ASSERT_EQ(extractor.Extract(events), 0);
    ASSERT_EQ(extractor.Flush(), 0);

    // Existing folders and files are reused whatever their letter case.
    EXPECT_EQ(tree(), QStringList({"outside", "root", "root/Empty", "root/maps", "root/maps/X.MAP", "root/maps/old.map",
                                   "root/maps/sub", "root/maps/sub/deep.bin", "root/top.txt"}));
    EXPECT_EQ(FTemp.read("root/maps/X.MAP"), "new");
    EXPECT_EQ(FTemp.read("root/maps/sub/deep.bin"), QByteArray(3 * 1024 * 1024 + 17, 'd'));
    EXPECT_EQ(events.Started, QStringList({FRoot + "/maps/X.MAP", FRoot + "/maps/sub/deep.bin", FRoot + "/top.txt"}));
    // Streamed in blocks, never as one piece.
    EXPECT_GE(events.Bytes.size(), 4u);
    // Progress values are cumulative, so the last one equals the total of all declared file sizes.
    EXPECT_EQ(events.Bytes.back(), extractor.TotalBytes());
}

// Each unsafe entry follows a sound one, so the check must refuse the whole package in Plan rather
// than stop partway through.
TEST_F(ZipExtractor, UnsafeEntriesRefuseTheWholePackage) {
    const QList<PackageEntry> bad[] = {
        {{"../escape.txt", "x"}},
        {{"a/../../escape.txt", "x"}},
        {{"/escape.txt", "x"}},
        {{"C:\\escape.txt", "x"}},
        {{"link", "/etc", PackageEntry::SymLink}},
    };
    for (const auto& entries : bad) {
        QList<PackageEntry> withGood = {{"good/first.txt", "x"}};
        withGood += entries;
        TZipExtractor extractor(package(withGood), {});
        ASSERT_EQ(extractor.OpenResult(), 0) << entries.first().Name.toStdString();
        // A symbolic link entry is refused like a path that escapes the root.
        EXPECT_EQ(extractor.Plan(intoRoot()), WinError::NotSupported) << entries.first().Name.toStdString();
        Events events;
        EXPECT_EQ(extractor.Extract(events), 0);
        EXPECT_EQ(tree(), QStringList({"outside", "root"})) << entries.first().Name.toStdString();
    }
}

TEST_F(ZipExtractor, ALinkOnTheMediumIsNeverFollowed) {
    const QString outside = FTemp.file("outside");
    // root/Maps is a link into "outside", so a write through it would land there.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(FRoot + "/Maps").constData()), 0);
    TZipExtractor extractor(package({{"Maps/x.map", "x"}}), {});
    ASSERT_EQ(extractor.Plan(intoRoot()), 0);
    Events events;
    // The extractor refuses with AccessDenied instead of writing through the link.
    EXPECT_EQ(extractor.Extract(events), WinError::AccessDenied);
    EXPECT_TRUE(QDir(outside).isEmpty());
}

// A link where a file of the package belongs is replaced, never followed; a write that fails once
// is tried again when the owner asks, and the second try writes the file whole.
TEST_F(ZipExtractor, ALinkAtTheTargetIsReplacedAndAFailedWriteRetried) {
    FTemp.write("outside/target.txt", "keep me");
    ASSERT_EQ(::symlink(QFile::encodeName(FTemp.file("outside/target.txt")).constData(),
                        QFile::encodeName(FRoot + "/x.txt").constData()),
              0);
    TZipExtractor extractor(package({{"x.txt", "fresh"}, {"y.txt", "y"}}), {});
    ASSERT_EQ(extractor.Plan(intoRoot()), 0);
    int writes = 0;
    // The first write call carries x.txt's content and the second y.txt's, so only y.txt fails
    // with EACCES.
    extractor.SetWriteFunction([&](int fd, const char* data, size_t size) -> ssize_t {
        if (++writes == 2) {
            errno = EACCES;
            return -1;
        }
        return ::write(fd, data, size);
    });
    Events events;
    events.RetryAnswer = true;
    EXPECT_EQ(extractor.Extract(events), 0);
    ASSERT_EQ(events.Failures.size(), 1u);
    EXPECT_EQ(events.Failures[0].Name, "y.txt");
    EXPECT_EQ(events.Failures[0].Code, WinError::AccessDenied);
    // The first failure is not itself a retry; the retry succeeds, so only one failure is
    // recorded.
    EXPECT_FALSE(events.Failures[0].Retried);
    EXPECT_EQ(FTemp.read("outside/target.txt"), "keep me");
    // The link at root/x.txt is replaced by a regular file, and its target keeps "keep me".
    EXPECT_FALSE(QFileInfo(FRoot + "/x.txt").isSymLink());
    EXPECT_EQ(FTemp.read("root/x.txt"), "fresh");
    EXPECT_EQ(FTemp.read("root/y.txt"), "y");
    EXPECT_EQ(events.Done, QStringList({FRoot + "/x.txt replaced", FRoot + "/y.txt created"}));
    EXPECT_EQ(tree(), QStringList({"outside", "outside/target.txt", "root", "root/x.txt", "root/y.txt"}));
}

// The clean-up of what an extraction created leaves the files it replaced, and reaches each file
// from its root without following a link placed in a parent since.
TEST_F(ZipExtractor, RemoveCreatedTakesOnlyItsOwnFilesAndFollowsNoLink) {
    // mine.map exists beforehand, so extraction replaces it rather than creating it; the other
    // three files are new.
    FTemp.write("root/Maps/mine.map", QByteArray(1 << 20, 'u'));
    TZipExtractor extractor(
        package({{"Maps/mine.map", "new"}, {"Maps/new.map", "n"}, {"Deep/Er/b.map", "b"}, {"Deep/c.map", "c"}}), {});
    ASSERT_EQ(extractor.Plan(intoRoot()), 0);
    Events events;
    ASSERT_EQ(extractor.Extract(events), 0);
    // After extraction, Deep/Er is moved outside and a link put in its place, so b.map can now be
    // reached only through a link.
    ASSERT_TRUE(QDir().rename(FRoot + "/Deep/Er", FTemp.file("outside/Er")));
    ASSERT_EQ(::symlink(QFile::encodeName(FTemp.file("outside/Er")).constData(),
                        QFile::encodeName(FRoot + "/Deep/Er").constData()),
              0);
    // new.map and Deep/c.map go; mine.map stays as replaced, and b.map stays because the link is
    // not followed. Folders stay as the expected tree shows.
    extractor.RemoveCreated();
    EXPECT_EQ(FTemp.read("root/Maps/mine.map"), "new") << "a file replaced whole stays";
    EXPECT_EQ(FTemp.read("outside/Er/b.map"), "b") << "the link in its parent is not followed";
    EXPECT_EQ(tree(), QStringList({"outside", "outside/Er", "outside/Er/b.map", "root", "root/Deep", "root/Deep/Er",
                                   "root/Maps", "root/Maps/mine.map"}));
}

TEST_F(ZipExtractor, ASecondFailureEndsTheExtraction) {
    // A non-empty folder named x.txt sits where the file belongs, so writing it fails on the first
    // try and on the retry.
    QDir().mkpath(FRoot + "/x.txt/inside");
    TZipExtractor extractor(package({{"x.txt", "x"}, {"later.txt", "y"}}), {});
    ASSERT_EQ(extractor.Plan(intoRoot()), 0);
    Events events;
    events.RetryAnswer = true;
    EXPECT_EQ(extractor.Extract(events), WinError::AccessDenied);
    ASSERT_EQ(events.Failures.size(), 2u);
    // The second failure is the retry, and it ends the extraction, so later.txt is never written.
    EXPECT_TRUE(events.Failures[1].Retried);
    EXPECT_FALSE(QFileInfo::exists(FRoot + "/later.txt"));
}

TEST_F(ZipExtractor, PasswordProtectedPackages) {
    // The password holds a non-ASCII Latin-1 byte, so it is compared as raw bytes.
    const QString zip = package({{"secret.txt", "classified"}}, "Geheim\xe4");
    {
        TZipExtractor extractor(zip, "Geheim\xe4");
        ASSERT_EQ(extractor.Plan(intoRoot()), 0);
        Events events;
        EXPECT_EQ(extractor.Extract(events), 0);
        EXPECT_EQ(FTemp.read("root/secret.txt"), "classified");
    }
    for (const QByteArray& wrong : {QByteArray("wrong"), QByteArray()}) {
        QFile::remove(FRoot + "/secret.txt");
        TZipExtractor extractor(zip, wrong);
        // A wrong or empty password is not detected by Plan; Extract refuses with InvalidData and
        // leaves no file.
        ASSERT_EQ(extractor.Plan(intoRoot()), 0);
        Events events;
        EXPECT_EQ(extractor.Extract(events), WinError::InvalidData) << wrong.constData();
        EXPECT_FALSE(QFileInfo::exists(FRoot + "/secret.txt"));
    }
}

TEST_F(ZipExtractor, MissingAndDamagedArchives) {
    // A missing file and an empty path both give FileNotFound.
    EXPECT_EQ(TZipExtractor(FTemp.file("none.zip"), {}).OpenResult(), WinError::FileNotFound);
    EXPECT_EQ(TZipExtractor(QString(), {}).OpenResult(), WinError::FileNotFound);
    const QString zip = package({{"a.bin", QByteArray(200000, 'a')}, {"b.bin", QByteArray(5000, 'b')}});
    const QString cut = FTemp.file("cut.zip");
    ASSERT_TRUE(writeTruncatedCopy(zip, cut, QFileInfo(zip).size() / 2));
    // A copy cut at half its size and a plain text file both open with NotReady rather than
    // InvalidData.
    EXPECT_EQ(TZipExtractor(cut, {}).OpenResult(), WinError::NotReady);
    FTemp.write("text.zip", "this is no archive");
    EXPECT_EQ(TZipExtractor(FTemp.file("text.zip"), {}).OpenResult(), WinError::NotReady);
}

TEST_F(ZipExtractor, WriteFailuresMapByMeaningAndLeaveNoPartialFile) {
    const struct {
        int Errno;
        int Expected;
    } cases[] = {{ENOSPC, WinError::DiskFull},
                 {EDQUOT, WinError::DiskFull},
                 {EFBIG, WinError::DiskFull},
                 {EIO, WinError::WriteFault}};
    // At 3 MiB the content takes more than one write call, so the second call fails partway
    // through the file.
    const QString zip = package({{"big.bin", QByteArray(3 * 1024 * 1024, 'b')}});
    for (const auto& c : cases) {
        int calls = 0;
        TZipExtractor extractor(zip, {});
        extractor.SetWriteFunction([&](int fd, const char* data, size_t size) -> ssize_t {
            if (++calls == 2) {
                errno = c.Errno;
                return -1;
            }
            return ::write(fd, data, size);
        });
        ASSERT_EQ(extractor.Plan(intoRoot()), 0);
        Events events;
        // ENOSPC, EDQUOT and EFBIG map to DiskFull and EIO to WriteFault; with RetryAnswer false
        // the failure is reported once, and the partial file is removed.
        EXPECT_EQ(extractor.Extract(events), c.Expected) << c.Errno;
        ASSERT_EQ(events.Failures.size(), 1u);
        EXPECT_EQ(events.Failures[0].Code, c.Expected);
        EXPECT_EQ(tree(), QStringList({"outside", "root"})) << c.Errno;
    }
}

TEST_F(ZipExtractor, CancelStopsAtOnce) {
    TZipExtractor extractor(package({{"a.bin", QByteArray(3 * 1024 * 1024, 'a')}, {"b.bin", "b"}}), {});
    ASSERT_EQ(extractor.Plan(intoRoot()), 0);
    Events events;
    events.CancelAfter = 2;
    // Cancel reports no failure, and it removes the partial a.bin; b.bin is never started.
    EXPECT_EQ(extractor.Extract(events), WinError::Cancelled);
    EXPECT_TRUE(events.Failures.empty());
    EXPECT_EQ(tree(), QStringList({"outside", "root"}));
}

// An entry that ends before its declared size (its CRC matching what it yields) is as damaged as
// one that runs past it; an entry that fails or is cancelled leaves no file, and the folders made
// for it go when the owner asks, while folders that were there and folders holding earlier
// entries' files stay.
TEST_F(ZipExtractor, AFailedEntryLeavesNeitherItsFileNorTheFoldersMadeForIt) {
    ASSERT_TRUE(QDir().mkpath(FTemp.file("root/Existing")));
    const QString shortEntry = FTemp.file("short.zip");
    // The entry declares 5,000 bytes but holds 1,000, with a CRC that matches those 1,000, so only
    // the size check can catch it.
    ASSERT_TRUE(writeUnderstatedPackage(shortEntry, "Existing/Maps/Alps/short.map", QByteArray(1000, 'm'), 5000));
    const struct {
        const char* Name;
        QString Package;
        int CancelAfter;
        int Expected;
        QStringList Tree;
    } cases[] = {
        {"an entry shorter than declared", shortEntry, -1, WinError::InvalidData, {"outside", "root", "root/Existing"}},
        {"cancelled in the second entry",
         package({{"Done/a.bin", "a"}, {"Done/More/b.bin", QByteArray(3 * 1024 * 1024, 'b')}}),
         2,
         WinError::Cancelled,
         {"outside", "root", "root/Done", "root/Done/a.bin", "root/Existing"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TZipExtractor extractor(c.Package, {});
        ASSERT_EQ(extractor.OpenResult(), 0);
        ASSERT_EQ(extractor.Plan(intoRoot()), 0);
        Events events;
        events.CancelAfter = c.CancelAfter;
        EXPECT_EQ(extractor.Extract(events), c.Expected);
        // Maps and Alps, made below the existing folder, go. In the cancel case Done stays because
        // it holds a.bin, while Done/More goes.
        extractor.RemoveCreatedFolders();
        EXPECT_EQ(tree(), c.Tree);
    }
    // A sound entry of the same kind is written whole.
    TZipExtractor sound(package({{"Existing/Maps/Alps/whole.map", QByteArray(5000, 'm')}}), {});
    ASSERT_EQ(sound.Plan(intoRoot()), 0);
    Events events;
    EXPECT_EQ(sound.Extract(events), 0);
    EXPECT_EQ(FTemp.read("root/Existing/Maps/Alps/whole.map"), QByteArray(5000, 'm'));
}

TEST_F(ZipExtractor, DeepPackagesDoNotRunOutOfDescriptors) {
    QList<PackageEntry> entries;
    for (int i = 0; i < 1500; ++i)
        entries.append(PackageEntry{QStringLiteral("tiles/%1/%2/t.bin").arg(i % 40).arg(i), "t"});
    // This entry goes into tiles/0/0, a folder made at the start, so the extractor must reach an
    // earlier folder again.
    entries.append(PackageEntry{"tiles/0/0/again.bin", "a"});
    TZipExtractor extractor(package(entries), {});
    ASSERT_EQ(extractor.Plan(intoRoot()), 0);
    Events events;
    // Far fewer descriptors than the package has folders.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const int rc = extractor.Extract(events);
    ::setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(extractor.Flush(), 0);
    EXPECT_EQ(FTemp.read("root/tiles/19/1499/t.bin"), "t");
    EXPECT_EQ(FTemp.read("root/tiles/0/0/again.bin"), "a");
    // 1,501 starts means every entry was written, the extra one included.
    EXPECT_EQ(int(events.Started.size()), 1501);
}

// A package is held to what its headers declare: an entry that yields more than its declared
// size ends the extraction before any of the excess is written and leaves no file, and an archive
// whose entries overlap (many small directory records over one large stream) is refused whole.
TEST_F(ZipExtractor, APackageIsHeldToWhatItDeclares) {
    constexpr qsizetype MiB = 1024 * 1024;
    const QString understated = FTemp.file("understated.zip");
    // 64 MiB of content is declared as 1,024 bytes; TotalBytes reports the declared figure.
    ASSERT_TRUE(writeUnderstatedPackage(understated, "big.map", QByteArray(64 * MiB, '\0'), 1024));
    {
        TZipExtractor extractor(understated, {});
        ASSERT_EQ(extractor.OpenResult(), 0);
        EXPECT_EQ(extractor.TotalBytes(), 1024u);
        ASSERT_EQ(extractor.Plan(intoRoot()), 0);
        Events events;
        EXPECT_EQ(extractor.Extract(events), WinError::InvalidData);
        ASSERT_EQ(events.Failures.size(), 1u);
        EXPECT_EQ(events.Failures[0].Code, WinError::InvalidData);
        // No progress was reported, so the failure came before the first block was written.
        EXPECT_TRUE(events.Bytes.empty()) << "nothing past the declared size was written";
        EXPECT_EQ(tree(), QStringList({"outside", "root"}));
    }

    const QByteArray stream(4 * MiB, 's');
    const struct {
        const char* Name;
        QByteArray Bytes;
    } overlapping[] = {
        {"20 entries nested in each other's data", nestedEntriesPackage(20, stream)},
        {"the same with zip64 fields", nestedEntriesPackage(20, stream, true)},
        {"20 directory records over one local header", sharedHeaderPackage(20, stream)},
    };
    for (const auto& c : overlapping) {
        SCOPED_TRACE(c.Name);
        FTemp.write("overlapping.zip", c.Bytes);
        // Under 5 MiB on disk while declaring 20 × 4 MiB, the archive is refused when it opens,
        // from the overlap alone.
        ASSERT_LT(c.Bytes.size(), 5 * MiB);
        TZipExtractor extractor(FTemp.file("overlapping.zip"), {});
        EXPECT_EQ(extractor.OpenResult(), WinError::InvalidData);
        // Plan still returns 0 after a failed open; Extract then answers with the open's
        // InvalidData without starting any entry.
        EXPECT_EQ(extractor.Plan(intoRoot()), 0);
        Events events;
        EXPECT_EQ(extractor.Extract(events), WinError::InvalidData);
        EXPECT_TRUE(events.Started.isEmpty());
        // Every other reader of packages (the download's check, the space estimates) refuses it too.
        EXPECT_FALSE(TZipReader(FTemp.file("overlapping.zip")).IsOpen());
        TVersionInfo info;
        info.SetFileName(FTemp.file("overlapping.zip"));
        EXPECT_FALSE(info.GetZipFileInfo());
    }
    // The same entries apart from each other are a sound package, also with zip64 fields (as an
    // archive past 4 GiB has them).
    for (const bool zip64 : {false, true}) {
        SCOPED_TRACE(zip64 ? "zip64" : "plain");
        // Three entries of 1,000 bytes each make the total of 3,000 checked below.
        FTemp.write("apart.zip", storedEntriesPackage(3, stream.left(1000), zip64));
        TZipExtractor extractor(FTemp.file("apart.zip"), {});
        ASSERT_EQ(extractor.OpenResult(), 0);
        EXPECT_EQ(extractor.TotalBytes(), 3000u);
        ASSERT_EQ(extractor.Plan(intoRoot()), 0);
        Events events;
        EXPECT_EQ(extractor.Extract(events), 0);
        EXPECT_EQ(FTemp.read("root/entry2.bin"), stream.left(1000));
    }
}

// A size no medium can hold is refused where a damaged archive is: declared through the zip64
// fields (CRC and headers otherwise sound), 2^62 bytes and more do not open for any reader of
// packages, so the estimates count nothing and nothing is extracted; a sound zip64 package opens.
TEST_F(ZipExtractor, ADeclaredSizeNoMediumCanHoldIsRefused) {
    const QByteArray stream(4096, 'd');
    const struct {
        const char* Name;
        QByteArray Bytes;
        bool Opens;
    } cases[] = {
        {"2^64-1", declaredSizePackage({~quint64(0)}, stream), false},
        {"2^63", declaredSizePackage({quint64(1) << 63}, stream), false},
        {"2^63-1", declaredSizePackage({(quint64(1) << 63) - 1}, stream), false},
        {"2^62", declaredSizePackage({quint64(1) << 62}, stream), false},
        {"just past the bound", declaredSizePackage({MaxDeclaredZipBytes + 1}, stream), false},
        // Each below the bound, together past it: the total the install counts never wraps.
        {"two halves and more", declaredSizePackage({MaxDeclaredZipBytes / 2 + 1, MaxDeclaredZipBytes / 2}, stream),
         false},
        {"2^64-1 after 1", declaredSizePackage({1, ~quint64(0)}, stream), false},
        {"sound zip64", storedEntriesPackage(3, stream, true), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FTemp.write("declared.zip", c.Bytes);
        const QString file = FTemp.file("declared.zip");
        TZipExtractor extractor(file, {});
        EXPECT_EQ(extractor.OpenResult(), c.Opens ? 0 : WinError::InvalidData);
        EXPECT_EQ(TZipReader(file).IsOpen(), c.Opens);
        TVersionInfo info;
        info.SetFileName(file);
        EXPECT_EQ(info.GetZipFileInfo(), c.Opens);
        // A refused archive counts 0; the sound package of three 4,096-byte entries is expected to
        // count 24,576 (3 × 8,192).
        EXPECT_EQ(info.SumTotalRequiredSpace(), c.Opens ? 3 * 8192 : 0);
        // As with overlapping entries, Plan passes and the refusal shows in Extract, which writes
        // nothing.
        EXPECT_EQ(extractor.Plan(intoRoot()), 0);
        Events events;
        EXPECT_EQ(extractor.Extract(events), c.Opens ? 0 : WinError::InvalidData);
        EXPECT_EQ(tree(),
                  c.Opens ? QStringList({"outside", "root", "root/entry0.bin", "root/entry1.bin", "root/entry2.bin"})
                          : QStringList({"outside", "root"}));
    }
}
