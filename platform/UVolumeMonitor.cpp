/*
 * Keeps the volume set from the last scan and compares each new scan against it, reporting
 * volumes, media and USB devices that came or went. diffVolumes pairs the two scans first by
 * DeviceId, then pairs leftovers of one disk whose medium state flipped, and sorts everything else
 * into arrivals and removals. TVolumeMonitor takes a baseline in start, then watches either
 * /proc/self/mountinfo or, with simulated drives, the drives folder through inotify. Every
 * notification restarts a short single-shot timer, so a burst ends in one checkNow, and a slow
 * fallback timer calls checkNow as well. FFd and FNotifier belong to whichever watch is open, and
 * stop closes both.
 */
#include "platform/UVolumeMonitor.h"

#include "platform/UVolumes.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QSocketNotifier>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Long enough to see a folder rename and its .ini as one change, short enough to feel immediate.
constexpr int SettleMs = 150;

// One slot holds the same medium only when root, label, serial, total size, file system and root
// identity all match. Any difference, such as a card swapped for one with another serial, reads as
// the old medium leaving and a new one arriving. FreeBytes is left out, so writing to a medium is
// not taken for a swap.
bool sameMedium(const TVolume& A, const TVolume& B) {
    return A.Root == B.Root && A.Label == B.Label && A.Serial == B.Serial && A.TotalBytes == B.TotalBytes &&
           A.FileSystem == B.FileSystem && A.RootId == B.RootId;
}

// Volumes of one USB device collapse into a single entry, and volumes with no device add nothing.
QSet<QString> usbDevices(const TVolumeList& List) {
    QSet<QString> out;
    for (const TVolume& v : List)
        if (!v.UsbDevice.isEmpty())
            out.insert(v.UsbDevice);
    return out;
}

// Sorting makes UsbArrived and UsbRemoved come out in the same order whatever the hash order.
QStringList sortedList(const QSet<QString>& Set) {
    QStringList l(Set.begin(), Set.end());
    l.sort();
    return l;
}

} // namespace

bool TVolumeChanges::isEmpty() const {
    return Arrived.isEmpty() && Removed.isEmpty() && MediumArrived.isEmpty() && MediumRemoved.isEmpty() &&
           UsbArrived.isEmpty() && UsbRemoved.isEmpty();
}

TVolumeChanges diffVolumes(const TVolumeList& Before, const TVolumeList& After) {
    TVolumeChanges c;
    // partner[a] is the Before index paired with After[a], or -1. taken makes sure each Before
    // entry is paired at most once.
    QList<qsizetype> partner(After.size(), -1); // index in Before
    QList<bool> taken(Before.size(), false);
    QHash<QString, qsizetype> beforeById;
    for (qsizetype i = 0; i < Before.size(); ++i)
        beforeById.insert(Before[i].DeviceId, i);
    for (qsizetype a = 0; a < After.size(); ++a)
        if (const auto it = beforeById.constFind(After[a].DeviceId); it != beforeById.constEnd() && !taken[*it]) {
            partner[a] = *it;
            taken[*it] = true;
        }
    // A card reader's empty slot and the card's partition carry different device ids.
    for (qsizetype a = 0; a < After.size(); ++a)
        for (qsizetype b = 0; partner[a] < 0 && b < Before.size(); ++b)
            if (!taken[b] && Before[b].DiskId == After[a].DiskId && Before[b].HasMedium != After[a].HasMedium) {
                // For example, an empty slot "/dev/sdb" before and a partition "/dev/sdb1" with a
                // card after share a DiskId. They pair here and are reported as MediumArrived
                // instead of Removed plus Arrived. Only entries whose HasMedium differs pair, so
                // two media of one disk never merge.
                partner[a] = b;
                taken[b] = true;
            }

    // Anything from Before left unpaired by both passes went away.
    for (qsizetype b = 0; b < Before.size(); ++b)
        if (!taken[b])
            c.Removed.append(Before[b]);
    for (qsizetype a = 0; a < After.size(); ++a) {
        if (partner[a] < 0) {
            c.Arrived.append(After[a]);
            continue;
        }
        const TVolume& was = Before[partner[a]];
        const TVolume& now = After[a];
        // Both sides with a medium but a different one (the serial changed, say) yield both
        // MediumRemoved and MediumArrived. A slot empty before and after yields nothing.
        if (was.HasMedium && (!now.HasMedium || !sameMedium(was, now)))
            c.MediumRemoved.append(was);
        if (now.HasMedium && (!was.HasMedium || !sameMedium(was, now)))
            c.MediumArrived.append(now);
    }
    // USB changes come from set differences alone, independent of the volume pairing.
    const QSet<QString> usbBefore = usbDevices(Before), usbAfter = usbDevices(After);
    c.UsbArrived = sortedList(usbAfter - usbBefore);
    c.UsbRemoved = sortedList(usbBefore - usbAfter);
    return c;
}

// Registering the metatype lets volumesChanged reach receivers on other threads through queued
// connections. The fallback timer is set up here but starts only in start.
TVolumeMonitor::TVolumeMonitor(QObject* Parent, int FallbackIntervalMs) : QObject(Parent) {
    qRegisterMetaType<TVolumeChanges>();
    FSettle.setSingleShot(true);
    FSettle.setInterval(SettleMs);
    connect(&FSettle, &QTimer::timeout, this, &TVolumeMonitor::checkNow);
    FFallback.setInterval(FallbackIntervalMs);
    connect(&FFallback, &QTimer::timeout, this, &TVolumeMonitor::checkNow);
}

TVolumeMonitor::~TVolumeMonitor() {
    stop();
}

// Calling stop first means a second start does not leak the previous descriptor or notifier. A
// change between this scan and the opening of the watch is caught by the fallback timer at the
// latest.
void TVolumeMonitor::start() {
    stop();
    FVolumes = Volumes::rescan();
    // A non-empty variable means simulated drives, so the monitor watches the same folder that
    // Volumes scans.
    const QByteArray simulated = qgetenv("TREKORA_DRIVES");
    if (simulated.isEmpty())
        watchMountTable();
    else
        watchFolder(QDir(QString::fromLocal8Bit(simulated)).absolutePath());
    // The fallback runs even when no watch could be opened, so the monitor still sees changes,
    // only more slowly.
    FFallback.start();
}

void TVolumeMonitor::stop() {
    // The notifier goes before its descriptor is closed.
    FSettle.stop();
    FFallback.stop();
    FNotifier.reset();
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
}

void TVolumeMonitor::checkNow() {
    // FVolumes is replaced even when nothing differs, so the next diff starts from the newest
    // scan.
    TVolumeList now = Volumes::rescan();
    const TVolumeChanges changes = diffVolumes(FVolumes, now);
    FVolumes = std::move(now);
    if (!changes.isEmpty())
        emit volumesChanged(changes);
}

// Each wake restarts the settle timer, so events arriving within 150 ms of each other end in one
// rescan 150 ms after the last one.
void TVolumeMonitor::wake() {
    FSettle.start();
}

// The kernel flags the mount table with a priority event whenever something is mounted or unmounted.
void TVolumeMonitor::watchMountTable() {
    // Nothing is ever read from mountinfo: a change shows only as the exception condition. If the
    // open fails, only the fallback timer remains.
    FFd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (FFd < 0)
        return;
    FNotifier = std::make_unique<QSocketNotifier>(FFd, QSocketNotifier::Exception);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, &TVolumeMonitor::wake);
}

// Folders and .ini files coming, going, renamed or rewritten in the drives folder.
void TVolumeMonitor::watchFolder(const QString& Folder) {
    // Non-blocking mode lets the drain loop below end once the queue is empty instead of blocking
    // the thread.
    FFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FFd < 0)
        return;
    // IN_DELETE_SELF and IN_MOVE_SELF cover the drives folder itself being removed or moved.
    // IN_CLOSE_WRITE and IN_ATTRIB cover .ini files being rewritten.
    const uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB |
                          IN_DELETE_SELF | IN_MOVE_SELF;
    // On failure the descriptor is closed and reset to -1, so stop finds nothing open and only the
    // fallback remains.
    if (::inotify_add_watch(FFd, QFile::encodeName(Folder).constData(), mask) < 0) {
        ::close(FFd);
        FFd = -1;
        return;
    }
    FNotifier = std::make_unique<QSocketNotifier>(FFd, QSocketNotifier::Read);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, [this] {
        // The events are discarded unparsed, since a rescan finds out what changed. Emptying the
        // queue keeps the notifier from firing again at once for the same events.
        char buf[4096];
        while (::read(FFd, buf, sizeof buf) > 0) {
        }
        wake();
    });
}
