// The signed breaking-update file on the device: what a breaking software update records, what the
// cleaning passes drop, and that an unsigned file or a failed series never changes what is there.
#include "InstallJobsFixture.h"

#include "app/updates/UBreakingFile.h"
#include "app/updates/UMainProgramUpdates.h"
#include "foundation/UCryptography.h"
#include "foundation/UIniFile.h"
#include "platform/UAtomicReplace.h"

#include <QDir>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Counts the opens of one file (by its name in its folder) since the last Take. The system notes
// each open as it happens, so the count is complete when the call that opened returns. Closes are
// watched too: the system merges an event into an equal one just before it, and a close stands
// between two opens.
class OpenCount {
public:
    explicit OpenCount(const QString& File) : FName(QFileInfo(File).fileName().toUtf8()) {
        FQueue = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(FQueue, 0);
        EXPECT_GE(
            ::inotify_add_watch(FQueue, QFile::encodeName(QFileInfo(File).path()).constData(), IN_OPEN | IN_CLOSE), 0);
    }
    ~OpenCount() { ::close(FQueue); }
    OpenCount(const OpenCount&) = delete;
    OpenCount& operator=(const OpenCount&) = delete;
    int Take() {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(FQueue, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & IN_OPEN) && event->len > 0 && FName == event->name)
                    ++count;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        return count;
    }

private:
    QByteArray FName;
    int FQueue = -1;
};

// The presenter's own update part over a connected device with software 4.1 and the 4.x map
// MAP_EU_2_9 on its flash; the map MAP=ALPS (an identifier no INI key can hold) of the 4.x group
// "Alps" is on the PC.
class BreakingFileTest : public InstallJobsTest {
protected:
    void SetUp() override {
        InstallJobsTest::SetUp();
        Updates.reset();
        WriteCatalog(Download, ControllerCatalog()
                                   .replace("<Device hardwareID=\"HW_1\"/>", "<Device hardwareID=\"0x2A01\"/>")
                                   .replace("MAP_ALPS", "MAP=ALPS"));
        device();
        start();
        find("MAP=ALPS")->AddAvailableOnFlag(Search.file("MAP=ALPS.zip"), mtlHDD);
    }
    TBreakingFile& breaking() { return dynamic_cast<TMainProgramUpdates&>(*context().Seams().Updates).Breaking(); }
    QString fileName() { return breaking().GetBreakingFileName(); }
    // Every section with its keys, in file order: "Section: key key".
    QStringList content() {
        const TIniFile ini(fileName());
        QStringList result;
        for (const QString& section : ini.ReadSections())
            result << section + ":" + QStringList(ini.ReadSection(section)).join(' ').prepend(' ');
        return result;
    }
    QByteArray bytes() {
        QFile file(fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Writes the sections and signs the file.
    void writeSigned(const QByteArray& Text) {
        QFile file(fileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Text);
        file.close();
        ASSERT_EQ(TCryptography::SignFile(fileName(), {}), 0);
    }
    QStringList section(TCatalogItemClass ItemClass) {
        QStringList list;
        EXPECT_TRUE(breaking().ReadBreakingSection(ItemClass, list));
        return list;
    }
    // No work copy is left beside the file.
    void expectNoWorkCopy() {
        EXPECT_TRUE(QDir(QFileInfo(fileName()).path()).entryList({".*"}, QDir::Files | QDir::Hidden).isEmpty());
    }
};

} // namespace

TEST_F(BreakingFileTest, FirstBreakingUpdateNotesTheOldSoftwareAndALaterOneOnlyItsHistory) {
    ASSERT_TRUE(fileName().endsWith("/MirtIdentifiers/breaking.ini"));
    QStringList none;
    EXPECT_FALSE(breaking().ReadBreakingSection(cicMap, none)) << "no file yet";

    breaking().RecordBreakingUpdate(find("SW_C"));
    EXPECT_TRUE(TBreakingFile::IsBreakingFileValid(fileName()));
    expectNoWorkCopy();
    // The map the PC holds under an identifier no key can take is left out; the rest is written.
    EXPECT_EQ(content(), (QStringList{"Software: SW_A", "History: SW_C", "TMapItem: MAP_EU_2_9"}));
    EXPECT_EQ(section(cicMap), QStringList{"MAP_EU_2_9"});
    EXPECT_EQ(TIniFile(fileName()).ReadString("History", "SW_C", {}), "1");

    writeSigned("[Software]\r\nSW_OLD=1\r\n[History]\r\nSW_X=1\r\n");
    breaking().RecordBreakingUpdate(find("SW_C"));
    EXPECT_EQ(content(), (QStringList{"Software: SW_OLD", "History: SW_X SW_C", "TMapItem: MAP_EU_2_9"}));
    EXPECT_TRUE(TBreakingFile::IsBreakingFileValid(fileName()));

    // A software update that breaks nothing writes nothing.
    const QByteArray before = bytes();
    breaking().RecordBreakingUpdate(find("SW_B"));
    EXPECT_EQ(bytes(), before);
}

TEST_F(BreakingFileTest, OneCleaningPassDropsEveryGroupWithACompatibleLocalItem) {
    writeSigned("[TMapItem]\r\nMAP_EU_2_10=1\r\nMAP_EU_3=1\r\nMAP_NOGROUP=1\r\nMAP_EU_41=1\r\n"
                "[TAnnouncerItem]\r\nANN_ANNA=1\r\n[TPOIItem]\r\nPOI_FUEL=1\r\n");
    // Local and compatible with 4.1: the Europe map on the flash and the announcer on the PC.
    find("ANN_ANNA")->AddAvailableOnFlag(Search.file("ANN_ANNA.zip"), mtlHDD);

    breaking().CleanBreakingEntriesOfLocalItems();
    EXPECT_EQ(section(cicMap), QStringList{"MAP_NOGROUP"}) << "the Europe group is gone, the ungrouped map stays";
    EXPECT_TRUE(section(cicAnnouncer).isEmpty());
    EXPECT_EQ(section(cicPOI), QStringList{"POI_FUEL"});
    expectNoWorkCopy();
}

TEST_F(BreakingFileTest, IdentifiersReadFromTheDeviceCleanOnlyGroupsOfFittingItems) {
    writeSigned("[TMapItem]\r\nMAP_EU_2_10=1\r\nMAP_EU_3=1\r\n");
    // MAP_EU_3 fits only software 5: it is one of the broken ones, not a replacement.
    breaking().CleanBreakingEntriesOfIdentifiers({"MAP_EU_3"});
    EXPECT_EQ(section(cicMap), (QStringList{"MAP_EU_2_10", "MAP_EU_3"}));
    breaking().CleanBreakingEntriesOfIdentifiers({"MAP_EU_2_9", "NOT_IN_THE_CATALOGUE"});
    EXPECT_TRUE(section(cicMap).isEmpty());
}

TEST_F(BreakingFileTest, AnUnsignedFileIsNeitherReadNorChanged) {
    writeSigned("[Software]\r\nSW_OLD=1\r\n[TMapItem]\r\nMAP_EU_2_10=1\r\n");
    QByteArray tampered = bytes();
    tampered.replace("MAP_EU_2_10", "MAP_EU_2_11");
    {
        QFile file(fileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(tampered);
    }
    QStringList list;
    EXPECT_FALSE(breaking().ReadBreakingSection(cicMap, list));
    EXPECT_TRUE(list.isEmpty());
    breaking().RecordBreakingUpdate(find("SW_C"));
    breaking().UpdateBreakingFromDevice();
    breaking().CleanBreakingEntriesOfLocalItems();
    breaking().CleanBreakingEntriesOfIdentifiers({"MAP_EU_2_9"});
    EXPECT_EQ(bytes(), tampered);
}

TEST_F(BreakingFileTest, AFileOverItsSizeLimitIsNeitherReadNorChanged) {
    // A comment line pads the signed file to the size asked for.
    const QByteArray text = "[Software]\r\nSW_OLD=1\r\n[TMapItem]\r\nMAP_EU_2_10=1\r\n;";
    writeSigned(text + "\r\n");
    const qint64 unpadded = bytes().size();
    for (const qint64 size : {TBreakingFile::MaxFileBytes, TBreakingFile::MaxFileBytes + 1}) {
        SCOPED_TRACE(size);
        writeSigned(text + QByteArray(size - unpadded, 'x') + "\r\n");
        const QByteArray before = bytes();
        ASSERT_EQ(before.size(), size);
        const bool within = size <= TBreakingFile::MaxFileBytes;
        QStringList list;
        EXPECT_EQ(breaking().ReadBreakingSection(cicMap, list), within);
        EXPECT_EQ(list, within ? QStringList{"MAP_EU_2_10"} : QStringList{});
        if (!within) {
            breaking().RecordBreakingUpdate(find("SW_C"));
            EXPECT_TRUE(bytes() == before);
        }
    }
}

TEST_F(BreakingFileTest, ASeriesThatCannotBeWrittenKeepsTheOldSignedFile) {
    writeSigned("[Software]\r\nSW_OLD=1\r\n");
    const QByteArray before = bytes();
    // The device goes as the signed series is put in the file's place.
    SafeFile::SetFaultInjection(
        [](SafeFile::TFaultPoint Point) { return Point == SafeFile::TFaultPoint::fpRename ? EIO : 0; });
    breaking().RecordBreakingUpdate(find("SW_C"));
    SafeFile::SetFaultInjection(nullptr);
    EXPECT_EQ(bytes(), before);
    EXPECT_TRUE(TBreakingFile::IsBreakingFileValid(fileName()));
    expectNoWorkCopy();
}

// Each use reads the file once, under its size limit: what the signature check saw is what is
// read and changed (a second read could meet another file, or one grown past the limit).
TEST_F(BreakingFileTest, EachUseReadsTheFileOnce) {
    writeSigned("[Software]\r\nSW_OLD=1\r\n[TMapItem]\r\nMAP_EU_2_10=1\r\n");
    OpenCount opens(fileName());
    QStringList list;
    EXPECT_TRUE(breaking().ReadBreakingSection(cicMap, list));
    EXPECT_EQ(list, QStringList{"MAP_EU_2_10"});
    EXPECT_EQ(opens.Take(), 1) << "reading a section";
    breaking().RecordBreakingUpdate(find("SW_C"));
    EXPECT_EQ(opens.Take(), 1) << "a series of changes";
    EXPECT_EQ(content(), (QStringList{"Software: SW_OLD", "TMapItem: MAP_EU_2_10 MAP_EU_2_9", "History: SW_C"}));
    EXPECT_TRUE(TBreakingFile::IsBreakingFileValid(fileName()));
}

TEST_F(BreakingFileTest, UpdateFromTheDeviceAddsWhatTheSoftwareChangeBroke) {
    // The device had 4.2 and now runs 4.1: the map fitting only 4.1.x broke nothing; with 5.0 in the
    // history the 4.x maps that no longer fit are added.
    context().FCatalogController->SetInstalledSoftwareItem(static_cast<TSoftwareItem*>(find("SW_C")));
    writeSigned("[Software]\r\nSW_A=1\r\n");
    breaking().UpdateBreakingFromDevice();
    EXPECT_EQ(content(), (QStringList{"Software: SW_A", "History: SW_C", "TMapItem: MAP_EU_2_9"}));
    EXPECT_TRUE(TBreakingFile::IsBreakingFileValid(fileName()));

    // Two recorded software identifiers: the history is unreadable and nothing happens.
    writeSigned("[Software]\r\nSW_A=1\r\nSW_B=1\r\n");
    const QByteArray before = bytes();
    breaking().UpdateBreakingFromDevice();
    EXPECT_EQ(bytes(), before);
}

TEST_F(BreakingFileTest, WithoutAConnectedDeviceThereIsNoFile) {
    subject().Device()->Disconnect();
    EXPECT_TRUE(breaking().GetBreakingFileName().isEmpty());
    QStringList list;
    EXPECT_FALSE(breaking().ReadBreakingSection(cicMap, list));
}
