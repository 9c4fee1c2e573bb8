// The presenter's plug-in commands: the menu, starting a plug-in with its start values, a failed
// start and its unregistration, menu entries that outlived a change of the registry's list, the
// training manager and the plug-in manager dialog.
#include "PluginHostFixture.h"

#include "foundation/UParameter.h"

TEST_F(PluginHostTest, MenuListsTheClassesThatCanBeCreatedAndNamed) {
    registerPlugins({"log", "nocreate", "training"});
    ASSERT_EQ(Registry->Count(), 3);
    createShown();
    Presenter->RequestAvailablePlugins();
    ASSERT_EQ(Populated.size(), 1);
    // The second class cannot be created: left out, the indexes stay those of the registry.
    EXPECT_EQ(names(Populated[0]), QStringList({"testplugin_log@0", "testplugin_training@2"}));
    // Listing the menu hands the host to each class it asks, so the log's SetHost entry is
    // expected here even though no plug-in has been started.
    EXPECT_TRUE(calls().contains("testplugin_log SetHost host"));
    EXPECT_TRUE(Dialogs->Shown.empty());
}

TEST_F(PluginHostTest, StartHandsTheHostAndTheStartValuesInOrder) {
    registerPlugins({"log"});
    createShown();
    // The GPX folder is derived from this download folder: "/home/u/Downloads/" gives GpxDirectory
    // "/home/u/Downloads/GPX".
    TFCParameter::Instance().SetInternetDownloadDir(QStringLiteral("/home/u/Downloads/"));
    Presenter->RequestAvailablePlugins();
    // Called only to empty the log, so that the expected list below starts with the start's own
    // calls.
    calls();
    Presenter->StartPlugin(Populated.at(0).at(0));
    // No device: the device's values are empty.
    EXPECT_EQ(calls(), QStringList({
                           "testplugin_log DllGetClassObject {6C1D2A10-0001-4000-8000-00000000A001}",
                           "testplugin_log create",
                           "testplugin_log SetHost host",
                           "testplugin_log SetProperty HostRegistryKeyHKCU=Software\\Trekora\\Trekora",
                           "testplugin_log SetProperty GpxDirectory=/home/u/Downloads/GPX",
                           "testplugin_log SetProperty HostDirectory=/opt/trekora/",
                           "testplugin_log SetProperty ConfigDirectory=",
                           "testplugin_log SetProperty DeviceRootDirectory=",
                           "testplugin_log Start",
                           "testplugin_log Release",
                       }));
    // A successful start asks no question.
    EXPECT_TRUE(PluginDialogs->Questions.empty());
}

TEST_F(PluginHostTest, FailedStartAsksAndUnregistersOnlyOnYes) {
    // The No pass runs first and the Yes pass second; each pass builds its own window, registry
    // and presenter.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        Window = std::make_shared<TFakeWindowFactory>();
        registerPlugins({"log", "nostart"});
        PluginDialogs->Questions.clear();
        PluginDialogs->AnswerYes = yes;
        Removed.clear();
        createShown();
        Presenter->RequestAvailablePlugins();
        // "nostart" was registered second, so its menu entry is the one at index 1.
        const TDOPlugin failing = Populated.at(0).at(1);
        Presenter->StartPlugin(failing);
        ASSERT_EQ(PluginDialogs->Questions.size(), 1u);
        const auto& question = PluginDialogs->Questions.front();
        EXPECT_EQ(question.Heading, Text("String_Error_Init_Plugin_Heading"));
        EXPECT_EQ(question.Format, Text("String_Error_Init_Plugin_Text"));
        EXPECT_EQ(question.Yes, Text("String_Error_Init_Plugin_Button_OK"));
        EXPECT_EQ(question.No, Text("String_Error_Init_Plugin_Button_Cancel"));
        ASSERT_EQ(question.Args.size(), 1);
        // The question's only argument names the failing call and its result, so both words must
        // appear in it.
        EXPECT_TRUE(question.Args[0].contains("Start")) << question.Args[0].toStdString();
        EXPECT_TRUE(question.Args[0].contains("E_FAIL")) << question.Args[0].toStdString();
        // The class stays registered only when the answer is No.
        EXPECT_EQ(Registry->PluginClasses().contains(TestPlugins::NoStartId), !yes);
        EXPECT_EQ(Removed.size(), yes ? 1 : 0);
        if (yes) {
            // The removal report carries the index the failed class had in the registry.
            EXPECT_EQ(Removed[0].PluginIndex, 1);
        }
        EXPECT_TRUE(Dialogs->Shown.empty());
        // Both are dropped so that the next pass starts from a new registry and presenter.
        Presenter.reset();
        Registry.reset();
    }
}

TEST_F(PluginHostTest, UnregistrationRefusedAfterAFailedStartIsShownAndGoesNoFurther) {
    registerPlugins({"nostart"});
    createShown();
    Presenter->RequestAvailablePlugins();
    // Writes to the plug-in hive now fail, so the unregistration after the failed start cannot be
    // stored.
    PluginHives.RefuseHiveWrites();
    EXPECT_NO_THROW(Presenter->StartPlugin(Populated.at(0).at(0)));
    ASSERT_EQ(Dialogs->Shown.size(), 1u);
    EXPECT_EQ(Dialogs->Shown[0].Kind, "message");
    EXPECT_EQ(Dialogs->Shown[0].Title, Text("Title_Error"));
    EXPECT_FALSE(Dialogs->Shown[0].Text.isEmpty());
    // The refused unregistration shows an error message and throws nothing, and no removal is
    // reported.
    EXPECT_TRUE(Removed.isEmpty());
}

TEST_F(PluginHostTest, StaleMenuEntriesStartTheClassTheyListedOrNothing) {
    registerPlugins({"log", "nostart", "training"});
    createShown();
    Presenter->RequestAvailablePlugins();
    // takeFirst keeps the menu and empties Populated, so the check further down can tell whether
    // the menu was rebuilt.
    const QList<TDOPlugin> menu = Populated.takeFirst();
    ASSERT_EQ(menu.size(), 3);

    // The first class goes behind the menu's back: the registry's indexes shift by one.
    Registry->UnregisterPlugin(TestPlugins::LogId);
    calls();
    // This entry listed training at index 2; training now sits at index 1 and nostart at 0, yet
    // the entry must still start training.
    Presenter->StartPlugin(menu[2]);
    QStringList log = calls();
    EXPECT_TRUE(log.contains("testplugin_training Start")) << log.join('\n').toStdString();
    EXPECT_FALSE(log.contains("testplugin_nostart Start"));
    EXPECT_TRUE(Populated.isEmpty());

    // The entry of a class gone and an index never listed: the menu is built anew, nothing starts.
    for (const TDOPlugin& entry : {menu[0], TDOPlugin{"other", 7}}) {
        SCOPED_TRACE(entry.PluginIndex);
        Populated.clear();
        Presenter->StartPlugin(entry);
        log = calls();
        EXPECT_FALSE(log.filter(" Start").size()) << log.join('\n').toStdString();
        ASSERT_EQ(Populated.size(), 1);
        // The rebuilt menu numbers its entries by the registry's new order.
        EXPECT_EQ(names(Populated[0]), QStringList({"testplugin_nostart@0", "testplugin_training@1"}));
    }
    EXPECT_TRUE(PluginDialogs->Questions.empty());
    EXPECT_TRUE(Dialogs->Shown.empty());
}

TEST_F(PluginHostTest, AfterAnUnregistrationTheOtherEntriesKeepTheirClasses) {
    registerPlugins({"log", "nostart", "training"});
    createShown();
    Presenter->RequestAvailablePlugins();
    const QList<TDOPlugin> menu = Populated.takeFirst();
    // The failing class is the second; unregistering it moves the third to index 1.
    ASSERT_EQ(names(menu), QStringList({"testplugin_log@0", "testplugin_nostart@1", "testplugin_training@2"}));
    // The fixture's default answer leads to the failing class being unregistered, as Removed and
    // the count of 2 confirm.
    Presenter->StartPlugin(menu[1]);
    ASSERT_EQ(Removed.size(), 1);
    ASSERT_EQ(Registry->Count(), 2);
    calls();
    // This entry still says index 2, while training has moved to index 1.
    Presenter->StartPlugin(menu[2]);
    const QStringList log = calls();
    EXPECT_TRUE(log.contains("testplugin_training Start")) << log.join('\n').toStdString();
    EXPECT_TRUE(Dialogs->Shown.empty());
}

TEST_F(PluginHostTest, TrainingManagerWithoutProductSupportDoesNothing) {
    registerPlugins({"log", "training"});
    createShown();
    // A training plug-in is registered, but without product support nothing is listed and no
    // plug-in is called.
    Presenter->ShowTrainingManager();
    EXPECT_TRUE(Populated.isEmpty());
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(PluginHostTest, PluginManagerRebuildsTheMenuOnlyAfterAChange) {
    registerPlugins({"log"});
    createShown();
    // When the dialog reports no change, the menu is left as it was.
    Presenter->ShowPluginManager();
    EXPECT_EQ(PluginDialogs->ManagerShown, 1);
    EXPECT_NE(PluginDialogs->ManagerHost, nullptr);
    EXPECT_TRUE(PluginDialogs->ManagerAdmin);
    EXPECT_TRUE(Populated.isEmpty());

    PluginDialogs->ManagerUpdated = true;
    // During the dialog a class is registered, and the dialog reports the change, so the menu is
    // rebuilt with that class at index 1.
    PluginDialogs->OnManager = [](TPluginManager& Registry) {
        QString id;
        Registry.RegisterPlugin(TestPlugins::Path("training"), id);
    };
    Presenter->ShowPluginManager();
    ASSERT_EQ(Populated.size(), 1);
    EXPECT_EQ(names(Populated[0]), QStringList({"testplugin_log@0", "testplugin_training@1"}));

    // The dialog's failures are swallowed.
    Populated.clear();
    // A dialog that throws rebuilds no menu and shows no message.
    PluginDialogs->OnManager = [](TPluginManager&) { throw std::runtime_error("dialog failed"); };
    EXPECT_NO_THROW(Presenter->ShowPluginManager());
    EXPECT_TRUE(Populated.isEmpty());
    EXPECT_TRUE(Dialogs->Shown.empty());
}

TEST_F(PluginHostTest, HostLivesFromTheStartToTheEnd) {
    registerPlugins({"log"});
    createShown();
    auto* plugins = dynamic_cast<TMainPlugins*>(context().Seams().Plugins.get());
    ASSERT_NE(plugins, nullptr);
    EXPECT_NE(plugins->Host(), nullptr);
    // Holding the seam keeps the object behind plugins alive, so its Host can still be read after
    // the presenter is destroyed.
    std::shared_ptr<IPluginHosting> keep = context().Seams().Plugins;
    Presenter.reset();
    // Destroying the presenter clears the host that was set when the window was created and shown.
    EXPECT_EQ(plugins->Host(), nullptr);
}
