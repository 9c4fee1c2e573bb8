#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

// The program's registry: two hives of typed values (string, 32-bit DWORD, binary) under backslash
// key paths such as "Software\Trekora\Trekora". Key and value names are case-insensitive and keep
// their case.
//
// Each hive is one hand-editable text file (format in URegistryData.h):
//   current user:   $XDG_CONFIG_HOME/Trekora/HKCU.reg   ($HOME/.config when XDG_CONFIG_HOME is unset)
//   local machine:  /etc/xdg/Trekora/HKLM.reg            (set by an administrator)
// With TREKORA_REGISTRY_DIR set, both live in that folder instead: DIR/HKCU.reg and DIR/HKLM.reg.
//
// Every read sees the file as it is now (a hand edit is picked up at once; the parsed form is cached
// per file state). Every write is a read-modify-write of the whole file under an exclusive flock on
// ".<file>.lock" beside it, written to a temporary file and renamed over the hive, so another process
// never sees half a file and two processes never lose each other's values. Writes that belong
// together go between BeginUpdate and CommitUpdate: the hive then changes once, with all of them or
// none.

enum TRootKey { rkLocalMachine, rkCurrentUser };
enum TRegDataType { rdUnknown, rdString, rdInteger, rdBinary };

// Raised for a missing value, a value read as the wrong type, a write to a key opened read-only, and
// a hive file that cannot be written.
class ERegistryException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TRegValue;
class THiveData;

// What the start of the program finds in the user's hive.
struct THiveCheck {
    // The hive's folder and lock can be written; when not, Error says why.
    bool Writable = true;
    QString Error;
    // Where a hive that was no hive at all was moved ("" when it was sound).
    QString DamagedCopy;
};

class TRegistry {
public:
    // How long a write waits for another process's lock on the hive before it fails.
    static constexpr std::chrono::milliseconds DefaultLockTimeout{10000};

    explicit TRegistry(TRootKey root = rkCurrentUser, std::chrono::milliseconds lockTimeout = DefaultLockTimeout);

    [[nodiscard]] TRootKey RootKey() const { return FRoot; }
    // Closes the open key.
    void SetRootKey(TRootKey root);

    // Key paths starting with '\' are taken from the hive root, others relative to the open key.
    // OpenKey needs write access to the hive; with canCreate the key and its parents are created.
    bool OpenKey(const QString& key, bool canCreate);
    bool OpenKeyReadOnly(const QString& key);
    void CloseKey();
    // Path of the open key below the hive root, without leading backslash ("" when none is open).
    [[nodiscard]] QString CurrentPath() const { return FCurrentPath; }
    [[nodiscard]] bool KeyExists(const QString& key) const;
    // Deletes the key with all its subkeys and values.
    bool DeleteKey(const QString& key);

    // Value operations act on the open key.
    [[nodiscard]] bool ValueExists(const QString& name) const;
    [[nodiscard]] TRegDataType GetDataType(const QString& name) const;
    [[nodiscard]] QStringList GetValueNames() const;
    [[nodiscard]] QStringList GetKeyNames() const;
    [[nodiscard]] bool HasSubKeys() const;
    bool DeleteValue(const QString& name);

    [[nodiscard]] QString ReadString(const QString& name) const;
    // The DWORD's bits as a signed integer (0xFFFFFFFF reads as -1).
    [[nodiscard]] qint32 ReadInteger(const QString& name) const;
    // Any non-zero DWORD is true.
    [[nodiscard]] bool ReadBool(const QString& name) const;
    [[nodiscard]] QByteArray ReadBinaryData(const QString& name) const;
    // An 8-byte binary value holding a little-endian IEEE double (days since 1899-12-30).
    [[nodiscard]] double ReadDateTime(const QString& name) const;

    void WriteString(const QString& name, const QString& value);
    void WriteInteger(const QString& name, qint32 value);
    void WriteBool(const QString& name, bool value);
    void WriteBinaryData(const QString& name, const QByteArray& value);
    void WriteDateTime(const QString& name, double value);

    // Gathers the following writes (opening keys with creation, values, deletions) in memory; reads
    // see them. CommitUpdate puts them into the hive in one atomic replace, applied to the hive as it
    // is then (values another process wrote meanwhile stay) and throws ERegistryException when the
    // hive cannot be written, leaving it as it was. An update not committed is dropped.
    void BeginUpdate();
    void CommitUpdate();
    void CancelUpdate();
    [[nodiscard]] bool InUpdate() const { return FUpdate != nullptr; }

    // Where a hive's file lives right now (follows TREKORA_REGISTRY_DIR and XDG_CONFIG_HOME).
    [[nodiscard]] static QString HiveFilePath(TRootKey root);
    // Sets a damaged hive aside, removes the temporary files of writes that died with their process
    // and tells whether the hive can be written. Called once at start, before anything is written.
    [[nodiscard]] static THiveCheck CheckHive(TRootKey root);

    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

private:
    struct TUpdate;
    using TChange = std::function<bool(THiveData&)>;
    [[nodiscard]] QString resolve(const QString& key) const;
    [[nodiscard]] std::shared_ptr<const THiveData> hive() const;
    [[nodiscard]] TRegValue readValue(const QString& name, TRegDataType type) const;
    void writeValue(const TRegValue& value);
    // Applies one change: at once to the file, or to the pending update.
    bool apply(const TChange& change);

    TRootKey FRoot;
    std::chrono::milliseconds FLockTimeout;
    QString FCurrentPath;
    bool FOpen = false;
    bool FWritable = false;
    std::unique_ptr<TUpdate> FUpdate;
};
