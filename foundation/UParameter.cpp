#include "foundation/UParameter.h"
#include "foundation/UCryptography.h"
#include "foundation/USystemRoutines.h"
#include "foundation/UWebServices.h"
#include "platform/CommaText.h"
#include "platform/UPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <functional>
#include <mutex>
#include <type_traits>
#include <variant>

namespace {

const QString MainKey = QStringLiteral("\\Software\\Trekora\\Trekora");
const QString DefaultPasswordValue = QStringLiteral("DefaultPassword");
const char* const DefaultShopUrl = "https://shop.trekora.invalid/";
const char* const DataFolderName = "TrekoraData/";
const char* const BuiltInNewestMapsLogin = "trekora-maps";
const char* const BuiltInNewestMapsPassword = "nm-7Qe4-Lw2x";

enum TKeyGroup { kgMain, kgBackupMgr, kgNetworkSettings, kgShop };

QString keyOf(TKeyGroup group) {
    switch (group) {
    case kgBackupMgr:
        return MainKey + QStringLiteral("\\BackupMgr");
    case kgNetworkSettings:
        return MainKey + QStringLiteral("\\NetworkSettings");
    case kgShop:
        return MainKey + QStringLiteral("\\Shop");
    case kgMain:
        break;
    }
    return MainKey;
}

// The user's documents folder (kind 5) with a trailing '/', not created; empty when there is none.
QString documentsFolder() {
    QString folder;
    return GetSpecialFolderPath(5, false, folder) ? folder : QString();
}

QString applicationFolder() {
    return Paths::includeTrailingDelimiter(QCoreApplication::instance()
                                               ? QCoreApplication::applicationDirPath()
                                               : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
}

// Booleans and enumerations keep only the low byte of their DWORD, so 256 reads as 0.
quint8 lowByte(const TRegistry& reg, const QString& name) {
    return static_cast<quint8>(static_cast<quint32>(reg.ReadInteger(name)) & 0xFF);
}

// A stored credential that does not decrypt (damaged, or made with another default password) reads
// as empty, so the program still starts and the next save stores it cleanly.
QString decryptedOrEmpty(const QString& stored) {
    if (stored.isEmpty())
        return {};
    try {
        return TCryptography::DecryptW(stored);
    } catch (const ECryptography&) {
        return {};
    }
}

// The built-in password as the cryptography module had it before any setting replaced it.
const QString& builtInPassword() {
    static const QString password = TCryptography::DefaultPassword();
    return password;
}

// srAutoLogin and srLoginData are saved as false or empty unless "ShopSaveLoginData" is set;
// srLoginData is also read only when it is set.
enum TSaveRule { srSaved, srReadOnly, srAutoLogin, srLoginData };
enum TTextForm { tfPlain, tfEncrypted, tfInDocuments };

template <typename T> struct TField {
    T TFCParameter::*Member;
    T Default;
};

} // namespace

// One setting: where it lives, its field and default, and how it is stored. The field's type gives the
// registry type: texts and lists are strings, dates 8-byte binaries, everything else a DWORD.
struct TFCParameter::TSetting {
    TKeyGroup Group;
    QString Name;
    std::variant<TField<QString>, TField<QStringList>, TField<int>, TField<bool>, TField<TDateTime>,
                 TField<TApplicationLanguage>, TField<TUpdateManagerState>>
        Field;
    TSaveRule Save = srSaved;
    // tfInDocuments: the default is a folder below the documents folder (empty without one).
    TTextForm Form = tfPlain;
};

// Per pass of LoadRegiParameter: the search paths start empty on every pass.
struct TFCParameter::TLoadPass {
    QString SearchPaths;
};

const std::vector<TFCParameter::TSetting>& TFCParameter::Settings() {
    using P = TFCParameter;
    using S = TUpdateManagerState;
    static const std::vector<TSetting> table = {
        // Main key, in the order they are read.
        {kgMain, "LanguageID", TField<TApplicationLanguage>{&P::FLanguageID, alDE}},
        {kgMain, "InternetDownloadDir", TField<QString>{&P::FInternetDownloadDir, {}}},
        {kgMain, "SearchPaths", TField<QStringList>{&P::FHDDSearchPathList, {}}},
        {kgMain, "UpdateCheckAllowed", TField<S>{&P::FUpdateCheckAllowed, S::Allowed}},
        {kgMain, "SoftwareUpdateCheckAllowed", TField<bool>{&P::FSoftwareUpdateCheckAllowed, true}},
        {kgMain, "HardwareGUID", TField<QString>{&P::FHardwareGUID, {}}},
        {kgMain, "SoftwareGUID", TField<QString>{&P::FSoftwareGUID, {}}},
        {kgMain, "FirstStart", TField<bool>{&P::FFirstStart, true}},
        {kgMain, "CheckMNUpdates", TField<bool>{&P::FMNUpdateCheckAllowed, true}},
        // Empty stands for the web services' update address, which tests and the demo can move.
        {kgMain, "UpdateUrl", TField<QString>{&P::FURLSoftwareUpdateInfo, {}}, srReadOnly},
        {kgMain, "CatalogTimestamp", TField<TDateTime>{&P::FCatalogTimestamp, 0.0}},
        {kgMain, "CatalogLastModified", TField<TDateTime>{&P::FCatalogLastModified, 0.0}},
        {kgMain, "IgnoreWarningOSNotSupported", TField<bool>{&P::FIgnoreOSWarning, false}},
        {kgMain, "EnableSDCardUnsupportedHint", TField<bool>{&P::FShowSDCardUnsupportedHint, true}},
        {kgMain, "EnableGPXBackupHint", TField<bool>{&P::FShowGPXBackupDirHint, true}},
        {kgMain, "OSUpdateTimeoutSeconds", TField<int>{&P::FOSUpdateTimeoutSeconds, 500}, srReadOnly},
        // The account of the newest-maps downloads: built in, replaceable by an encrypted value.
        {kgMain, "NewestMapsLogin", TField<QString>{&P::FNewestMapsLoginName, BuiltInNewestMapsLogin}, srReadOnly,
         tfEncrypted},
        {kgMain, "NewestMapsPassword", TField<QString>{&P::FNewestMapsPassword, BuiltInNewestMapsPassword}, srReadOnly,
         tfEncrypted},
        // "BackupMgr"
        {kgBackupMgr, "DefaultBackupDir", TField<QString>{&P::FDefaultBackupDir, DataFolderName}, srSaved,
         tfInDocuments},
        // "NetworkSettings"
        {kgNetworkSettings, "ConnectionTimeoutMilliSeconds", TField<int>{&P::FConnectionTimeoutMilliSeconds, -1},
         srReadOnly},
        {kgNetworkSettings, "ReadTimeoutMilliSeconds", TField<int>{&P::FReadTimeoutMilliSeconds, -1}, srReadOnly},
        {kgNetworkSettings, "UseProxy", TField<bool>{&P::FUseProxyServer, false}},
        {kgNetworkSettings, "HTTPProxyServer", TField<QString>{&P::FHTTPProxyServer, {}}},
        {kgNetworkSettings, "HTTPProxyPort", TField<int>{&P::FHTTPProxyPort, 8080}},
        {kgNetworkSettings, "HTTPProxyUsername", TField<QString>{&P::FHTTPProxyUserName, {}}, srSaved, tfEncrypted},
        {kgNetworkSettings, "HTTPProxyPassword", TField<QString>{&P::FHTTPProxyPassword, {}}, srSaved, tfEncrypted},
        {kgNetworkSettings, "InheritHTTPSettingsForSSL", TField<bool>{&P::FInheritProxySettings, true}},
        {kgNetworkSettings, "SSLProxyServer", TField<QString>{&P::FSSLProxyServer, {}}},
        {kgNetworkSettings, "SSLProxyPort", TField<int>{&P::FSSLProxyPort, 8080}},
        {kgNetworkSettings, "SSLProxyUsername", TField<QString>{&P::FSSLProxyUserName, {}}, srSaved, tfEncrypted},
        {kgNetworkSettings, "SSLProxyPassword", TField<QString>{&P::FSSLProxyPassword, {}}, srSaved, tfEncrypted},
        // "Shop": the login values come after "ShopSaveLoginData", which decides whether they are read.
        {kgShop, "ShopBaseURL", TField<QString>{&P::FShopBaseURL, DefaultShopUrl}, srReadOnly},
        {kgShop, "ShopAutoLogin", TField<bool>{&P::FShopAutoLogin, false}, srAutoLogin},
        {kgShop, "ShopSaveLoginData", TField<bool>{&P::FShopSaveLoginData, false}},
        {kgShop, "ShopLogin", TField<QString>{&P::FShopLogin, {}}, srLoginData, tfEncrypted},
        {kgShop, "ShopPassword", TField<QString>{&P::FShopPassword, {}}, srLoginData, tfEncrypted},
    };
    return table;
}

std::unique_ptr<TFCParameter>& TFCParameter::Singleton() {
    static std::unique_ptr<TFCParameter> instance;
    return instance;
}

TFCParameter& TFCParameter::Instance() {
    // The first call may come from several download threads at once (each reads the proxy group):
    // one of them loads, the others wait for it, so no second instance is made or refused.
    static std::mutex creating;
    const std::lock_guard lock(creating);
    if (!Singleton())
        Singleton().reset(new TFCParameter());
    return *Singleton();
}

TFCParameter::TFCParameter() {
    if (Singleton())
        throw EParameterException("Direct instantiation of this class is prohibited");
    ApplyDefaults();

    // The local machine may replace the built-in password before any credential is decrypted.
    QString password = builtInPassword();
    TRegistry machine(rkLocalMachine);
    if (machine.OpenKeyReadOnly(MainKey) && machine.GetDataType(DefaultPasswordValue) == rdString) {
        const QString configured = machine.ReadString(DefaultPasswordValue);
        if (!configured.isEmpty())
            password = configured;
    }
    TCryptography::SetDefaultPassword(password);

    LoadRegiParameter(rkLocalMachine);
    LoadRegiParameter(rkCurrentUser);
    if (FUpdateCheckAllowed == TUpdateManagerState::Ask)
        FUpdateCheckAllowed = TUpdateManagerState::Allowed;
}

TFCParameter::~TFCParameter() = default;

void TFCParameter::ApplyDefaults() {
    const QString documents = documentsFolder();
    const std::lock_guard lock(FInternetLock);
    for (const TSetting& s : Settings()) {
        std::visit(
            [&](const auto& f) {
                this->*f.Member = f.Default;
                if constexpr (std::is_same_v<std::decay_t<decltype(f.Default)>, QString>)
                    if (s.Form == tfInDocuments)
                        this->*f.Member = documents.isEmpty() ? QString() : documents + f.Default;
            },
            s.Field);
    }
    FApplicationPath = applicationFolder();
    FURLSoftwareUpdateInfo = WebServices::UpdateInformationURL();
}

void TFCParameter::LoadValue(const TRegistry& reg, const TSetting& s, TLoadPass& pass) {
    if (!reg.ValueExists(s.Name))
        return;
    try {
        std::visit(
            [&](const auto& f) {
                using T = std::decay_t<decltype(f.Default)>;
                if constexpr (std::is_same_v<T, QString>) {
                    const QString text = reg.ReadString(s.Name);
                    this->*f.Member = s.Form == tfEncrypted ? decryptedOrEmpty(text) : text;
                } else if constexpr (std::is_same_v<T, QStringList>) {
                    pass.SearchPaths = reg.ReadString(s.Name);
                } else if constexpr (std::is_same_v<T, int>) {
                    this->*f.Member = reg.ReadInteger(s.Name);
                } else if constexpr (std::is_same_v<T, bool>) {
                    this->*f.Member = lowByte(reg, s.Name) != 0;
                } else if constexpr (std::is_same_v<T, TDateTime>) {
                    this->*f.Member = reg.ReadDateTime(s.Name);
                } else if constexpr (std::is_same_v<T, TApplicationLanguage>) {
                    // A code outside the language table is ignored like a value of the wrong type.
                    const quint8 ordinal = lowByte(reg, s.Name);
                    if (ordinal <= alNL)
                        this->*f.Member = static_cast<TApplicationLanguage>(ordinal);
                } else {
                    this->*f.Member = static_cast<T>(lowByte(reg, s.Name));
                }
            },
            s.Field);
    } catch (const ERegistryException&) {
        // A value of the wrong registry type leaves the setting as it was.
    }
}

void TFCParameter::SetInternetDownloadDir(const QString& value) {
    FInternetDownloadDir = Paths::asFolder(value);
}

void TFCParameter::LoadRegiParameter(TRootKey rootKey) {
    TLoadPass pass;
    TRegistry reg(rootKey);
    int openGroup = -1;
    bool opened = false;
    {
        // A later load may run while downloads read the proxy values.
        const std::lock_guard lock(FInternetLock);
        for (const TSetting& s : Settings()) {
            if (s.Group != openGroup) {
                openGroup = s.Group;
                reg.CloseKey();
                opened = reg.OpenKeyReadOnly(keyOf(s.Group));
            }
            if (!opened || (s.Save == srLoginData && !FShopSaveLoginData))
                continue;
            LoadValue(reg, s, pass);
        }
    }
    reg.CloseKey();
    if (FURLSoftwareUpdateInfo.trimmed().isEmpty())
        FURLSoftwareUpdateInfo = WebServices::UpdateInformationURL();

    const QString documents = documentsFolder();
    if (pass.SearchPaths.isEmpty() && !documents.isEmpty())
        pass.SearchPaths = u'"' + documents + u'"';
    FHDDSearchPathList = CommaText::split(pass.SearchPaths);
    // Earlier versions stored the folder as the user typed it, perhaps without its "/".
    SetInternetDownloadDir(FInternetDownloadDir);
    if (FInternetDownloadDir.isEmpty() && !documents.isEmpty()) {
        FInternetDownloadDir = documents + QString::fromLatin1(DataFolderName);
        QDir().mkpath(FInternetDownloadDir);
    }
}

void TFCParameter::SaveValue(TRegistry& reg, const TSetting& s, bool cleared) {
    std::visit(
        [&](const auto& f) {
            using T = std::decay_t<decltype(f.Default)>;
            const T& value = this->*f.Member;
            if constexpr (std::is_same_v<T, QString>) {
                if (cleared || value.isEmpty())
                    reg.WriteString(s.Name, QString()); // never an encryption of nothing
                else
                    reg.WriteString(s.Name, s.Form == tfEncrypted ? TCryptography::EncryptW(value) : value);
            } else if constexpr (std::is_same_v<T, QStringList>) {
                reg.WriteString(s.Name, CommaText::join(value));
            } else if constexpr (std::is_same_v<T, int>) {
                reg.WriteInteger(s.Name, value);
            } else if constexpr (std::is_same_v<T, bool>) {
                reg.WriteBool(s.Name, value && !cleared);
            } else if constexpr (std::is_same_v<T, TDateTime>) {
                reg.WriteDateTime(s.Name, value);
            } else {
                reg.WriteInteger(s.Name, static_cast<qint32>(value));
            }
        },
        s.Field);
}

void TFCParameter::SaveRegiParameter() {
    Save([](const TSetting&) { return true; });
}

void TFCParameter::SaveFolderSettings() {
    Save([](const TSetting& s) {
        return s.Group == kgMain && (s.Name == "InternetDownloadDir" || s.Name == "SearchPaths");
    });
}

void TFCParameter::Save(const std::function<bool(const TSetting&)>& Include) {
    TRegistry reg(rkCurrentUser);
    const std::lock_guard lock(FInternetLock);
    // One update: a save that is cut short leaves the hive as the previous save left it.
    reg.BeginUpdate();
    for (const TKeyGroup group : {kgMain, kgBackupMgr, kgNetworkSettings, kgShop}) {
        if (!reg.OpenKey(keyOf(group), true))
            continue;
        for (const TSetting& s : Settings()) {
            if (s.Group != group || s.Save == srReadOnly || !Include(s))
                continue;
            // Without "ShopSaveLoginData" the login values are stored empty, so no login survives.
            const bool login = s.Save == srAutoLogin || s.Save == srLoginData;
            SaveValue(reg, s, login && !FShopSaveLoginData);
        }
        reg.CloseKey();
    }
    reg.CommitUpdate();
}

TInternetSettings TFCParameter::InternetSettings() const {
    const std::lock_guard lock(FInternetLock);
    TInternetSettings s;
    s.UseProxyServer = FUseProxyServer;
    s.InheritProxySettings = FInheritProxySettings;
    s.HTTPProxyServer = FHTTPProxyServer;
    s.HTTPProxyPort = FHTTPProxyPort;
    s.HTTPProxyUserName = FHTTPProxyUserName;
    s.HTTPProxyPassword = FHTTPProxyPassword;
    s.SSLProxyServer = FSSLProxyServer;
    s.SSLProxyPort = FSSLProxyPort;
    s.SSLProxyUserName = FSSLProxyUserName;
    s.SSLProxyPassword = FSSLProxyPassword;
    s.ConnectionTimeoutMilliSeconds = FConnectionTimeoutMilliSeconds;
    s.ReadTimeoutMilliSeconds = FReadTimeoutMilliSeconds;
    return s;
}

void TFCParameter::SetInternetSettings(const TInternetSettings& value) {
    const std::lock_guard lock(FInternetLock);
    FUseProxyServer = value.UseProxyServer;
    FInheritProxySettings = value.InheritProxySettings;
    FHTTPProxyServer = value.HTTPProxyServer;
    FHTTPProxyPort = value.HTTPProxyPort;
    FHTTPProxyUserName = value.HTTPProxyUserName;
    FHTTPProxyPassword = value.HTTPProxyPassword;
    FSSLProxyServer = value.SSLProxyServer;
    FSSLProxyPort = value.SSLProxyPort;
    FSSLProxyUserName = value.SSLProxyUserName;
    FSSLProxyPassword = value.SSLProxyPassword;
    FConnectionTimeoutMilliSeconds = value.ConnectionTimeoutMilliSeconds;
    FReadTimeoutMilliSeconds = value.ReadTimeoutMilliSeconds;
}

TInternetServices InternetServicesFrom(const TFCParameter& Settings) {
    TInternetServices internet;
    internet.Settings = [&Settings] { return Settings.InternetSettings(); };
    return internet;
}
