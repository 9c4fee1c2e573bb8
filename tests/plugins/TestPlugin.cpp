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
#include "foundation/MRXPlugin_TLB.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

struct TLoadLog {
    TLoadLog() { logCall("load"); }
    ~TLoadLog() { logCall("unload"); }
} loadLog;

class TTestPlugin final : public IRoutixPlugin {
public:
    TTestPlugin() { logCall("create"); }

    HRESULT Start() override {
        logCall("Start");
#ifdef TEST_PLUGIN_START_FAILS
        return E_FAIL;
#else
        return S_OK;
#endif
    }
    HRESULT GetName(QString& Name) override {
        logCall("GetName");
        Name = QStringLiteral(TEST_PLUGIN_NAME);
        return S_OK;
    }
    HRESULT GetDescription(QString& Description) override {
        logCall("GetDescription");
        Description = QStringLiteral("Description of " TEST_PLUGIN_NAME);
        return S_OK;
    }
    HRESULT SetProperty(const QString& Name, const QString& Value, bool& Ok) override {
        logCall("SetProperty " + Name.toStdString() + "=" + Value.toStdString());
        Ok = true;
        return S_OK;
    }
    HRESULT SetHost(IRoutixHost* Host) override {
        logCall(Host ? "SetHost host" : "SetHost none");
        FHost = Host;
        return S_OK;
    }
    void Release() override {
        logCall("Release");
        delete this;
    }

private:
    IRoutixHost* FHost = nullptr;
};

} // namespace

#ifndef TEST_PLUGIN_NO_GETCLSID
ROUTIX_PLUGIN_EXPORT void GetCLSID(char* Buffer) {
    logCall("GetCLSID");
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
    return S_OK;
}
#endif

ROUTIX_PLUGIN_EXPORT int32_t DllUnregisterServer() {
    logCall("DllUnregisterServer");
    return S_OK;
}

ROUTIX_PLUGIN_EXPORT int32_t DllGetClassObject(const char* ClassIdText, const char* InterfaceId, void** Object) {
    logCall(std::string("DllGetClassObject ") + ClassIdText);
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
