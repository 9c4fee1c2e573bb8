#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class IRoutixHost;
class QWidget;
class TPluginManager;

// The dialogs of the plug-in commands.
class IPluginDialogs {
public:
    virtual ~IPluginDialogs() = default;
    // True for Yes. Format is filled with Args as outside text (never read as markup).
    virtual bool ShowYesNoQuestion(const QString& Heading, const QString& Format, const QStringList& Args,
                                   const QString& YesCaption, const QString& NoCaption) = 0;
    // Shows the plug-in manager dialog modally over Owner, handing Host to the listed plug-ins;
    // answers the dialog's IsUpdated.
    virtual bool ShowPluginManager(QWidget* Owner, TPluginManager& Registry, IRoutixHost* Host,
                                   std::function<bool()> IsAdministrator) = 0;
};

// What the main presenter's plug-in commands are put together with.
struct TPluginServices {
    // The plug-in registry; none: no plug-ins are listed. The program hands in
    // TPluginManager::Instance(), which the presenter frees (FreeInstance) when it goes.
    TPluginManager* Registry = nullptr;
    // Whether this process may change registrations (empty: UserIsAdministrator).
    std::function<bool()> IsAdministrator;
    // Empty: the program's dialogs.
    std::shared_ptr<IPluginDialogs> Dialogs;
    // The program's folder with a trailing "/" as plug-ins get it (empty: the executable's).
    QString HostDirectory;
};
