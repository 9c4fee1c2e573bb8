/*
 * Keeps the list of plug-in classes registered in the local-machine hive and turns a class id into
 * a live plug-in object. To register, it asks the library for its class id through GetCLSID and
 * calls its DllRegisterServer. When the library loads, it then writes the InprocServer32 and
 * category records itself. To unregister, it removes those records and calls DllUnregisterServer
 * on the registered path. Every library is opened through TScopedLibrary, which unloads it at
 * scope end unless CreatePlugin marked it kept. Every call into library code runs through
 * GuardPluginCall while that library is still loaded. TPluginManager reads its class list again
 * after each registration change, whether the change succeeded or not.
 */
#include "foundation/UPluginManager.h"
#include "foundation/UFormatText.h"
#include "foundation/ULanguage.h"
#include "platform/URegistry.h"

#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>
#include <QSet>
#include <array>
#include <cstring>

namespace {

const QString ClassesRoot = QStringLiteral("\\Software\\Classes");
const QString CategoryDescription = QStringLiteral("Mirt Routix Plugins");
// The category description's locale: the system default (0x800), written in hexadecimal as the
// value's name.
const QString CategoryLocale = QStringLiteral("800");

// LiveManager is whichever object was constructed and is what the constructor checks. TheInstance
// is only the object Instance() built. A manager constructed directly therefore makes a later
// Instance() call raise instead of building a second one.
TPluginManager* LiveManager = nullptr;
TPluginManager* TheInstance = nullptr;

QString implementedCategoriesKey(const QString& CLSID) {
    return PluginRegistry::ClassKey(CLSID) + QStringLiteral("\\Implemented Categories");
}

QString membershipKey(const QString& CLSID) {
    // Membership is the existence of this key alone: isInCategory checks KeyExists and never reads
    // a value under it.
    return implementedCategoriesKey(CLSID) + u'\\' + QLatin1String(CATID_RoutixPlugins);
}

// The file a library path names, as an absolute canonical path, when it is an existing regular
// file; empty otherwise. A relative path is refused unless the caller chose the file itself, so a
// registered name never goes through a search path.
QString libraryFile(const QString& Path, bool AllowRelative) {
    if (Path.isEmpty())
        return {};
    const QFileInfo info(Path);
    if (!AllowRelative && !info.isAbsolute())
        return {};
    if (!info.exists() || !info.isFile())
        return {};
    // Canonical paths resolve links and "..", so one file always maps to one entry in
    // objectLibraries and in the InprocServer32 record.
    return info.canonicalFilePath();
}

void openForWriting(TRegistry& Registry, const QString& Key) {
    // A key that cannot be opened stops the change at that step with EPluginError, which
    // changeRegistration then rewords.
    if (!Registry.OpenKey(Key, true))
        throw EPluginError(QStringLiteral("Failed to create key %1").arg(Key));
}

void deleteKeyIfPresent(const QString& Key) {
    TRegistry registry(rkLocalMachine);
    // A missing key is not an error, so removing a registration twice, or a half-written one,
    // succeeds.
    if (registry.KeyExists(Key) && !registry.DeleteKey(Key))
        throw EPluginError(QStringLiteral("Failed to delete key %1").arg(Key));
}

bool isInCategory(const QString& CLSID) {
    return TRegistry(rkLocalMachine).KeyExists(membershipKey(CLSID));
}

// Canonical paths of the libraries that made objects. They are never unloaded: their objects (and
// windows a started plug-in opened) live on after the call. QLibrary shares one handle per file
// and its unload() closes it for every holder, so a library is unloaded only when it is not listed.
QSet<QString>& objectLibraries() {
    // A function-local static is built on first use, so it exists before any TScopedLibrary
    // destructor consults it.
    static QSet<QString> files;
    return files;
}

// Loads a library for one call and unloads it afterwards unless it made objects.
class TScopedLibrary {
public:
    explicit TScopedLibrary(const QString& File) : FFile(File), FLibrary(File) {}
    ~TScopedLibrary() {
        // A failed Load leaves isLoaded false, so nothing is unloaded for it.
        if (FLibrary.isLoaded() && !objectLibraries().contains(FFile))
            FLibrary.unload();
    }
    TScopedLibrary(const TScopedLibrary&) = delete;
    TScopedLibrary& operator=(const TScopedLibrary&) = delete;

    bool Load() { return FLibrary.load(); }
    [[nodiscard]] QFunctionPointer Resolve(const char* Symbol) { return FLibrary.resolve(Symbol); }
    [[nodiscard]] QString ErrorString() const { return FLibrary.errorString(); }
    // The library made an object: it stays loaded for the rest of the process.
    void Keep() { objectLibraries().insert(FFile); }

private:
    QString FFile;
    QLibrary FLibrary;
};

// CreatePlugin uses this too, so creation failures also carry the registration error text with
// their cause as its one argument.
[[noreturn]] void raiseReworded(const QString& Cause) {
    throw EPluginError(FormatText(LanguageText("String_Error_Register_Plugin"), {Cause}));
}

QString messageOf(const std::exception& Error) {
    return QString::fromStdString(Error.what());
}

} // namespace

QString HResultText(HRESULT Code) {
    struct TName {
        HRESULT Code;
        const char* Name;
    };
    static constexpr TName names[] = {
        {S_OK, "S_OK"},
        {S_FALSE, "S_FALSE"},
        {E_NOTIMPL, "E_NOTIMPL"},
        {E_NOINTERFACE, "E_NOINTERFACE"},
        {E_POINTER, "E_POINTER"},
        {E_FAIL, "E_FAIL"},
        {E_UNEXPECTED, "E_UNEXPECTED"},
        {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
        {E_INVALIDARG, "E_INVALIDARG"},
        {CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE"},
    };
    // The cast to quint32 prints a failure code, which is negative as HRESULT, as eight hex digits
    // without a sign. S_OK, which is 0, gives "0x00000000 (S_OK)".
    const QString shown =
        QStringLiteral("0x") + QString::number(static_cast<quint32>(Code), 16).toUpper().rightJustified(8, u'0');
    for (const TName& name : names)
        if (name.Code == Code)
            return shown + QStringLiteral(" (") + QLatin1String(name.Name) + u')';
    return shown;
}

void CheckPluginResult(HRESULT Result, const char* Operation) {
    // FAILED tests only the sign bit, so S_FALSE and other success codes pass.
    if (FAILED(Result))
        throw EPluginError(QStringLiteral("%1: %2").arg(QLatin1String(Operation), HResultText(Result)));
}

// --- Module routines

QString PluginRegistry::NormalizedClassId(const QString& Text) {
    // The pattern is anchored at both ends and compiled once. Text with surrounding spaces or
    // without braces yields empty, and a matching id is only upper-cased.
    static const QRegularExpression guid(
        QStringLiteral("^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    return guid.match(Text).hasMatch() ? Text.toUpper() : QString();
}

QString PluginRegistry::ClassKey(const QString& CLSID) {
    return ClassesRoot + QStringLiteral("\\CLSID\\") + CLSID;
}

QString PluginRegistry::CategoryKey() {
    return ClassesRoot + QStringLiteral("\\Component Categories\\") + QLatin1String(CATID_RoutixPlugins);
}

QStringList PluginRegistry::EnumPluginClasses() {
    QStringList classes;
    TRegistry registry(rkLocalMachine);
    // A hive without a CLSID key yields an empty list, not an error.
    if (!registry.OpenKeyReadOnly(ClassesRoot + QStringLiteral("\\CLSID")))
        return classes;
    for (const QString& name : registry.GetKeyNames()) {
        // The limit is checked before appending, so the list stops at exactly MaxPlugins ids.
        if (classes.size() >= TPluginManager::MaxPlugins)
            break;
        const QString id = NormalizedClassId(name);
        // Subkeys that are not braced GUIDs are skipped, and each candidate costs one KeyExists
        // lookup on a fresh registry object.
        if (!id.isEmpty() && isInCategory(id))
            classes.append(id);
    }
    return classes;
}

void PluginRegistry::RegisterPluginCategory(const QString& CLSID, bool Register) {
    if (Register) {
        TRegistry registry(rkLocalMachine);
        openForWriting(registry, CategoryKey());
        // WriteString writes into the key opened last, so it must come between the two
        // openForWriting calls.
        registry.WriteString(CategoryLocale, CategoryDescription);
        openForWriting(registry, membershipKey(CLSID));
        return;
    }
    // The membership key goes first, leaving its parent empty before that is deleted. The shared
    // Component Categories record is never removed here.
    deleteKeyIfPresent(membershipKey(CLSID));
    deleteKeyIfPresent(implementedCategoriesKey(CLSID));
}

bool PluginRegistry::CallDllRegistration(const QString& DLLName, const QString& CLSID, bool Register) {
    // Registering loads the file the administrator chose; unregistering only the registered path.
    const QString file = libraryFile(DLLName, Register);
    if (file.isEmpty())
        return false;
    TScopedLibrary library(file);
    if (!library.Load())
        return false;
    const char* name = Register ? "DllRegisterServer" : "DllUnregisterServer";
    const auto hook = reinterpret_cast<TRoutixDllRegistration>(library.Resolve(name));
    if (!hook)
        throw EPluginError(FormatText(LanguageText("String_Error_Register_COM_Server"), {DLLName}));
    // The hook's answer is not looked at: the records below are what makes the class known.
    (void)GuardPluginCall(name, hook);
    if (Register) {
        TRegistry registry(rkLocalMachine);
        openForWriting(registry, ClassKey(CLSID) + QStringLiteral("\\InprocServer32"));
        // The default value holds the canonical absolute path, the only form CreatePlugin later
        // accepts.
        registry.WriteString(QString(), file);
    }
    // True also when the hook reported a failure; only a missing file, failed load or missing
    // export changes the outcome.
    return true;
}

QString PluginRegistry::GetDllCLSID(const QString& DLLName) {
    const QString file = libraryFile(DLLName, true);
    if (file.isEmpty())
        return {};
    TScopedLibrary library(file);
    if (!library.Load())
        return {};
    const auto getClassId = reinterpret_cast<TRoutixGetCLSID>(library.Resolve("GetCLSID"));
    if (!getClassId)
        throw EPluginError(LanguageText("String_Error_GetCLSID"));
    // The buffer starts zeroed, so a plug-in that writes nothing gives an empty id, which
    // classIdOrRaise then rejects.
    std::array<char, RoutixClassIdBufferSize> buffer{};
    GuardPluginCall("GetCLSID", [&] { getClassId(buffer.data()); });
    // A plug-in that fills the whole buffer leaves no terminating zero: never read past it.
    return QString::fromLatin1(buffer.data(), qsizetype(::strnlen(buffer.data(), buffer.size())));
}

// --- TPluginManager

TPluginManager::TPluginManager() {
    if (LiveManager)
        throw EPluginError(QStringLiteral("Direct instantiation of this class is prohibited!"));
    LiveManager = this;
    // The list is read at construction, so Count and GetPlugin are usable right away.
    LoadPlugins();
}

TPluginManager::~TPluginManager() {
    // Only the registered live object clears the slot, so destroying anything else cannot unblock
    // construction.
    if (LiveManager == this)
        LiveManager = nullptr;
}

TPluginManager* TPluginManager::Instance() {
    if (!TheInstance)
        TheInstance = new TPluginManager;
    return TheInstance;
}

void TPluginManager::FreeInstance() {
    delete TheInstance;
    // The destructor has already cleared LiveManager, so the next Instance() builds a fresh
    // manager with a freshly read list.
    TheInstance = nullptr;
}

void TPluginManager::LoadPlugins() {
    FPluginClasses = PluginRegistry::EnumPluginClasses();
}

namespace {
QString classIdOrRaise(const QString& Text) {
    const QString id = PluginRegistry::NormalizedClassId(Text);
    if (id.isEmpty())
        throw EPluginError(QStringLiteral("'%1' is not a valid GUID value").arg(Text));
    return id;
}
} // namespace

void TPluginManager::RegisterPlugin(const QString& DLLName, QString& CLSID) {
    changeRegistration([&] {
        const QString id = classIdOrRaise(PluginRegistry::GetDllCLSID(DLLName));
        if (PluginRegistry::CallDllRegistration(DLLName, id, true))
            PluginRegistry::RegisterPluginCategory(id, true);
        // CLSID is assigned last, so any failure above leaves the caller's string untouched.
        CLSID = id;
    });
}

void TPluginManager::UnregisterPlugin(const QString& CLSID) {
    changeRegistration([&] {
        const QString id = classIdOrRaise(CLSID);
        // Membership is removed first, so the class leaves the list even if the library's own
        // unregistration fails or cannot load.
        PluginRegistry::RegisterPluginCategory(id, false);
        // The path is read before the class key is deleted below, because InprocServer32 lives
        // under that key.
        PluginRegistry::CallDllRegistration(GetFilename(id), id, false);
        deleteKeyIfPresent(PluginRegistry::ClassKey(id));
    });
}

void TPluginManager::changeRegistration(const std::function<void()>& Change) {
    // This snapshot lets a failed change still set FUpdated when it altered the list.
    const QStringList before = FPluginClasses;
    try {
        Change();
    } catch (const std::exception& error) {
        // A step may have changed the hive before another failed: the list follows the hive, and
        // a changed list is reported like any registration change.
        LoadPlugins();
        if (FPluginClasses != before)
            FUpdated = true;
        raiseReworded(messageOf(error));
    }
    LoadPlugins();
    // A successful change always counts as an update, even when the list came out the same.
    FUpdated = true;
}

QString TPluginManager::GetFilename(const QString& CLSID) {
    // Any exception from the registry reads ends in an empty result, which callers treat as "no
    // library".
    try {
        const QString id = PluginRegistry::NormalizedClassId(CLSID);
        if (id.isEmpty())
            return {};
        TRegistry registry(rkLocalMachine);
        // A default value of any other data type is not read and gives empty.
        if (!registry.OpenKeyReadOnly(PluginRegistry::ClassKey(id) + QStringLiteral("\\InprocServer32")) ||
            registry.GetDataType(QString()) != rdString)
            return {};
        return registry.ReadString(QString());
    } catch (...) {
        return {};
    }
}

TRoutixPluginPtr TPluginManager::GetPlugin(int Index, QString& CLSID) {
    // The index is checked against the list read last, not against the hive.
    if (Index < 0 || Index >= Count())
        raiseReworded(QStringLiteral("No plug-in class has the index %1").arg(Index));
    CLSID = FPluginClasses.at(Index);
    return CreatePlugin(CLSID);
}

TRoutixPluginPtr TPluginManager::CreatePlugin(const QString& CLSID) {
    const QString id = PluginRegistry::NormalizedClassId(CLSID);
    // Membership is checked again at creation, since the hive may have changed since LoadPlugins.
    if (id.isEmpty() || !isInCategory(id))
        raiseReworded(QStringLiteral("Class not registered: %1").arg(CLSID));
    const QString registered = GetFilename(id);
    // Relative paths are refused here, so a registered name is never resolved through a search
    // path.
    const QString file = libraryFile(registered, false);
    if (file.isEmpty())
        raiseReworded(QStringLiteral("The library of class %1 is no absolute path of an existing file: '%2'")
                          .arg(id, registered));
    TScopedLibrary library(file);
    if (!library.Load())
        raiseReworded(library.ErrorString());
    const auto getClassObject = reinterpret_cast<TRoutixDllGetClassObject>(library.Resolve("DllGetClassObject"));
    if (!getClassObject)
        raiseReworded(QStringLiteral("%1 has no DllGetClassObject").arg(file));
    void* object = nullptr;
    // A normalized id holds only ASCII characters, so the Latin-1 form loses nothing.
    const QByteArray idText = id.toLatin1();
    HRESULT result = E_UNEXPECTED;
    try {
        // The library is loaded for this whole call, which GuardPluginCall requires. Its error is
        // caught only to add the registration wording.
        result = GuardPluginCall("DllGetClassObject",
                                 [&] { return getClassObject(idText.constData(), IID_IRoutixPlugin, &object); });
    } catch (const EPluginError& error) {
        raiseReworded(error.Message());
    }
    if (FAILED(result))
        raiseReworded(QStringLiteral("DllGetClassObject failed with %1").arg(HResultText(result)));
    // A success code that hands back no object is refused as well.
    if (!object)
        raiseReworded(QStringLiteral("DllGetClassObject gave no object"));
    // The library is marked kept only once an object exists. Every earlier failure leaves it to
    // the destructor, which unloads it.
    library.Keep();
    // The deleter releases the object through its own Release. That code stays available because
    // the library is now never unloaded.
    return TRoutixPluginPtr(static_cast<IRoutixPlugin*>(object));
}
