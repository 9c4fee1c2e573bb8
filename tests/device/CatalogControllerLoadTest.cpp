#include "ControllerFixture.h"
#include "FakeStateSubject.h"
#include "platform/WinErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
using CatalogControllerLoad = ControllerFixture;

// A catalogue that names where it came from in its download address.
QByteArray copyOf(const char* Origin, const char* Timestamp) {
    return QByteArray("<Version>5.0</Version>") +
           (Timestamp ? QByteArray("<Timestamp>") + Timestamp + "</Timestamp>" : "") +
           "<DownloadURL>http://127.0.0.1:9/" + Origin + "</DownloadURL>";
}

enum TCopy { None, Valid, Broken };

struct LoadCase {
    const char* Title;
    TCopy Program;
    const char* ProgramStamp;
    TCopy Download;
    const char* DownloadStamp;
    bool Loaded;
    const char* Taken; // the chosen copy's origin; "" for a copy that did not parse
};

void writeCopy(const TempFolder& Folder, TCopy Copy, const char* Origin, const char* Stamp) {
    if (Copy == Valid)
        WriteCatalog(Folder, copyOf(Origin, Stamp));
    else if (Copy == Broken)
        Folder.write("Cat5.xml", QByteArray("<Catalog><DownloadURL>http://127.0.0.1:9/") + Origin + "</DownloadURL>");
}
} // namespace

// Which copy of "Cat5.xml" is loaded, and the callbacks a connected device sees on every path: it is
// announced as removed before the reload and as arrived (connected again) after it, once the
// packages are scanned.
TEST_F(CatalogControllerLoad, TheNewerCopyAndTheCallbacksAroundIt) {
    const char* T = "2024-03-15T08:30:00";
    const char* Later = "2024-03-15T08:30:01";
    const LoadCase cases[] = {
        {"no copy", None, nullptr, None, nullptr, false, nullptr},
        {"program folder only", Valid, T, None, nullptr, true, "program"},
        {"download folder only", None, nullptr, Valid, T, true, "download"},
        {"program folder later", Valid, Later, Valid, T, true, "program"},
        {"program folder earlier", Valid, T, Valid, Later, true, "download"},
        {"a tie goes to the download folder", Valid, T, Valid, T, true, "download"},
        {"broken program copy", Broken, nullptr, Valid, T, true, "download"},
        {"broken download copy loses the tie at 0", Valid, nullptr, Broken, nullptr, true, "program"},
        {"broken download copy against a dated one", Valid, T, Broken, nullptr, true, "program"},
        {"only a broken copy is still taken", Broken, nullptr, None, nullptr, true, ""},
        {"two broken copies: the download folder's", Broken, nullptr, Broken, nullptr, true, ""},
    };
    const auto device = connectDevice();
    ASSERT_NE(device, nullptr);
    // A package of an item the container holds already: scanned even when the catalogue knows nothing.
    std::unique_ptr<TAbstractCatalogItem> known = std::make_unique<TMapItem>("KNOWN");
    TAbstractCatalogItem* knownItem = known.get();
    ASSERT_TRUE(items().AddItem(known));

    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.Title);
        QFile::remove(Program.file("Cat5.xml"));
        QFile::remove(Download.file("Cat5.xml"));
        QFile::remove(Search.file("KNOWN.zip"));
        writeCopy(Program, c.Program, "program", c.ProgramStamp);
        writeCopy(Download, c.Download, "download", c.DownloadStamp);
        Search.write("KNOWN.zip", "zip");
        knownItem->ClearAvailabelOnFlags();

        QStringList seen;
        const bool loaded = controller().LoadMainCatalog([&](TEventTypes event) {
            if (event == etMassStoragePNDRemoved) {
                seen << "removed";
                device->Disconnect(); // as the presenter tears the device down
            } else {
                seen << QStringLiteral("arrived connected=%1 scanned=%2")
                            .arg(device->IsConnected())
                            .arg(knownItem->IsAvailableOn(mtlHDD));
            }
        });
        EXPECT_EQ(loaded, c.Loaded);
        EXPECT_EQ(subject().HasApplicationState(asCatalogLoaded), c.Loaded);
        EXPECT_EQ(seen, QStringList({"removed", QStringLiteral("arrived connected=1 scanned=%1").arg(c.Loaded)}));
        EXPECT_TRUE(device->IsConnected());
        if (c.Taken) {
            const QString url = controller().GetCatalogDownloadURL();
            EXPECT_EQ(url, *c.Taken ? QStringLiteral("http://127.0.0.1:9/") + c.Taken : QString());
        } else {
            EXPECT_EQ(controller().GetCatalogDownloadURL(), "");
            EXPECT_EQ(controller().GetCatalogTimeStamp(), 0);
        }
    }
}

TEST_F(CatalogControllerLoad, NoCallbackWithoutAConnectedDevice) {
    WriteCatalog(Download, copyOf("download", "2024-01-01T00:00:00"));
    QStringList seen;
    EXPECT_TRUE(controller().LoadMainCatalog([&](TEventTypes event) { seen << QString::number(event); }));
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(controller().GetCatalogTimeStamp(), DateTimeOf(2024, 1, 1));
    // Without a callback a connected device is left alone.
    const auto device = connectDevice();
    EXPECT_TRUE(controller().LoadMainCatalog());
    EXPECT_TRUE(device->IsConnected());
}

// What the presenter calls on a device's arrival must hold up when no catalogue could be loaded.
TEST_F(CatalogControllerLoad, EverythingAnswersWithoutACatalogue) {
    EXPECT_FALSE(controller().LoadMainCatalog());
    EXPECT_EQ(controller().GetAvailableCatalogCategory(), TCatalogCategorySet());
    EXPECT_EQ(controller().GetCatalogDownloadURL(), "");
    EXPECT_EQ(controller().BuildCatalogItem("SW_A"), nullptr);
    EXPECT_EQ(controller().BuildProduct("Velonix2P"), nullptr);
    EXPECT_EQ(controller().GetProductName("Velonix2P"), "");
    const auto hardware = controller().BuildHardwareItem("HW_1");
    ASSERT_NE(hardware, nullptr);
    EXPECT_EQ(hardware->HardwareName(), "");
    EXPECT_TRUE(controller().PopulateInstallableItems().isEmpty());
    EXPECT_EQ(controller().GetAllowedInstallationLocations("MapItems"), TInstallationLocationSet());
    connectDevice("SN-1", {{"MirtIdentifiers/Product.DLL", ProductFile::Encode("Velonix2P", "SN-1")}});
    EXPECT_EQ(controller().CheckForProduct(), nullptr);
    auto map = std::make_unique<TMapItem>("MAP");
    EXPECT_FALSE(controller().IsCatalogItemCompatible(map.get()));
    EXPECT_FALSE(controller().IsBreakingUpdate(nullptr));
}

// The controller reaches only the settings and the subject it was handed: a fake subject's CD
// drives are scanned and it receives asCatalogLoaded; no global subject is made.
TEST_F(CatalogControllerLoad, TheServicesHandedInAreTheOnesUsed) {
    TFakeStateSubject fake;
    TempFolder disc;
    disc.write("Maps/MAP_ALPS.zip", "zip");
    fake.CDROMRoots = {disc.path() + "/"};
    WriteCatalog(Download, ControllerCatalog());
    TCatalogController controller(TFCParameter::Instance(), fake, Program.path() + "/");

    EXPECT_TRUE(controller.LoadMainCatalog());
    EXPECT_TRUE(fake.HasApplicationState(asCatalogLoaded));
    const TAbstractCatalogItem* map = controller.AvailableCatalogItems()->Find("MAP_ALPS");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetPathToAvailableOnFlag(mtlHDD), disc.path() + "/Maps/MAP_ALPS.zip");
    EXPECT_EQ(controller.CheckForProduct(), nullptr) << "the fake holds no device";
    EXPECT_EQ(TStateSubject::Existing(), nullptr);

    fake.CDROMRoots.clear();
    QFile::remove(Download.file("Cat5.xml"));
    EXPECT_FALSE(controller.LoadMainCatalog());
    EXPECT_FALSE(fake.HasApplicationState(asCatalogLoaded));
}

TEST_F(CatalogControllerLoad, CopyCatalogFile) {
    TempFolder from, to;
    const QString source = from.file("Cat5.xml");
    const QString target = to.file("Cat5.xml");
    EXPECT_EQ(TCatalogController::CopyCatalogFile(from.path(), to.path()), WinError::FileNotFound);

    // Into an empty folder.
    WriteCatalog(from, copyOf("first", "2024-01-01T00:00:00"));
    EXPECT_EQ(TCatalogController::CopyCatalogFile(from.path(), to.path() + "/"), 0);
    EXPECT_TRUE(QFileInfo::exists(source)) << "the old copy goes only once the new folder is stored";
    EXPECT_TRUE(QFile(target).open(QIODevice::ReadOnly));

    // An older or equally old source stays where it is.
    for (const char* stamp : {"2023-12-31T00:00:00", "2024-01-01T00:00:00"}) {
        WriteCatalog(from, copyOf("other", stamp));
        EXPECT_EQ(TCatalogController::CopyCatalogFile(from.path(), to.path()), 0);
        EXPECT_TRUE(QFileInfo::exists(source));
        EXPECT_TRUE(to.read("Cat5.xml").contains("first"));
    }
    // A newer one replaces the destination.
    WriteCatalog(from, copyOf("newer", "2024-01-02T00:00:00"));
    EXPECT_EQ(TCatalogController::CopyCatalogFile(from.path(), to.path()), 0);
    EXPECT_TRUE(to.read("Cat5.xml").contains("newer"));
    EXPECT_EQ(QDir(to.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Cat5.xml"}) << "no temporary file";

    // A broken source (time stamp 0) is not moved.
    from.write("Cat5.xml", "<Catalog>");
    EXPECT_EQ(TCatalogController::CopyCatalogFile(from.path(), to.path()), 0);
    EXPECT_TRUE(QFileInfo::exists(source));
    // A destination file of that name that is no catalogue is the user's: it is kept as it is,
    // beside the copy, under a name of its own.
    const QByteArray users[] = {"not xml \xff\xfe", "<?xml version=\"1.0\"?><notes>mine</notes>", "<Catalog>"};
    WriteCatalog(from, copyOf("fixed", "2024-01-03T00:00:00"));
    for (const QByteArray& bytes : users) {
        to.write("Cat5.xml", bytes);
        EXPECT_EQ(TCatalogController::CopyCatalogFile(from.path(), to.path()), 0) << bytes.constData();
        EXPECT_TRUE(to.read("Cat5.xml").contains("fixed"));
    }
    EXPECT_EQ(to.read("Cat5 (1).xml"), users[0]);
    EXPECT_EQ(to.read("Cat5 (2).xml"), users[1]);
    EXPECT_EQ(to.read("Cat5 (3).xml"), users[2]);
    // So is a folder of that name.
    QFile::remove(target);
    ASSERT_TRUE(QDir().mkpath(to.file("Cat5.xml/inside")));
    EXPECT_EQ(TCatalogController::CopyCatalogFile(from.path(), to.path()), 0);
    EXPECT_TRUE(to.read("Cat5.xml").contains("fixed"));
    EXPECT_TRUE(QFileInfo(to.file("Cat5 (4).xml/inside")).isDir());

    // A destination folder that does not exist.
    WriteCatalog(from, copyOf("lost", "2024-01-04T00:00:00"));
    EXPECT_EQ(TCatalogController::CopyCatalogFile(from.path(), to.file("missing")), WinError::PathNotFound);
    EXPECT_TRUE(QFileInfo::exists(source));
}
