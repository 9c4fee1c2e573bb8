#pragma once
#include "foundation/MRXPlugin_TLB.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

// A failure of the plug-in registry or of a plug-in call; the message is meant for the user.
class EPluginError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit EPluginError(const QString& Message) : std::runtime_error(Message.toStdString()) {}
    [[nodiscard]] QString Message() const { return QString::fromStdString(what()); }
};

// "0x80004005 (E_FAIL)": an HRESULT as hexadecimal with its name, when it is a known one.
[[nodiscard]] QString HResultText(HRESULT Code);

// Raises EPluginError for a failure code of a plug-in call ("<Operation>: 0x80004005 (E_FAIL)").
void CheckPluginResult(HRESULT Result, const char* Operation);

// Runs one call into a plug-in's code and gives its answer. Anything the call raises becomes a new
// EPluginError of our own ("<Operation>: <message>") before the guard is left: the plug-in's
// exception object, its type information and its what() live in the library, so they must be done
// with while the library is still loaded. Call it where the library cannot be unloaded meanwhile.
template <typename TCall> auto GuardPluginCall(const char* Operation, TCall&& Call) -> decltype(Call()) {
    QString failure;
    try {
        return Call();
    } catch (const std::exception& Error) {
        failure = QString::fromUtf8(Error.what());
    } catch (...) {
        failure = HResultText(E_UNEXPECTED);
    }
    throw EPluginError(QStringLiteral("%1: %2").arg(QLatin1String(Operation), failure));
}

// Runs one call into a plug-in: a failure code or anything the call raises becomes EPluginError.
template <typename TCall> void CallPlugin(const char* Operation, TCall&& Call) {
    CheckPluginResult(GuardPluginCall(Operation, std::forward<TCall>(Call)), Operation);
}

// Ends the use of a plug-in object through its own Release.
struct TRoutixPluginRelease {
    void operator()(IRoutixPlugin* Plugin) const {
        if (!Plugin)
            return;
        // Runs from destructors, also while another failure unwinds: a throwing Release is ignored.
        try {
            GuardPluginCall("Release", [Plugin] { Plugin->Release(); });
        } catch (const EPluginError&) {
        }
    }
};
using TRoutixPluginPtr = std::unique_ptr<IRoutixPlugin, TRoutixPluginRelease>;

// The registry of plug-in classes. Registrations live in the local-machine hive below
// "Software\Classes", laid out as the system's class registry:
//   CLSID\{ID}\InprocServer32                      default value: the library's canonical absolute path
//   CLSID\{ID}\Implemented Categories\{CATID}      the class belongs to the plug-in category
//   Component Categories\{CATID}                   "800" = "Mirt Routix Plugins"
// Plug-ins are registered for all users: the current user's hive is never read for them. Only a
// registered absolute path of an existing regular file is ever loaded. Libraries that made objects
// stay loaded (a started plug-in may keep a window open); one loaded only to register or unregister
// is unloaded again. User-interface thread only.
class TPluginManager {
public:
    // Lists the classes at once. Only one object may exist at a time: a second raises
    // "Direct instantiation of this class is prohibited!".
    TPluginManager();
    ~TPluginManager();
    TPluginManager(const TPluginManager&) = delete;
    TPluginManager& operator=(const TPluginManager&) = delete;

    // The process's registry, created on first use; only where the program is put together.
    static TPluginManager* Instance();
    static void FreeInstance();

    // The class ids of the category, in key order, at most 99.
    void LoadPlugins();
    // Registers the library (a path the administrator chose) and gives its class id. Every failure
    // raises EPluginError with the text of "String_Error_Register_Plugin" around its cause.
    void RegisterPlugin(const QString& DLLName, QString& CLSID);
    // Removes the class: its category membership, the library's own unregistration, its key.
    void UnregisterPlugin(const QString& CLSID);
    // The registered library of the class; empty on any error.
    [[nodiscard]] static QString GetFilename(const QString& CLSID);
    // A new object of class number Index (0 .. Count-1) and its class id; an index outside the list
    // or any failure of creation raises EPluginError.
    [[nodiscard]] TRoutixPluginPtr GetPlugin(int Index, QString& CLSID);
    // A new object of a registered class of the category; failures raise EPluginError. Callers that
    // keep class ids across list changes create by id, so a changed list never starts another class.
    [[nodiscard]] TRoutixPluginPtr CreatePlugin(const QString& CLSID);

    [[nodiscard]] int Count() const { return FPluginClasses.size(); }
    [[nodiscard]] const QStringList& PluginClasses() const { return FPluginClasses; }
    // True once any registration or unregistration ran in this object's life (never reset).
    [[nodiscard]] bool IsUpdated() const { return FUpdated; }

    // At most this many classes are listed.
    static constexpr int MaxPlugins = 99;

private:
    // Runs one registration change; failures are reworded, the list is read again either way.
    void changeRegistration(const std::function<void()>& Change);

    bool FUpdated = false;
    QStringList FPluginClasses;
};

// Module routines of the registry, usable on their own.
namespace PluginRegistry {
// The class ids in the category, in key order, at most TPluginManager::MaxPlugins.
[[nodiscard]] QStringList EnumPluginClasses();
// Writes or removes the category record and the class's membership in it.
void RegisterPluginCategory(const QString& CLSID, bool Register);
// Loads the library, calls its DllRegisterServer or DllUnregisterServer and, when registering,
// writes the class's InprocServer32 record. False when the library cannot be loaded.
bool CallDllRegistration(const QString& DLLName, const QString& CLSID, bool Register);
// The class id text the library's GetCLSID writes; empty when the library cannot be loaded.
[[nodiscard]] QString GetDllCLSID(const QString& DLLName);
// The class id in the registry's form ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case), or
// empty when the text is no braced class id.
[[nodiscard]] QString NormalizedClassId(const QString& Text);
// Key paths below the local-machine hive's root.
[[nodiscard]] QString ClassKey(const QString& CLSID);
[[nodiscard]] QString CategoryKey();
} // namespace PluginRegistry
