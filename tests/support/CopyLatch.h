#pragma once
#include "backup/UBackupThreads.h"
#include "platform/UUiBridge.h"
#include "support/TestEnvironment.h"

#include <QString>
#include <atomic>

// Holds a backup or restore copy before its first file below Root (as source or target) until the
// copy is told to stop or the test lets it go (LetGo), then lets it go on: the copy is still in that
// part when a test ends what owns it.
class TCopyLatch {
public:
    explicit TCopyLatch(const QString& Root) {
        TCopyFilesThread::SetFileHook([this, Root](const TFileTransfer& File, const std::function<bool()>& Stopping) {
            if (!File.SourcePath.startsWith(Root) && !File.TargetPath.startsWith(Root))
                return;
            Reached = true;
            Stopped =
                UiBridge::waitFor([this, &Stopping] { return LetGo.load() || Stopping(); }, TestPatience) && Stopping();
            Left = true;
        });
    }
    ~TCopyLatch() { TCopyFilesThread::SetFileHook({}); }
    TCopyLatch(const TCopyLatch&) = delete;
    TCopyLatch& operator=(const TCopyLatch&) = delete;

    std::atomic<bool> LetGo{false};
    std::atomic<bool> Reached{false};
    std::atomic<bool> Stopped{false};
    std::atomic<bool> Left{false};
};
