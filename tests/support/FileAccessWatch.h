#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

// Counts how often the files of one folder are opened and read, as the kernel reports it
// (inotify): the events of a call are queued before the call returns, so after it the counts are
// complete. Tells whether code read a file at all, or parsed it once.
class FileAccessWatch {
public:
    struct TCount {
        int Opens = 0;
        int Reads = 0;
    };

    explicit FileAccessWatch(const QString& Folder) : FFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (FFd >= 0)
            FWatch = inotify_add_watch(FFd, Folder.toLocal8Bit().constData(), IN_OPEN | IN_ACCESS);
    }
    ~FileAccessWatch() {
        if (FFd >= 0)
            ::close(FFd);
    }
    FileAccessWatch(const FileAccessWatch&) = delete;
    FileAccessWatch& operator=(const FileAccessWatch&) = delete;

    [[nodiscard]] bool ok() const { return FFd >= 0 && FWatch >= 0; }
    // The opens and reads of Name since the watch began or Name was last asked for.
    [[nodiscard]] TCount take(const QString& Name) {
        drain();
        return FCounts.take(Name);
    }

private:
    void drain() {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(FFd, buffer, sizeof buffer);
            if (n <= 0)
                return;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0) {
                    TCount& count = FCounts[QString::fromLocal8Bit(event->name)];
                    if (event->mask & IN_OPEN)
                        ++count.Opens;
                    if (event->mask & IN_ACCESS)
                        ++count.Reads;
                }
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

    int FFd = -1;
    int FWatch = -1;
    QHash<QString, TCount> FCounts;
};
