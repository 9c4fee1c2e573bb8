#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

// Plain values passed between presenters and views. They carry no behaviour; their owner is the
// side that created them unless a caller's contract says otherwise.

// Declared in higher subsystems; the data objects only point at them and never own them.
class TRemovableDrive;
class TBackupSet;
class IBackupSetIterator;

// The target a user asked for when requesting an installation; rtAuto lets the presenter choose.
enum TDORequestTarget { rtDevice, rtSDCard, rtPC, rtAuto };

// Which job queue a progress entry belongs to.
enum TDOProgressQueueType { ptDevice, ptInternet };

// One setting as a settings page shows it. Writing Value leaves Changed alone: the page marks the
// values the user edited, and the presenter writes back only those.
template <typename T> class TDOValue {
public:
    T Value{};
    bool Changed = false;
};

class TDOSettings {
public:
    TDOValue<bool> EnableAutomaticUpdates;
    TDOValue<bool> NotifyNavigatorUpdates;
    TDOValue<QString> DownloadDirectory;
    TDOValue<QStringList> SearchDirectories;
};

class TDONetworkSettings {
public:
    TDOValue<QString> HTTPProxyServer;
    TDOValue<int> HTTPProxyPort;
    TDOValue<QString> HTTPProxyUserName;
    TDOValue<QString> HTTPProxyPassword;
    TDOValue<QString> SSLProxyServer;
    TDOValue<int> SSLProxyPort;
    TDOValue<QString> SSLProxyUserName;
    TDOValue<QString> SSLProxyPassword;
    TDOValue<bool> UseProxyServer;
    TDOValue<bool> InheritProxySettings;
};

class TDOShopSettings {
public:
    TDOValue<QString> Login;
    TDOValue<QString> Password;
    TDOValue<bool> SaveLoginData;
    TDOValue<bool> AutoLogin;
};

// One row of a catalogue grid.
class TDOCatalogItem {
public:
    QString Identifier;
    // The item fits the connected device and its software.
    bool IsCompatible = false;
    // The software item a patch or software component belongs to; empty otherwise.
    QString ParentID;
    QString Name;
    QString Description;
    QString Coverage; // points of interest
    QString Region;   // tours
    QString Content;  // tours
    QString MapType;  // maps
    QString Language; // voice announcers
    qint64 Size = 0;  // bytes
    QString Version;  // as displayed
    QString ShopURL;
    bool OnDevice = false; // device flash
    bool OnSDCard = false;
    bool OnPC = false;
    bool OnLine = false;       // downloadable
    bool OnLineUpdate = false; // a newer version is downloadable
    bool OnDVD = false;
    bool InShop = false;
    bool UpdateExists = false;
};

// One entry of the job-progress list. The main window owns it once the presenter has handed it over.
class TDOJobProgress {
public:
    QString Identifier;
    TDOProgressQueueType QueueType = ptDevice;
    QString Description;
    uint16_t PercentDone = 0;
    bool IsActive = false; // running, not waiting
    bool Aborted = false;  // cancelled by the user
};

// One entry of the plug-in menu.
class TDOPlugin {
public:
    QString Name;
    // Index of the plug-in class in the plug-in registry.
    int PluginIndex = 0;
};

// A backup request. The drives belong to the removable-drive list.
class TDODeviceBackup {
public:
    QList<TRemovableDrive*> AvailableSDCards;
    TRemovableDrive* ChosenSDCard = nullptr;
    bool BackupSDCard = false;
    QString Description;
    QString TargetFolder;
};

// A restore request. Drives belong to the removable-drive list, backup sets to the backup-set store.
class TDODeviceRestore {
public:
    QList<TRemovableDrive*> AvailableSDCards;
    std::shared_ptr<IBackupSetIterator> AvailableBackupSets;
    TBackupSet* ChosenBackupSet = nullptr;
    QString SourceFolder;
    bool RestoreSDCard = false;
    TRemovableDrive* ChosenSDCard = nullptr;
};

// A request to delete backup sets; the sets belong to the backup-set store.
class TDODeleteBackupSets {
public:
    std::shared_ptr<IBackupSetIterator> AvailableBackupSets;
    QList<TBackupSet*> ChosenBackupSets;
};
