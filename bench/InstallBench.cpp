// Installs a package onto a simulated device through IInstaller and times it against the unzip
// command (plus a sync) unpacking the same archive into a fresh folder.
//
//   install_bench ZIP ROOT        ROOT (missing or empty) becomes the device's flash
//   install_bench --make ZIP [BIG_MIB SMALL_FILES SMALL_KIB]
//                                 writes a package: one file of BIG_MIB MiB (700) and SMALL_FILES
//                                 files of about SMALL_KIB KiB (3000 x 110), all deflated
#include "device/base/UDriveDevice.h"
#include "device/drives/UDriveInstallation.h"
#include "device/drives/URemovableDrive.h"
#include "foundation/UGuiInterfaces.h"
#include "platform/UVolumes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace {

// The device as far as an installation asks for it: connected, its flash at ROOT.
class TBenchDevice : public IDriveDevice {
public:
    explicit TBenchDevice(QString Flash, IProgress* Progress) : FFlash(std::move(Flash)), FProgress(Progress) {}
    bool IsConnected() const override { return true; }
    QString GetInternalFlashPath() const override { return FFlash; }
    QString GetSDCardPath() const override { return {}; }
    QString GetSubstDirSoftware() const override { return FFlash; }
    IProgress* GetOnDeviceProgress() const override { return FProgress; }
    int GetLastError() const override { return 0; }
    void SetLastError(int) override {}
    void SetProgressCancel(bool) override {}
    int UpdateProgress(const QString&, int, int, int, bool) override { return 0; }
    int DeleteFile(const QString&) override { return 0; }
    bool RenameSharedFile(const QString&, const QString&) override { return false; }
    bool RemoveDirectory(const QString&) override { return false; }

private:
    QString FFlash;
    IProgress* FProgress;
};

// Notes when each percentage arrived: the last one is sent after the final flush.
class TTimedProgress : public IProgress {
public:
    explicit TTimedProgress(const QElapsedTimer& Clock) : FClock(Clock) {}
    void SetProgress(uint8_t, bool&) override { Times.push_back(FClock.nsecsElapsed()); }
    void NextPartition() override {}
    std::vector<qint64> Times;

private:
    const QElapsedTimer& FClock;
};

// Map-like content: bytes of a small alphabet in short runs, so deflate has work to do both ways.
void fill(QByteArray& Buffer, uint64_t& State) {
    for (char& c : Buffer) {
        State ^= State << 13;
        State ^= State >> 7;
        State ^= State << 17;
        c = char('0' + (State & 0x3F));
    }
}

zip_source_t* generated(zip_t* Archive, qint64 Size, uint64_t Seed) {
    QByteArray data(Size, Qt::Uninitialized);
    fill(data, Seed);
    void* copy = malloc(size_t(Size ? Size : 1));
    memcpy(copy, data.constData(), size_t(Size));
    return zip_source_buffer(Archive, copy, zip_uint64_t(Size), 1);
}

int makePackage(const QString& Zip, qint64 BigMiB, int SmallFiles, qint64 SmallKiB) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(Zip).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(Zip));
        return 1;
    }
    // One buffer per entry, freed by libzip once written: plain, and the tool runs once.
    zip_int64_t index = zip_file_add(archive, "InternalFlash/Maps/Europe.map", generated(archive, BigMiB << 20, 1), 0);
    zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 6);
    for (int i = 0; i < SmallFiles; ++i) {
        const qint64 size = (SmallKiB << 10) / 2 + (qint64(i) * 7919 % (SmallKiB << 10));
        const QByteArray name = QStringLiteral("InternalFlash/POI/%1/poi%2.dat").arg(i / 100).arg(i).toUtf8();
        index = zip_file_add(archive, name.constData(), generated(archive, size, 1000 + uint64_t(i)), 0);
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 6);
    }
    if (zip_close(archive) != 0) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(Zip), zip_strerror(archive));
        zip_discard(archive);
        return 1;
    }
    std::printf("package: %s\nbytes: %lld\n", qPrintable(Zip), QFileInfo(Zip).size());
    return 0;
}

void warmUp(const QString& File) {
    QFile f(File);
    if (f.open(QIODevice::ReadOnly))
        while (!f.read(1 << 20).isEmpty()) {
        }
}

double seconds(qint64 Nanoseconds) {
    return double(Nanoseconds) / 1e9;
}

int runBench(const QString& Zip, const QString& RootArgument) {
    const QString root = QDir::cleanPath(QDir(RootArgument).absolutePath());
    if (QFileInfo::exists(root) && !QDir(root).isEmpty()) {
        std::fprintf(stderr, "%s must be missing or empty\n", qPrintable(root));
        return 1;
    }
    QDir().mkpath(root);
    // The folder around ROOT is the simulated drives folder; ROOT is one drive in it.
    qputenv("TREKORA_DRIVES", QFileInfo(root).path().toLocal8Bit());
    (void)Volumes::rescan();
    const auto volume = Volumes::volumeOf(root + "/");
    if (!volume || volume->Letter.isNull()) {
        std::fprintf(stderr, "no simulated drive for %s\n", qPrintable(root));
        return 1;
    }
    warmUp(Zip);
    ::sync();

    QElapsedTimer clock;
    TTimedProgress progress(clock);
    auto device = std::make_shared<TBenchDevice>(root + "/", &progress);
    TRemovableDrive flash(volume->Letter, mtlPDA);
    flash.SetDevice(device);
    clock.start();
    const int result = flash.GetDriveInstallation()->Install(Zip, QString(), root + "/", false);
    const qint64 total = clock.nsecsElapsed();
    const qint64 written = progress.Times.size() >= 2 ? progress.Times[progress.Times.size() - 2] : total;

    const QString fresh = root + ".unzip";
    QDir(fresh).removeRecursively();
    QDir().mkpath(fresh);
    ::sync();
    QElapsedTimer unzipClock;
    unzipClock.start();
    QProcess unzip;
    unzip.start("unzip", {"-qq", "-o", Zip, "-d", fresh});
    unzip.waitForFinished(-1);
    ::sync();
    const qint64 unzipTotal = unzipClock.nsecsElapsed();
    QDir(fresh).removeRecursively();
    if (unzip.exitStatus() != QProcess::NormalExit || unzip.exitCode() != 0)
        std::fprintf(stderr, "unzip failed: %s\n", unzip.readAllStandardError().constData());

    std::printf("result: %d\n", result);
    std::printf("bytes: %llu\n", static_cast<unsigned long long>(flash.GetProgressBytesTransferred()));
    std::printf("seconds: %.3f\n", seconds(total));
    std::printf("flush_seconds: %.3f\n", seconds(total - written));
    std::printf("unzip_seconds: %.3f\n", seconds(unzipTotal));
    std::printf("ratio: %.3f\n", double(total) / double(unzipTotal));
    return result == 0 ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() >= 2 && args[0] == "--make")
        return makePackage(args[1], args.value(2, "700").toLongLong(), args.value(3, "3000").toInt(),
                           args.value(4, "110").toLongLong());
    if (args.size() == 2)
        return runBench(args[0], args[1]);
    std::fprintf(stderr, "usage: install_bench ZIP ROOT | install_bench --make ZIP [BIG_MIB SMALL_FILES SMALL_KIB]\n");
    return 1;
}
