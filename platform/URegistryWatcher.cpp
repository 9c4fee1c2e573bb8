/*
 * Each folder or file event restarts a single-shot timer, so a burst of events ends in one check.
 * That check renews the file watch, reloads the hive through the cached load and compares the
 * key's fingerprint with the last one. It emits changed only on a difference, and checked every
 * time.
 */
#include "platform/URegistryWatcher.h"
#include "platform/URegistryHive.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Lets the events of one write (temporary file, rename, old inode gone) arrive before comparing.
constexpr int SettleMs = 30;
} // namespace

TRegistryWatcher::TRegistryWatcher(TRootKey root, const QString& key, bool watchSubkeys, QObject* parent)
    : QObject(parent), FFile(TRegistry::HiveFilePath(root)), FKey(normaliseKeyPath(key)), FWatchSubkeys(watchSubkeys) {
    FSettle.setSingleShot(true);
    FSettle.setInterval(SettleMs);
    connect(&FSettle, &QTimer::timeout, this, &TRegistryWatcher::check);
    // A rename over the hive shows in the folder, while a rewrite in place shows only on the file.
    // Either one restarts the same timer.
    connect(&FWatcher, &QFileSystemWatcher::directoryChanged, this, [this] { FSettle.start(); });
    connect(&FWatcher, &QFileSystemWatcher::fileChanged, this, [this] { FSettle.start(); });

    const QString dir = QFileInfo(FFile).absolutePath();
    if (QDir().mkpath(dir))
        FWatcher.addPath(dir);
    rearm();
    FLast = RegistryHive::load(FFile)->fingerprint(FKey, FWatchSubkeys);
}

bool TRegistryWatcher::isWatching() const {
    // Only the folder watch counts here, because rearm adds and drops the file watch. The folder
    // is watched only when mkpath succeeded.
    return !FWatcher.directories().isEmpty();
}

void TRegistryWatcher::rearm() {
    if (!FWatcher.files().isEmpty())
        FWatcher.removePaths(FWatcher.files());
    if (QFileInfo::exists(FFile))
        FWatcher.addPath(FFile);
}

void TRegistryWatcher::check() {
    rearm();
    const QByteArray now = RegistryHive::load(FFile)->fingerprint(FKey, FWatchSubkeys);
    if (now != FLast) {
        FLast = now;
        emit changed();
    }
    emit checked();
}
