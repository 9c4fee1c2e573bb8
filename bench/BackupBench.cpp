// Backs up a signed simulated device through the backup manager and restores the set onto it again,
// each timed against cp -a of the same tree plus a sync, in the same run.
//
//   backup_bench [TREE]   TREE (a folder) is copied untimed onto the device's flash; without it the
//                         flash gets a 700 MiB file and 3,000 files of about 110 KiB in nested
//                         folders. Everything is made in a work folder below the current folder, so
//                         the flash, the backups and the cp targets share one file system; it is
//                         removed at the end.
//   backup_bench --small  The same for trees of many small files (1-4 KiB, 50 to a folder): 12,500
//                         files, then 50,000, each on a device of its own; it prints both sizes'
//                         figures and how the times grow from the smaller tree to the larger.
//
// Each measure is the best of five rounds, the program and cp taking turns on fresh targets, after
// the tree was read once. cp itself varies a lot on a busy machine, so beside the best-of ratios
// each tree also gets the median of the five rounds' own ratios (the program's time over that of
// the cp run beside it). A backup runs from ExecuteBackup to OnFinished (its flush included) with
// no progress sink; a restore onto the flash emptied but for its identity file.
#include "backup/UBackupFiles.h"
#include "backup/UBackupManager.h"
#include "backup/UBackupSet.h"
#include "backup/URegistryBackupSets.h"
#include "device/drives/URemovableDrives.h"
#include "device/hardware/UHardware.h"
#include "device/hardware/UMessageHandling.h"
#include "foundation/UDateText.h"
#include "platform/UUiBridge.h"
#include "platform/UVolumes.h"
#include "tools/signing/UDeviceInfoSigner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Rounds = 5;
const QString Serial = QStringLiteral("BENCH-1");

// Map-like bytes that no file system can store in less room than they take.
void fill(QByteArray& Buffer, uint64_t& State) {
    for (char& c : Buffer) {
        State ^= State << 13;
        State ^= State >> 7;
        State ^= State << 17;
        c = char(State);
    }
}

bool writeGenerated(const QString& Path, qint64 Size, uint64_t Seed) {
    QDir().mkpath(QFileInfo(Path).path());
    QFile file(Path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    while (Size > 0) {
        block.resize(int(std::min<qint64>(Size, 1 << 20)));
        fill(block, Seed);
        if (file.write(block) != block.size())
            return false;
        Size -= block.size();
    }
    return true;
}

bool generateTree(const QString& Root) {
    if (!writeGenerated(Root + "Maps/Europe.map", qint64(700) << 20, 1))
        return false;
    for (int i = 0; i < 3000; ++i) {
        const qint64 size = (qint64(110) << 10) / 2 + (qint64(i) * 7919 % (qint64(110) << 10));
        const QString name = QStringLiteral("POI/%1/%2/poi%3.dat").arg(i / 300).arg(i / 30 % 10).arg(i);
        if (!writeGenerated(Root + name, size, 1000 + uint64_t(i)))
            return false;
    }
    return true;
}

// Count files of 1-4 KiB, 50 to a folder, ten folders to a parent.
bool generateSmallFiles(const QString& Root, int Count) {
    for (int i = 0; i < Count; ++i) {
        const qint64 size = 1024 + qint64(i) * 7919 % 3072;
        const QString name = QStringLiteral("POI/%1/%2/p%3.dat").arg(i / 500).arg(i / 50 % 10).arg(i);
        if (!writeGenerated(Root + name, size, 1000 + uint64_t(i)))
            return false;
    }
    return true;
}

bool run(const QString& Program, const QStringList& Arguments) {
    QProcess process;
    process.start(Program, Arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(Program), process.readAllStandardError().constData());
        return false;
    }
    return true;
}

void removeTree(const QString& Path) {
    QDir(Path).removeRecursively();
    ::sync();
}

// Every file of the tree read once, so no measure pays for the first read alone.
void readTree(const QString& Root, qint64& Files, qint64& Bytes) {
    QStringList files;
    (void)BackupFiles::ListTree(Root, &files, nullptr);
    Files = files.size();
    Bytes = 0;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (const QString& name : std::as_const(files)) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        Bytes += file.size();
        while (file.read(buffer.data(), buffer.size()) > 0) {
        }
    }
}

// cp -a Source Target, then sync; seconds, or a negative value when cp failed.
double timedCp(const QString& Source, const QString& Target) {
    removeTree(Target);
    QElapsedTimer clock;
    clock.start();
    const bool ok = run("cp", {"-a", Source, Target});
    ::sync();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    removeTree(Target);
    return ok ? seconds : -1.0;
}

struct TRun {
    int Result = -1;
    double Seconds = 0;
};

// One backup or restore through a manager of its own, from the call to its end event.
template <typename Start>
TRun timedManager(std::shared_ptr<TRegistryBackupSets> Store, std::shared_ptr<TDevice> Device, Start StartIt) {
    TRun out;
    bool done = false;
    QElapsedTimer clock;
    auto* manager = new TBackupManager(Store, Device);
    manager->OnFinished = [&](TBackupManager* Sender, TBackupSet*, int Code, const QString& Name, IProgress*,
                              IProgressInfo*) {
        out.Seconds = double(clock.nsecsElapsed()) / 1e9;
        out.Result = Code;
        if (Code != 0)
            std::fprintf(stderr, "ended with %d at %s\n", Code, qPrintable(Name));
        done = true;
        delete Sender;
    };
    clock.start();
    StartIt(*manager);
    (void)UiBridge::waitFor([&] {
        QCoreApplication::processEvents();
        return done;
    });
    return out;
}

// The flash as a restore finds it: only the identity file is left.
void emptyFlash(const QString& Flash) {
    const QFileInfoList entries =
        QDir(Flash).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName() == DeviceInfoSigner::FileName)
            continue;
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
    ::sync();
}

void printRatio(const char* Name, double Program, double Cp) {
    std::printf("%s: %.3f\n", Name, Cp > 0 ? Program / Cp : 0.0);
}

double ratioOf(double Program, double Cp) {
    return Cp > 0 ? Program / Cp : 0.0;
}

double median(std::vector<double> Values) {
    if (Values.empty())
        return 0.0;
    std::sort(Values.begin(), Values.end());
    const std::size_t middle = Values.size() / 2;
    return Values.size() % 2 ? Values[middle] : (Values[middle - 1] + Values[middle]) / 2;
}

// The best times of one tree; Result is 0 when both the backup and the restore succeeded.
struct TFigures {
    int Result = 1;
    double Backup = 0, BackupCp = 0, Restore = 0, RestoreCp = 0;
    // Medians of the per-round ratios.
    double BackupMedian = 0, RestoreMedian = 0;
};

// Tree empty: the default tree, or SmallFiles small files when that is not 0.
TFigures runBench(const QString& Tree, int SmallFiles) {
    const QString work = QDir::currentPath() + QStringLiteral("/backup_bench.%1/").arg(::getpid());
    struct TRemoveAtEnd {
        QString Folder;
        ~TRemoveAtEnd() { QDir(Folder).removeRecursively(); }
    } removeAtEnd{work};
    const QString drives = work + "drives/";
    const QString keys = work + "keys/";
    const QString flash = drives + "flash/";
    const QString pc = work + "pc/";
    QDir().mkpath(keys);
    QDir().mkpath(work + "reg");
    QDir().mkpath(pc);
    qputenv("TREKORA_DRIVES", drives.toLocal8Bit());
    qputenv("TREKORA_KEY_DIR", keys.toLocal8Bit());
    qputenv("TREKORA_REGISTRY_DIR", (work + "reg").toLocal8Bit());
    std::fprintf(stderr, "work folder %s\n", qPrintable(work));

    // The device: a signed identity file in a flash volume that is complete before it appears.
    const TCryptoApiKey key(DeviceInfoSigner::KeyBits);
    DeviceInfoSigner::TDeviceIdentity identity;
    identity.HardwareString = QStringLiteral("MIRT-OUTDOOR-5");
    identity.BootImageString = QStringLiteral("boot-1");
    identity.SerialNumber = Serial;
    identity.UUID = QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427");
    // The tree first: the device's own identity file replaces any a copied tree brings along.
    const QString staging = drives + ".flash/";
    QDir().mkpath(staging);
    const bool made = !Tree.isEmpty()  ? run("cp", {"-a", Tree + "/.", staging})
                      : SmallFiles > 0 ? generateSmallFiles(staging, SmallFiles)
                                       : generateTree(staging);
    if (!made) {
        std::fprintf(stderr, "cannot make the device's flash\n");
        return {};
    }
    QFile::remove(staging + DeviceInfoSigner::FileName);
    QFile flashIni(drives + "flash.ini");
    if (!DeviceInfoSigner::WriteKeyPair(key, keys + "device.key", keys + DeviceInfoSigner::PublicKeyFileName) ||
        !DeviceInfoSigner::WriteSignedFile(staging + DeviceInfoSigner::FileName, identity, key) ||
        !flashIni.open(QIODevice::WriteOnly) || flashIni.write("Letter=E\nUsb=mirt\n") < 0 ||
        (flashIni.close(), !QDir().rename(staging, flash))) {
        std::fprintf(stderr, "cannot write the device's identity\n");
        return {};
    }
    ::sync();
    (void)Volumes::rescan();
    auto ownedSubject = std::make_unique<TStateSubject>(TRemovableDrives::Instance());
    TStateSubject& subject = *ownedSubject;
    const std::shared_ptr<TDevice> device =
        subject.CheckForConnectedDevice() == ctMassStorage ? subject.Device() : nullptr;
    if (!device || !device->Connect()) {
        std::fprintf(stderr, "the simulated device is not recognised\n");
        return {};
    }
    qint64 treeFiles = 0, treeBytes = 0;
    readTree(flash, treeFiles, treeBytes);

    const TDateTime stamp = DateText::encode(QDate(2024, 2, 3), QTime(9, 7));
    auto store = std::make_shared<TRegistryBackupSets>(Serial);
    TBackupSet* set = nullptr;
    TRun backup;
    double backupBest = std::numeric_limits<double>::max(), cpBest = backupBest;
    std::vector<double> backupRatios;
    for (int round = 0; round < Rounds; ++round) {
        double ours = 0, theirs = 0;
        // The program and cp take turns going first.
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (round % 2 == 0)) {
                if (set)
                    (void)store->RemoveBackupSet(set);
                removeTree(pc + "Backup");
                auto fresh = std::make_unique<TBackupSet>(true, Serial, identity.UUID, "P", stamp, "bench", "",
                                                          treeBytes, false, "", 0);
                set = fresh.get();
                (void)store->AddBackupSet(std::move(fresh));
                backup = timedManager(store, device, [&](TBackupManager& manager) {
                    manager.ExecuteBackup(set, flash, device.get(), pc, "%1 / %2", nullptr, nullptr, nullptr);
                });
                backupBest = std::min(backupBest, backup.Seconds);
                ours = backup.Seconds;
                std::fprintf(stderr, "round %d backup %.3f\n", round, backup.Seconds);
            } else {
                const double cp = timedCp(flash, work + "cp");
                cpBest = std::min(cpBest, cp);
                theirs = cp;
                std::fprintf(stderr, "round %d cp %.3f\n", round, cp);
            }
        }
        backupRatios.push_back(ratioOf(ours, theirs));
    }
    qint64 files = 0, bytes = 0;
    readTree(set->PathFlash(), files, bytes);

    TRun restore;
    double restoreBest = std::numeric_limits<double>::max(), restoreCpBest = restoreBest;
    std::vector<double> restoreRatios;
    for (int round = 0; round < Rounds; ++round) {
        double ours = 0, theirs = 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (round % 2 == 0)) {
                emptyFlash(flash);
                restore = timedManager(store, device, [&](TBackupManager& manager) {
                    manager.ExecuteRestore(set, flash, device.get(), "%1 / %2", nullptr, nullptr, nullptr);
                });
                restoreBest = std::min(restoreBest, restore.Seconds);
                ours = restore.Seconds;
                std::fprintf(stderr, "round %d restore %.3f\n", round, restore.Seconds);
            } else {
                const double cp = timedCp(set->PathFlash(), work + "cp");
                restoreCpBest = std::min(restoreCpBest, cp);
                theirs = cp;
                std::fprintf(stderr, "round %d restore cp %.3f\n", round, cp);
            }
        }
        restoreRatios.push_back(ratioOf(ours, theirs));
    }
    qint64 restoredFiles = 0, restoredBytes = 0;
    readTree(flash, restoredFiles, restoredBytes);
    if (restoredFiles != treeFiles || restoredBytes != treeBytes)
        std::fprintf(stderr, "the flash holds %lld files, %lld bytes after the restore\n", restoredFiles,
                     restoredBytes);

    // The small-file runs print their lines together at the end.
    if (SmallFiles == 0) {
        std::printf("result: %d\n", backup.Result);
        std::printf("files: %lld\n", files);
        std::printf("bytes: %lld\n", bytes);
        std::printf("backup_seconds: %.3f\n", backupBest);
        std::printf("cp_seconds: %.3f\n", cpBest);
        printRatio("ratio", backupBest, cpBest);
        std::printf("restore_result: %d\n", restore.Result);
        std::printf("restore_seconds: %.3f\n", restoreBest);
        std::printf("restore_cp_seconds: %.3f\n", restoreCpBest);
        printRatio("restore_ratio", restoreBest, restoreCpBest);
        std::printf("median_ratio: %.3f\n", median(backupRatios));
        std::printf("restore_median_ratio: %.3f\n", median(restoreRatios));
    }

    ownedSubject.reset();
    TFigures out;
    out.Result = backup.Result == 0 && restore.Result == 0 ? 0 : 2;
    out.Backup = backupBest;
    out.BackupCp = cpBest;
    out.Restore = restoreBest;
    out.RestoreCp = restoreCpBest;
    out.BackupMedian = median(backupRatios);
    out.RestoreMedian = median(restoreRatios);
    return out;
}

int runSmallFiles() {
    constexpr int Sizes[] = {12500, 50000};
    TFigures figures[2];
    for (int i = 0; i < 2; ++i) {
        figures[i] = runBench({}, Sizes[i]);
        if (figures[i].Result != 0)
            return 2;
    }
    for (int i = 0; i < 2; ++i) {
        const TFigures& f = figures[i];
        std::printf("small_%d_backup_seconds: %.3f\n", Sizes[i], f.Backup);
        std::printf("small_%d_backup_cp_seconds: %.3f\n", Sizes[i], f.BackupCp);
        printRatio(qPrintable(QStringLiteral("small_%1_backup_ratio").arg(Sizes[i])), f.Backup, f.BackupCp);
        std::printf("small_%d_restore_seconds: %.3f\n", Sizes[i], f.Restore);
        std::printf("small_%d_restore_cp_seconds: %.3f\n", Sizes[i], f.RestoreCp);
        printRatio(qPrintable(QStringLiteral("small_%1_restore_ratio").arg(Sizes[i])), f.Restore, f.RestoreCp);
        std::printf("small_%d_backup_median_ratio: %.3f\n", Sizes[i], f.BackupMedian);
        std::printf("small_%d_restore_median_ratio: %.3f\n", Sizes[i], f.RestoreMedian);
    }
    // Linear growth is 4 for four times the files.
    printRatio("small_backup_growth", figures[1].Backup, figures[0].Backup);
    printRatio("small_restore_growth", figures[1].Restore, figures[0].Restore);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args == QStringList{QStringLiteral("--small")})
        return runSmallFiles();
    if (args.size() > 1 || (args.size() == 1 && !QFileInfo(args[0]).isDir())) {
        std::fprintf(stderr, "usage: backup_bench [TREE | --small]\n");
        return 1;
    }
    return runBench(args.isEmpty() ? QString() : QFileInfo(args[0]).absoluteFilePath(), 0).Result;
}
