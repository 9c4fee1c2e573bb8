// The change of the download folder, killed at any point, leaves a program that starts: the folder
// the hive names holds the whole catalogue.
#include "app/requests/UDownloadFolderChange.h"
#include "device/FakeStateSubject.h"
#include "device/controller/UCatalogController.h"
#include "foundation/UParameter.h"
#include "platform/UAtomicReplace.h"
#include "platform/WinErrors.h"
#include "support/FCParameterTestAccess.h"
#include "support/KillTable.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

const QByteArray Catalogue = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Catalog><Version>5.0</Version>"
                             "<Timestamp>2024-03-15T08:30:00</Timestamp>" +
                             QByteArray(64 * 1024, ' ') + "</Catalog>\n";

class DownloadFolderChange : public ::testing::Test {
protected:
    void TearDown() override { TFCParameterTestAccess::drop(); }
    QString oldFolder() const { return FOld.path() + "/"; }
    QString newFolder() const { return FNew.path() + "/"; }
    // The hive names the old folder, which alone holds the catalogue.
    void prepare() {
        QFile::remove(FNew.file("Cat5.xml"));
        FOld.write("Cat5.xml", Catalogue);
        FRegistry.write("HKCU.reg", FOldHive);
        for (const QString& sibling : QDir(FNew.path()).entryList({".*.tmp"}, QDir::Files | QDir::Hidden))
            QFile::remove(FNew.file(sibling));
    }
    // What the start does with the settings and the catalogue; the hive names Expected when given,
    // else the old or the new folder.
    void expectTheProgramStarts(const std::string& Point, const QString& Expected = {}) {
        TFCParameter& settings = TFCParameterTestAccess::fresh();
        const QString folder = settings.InternetDownloadDir();
        if (Expected.isEmpty())
            EXPECT_TRUE(folder == oldFolder() || folder == newFolder()) << Point;
        else
            EXPECT_EQ(folder, Expected) << Point;
        QFile catalogue(folder + "Cat5.xml");
        ASSERT_TRUE(catalogue.open(QIODevice::ReadOnly)) << "no catalogue where the hive points after " << Point;
        EXPECT_EQ(catalogue.readAll(), Catalogue) << Point;
        TFakeStateSubject subject;
        TCatalogController controller(settings, subject, FProgram.path());
        EXPECT_TRUE(controller.LoadMainCatalog()) << Point;
    }

    TempFolder FRegistry;
    TempFolder FHome;
    TempFolder FOld;
    TempFolder FNew;
    TempFolder FProgram;
    ScopedEnv FRegistryEnv{"TREKORA_REGISTRY_DIR", FRegistry.path()};
    ScopedEnv FHomeEnv{"HOME", FHome.path()};
    QByteArray FOldHive;
};

TEST_F(DownloadFolderChange, AKillAtAnyPointLeavesAProgramThatStarts) {
    {
        TFCParameter& settings = TFCParameterTestAccess::fresh();
        settings.SetInternetDownloadDir(oldFolder());
        settings.SaveRegiParameter();
        FOldHive = FRegistry.read("HKCU.reg");
    }
    const auto runs = KillTable::Run([this] { prepare(); },
                                     [this] {
                                         TFCParameter& settings = TFCParameterTestAccess::fresh();
                                         (void)ChangeDownloadFolder(settings, oldFolder(), newFolder());
                                     },
                                     [this](const KillTable::TRun& Run) { expectTheProgramStarts(Run.Name); });
    EXPECT_EQ(KillTable::Names(runs), "replace:written, replace:renamed, catalogue:copied, hive:locked, "
                                      "replace:written, replace:renamed, catalogue:stored, (through)");
    // Through: the new folder is stored and holds the only copy.
    EXPECT_EQ(TFCParameterTestAccess::fresh().InternetDownloadDir(), newFolder());
    EXPECT_FALSE(QFileInfo::exists(FOld.file("Cat5.xml")));
    EXPECT_EQ(QDir(FNew.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Cat5.xml"});
}

TEST_F(DownloadFolderChange, TheSameFolderSpelledOtherwiseKeepsItsCatalogue) {
    FOld.write("Cat5.xml", Catalogue);
    TFCParameter& settings = TFCParameterTestAccess::fresh();
    EXPECT_EQ(ChangeDownloadFolder(settings, FOld.path(), oldFolder()), 0);
    EXPECT_EQ(FOld.read("Cat5.xml"), Catalogue);
    EXPECT_EQ(TFCParameterTestAccess::fresh().InternetDownloadDir(), oldFolder());
}

// A file of the user's in the chosen folder that only shares the catalogue's name is kept byte for
// byte beside the catalogue, and the folder is taken.
TEST_F(DownloadFolderChange, AUsersFileNamedLikeTheCatalogueIsKeptByteForByte) {
    const QByteArray users[] = {"my notes \xff\xfe", "<?xml version=\"1.0\"?><notes>mine</notes>",
                                "<Catalog><Timestamp>2030-01-01T00:00:00"};
    for (const QByteArray& bytes : users) {
        SCOPED_TRACE(bytes.constData());
        prepare();
        QFile::remove(FNew.file("Cat5 (1).xml"));
        FNew.write("Cat5.xml", bytes);
        TFCParameter& settings = TFCParameterTestAccess::fresh();
        settings.SetInternetDownloadDir(newFolder());
        EXPECT_EQ(ChangeDownloadFolder(settings, oldFolder(), newFolder()), 0);
        EXPECT_EQ(FNew.read("Cat5 (1).xml"), bytes);
        EXPECT_EQ(FNew.read("Cat5.xml"), Catalogue);
        EXPECT_EQ(TFCParameterTestAccess::fresh().InternetDownloadDir(), newFolder());
    }
}

// A missing folder is made and takes the catalogue. One that cannot be made or cannot take the
// catalogue leaves the old folder in the settings, in the hive and on disk, also after the exit's
// save of the settings.
TEST_F(DownloadFolderChange, AFailedChangeKeepsTheOldFolderAlsoAfterTheSave) {
    {
        TFCParameter& settings = TFCParameterTestAccess::fresh();
        settings.SetInternetDownloadDir(oldFolder());
        settings.SaveRegiParameter();
        FOldHive = FRegistry.read("HKCU.reg");
    }
    FNew.write("a file", "x");
    const struct {
        const char* Name;
        QString Folder;
        int Errno;
        int Code;
    } cases[] = {
        {"not a full path", "relative/maps/", 0, WinError::PathNotFound},
        {"a file in the way", FNew.file("a file/maps/"), 0, WinError::CannotMake},
        {"a full medium", newFolder(), ENOSPC, WinError::DiskFull},
        {"a folder yet to be made", FNew.file("not/there/"), 0, WinError::Success},
    };
    for (const auto& c : cases) {
        prepare();
        TFCParameter& settings = TFCParameterTestAccess::fresh();
        // As the settings page leaves it before the change.
        settings.SetInternetDownloadDir(c.Folder);
        const int errnoValue = c.Errno;
        SafeFile::SetFaultInjection([errnoValue](SafeFile::TFaultPoint Point) {
            return Point == SafeFile::TFaultPoint::fpFlushFile ? errnoValue : 0;
        });
        EXPECT_EQ(ChangeDownloadFolder(settings, oldFolder(), c.Folder), c.Code) << c.Name;
        SafeFile::SetFaultInjection(nullptr);
        const QString kept = c.Code == WinError::Success ? c.Folder : oldFolder();
        EXPECT_EQ(settings.InternetDownloadDir(), kept) << c.Name;
        EXPECT_EQ(QFileInfo::exists(FOld.file("Cat5.xml")), kept == oldFolder()) << c.Name;
        settings.SaveRegiParameter();
        expectTheProgramStarts(c.Name, kept);
    }
}

} // namespace

namespace {

// A user's file of the catalogue's name in the chosen folder is set aside for the copy; when the
// change then fails (the copy, or the save of the new folder), the file has its name back and no
// copy of the catalogue is left there.
TEST_F(DownloadFolderChange, AFailedChangeGivesTheUsersFileItsNameBack) {
    {
        TFCParameter& settings = TFCParameterTestAccess::fresh();
        settings.SetInternetDownloadDir(oldFolder());
        settings.SaveRegiParameter();
        FOldHive = FRegistry.read("HKCU.reg");
    }
    const QByteArray users = "my notes";
    const struct {
        const char* Name;
        int FailingFlush; // which file flush fails, counted from 1
        bool Throws;
    } cases[] = {
        {"the copy fails", 1, false},
        {"the save of the new folder fails", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        prepare();
        FNew.write("Cat5.xml", users);
        TFCParameter& settings = TFCParameterTestAccess::fresh();
        int flushes = 0;
        const int failing = c.FailingFlush;
        SafeFile::SetFaultInjection([&flushes, failing](SafeFile::TFaultPoint Point) {
            return Point == SafeFile::TFaultPoint::fpFlushFile && ++flushes == failing ? ENOSPC : 0;
        });
        bool threw = false;
        try {
            EXPECT_EQ(ChangeDownloadFolder(settings, oldFolder(), newFolder()), WinError::DiskFull);
        } catch (const std::exception&) {
            threw = true;
        }
        SafeFile::SetFaultInjection(nullptr);
        EXPECT_EQ(threw, c.Throws);
        EXPECT_EQ(settings.InternetDownloadDir(), oldFolder());
        EXPECT_EQ(FNew.read("Cat5.xml"), users);
        EXPECT_EQ(QDir(FNew.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Cat5.xml"});
        EXPECT_EQ(FOld.read("Cat5.xml"), Catalogue);
    }
}

} // namespace
