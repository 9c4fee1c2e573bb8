// The demo's simulated drives: the device's flash, a prepared SD card and a CD.
#include "device/hardware/UProductFile.h"
#include "device/install/UVersionDLL.h"
#include "tools/demo/UDemoEnvironment.h"
#include "tools/demo/UDemoFiles.h"
#include "tools/signing/UDeviceInfoSigner.h"

#include <QDateTime>
#include <QDir>
#include <QtMath>

namespace {
// The identifier files of a storage: its installed items and their dates.
bool writeIdentifiers(const QString& Root, const QList<QPair<QString, QDateTime>>& Installed) {
    // Both files hold one line per item in the same order: Version.DLL lists the identifiers and
    // Lastmodified.dll lists "identifier<TAB>date". The && means the second file is not written if
    // the first one fails.
    QStringList versions, dates;
    for (const auto& [identifier, date] : Installed) {
        versions << identifier;
        dates << identifier + QLatin1Char('\t') + TVersionDLL::DateToText(DateTimeScale::fromQDateTime(date));
    }
    return DemoFiles::write(Root + "MirtIdentifiers/Version.DLL", DemoFiles::ansiLines(versions)) &&
           DemoFiles::write(Root + "MirtIdentifiers/Lastmodified.dll", DemoFiles::ansiLines(dates));
}

// A recorded track of Points points, Seconds apart, along Position(t) for t from 0 to 1.
template <typename TPosition>
QByteArray gpxTrack(const QString& Name, const QDateTime& Start, int Points, int Seconds, TPosition Position) {
    // Points must be at least 2, so that t = i / (Points - 1) runs from 0 to 1. With 160 points, t
    // steps by 1/159.
    QByteArray gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<gpx version=\"1.1\" creator=\"Mirt Navigator\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                     "<trk><name>" +
                     Name.toUtf8() + "</name><trkseg>\n";
    for (int i = 0; i < Points; ++i) {
        double lat = 0, lon = 0, ele = 0;
        Position(double(i) / (Points - 1), lat, lon, ele);
        // Coordinates get six decimals and elevation one. Each time is Start plus i*Seconds in ISO
        // form; a UTC start gives times such as "2024-05-04T08:00:00Z".
        gpx += QStringLiteral("<trkpt lat=\"%1\" lon=\"%2\"><ele>%3</ele><time>%4</time></trkpt>\n")
                   .arg(lat, 0, 'f', 6)
                   .arg(lon, 0, 'f', 6)
                   .arg(ele, 0, 'f', 1)
                   .arg(Start.addSecs(qint64(i) * Seconds).toString(Qt::ISODate))
                   .toUtf8();
    }
    return gpx + "</trkseg></trk>\n</gpx>\n";
}

QByteArray lakeLoop() {
    // The sine and cosine give the same point at t = 0 and t = 1, so the track closes into a loop.
    // It is an ellipse of 0.012° in latitude by 0.018° in longitude, with elevation swinging ±14 m
    // three times per lap. 159 intervals of 12 s make 1908 s, about 32 minutes.
    return gpxTrack("Lakeside loop", QDateTime(QDate(2024, 5, 4), QTime(8, 0), Qt::UTC), 160, 12,
                    [](double t, double& lat, double& lon, double& ele) {
                        const double a = 2 * M_PI * t;
                        lat = 47.8600 + 0.0120 * std::sin(a);
                        lon = 11.3400 + 0.0180 * std::cos(a);
                        ele = 596 + 14 * std::sin(3 * a);
                    });
}

QByteArray forestClimb() {
    // The track heads north-east with a small sideways wiggle of ±0.002° latitude. Elevation
    // climbs from 720 m to 1150 m, quadratically, so the climb is steepest at the end. 179
    // intervals of 20 s make about an hour.
    return gpxTrack("Forest climb", QDateTime(QDate(2024, 5, 11), QTime(9, 30), Qt::UTC), 180, 20,
                    [](double t, double& lat, double& lon, double& ele) {
                        lat = 47.6950 + 0.0300 * t + 0.0020 * std::sin(12 * t);
                        lon = 11.0950 + 0.0220 * t;
                        ele = 720 + 430 * t * t;
                    });
}
} // namespace

bool DemoEnvironment::WriteDrives(const QString& Folder, const TDemoItems& Items, const TCryptoApiKey& Key,
                                  QString& Error) {
    // Items.FlashMap, CardMap, POIs[0], Components[0] and VariableComponents[0] are all used
    // unchecked, so WriteCatalogue must have filled them.
    const QString drives = Folder + QLatin1String(DrivesFolder) + QLatin1Char('/');
    const QString flash = drives + "flash/";
    const QString card = drives + "card/";
    // The date has no time zone, so it is local time. The POI is dated 20 days after it and the
    // card's map 3 days after it.
    const QDateTime bought(QDate(2024, 3, 1), QTime(0, 0));

    // The identity is signed with Key, whose public half Create stores in the keys folder.
    DeviceInfoSigner::TDeviceIdentity identity;
    identity.HardwareString = Items.Hardware;
    identity.BootImageString = QStringLiteral("BOOT-2.3.1");
    identity.SerialNumber = QLatin1String(DeviceSerial);
    identity.UUID = QStringLiteral("6f1c2a4e-9b1d-4c3a-8e2f-5a7b9c0d1e2f");
    const QString software = "software/" + Items.Software + "/";
    const QString flashMap = "maps/" + Items.FlashMap + "/";
    const QString cardMap = "maps/" + Items.CardMap + "/";

    // The steps chain with &&, so the first failure stops the rest. The flash folder is made
    // before the signer writes into it, while DemoFiles::write creates its own parent folders.
    // Navigator.bin reuses seed 13, so the installed software matches its package byte for byte.
    const bool written =
        DemoFiles::write(drives + "flash.ini", "Letter=E\nLabel=MIRT\nCapacity=2G\nUsb=mirt\n") &&
        DemoFiles::write(drives + "card.ini", "Letter=F\nLabel=SDCARD\nCapacity=8G\nUsb=reader\n") &&
        DemoFiles::write(drives + "disc.ini", "Letter=D\nLabel=MIRT_EXTRAS\nKind=optical\n") && QDir().mkpath(flash) &&
        DeviceInfoSigner::WriteSignedFile(flash + DeviceInfoSigner::FileName, identity, Key) &&
        DemoFiles::write(flash + ProductFile::FolderName + "/" + ProductFile::FileName,
                         ProductFile::Encode(Items.Product, QLatin1String(DeviceSerial))) &&
        writeIdentifiers(flash, {{Items.Software, bought},
                                 {Items.FlashMap, bought},
                                 {Items.POIs[0], bought.addDays(20)},
                                 {Items.Components[0], bought},
                                 {Items.VariableComponents[0], bought}}) &&
        DemoFiles::write(flash + software + "Navigator.bin", DemoFiles::noise(256 * 1024, 13)) &&
        DemoFiles::write(flash + flashMap + Items.FlashMap + ".img", DemoFiles::noise(512 * 1024, 23)) &&
        DemoFiles::write(flash + "poi/" + Items.POIs[0] + "/" + Items.POIs[0] + ".poi", "fuel;47.86;11.34\r\n") &&
        DemoFiles::write(flash + "components/" + Items.Components[0] + "/component.dat", "component\r\n") &&
        DemoFiles::write(flash + "components/" + Items.VariableComponents[0] + "/" + Items.VariableComponents[0] +
                             ".feature",
                         "[General]\r\nTimestamp=2024-03-01\r\n") &&
        // The navigation software's own configuration, as the device keeps it.
        DemoFiles::write(flash + "Navigator/Device.cfg",
                         "[Tracking]\r\nTrackProfileBicyclePath=Tracks\r\nTimeTrialStoragePath=TimeTrial\r\n") &&
        DemoFiles::write(flash + "Navigator/Navigator.cfg",
                         "[Paths]\r\nGPXImportPaths={InternalFlash}\\GPX;{SDCard}\\GPX\r\n"
                         "MapReporterPath={InternalFlash}\\MapReports\r\n"
                         "[SpeedProfiles]\r\nPedestrianSlow=3.2\r\nPedestrianNormal=4.5\r\nPedestrianFast=5.8\r\n"
                         "CyclistSlow=11.0\r\nCyclistNormal=16.0\r\nCyclistFast=22.0\r\nCyclistVeryFast=28.0\r\n") &&
        DemoFiles::write(flash + "Navigator/Settings.user", "[User]\r\nSpeedProfilePed=3\r\nSpeedProfileCyc=2\r\n") &&
        // The device carries the theft-protection program, so the PIN can be set on it.
        DemoFiles::write(flash + "TheftProt.exe", {}) &&
        DemoFiles::write(flash + "Navigator/Tracks/2024-05-04 Lakeside loop.gpx", lakeLoop()) &&
        DemoFiles::write(flash + "Navigator/Tracks/2024-05-11 Forest climb.gpx", forestClimb()) &&
        QDir().mkpath(flash + "GPX") && QDir().mkpath(flash + "Navigator/TimeTrial") &&
        QDir().mkpath(flash + "MapReports") &&
        // A prepared card: its own identifier files and the map installed on it.
        writeIdentifiers(card, {{Items.CardMap, bought.addDays(3)}}) &&
        DemoFiles::write(card + cardMap + Items.CardMap + ".img", DemoFiles::noise(256 * 1024, 29)) &&
        QDir().mkpath(card + "GPX");
    // One message covers every step, naming only the drives folder.
    if (!written)
        Error = QStringLiteral("cannot write the drives into %1").arg(drives);
    return written;
}
