#pragma once
#include "foundation/UInternetSettings.h"
#include "platform/DateTime.h"
#include "platform/URegistry.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

// Stored as their ordinals 0 to 3.
enum TApplicationLanguage { alDE, alEN, alFR, alNL };
// Language codes in the order of TApplicationLanguage; start-up hands the code to the language table.
inline constexpr std::array<const char*, 4> ApplicationLanguageCodes{"DE", "EN", "FR", "NL"};

// Stored as ordinals 0 to 2; anything but Denied lets the catalogue update run.
enum class TUpdateManagerState { Ask, Allowed, Denied };

class EParameterException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one settings object of the process. Values are read from the local-machine hive, then from the
// current user's hive (a value present there overrides), under "Software\Trekora\Trekora" and its
// subkeys "BackupMgr", "NetworkSettings" and "Shop"; they are written to the current user's hive
// only. Proxy credentials and the saved shop login are stored encrypted with the default password,
// which the local-machine value "DefaultPassword" may replace (read only, never written).
// Folders are native paths ending in '/'.
//
// Filled on the user-interface thread before other threads start; afterwards worker threads only read,
// except the proxy and time-out group: the network page rewrites it while downloads run, so that group
// is guarded by a lock of its own and read as one consistent copy (InternetSettings).
class TFCParameter {
public:
    // Creates the settings object and loads it on the first call. Only the program's assembly
    // (TProgramPresenterFactory), tests and tools call it; everything else receives the settings
    // object through its constructor, and the HTTP client reads the proxy and time-out group
    // through the TInternetServices the assembly fills from InternetSettings.
    static TFCParameter& Instance();

    TFCParameter(const TFCParameter&) = delete;
    TFCParameter& operator=(const TFCParameter&) = delete;
    ~TFCParameter();

    void LoadRegiParameter(TRootKey rootKey);
    // Writes every saved setting to the current user's hive in one update of the file (all or
    // nothing); registry errors reach the caller and leave the hive as it was.
    void SaveRegiParameter();
    // Writes only the download folder and the search folders, the same way: a change that moves
    // files on disk is stored at once.
    void SaveFolderSettings();

    TApplicationLanguage LanguageID() const { return FLanguageID; }
    void SetLanguageID(TApplicationLanguage value) { FLanguageID = value; }
    QString InternetDownloadDir() const { return FInternetDownloadDir; }
    // Kept with its trailing "/", however it was written: readers join names to it.
    void SetInternetDownloadDir(const QString& value);
    // Owned by the settings object: callers change its contents.
    QStringList& HDDSearchPathList() { return FHDDSearchPathList; }
    const QStringList& HDDSearchPathList() const { return FHDDSearchPathList; }
    TDateTime CatalogLastModified() const { return FCatalogLastModified; }
    void SetCatalogLastModified(TDateTime value) { FCatalogLastModified = value; }
    TDateTime CatalogTimestamp() const { return FCatalogTimestamp; }
    void SetCatalogTimestamp(TDateTime value) { FCatalogTimestamp = value; }
    TUpdateManagerState UpdateCheckAllowed() const { return FUpdateCheckAllowed; }
    void SetUpdateCheckAllowed(TUpdateManagerState value) { FUpdateCheckAllowed = value; }
    bool SoftwareUpdateCheckAllowed() const { return FSoftwareUpdateCheckAllowed; }
    void SetSoftwareUpdateCheckAllowed(bool value) { FSoftwareUpdateCheckAllowed = value; }
    QString HardwareGUID() const { return FHardwareGUID; }
    void SetHardwareGUID(const QString& value) { FHardwareGUID = value; }
    QString SoftwareGUID() const { return FSoftwareGUID; }
    void SetSoftwareGUID(const QString& value) { FSoftwareGUID = value; }
    bool FirstStart() const { return FFirstStart; }
    void SetFirstStart(bool value) { FFirstStart = value; }
    bool MNUpdateCheckAllowed() const { return FMNUpdateCheckAllowed; }
    void SetMNUpdateCheckAllowed(bool value) { FMNUpdateCheckAllowed = value; }
    // Folder of the program file.
    QString ApplicationPath() const { return FApplicationPath; }
    QString URLSoftwareUpdateInfo() const { return FURLSoftwareUpdateInfo; }
    // The newest-maps download account; read only, never written back, never to be logged or put
    // into an address.
    QString NewestMapsLoginName() const { return FNewestMapsLoginName; }
    QString NewestMapsPassword() const { return FNewestMapsPassword; }
    bool IgnoreOSWarning() const { return FIgnoreOSWarning; }
    void SetIgnoreOSWarning(bool value) { FIgnoreOSWarning = value; }
    bool ShowSDCardUnsupportedHint() const { return FShowSDCardUnsupportedHint; }
    void SetShowSDCardUnsupportedHint(bool value) { FShowSDCardUnsupportedHint = value; }
    bool ShowGPXBackupDirHint() const { return FShowGPXBackupDirHint; }
    void SetShowGPXBackupDirHint(bool value) { FShowGPXBackupDirHint = value; }
    QString DefaultBackupDir() const { return FDefaultBackupDir; }
    void SetDefaultBackupDir(const QString& value) { FDefaultBackupDir = value; }
    int OSUpdateTimeoutSeconds() const { return FOSUpdateTimeoutSeconds; }
    // -1: the HTTP client's own default.
    int ConnectionTimeoutMilliSeconds() const { return guarded(FConnectionTimeoutMilliSeconds); }
    void SetConnectionTimeoutMilliSeconds(int value) { setGuarded(FConnectionTimeoutMilliSeconds, value); }
    int ReadTimeoutMilliSeconds() const { return guarded(FReadTimeoutMilliSeconds); }
    void SetReadTimeoutMilliSeconds(int value) { setGuarded(FReadTimeoutMilliSeconds, value); }
    bool UseProxyServer() const { return guarded(FUseProxyServer); }
    void SetUseProxyServer(bool value) { setGuarded(FUseProxyServer, value); }
    bool InheritProxySettings() const { return guarded(FInheritProxySettings); }
    void SetInheritProxySettings(bool value) { setGuarded(FInheritProxySettings, value); }
    QString HTTPProxyServer() const { return guarded(FHTTPProxyServer); }
    void SetHTTPProxyServer(const QString& value) { setGuarded(FHTTPProxyServer, value); }
    int HTTPProxyPort() const { return guarded(FHTTPProxyPort); }
    void SetHTTPProxyPort(int value) { setGuarded(FHTTPProxyPort, value); }
    QString HTTPProxyUserName() const { return guarded(FHTTPProxyUserName); }
    void SetHTTPProxyUserName(const QString& value) { setGuarded(FHTTPProxyUserName, value); }
    QString HTTPProxyPassword() const { return guarded(FHTTPProxyPassword); }
    void SetHTTPProxyPassword(const QString& value) { setGuarded(FHTTPProxyPassword, value); }
    QString SSLProxyServer() const { return guarded(FSSLProxyServer); }
    void SetSSLProxyServer(const QString& value) { setGuarded(FSSLProxyServer, value); }
    int SSLProxyPort() const { return guarded(FSSLProxyPort); }
    void SetSSLProxyPort(int value) { setGuarded(FSSLProxyPort, value); }
    QString SSLProxyUserName() const { return guarded(FSSLProxyUserName); }
    void SetSSLProxyUserName(const QString& value) { setGuarded(FSSLProxyUserName, value); }
    QString SSLProxyPassword() const { return guarded(FSSLProxyPassword); }
    void SetSSLProxyPassword(const QString& value) { setGuarded(FSSLProxyPassword, value); }
    // The whole proxy and time-out group under one lock: what one request uses, and what the
    // network page writes in one go.
    [[nodiscard]] TInternetSettings InternetSettings() const;
    void SetInternetSettings(const TInternetSettings& value);
    QString ShopBaseURL() const { return FShopBaseURL; }
    void SetShopBaseURL(const QString& value) { FShopBaseURL = value; }
    QString ShopLogin() const { return FShopLogin; }
    void SetShopLogin(const QString& value) { FShopLogin = value; }
    QString ShopPassword() const { return FShopPassword; }
    void SetShopPassword(const QString& value) { FShopPassword = value; }
    bool ShopSaveLoginData() const { return FShopSaveLoginData; }
    void SetShopSaveLoginData(bool value) { FShopSaveLoginData = value; }
    bool ShopAutoLogin() const { return FShopAutoLogin; }
    void SetShopAutoLogin(bool value) { FShopAutoLogin = value; }

private:
    struct TSetting;
    struct TLoadPass;
    friend class TFCParameterTestAccess; // tests build fresh instances over prepared hives

    TFCParameter();
    // A field of the proxy and time-out group, read or written under its lock.
    template <typename T> T guarded(const T& field) const {
        const std::lock_guard lock(FInternetLock);
        return field;
    }
    template <typename T> void setGuarded(T& field, const T& value) {
        const std::lock_guard lock(FInternetLock);
        field = value;
    }
    static const std::vector<TSetting>& Settings();
    static std::unique_ptr<TFCParameter>& Singleton();
    void ApplyDefaults();
    void LoadValue(const TRegistry& reg, const TSetting& setting, TLoadPass& pass);
    void SaveValue(TRegistry& reg, const TSetting& setting, bool cleared);
    void Save(const std::function<bool(const TSetting&)>& Include);

    TApplicationLanguage FLanguageID;
    QString FInternetDownloadDir;
    QStringList FHDDSearchPathList;
    TDateTime FCatalogLastModified;
    TDateTime FCatalogTimestamp;
    TUpdateManagerState FUpdateCheckAllowed;
    bool FSoftwareUpdateCheckAllowed;
    QString FHardwareGUID;
    QString FSoftwareGUID;
    bool FFirstStart;
    bool FMNUpdateCheckAllowed;
    QString FApplicationPath;
    QString FURLSoftwareUpdateInfo;
    bool FIgnoreOSWarning;
    bool FShowSDCardUnsupportedHint;
    bool FShowGPXBackupDirHint;
    QString FDefaultBackupDir;
    int FOSUpdateTimeoutSeconds;
    QString FNewestMapsLoginName;
    QString FNewestMapsPassword;
    int FConnectionTimeoutMilliSeconds;
    int FReadTimeoutMilliSeconds;
    bool FUseProxyServer;
    bool FInheritProxySettings;
    QString FHTTPProxyServer;
    int FHTTPProxyPort;
    QString FHTTPProxyUserName;
    QString FHTTPProxyPassword;
    QString FSSLProxyServer;
    int FSSLProxyPort;
    QString FSSLProxyUserName;
    QString FSSLProxyPassword;
    // Guards the fields from FConnectionTimeoutMilliSeconds to FSSLProxyPassword.
    mutable std::mutex FInternetLock;
    QString FShopBaseURL;
    QString FShopLogin;
    QString FShopPassword;
    bool FShopSaveLoginData;
    bool FShopAutoLogin;
};

// The HTTP client's services over the settings object: each request takes the proxy and time-out
// group afresh, one consistent copy (InternetSettings); bounds, connection probe and address opener
// are the system's. The settings object outlives every copy.
[[nodiscard]] TInternetServices InternetServicesFrom(const TFCParameter& Settings);
