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
class TRemovableDrives;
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
// volume changes into events, refreshes the drive list it was given and tells its observers. It
// lives on the user-interface thread; Device(), the state set and the connection type may also be
// asked from other threads.
//
// There is exactly one subject of device events per process: the program's assembly makes it over
// the drive list it made and hands it on; everything else receives the subject as IStateSubject,
// and device objects reach it through its link. While it exists it registers two callbacks below it
// (the drives' device provider and the variable components' date source); its destruction detaches
// every observer (telling each) before it withdraws them.
class TStateSubject : public IStateSubject {
public:
    // The subject that exists now, else nullptr; never creates one.
    [[nodiscard]] static TStateSubject* Existing();

    // Drives: the list it refreshes on arrivals and removals and whose current card's cleanup file
    // it runs; it must outlive the subject. Throws EStateSubject("Direct instantiation of this
    // class is prohibited!") while another subject exists. Made on the user-interface thread.
    explicit TStateSubject(TRemovableDrives& Drives);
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

    TConnectionType CheckForConnectedDevice() override;

    [[nodiscard]] std::shared_ptr<TDevice> Device() const override;
    [[nodiscard]] TConnectionType ConnectionType() const override;
    void ConnectionState(bool& HasDevice, TConnectionType& Type) const override;

    // The drives are those present when the subject was made, so a disc inserted later is found.
    [[nodiscard]] QStringList CDROMDrives() const override;
    [[nodiscard]] QString LocalAppData() const override { return FLocalAppData; }

    [[nodiscard]] QString HardwareID() const override;
    [[nodiscard]] QString HardwareName() const override;
    [[nodiscard]] TDisk InternalFlash() const override;
    [[nodiscard]] TDisk SDCard() const override;
    [[nodiscard]] bool PNDConnected() const override;
    [[nodiscard]] QString SubstDirInternalFlash() const override;
    [[nodiscard]] QString SubstDirSDCard() const override;
    [[nodiscard]] QString SubstDirAnywhere() const override;
    void SetSubstDirAnywhere(const QString& Value) override;

    // Handed to the device objects this subject makes.
    [[nodiscard]] const std::shared_ptr<TStateSubjectLink>& Link() const { return FLink; }
    [[nodiscard]] TMessageReceiver& MessageReceiver() { return *FMessageReceiver; }
    // The event handler of the receiver: updates the device object and the drive list, keeps the
    // event (rewritten as the rules say) and tells every observer unless it became etUnknown.
    void HandleEvent(TEventTypes EventType, QChar Drive);

private:
    void NotifyObservers();
    // A new device object for the first validated drive, or nullptr.
    [[nodiscard]] std::shared_ptr<TDevice> CreateDevice() const;
    void SetDevice(std::shared_ptr<TDevice> Device, TConnectionType Type);

    TRemovableDrives& FDrives;
    std::shared_ptr<TStateSubjectLink> FLink;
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
