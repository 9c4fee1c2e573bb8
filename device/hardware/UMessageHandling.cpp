/*
 * Turns volume-monitor change sets into an ordered list of device events and feeds them to the
 * single state subject, which keeps the current device object and tells its observers.
 * TMessageReceiver starts its monitor when it is built and hands each event from Translate to the
 * handler set with SetOnNotifyObservers. TStateSubject sets that handler to HandleEvent, which
 * refreshes the drive list, creates, connects or drops the device object, and may rewrite the
 * event before NotifyObservers runs. The subject records itself in a process-wide pointer with its
 * own mutex, and keeps the device, the connection type and the application states under FLock so
 * other threads can read them. Drives reach the subject only through its link, which the
 * destructor withdraws after the observers are detached.
 */
#include "device/hardware/UMessageHandling.h"

#include "device/drives/URemovableDrives.h"
#include "device/hardware/UDeviceInfo.h"
#include "device/hardware/UDeviceLog.h"
#include "device/hardware/UHardware.h"
#include "device/hardware/UHardwareController.h"
#include "foundation/USystemRoutines.h"
#include "platform/UVolumeMonitor.h"
#include "platform/UVolumes.h"

#include <algorithm>

namespace {

// Guards GInstance, the pointer Existing() reports. It is set at the end of construction and
// cleared in the destructor before the link is withdrawn.
std::mutex GInstanceLock;
TStateSubject* GInstance = nullptr;

// Volume events of one kind in letter order, whatever order the scan found the volumes in.
TVolumeList byLetter(TVolumeList volumes) {
    std::sort(volumes.begin(), volumes.end(),
              [](const TVolume& a, const TVolume& b) { return a.Letter.unicode() < b.Letter.unicode(); });
    return volumes;
}

// Until the device took its model data its flash path is empty, and nothing matches it.
bool isFlashLetter(const std::shared_ptr<TDevice>& device, QChar drive) {
    const QChar flash = device->GetInternalFlashLetter();
    return !flash.isNull() && flash == drive.toUpper();
}

// The device object of the subject behind Link, or nullptr once that subject is gone.
std::shared_ptr<TDevice> deviceOf(const TStateSubjectLink& Link) {
    std::shared_ptr<TDevice> device;
    Link.Use([&](IStateSubject& subject) { device = subject.Device(); });
    return device;
}

} // namespace

// The monitor starts inside the constructor, before any handler can be set, so volumesChanged
// drops events until SetOnNotifyObservers is called.
TMessageReceiver::TMessageReceiver(QObject* Parent) : QObject(Parent), FMonitor(std::make_unique<TVolumeMonitor>()) {
    connect(FMonitor.get(), &TVolumeMonitor::volumesChanged, this,
            [this](const TVolumeChanges& Changes) { volumesChanged(Changes); });
    FMonitor->start();
}

TMessageReceiver::~TMessageReceiver() = default;

void TMessageReceiver::CheckNow() {
    FMonitor->checkNow();
}

QList<TMessageReceiver::TEvent> TMessageReceiver::Translate(const TVolumeChanges& Changes) {
    QList<TEvent> events;
    // Volumes without a letter, and volumes that are neither removable nor optical, produce no
    // event; an optical volume takes the second event type.
    const auto volumeEvent = [&](const TVolume& v, TEventTypes removable, TEventTypes optical) {
        if (v.Letter.isNull() || (v.Kind != vkRemovable && v.Kind != vkOptical))
            return;
        events.append({v.Kind == vkOptical ? optical : removable, v.Letter});
    };
    // A removable volume that belongs to a USB device counts as a card slot.
    const auto isCardSlot = [](const TVolume& v) { return v.Kind == vkRemovable && !v.UsbDevice.isEmpty(); };

    // Whole volumes that come or go count only when they hold a medium, while medium changes are
    // reported whatever HasMedium says.
    for (const TVolume& v : byLetter(Changes.Removed))
        if (v.HasMedium)
            volumeEvent(v, etMassStoragePNDRemoved, etCDRemoved);
    for (const TVolume& v : byLetter(Changes.MediumRemoved)) {
        volumeEvent(v, etMassStoragePNDRemoved, etCDRemoved);
        if (isCardSlot(v))
            events.append({etUSBMediumRemoved, QChar(' ')});
    }
    // USB device changes carry no letter: there is one event per entry, each with a blank drive.
    for (qsizetype i = 0; i < Changes.UsbRemoved.size(); ++i)
        events.append({etUSBDeviceRemoved, QChar(' ')});

    for (qsizetype i = 0; i < Changes.UsbArrived.size(); ++i)
        events.append({etUSBDeviceArrived, QChar(' ')});
    // Example: a card put into a reader as F gives etUSBMediumArrived with a blank and then
    // etMassStoragePNDArrived with 'F'. On removal the same two events come in reverse order.
    for (const TVolume& v : byLetter(Changes.MediumArrived)) {
        if (isCardSlot(v))
            events.append({etUSBMediumArrived, QChar(' ')});
        volumeEvent(v, etMassStoragePNDArrived, etCDArrived);
    }
    for (const TVolume& v : byLetter(Changes.Arrived))
        if (v.HasMedium)
            volumeEvent(v, etMassStoragePNDArrived, etCDArrived);
    return events;
}

// Each event is fully handled, observers included, before the next one is passed on; events are
// dropped while no handler is set.
void TMessageReceiver::volumesChanged(const TVolumeChanges& Changes) {
    for (const TEvent& e : Translate(Changes))
        if (FOnNotifyObservers)
            FOnNotifyObservers(this, e.EventType, e.Drive);
}

TStateSubject* TStateSubject::Existing() {
    const std::lock_guard guard(GInstanceLock);
    return GInstance;
}

TStateSubject::TStateSubject(TRemovableDrives& Drives)
    : FDrives(Drives), FLink(std::make_shared<TStateSubjectLink>(this)) {
    // Throws before the subject registers itself anywhere, so a refused second subject leaves the
    // first one untouched.
    if (Existing())
        throw EStateSubject("Direct instantiation of this class is prohibited!");
    // Optical drives are looked for once, over the letters A to Z. The result of the folder lookup
    // below is ignored, leaving FLocalAppData as that call left it.
    for (char c = 'A'; c <= 'Z'; ++c)
        if (const auto volume = Volumes::byLetter(QChar(c)); volume && volume->Kind == vkOptical)
            FCDROMDrives.append(QChar(c));
    (void)GetSpecialFolderPath(31, true, FLocalAppData);
    // The receiver's handler is set before the subject registers itself, so events reach
    // HandleEvent from this point on.
    FMessageReceiver = std::make_unique<TMessageReceiver>();
    FMessageReceiver->SetOnNotifyObservers(
        [this](QObject*, TEventTypes EventType, QChar Drive) { HandleEvent(EventType, Drive); });
    {
        const std::lock_guard guard(GInstanceLock);
        GInstance = this;
    }
    // Drives ask the subject for the device they work for unless a worker bound one.
    FDrives.DriveServices()->SetDeviceProvider(
        [link = Link()]() -> std::shared_ptr<IDriveDevice> { return deviceOf(*link); });
}

TStateSubject::~TStateSubject() {
    // The provider is cleared first, so no drive asks for the device while the subject is being
    // torn down.
    FDrives.DriveServices()->SetDeviceProvider({});
    // The observers are told while the subject still answers their questions.
    for (IObserver* observer : QList<IObserver*>(FObservers))
        DetachObserver(observer);
    {
        const std::lock_guard guard(GInstanceLock);
        GInstance = nullptr;
    }
    // Device objects that outlive the subject find no subject from here on.
    FLink->Withdraw();
    // Both passes loop over a copy because DetachObserver removes entries from FObservers. This
    // second pass detaches any observer that attached itself during the first, now that the link
    // no longer leads here.
    for (IObserver* observer : QList<IObserver*>(FObservers))
        DetachObserver(observer);
    // The receiver is stopped before the device is dropped, so no event can create a device object
    // after this point.
    FMessageReceiver.reset();
    SetDevice(nullptr, ctNone);
}

void TStateSubject::AttachObserver(IObserver* Observer) {
    if (Observer && !FObservers.contains(Observer))
        FObservers.append(Observer);
}

void TStateSubject::DetachObserver(IObserver* Observer) {
    FObservers.removeAll(Observer);
    if (Observer)
        Observer->RemoveSubject(this);
}

// Unlike the device and state fields, the latest event and its drive are not under FLock.
TEventTypes TStateSubject::GetLatestEvent(QChar& Drive) const {
    Drive = FLatestEventDrive;
    return FLatestEvent;
}

void TStateSubject::AddApplicationState(TApplicationState State) {
    const std::lock_guard guard(FLock);
    FFCApplicationState.include(State);
}

void TStateSubject::RemoveApplicationState(TApplicationState State) {
    const std::lock_guard guard(FLock);
    FFCApplicationState.exclude(State);
}

bool TStateSubject::HasApplicationState(TApplicationState State) const {
    const std::lock_guard guard(FLock);
    return FFCApplicationState.contains(State);
}

std::shared_ptr<TDevice> TStateSubject::Device() const {
    const std::lock_guard guard(FLock);
    return FDevice;
}

TConnectionType TStateSubject::ConnectionType() const {
    const std::lock_guard guard(FLock);
    return FConnectionType;
}

void TStateSubject::ConnectionState(bool& HasDevice, TConnectionType& Type) const {
    const std::lock_guard guard(FLock);
    HasDevice = FDevice != nullptr;
    Type = FConnectionType;
}

// Device and type change together under one lock, so ConnectionState always sees a matching pair.
void TStateSubject::SetDevice(std::shared_ptr<TDevice> Device, TConnectionType Type) {
    std::shared_ptr<TDevice> old;
    {
        const std::lock_guard guard(FLock);
        old = std::exchange(FDevice, std::move(Device));
        FConnectionType = Type;
    }
    // The old object goes when its last user lets go of it, outside the lock.
}

// Letters found at construction whose volume has no root now are left out.
QStringList TStateSubject::CDROMDrives() const {
    QStringList roots;
    for (const QChar letter : FCDROMDrives)
        if (const QString root = Volumes::rootOfLetter(letter); !root.isEmpty())
            roots << root;
    return roots;
}

QString TStateSubject::HardwareID() const {
    // Each delegating getter works on its own shared_ptr copy, so the device object stays alive
    // for the call even if SetDevice replaces it meanwhile.
    const auto device = Device();
    return device ? device->GetInternalHWID() : QString();
}

QString TStateSubject::HardwareName() const {
    const auto device = Device();
    return device ? device->GetHardwareName() : QString();
}

TDisk TStateSubject::InternalFlash() const {
    const auto device = Device();
    return device ? device->GetInternalFlash() : TDisk();
}

TDisk TStateSubject::SDCard() const {
    const auto device = Device();
    return device ? device->GetSDCard() : TDisk();
}

bool TStateSubject::PNDConnected() const {
    const auto device = Device();
    return device && device->IsConnected();
}

QString TStateSubject::SubstDirInternalFlash() const {
    return InternalFlash().PathName;
}

QString TStateSubject::SubstDirSDCard() const {
    return SDCard().PathName;
}

QString TStateSubject::SubstDirAnywhere() const {
    const auto device = Device();
    return device ? device->GetSubstDirAnywhere() : QString();
}

void TStateSubject::SetSubstDirAnywhere(const QString& Value) {
    if (const auto device = Device())
        device->SetSubstDirAnywhere(Value);
}

std::shared_ptr<TDevice> TStateSubject::CreateDevice() const {
    std::unique_ptr<TDeviceInfo> info = TDeviceController::CreateConnectedMassStorageDeviceInfo();
    if (!info)
        return nullptr;
    // A device object that cannot be built becomes nullptr with a warning instead of an exception
    // reaching the event handler.
    try {
        return TDevice::Create(std::move(info), {FLink, &FDrives});
    } catch (const std::exception& e) {
        // The volume went between the search and now.
        qCWarning(lcDevice) << "No device object:" << e.what();
        return nullptr;
    }
}

// Rescans the volumes before asking for devices. The old object is dropped before the new one is
// made, so Device() briefly answers nullptr. A failed CreateDevice leaves ctMassStorage with no
// device, and unlike HandleEvent this path never calls Connect.
TConnectionType TStateSubject::CheckForConnectedDevice() {
    Volumes::rescan();
    QStringList devices;
    TDeviceController::GetWin32Devices(&devices);
    const TConnectionType type = devices.isEmpty() ? ctNone : ctMassStorage;
    SetDevice(nullptr, type);
    if (type == ctMassStorage)
        SetDevice(CreateDevice(), type);
    return type;
}

void TStateSubject::HandleEvent(TEventTypes EventType, QChar Drive) {
    // The event is stored first and may be rewritten below; etUnknown at the end means no observer
    // is told.
    FLatestEvent = EventType;
    FLatestEventDrive = Drive;
    // Medium notifications need no registration here: the volume monitor sees every medium.
    switch (EventType) {
    case etMassStoragePNDArrived: {
        FDrives.RefreshRemovableDrives();
        std::shared_ptr<TDevice> device = Device();
        QStringList validated;
        // Example: with a connected device whose flash is E, an arrival on F becomes
        // etUSBMediumArrived and a repeated arrival on E becomes etUnknown. Without a device and
        // with no validated drive, the event also becomes etUnknown.
        if ((device && device->IsConnected()) || !TDeviceController::GetWin32Devices(&validated) ||
            validated.isEmpty()) {
            FLatestEvent = device && !isFlashLetter(device, Drive) ? etUSBMediumArrived : etUnknown;
            break;
        }
        // The old object is dropped before CreateDevice runs. If creation fails, the event still
        // goes out as an arrival with no device behind it.
        SetDevice(nullptr, ctMassStorage);
        device = CreateDevice();
        SetDevice(device, ctMassStorage);
        if (device)
            device->Connect();
        break;
    }
    case etMassStoragePNDRemoved: {
        const std::shared_ptr<TDevice> device = Device();
        // Only the removal of the connected device's own flash drive disconnects it. If Disconnect
        // returns false the device stays, but the event is still passed on as a removal.
        if (device && device->IsConnected() && ConnectionType() == ctMassStorage && isFlashLetter(device, Drive)) {
            // Gone before the observers are told: none of them may still take it for connected.
            if (device->Disconnect())
                SetDevice(nullptr, ctNone);
        } else {
            FLatestEvent = device && !isFlashLetter(device, Drive) ? etUSBMediumRemoved : etUnknown;
        }
        break;
    }
    case etUSBDeviceArrived:
    case etUSBMediumArrived:
        FDrives.RefreshRemovableDrives();
        // After the refresh, the current drive, if there is one, runs its cleanup file.
        if (TRemovableDrive* current = FDrives.GetCurrentDrive())
            current->ProcessCleanupFile();
        break;
    case etUSBDeviceRemoved:
        FDrives.RefreshRemovableDrives();
        break;
    default:
        break;
    }
    if (FLatestEvent != etUnknown)
        NotifyObservers();
}

void TStateSubject::NotifyObservers() {
    // From a copy: an observer detached meanwhile is skipped rather than called after it may be gone.
    const QList<IObserver*> observers = FObservers;
    for (IObserver* observer : observers)
        if (FObservers.contains(observer))
            observer->UpdateObserver();
}
