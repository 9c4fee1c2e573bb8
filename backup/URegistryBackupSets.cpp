/*
 * Keeps backup set records as registry keys under BaseKey, one subkey per device serial and below
 * it one per set, named after the set's timestamp. The constructor loads every readable set into
 * FAvailableBackupSets, which owns them, and deletes the half-written set keys it meets, all in
 * one registry update. Adding, updating and removing write through to the hive at once, each in
 * its own update, while the iterator methods walk the loaded list with one index shared by all
 * callers. FreeTimestamp picks a minute that no set key or backup folder of the device uses yet.
 */
#include "backup/URegistryBackupSets.h"

#include "platform/PlainName.h"
#include "platform/UPaths.h"
#include "platform/URegistry.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcBackupSets, "trekora.backup.sets")

const QString TRegistryBackupSets::BaseKey = QStringLiteral("\\Software\\Trekora\\BackupSets\\");

namespace {

// Each caller checks the serial with isPlainName before it gets here, so it names exactly one
// subkey of BaseKey.
QString deviceKey(const QString& serial) {
    return TRegistryBackupSets::BaseKey + serial;
}

QString setKey(const TBackupSet& set) {
    return deviceKey(set.SerialNumber()) + QStringLiteral("\\") + set.RegistryKeyName();
}

// A size stored as decimal text.
std::optional<qint64> readSize(const TRegistry& reg, const QString& name) {
    // Only a string value counts; surrounding whitespace is dropped, so " 1024 " gives 1024, while
    // "12k" or an empty text gives no size and the set is skipped.
    if (reg.GetDataType(name) != rdString)
        return std::nullopt;
    bool ok = false;
    const qint64 value = reg.ReadString(name).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<bool> readBool(const TRegistry& reg, const QString& name) {
    // Only an integer value is accepted; a flag stored as text makes the set unreadable.
    if (reg.GetDataType(name) != rdInteger)
        return std::nullopt;
    return reg.ReadBool(name);
}

std::optional<QString> readText(const TRegistry& reg, const QString& name) {
    if (reg.GetDataType(name) != rdString)
        return std::nullopt;
    return reg.ReadString(name);
}

// The values of a set key, in the order they are written.
const QStringList SetValueNames = {"IsIncomplete", "UUID",           "ProductID",  "Description", "PathFlash",
                                   "SizeFlash",    "IncludesSDCard", "PathSDCard", "SizeSDCard"};

// A set key that lacks some of its values: written value by value by an older version that was
// stopped halfway. Such a key can never be read, and it would keep its minute taken for ever.
bool isHalfWritten(const TRegistry& key) {
    // One missing name is enough; a value that is present but of the wrong type is not
    // half-written, so the reader only skips that set and it is never deleted.
    return std::any_of(SetValueNames.begin(), SetValueNames.end(),
                       [&](const QString& name) { return !key.ValueExists(name); });
}

} // namespace

TRegistryBackupSets::TRegistryBackupSets(const QString& SerialNumber) : FSerialNumber(SerialNumber) {
    if (SerialNumber.isEmpty())
        LoadAllBackupSets();
    else
        LoadBackupSetsOfDevice(SerialNumber);
}

// A missing BaseKey means no sets at all; the serials are taken before the key is closed, since
// each device key is then opened anew.
void TRegistryBackupSets::LoadAllBackupSets() {
    TRegistry reg(rkCurrentUser);
    if (!reg.OpenKeyReadOnly(BaseKey))
        return;
    const QStringList serials = reg.GetKeyNames();
    reg.CloseKey();
    for (const QString& serial : serials)
        LoadBackupSetsOfDevice(serial);
}

void TRegistryBackupSets::LoadBackupSetsOfDevice(const QString& SerialNumber) {
    // A serial that is no plain name would reach other keys than its own.
    if (!isPlainName(SerialNumber))
        return;
    TRegistry reg(rkCurrentUser);
    if (!reg.OpenKeyReadOnly(deviceKey(SerialNumber)))
        return;
    // The names are taken first so the device key is closed before each set key is opened with its
    // own TRegistry.
    const QStringList names = reg.GetKeyNames();
    reg.CloseKey();
    QStringList halfWritten;
    for (const QString& name : names) {
        // A subkey whose name does not parse as a timestamp is ignored and left in place, not
        // removed as half-written.
        const auto timestamp = BackupTimestamp::parseKeyName(name);
        if (!timestamp)
            continue;
        TRegistry key(rkCurrentUser);
        // A set key that cannot be opened is skipped and stays in the hive.
        if (!key.OpenKeyReadOnly(deviceKey(SerialNumber) + QStringLiteral("\\") + name))
            continue;
        if (isHalfWritten(key)) {
            // Collected here and removed after the loop, all in one update.
            halfWritten.append(name);
            continue;
        }
        // Read in table order; the first missing or mistyped value makes the set unreadable.
        const auto incomplete = readBool(key, QStringLiteral("IsIncomplete"));
        if (!incomplete)
            continue;
        const auto uuid = readText(key, QStringLiteral("UUID"));
        if (!uuid)
            continue;
        const auto product = readText(key, QStringLiteral("ProductID"));
        if (!product)
            continue;
        const auto description = readText(key, QStringLiteral("Description"));
        if (!description)
            continue;
        const auto pathFlash = readText(key, QStringLiteral("PathFlash"));
        if (!pathFlash)
            continue;
        const auto sizeFlash = readSize(key, QStringLiteral("SizeFlash"));
        if (!sizeFlash)
            continue;
        const auto includesSD = readBool(key, QStringLiteral("IncludesSDCard"));
        if (!includesSD)
            continue;
        const auto pathSD = readText(key, QStringLiteral("PathSDCard"));
        if (!pathSD)
            continue;
        const auto sizeSD = readSize(key, QStringLiteral("SizeSDCard"));
        if (!sizeSD)
            continue;
        // The set's timestamp comes from its key name, not from any value, and that name is stored
        // on the set so later writes and deletes reach the same key.
        auto set = std::make_unique<TBackupSet>(*incomplete, SerialNumber, *uuid, *product, *timestamp, *description,
                                                *pathFlash, *sizeFlash, *includesSD, *pathSD, *sizeSD);
        set->SetRegistryKeyName(name);
        FAvailableBackupSets.push_back(std::move(set));
    }
    if (!halfWritten.isEmpty())
        RemoveHalfWrittenSets(SerialNumber, halfWritten);
}

// A registry exception is only logged; any key that stays in place is collected again by the next
// load.
void TRegistryBackupSets::RemoveHalfWrittenSets(const QString& SerialNumber, const QStringList& Names) {
    TRegistry reg(rkCurrentUser);
    try {
        reg.BeginUpdate();
        for (const QString& name : Names) {
            qCWarning(lcBackupSets).noquote()
                << "removing the half-written backup set record" << SerialNumber + QStringLiteral("\\") + name;
            reg.DeleteKey(deviceKey(SerialNumber) + QStringLiteral("\\") + name);
        }
        // The device key goes too when it cannot be opened or has no set keys left, for example
        // when its only two set keys were both half-written.
        if (!reg.OpenKeyReadOnly(deviceKey(SerialNumber)) || !reg.HasSubKeys())
            reg.DeleteKey(deviceKey(SerialNumber));
        reg.CloseKey();
        reg.CommitUpdate();
    } catch (const ERegistryException& e) {
        qCWarning(lcBackupSets) << "half-written backup set records not removed:" << e.what();
    }
}

QString TRegistryBackupSets::WriteBackupSet(TBackupSet& BackupSet) {
    // The serial is checked before any registry access, so a serial that isPlainName rejects never
    // opens or creates a key.
    if (!isPlainName(BackupSet.SerialNumber()))
        return QStringLiteral("no plain serial number: %1").arg(BackupSet.SerialNumber());
    const QString keyName = BackupSet.RegistryKeyName();
    TRegistry reg(rkCurrentUser);
    try {
        // One update: the set's key appears or changes with all its values at once.
        reg.BeginUpdate();
        if (!reg.OpenKey(setKey(BackupSet), true))
            return QStringLiteral("cannot open %1").arg(setKey(BackupSet));
        BackupSet.SetRegistryKeyName(keyName);
        // The flags go out as integers 0 or 1 for readBool, and the sizes as decimal text, the
        // only form readSize accepts back.
        reg.WriteInteger(QStringLiteral("IsIncomplete"), BackupSet.IsIncomplete() ? 1 : 0);
        reg.WriteString(QStringLiteral("UUID"), BackupSet.UUID());
        reg.WriteString(QStringLiteral("ProductID"), BackupSet.ProductID());
        reg.WriteString(QStringLiteral("Description"), BackupSet.Description());
        reg.WriteString(QStringLiteral("PathFlash"), BackupSet.PathFlash());
        reg.WriteString(QStringLiteral("SizeFlash"), QString::number(BackupSet.SizeFlash()));
        reg.WriteInteger(QStringLiteral("IncludesSDCard"), BackupSet.IncludesSDCard() ? 1 : 0);
        reg.WriteString(QStringLiteral("PathSDCard"), BackupSet.PathSDCard());
        reg.WriteString(QStringLiteral("SizeSDCard"), QString::number(BackupSet.SizeSDCard()));
        reg.CloseKey();
        reg.CommitUpdate();
    } catch (const ERegistryException& e) {
        // The hive keeps what it had before.
        qCWarning(lcBackupSets) << "backup set not stored:" << e.what();
        return QString::fromStdString(e.what());
    }
    return {};
}

// Removing a device's last set also removes its device key, checked inside the same update; a
// serial that isPlainName rejects leaves the hive untouched, while RemoveBackupSet still drops the
// set.
void TRegistryBackupSets::DeleteBackupSetKey(const TBackupSet& BackupSet) {
    if (!isPlainName(BackupSet.SerialNumber()))
        return;
    try {
        TRegistry reg(rkCurrentUser);
        reg.BeginUpdate();
        reg.DeleteKey(setKey(BackupSet));
        const bool hasSets = reg.OpenKeyReadOnly(deviceKey(BackupSet.SerialNumber())) && reg.HasSubKeys();
        reg.CloseKey();
        if (!hasSets)
            reg.DeleteKey(deviceKey(BackupSet.SerialNumber()));
        reg.CommitUpdate();
    } catch (const ERegistryException&) {
        // The set is forgotten either way.
    }
}

bool TRegistryBackupSets::HasNext() {
    // One index serves every caller, so a nested walk moves the outer one too; with 3 sets and
    // FCurrentIndex 2, 2 + 1 < 3 is false.
    return FCurrentIndex + 1 < Count();
}

TBackupSet* TRegistryBackupSets::First() {
    // The shared position is reset even for an empty list, so a following Next returns nullptr.
    FCurrentIndex = 0;
    return FAvailableBackupSets.empty() ? nullptr : FAvailableBackupSets.front().get();
}

TBackupSet* TRegistryBackupSets::Next() {
    if (!HasNext())
        return nullptr;
    ++FCurrentIndex;
    return FAvailableBackupSets[FCurrentIndex].get();
}

int TRegistryBackupSets::AddBackupSet(std::unique_ptr<TBackupSet> BackupSet) {
    if (!BackupSet)
        return -1;
    (void)WriteBackupSet(*BackupSet);
    FAvailableBackupSets.push_back(std::move(BackupSet));
    return 0;
}

int TRegistryBackupSets::RemoveBackupSet(TBackupSet* BackupSet) {
    if (!BackupSet)
        return -2;
    const auto it = std::find_if(FAvailableBackupSets.begin(), FAvailableBackupSets.end(),
                                 [BackupSet](const auto& held) { return held.get() == BackupSet; });
    if (it == FAvailableBackupSets.end())
        return -1;
    // The key is deleted before erase destroys the set, because DeleteBackupSetKey reads the
    // serial and key name from it.
    DeleteBackupSetKey(*BackupSet);
    FAvailableBackupSets.erase(it);
    // Keeps the shared position in range: with 3 sets and FCurrentIndex 2, removing any one leaves
    // Count 2, so the index becomes 1; with no set left it stays 0.
    if (FCurrentIndex >= Count())
        FCurrentIndex = std::max(0, FCurrentIndex - 1);
    return 0;
}

bool TRegistryBackupSets::UpdateBackupSet(TBackupSet* BackupSet, QString* Error) {
    // Only a pointer held by this store is written, so any other set is refused before registry
    // access; Error is set on every write, empty on success.
    const bool held = BackupSet && std::any_of(FAvailableBackupSets.begin(), FAvailableBackupSets.end(),
                                               [BackupSet](const auto& set) { return set.get() == BackupSet; });
    if (!held)
        return false;
    const QString error = WriteBackupSet(*BackupSet);
    if (Error)
        *Error = error;
    return error.isEmpty();
}

TDateTime TRegistryBackupSets::FreeTimestamp(const QString& SerialNumber, const QString& TargetFolder, TDateTime Now) {
    // Seconds dropped: a set read back has none either.
    QDateTime minute = DateTimeScale::toQDateTime(Now);
    // A QTime built from hour and minute alone also zeroes the milliseconds.
    minute.setTime(QTime(minute.time().hour(), minute.time().minute()));
    // Without a plain serial no key or folder is looked up, and the rounded minute is returned as
    // it is.
    if (!isPlainName(SerialNumber))
        return DateTimeScale::fromQDateTime(minute);
    // The folder below which each of the device's sets is named by BackupTimestamp::folderName.
    const QString serialFolder =
        Paths::includeTrailingDelimiter(TargetFolder) + QStringLiteral("Backup/") + SerialNumber + QStringLiteral("/");
    // Tries up to 100000 minutes in a row; with sets at 10:15 and 10:16 and Now at 10:15:40, both
    // are taken and 10:17 is returned.
    for (int i = 0; i < 100000; ++i, minute = minute.addSecs(60)) {
        const TDateTime candidate = DateTimeScale::fromQDateTime(minute);
        TRegistry reg(rkCurrentUser);
        const QString key = deviceKey(SerialNumber) + QStringLiteral("\\") + BackupTimestamp::keyName(candidate);
        // A midnight set may also have been stored under "… 00:00".
        if (reg.KeyExists(key) || reg.KeyExists(key + QStringLiteral(" 00:00")))
            continue;
        // With an empty TargetFolder only the registry decides.
        if (!TargetFolder.isEmpty() && QFileInfo::exists(serialFolder + BackupTimestamp::folderName(candidate)))
            continue;
        return candidate;
    }
    // When every minute tried is taken, the one after the last is returned without a check.
    return DateTimeScale::fromQDateTime(minute);
}
