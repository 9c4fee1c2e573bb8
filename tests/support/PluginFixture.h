#pragma once
// What the plug-in tests share: the test plug-in libraries (tests/plugins, built per variant into
// TREKORA_TEST_PLUGIN_DIR), fresh hives per test, the plug-ins' call log and a hive that refuses
// writes. Only for test executables that are given TREKORA_TEST_PLUGIN_DIR.
#include "foundation/ULanguage.h"
#include "platform/URegistry.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

// The class ids of the test plug-ins, as the registry lists them.
namespace TestPlugins {
inline const QString LogId = QStringLiteral("{6C1D2A10-0001-4000-8000-00000000A001}");
inline const QString NoCreateId = QStringLiteral("{6C1D2A10-0004-4000-8000-00000000A004}");
inline const QString NoStartId = QStringLiteral("{6C1D2A10-0005-4000-8000-00000000A005}");
inline const QString TrainingId = QStringLiteral("{A8AFDC29-E132-4249-B293-40DE5DAB81C8}");

// "log", "nogetclsid", "noregister", "nocreate", "nostart", "fullbuffer", "training".
inline QString Path(const char* Variant) {
    return QStringLiteral(TREKORA_TEST_PLUGIN_DIR "/libtestplugin_%1.so").arg(QLatin1String(Variant));
}
} // namespace TestPlugins

// Fresh hives and an empty call log for one test.
class TPluginTestHives {
public:
    TPluginTestHives()
        : FRegistryEnv("TREKORA_REGISTRY_DIR", FFolder.file("registry")),
          FLogEnv("TREKORA_TEST_PLUGIN_LOG", FFolder.file("calls.log")) {
        QDir().mkpath(FFolder.file("registry"));
    }

    // The calls the plug-ins logged, one "<library> <call>" a line, and forgets them.
    QStringList TakeLog() const {
        QFile file(FFolder.file("calls.log"));
        QStringList lines;
        if (file.open(QIODevice::ReadOnly))
            lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        file.close();
        file.remove();
        return lines;
    }

    // Every later write to the local-machine hive fails while reading goes on: its lock file is a
    // folder (file modes would not stop a test running as root).
    void RefuseHiveWrites() const {
        const QFileInfo hive(TRegistry::HiveFilePath(rkLocalMachine));
        QFile::remove(hive.absolutePath() + "/." + hive.fileName() + ".lock");
        ASSERT_TRUE(QDir().mkpath(hive.absolutePath() + "/." + hive.fileName() + ".lock"));
    }

    // A class record written as an installer would, bypassing the registry object.
    static void WriteClassRecord(const QString& ClassId, const QString& Library, bool InCategory = true) {
        TRegistry registry(rkLocalMachine);
        const QString key = "\\Software\\Classes\\CLSID\\" + ClassId;
        ASSERT_TRUE(registry.OpenKey(key + "\\InprocServer32", true));
        registry.WriteString(QString(), Library);
        if (InCategory) {
            ASSERT_TRUE(
                registry.OpenKey(key + "\\Implemented Categories\\{BA58BC5D-945E-432C-AC04-B823D1EF5671}", true));
        }
    }

    QString File(const QString& Relative) const { return FFolder.file(Relative); }

private:
    TempFolder FFolder;
    ScopedEnv FRegistryEnv;
    ScopedEnv FLogEnv;
};

// A language table with known texts for the registry's messages, for the lifetime of the object.
class TPluginTestLanguage {
public:
    TPluginTestLanguage() {
        delete TLanguage::Instance();
        const QString file =
            FFolder.write("plugins.res", "String_Error_Register_Plugin\tRegistering failed: %s\n"
                                         "String_Error_GetCLSID\tNo GetCLSID\n"
                                         "String_Error_Register_COM_Server\tNo self-registration in %s\n");
        TLanguage::Instance()->Init(file);
    }
    ~TPluginTestLanguage() { delete TLanguage::Instance(); }

private:
    TempFolder FFolder;
};
