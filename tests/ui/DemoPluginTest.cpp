// The demo plug-in as the demo uses it: registered with trekora-demo --register-plugin, then listed,
// created and started through the registry.
#include "foundation/UPluginManager.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Runs the demo tool as a child process with the given environment and waits for it with no time
// limit. A run that does not finish, or that crashes, gives -1, which is none of the exit codes
// the test expects.
int runDemoTool(const QStringList& Arguments, const QProcessEnvironment& Environment) {
    QProcess tool;
    tool.setProcessEnvironment(Environment);
    tool.start(QStringLiteral(TREKORA_DEMO_TOOL), Arguments);
    if (!tool.waitForFinished(-1) || tool.exitStatus() != QProcess::NormalExit)
        return -1;
    return tool.exitCode();
}

TEST(DemoPlugin, TheDemoToolRegistersItAndItStartsWithItsWindow) {
    const TempFolder hives;
    ScopedEnv registryDir("TREKORA_REGISTRY_DIR", hives.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The copy is taken after the variable was set above, so it would carry the temporary hives;
    // removing it lets the first run go without them.
    environment.remove("TREKORA_REGISTRY_DIR");
    // Without the demo's hives the tool writes nowhere.
    EXPECT_EQ(runDemoTool({"--register-plugin", TREKORA_DEMO_PLUGIN}, environment), 2);
    EXPECT_FALSE(QFileInfo::exists(hives.file("HKLM.reg")));
    environment.insert("TREKORA_REGISTRY_DIR", hives.path());
    // With the variable back the registration succeeds. A library that does not exist then gives
    // exit code 1.
    ASSERT_EQ(runDemoTool({"--register-plugin", TREKORA_DEMO_PLUGIN}, environment), 0);
    EXPECT_EQ(runDemoTool({"--register-plugin", hives.file("missing.so")}, environment), 1);

    TPluginManager registry;
    // Exactly one class is listed, so the failed run with missing.so added no entry.
    ASSERT_EQ(registry.Count(), 1);
    EXPECT_EQ(TPluginManager::GetFilename(registry.PluginClasses().first()),
              QFileInfo(TREKORA_DEMO_PLUGIN).canonicalFilePath());
    QString id;
    TRoutixPluginPtr plugin = registry.GetPlugin(0, id);
    QString name;
    ASSERT_EQ(plugin->GetName(name), S_OK);
    EXPECT_EQ(name, "Trekora demo plug-in");
    bool ok = false;
    // The call reports through both its result code and the ok flag, and the test checks both.
    ASSERT_EQ(plugin->SetProperty("HostDirectory", "/opt/trekora/", ok), S_OK);
    EXPECT_TRUE(ok);
    ASSERT_EQ(plugin->Start(), S_OK);
    // The plug-in object is released before the window is searched for, so the checks below show
    // that the window outlives it.
    plugin.reset();

    // The window outlives the plug-in object and shows the start values.
    QWidget* window = nullptr;
    // Top-level widgets are matched by object name; if several match, the last one wins.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "RoutixDemoPluginWindow")
            window = widget;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    const QString shown = window->findChild<QPlainTextEdit*>()->toPlainText();
    EXPECT_TRUE(shown.contains("HostDirectory = \"/opt/trekora/\"")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("No host")) << shown.toStdString();
    window->close();
}

} // namespace
