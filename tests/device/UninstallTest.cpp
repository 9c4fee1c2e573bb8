/*
 * Exercises the uninstall rule set: how a file mask matches a name, how storage keywords map to
 * storages, which files a set of delete and keep rules selects under a temporary root, which
 * scanner is asked to list a folder, and whether cloning copies the rules. The UninstallFiles
 * fixture writes five 5-byte files and points the anywhere path at the temporary root. Each of its
 * tests then adds rules and calls GetFilesToDelete through a real TStorageScanner, comparing
 * sorted root-relative paths. RecordingScanner stands in where only the choice of scanner matters.
 */
#include "device/install/UUninstall.h"
#include "support/TestEnvironment.h"

#include "device/QtPrinters.h"
#include <QDir>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>

namespace {
// Strips the root prefix by its length, so every path must start with Root. Sorting makes the
// comparison independent of scan order. For Root "/tmp/x/" and the path "/tmp/x/Maps/a.map" the
// name is "Maps/a.map".
QStringList relativeNames(const QList<TScannedFile>& files, const QString& root) {
    QStringList names;
    for (const TScannedFile& f : files)
        names << f.Path.mid(root.size());
    names.sort();
    return names;
}

// Remembers which folders it was asked for and lists nothing.
class RecordingScanner : public IDirectoryScanner {
public:
    // Records the folder and appends it with the caller's tag as a scanned directory, but adds no
    // files. A test can therefore see which scanner was chosen and that no file gets reported.
    void ScanDirectory(const QString& Dir, bool, QList<TScannedDirectory>& DirList, QList<TScannedFile>&,
                       int Tag) override {
        Asked << Dir;
        DirList.append({Dir, Tag});
    }
    QStringList Asked;
};
} // namespace

// Matching ignores letter case and only * is a wildcard, so a ? in the mask matches only a literal
// ?. An empty mask matches nothing and a mask without * must equal the whole name. "ab*ba" against
// "aba" is false, so the fixed prefix and suffix may not share characters.
TEST(Uninstall, MaskTable) {
    const struct {
        const char* Mask;
        const char* Name;
        bool Matches;
    } cases[] = {
        {"*.map", "A.MAP", true},       {"*.map", "b.map", true}, {"*.map", "c.map.bak", false},
        {"*", "anything.at.all", true}, {"*", "", true},          {"x?.txt", "x?.txt", true},
        {"x?.txt", "xa.txt", false},    {"", "a", false},         {"ab*ba", "aba", false},
        {"ab*ba", "abba", true},        {"a*b*c", "aXbYc", true}, {"a*b*c", "acb", false},
        {"map", "MAP", true},           {"map", "map2", false},   {"\xc3\x84*", "\xc3\xa4.map", false},
        {"**.map", "x.map", true},      {"*a*", "bab", true},     {"*.map", ".map", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesUninstallMask(QString::fromUtf8(c.Name), QString::fromUtf8(c.Mask)), c.Matches)
            << c.Mask << " / " << c.Name;
}

// Keywords match ignoring case, and unknown or empty ones fall back to stAnywhere. A directory
// item gets a trailing backslash unless it is empty, and StorageAsString returns the argument that
// belongs to the item's storage.
TEST(Uninstall, StorageKeywordsAndDirectories) {
    const struct {
        const char* Keyword;
        TStorage Storage;
    } cases[] = {{"sdcard", stSDCard},
                 {"INTERNALFLASH", stInternalFlash},
                 {"AsSoftware", stAsSoftware},
                 {"Anywhere", stAnywhere},
                 {"", stAnywhere},
                 {"Flash", stAnywhere}};
    for (const auto& c : cases)
        EXPECT_EQ(StorageFromKeyword(c.Keyword), c.Storage) << c.Keyword;
    EXPECT_EQ(TDirectoryItem(stAnywhere, "Maps").Directory(), "Maps\\");
    EXPECT_EQ(TDirectoryItem(stAnywhere, "Maps\\").Directory(), "Maps\\");
    EXPECT_EQ(TDirectoryItem(stAnywhere, "").Directory(), "");
    const TFileItem rule(stSDCard, "x", "*.map", true);
    EXPECT_EQ(rule.StorageAsString("flash", "card", "any", "soft"), "card");
    EXPECT_EQ(TFileItem(stAsSoftware, "", "*", false).StorageAsString("flash", "card", "any", "soft"), "soft");
}

class UninstallFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Root ends in a slash so that relativeNames yields names without a leading separator.
        Root = Dir.path() + "/";
        // Every file holds five bytes, which filesToDelete checks against each reported size.
        for (const char* f : {"Maps/a.map", "Maps/b.txt", "Maps/Sub/c.map", "Maps/Sub/keep.map", "Other/d.map"})
            Dir.write(f, "12345");
        // Only the anywhere path is set, so stAsSoftware rules find no root until a test sets one.
        Rules.SetAnyWherePath(Root);
    }
    // Scans with a fresh TStorageScanner on Root as the second scanner and no first scanner,
    // expects a zero result, and returns sorted relative names. The defaults ask for a local scan
    // that honours AsSoftware rules.
    QStringList filesToDelete(bool remote = false, bool ignoreAsSoftware = false) {
        TStorageScanner scanner(Root);
        QList<TScannedFile> files;
        EXPECT_EQ(Rules.GetFilesToDelete(files, remote, ignoreAsSoftware, {nullptr, &scanner}), 0);
        for (const TScannedFile& f : files)
            EXPECT_EQ(f.Size, 5);
        return relativeNames(files, Root);
    }
    // Delete rules take a storage, while keep rules are always stAnywhere. Rule directories are
    // written with backslashes.
    void deleteRule(const char* dir, const char* mask, bool recursive, TStorage storage = stAnywhere) {
        Rules.DeleteFiles().Add(std::make_unique<TFileItem>(storage, dir, mask, recursive));
    }
    void keepRule(const char* dir, const char* mask, bool recursive) {
        Rules.KeepFiles().Add(std::make_unique<TFileItem>(stAnywhere, dir, mask, recursive));
    }

    TempFolder Dir;
    QString Root;
    TUninstall Rules;
};

TEST_F(UninstallFiles, NonRecursiveRuleStaysInItsFolder) {
    deleteRule("Maps", "*.MAP", false);
    EXPECT_EQ(filesToDelete(), QStringList{"Maps/a.map"});
}

// The keep rule on Maps\Sub takes only keep.map out of the earlier result.
TEST_F(UninstallFiles, RecursiveRuleAndKeepOnASubFolder) {
    deleteRule("Maps", "*.map", true);
    EXPECT_EQ(filesToDelete(), (QStringList{"Maps/Sub/c.map", "Maps/Sub/keep.map", "Maps/a.map"}));
    keepRule("Maps\\Sub", "keep.map", false);
    EXPECT_EQ(filesToDelete(), (QStringList{"Maps/Sub/c.map", "Maps/a.map"}));
}

// A keep rule covering the same files as a delete rule wins, leaving only the file under Other.
TEST_F(UninstallFiles, KeepBeatsDelete) {
    deleteRule("Maps", "*.map", true);
    deleteRule("Other", "*", false);
    keepRule("Maps", "*.map", true);
    EXPECT_EQ(filesToDelete(), QStringList{"Other/d.map"});
}

// An stAsSoftware rule selects nothing until the software path is set, and the ignoreAsSoftware
// flag switches it off again.
TEST_F(UninstallFiles, RootsAndStorages) {
    deleteRule("Maps", "*.map", false, stAsSoftware);
    EXPECT_TRUE(filesToDelete().isEmpty()) << "no software root set";
    Rules.SetSoftwarePath(Root);
    EXPECT_EQ(filesToDelete(), QStringList{"Maps/a.map"});
    EXPECT_TRUE(filesToDelete(false, true).isEmpty()) << "AsSoftware rules ignored";
}

// Symbolic links into another temporary folder, and rule directories climbing with .., leave the
// result unchanged. Only the four real files under Maps are listed, and the outside file still
// exists afterwards.
TEST_F(UninstallFiles, NeverLeavesTheRootNorFollowsLinks) {
    TempFolder outside;
    outside.write("secret.map", "x");
    ASSERT_TRUE(QFile::link(outside.path(), Root + "Maps/link"));
    ASSERT_TRUE(QFile::link(outside.path(), Root + "Linked"));
    deleteRule("Maps", "*", true);
    deleteRule("Linked", "*", true);
    deleteRule("..\\", "*", true);
    deleteRule("Maps\\..\\..\\", "*", true);
    EXPECT_EQ(filesToDelete(), (QStringList{"Maps/Sub/c.map", "Maps/Sub/keep.map", "Maps/a.map", "Maps/b.txt"}));
    EXPECT_TRUE(QFile::exists(outside.file("secret.map")));
}

// With the anywhere root on /card/, a local scan asks the second scanner and a remote scan asks
// the first. A root equal to the internal flash path goes to the first scanner even locally. With
// no second scanner nothing is listed and the result stays empty.
TEST(Uninstall, ChoiceOfScan) {
    TUninstall rules;
    rules.DeleteFiles().Add(std::make_unique<TFileItem>(stAnywhere, "Maps", "*", false));
    rules.SetAnyWherePath("/card/");
    rules.SetInternalFlashPath("/flash/");
    QList<TScannedFile> files;

    RecordingScanner device, drive;
    rules.GetFilesToDelete(files, false, false, {&device, &drive});
    EXPECT_EQ(drive.Asked, QStringList{"/card/Maps/"});
    EXPECT_TRUE(device.Asked.isEmpty());

    rules.GetFilesToDelete(files, true, false, {&device, &drive});
    EXPECT_EQ(device.Asked, QStringList{"/card/Maps/"}) << "remote asks the device";

    rules.SetAnyWherePath("/flash/");
    rules.GetFilesToDelete(files, false, false, {&device, nullptr});
    // The count of 2 is the remote call above plus this one.
    EXPECT_EQ(device.Asked.size(), 2) << "the flash root is the device's";

    rules.SetAnyWherePath("/card/");
    RecordingScanner unused;
    rules.GetFilesToDelete(files, false, false, {&unused, nullptr});
    EXPECT_TRUE(unused.Asked.isEmpty()) << "no drive: nothing is listed";
    EXPECT_TRUE(files.isEmpty());
}

// Clearing the original's keep list after Clone leaves the copy's list, its item fields and its SD
// card path intact. HasEntries turns true once rules have been added.
TEST(Uninstall, CloneIsDeep) {
    TUninstall rules;
    EXPECT_FALSE(rules.HasEntries());
    rules.DeleteEmptyDirs().Add(std::make_unique<TDirectoryItem>(stSDCard, "Maps"));
    rules.KeepFiles().Add(std::make_unique<TFileItem>(stAnywhere, "Maps", "*.idx", true));
    rules.SetSDCardPath("/card/");
    EXPECT_TRUE(rules.HasEntries());
    const auto copy = rules.Clone();
    rules.KeepFiles().Clear();
    ASSERT_EQ(copy->KeepFiles().Count(), 1);
    EXPECT_EQ(copy->KeepFiles().GetItem(0)->FileMask(), "*.idx");
    EXPECT_TRUE(copy->KeepFiles().GetItem(0)->Recursive());
    EXPECT_EQ(copy->DeleteEmptyDirs().GetItem(0)->Directory(), "Maps\\");
    EXPECT_EQ(copy->SDCardPath(), "/card/");
}
