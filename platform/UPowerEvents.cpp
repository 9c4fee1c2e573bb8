/*
 * Connects the program's suspend and resume handlers to logind over the system D-Bus.
 * TLogin1SleepNotices subscribes a small QObject receiver to the PrepareForSleep signal and takes
 * or releases a sleep delay lock. TPowerEvents holds that lock while the machine is awake, runs
 * Suspend before letting it go and takes it again on wake before Resume. Start must come first:
 * before it no handler is set and no lock is held.
 */
#include "platform/UPowerEvents.h"

#include "platform/UKeepAwake.h"

#include <QDBusConnection>
#include <QLoggingCategory>
#include <QObject>
#include <exception>
#include <unistd.h>

namespace {
Q_LOGGING_CATEGORY(lcPowerEvents, "trekora.power")

const QString Login1Service = QStringLiteral("org.freedesktop.login1");
const QString Login1Path = QStringLiteral("/org/freedesktop/login1");
const QString Login1Manager = QStringLiteral("org.freedesktop.login1.Manager");

// Receives the PrepareForSleep signal; no exception leaves the slot.
class TSleepSignalReceiver : public QObject {
    Q_OBJECT
public:
    explicit TSleepSignalReceiver(std::function<void(bool)> Handler) : FHandler(std::move(Handler)) {}

public slots:
    void PrepareForSleep(bool Sleeping) {
        // Exceptions are caught here so that none leaves into Qt's signal delivery; a failed
        // handler is only logged.
        try {
            FHandler(Sleeping);
        } catch (const std::exception& e) {
            qCWarning(lcPowerEvents) << "sleep notice failed:" << e.what();
        } catch (...) {
            qCWarning(lcPowerEvents) << "sleep notice failed";
        }
    }

private:
    std::function<void(bool)> FHandler;
};

class TLogin1SleepNotices : public ISleepNotices {
public:
    ~TLogin1SleepNotices() override {
        // Disconnects before FReceiver is destroyed with the members, so the bus no longer
        // delivers to it.
        if (FReceiver)
            QDBusConnection::systemBus().disconnect(Login1Service, Login1Path, Login1Manager,
                                                    QStringLiteral("PrepareForSleep"), FReceiver.get(),
                                                    SLOT(PrepareForSleep(bool)));
    }

    int TakeDelayLock() override {
        return Login1Inhibit(QStringLiteral("sleep"), QStringLiteral("Trekora"),
                             QStringLiteral("Letting go of the connected device"), QStringLiteral("delay"));
    }

    void ReleaseDelayLock(int Lock) override {
        // Closing the descriptor is what gives the lock back to logind; -1 means none was granted
        // and is skipped.
        if (Lock >= 0)
            ::close(Lock);
    }

    bool Subscribe(std::function<void(bool)> Handler) override {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected())
            return false;
        // The receiver is kept only once the connection succeeded; on failure it is destroyed at
        // return.
        auto receiver = std::make_unique<TSleepSignalReceiver>(std::move(Handler));
        if (!bus.connect(Login1Service, Login1Path, Login1Manager, QStringLiteral("PrepareForSleep"), receiver.get(),
                         SLOT(PrepareForSleep(bool))))
            return false;
        FReceiver = std::move(receiver);
        return true;
    }

private:
    std::unique_ptr<TSleepSignalReceiver> FReceiver;
};
} // namespace

std::unique_ptr<ISleepNotices> MakeLogin1SleepNotices() {
    return std::make_unique<TLogin1SleepNotices>();
}

TPowerEvents::TPowerEvents(std::unique_ptr<ISleepNotices> Notices) : FNotices(std::move(Notices)) {}

TPowerEvents::~TPowerEvents() {
    ReleaseLock();
}

void TPowerEvents::Start(std::function<void()> Suspend, std::function<void()> Resume) {
    FSuspend = std::move(Suspend);
    FResume = std::move(Resume);
    // The lock is taken only when notices will come, and the FLock check keeps a second Start from
    // taking a second lock.
    if (!FNotices || !FNotices->Subscribe([this](bool Sleeping) { PrepareForSleep(Sleeping); }))
        return;
    if (FLock < 0)
        FLock = FNotices->TakeDelayLock();
}

void TPowerEvents::PrepareForSleep(bool Sleeping) {
    if (Sleeping) {
        // The machine sleeps once the lock is gone, so it goes only after the suspend handler.
        struct TRelease {
            TPowerEvents& Events;
            ~TRelease() { Events.ReleaseLock(); }
        } release{*this};
        if (FSuspend)
            FSuspend();
        return;
    }
    // The lock is taken again before Resume so that the next sleep again waits for Suspend.
    if (FLock < 0 && FNotices)
        FLock = FNotices->TakeDelayLock();
    if (FResume)
        FResume();
}

void TPowerEvents::ReleaseLock() {
    if (FLock >= 0 && FNotices)
        FNotices->ReleaseDelayLock(FLock);
    FLock = -1;
}

#include "UPowerEvents.moc"
