#pragma once
#include <QString>
#include <QStringList>

class TCryptoApiKey;

// Everything the program needs to be tried by hand, written into one folder:
//
//   keys/demo-device.pem            private key that signed the demo device (owner only)
//   keys/ActiveSyncCoverApp.pub     its public half: the program accepts the demo device with it
//   registry/HKLM.reg               settings for every user: download and backup folders, English,
//                                   and every server address at 127.0.0.1
//   registry/HKCU.reg               the user's settings: the search folder
//   drives/flash (E)                the Mirt device: signed "DeviceInfo.txt", "MirtIdentifiers" with
//                                   "Product.DLL", "Version.DLL", "Lastmodified.dll", the navigation
//                                   software's folder with its configuration files and two GPX tracks,
//                                   and the installed items' files
//   drives/card (F)                 a prepared SD card in a card reader holding one map
//   drives/disc (D)                 a CD with one announcer package
//   downloads/                      the catalogue "Cat5.xml" and one downloaded package
//   packages/                       the search folder: packages of a map, POIs, a tour, an announcer,
//                                   the software with its patch, and components
//   backup/                         the backup folder
//   home/.local/share/Trekora/DeviceImg/<product>.png
//                                   the demo device's picture where the program keeps the pictures it
//                                   fetched (the demo's data folder is home/.local/share)
//
// The catalogue is a synthetic one of about thirty items of every kind that all fit the device, with
// a few maps per region. Installing a map replaces the maps of its region, so the device's map, the
// card's map and the map among the packages are each of a region of their own.
namespace DemoEnvironment {
constexpr auto CompleteMarker = ".complete";
constexpr auto DrivesFolder = "drives";
constexpr auto RegistryFolder = "registry";
constexpr auto KeysFolder = "keys";
constexpr auto DownloadFolder = "downloads";
constexpr auto PackagesFolder = "packages";
constexpr auto BackupFolder = "backup";
constexpr auto PictureCacheFolder = "home/.local/share/Trekora/DeviceImg/";
constexpr auto PrivateKeyFile = "demo-device.pem";
constexpr int CatalogItems = 30;
constexpr int MapsPerRegion = 3;
constexpr auto DeviceSerial = "TRK-DEMO-0001";

// The identifiers the demo uses, taken from the catalogue it writes.
struct TDemoItems {
    QString Product, Hardware;
    QString Software, Patch;
    QStringList Maps, POIs, Tours, Announcers, Components, VariableComponents;
    // Maps of three regions: on the device, on the card, and as a package on the PC.
    QString FlashMap, CardMap, PackageMap;
};

// Writes the environment into Folder, which must not exist or be empty; the marker file comes last.
// MapBytes is the size of the map package's content. False with Error on failure.
[[nodiscard]] bool Create(const QString& Folder, qint64 MapBytes, QString& Error);

// Parts of Create; Folder ends with "/".
[[nodiscard]] bool WriteCatalogue(const QString& Folder, TDemoItems& Items, QString& Error);
[[nodiscard]] bool WritePackages(const QString& Folder, const TDemoItems& Items, qint64 MapBytes, QString& Error);
// The device's identity file is signed with Key.
[[nodiscard]] bool WriteDrives(const QString& Folder, const TDemoItems& Items, const TCryptoApiKey& Key,
                               QString& Error);
[[nodiscard]] bool WriteSettings(const QString& Folder, QString& Error);
[[nodiscard]] bool WriteDevicePicture(const QString& Folder, const TDemoItems& Items, QString& Error);
} // namespace DemoEnvironment
