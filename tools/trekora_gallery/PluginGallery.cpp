/*
 * Renders the plug-in manager as a sequence of planned showings while TOwnHives points the
 * registry hives at a temporary folder. On every return, its destructor restores the variable or
 * removes it. One TPluginManager is shared by all forms, so the three plug-ins registered after
 * the empty picture stay for the following ones. The last showing loads plug-ins after a class
 * record has been written for a library file that is not there. Any std::exception thrown on the
 * way ends the run with false.
 */
#include "PluginGallery.h"
#include "foundation/UPluginManager.h"
#include "foundation/widgets/UModalRunner.h"
#include "platform/URegistry.h"
#include "ui/dialogs/FPluginManager.h"

#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

namespace {

// The gallery's hives live in a folder of their own while it renders.
class TOwnHives {
public:
    // FDir is the first member, so it exists before the body points the variable at it. The old
    // value and whether it was set are captured, so a variable that was set but empty is restored
    // rather than removed.
    TOwnHives() : FOld(qgetenv("TREKORA_REGISTRY_DIR")), FHadOld(qEnvironmentVariableIsSet("TREKORA_REGISTRY_DIR")) {
        qputenv("TREKORA_REGISTRY_DIR", FDir.path().toLocal8Bit());
    }
    ~TOwnHives() {
        if (FHadOld)
            qputenv("TREKORA_REGISTRY_DIR", FOld);
        else
            qunsetenv("TREKORA_REGISTRY_DIR");
    }
    [[nodiscard]] bool Ok() const { return FDir.isValid(); }

private:
    QTemporaryDir FDir;
    QByteArray FOld;
    bool FHadOld;
};

// always and never serve as the form's rights check; never produces the refusal picture.
bool always() {
    return true;
}

bool never() {
    return false;
}

} // namespace

bool RenderPluginDialogs(const QString& Code, const TPlanShowings& Plan) {
    TOwnHives hives;
    if (!hives.Ok())
        return false;
    const auto picture = [&Code](const char* Name) { return QString::fromLatin1(Name) + "_" + Code; };
    try {
        TPluginManager registry;
        {
            TFormPluginManager form(registry, always);
            Plan({{picture("plugins_empty"), {}}});
            RunModal(form);
        }
        for (const char* library : {TREKORA_DEMO_PLUGIN, TREKORA_GALLERY_PLUGIN_ROUTES, TREKORA_GALLERY_PLUGIN_DIARY}) {
            QString id;
            // id receives the registered plug-in's identifier and is not used afterwards.
            registry.RegisterPlugin(QString::fromLocal8Bit(library), id);
        }
        {
            TFormPluginManager form(registry, always);
            Plan({{picture("plugins_one"), {}}});
            RunModal(form);
        }
        {
            TFormPluginManager form(registry, always);
            // Clears the first entry and selects the second and third, which needs at least three
            // entries in the list.
            Plan({{picture("plugins_two"), [](QDialog& d) {
                       auto* list = d.findChild<QListWidget*>(QStringLiteral("ListboxPlugins"));
                       list->item(0)->setSelected(false);
                       list->item(1)->setSelected(true);
                       list->item(2)->setSelected(true);
                   }}});
            RunModal(form);
        }
        {
            TFormPluginManager form(registry, never);
            // The showing without a name clicks Add, and the refusal it raises is the nested
            // showing saved as plugins_noadmin.
            Plan({{QString(), [](QDialog& d) { d.findChild<QPushButton*>(QStringLiteral("ButtonAdd"))->click(); }},
                  {picture("plugins_noadmin"), {}}});
            RunModal(form);
        }
        // A class whose library was deleted after its registration: the fill asks about it.
        TRegistry records(rkLocalMachine);
        const QString key = QStringLiteral("\\Software\\Classes\\CLSID\\{3E1C9A52-7B4D-4F0E-9A61-5D2B8C7E4F13}");
        // The key is opened with creation allowed; if it cannot be opened, the run returns false.
        if (!records.OpenKey(key + "\\InprocServer32", true))
            return false;
        records.WriteString(QString(), QStringLiteral("/opt/trekora/plugins/libtrailmaps.so"));
        if (!records.OpenKey(key + "\\Implemented Categories\\" + QLatin1String(CATID_RoutixPlugins), true))
            return false;
        registry.LoadPlugins();
        // Two showings are planned: the question about the missing library takes the picture, and
        // the form itself follows without one.
        Plan({{picture("plugins_loading"), {}}, {QString(), {}}});
        TFormPluginManager form(registry, always);
        RunModal(form);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "plug-in gallery: %s\n", error.what());
        return false;
    }
    return true;
}
