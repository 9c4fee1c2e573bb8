#pragma once
// A main presenter with its own plug-in side over a plug-in registry of fresh hives, and fake
// plug-in dialogs.
#include "MainPresenterFixture.h"
#include "app/main/UMainPlugins.h"
#include "app/plugins/URoutixHost.h"
#include "foundation/UPluginManager.h"
#include "support/PluginFixture.h"

// Records the plug-in dialogs; the question answers Yes unless told.
class TFakePluginDialogs : public IPluginDialogs {
public:
    struct TQuestion {
        QString Heading, Format;
        QStringList Args;
        QString Yes, No;
    };
    bool ShowYesNoQuestion(const QString& Heading, const QString& Format, const QStringList& Args,
                           const QString& YesCaption, const QString& NoCaption) override {
        Questions.push_back({Heading, Format, Args, YesCaption, NoCaption});
        return AnswerYes;
    }
    bool ShowPluginManager(QWidget*, TPluginManager& Registry, IRoutixHost* Host,
                           std::function<bool()> IsAdministrator) override {
        ++ManagerShown;
        ManagerHost = Host;
        ManagerAdmin = IsAdministrator ? IsAdministrator() : false;
        if (OnManager)
            OnManager(Registry);
        return ManagerUpdated;
    }

    std::vector<TQuestion> Questions;
    bool AnswerYes = true;
    int ManagerShown = 0;
    IRoutixHost* ManagerHost = nullptr;
    bool ManagerAdmin = false;
    bool ManagerUpdated = false;
    std::function<void(TPluginManager&)> OnManager;
};

class PluginHostTest : public MainPresenterTest {
protected:
    // The plug-in hives replace the presenter's own before the settings are loaded.
    TPluginTestHives PluginHives;
    std::unique_ptr<TPluginManager> Registry;
    std::shared_ptr<TFakePluginDialogs> PluginDialogs = std::make_shared<TFakePluginDialogs>();
    QList<QList<TDOPlugin>> Populated;
    QList<TDOPlugin> Removed;

    void SetUp() override {
        MainPresenterTest::SetUp();
        Plugins.reset();
    }
    void TearDown() override {
        MainPresenterTest::TearDown();
        Registry.reset();
    }

    // Registers the test libraries, in this order, and makes the registry.
    void registerPlugins(std::initializer_list<const char*> Variants) {
        Registry = std::make_unique<TPluginManager>();
        for (const char* variant : Variants) {
            QString id;
            Registry->RegisterPlugin(TestPlugins::Path(variant), id);
        }
        PluginHives.TakeLog();
    }
    // A presenter with its window, the registry and the fake dialogs; the menu calls recorded.
    TMainPresenter& createShown() {
        if (!Registry)
            Registry = std::make_unique<TPluginManager>();
        TMainPresenterEnvironment env = environment();
        env.PluginServices.Registry = Registry.get();
        env.PluginServices.Dialogs = PluginDialogs;
        env.PluginServices.IsAdministrator = [] { return true; };
        env.PluginServices.HostDirectory = QStringLiteral("/opt/trekora/");
        Presenter = TMainPresenter::Create(std::move(env), [](IPresenterMain*) {});
        ON_CALL(Window->MainView, PopulatePlugins(testing::_)).WillByDefault([this](const QList<TDOPlugin>& List) {
            Populated << List;
        });
        ON_CALL(Window->MainView, RemovePlugin(testing::_)).WillByDefault([this](const TDOPlugin& Plugin) {
            Removed << Plugin;
        });
        Presenter->Show(nullptr);
        Populated.clear();
        PluginHives.TakeLog();
        return *Presenter;
    }
    // The calls the plug-ins logged, without their loading.
    QStringList calls() {
        QStringList result = PluginHives.TakeLog();
        result.removeIf([](const QString& Line) { return Line.endsWith(" load") || Line.endsWith(" unload"); });
        return result;
    }
};

inline QStringList names(const QList<TDOPlugin>& List) {
    QStringList result;
    for (const TDOPlugin& plugin : List)
        result << QStringLiteral("%1@%2").arg(plugin.Name).arg(plugin.PluginIndex);
    return result;
}
