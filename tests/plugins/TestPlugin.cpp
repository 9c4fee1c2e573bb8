// The plug-in libraries of the tests, one source built once per variant:
//   TEST_PLUGIN_GUID           the class id without braces
//   TEST_PLUGIN_NAME           the name GetName answers
//   TEST_PLUGIN_NO_GETCLSID    no GetCLSID export
//   TEST_PLUGIN_NO_REGISTER    no DllRegisterServer export
//   TEST_PLUGIN_FULL_BUFFER    GetCLSID writes every byte of the buffer, no terminating zero
//   TEST_PLUGIN_CREATE_FAILS   DllGetClassObject answers E_FAIL
//   TEST_PLUGIN_START_FAILS    Start answers E_FAIL
// Every variant appends each call it receives, one line "<name> <call>", to the file named by
// TREKORA_TEST_PLUGIN_LOG when that is set, from the library's loading to its unloading.
// TREKORA_TEST_PLUGIN_THROW set to "<call>" makes every variant throw from that export or method
// (the first word of its log line) an exception of the library's own class derived from
// std::runtime_error; "<call>:own" throws one of a class of its own outside that hierarchy. Both
// classes have their code in the library, so their use after an unload would crash.
#include "foundation/MRXPlugin_TLB.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <strings.h>

namespace {

const char* const ClassId = "{" TEST_PLUGIN_GUID "}";

void logCall(const std::string& Call) {
    const char* path = std::getenv("TREKORA_TEST_PLUGIN_LOG");
    if (!path || !*path)
        return;
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s %s\n", TEST_PLUGIN_NAME, Call.c_str());
        std::fclose(file);
    }
}

class TPluginFailure : public std::runtime_error {
public:
    explicit TPluginFailure(const std::string& Text) : std::runtime_error(Text) {}
    ~TPluginFailure() override;
    [[nodiscard]] const char* what() const noexcept override;
};
TPluginFailure::~TPluginFailure() = default;
const char* TPluginFailure::what() const noexcept {
    return std::runtime_error::what();
}

class TOwnFailure {
public:
    explicit TOwnFailure(std::string Text) : FText(std::move(Text)) {}
    virtual ~TOwnFailure();
    [[nodiscard]] virtual std::string Text() const { return FText; }

private:
    std::string FText;
};
TOwnFailure::~TOwnFailure() = default;

void throwIfAsked(const std::string& Call) {
    const char* asked = std::getenv("TREKORA_TEST_PLUGIN_THROW");
    if (!asked)
        return;
    const std::string wanted(asked);
    if (wanted == Call)
        throw TPluginFailure(std::string(TEST_PLUGIN_NAME " failed in ") + Call);
    if (wanted == Call + ":own")
        throw TOwnFailure(Call);
}

struct TLoadLog {
    TLoadLog() { logCall("load"); }
    ~TLoadLog() { logCall("unload"); }
} loadLog;

class TTestPlugin final : public IRoutixPlugin {
public:
    TTestPlugin() { logCall("create"); }

    HRESULT Start() override {
        logCall("Start");
        throwIfAsked("Start");
#ifdef TEST_PLUGIN_START_FAILS
        return E_FAIL;
#else
        return S_OK;
#endif
    }
    HRESULT GetName(QString& Name) override {
        logCall("GetName");
        throwIfAsked("GetName");
        Name = QStringLiteral(TEST_PLUGIN_NAME);
        return S_OK;
    }
    HRESULT GetDescription(QString& Description) override {
        logCall("GetDescription");
        throwIfAsked("GetDescription");
        Description = QStringLiteral("Description of " TEST_PLUGIN_NAME);
        return S_OK;
    }
    HRESULT SetProperty(const QString& Name, const QString& Value, bool& Ok) override {
        logCall("SetProperty " + Name.toStdString() + "=" + Value.toStdString());
        throwIfAsked("SetProperty");
        Ok = true;
        return S_OK;
    }
    HRESULT SetHost(IRoutixHost* Host) override {
        logCall(Host ? "SetHost host" : "SetHost none");
        throwIfAsked("SetHost");
        FHost = Host;
        return S_OK;
    }
    void Release() override {
        logCall("Release");
        delete this;
        throwIfAsked("Release");
    }

private:
    IRoutixHost* FHost = nullptr;
};

} // namespace

#ifndef TEST_PLUGIN_NO_GETCLSID
ROUTIX_PLUGIN_EXPORT void GetCLSID(char* Buffer) {
    logCall("GetCLSID");
    throwIfAsked("GetCLSID");
#ifdef TEST_PLUGIN_FULL_BUFFER
    std::memset(Buffer, 'A', RoutixClassIdBufferSize);
#else
    std::strcpy(Buffer, ClassId);
#endif
}
#endif

#ifndef TEST_PLUGIN_NO_REGISTER
ROUTIX_PLUGIN_EXPORT int32_t DllRegisterServer() {
    logCall("DllRegisterServer");
    throwIfAsked("DllRegisterServer");
    return S_OK;
}
#endif

ROUTIX_PLUGIN_EXPORT int32_t DllUnregisterServer() {
    logCall("DllUnregisterServer");
    throwIfAsked("DllUnregisterServer");
    return S_OK;
}

ROUTIX_PLUGIN_EXPORT int32_t DllGetClassObject(const char* ClassIdText, const char* InterfaceId, void** Object) {
    logCall(std::string("DllGetClassObject ") + ClassIdText);
    throwIfAsked("DllGetClassObject");
    if (!Object)
        return E_POINTER;
    *Object = nullptr;
#ifdef TEST_PLUGIN_CREATE_FAILS
    return E_FAIL;
#else
    if (strcasecmp(ClassIdText, ClassId) != 0)
        return CLASS_E_CLASSNOTAVAILABLE;
    if (strcasecmp(InterfaceId, IID_IRoutixPlugin) != 0)
        return E_NOINTERFACE;
    *Object = static_cast<IRoutixPlugin*>(new TTestPlugin);
    return S_OK;
#endif
}
