#pragma once
#include "platform/URegistry.h"

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

// Reports changes of one registry key (its values and subkey names, or with subkeys everything
// below it), whoever made them: this process, another process or an editor. Lives on the thread
// that creates it and signals there through its event loop.
//
// It watches the hive's folder (an atomic rewrite renames a new file over the hive) and the hive
// file itself (an editor may rewrite it in place); the file watch is renewed after every event,
// because a rename puts a new inode under the watched name. Bursts of events are coalesced and
// compared with the key's last contents, so changes elsewhere in the hive are not reported.
// The hive's folder is created when missing; one that cannot be created is not watched.
class TRegistryWatcher : public QObject {
    Q_OBJECT
public:
    TRegistryWatcher(TRootKey root, const QString& key, bool watchSubkeys, QObject* parent = nullptr);

    [[nodiscard]] bool isWatching() const;

signals:
    // The key's contents differ from what they were at the last report (or at construction).
    void changed();
    // A comparison ran after file events, whatever it found: a write made before it has been seen
    // (a write on the watcher's own thread always is, as no comparison runs while it writes).
    void checked();

private:
    void rearm();
    void check();

    QString FFile;
    QString FKey;
    bool FWatchSubkeys;
    QByteArray FLast;
    QFileSystemWatcher FWatcher;
    QTimer FSettle;
};
