// A failed or refused install on a card, through the real job queue and the presenter's handling of
// the job's end (which removes what the install listed): the user's file of the same name is as it
// was before, or whole as an earlier entry of the package replaced it; nothing the install created
// stays.
#include "InstallJobsFixture.h"

#include "tools/demo/UDemoFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace {
constexpr qint64 MiB = 1024 * 1024;

QByteArray readFile(const QString& Path) {
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}
} // namespace

class FailedInstallTest : public InstallJobsTest {
protected:
    void SetUp() override {
        InstallJobsTest::SetUp();
        recordViews();
    }
    // Every entry below the card's root but its identifier folder, relative to it.
    QStringList cardEntries() const {
        QStringList found;
        QDirIterator it(Root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next().mid(Root.size());
            if (!path.startsWith("MirtIdentifiers"))
                found << path;
        }
        found.sort();
        return found;
    }
    QString Root;
};

TEST_F(FailedInstallTest, TheUsersFileIsAsItWasAfterTheJobsEnd) {
    const QByteArray mine(MiB, 'u');
    const QString package = Download.path() + "/MAP_ALPS.zip";
    const struct {
        const char* Name;
        QByteArray Free; // as the system reports it; the card keeps 15 MiB
        std::function<bool()> Write;
        int Result;
        QByteArray Left;
    } cases[] = {
        {"an entry whose data is damaged", "40M",
         [&] {
             if (!DemoFiles::writeZip(package, {{"SDCard/Maps/mine.map", QByteArray(64 * 1024, 'p')}}))
                 return false;
             QFile file(package);
             if (!file.open(QIODevice::ReadWrite) || !file.seek(60))
                 return false;
             const char flipped = char(~readFile(package).at(60));
             return file.write(&flipped, 1) == 1;
         },
         WinError::InvalidData, mine},
        {"more than the card's free room", "20M",
         [&] {
             return DemoFiles::writeZip(
                 package, {{"SDCard/Maps/mine.map", "p"}, {"SDCard/Fresh/big.map", QByteArray(8 * MiB, 'b')}});
         },
         WinError::DiskFull, mine},
        {"a sound entry followed by a failing one", "40M",
         [&] {
             // A folder stands where the last file belongs.
             return QDir().mkpath(Root + "Maps/blocked.dat/inside") &&
                    DemoFiles::writeZip(package, {{"SDCard/Maps/mine.map", "new"},
                                                  {"SDCard/Fresh/x.map", "x"},
                                                  {"SDCard/Maps/blocked.dat", "b"}});
         },
         WinError::AccessDenied, "new"},
    };
    device();
    plugCard("card", "F", "64M", "40M");
    start(true);
    TAbstractCatalogItem* map = sized("MAP_ALPS", MiB);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Drives.folder().write("card.ini", "Letter=F\nCapacity=64M\nUsb=reader\nFree=" + c.Free + "\n");
        TRemovableDrives::Instance().SetCurrentDrive(drive('F'));
        Root = drive('F')->GetRoot();
        QDir(Root + "Maps").removeRecursively();
        Drives.folder().write("card/Maps/mine.map", mine);
        ASSERT_EQ(Root, Drives.root("card"));
        ASSERT_TRUE(c.Write());
        const QStringList before = cardEntries();
        Alerts.clear();
        ASSERT_TRUE(requests().CreateInstallJobsOnCurrentMedium(map, itSDCard));
        ASSERT_TRUE(RunUntil([this] { return mappings() == 0; }));
        ASSERT_EQ(Alerts.size(), 1);
        EXPECT_EQ(Alerts.front(), alert("Title_Error", "String_Installation_Error",
                                        {"MAP_ALPS (2.12)", QString::number(c.Result)}, false, true));
        EXPECT_EQ(readFile(Root + "Maps/mine.map"), c.Left);
        EXPECT_EQ(cardEntries(), before);
        EXPECT_FALSE(map->IsAvailableOn(mtlExtSD));
    }
}
