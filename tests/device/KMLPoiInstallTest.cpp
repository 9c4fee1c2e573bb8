/*
 * Tests the KML user-POI install strategy. It takes the entry named after the item out of the
 * item's PC package, hands that inner package to an installer under the card's user POI folder,
 * and sizes it by reading the inner package's directory. The first fixture builds a small inner
 * package once and wraps outer packages around it for each test. A recording installer captures
 * every call, so the tests can check the arguments, the private working folder and that the
 * packages folder ends as it began. A second fixture runs the same strategy through a real card's
 * installer.
 */
#include "DriveFixture.h"
#include "QtPrinters.h"
#include "RecordingInstaller.h"
#include "device/PackageBuilder.h"
#include "device/catalog/UCatalogItems.h"
#include "device/install/UInnerPackage.h"
#include "device/strategies/UItemInstallation.h"
#include "platform/UShellFolders.h"
#include "platform/WinErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A user's KML package "USERPOI_1" whose entry of that name is the package to install.
class KMLPoiInstall : public ::testing::Test {
protected:
    void SetUp() override {
        // The inner package is written as a file, read into Inner and removed again, so each
        // test's packages folder holds only the outer packages that test writes; the
        // packageFolder() listings rely on that.
        ASSERT_TRUE(writePackage(Packages.file("inner.zip"), {{"Berlin.kml", "<kml/>"}, {"icons/pin.bmp", "BM"}}));
        Inner = Packages.read("inner.zip");
        QFile::remove(Packages.file("inner.zip"));
    }
    // The outer package at Name in the packages folder, recorded as the item's PC copy.
    QString outer(const QString& Name, const QList<PackageEntry>& Entries) {
        const QString file = Packages.file(Name);
        EXPECT_TRUE(writePackage(file, Entries));
        // Registering the file with mtlHDD tells the item where its package lies, and both Install
        // and GetRequiredSpace read it from there; writing the same name twice overwrites the
        // file.
        Item.AddAvailableOnFlag(file, mtlHDD);
        return file;
    }
    QStringList packageFolder() const {
        // Hidden entries are listed too, so a dot file left beside the package would also fail the
        // ElementsAre checks.
        return QDir(Packages.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    TempFolder Packages;
    QByteArray Inner;
    TKMLPOIItem Item{"USERPOI_1"};
    TRecordingInstaller Installer;
    TKMLPoiInstaller Strategy;
};

TEST_F(KMLPoiInstall, InstallsTheInnerPackageFromAPrivateFolderRemovedAfterwards) {
    outer("USERPOI_1.zip", {{"readme.txt", "r"}, {"USERPOI_1", Inner}});
    QString handed;
    // The file is checked from inside the call because its working folder is removed once Install
    // returns.
    Installer.OnInstall = [&](const QString& File) {
        handed = File;
        QFile f(File);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), Inner);
        return 0;
    };
    EXPECT_EQ(Strategy.Install(&Item, Installer, "/media/card/"), 0);
    ASSERT_EQ(Installer.Calls.size(), 1);
    // The recorded target shows the root after TargetRoot: /media/card/ gains POIData/UserPOIS/.
    EXPECT_EQ(Installer.Calls[0], "Install " + handed + " [] /media/card/POIData/UserPOIS/ relative");
    EXPECT_TRUE(handed.startsWith(SpecialFolders::privateTempDir())) << handed.toStdString();
    EXPECT_EQ(QFileInfo(handed).fileName(), "USERPOI_1");
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(handed).path())) << "the working folder is gone";
    EXPECT_THAT(packageFolder(), ElementsAre("USERPOI_1.zip")) << "nothing is put beside the package";
}

TEST_F(KMLPoiInstall, APackageStoredUnderTheEntrysOwnNameStaysWhole) {
    // Here the outer package's own file name equals the entry name, so a file of that name written
    // beside it would replace it; the byte comparison after the install shows it stays whole.
    outer("USERPOI_1", {{"USERPOI_1", Inner}});
    const QByteArray before = Packages.read("USERPOI_1");
    Installer.InstallResult = 32;
    // The installer's result of 32 comes back unchanged, and a target that already ends in the
    // user POI folder is not nested again.
    EXPECT_EQ(Strategy.Install(&Item, Installer, "/media/card/POIData/UserPOIS/"), 32);
    ASSERT_EQ(Installer.Calls.size(), 1);
    EXPECT_TRUE(Installer.Calls[0].endsWith(" /media/card/POIData/UserPOIS/ relative")) << "not nested";
    EXPECT_EQ(Packages.read("USERPOI_1"), before);
}

// The space estimate reads the inner package's directory through the outer package: nothing is
// unpacked into the private temporary folder (the kernel reports every name made there), and an
// inner package larger than what is kept of it at once (14 MiB, 6 of them incompressible) counts
// the same as when unpacked.
TEST_F(KMLPoiInstall, TheSpaceEstimateReadsTheInnerDirectoryWithoutUnpacking) {
    constexpr qint64 MiB = 1024 * 1024;
    // 8 MiB of spaces compress well and 6 MiB of seeded random bytes do not; the folder entry adds
    // nothing, so the expected sum is 8 + 6 = 14 MiB.
    QByteArray noise(6 * MiB, Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    ASSERT_TRUE(writePackage(
        Packages.file("big.zip"),
        {{"Berlin.kml", QByteArray(8 * MiB, ' ')}, {"icons/", {}, PackageEntry::Folder}, {"icons/noise.bin", noise}}));
    const QByteArray inner = Packages.read("big.zip");
    ASSERT_TRUE(QFile::remove(Packages.file("big.zip")));
    const QString package = outer("USERPOI_1.zip", {{"USERPOI_1", inner}});

    const QString temp = SpecialFolders::privateTempDir();
    ASSERT_FALSE(temp.isEmpty());
    // Non-blocking, so the read below fails at once when no creation event is queued instead of
    // waiting for one.
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(temp).constData(), IN_CREATE), 0);
    EXPECT_EQ(Item.GetRequiredSpace(), 14 * MiB);
    char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "something was made in the temporary folder";
    ::close(watch);

    QList<qint64> sizes;
    // Only files are sized, in entry order: two sizes, with the folder entry absent.
    EXPECT_EQ(TInnerPackage::ReadFileSizes(package, {}, "USERPOI_1", sizes), WinError::Success);
    EXPECT_EQ(sizes, QList<qint64>({8 * MiB, 6 * MiB}));
    EXPECT_EQ(TInnerPackage::ReadFileSizes(package, {}, "USERPOI_2", sizes), WinError::FileNotFound);
    // Rewriting the outer package with an entry that is no archive gives InvalidData, and the
    // space estimate then falls to 0.
    const QString notZip = outer("USERPOI_1.zip", {{"USERPOI_1", "no zip archive"}});
    EXPECT_EQ(TInnerPackage::ReadFileSizes(notZip, {}, "USERPOI_1", sizes), WinError::InvalidData);
    EXPECT_EQ(Item.GetRequiredSpace(), 0);
}

TEST_F(KMLPoiInstall, TargetRootAddsTheUserPOIFolderOnce) {
    // A trailing slash is added and an existing UserPOIS path is kept. The match ignores case and
    // keeps a subfolder under it, but POIData alone is nested again.
    const std::vector<std::pair<QString, QString>> cases = {
        {"/media/card/", "/media/card/POIData/UserPOIS/"},
        {"/media/card", "/media/card/POIData/UserPOIS/"},
        {"/media/card/POIData/UserPOIS/", "/media/card/POIData/UserPOIS/"},
        {"/media/card/POIData/UserPOIS", "/media/card/POIData/UserPOIS/"},
        {"/media/card/poidata/userpois/Trips/", "/media/card/poidata/userpois/Trips/"},
        {"/media/card/POIData/", "/media/card/POIData/POIData/UserPOIS/"},
    };
    for (const auto& [anywhere, root] : cases)
        EXPECT_EQ(TKMLPoiInstaller::TargetRoot(anywhere), root) << anywhere.toStdString();
}

TEST_F(KMLPoiInstall, FailuresTouchNeitherTheInstallerNorThePackageFolder) {
    // With no package recorded, and with no item at all, the result is FileNotFound.
    EXPECT_EQ(Strategy.Install(&Item, Installer, "/media/card/"), WinError::FileNotFound) << "no package";
    EXPECT_EQ(Strategy.Install(nullptr, Installer, "/media/card/"), WinError::FileNotFound);

    outer("USERPOI_1.zip", {{"other", Inner}});
    EXPECT_EQ(Strategy.Install(&Item, Installer, "/media/card/"), WinError::FileNotFound) << "no inner entry";

    // Each of these ids is refused with NotSupported even though the package exists, so this check
    // comes before the entry lookup, which would report FileNotFound.
    for (const QString id : {"../USERPOI_1", "sub/USERPOI_1", "..", "C:x"}) {
        TKMLPOIItem unsafe(id);
        unsafe.AddAvailableOnFlag(Packages.file("USERPOI_1.zip"), mtlHDD);
        EXPECT_EQ(Strategy.Install(&unsafe, Installer, "/media/card/"), WinError::NotSupported) << id.toStdString();
    }

    Packages.write("broken.zip", "not a zip archive");
    TKMLPOIItem broken("broken");
    broken.AddAvailableOnFlag(Packages.file("broken.zip"), mtlHDD);
    // An outer file that is no archive gives NotReady.
    EXPECT_EQ(Strategy.Install(&broken, Installer, "/media/card/"), WinError::NotReady);

    EXPECT_THAT(Installer.Calls, IsEmpty());
    // No failure leaves a temporary file or folder beside the packages.
    EXPECT_THAT(packageFolder(), ElementsAre("broken.zip", "USERPOI_1.zip"));
}

// Through the card's own installer: the user POI folder is made on a card that has none yet.
class KMLPoiOnCard : public DriveFixture {};

TEST_F(KMLPoiOnCard, LandsInTheUserPOIFolderOfTheCard) {
    TempFolder packages;
    ASSERT_TRUE(writePackage(packages.file("inner.zip"), {{"Berlin.kml", "<kml/>"}}));
    ASSERT_TRUE(writePackage(packages.file("USERPOI_1.zip"), {{"USERPOI_1", packages.read("inner.zip")}}));
    TKMLPOIItem item("USERPOI_1");
    item.AddAvailableOnFlag(packages.file("USERPOI_1.zip"), mtlHDD);

    // Drives.root("card") is the card's root, so the strategy adds POIData/UserPOIS/, and the
    // card's installer makes both folders. media() lists the whole drive tree, showing that
    // Berlin.kml lands unnested and that flash is untouched.
    EXPECT_EQ(TKMLPoiInstaller().Install(&item, *Card->GetDriveInstallation(), Drives.root("card")), 0);
    EXPECT_EQ(media(), QStringList({"card", "card/POIData", "card/POIData/UserPOIS", "card/POIData/UserPOIS/Berlin.kml",
                                    "flash"}));
    EXPECT_EQ(Drives.folder().read("card/POIData/UserPOIS/Berlin.kml"), "<kml/>");
}

} // namespace
