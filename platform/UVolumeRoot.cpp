/*
 * Finds the folder a path's volume starts at. A process-wide provider, kept under a mutex, may
 * answer first. Otherwise mountPointOf climbs to the nearest existing ancestor, then keeps
 * climbing while the device number stays the same. rootOf copies the provider under the lock and
 * calls it after the lock is released.
 */
#include "platform/UVolumeRoot.h"

#include "platform/UPaths.h"

#include <QDir>
#include <QFile>
#include <mutex>
#include <sys/stat.h>

namespace {
// Function-local statics exist from first use, whatever the order of static initialisation.
std::mutex& providerLock() {
    static std::mutex lock;
    return lock;
}

VolumeRoot::TVolumeRootProvider& currentProvider() {
    static VolumeRoot::TVolumeRootProvider provider;
    return provider;
}

QString parentOf(const QString& cleanedPath) {
    return QDir::cleanPath(Paths::folderOf(cleanedPath));
}

// ::stat follows symlinks, so a link yields the device of its target.
bool deviceOf(const QString& path, dev_t& device) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    device = st.st_dev;
    return true;
}
} // namespace

// After the swap the parameter holds the previous provider, which is returned.
VolumeRoot::TVolumeRootProvider VolumeRoot::setProvider(TVolumeRootProvider provider) {
    const std::lock_guard guard(providerLock());
    std::swap(currentProvider(), provider);
    return provider;
}

QString VolumeRoot::mountPointOf(const QString& path) {
    if (!path.startsWith('/'))
        return {};
    // Missing parts are climbed over first. For example, with only /media/card existing,
    // "/media/card/new/a.gpx" continues from /media/card with that folder's device.
    QString current = QDir::cleanPath(path);
    dev_t device{};
    while (current != "/" && !deviceOf(current, device))
        current = parentOf(current);
    // This is reached when nothing below "/" could be statted.
    if (current == "/")
        return current;
    for (;;) {
        const QString parent = parentOf(current);
        dev_t parentDevice{};
        // Climbing stops at a device change, an unstattable parent, or a parent equal to itself.
        // For example, /media/card on one device under /media on another answers "/media/card".
        if (parent == current || !deviceOf(parent, parentDevice) || parentDevice != device)
            return current;
        current = parent;
    }
}

QString VolumeRoot::rootOf(const QString& path) {
    if (!path.startsWith('/'))
        return {};
    // The provider is copied under the lock and called outside it.
    TVolumeRootProvider provider;
    {
        const std::lock_guard guard(providerLock());
        provider = currentProvider();
    }
    if (provider) {
        // A nullopt or empty answer falls back to the mount-point rule.
        if (const auto root = provider(QDir::cleanPath(path)); root && !root->isEmpty())
            return QDir::cleanPath(*root);
    }
    return mountPointOf(path);
}
