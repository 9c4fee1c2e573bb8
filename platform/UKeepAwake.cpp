/*
 * Keeps the machine and display awake on request: TKeepAwake holds one login1 sleep lock
 * descriptor and one ScreenSaver cookie, both obtained through an IInhibitBus and released
 * together. Every public method takes FLock, and releaseLocked relies on it being held. The D-Bus
 * bus makes blocking calls bounded by CallTimeoutMs; a failed call yields -1 or no cookie, and
 * releasing then skips that part.
 */
#include "platform/UKeepAwake.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <fcntl.h>
#include <unistd.h>

namespace {
const QString AppName = QStringLiteral("Trekora");
const QString Reason = QStringLiteral("Device work in progress");
// A missing service answers at once; a hung one must not freeze the program.
constexpr int CallTimeoutMs = 3000;

class TDBusInhibitBus : public IInhibitBus {
public:
    // login1 takes a colon-separated list, so "sleep:idle" in block mode blocks both suspend and
    // idle actions while the descriptor stays open.
    int inhibitSleep(const QString& who, const QString& why) override {
        return Login1Inhibit(QStringLiteral("sleep:idle"), who, why, QStringLiteral("block"));
    }

    std::optional<quint32> inhibitScreenSaver(const QString& who, const QString& why) override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return std::nullopt;
        QDBusMessage call = QDBusMessage::createMethodCall(
            "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "Inhibit");
        call << who << why;
        // On timeout or a missing service the call returns an error message, which the type check
        // turns into no cookie.
        const QDBusMessage reply = bus.call(call, QDBus::Block, CallTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        // The cookie is the reply's first argument; the same value must be handed back to
        // UnInhibit on this session bus.
        return reply.arguments().constFirst().toUInt();
    }

    void uninhibitScreenSaver(quint32 cookie) override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(
            "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "UnInhibit");
        call << cookie;
        // The reply is not checked; the cookie is dropped by the caller whatever happens.
        bus.call(call, QDBus::Block, CallTimeoutMs);
    }
};
} // namespace

int Login1Inhibit(const QString& What, const QString& Who, const QString& Why, const QString& Mode) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return -1;
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                                       "org.freedesktop.login1.Manager", "Inhibit");
    call << What << Who << Why << Mode;
    const QDBusMessage reply = bus.call(call, QDBus::Block, CallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return -1;
    const auto fd = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    // The message's copy closes with it; keep one of our own.
    return fd.isValid() ? ::fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 0) : -1;
}

std::unique_ptr<IInhibitBus> MakeDBusInhibitBus() {
    return std::make_unique<TDBusInhibitBus>();
}

TKeepAwake::TKeepAwake(std::unique_ptr<IInhibitBus> bus) : FBus(std::move(bus)) {}

TKeepAwake::~TKeepAwake() {
    const std::lock_guard guard(FLock);
    releaseLocked();
}

void TKeepAwake::disableStandby() {
    const std::lock_guard guard(FLock);
    if (FHeld || !FBus)
        return;
    // FHeld is set even when both requests fail, so later calls do nothing until enableStandby or
    // setBus releases.
    FHeld = true;
    FSleepLock = FBus->inhibitSleep(AppName, Reason);
    FScreenSaverCookie = FBus->inhibitScreenSaver(AppName, Reason);
}

void TKeepAwake::enableStandby() {
    const std::lock_guard guard(FLock);
    releaseLocked();
}

bool TKeepAwake::isHeld() const {
    const std::lock_guard guard(FLock);
    return FHeld;
}

void TKeepAwake::setBus(std::unique_ptr<IInhibitBus> bus) {
    const std::lock_guard guard(FLock);
    releaseLocked();
    FBus = std::move(bus);
}

void TKeepAwake::releaseLocked() {
    if (!FHeld)
        return;
    FHeld = false;
    // Closing the descriptor drops the sleep lock. The cookie goes back only through the bus that
    // gave it, which is why setBus releases before swapping buses.
    if (FSleepLock >= 0)
        ::close(FSleepLock);
    FSleepLock = -1;
    if (FScreenSaverCookie && FBus)
        FBus->uninhibitScreenSaver(*FScreenSaverCookie);
    FScreenSaverCookie.reset();
}

TKeepAwake& TKeepAwake::instance() {
    // Never destroyed: the bus connections are gone by static destruction, and the system drops both
    // requests by itself when the process ends.
    static auto* keepAwake = new TKeepAwake(MakeDBusInhibitBus());
    return *keepAwake;
}
