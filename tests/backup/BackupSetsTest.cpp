/*
 * Tests the store of backup sets kept under registry keys, and a set's check that a folder holds
 * its data. BackupSetsTest points the registry at a fresh temporary folder through an environment
 * variable. It writes keys either through TRegistryBackupSets or by hand with writeKey, then reads
 * them back through a new store or directly with TRegistry. The tests cover how stamps become key
 * and folder names, which keys loading skips or deletes, an add cut off at each kill point, the
 * result codes, the iterator after removals, newest-first ordering and the search for a free
 * minute. BackupDataFoundTest needs no registry: it builds folders and identity files and asks a
 * lone set whether they are its own.
 */
#include "backup/URegistryBackupSets.h"
#include "foundation/UDateText.h"
#include "platform/UPaths.h"
#include "platform/URegistry.h"
#include "support/KillTable.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Seconds default to 0, so most stamps here fall on a whole minute.
TDateTime at(int y, int mo, int d, int h, int mi, int s = 0) {
    return DateText::encode(QDate(y, mo, d), QTime(h, mi, s));
}

// Every set made here has UUID "uuid-1", product "P1", no card and a 13-digit flash size that
// needs more than 32 bits. The leading true is what loads back as IsIncomplete in
// WrittenSetLoadsBackWithoutSeconds.
std::unique_ptr<TBackupSet> makeSet(const QString& serial, TDateTime ts, const QString& description = "d",
                                    const QString& pathFlash = "/b/Flash/") {
    return std::make_unique<TBackupSet>(true, serial, "uuid-1", "P1", ts, description, pathFlash, 1234567890123LL,
                                        false, "/b/SD", 0);
}

class BackupSetsTest : public ::testing::Test {
protected:
    TempFolder FDir;
    // FDir is declared first, so it is constructed before this initializer reads its path. Each
    // test therefore starts with an empty hive stored inside FDir, where
    // AKilledAddLeavesTheSetWholeOrAbsent finds HKCU.reg.
    ScopedEnv FEnv{"TREKORA_REGISTRY_DIR", FDir.path()};

    static bool keyExists(const QString& key) { return TRegistry(rkCurrentUser).KeyExists(key); }
    static QStringList keysOf(const QString& key) {
        TRegistry reg(rkCurrentUser);
        // A key that cannot be opened gives an empty list, the same as a key with no subkeys.
        return reg.OpenKeyReadOnly(key) ? reg.GetKeyNames() : QStringList();
    }
    // A set key written by hand: every value as the store writes it, then overrides.
    static void writeKey(const QString& serial, const QString& name, const std::function<void(TRegistry&)>& edit = {}) {
        TRegistry reg(rkCurrentUser);
        // Uses the same BaseKey + serial + "\" + stamp layout the store reads. The nine values
        // below are the ones the store writes, in its order.
        ASSERT_TRUE(reg.OpenKey(TRegistryBackupSets::BaseKey + serial + "\\" + name, true));
        reg.WriteInteger("IsIncomplete", 0);
        reg.WriteString("UUID", "u");
        reg.WriteString("ProductID", "p");
        reg.WriteString("Description", "desc");
        reg.WriteString("PathFlash", "/f/");
        reg.WriteString("SizeFlash", "42");
        reg.WriteInteger("IncludesSDCard", 1);
        reg.WriteString("PathSDCard", "/s");
        reg.WriteString("SizeSDCard", "7");
        // edit runs after every default, so it can delete a value or rewrite it with the wrong
        // type, making one broken key per call.
        if (edit)
            edit(reg);
    }
};

TEST_F(BackupSetsTest, KeyNamesAndFolderStamps) {
    // Seconds are dropped: 14:05:59 gives "14:05". Exact midnight drops the time entirely, while
    // midnight plus 30 seconds keeps "00:00", so the two stay distinct keys.
    EXPECT_EQ(BackupTimestamp::keyName(at(2024, 3, 9, 14, 5, 59)), "2024-03-09 14:05");
    EXPECT_EQ(BackupTimestamp::keyName(at(2024, 3, 9, 0, 0)), "2024-03-09");
    EXPECT_EQ(BackupTimestamp::keyName(at(2024, 3, 9, 0, 0, 30)), "2024-03-09 00:00");
    // Folder names swap the space and colon for an underscore and dashes, and keep the time even
    // at exact midnight.
    EXPECT_EQ(BackupTimestamp::folderName(at(2024, 3, 9, 0, 0)), "2024-03-09_00-00");
    EXPECT_EQ(BackupTimestamp::folderName(at(2024, 12, 31, 23, 59, 59)), "2024-12-31_23-59");
    EXPECT_EQ(BackupTimestamp::parseKeyName("2024-03-09 14:05"), at(2024, 3, 9, 14, 5));
    EXPECT_EQ(BackupTimestamp::parseKeyName("2024-03-09"), at(2024, 3, 9, 0, 0));
    // A name that is no stamp parses to nothing usable, and this is how "not a date" is told
    // apart.
    EXPECT_FALSE(BackupTimestamp::parseKeyName("Backup of May"));
}

TEST_F(BackupSetsTest, WrittenSetLoadsBackWithoutSeconds) {
    {
        TRegistryBackupSets store("SN1");
        // 0 means added. The stamp carries 42 seconds, but the key is named "14:05".
        EXPECT_EQ(store.AddBackupSet(makeSet("SN1", at(2024, 3, 9, 14, 5, 42), "Holiday")), 0);
    }
    TRegistry reg(rkCurrentUser);
    ASSERT_TRUE(reg.OpenKeyReadOnly(TRegistryBackupSets::BaseKey + "SN1\\2024-03-09 14:05"));
    // Sizes are stored as strings, so 1234567890123 survives intact, while IsIncomplete is stored
    // as an integer.
    EXPECT_EQ(reg.GetValueNames(), QStringList({"IsIncomplete", "UUID", "ProductID", "Description", "PathFlash",
                                                "SizeFlash", "IncludesSDCard", "PathSDCard", "SizeSDCard"}));
    EXPECT_EQ(reg.GetDataType("IsIncomplete"), rdInteger);
    EXPECT_EQ(reg.ReadString("SizeFlash"), "1234567890123");

    TRegistryBackupSets loaded("SN1");
    TBackupSet* set = loaded.First();
    ASSERT_NE(set, nullptr);
    // The loaded stamp comes from the key name, so the 42 seconds are gone.
    EXPECT_EQ(set->Timestamp(), at(2024, 3, 9, 14, 5));
    EXPECT_EQ(set->SerialNumber(), "SN1");
    EXPECT_EQ(set->Description(), "Holiday");
    EXPECT_EQ(set->SizeFlash(), 1234567890123LL);
    EXPECT_TRUE(set->IsIncomplete());
    EXPECT_EQ(set->PathSDCard(), "/b/SD");
}

// Each broken key is skipped; the good one beside it loads.
TEST_F(BackupSetsTest, UnreadableKeysAreSkipped) {
    writeKey("SN1", "2024-01-01 10:00");
    writeKey("SN1", "not a date");
    // Broken cases: a flag stored as a string, ProductID missing, a SizeSDCard that is no number,
    // and a path stored as an integer.
    writeKey("SN1", "2024-01-02 10:00", [](TRegistry& r) { r.WriteString("IsIncomplete", "1"); });
    writeKey("SN1", "2024-01-03 10:00", [](TRegistry& r) { r.DeleteValue("ProductID"); });
    writeKey("SN1", "2024-01-04 10:00", [](TRegistry& r) { r.WriteString("SizeSDCard", "12kB"); });
    writeKey("SN1", "2024-01-05 10:00", [](TRegistry& r) { r.WriteInteger("PathFlash", 3); });
    TRegistryBackupSets store("SN1");
    // Only the 10:00 key reads cleanly.
    ASSERT_EQ(store.Count(), 1);
    EXPECT_EQ(store.First()->Timestamp(), at(2024, 1, 1, 10, 0));
    EXPECT_EQ(store.First()->SizeSDCard(), 7);
    EXPECT_TRUE(store.First()->IncludesSDCard());
    // The key that lacks a value was left half-written by a crash: it is gone, the others stay.
    EXPECT_EQ(
        keysOf(TRegistryBackupSets::BaseKey + "SN1"),
        (QStringList{"2024-01-01 10:00", "2024-01-02 10:00", "2024-01-04 10:00", "2024-01-05 10:00", "not a date"}));
}

// Records that an older version left with only some of their values (killed between two of its
// nine writes) are removed when the sets are loaded, and no longer take their minute.
TEST_F(BackupSetsTest, HalfWrittenRecordsAreRemovedAtLoad) {
    writeKey("SN1", "2024-01-01 10:00", [](TRegistry& r) {
        for (const char* name : {"IncludesSDCard", "PathSDCard", "SizeSDCard"})
            r.DeleteValue(name);
    });
    writeKey("SN2", "2024-01-01 10:00", [](TRegistry& r) { r.DeleteValue("SizeSDCard"); });
    writeKey("SN2", "2024-01-01 11:00");
    // An empty serial loads the sets of every device.
    const TRegistryBackupSets all("");
    EXPECT_EQ(all.Count(), 1);
    // SN1's only key lacked values, so once it is removed the emptied device key is deleted as
    // well.
    EXPECT_FALSE(keyExists(TRegistryBackupSets::BaseKey + "SN1")) << "a device key left empty goes too";
    EXPECT_EQ(keysOf(TRegistryBackupSets::BaseKey + "SN2"), QStringList{"2024-01-01 11:00"});
    // The half-written SN2 key at 10:00 is removed, so a request at 10:00:30 gets 10:00 back.
    EXPECT_EQ(TRegistryBackupSets::FreeTimestamp("SN2", {}, at(2024, 1, 1, 10, 0, 30)), at(2024, 1, 1, 10, 0));
}

// A set added while the process is killed at any point is there whole or not at all.
TEST_F(BackupSetsTest, AKilledAddLeavesTheSetWholeOrAbsent) {
    writeKey("SN1", "2024-01-01 10:00");
    // The hive holding one complete set, copied back before each run so every kill starts from the
    // same state.
    const QByteArray old = FDir.read("HKCU.reg");
    std::vector<std::pair<std::string, int>> loaded;
    const auto runs =
        KillTable::Run([&] { FDir.write("HKCU.reg", old); },
                       [] {
                           TRegistryBackupSets store("SN1");
                           (void)store.AddBackupSet(makeSet("SN1", at(2024, 2, 1, 9, 30), "new"));
                       },
                       [&](const KillTable::TRun& Run) {
                           TRegistry reg(rkCurrentUser);
                           const bool present =
                               reg.OpenKeyReadOnly(TRegistryBackupSets::BaseKey + "SN1\\2024-02-01 09:30");
                           const int values = present ? int(reg.GetValueNames().size()) : 0;
                           // The new key either does not exist or has all nine values.
                           EXPECT_TRUE(values == 0 || values == 9) << values << " values after a kill at " << Run.Name;
                           loaded.emplace_back(Run.Name, TRegistryBackupSets("SN1").Count());
                       });
    // The kill points are after the hive is locked, after its replacement is written and after
    // that is renamed; "(through)" is the uncut run. The counts below show the new set counting
    // only from the rename on.
    EXPECT_EQ(KillTable::Names(runs), "hive:locked, replace:written, replace:renamed, (through)");
    ASSERT_EQ(loaded.size(), 4u);
    EXPECT_EQ(loaded[1].second, 1) << "before the rename the old record stands alone";
    EXPECT_EQ(loaded[2].second, 2);
    EXPECT_EQ(loaded[3].second, 2);
}

TEST_F(BackupSetsTest, AllDevicesOrOne) {
    writeKey("SN1", "2024-01-01 10:00");
    writeKey("SN2", "2024-01-01 11:00");
    writeKey("SN2", "2024-01-01 12:00");
    // Three sets over two devices; an unknown serial simply gives 0.
    EXPECT_EQ(TRegistryBackupSets("").Count(), 3);
    EXPECT_EQ(TRegistryBackupSets("SN2").Count(), 2);
    EXPECT_EQ(TRegistryBackupSets("SN3").Count(), 0);
}

TEST_F(BackupSetsTest, ResultsTable) {
    TRegistryBackupSets store("SN1");
    TRegistryBackupSets other("SN1");
    // Adding null gives -1 and removing null gives -2. Removing a set this store does not hold
    // gives -1, even when another store with the same serial holds it.
    EXPECT_EQ(store.AddBackupSet(nullptr), -1);
    EXPECT_EQ(store.RemoveBackupSet(nullptr), -2);
    EXPECT_FALSE(store.UpdateBackupSet(nullptr));
    EXPECT_EQ(store.First(), nullptr);
    EXPECT_EQ(store.Next(), nullptr);
    EXPECT_FALSE(store.HasNext());

    auto owned = makeSet("SN1", at(2024, 1, 1, 10, 0));
    TBackupSet* set = owned.get();
    ASSERT_EQ(store.AddBackupSet(std::move(owned)), 0);
    // other was loaded before the add, so it does not hold set.
    EXPECT_EQ(other.RemoveBackupSet(set), -1);
    EXPECT_FALSE(other.UpdateBackupSet(set));
    EXPECT_EQ(store.First(), set);
    EXPECT_EQ(store.Next(), nullptr);

    set->SetIsIncomplete(false);
    // Update rewrites the existing key, and a freshly loaded store sees the cleared flag.
    EXPECT_TRUE(store.UpdateBackupSet(set));
    EXPECT_FALSE(TRegistryBackupSets("SN1").First()->IsIncomplete());
}

// The device key goes with its last set; the base key stays.
TEST_F(BackupSetsTest, RemovalDeletesEmptyDeviceKeyOnly) {
    TRegistryBackupSets store("SN1");
    auto a = makeSet("SN1", at(2024, 1, 1, 10, 0));
    auto b = makeSet("SN1", at(2024, 1, 1, 11, 0));
    TBackupSet* pa = a.get();
    TBackupSet* pb = b.get();
    store.AddBackupSet(std::move(a));
    store.AddBackupSet(std::move(b));
    // The first removal leaves the sibling key; the second takes the device key with it.
    EXPECT_EQ(store.RemoveBackupSet(pa), 0);
    EXPECT_EQ(keysOf(TRegistryBackupSets::BaseKey + "SN1"), QStringList({"2024-01-01 11:00"}));
    EXPECT_EQ(store.RemoveBackupSet(pb), 0);
    EXPECT_FALSE(keyExists(TRegistryBackupSets::BaseKey + "SN1"));
    EXPECT_TRUE(keyExists(TRegistryBackupSets::BaseKey));
    EXPECT_EQ(store.Count(), 0);
}

TEST_F(BackupSetsTest, MidnightKeys) {
    {
        TRegistryBackupSets store("SN1");
        store.AddBackupSet(makeSet("SN1", at(2024, 5, 1, 0, 0)));
        // Exact midnight gives "2024-05-01"; 00:00:40 keeps its time and gives "2024-05-02 00:00".
        store.AddBackupSet(makeSet("SN1", at(2024, 5, 2, 0, 0, 40)));
    }
    QStringList keys = keysOf(TRegistryBackupSets::BaseKey + "SN1");
    keys.sort();
    EXPECT_EQ(keys, QStringList({"2024-05-01", "2024-05-02 00:00"}));

    // Both load as exactly midnight; writing and removing still reach the key each came from.
    TRegistryBackupSets loaded("SN1");
    ASSERT_EQ(loaded.Count(), 2);
    std::vector<TBackupSet*> sets{loaded.First(), loaded.Next()};
    for (TBackupSet* s : sets) {
        // Once loaded, both stamps are whole days: "00:00" parses as midnight and the 40 seconds
        // are lost.
        EXPECT_EQ(s->Timestamp(), std::floor(s->Timestamp()));
        s->SetIsIncomplete(false);
        // The update must reach the key the set came from; otherwise a new "2024-05-02" key would
        // appear beside "2024-05-02 00:00".
        EXPECT_TRUE(loaded.UpdateBackupSet(s));
    }
    keys = keysOf(TRegistryBackupSets::BaseKey + "SN1");
    keys.sort();
    EXPECT_EQ(keys, QStringList({"2024-05-01", "2024-05-02 00:00"}));
    for (TBackupSet* s : sets)
        EXPECT_EQ(loaded.RemoveBackupSet(s), 0);
    EXPECT_FALSE(keyExists(TRegistryBackupSets::BaseKey + "SN1"));
}

TEST_F(BackupSetsTest, IteratorPositionAfterRemoval) {
    TRegistryBackupSets store("SN1");
    std::vector<TBackupSet*> sets;
    for (int h = 10; h < 13; ++h) {
        auto s = makeSet("SN1", at(2024, 1, 1, h, 0));
        sets.push_back(s.get());
        store.AddBackupSet(std::move(s));
    }
    store.First();
    store.Next();
    // The iterator now stands on the last of three sets.
    ASSERT_EQ(store.Next(), sets[2]);
    // Position 2 no longer exists: back to the set before.
    store.RemoveBackupSet(sets[2]);
    EXPECT_FALSE(store.HasNext());
    store.First();
    store.Next(); // position 1
    store.RemoveBackupSet(sets[0]);
    // Still points at a set (now the second of one): nothing after it.
    EXPECT_FALSE(store.HasNext());
    store.RemoveBackupSet(sets[1]);
    EXPECT_EQ(store.First(), nullptr);
}

TEST_F(BackupSetsTest, DateComparerPutsNewestFirst) {
    auto a = makeSet("S", at(2024, 1, 1, 10, 0));
    auto b = makeSet("S", at(2024, 1, 2, 10, 0));
    // Compare gives 1 when the first set is older, so sorting with the comparer puts the newest
    // first.
    EXPECT_EQ(TBackupSetDateComparer::Compare(a.get(), b.get()), 1);
    EXPECT_EQ(TBackupSetDateComparer::Compare(b.get(), a.get()), -1);
    EXPECT_EQ(TBackupSetDateComparer::Compare(a.get(), a.get()), 0);
    std::vector<TBackupSet*> list{a.get(), b.get()};
    std::sort(list.begin(), list.end(), TBackupSetDateComparer());
    EXPECT_EQ(list.front(), b.get());
}

TEST_F(BackupSetsTest, SerialThatIsNoPlainNameWritesNothing) {
    TRegistryBackupSets store("");
    // A serial with path parts still reports 0, but no key is made under the base key or outside
    // it.
    EXPECT_EQ(store.AddBackupSet(makeSet("..\\..\\Trekora", at(2024, 1, 1, 10, 0))), 0);
    EXPECT_TRUE(keysOf(TRegistryBackupSets::BaseKey).isEmpty());
    EXPECT_FALSE(keyExists("\\Software\\Trekora\\Trekora"));
}

TEST_F(BackupSetsTest, FreeTimestampSkipsTakenMinutes) {
    const TDateTime now = at(2024, 1, 1, 10, 0, 30);
    // With no minute taken, the minute of now is used and its seconds are dropped.
    EXPECT_EQ(TRegistryBackupSets::FreeTimestamp("SN1", FDir.path(), now), at(2024, 1, 1, 10, 0));
    writeKey("SN1", "2024-01-01 10:00");
    QDir().mkpath(FDir.file("Backup/SN1/2024-01-01_10-01/Flash"));
    // 10:00 is taken by a registry key and 10:01 by a Backup/SN1/2024-01-01_10-01 folder under the
    // given root. The search steps one minute at a time to 10:02.
    EXPECT_EQ(TRegistryBackupSets::FreeTimestamp("SN1", FDir.path(), now), at(2024, 1, 1, 10, 2));
    // Another device's sets do not count.
    EXPECT_EQ(TRegistryBackupSets::FreeTimestamp("SN2", FDir.path(), now), at(2024, 1, 1, 10, 0));
    writeKey("SN1", "2024-01-02 00:00");
    // An empty root skips the folder check. A key spelled "2024-01-02 00:00" still takes exact
    // midnight, even though the store itself names that minute "2024-01-02", so 00:01 comes next.
    EXPECT_EQ(TRegistryBackupSets::FreeTimestamp("SN1", {}, at(2024, 1, 2, 0, 0)), at(2024, 1, 2, 0, 1));
}

class BackupDataFoundTest : public ::testing::Test {
protected:
    TempFolder FDir;
    // The serial SN1, UUID UUID-A and stamp 10:05 are what the path and identity-file checks match
    // against.
    TBackupSet FSet{false, "SN1", "UUID-A", "P", at(2024, 1, 1, 10, 5), "", "", 0, false, "", 0};

    QString flash(const QString& serial) {
        // Creates Backup/<serial>/2024-01-01_10-05/Flash/, the layout this set's stamp yields.
        const QString p = FDir.file("Backup/" + serial + "/2024-01-01_10-05/Flash/");
        QDir().mkpath(p);
        return p;
    }
};

TEST_F(BackupDataFoundTest, ByIdentityFileOrPath) {
    const QString ok = flash("SN1");
    // With no identity file the path decides: a trailing slash is optional, but the serial's case
    // ("sn1") and the minute (10:06) must both match.
    EXPECT_TRUE(FSet.BackupDataFound(ok));
    EXPECT_TRUE(FSet.BackupDataFound(Paths::excludeTrailingDelimiter(ok)));
    EXPECT_FALSE(FSet.BackupDataFound(flash("sn1")));
    EXPECT_FALSE(FSet.BackupDataFound(FDir.file("Backup/SN1/2024-01-01_10-06/Flash/")));
    EXPECT_FALSE(FSet.BackupDataFound(FDir.file("elsewhere/")));

    // The identity file decides, ignoring case, whatever the path.
    const QString other = FDir.file("moved/");
    FDir.write("moved/DeviceInfo.txt", ";Sig:abc\r\n[DeviceInfo]\r\nSerialNumber=sn1\r\nUUID=uuid-a\r\n");
    // With an identity file, its SerialNumber and UUID decide, compared ignoring case, wherever
    // the folder is. A signature line before the section does not prevent the match.
    EXPECT_TRUE(FSet.BackupDataFound(other));
    FDir.write("Backup/SN1/2024-01-01_10-05/Flash/DeviceInfo.txt", "[DeviceInfo]\nSerialNumber=SN2\nUUID=UUID-A\n");
    // An identity file naming another serial makes even the set's own folder fail.
    EXPECT_FALSE(FSet.BackupDataFound(ok));
    FDir.write("moved/DeviceInfo.txt", "[DeviceInfo]\nSerialNumber=SN1\n");
    // An identity file without a UUID does not match.
    EXPECT_FALSE(FSet.BackupDataFound(other));

    // Empty: the set's own PathFlash.
    FSet.SetPathFlash(FDir.file("moved"));
    FDir.write("moved/DeviceInfo.txt", "[DeviceInfo]\nSerialNumber=SN1\nUUID=UUID-A\n");
    // With no argument, the set's own PathFlash is checked, and it works even without a trailing
    // slash.
    EXPECT_TRUE(FSet.BackupDataFound());
}

TEST_F(BackupDataFoundTest, UpdatePathFollowsOnlyAnExistingSDSibling) {
    FSet.SetPathSDCard("/old/SD");
    QDir().mkpath(FDir.file("a/Flash"));
    // The flash path always moves. The SD path follows only when an SD folder exists beside the
    // new Flash folder; otherwise it keeps "/old/SD".
    FSet.UpdatePath(FDir.file("a/Flash/"));
    EXPECT_EQ(FSet.PathFlash(), FDir.file("a/Flash/"));
    EXPECT_EQ(FSet.PathSDCard(), "/old/SD");
    QDir().mkpath(FDir.file("b/Flash"));
    QDir().mkpath(FDir.file("b/SD"));
    FSet.UpdatePath(FDir.file("b/Flash/"));
    EXPECT_EQ(FSet.PathSDCard(), FDir.file("b/SD"));
}

} // namespace
