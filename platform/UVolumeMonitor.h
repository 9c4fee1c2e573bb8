#pragma once
#include "platform/UVolume.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <memory>

class QSocketNotifier;

// What changed between two volume sets.
struct TVolumeChanges {
    // Volumes that appeared or went (an empty slot too: check HasMedium).
    TVolumeList Arrived;
    TVolumeList Removed;
    // A slot that stayed got a medium or lost it; a medium swapped between two scans shows as a
    // removal of the old medium and an arrival of the new one.
    TVolumeList MediumArrived;
    TVolumeList MediumRemoved;
    // USB devices (TVolume::UsbDevice) that appeared or went.
    QStringList UsbArrived;
    QStringList UsbRemoved;

    [[nodiscard]] bool isEmpty() const;
};

// Compares two scans. Volumes are matched by DeviceId; an empty slot and a medium of the same disk
// (a card reader and the card in it) are one slot.
[[nodiscard]] TVolumeChanges diffVolumes(const TVolumeList& Before, const TVolumeList& After);

// Watches the volume set and reports each change once, on the thread it lives on. It wakes when the
// mount table changes (or, with simulated drives, when the drives folder changes) and also rescans
// on a slow timer, which catches what the system does not announce (a card reader with no card).
class TVolumeMonitor : public QObject {
    Q_OBJECT
public:
    explicit TVolumeMonitor(QObject* Parent = nullptr, int FallbackIntervalMs = 5000);
    ~TVolumeMonitor() override;

    // Takes the current set as the starting point and begins watching.
    void start();
    void stop();
    // The set as of the last report.
    [[nodiscard]] const TVolumeList& volumes() const { return FVolumes; }

public slots:
    // Rescans at once and reports a difference, if any.
    void checkNow();

signals:
    void volumesChanged(const TVolumeChanges& Changes);

private:
    void wake();
    void watchMountTable();
    void watchFolder(const QString& Folder);

    TVolumeList FVolumes;
    QTimer FSettle;
    QTimer FFallback;
    int FFd = -1;
    std::unique_ptr<QSocketNotifier> FNotifier;
};

Q_DECLARE_METATYPE(TVolumeChanges)
