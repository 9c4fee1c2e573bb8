/*
 * Tests the plug-in registry manager against temporary registry hives and small test plug-in
 * libraries. Registering writes the class's library path and category records under the
 * local-machine classes key, unregistering removes the class, and the manager lists the classes of
 * the category up to MaxPlugins. Every manager failure must reach the caller as an EPluginError
 * whose message is the cause behind "Registering failed: ": missing exports, bad libraries,
 * refused hive writes, bad indexes and exports that throw. The hives fixture logs each load,
 * export call and unload of a plug-in library, so tests compare that log to show when libraries
 * are loaded and let go. The last tests cover the single shared instance, CallPlugin's handling of
 * exceptions and result codes, and HResultText.
 */
#include "foundation/UPluginManager.h"
#include "platform/URegistryHive.h"
#include "support/PluginFixture.h"

#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Absolute path of the classes key; joined with "\\CLSID\\" and a class id it names the record the
// manager writes for a class.
const QString Classes = QStringLiteral("\\Software\\Classes");
// Category the manager files its classes under: registration creates it below each class's
// Implemented Categories key and below Component Categories.
const QString CategoryId = QStringLiteral("{BA58BC5D-945E-432C-AC04-B823D1EF5671}");

// Builds the full text of a manager error: each failure tested through the manager arrives as this
// prefix followed by its cause.
QString reworded(const QString& Cause) {
    return QStringLiteral("Registering failed: ") + Cause;
}

class PluginManagerTest : public ::testing::Test {
protected:
    // Runs Call and returns the message of the EPluginError it raises. A call that raises nothing
    // records a failure and yields an empty string, so the comparison that follows fails too;
    // exceptions of any other type are not caught here.
    static QString message(const std::function<void()>& Call) {
        try {
            Call();
        } catch (const EPluginError& error) {
            return error.Message();
        }
        ADD_FAILURE() << "no EPluginError raised";
        return {};
    }
    static bool keyExists(TRootKey Root, const QString& Key) { return TRegistry(Root).KeyExists(Key); }

    TPluginTestLanguage FLanguage;
    // Each test gets its own hive files and log; TakeLog returns the entries gathered so far and
    // clears them, as the discarded calls before later comparisons rely on.
    TPluginTestHives FHives;
};

// Registration loads the library twice, once for GetCLSID to learn the class id and once for
// DllRegisterServer, unloading it after each. The class record holds the canonical library path,
// and GetFilename finds it by a lower-case id as well.
TEST_F(PluginManagerTest, RegisteringWritesTheClassRecordsAndUnregisteringRemovesTheClass) {
    TPluginManager manager;
    EXPECT_EQ(manager.Count(), 0);
    QString id;
    manager.RegisterPlugin(TestPlugins::Path("log"), id);

    EXPECT_EQ(id, TestPlugins::LogId);
    EXPECT_EQ(manager.PluginClasses(), QStringList{TestPlugins::LogId});
    EXPECT_TRUE(manager.IsUpdated());
    const QString classKey = Classes + "\\CLSID\\" + id;
    TRegistry registry(rkLocalMachine);
    ASSERT_TRUE(registry.OpenKeyReadOnly(classKey + "\\InprocServer32"));
    EXPECT_EQ(registry.ReadString(QString()), QFileInfo(TestPlugins::Path("log")).canonicalFilePath());
    // The InprocServer32 key holds exactly one value, the unnamed default one with the path.
    EXPECT_EQ(registry.GetValueNames(), QStringList{QString()});
    EXPECT_TRUE(keyExists(rkLocalMachine, classKey + "\\Implemented Categories\\" + CategoryId));
    ASSERT_TRUE(registry.OpenKeyReadOnly(Classes + "\\Component Categories\\" + CategoryId));
    EXPECT_EQ(registry.GetValueNames(), QStringList{"800"});
    EXPECT_EQ(registry.ReadString("800"), "Mirt Routix Plugins");
    EXPECT_EQ(TPluginManager::GetFilename(id.toLower()), QFileInfo(TestPlugins::Path("log")).canonicalFilePath());
    // Registered for all users: the user's hive is never written.
    EXPECT_FALSE(QFileInfo::exists(TRegistry::HiveFilePath(rkCurrentUser)));
    // Loaded only to register: unloaded again.
    EXPECT_EQ(FHives.TakeLog(),
              QStringList({"testplugin_log load", "testplugin_log GetCLSID", "testplugin_log unload",
                           "testplugin_log load", "testplugin_log DllRegisterServer", "testplugin_log unload"}));

    // Unregistering loads the library once more for DllUnregisterServer, then removes the whole
    // class key while the category's description under Component Categories stays.
    manager.UnregisterPlugin(id);
    EXPECT_EQ(manager.Count(), 0);
    EXPECT_FALSE(keyExists(rkLocalMachine, classKey));
    EXPECT_TRUE(keyExists(rkLocalMachine, Classes + "\\Component Categories\\" + CategoryId));
    EXPECT_EQ(TPluginManager::GetFilename(id), QString());
    EXPECT_EQ(FHives.TakeLog(),
              QStringList({"testplugin_log load", "testplugin_log DllUnregisterServer", "testplugin_log unload"}));
}

// Each library below fails before anything is written: the out-parameter id keeps its value,
// nothing exists under CLSID and IsUpdated stays false. A missing file and a file that is no
// library both yield an empty class id, so their cause reads as the invalid GUID ''.
TEST_F(PluginManagerTest, RegistrationFailuresAreRewordedAndRegisterNothing) {
    const QString notALibrary = FHives.File("notes.so");
    // Opening for writing creates the file empty; the temporary QFile closes it again at the end
    // of the statement.
    QFile(notALibrary).open(QIODevice::WriteOnly);
    struct TCase {
        const char* What;
        QString Library;
        QString Cause;
    };
    const TCase cases[] = {
        {"no GetCLSID", TestPlugins::Path("nogetclsid"), "No GetCLSID"},
        {"no DllRegisterServer", TestPlugins::Path("noregister"),
         "No self-registration in " + TestPlugins::Path("noregister")},
        {"a missing file", FHives.File("missing.so"), "'' is not a valid GUID value"},
        {"a file that is no library", notALibrary, "'' is not a valid GUID value"},
        // Every byte of the buffer written: the text ends with the buffer (AddressSanitizer watches).
        {"a class id filling the buffer", TestPlugins::Path("fullbuffer"),
         "'" + QString(256, u'A') + "' is not a valid GUID value"},
    };
    TPluginManager manager;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Preset so the check after the call shows that a failed registration leaves the
        // out-parameter as it was.
        QString id = "unchanged";
        EXPECT_EQ(message([&] { manager.RegisterPlugin(c.Library, id); }), reworded(c.Cause));
        EXPECT_EQ(id, "unchanged");
        EXPECT_EQ(manager.Count(), 0);
        EXPECT_FALSE(keyExists(rkLocalMachine, Classes + "\\CLSID"));
    }
    EXPECT_FALSE(manager.IsUpdated());
}

// Once the hive refuses writes, a failed unregistration keeps the class listed and its file still
// resolvable, and a failed registration of another library lists nothing new. Each cause begins
// with the registry's own wording.
TEST_F(PluginManagerTest, AHiveThatRefusesWritesFailsRegistrationAndUnregistration) {
    TPluginManager manager;
    QString id;
    manager.RegisterPlugin(TestPlugins::Path("log"), id);
    // Switched on only after the first registration has succeeded, so only the later changes meet
    // the refusal.
    FHives.RefuseHiveWrites();

    const QString unregister = message([&] { manager.UnregisterPlugin(id); });
    EXPECT_TRUE(unregister.startsWith(reworded("Failed to delete key"))) << unregister.toStdString();
    EXPECT_EQ(manager.PluginClasses(), QStringList{id});
    EXPECT_EQ(TPluginManager::GetFilename(id), QFileInfo(TestPlugins::Path("log")).canonicalFilePath());

    QString other;
    const QString registration = message([&] { manager.RegisterPlugin(TestPlugins::Path("nostart"), other); });
    EXPECT_TRUE(registration.startsWith(reworded("Failed to create key"))) << registration.toStdString();
    EXPECT_EQ(manager.PluginClasses(), QStringList{id});
}

// Ids 0 to 119 are written; the manager returns them sorted and cut at MaxPlugins, so the list
// starts with ...000000000000 and ends with ...000000000098, the 99th.
TEST_F(PluginManagerTest, TheListHoldsAtMost99ClassesOfTheCategoryInKeyOrder) {
    // 120 classes of the category, one outside it and a key that is no class id.
    RegistryHive::modify(TRegistry::HiveFilePath(rkLocalMachine), "test", 0644, [](THiveData& data) {
        // Written in descending order, so an ascending result cannot simply echo the order of
        // creation.
        for (int i = 119; i >= 0; --i) {
            // The arg call pads i to 12 decimal digits, so 98 becomes 000000000098.
            const QString key = QStringLiteral("Software\\Classes\\CLSID\\{00000000-0000-0000-0000-%1}")
                                    .arg(i, 12, 10, QLatin1Char('0'));
            data.createKey(key + "\\Implemented Categories\\" + CategoryId);
        }
        // This id would sort among the first 99 (its "0A" comes before "10"), so a last entry of
        // ...098 shows it was left out for lacking the category; the NotAClass key is left out
        // likewise.
        data.createKey("Software\\Classes\\CLSID\\{00000000-0000-0000-0000-00000000000A}\\InprocServer32");
        data.createKey("Software\\Classes\\CLSID\\NotAClass\\Implemented Categories\\" + CategoryId);
        return true;
    });
    TPluginManager manager;
    // An assertion, because first() and last() below need a non-empty list.
    ASSERT_EQ(manager.Count(), TPluginManager::MaxPlugins);
    EXPECT_EQ(manager.PluginClasses().first(), "{00000000-0000-0000-0000-000000000000}");
    EXPECT_EQ(manager.PluginClasses().last(), "{00000000-0000-0000-0000-000000000098}");
}

// GetPlugin(0) creates the first listed class and reports its id; the log shows one load for two
// creations and no unload, so the library stays loaded after the objects are released.
// CreatePlugin also accepts the id in lower case.
TEST_F(PluginManagerTest, GetPluginCreatesTheListedClassAndKeepsItsLibraryLoaded) {
    TPluginManager manager;
    QString id;
    manager.RegisterPlugin(TestPlugins::Path("log"), id);
    // Drops the registration's load and unload entries so the log compared below starts at
    // creation.
    FHives.TakeLog();

    QString created;
    TRoutixPluginPtr plugin = manager.GetPlugin(0, created);
    ASSERT_TRUE(plugin);
    EXPECT_EQ(created, id);
    QString name;
    EXPECT_EQ(plugin->GetName(name), S_OK);
    EXPECT_EQ(name, "testplugin_log");
    // Dropping the last reference releases the object, which the log records as Release.
    plugin.reset();
    TRoutixPluginPtr byId = manager.CreatePlugin(id.toLower());
    ASSERT_TRUE(byId);
    byId.reset();
    EXPECT_EQ(FHives.TakeLog(),
              QStringList({"testplugin_log load", "testplugin_log DllGetClassObject " + id, "testplugin_log create",
                           "testplugin_log GetName", "testplugin_log Release", "testplugin_log DllGetClassObject " + id,
                           "testplugin_log create", "testplugin_log Release"}));
}

// Records whose library path is relative, names a missing file or names a folder are listed but
// refused on creation with a message naming the class; the record written with false is not
// listed, so CreatePlugin reports it as not registered. The empty log at the end shows no library
// was loaded.
TEST_F(PluginManagerTest, OnlyRegisteredAbsolutePathsOfExistingFilesAreLoaded) {
    const QString relativeId = QStringLiteral("{6C1D2A10-1000-4000-8000-000000000001}");
    const QString missingId = QStringLiteral("{6C1D2A10-1000-4000-8000-000000000002}");
    const QString folderId = QStringLiteral("{6C1D2A10-1000-4000-8000-000000000003}");
    const QString outsideId = QStringLiteral("{6C1D2A10-1000-4000-8000-000000000004}");
    TPluginTestHives::WriteClassRecord(relativeId, "libtestplugin_log.so");
    TPluginTestHives::WriteClassRecord(missingId, FHives.File("gone.so"));
    TPluginTestHives::WriteClassRecord(folderId, FHives.File("registry"));
    TPluginTestHives::WriteClassRecord(outsideId, TestPlugins::Path("log"), false);
    // The relative name would be found from the working folder.
    const QString previous = QDir::currentPath();
    // Makes the plug-in folder current so that loading the relative name would succeed if the
    // manager tried it.
    QDir::setCurrent(QStringLiteral(TREKORA_TEST_PLUGIN_DIR));
    TPluginManager manager;
    // The three listed ids differ only in their last digit, so this is also their key order.
    ASSERT_EQ(manager.PluginClasses(), QStringList({relativeId, missingId, folderId}));
    for (int i = 0; i < manager.Count(); ++i) {
        SCOPED_TRACE(i);
        QString id;
        const QString error = message([&] { (void)manager.GetPlugin(i, id); });
        EXPECT_TRUE(error.startsWith(reworded("The library of class " + manager.PluginClasses()[i])))
            << error.toStdString();
    }
    EXPECT_TRUE(message([&] { (void)manager.CreatePlugin(outsideId); }).startsWith(reworded("Class not registered")));
    QDir::setCurrent(previous);
    EXPECT_EQ(FHives.TakeLog(), QStringList());
}

// Indexes -1, 1 (one past the single class) and 99 are refused and leave the id untouched. Index 0
// is valid, so the id is set before DllGetClassObject fails with E_FAIL and still reports which
// class was tried.
TEST_F(PluginManagerTest, GetPluginRefusesIndexesOutsideTheListAndReportsAFailedCreation) {
    TPluginManager manager;
    QString id;
    manager.RegisterPlugin(TestPlugins::Path("nocreate"), id);
    QString created = "unchanged";
    for (int index : {-1, 1, 99})
        EXPECT_EQ(message([&] { (void)manager.GetPlugin(index, created); }),
                  reworded(QStringLiteral("No plug-in class has the index %1").arg(index)));
    EXPECT_EQ(created, "unchanged");
    EXPECT_EQ(message([&] { (void)manager.GetPlugin(0, created); }),
              reworded("DllGetClassObject failed with 0x80004005 (E_FAIL)"));
    EXPECT_EQ(created, TestPlugins::NoCreateId);
}

TEST_F(PluginManagerTest, AnExportThatThrowsIsRewordedWhileItsLibraryIsStillLoaded) {
    // The library is unloaded after each failed call (no object of it was made in this test's
    // process, which ctest runs on its own): the failure must be read before that.
    struct TCase {
        const char* Export;
        bool OwnType;
    };
    // Each export throws once a std::exception, whose text becomes the cause, and once a type of
    // the plug-in's own, which becomes E_UNEXPECTED.
    for (const TCase c :
         {TCase{"GetCLSID", false}, TCase{"GetCLSID", true}, TCase{"DllRegisterServer", false},
          TCase{"DllRegisterServer", true}, TCase{"DllUnregisterServer", false}, TCase{"DllUnregisterServer", true},
          TCase{"DllGetClassObject", false}, TCase{"DllGetClassObject", true}}) {
        const QString exportName = QLatin1String(c.Export);
        SCOPED_TRACE(exportName.toStdString() + (c.OwnType ? " own type" : " std::exception"));
        // Fresh hives and a fresh manager per case, so no case sees the registration made by an
        // earlier one.
        TPluginTestHives hives;
        TPluginManager manager;
        QString id;
        // Unregistering and creating need a registered class, so these cases register before the
        // throwing is switched on.
        const bool registerFirst = exportName == "DllUnregisterServer" || exportName == "DllGetClassObject";
        if (registerFirst)
            manager.RegisterPlugin(TestPlugins::Path("log"), id);
        // Set after any registration so only the call under test throws; the ":own" suffix selects
        // the thrown type that is not a std::exception.
        ScopedEnv failing("TREKORA_TEST_PLUGIN_THROW", exportName + (c.OwnType ? ":own" : ""));
        const std::function<void()> call = [&] {
            if (exportName == "DllUnregisterServer")
                manager.UnregisterPlugin(id);
            else if (exportName == "DllGetClassObject")
                (void)manager.CreatePlugin(id);
            else
                manager.RegisterPlugin(TestPlugins::Path("log"), id);
        };
        const QString cause = c.OwnType ? "0x8000FFFF (E_UNEXPECTED)" : "testplugin_log failed in " + exportName;
        EXPECT_EQ(message(call).toStdString(), reworded(exportName + ": " + cause).toStdString());
        const QStringList log = hives.TakeLog();
        // The unload comes last, after the failure's text was read.
        EXPECT_EQ(log.constLast(), "testplugin_log unload") << log.join(" | ").toStdString();
        // Only the creation case leaves a class listed: it was registered first and a failed
        // creation removes nothing.
        EXPECT_EQ(manager.Count(), exportName == "DllGetClassObject" ? 1 : 0);
    }
}

// Whether Release throws a std::exception or another type, dropping the pointer completes without
// an exception reaching the test, and the log shows Release exactly once per object.
TEST_F(PluginManagerTest, APlugInWhoseReleaseThrowsIsStillLetGo) {
    TPluginManager manager;
    QString id;
    manager.RegisterPlugin(TestPlugins::Path("log"), id);
    for (const char* failure : {"Release", "Release:own"}) {
        ScopedEnv failing("TREKORA_TEST_PLUGIN_THROW", QLatin1String(failure));
        TRoutixPluginPtr plugin = manager.CreatePlugin(id);
        ASSERT_TRUE(plugin);
        FHives.TakeLog();
        plugin.reset();
        EXPECT_EQ(FHives.TakeLog(), QStringList{"testplugin_log Release"});
    }
}

// CallPlugin names the call in every message: a std::exception contributes its text, any other
// thrown type becomes E_UNEXPECTED, and a failing result code its HResultText. S_FALSE is a
// success code, so nothing is raised for it.
TEST(PluginCalls, AnythingACallRaisesBecomesAPluginErrorNamingTheCall) {
    struct TOwn {};
    const auto raised = [](const std::function<HRESULT()>& Call) {
        try {
            CallPlugin("GetName", Call);
        } catch (const EPluginError& error) {
            return error.Message();
        }
        return QStringLiteral("nothing raised");
    };
    EXPECT_EQ(raised([]() -> HRESULT { throw std::runtime_error("broken"); }), "GetName: broken");
    EXPECT_EQ(raised([]() -> HRESULT { throw TOwn(); }), "GetName: 0x8000FFFF (E_UNEXPECTED)");
    EXPECT_EQ(raised([] { return E_FAIL; }), "GetName: 0x80004005 (E_FAIL)");
    EXPECT_EQ(raised([] { return S_FALSE; }), "nothing raised");
}

// Instance returns the same object on each call; while it exists, constructing another manager
// throws this message without the registering prefix. After FreeInstance a manager may be
// constructed directly.
TEST_F(PluginManagerTest, OnlyOneRegistryObjectMayExist) {
    TPluginManager* instance = TPluginManager::Instance();
    EXPECT_EQ(TPluginManager::Instance(), instance);
    EXPECT_EQ(message([] { TPluginManager second; }), "Direct instantiation of this class is prohibited!");
    TPluginManager::FreeInstance();
    TPluginManager again;
    EXPECT_EQ(again.Count(), 0);
}

// Codes print as 0x and eight upper-case hex digits, followed by the name in parentheses when
// HResultText knows one; a code it has no name for prints the digits alone.
TEST(PluginResultCodes, CodesAreShownInHexadecimalWithTheirName) {
    EXPECT_EQ(HResultText(E_UNEXPECTED), "0x8000FFFF (E_UNEXPECTED)");
    EXPECT_EQ(HResultText(S_OK), "0x00000000 (S_OK)");
    EXPECT_EQ(HResultText(static_cast<HRESULT>(0x80070005u)), "0x80070005");
}

} // namespace
