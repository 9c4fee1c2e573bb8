#pragma once
#include "backup/UBackupSet.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// Walks the sets of a store; one position per store, shared by all its users.
class IBackupSetIterator {
public:
    virtual ~IBackupSetIterator() = default;
    virtual bool HasNext() = 0;
    virtual TBackupSet* First() = 0;
    virtual TBackupSet* Next() = 0;
};

// Adds and removes sets; the store owns every set it holds.
class IBackupSets {
public:
    virtual ~IBackupSets() = default;
    // -1 without a set, else 0: the set is appended and written.
    virtual int AddBackupSet(std::unique_ptr<TBackupSet> BackupSet) = 0;
    // -2 without a set, -1 for a set this store does not hold, else 0: key deleted, set destroyed.
    virtual int RemoveBackupSet(TBackupSet* BackupSet) = 0;
};

// The backup sets in the current user's registry hive: "Software\Trekora\BackupSets\<serial>\<key>",
// the key named after the set's timestamp. Loaded once when created; never reloaded. No lock: used
// on one thread at a time.
class TRegistryBackupSets : public IBackupSetIterator, public IBackupSets {
public:
    // The sets of that device, or of every device when SerialNumber is empty.
    explicit TRegistryBackupSets(const QString& SerialNumber);

    bool HasNext() override;
    TBackupSet* First() override;
    TBackupSet* Next() override;

    int AddBackupSet(std::unique_ptr<TBackupSet> BackupSet) override;
    int RemoveBackupSet(TBackupSet* BackupSet) override;
    // Writes a held set's values again; false for a set this store does not hold, and false with
    // Error (why, when given) when the values could not be stored: the record is then as it was.
    bool UpdateBackupSet(TBackupSet* BackupSet, QString* Error = nullptr);

    [[nodiscard]] int Count() const { return static_cast<int>(FAvailableBackupSets.size()); }

    // The first minute from Now on (seconds dropped) under which a new set of this device neither
    // meets a registry key nor a backup folder below TargetFolder: two sets started in one minute
    // would otherwise share both, and removing one would delete the other.
    [[nodiscard]] static TDateTime FreeTimestamp(const QString& SerialNumber, const QString& TargetFolder,
                                                 TDateTime Now);

    static const QString BaseKey;

private:
    void LoadAllBackupSets();
    void LoadBackupSetsOfDevice(const QString& SerialNumber);
    // Empty, or why the set could not be stored.
    static QString WriteBackupSet(TBackupSet& BackupSet);
    static void DeleteBackupSetKey(const TBackupSet& BackupSet);
    // Removes set keys an older version left without all their values (and an emptied device key).
    static void RemoveHalfWrittenSets(const QString& SerialNumber, const QStringList& Names);

    std::vector<std::unique_ptr<TBackupSet>> FAvailableBackupSets;
    QString FSerialNumber;
    int FCurrentIndex = 0;
};
