/*
 * Tests the single process-wide removable-drive list against a simulated drives folder. TSimDrives
 * plugs volumes in as an .ini plus a folder, and the fixture routes the list's added, removed and
 * selection-dialog callbacks into Events. Each test changes the folder, calls refresh(), and
 * compares the recorded events, the listed letters and the current drive. SetUp and TearDown set
 * and clear the callbacks on the shared list, because it outlives every test.
 */
#include "SimDrives.h"
#include "device/drives/URemovableDrives.h"

#include <gtest/gtest.h>

namespace {

// The list is one per process: every test starts from its own drives folder and a refresh.
class RemovableDrivesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The callback checks that the sender passed in is the singleton itself.
        List.SetOnMediaAdded([this](TRemovableDrives* sender) {
            EXPECT_EQ(sender, &List);
            Events << "added";
        });
        List.SetOnMediaRemoved([this](TRemovableDrives*) { Events << "removed"; });
        // The fixture object is the dialog's key, and TearDown unregisters by the same key.
        List.RegisterSelectionDialog(this, [this] { Events << "dialog"; });
        // The current drive is cleared and the list is refreshed against this test's empty folder,
        // so no drive of an earlier test survives. The events of that refresh are then dropped.
        List.SetCurrentDrive(nullptr);
        List.RefreshRemovableDrives();
        Events.clear();
    }
    void TearDown() override {
        List.SetOnMediaAdded(nullptr);
        List.SetOnMediaRemoved(nullptr);
        List.UnRegisterSelectionDialog(this);
        List.SetCurrentDrive(nullptr);
    }
    // Returns only the events of this one refresh, in the order the list raised them.
    QStringList refresh() {
        Events.clear();
        List.RefreshRemovableDrives();
        return Events;
    }
    // Walks the indices until GetDriveByIndex gives null, which an index past the end does (see
    // WhichVolumesAreListed).
    QString letters() const {
        QString s;
        for (int i = 0; List.GetDriveByIndex(i); ++i)
            s += List.GetDriveByIndex(i)->GetDriveLetter();
        return s;
    }
    TRemovableDrive* drive(char letter) const {
        // GetDriveByLetter reports success by its result and hands the drive out through d. This
        // helper folds a failure into null.
        TRemovableDrive* d = nullptr;
        return List.GetDriveByLetter(letter, d) ? d : nullptr;
    }

    TSimDrives Drives;
    // A reference to the singleton, so every test works on the same object.
    TRemovableDrives& List = TRemovableDrives::Instance();
    QStringList Events;
};

TEST_F(RemovableDrivesTest, OnlyOneList) {
    EXPECT_EQ(&TRemovableDrives::Instance(), &List);
    try {
        // Constructing the class directly must throw ERemovableDrive with the message checked
        // below.
        TRemovableDrives second;
        FAIL() << "a second list was made";
    } catch (const ERemovableDrive& e) {
        EXPECT_STREQ(e.what(), "Direct instantiation of this class is prohibited!");
    }
}

TEST_F(RemovableDrivesTest, WhichVolumesAreListed) {
    Drives.plug("card32", "Letter=F\nCapacity=32M\n");
    Drives.plug("card30", "Letter=G\nCapacity=30M\n");
    Drives.plug("reader", "Letter=H\nMedium=no\n");
    Drives.plug("disk", "Letter=I\nKind=fixed\nCapacity=8G\n");
    Drives.plug("dvd", "Letter=J\nKind=optical\nCapacity=4G\n");
    EXPECT_EQ(refresh(), QStringList({"dialog", "added"}));
    EXPECT_EQ(letters(), "F") << "32 - 15 = 17 MiB is enough, 30 - 15 = 15 MiB is not";
    // The letter lookup ignores case, so 'f' finds F.
    EXPECT_EQ(drive('f')->GetWorkingMediumTypeLocation(), mtlExtSD);
    // The capacity is reported after the 15 MiB held back: 32 MiB - 15 MiB = 17 MiB = 17825792
    // bytes.
    EXPECT_EQ(drive('F')->GetTotalCapacity(), 17 * 1024 * 1024);
    TRemovableDrive* d = nullptr;
    // A failed lookup returns false and leaves d null.
    EXPECT_FALSE(List.GetDriveByLetter('1', d));
    EXPECT_EQ(d, nullptr);
    EXPECT_FALSE(List.GetDriveByLetter('G', d));
    EXPECT_EQ(List.GetDriveByIndex(1), nullptr);
    EXPECT_EQ(List.GetDriveByIndex(-1), nullptr);
}

// Each step changes the folder, refreshes, and checks the events, the letters and the current
// drive.
TEST_F(RemovableDrivesTest, RefreshTable) {
    struct Step {
        const char* what;
        std::function<void()> change;
        QStringList events;
        QString letters;
        char current; // the current drive after the refresh (F before each step), 0 for none
    };
    // Two cards with distinct serials, and F made current before the table runs.
    Drives.plug("a", "Letter=F\nSerial=0000-0001\nCapacity=64M\n");
    Drives.plug("b", "Letter=G\nSerial=0000-0002\nCapacity=64M\n");
    refresh();
    List.SetCurrentDrive(drive('F'));
    const QList<Step> steps = {
        {"same cards again", [] {}, {"dialog"}, "FG", 'F'},
        {"another card under the current letter",
         [&] {
             // The same letter with a new serial counts as a different card. It is reported as
             // removed and added, and the current drive is cleared.
             Drives.unplug("a");
             Drives.plug("a2", "Letter=F\nSerial=0000-0003\nCapacity=64M\n");
         },
         {"dialog", "removed", "added"},
         "FG",
         0},
        {"a card inserted", [&] { Drives.plug("c", "Letter=K\nCapacity=64M\n"); }, {"dialog", "added"}, "FGK", 'F'},
        {"a card taken out", [&] { Drives.unplug("b"); }, {"dialog", "removed"}, "FK", 'F'},
        {"a reader without a card", [&] { Drives.plug("r", "Letter=M\nMedium=no\n"); }, {"dialog"}, "FK", 'F'},
        {"a card goes into the reader",
         [&] { Drives.folder().write("r.ini", "Letter=M\nCapacity=64M\n"); },
         {"dialog", "added"},
         "FKM",
         'F'},
        {"another card under a letter that is not current",
         [&] {
             Drives.unplug("c");
             Drives.plug("c2", "Letter=K\nCapacity=64M\nLabel=OTHER\n");
         },
         {"dialog", "removed", "added"},
         "FKM",
         'F'},
    };
    for (const Step& s : steps) {
        // A step that cleared the current drive would leave the next step nothing to check, so F
        // is made current again.
        if (!List.GetCurrentDrive())
            List.SetCurrentDrive(drive('F'));
        s.change();
        EXPECT_EQ(refresh(), s.events) << s.what;
        EXPECT_EQ(letters(), s.letters) << s.what;
        if (s.current)
            EXPECT_EQ(List.GetCurrentDrive(), drive(s.current)) << s.what;
        else
            EXPECT_EQ(List.GetCurrentDrive(), nullptr) << s.what;
    }
    // Taking out the current card clears the current drive.
    List.SetCurrentDrive(drive('K'));
    Drives.unplug("c2");
    EXPECT_EQ(refresh(), QStringList({"dialog", "removed"})) << "the current card taken out";
    EXPECT_EQ(List.GetCurrentDrive(), nullptr);
}

TEST_F(RemovableDrivesTest, TheDeviceIsNeverACard) {
    // E carries a device identity file, so it is listed but never counted as a card. F's version
    // DLL is written in lower case and still found.
    Drives.plug("flash", "Letter=E\nCapacity=1G\n", {"DeviceInfo.txt", "MirtIdentifiers/Version.DLL"});
    Drives.plug("prepared", "Letter=F\nCapacity=1G\n", {"mirtidentifiers/version.dll"});
    Drives.plug("blank", "Letter=G\nCapacity=1G\n");
    refresh();
    EXPECT_EQ(letters(), "EFG");
    // All three volumes are counted when false is passed; passing true leaves one out.
    EXPECT_EQ(List.Count(false), 3);
    EXPECT_EQ(List.Count(true), 2);
    TRemovableDrive* unique = nullptr;
    // Only F counts as holding the version DLL, even though E has one too. Being alone, F is
    // handed out as the unique drive.
    EXPECT_EQ(List.CountVersionDLL(unique), 1);
    EXPECT_EQ(unique, drive('F'));

    // The list starts with a stray entry, which shows that GetRemovableDrives replaces its
    // contents rather than appending.
    QList<TRemovableDrive*> cards{nullptr};
    List.GetRemovableDrives(&cards, false);
    EXPECT_EQ(cards, (QList<TRemovableDrive*>{drive('F'), drive('G')}));
    List.GetRemovableDrives(&cards, true);
    EXPECT_EQ(cards, QList<TRemovableDrive*>{drive('F')});
    // A null output list is accepted.
    List.GetRemovableDrives(nullptr, true);

    Drives.plug("prepared2", "Letter=H\nCapacity=1G\n", {"MirtIdentifiers/Version.DLL"});
    refresh();
    // With two prepared cards the count is 2, and no drive is unique.
    EXPECT_EQ(List.CountVersionDLL(unique), 2);
    EXPECT_EQ(unique, nullptr);
}

TEST_F(RemovableDrivesTest, WorkersKeepTheirCloneAcrossRefreshes) {
    Drives.plug("card", "Letter=F\nCapacity=64M\n", {"Maps/a.map"});
    refresh();
    List.SetCurrentDrive(drive('F'));
    // The clone is owned here and outlives the drive objects that the next refresh frees.
    const std::unique_ptr<TRemovableDrive> job = List.GetCurrentDrive()->Clone();
    Drives.unplug("card");
    refresh(); // frees every drive object of the list
    EXPECT_EQ(List.GetCurrentDrive(), nullptr);
    // The clone sees the unplugged volume as empty rather than failing.
    EXPECT_FALSE(job->HasMedium());
    TPathList dirs, files;
    job->ScanDirectory(job->GetRoot() + "Maps", true, dirs, files, 0);
    EXPECT_EQ(files.Count(), 0);
}

TEST_F(RemovableDrivesTest, SelectionDialogsRegisterOnce) {
    int rebuilt = 0;
    const int dialog = 0;
    // A second registration under the same key keeps the first callback, and a null key is
    // ignored. So one refresh adds exactly 1.
    List.RegisterSelectionDialog(&dialog, [&] { ++rebuilt; });
    List.RegisterSelectionDialog(&dialog, [&] { rebuilt += 100; });
    List.RegisterSelectionDialog(nullptr, [&] { rebuilt += 1000; });
    refresh();
    EXPECT_EQ(rebuilt, 1);
    // After unregistering, refreshes no longer call the callback.
    List.UnRegisterSelectionDialog(&dialog);
    refresh();
    EXPECT_EQ(rebuilt, 1);
}

} // namespace
