/*
 * Implements TRegistry on top of RegistryHive file access and THiveData. Reads call hive(), which
 * loads the current file or, during an update, points at the update's in-memory copy. Writes are
 * TChange functions that return whether they altered the data; they go through apply, which either
 * modifies the file at once or applies the change to the copy and queues it. CommitUpdate replays
 * the queued changes on the file as it stands then. Value operations act on FCurrentPath, which
 * OpenKey or OpenKeyReadOnly sets.
 */
#include "platform/URegistry.h"
#include "platform/UAtomicReplace.h"
#include "platform/URegistryData.h"
#include "platform/URegistryHive.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

namespace {

QString hiveTitle(TRootKey root) {
    return root == rkLocalMachine ? QStringLiteral("Trekora registry hive: local machine")
                                  : QStringLiteral("Trekora registry hive: current user");
}

// The user's hive may hold encrypted credentials; the machine hive must stay readable by every user.
int newFileMode(TRootKey root) {
    // 0644 lets other users read the machine hive; 0600 keeps the user's hive to its owner.
    return root == rkLocalMachine ? 0644 : 0600;
}

[[noreturn]] void raise(const char* format, const QString& name) {
    throw ERegistryException(QString::fromLatin1(format).arg(name).toStdString());
}

TRegValue makeValue(const QString& name, TRegDataType type) {
    TRegValue v;
    v.Name = name;
    v.Type = type;
    return v;
}

// Compares every field, not only the one the type uses, so a write equal in all of them is seen as
// no change.
bool sameData(const TRegValue& a, const TRegValue& b) {
    return a.Type == b.Type && a.Text == b.Text && a.Dword == b.Dword && a.Bytes == b.Bytes;
}

} // namespace

// The pending writes of an update: the hive as they leave it (for reads in between) and the
// changes themselves, replayed on the file as it is at the commit.
struct TRegistry::TUpdate {
    THiveData Data;
    std::vector<TChange> Changes;
};

TRegistry::TRegistry(TRootKey root, std::chrono::milliseconds lockTimeout) : FRoot(root), FLockTimeout(lockTimeout) {}

TRegistry::~TRegistry() = default;

void TRegistry::SetRootKey(TRootKey root) {
    // The open key and a pending update belong to the old hive, so both are dropped first.
    CloseKey();
    CancelUpdate();
    FRoot = root;
}

std::shared_ptr<const THiveData> TRegistry::hive() const {
    if (FUpdate)
        return std::shared_ptr<const THiveData>(std::shared_ptr<const THiveData>(), &FUpdate->Data);
    return RegistryHive::load(HiveFilePath(FRoot));
}

bool TRegistry::apply(const TChange& change) {
    if (!FUpdate)
        return RegistryHive::modify(HiveFilePath(FRoot), hiveTitle(FRoot), newFileMode(FRoot), change, FLockTimeout);
    // A change that alters nothing is not queued, so it is not replayed at commit either.
    if (!change(FUpdate->Data))
        return false;
    FUpdate->Changes.push_back(change);
    return true;
}

void TRegistry::BeginUpdate() {
    FUpdate = std::make_unique<TUpdate>();
    // The copy starts from the file as it is now; writes by other processes after this point are
    // picked up only by the replay at commit.
    FUpdate->Data = *RegistryHive::load(HiveFilePath(FRoot));
}

void TRegistry::CommitUpdate() {
    if (!FUpdate)
        return;
    // FUpdate is moved out first, so the update ends even when modify throws, and a failed commit
    // is dropped rather than kept.
    const std::unique_ptr<TUpdate> update = std::move(FUpdate);
    if (update->Changes.empty())
        return;
    RegistryHive::modify(
        HiveFilePath(FRoot), hiveTitle(FRoot), newFileMode(FRoot),
        [&](THiveData& data) {
            bool changed = false;
            // Each change runs against the fresh data; change(data) comes first in the || so that
            // no change is skipped once an earlier one changed something.
            for (const TChange& change : update->Changes)
                changed = change(data) || changed;
            return changed;
        },
        FLockTimeout);
}

void TRegistry::CancelUpdate() {
    FUpdate.reset();
}

THiveCheck TRegistry::CheckHive(TRootKey root) {
    THiveCheck check;
    const QString file = HiveFilePath(root);
    try {
        // Taking the lock proves the folder writable; a damaged file is set aside on the way.
        (void)RegistryHive::modify(file, hiveTitle(root), newFileMode(root), [](THiveData&) { return false; });
        const QFileInfo hive(file);
        SafeFile::RemoveStaleReplaceSiblings(hive.absolutePath(), {hive.fileName()});
    } catch (const ERegistryException& e) {
        check.Writable = false;
        check.Error = QString::fromStdString(e.what());
    }
    check.DamagedCopy = RegistryHive::takeDamagedCopy(file);
    return check;
}

QString TRegistry::HiveFilePath(TRootKey root) {
    const QString name = root == rkLocalMachine ? QStringLiteral("HKLM.reg") : QStringLiteral("HKCU.reg");
    // Example: with no TREKORA_REGISTRY_DIR, XDG_CONFIG_HOME unset and home /home/u, the user hive
    // is /home/u/.config/Trekora/HKCU.reg.
    const QString dir = qEnvironmentVariable("TREKORA_REGISTRY_DIR");
    if (!dir.isEmpty())
        return QDir(dir).filePath(name);
    if (root == rkLocalMachine)
        return QStringLiteral("/etc/xdg/Trekora/") + name;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored like an unset one.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/Trekora/") + name;
}

QString TRegistry::resolve(const QString& key) const {
    // Example: with "Software\Trekora" open, "Sub" resolves to "Software\Trekora\Sub" and "\Other"
    // to "Other"; normaliseKeyPath also drops the empty parts of doubled backslashes.
    if (key.startsWith(u'\\') || FCurrentPath.isEmpty())
        return normaliseKeyPath(key);
    return normaliseKeyPath(FCurrentPath + u'\\' + key);
}

bool TRegistry::OpenKey(const QString& key, bool canCreate) {
    const QString path = resolve(key);
    // Within an update the commit finds out whether the hive can be written, and says why.
    if (!FUpdate && !RegistryHive::writable(HiveFilePath(FRoot)))
        return false;
    if (!hive()->keyExists(path)) {
        if (!canCreate)
            return false;
        try {
            // The lambda checks again because at commit it is replayed on the file, where another
            // process may have made the key meanwhile; it then reports no change.
            apply([path](THiveData& data) {
                if (data.keyExists(path))
                    return false;
                data.createKey(path);
                return true;
            });
        } catch (const ERegistryException&) {
            return false;
        }
    }
    // FWritable is set whether the key was found or created.
    FCurrentPath = path;
    FOpen = true;
    FWritable = true;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString& key) {
    const QString path = resolve(key);
    if (!hive()->keyExists(path))
        return false;
    FCurrentPath = path;
    FOpen = true;
    FWritable = false;
    return true;
}

void TRegistry::CloseKey() {
    FCurrentPath.clear();
    FOpen = false;
    FWritable = false;
}

bool TRegistry::KeyExists(const QString& key) const {
    return hive()->keyExists(resolve(key));
}

bool TRegistry::DeleteKey(const QString& key) {
    const QString path = resolve(key);
    // An empty path is the hive root, which is never deleted.
    if (path.isEmpty())
        return false;
    try {
        return apply([path](THiveData& data) { return data.deleteKey(path); });
    } catch (const ERegistryException&) {
        return false;
    }
}

bool TRegistry::ValueExists(const QString& name) const {
    return GetDataType(name) != rdUnknown;
}

TRegDataType TRegistry::GetDataType(const QString& name) const {
    const auto data = hive();
    const TRegKeyData* key = data->findKey(FCurrentPath);
    const TRegValue* value = key ? key->find(name) : nullptr;
    return value ? value->Type : rdUnknown;
}

QStringList TRegistry::GetValueNames() const {
    const auto data = hive();
    QStringList names;
    if (const TRegKeyData* key = data->findKey(FCurrentPath))
        for (const TRegValue& v : key->Values)
            names.append(v.Name);
    return names;
}

QStringList TRegistry::GetKeyNames() const {
    return hive()->subKeyNames(FCurrentPath);
}

bool TRegistry::HasSubKeys() const {
    return !GetKeyNames().isEmpty();
}

bool TRegistry::DeleteValue(const QString& name) {
    if (!FWritable)
        return false;
    try {
        // The path is captured by value: the change may be replayed at commit, after another key
        // was opened.
        return apply([path = FCurrentPath, name](THiveData& data) {
            TRegKeyData* key = data.findKey(path);
            return key && key->remove(name);
        });
    } catch (const ERegistryException&) {
        return false;
    }
}

TRegValue TRegistry::readValue(const QString& name, TRegDataType type) const {
    const auto data = hive();
    const TRegKeyData* key = data->findKey(FCurrentPath);
    const TRegValue* value = key ? key->find(name) : nullptr;
    if (!value)
        raise("Failed to get data for '%1'", name);
    // The stored type must match exactly; a DWORD read as a string raises rather than converting.
    if (value->Type != type)
        raise("Invalid data type for '%1'", name);
    return *value;
}

QString TRegistry::ReadString(const QString& name) const {
    return readValue(name, rdString).Text;
}

qint32 TRegistry::ReadInteger(const QString& name) const {
    return static_cast<qint32>(readValue(name, rdInteger).Dword);
}

bool TRegistry::ReadBool(const QString& name) const {
    return readValue(name, rdInteger).Dword != 0;
}

QByteArray TRegistry::ReadBinaryData(const QString& name) const {
    return readValue(name, rdBinary).Bytes;
}

double TRegistry::ReadDateTime(const QString& name) const {
    const QByteArray bytes = ReadBinaryData(name);
    // Only exactly eight bytes count as a date; any other length raises like a wrong type.
    if (bytes.size() != sizeof(double))
        raise("Invalid data type for '%1'", name);
    return qFromLittleEndian<double>(bytes.constData());
}

void TRegistry::writeValue(const TRegValue& value) {
    if (!FWritable)
        raise("Failed to set data for '%1'", value.Name);
    apply([path = FCurrentPath, value](THiveData& data) {
        TRegKeyData* key = data.findKey(path);
        // A key path that vanished raises; with no key open (empty path) the value goes into the
        // root key, which is created when absent.
        if (!key && !path.isEmpty())
            raise("Failed to set data for '%1'", value.Name); // the key was deleted since it was opened
        if (!key)
            key = &data.createKey(QString());
        const TRegValue* old = key->find(value.Name);
        if (old && sameData(*old, value))
            return false; // unchanged: no rewrite, no change notification
        key->set(value);
        return true;
    });
}

void TRegistry::WriteString(const QString& name, const QString& value) {
    TRegValue v = makeValue(name, rdString);
    v.Text = value;
    writeValue(v);
}

void TRegistry::WriteInteger(const QString& name, qint32 value) {
    TRegValue v = makeValue(name, rdInteger);
    // The cast keeps the bits: -1 is stored as 0xFFFFFFFF.
    v.Dword = static_cast<quint32>(value);
    writeValue(v);
}

void TRegistry::WriteBool(const QString& name, bool value) {
    WriteInteger(name, value ? 1 : 0);
}

void TRegistry::WriteBinaryData(const QString& name, const QByteArray& value) {
    TRegValue v = makeValue(name, rdBinary);
    v.Bytes = value;
    writeValue(v);
}

void TRegistry::WriteDateTime(const QString& name, double value) {
    // Stored as eight little-endian bytes, the form ReadDateTime expects.
    QByteArray bytes(sizeof(double), Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    WriteBinaryData(name, bytes);
}
