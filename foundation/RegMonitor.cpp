#include "foundation/RegMonitor.h"
#include "platform/URegistryWatcher.h"

#include <utility>

TRegMonitor::TRegMonitor(QObject* AOwner) : QObject(AOwner) {}

TRegMonitor::~TRegMonitor() {
    Stop();
}

void TRegMonitor::SetRootKey(TRootKey Value) {
    if (Value == FRootKey)
        return;
    Stop();
    FRootKey = Value;
}

void TRegMonitor::SetKey(const QString& Value) {
    if (Value == FKey)
        return;
    Stop();
    FKey = Value;
}

void TRegMonitor::SetMonitorSubkeys(bool Value) {
    if (Value == FMonitorSubkeys)
        return;
    Stop();
    FMonitorSubkeys = Value;
}

void TRegMonitor::SetActive(bool Value) {
    if (Value)
        Start();
    else
        Stop();
}

void TRegMonitor::Start() {
    Stop();
    if (!TRegistry(FRootKey).KeyExists(FKey))
        throw ERegMonitorException(QStringLiteral("Registry Key %1 nicht vorhanden").arg(FKey).toStdString());
    FWatcher = new TRegistryWatcher(FRootKey, FKey, FMonitorSubkeys, this);
    // Queued on the watcher itself: a pending change dies with the watcher, so it can reach neither a
    // stopped nor a destroyed monitor, and the handler runs outside the watcher's own notification.
    connect(
        FWatcher, &TRegistryWatcher::changed, FWatcher, [this] { Change(); }, Qt::QueuedConnection);
}

void TRegMonitor::Stop() {
    if (!FWatcher)
        return;
    OnChange = nullptr;
    delete std::exchange(FWatcher, nullptr);
}

void TRegMonitor::Change() {
    // A copy: the handler may stop the monitor, which clears OnChange while it runs.
    const TNotifyEvent handler = OnChange;
    if (handler)
        handler(this);
}
