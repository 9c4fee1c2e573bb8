/*
 * Connects the presenter to the plug-in registry: it builds the plug-in menu from the registry's
 * classes, starts a chosen class with the host and a fixed set of start values, and runs each
 * presenter entry so that what it raises becomes an error message. The constructor completes the
 * plug-in services once and takes the registry pointer from them. CreateHost has to run before
 * listing or starting, because SetHost is given FHost.get(), which is nullptr until then. FListed
 * records the class id and name behind each menu index, and StartPlugin resolves a menu entry
 * through it, rebuilding the menu when the entry no longer matches the registry.
 */
#include "app/main/UMainPlugins.h"

#include "app/core/UMainPresenterContext.h"
#include "app/core/UMainPresenterCore.h"
#include "app/plugins/URoutixHost.h"
#include "device/catalog/UProduct.h"
#include "device/controller/UCatalogController.h"
#include "device/hardware/UHardware.h"
#include "device/hardware/UProductConfiguration.h"
#include "device/hardware/UStateSubjectIntf.h"
#include "foundation/ULanguage.h"
#include "foundation/UParameter.h"
#include "foundation/UPluginManager.h"
#include "foundation/widgets/UModalRunner.h"
#include "platform/UPaths.h"
#include "ui/dialogs/FCallBackForm.h"
#include "ui/dialogs/FPluginManager.h"
#include "ui/dialogs/UUserAccessControl.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

// The program's own dialogs.
class TProgramPluginDialogs final : public IPluginDialogs {
public:
    // Each string becomes a TFormatArg so that the global ShowYesNoQuestion, reached through the
    // :: qualifier rather than this override, can place them into Format.
    bool ShowYesNoQuestion(const QString& Heading, const QString& Format, const QStringList& Args,
                           const QString& YesCaption, const QString& NoCaption) override {
        QList<TFormatArg> args;
        for (const QString& arg : Args)
            args << TFormatArg(arg);
        return ::ShowYesNoQuestion(Heading, Format, args, YesCaption, NoCaption);
    }
    // The returned flag tells ShowPluginManager whether the dialog changed registrations, and so
    // whether the menu must be rebuilt.
    bool ShowPluginManager(QWidget* Owner, TPluginManager& Registry, IRoutixHost* Host,
                           std::function<bool()> IsAdministrator) override {
        TFormPluginManager dialog(Registry, std::move(IsAdministrator), Owner);
        dialog.SetRoutixHost(Host);
        RunModal(dialog);
        return dialog.IsUpdated();
    }
};

// Only members still empty are filled, so values that the environment or a test set beforehand
// stay. For example, an empty HostDirectory becomes the application directory followed by '/'. The
// object returned is the one held in the context.
TPluginServices& services(TMainPresenterContext& Context) {
    TPluginServices& services = Context.Env.PluginServices;
    if (!services.IsAdministrator)
        services.IsAdministrator = [] { return UserIsAdministrator(); };
    if (!services.Dialogs)
        services.Dialogs = std::make_shared<TProgramPluginDialogs>();
    if (services.HostDirectory.isEmpty())
        services.HostDirectory = QCoreApplication::applicationDirPath() + u'/';
    return services;
}

} // namespace

// The registry pointer is read after the services are completed; the methods that use it check it
// for nullptr first.
TMainPlugins::TMainPlugins(IRoutixHostPresenter& Presenter, const IMainPresenterExit& Exit,
                           TMainPresenterContext& Context)
    : FPresenter(Presenter), FExit(Exit), FContext(Context), FRegistry(services(Context).Registry) {}

TMainPlugins::~TMainPlugins() = default;

void TMainPlugins::CreateHost() {
    // Env.Services.StateSubject is dereferenced here, so it must already be set when the host is
    // created.
    FHost = std::make_unique<TRoutixHost>(&FPresenter, FContext.Settings(), *FContext.Env.Services.StateSubject);
}

void TMainPlugins::ReleaseHost() {
    FHost.reset();
}

// The listing and the pointer are cleared before the instance is freed, so later entries find no
// registry and do nothing.
void TMainPlugins::ReleasePluginManager() {
    FListed.clear();
    FRegistry = nullptr;
    TPluginManager::FreeInstance();
}

void TMainPlugins::RefreshPluginList() {
    // The listing is rebuilt from scratch. If class 1 of 3 fails, FListed holds indexes 0 and 2,
    // and the menu's two entries carry those indexes.
    QList<TDOPlugin> plugins;
    FListed.clear();
    const int count = FRegistry ? FRegistry->Count() : 0;
    for (int index = 0; index < count; ++index) {
        // A class that cannot be created or named is left out without a message.
        try {
            QString classId;
            // GetPlugin fills classId; keeping it lets a later start create the same class by id
            // even if the registry's positions have shifted.
            const TRoutixPluginPtr plugin = FRegistry->GetPlugin(index, classId);
            CallPlugin("SetHost", [&] { return plugin->SetHost(FHost.get()); });
            QString name;
            CallPlugin("GetName", [&] { return plugin->GetName(name); });
            // A class is listed only after both SetHost and GetName succeed, so a failing class
            // gets neither a listing nor a menu entry.
            FListed.insert(index, {classId, name});
            plugins.append(TDOPlugin{name, index});
        } catch (const std::exception& Error) {
            qInfo().noquote() << "Plug-in" << index << "left out of the menu:" << Error.what();
        } catch (...) {
            qInfo().noquote() << "Plug-in" << index << "left out of the menu";
        }
    }
    // The view gets the list even when it is empty, as happens with no registry, where the count
    // is 0.
    FContext.Views.FMainView->PopulatePlugins(plugins);
}

void TMainPlugins::RequestAvailablePlugins() {
    RefreshPluginList();
}

// The first three names need no device. The others yield an empty string when no device is
// connected, when there is no configuration, or when the name is unknown.
QString TMainPlugins::StartValue(const QString& Name) const {
    if (Name == QLatin1String("HostRegistryKeyHKCU"))
        return QStringLiteral("Software\\Trekora\\Trekora");
    if (Name == QLatin1String("GpxDirectory"))
        return Paths::asFolder(FContext.Settings().InternetDownloadDir()) + QStringLiteral("GPX");
    if (Name == QLatin1String("HostDirectory"))
        return FContext.Env.PluginServices.HostDirectory;
    const std::shared_ptr<TDevice> device = FContext.Env.Services.StateSubject->Device();
    if (!device || !device->IsConnected())
        return {};
    if (Name == QLatin1String("ConfigDirectory")) {
        // Native separators: a plug-in joins it to "DeviceRootDirectory".
        const std::shared_ptr<TProductConfiguration> configuration = device->GetProductConfiguration();
        if (!configuration)
            return {};
        return configuration->IsCrossHybridProduct() ? QStringLiteral("Outdoor/") : QStringLiteral("Navigator/");
    }
    if (Name == QLatin1String("DeviceRootDirectory"))
        return device->GetInternalFlash().PathName;
    return {};
}

void TMainPlugins::StartPlugin(const TDOPlugin& DOPlugin) {
    // The lookup goes by the index the menu entry carried, not by the registry's current
    // positions.
    const auto listed = FListed.constFind(DOPlugin.PluginIndex);
    // There is no registry, the index is not listed, or its class is no longer registered: the
    // menu is rebuilt and nothing is started.
    if (!FRegistry || listed == FListed.constEnd() || !FRegistry->PluginClasses().contains(listed->ClassId)) {
        RefreshPluginList();
        return;
    }
    const QString classId = listed->ClassId;
    try {
        // Each start creates a new instance of the listed class by its id.
        const TRoutixPluginPtr plugin = FRegistry->CreatePlugin(classId);
        CallPlugin("SetHost", [&] { return plugin->SetHost(FHost.get()); });
        // Every name is sent, even when its value is empty, and the ok flag set by the plug-in is
        // not read.
        for (const char* name :
             {"HostRegistryKeyHKCU", "GpxDirectory", "HostDirectory", "ConfigDirectory", "DeviceRootDirectory"}) {
            bool ok = false;
            CallPlugin("SetProperty", [&] { return plugin->SetProperty(QLatin1String(name), StartValue(name), ok); });
        }
        // A std::exception from creation, SetHost, SetProperty or Start leads to the question
        // below; other exception types pass on to RunEntry.
        CallPlugin("Start", [&] { return plugin->Start(); });
    } catch (const std::exception& Error) {
        const bool unregister = FContext.Env.PluginServices.Dialogs->ShowYesNoQuestion(
            LanguageText("String_Error_Init_Plugin_Heading"), LanguageText("String_Error_Init_Plugin_Text"),
            {QString::fromStdString(Error.what())}, LanguageText("String_Error_Init_Plugin_Button_OK"),
            LanguageText("String_Error_Init_Plugin_Button_Cancel"));
        // Declining leaves the class registered and the menu as it is.
        if (!unregister)
            return;
        // A failure here passes on to the presenter's entry, which shows it.
        FRegistry->UnregisterPlugin(classId);
        // Only the failed entry leaves the listing and the view, and the other entries keep their
        // indexes. Starts go by class id, so positions that shift after the unregistration cannot
        // start the wrong class.
        FListed.remove(DOPlugin.PluginIndex);
        FContext.Views.FMainView->RemovePlugin(DOPlugin);
    }
}

void TMainPlugins::ShowTrainingManager() {
    // Nothing happens without a controller whose product supports the training manager.
    const TCatalogController* controller = FContext.FCatalogController.get();
    const std::shared_ptr<const TProduct> product = controller ? controller->Product() : nullptr;
    if (!product || !product->SupportsTrainingManager())
        return;
    // The list is rebuilt first so the search finds the class's current index. If the class is not
    // registered, only the menu is rebuilt.
    RefreshPluginList();
    for (auto listed = FListed.constBegin(); listed != FListed.constEnd(); ++listed) {
        if (listed->ClassId == QLatin1String(TrainingManagerId)) {
            StartPlugin(TDOPlugin{listed->Name, listed.key()});
            return;
        }
    }
}

void TMainPlugins::ShowPluginManager() {
    if (!FRegistry)
        return;
    TPluginServices& services = FContext.Env.PluginServices;
    // The dialog's failures are swallowed.
    try {
        // The menu is rebuilt only when the dialog reports a change.
        if (services.Dialogs->ShowPluginManager(FContext.Window(), *FRegistry, FHost.get(), services.IsAdministrator))
            RefreshPluginList();
    } catch (const std::exception& Error) {
        qWarning().noquote() << "Plug-in manager failed:" << Error.what();
    } catch (...) {
        qWarning().noquote() << "Plug-in manager failed";
    }
}

void TMainPlugins::RunEntry(const std::function<void()>& Entry) {
    // After the exit, entries do nothing and show nothing.
    if (FExit.Exited())
        return;
    QString message;
    try {
        Entry();
        return;
    } catch (const std::exception& Error) {
        message = QString::fromStdString(Error.what());
    } catch (...) {
        // Exceptions that are not std::exception get the text for E_UNEXPECTED.
        message = HResultText(E_UNEXPECTED);
    }
    // This is reached only when Entry raised; a successful entry returns above.
    FContext.Seams().Dialogs->ShowMessage(FContext.Window(), LanguageText("Title_Error"), message);
}
