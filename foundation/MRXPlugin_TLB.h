#pragma once
// The contract between the program and its plug-ins, the one header of ours a plug-in includes.
//
// A plug-in is a shared library built against Qt 6. The program loads it in-process by the absolute
// path it was registered with and finds these C exports:
//   void    GetCLSID(char* Buffer)            writes the class id, in braces, as zero-terminated text
//                                             into a zero-filled buffer of RoutixClassIdBufferSize bytes
//   int32_t DllRegisterServer()               registration hook (the program writes the records)
//   int32_t DllUnregisterServer()             unregistration hook
//   int32_t DllGetClassObject(const char* ClassId, const char* InterfaceId, void** Object)
//                                             a new object of the class; for IID_IRoutixPlugin the
//                                             object is an IRoutixPlugin*, for any other interface
//                                             E_NOINTERFACE, for another class CLASS_E_CLASSNOTAVAILABLE
// Every operation answers an HRESULT (S_OK on success). Texts are QString; out values are
// references the callee writes.
#include <QString>
#include <cstdint>

using HRESULT = int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);

[[nodiscard]] constexpr bool SUCCEEDED(HRESULT Result) {
    return Result >= 0;
}
[[nodiscard]] constexpr bool FAILED(HRESULT Result) {
    return Result < 0;
}

// Interface identifiers, as the text DllGetClassObject receives.
inline constexpr const char* IID_IRoutixPlugin = "{9F3F6611-D33D-4D5C-B8A9-F05B1B151F6C}";
inline constexpr const char* IID_IRoutixHost = "{11B690B5-35B5-42B4-823A-2250020BDF1B}";
// The component category every plug-in class is registered in.
inline constexpr const char* CATID_RoutixPlugins = "{BA58BC5D-945E-432C-AC04-B823D1EF5671}";
inline constexpr int RoutixClassIdBufferSize = 256;

// The program's side, handed to a plug-in with SetHost. The program owns it and keeps it alive as
// long as plug-ins may call it; a plug-in never deletes it. Every operation reports in Ok whether
// it could answer.
class IRoutixHost {
public:
    virtual HRESULT RefreshData() = 0;
    virtual HRESULT GetDevice(QString& Name, bool& Ok) = 0;
    virtual HRESULT GetInstalledSoftwareVersion(QString& Name, QString& Major, QString& Minor, QString& Release,
                                                bool& Ok) = 0;
    virtual HRESULT GetNaviSoftwarePath(QString& Path, bool& Ok) = 0;
    // ViewType: 0 maps, 1 and 2 points of interest, 4 tours, 5 announcers, 6 software.
    virtual HRESULT Navigate(uint32_t ViewType, bool& Ok) = 0;
    virtual HRESULT GetCanNavigate(uint32_t ViewType, bool& Ok) = 0;
    virtual HRESULT GetDownloadPath(QString& Path, bool& Ok) = 0;
    virtual HRESULT GetGuiLanguage(QString& Language, bool& Ok) = 0;
    virtual HRESULT SetNewCatalog(QString& FileName, bool& Ok) = 0;

protected:
    ~IRoutixHost() = default;
};

// What every plug-in class implements. The object belongs to its library: the program ends its
// use with Release and never deletes it.
class IRoutixPlugin {
public:
    virtual HRESULT Start() = 0;
    virtual HRESULT GetName(QString& Name) = 0;
    virtual HRESULT GetDescription(QString& Description) = 0;
    virtual HRESULT SetProperty(const QString& Name, const QString& Value, bool& Ok) = 0;
    virtual HRESULT SetHost(IRoutixHost* Host) = 0;
    virtual void Release() = 0;

protected:
    ~IRoutixPlugin() = default;
};

// The exports' types, for the program's look-up and for a plug-in's own declarations.
extern "C" {
using TRoutixGetCLSID = void (*)(char* Buffer);
using TRoutixDllRegistration = int32_t (*)();
using TRoutixDllGetClassObject = int32_t (*)(const char* ClassId, const char* InterfaceId, void** Object);
}

// Marks a plug-in's exports: C names, visible outside the library.
#define ROUTIX_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
