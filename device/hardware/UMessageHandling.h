#pragma once
#include "device/hardware/UEventTypes.h"
#include "device/hardware/UStateSubjectIntf.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

class TDevice;
class TVolumeMonitor;
struct TDisk;
struct TVolumeChanges;

// Raised by a second construction of the state subject.
class EStateSubject : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Event, Drive (a blank for events without one).
using TNotifyObserversEvent = std::function<void(QObject* Sender, TEventTypes EventType, QChar Drive)>;

// Turns changes of the volume set into the events the state subject handles, in the order the
// system reports them: USB devices before their volumes when they arrive, volumes before their
// devices when they go; a card put into a watched reader is a medium arrival and then an arrival
// of its volume. Only removable and optical volumes take part.
class TMessageReceiver : public QObject {
public:
    explicit TMessageReceiver(QObject* Parent = nullptr);
    ~TMessageReceiver() override;

    void SetOnNotifyObservers(TNotifyObserversEvent Event) { FOnNotifyObservers = std::move(Event); }
    // Rescans the volumes at once and reports what changed (the monitor also does this by itself).
    void CheckNow();

    struct TEvent {
        TEventTypes EventType;
        QChar Drive;
        bool operator==(const TEvent&) const = default;
    };
    [[nodiscard]] static QList<TEvent> Translate(const TVolumeChanges& Changes);

private:
    void volumesChanged(const TVolumeChanges& Changes);

    std::unique_ptr<TVolumeMonitor> FMonitor;
    TNotifyObserversEvent FOnNotifyObservers;
};

// The one subject for device and application state. It owns the connected device object, keeps
// the application states, the CD drives of the PC and the local application data folder, turns
// volume changes into events and tells its observers. It lives on the user-interface thread;
// Device(), the state set and the connection type may also be asked from other threads.
class TStateSubject : public IStateSubject {
public:
    // The subject, created on the first call (on the user-interface thread).
    static TStateSubject& Instance();
    // The subject if it exists, else nullptr; never creates one (for worker threads).
    [[nodiscard]] static TStateSubject* Existing();
    // Destroys the subject: every observer is detached first (and told so).
    static void FreeInstance();

    // Throws EStateSubject("Direct instantiation of this class is prohibited!") once the subject exists.
    TStateSubject();
    ~TStateSubject() override;
    TStateSubject(const TStateSubject&) = delete;
    TStateSubject& operator=(const TStateSubject&) = delete;

    // Appends the observer unless it is nullptr or attached already.
    void AttachObserver(IObserver* Observer) override;
    // Removes it and tells it so, whether it was attached or not.
    void DetachObserver(IObserver* Observer) override;
    [[nodiscard]] TEventTypes GetLatestEvent(QChar& Drive) const override;

    void AddApplicationState(TApplicationState State) override;
    void RemoveApplicationState(TApplicationState State) override;
    [[nodiscard]] bool HasApplicationState(TApplicationState State) const override;

    // At start-up: the connection type of the drives present, and a new device object (not yet
    // connected) for the first validated device. Observers are not told.
    TConnectionType CheckForConnectedDevice();

    // A counted reference to the device object, or nullptr; it stays valid after the device went.
    [[nodiscard]] std::shared_ptr<TDevice> Device() const;
    [[nodiscard]] TConnectionType ConnectionType() const;
    // Device object and connection type read together, for the forwarding check of the device.
    void ConnectionState(bool& HasDevice, TConnectionType& Type) const override;

    // Roots of the CD drives that hold a disc now, in letter order; the drives are those present
    // when the subject was made, so a disc inserted later is found.
    [[nodiscard]] QStringList CDROMDrives() const;
    [[nodiscard]] QString LocalAppData() const { return FLocalAppData; }

    // From the device object; empty, a zero storage or false without one.
    [[nodiscard]] QString HardwareID() const;
    [[nodiscard]] QString HardwareName() const;
    [[nodiscard]] TDisk InternalFlash() const;
    [[nodiscard]] TDisk SDCard() const;
    [[nodiscard]] bool PNDConnected() const;
    [[nodiscard]] QString SubstDirInternalFlash() const;
    [[nodiscard]] QString SubstDirSDCard() const;
    [[nodiscard]] QString SubstDirAnywhere() const;
    // Does nothing without a device object.
    void SetSubstDirAnywhere(const QString& Value);

    [[nodiscard]] TMessageReceiver& MessageReceiver() { return *FMessageReceiver; }
    // The event handler of the receiver: updates the device object and the drive list, keeps the
    // event (rewritten as the rules say) and tells every observer unless it became etUnknown.
    void HandleEvent(TEventTypes EventType, QChar Drive);

private:
    void NotifyObservers();
    // A new device object for the first validated drive, or nullptr.
    [[nodiscard]] static std::shared_ptr<TDevice> CreateDevice();
    void SetDevice(std::shared_ptr<TDevice> Device, TConnectionType Type);

    QList<IObserver*> FObservers;
    TEventTypes FLatestEvent = etUnknown;
    QChar FLatestEventDrive = QChar(' ');
    std::unique_ptr<TMessageReceiver> FMessageReceiver;
    mutable std::mutex FLock; // the state set, the device object and the connection type
    TApplicationStateSet FFCApplicationState;
    std::shared_ptr<TDevice> FDevice;
    QList<QChar> FCDROMDrives;
    QString FLocalAppData;
    TConnectionType FConnectionType = ctNone;
};
