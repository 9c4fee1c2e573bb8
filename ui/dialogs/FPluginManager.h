#pragma once
#include "foundation/MRXPlugin_TLB.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class TPluginManager;

// One entry of the plug-in list.
class TPluginInfo {
public:
    QString CLSID;
    QString Filename;
    QString Description;
};

// Whether the user may change the plug-in registrations (UserIsAdministrator in the program).
using TAdministratorCheck = std::function<bool()>;

// Lists the registered plug-ins with their descriptions and files, and lets an administrator
// register a plug-in library or unregister selected plug-ins. Shown modally (RunModal). A plug-in
// that cannot be loaded while the list is filled is offered for removal.
class TFormPluginManager : public QDialog {
    Q_OBJECT
public:
    // Fills the list at once (with the host set by then: none).
    TFormPluginManager(TPluginManager& Registry, TAdministratorCheck IsAdministrator, QWidget* Parent = nullptr);
    ~TFormPluginManager() override;

    // False unless the dialog was ended with Close (or Escape) after a registration change of the
    // registry's life; the close box leaves it false.
    [[nodiscard]] bool IsUpdated() const { return FUpdated; }
    // Handed to each plug-in when the list is filled; the caller keeps it alive.
    [[nodiscard]] IRoutixHost* RoutixHost() const { return FRoutixHost; }
    void SetRoutixHost(IRoutixHost* Host) { FRoutixHost = Host; }
    // The entry of a list item (null for none).
    [[nodiscard]] const TPluginInfo* InfoOf(const QListWidgetItem* Item) const;

    QLabel* LabelHeading = nullptr;
    QLabel* LabelInstalledPlugins = nullptr;
    QListWidget* ListboxPlugins = nullptr;
    QLabel* LabelDescription = nullptr;
    QPlainTextEdit* MemoDescription = nullptr;
    QLabel* LabelFilename = nullptr;
    QLineEdit* EditFilename = nullptr;
    QSplitter* Splitter = nullptr;
    QPushButton* ButtonAdd = nullptr;
    QPushButton* ButtonUnregister = nullptr;
    QPushButton* ButtonClose = nullptr;
    QAction* acAddPlugin = nullptr;
    QAction* acRemovePlugin = nullptr;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildComponents();
    void FillList();
    // Creates and names one listed class; a failure offers to unregister it.
    void AddEntry(const QString& CLSID);
    void ShowDetails();
    void ShowFilename();
    void AddPlugin();
    void RemovePlugins();
    void CloseClicked();
    // The refusal for users who may not change registrations; true when the user may.
    bool CheckAdministrator();

    TPluginManager& FRegistry;
    TAdministratorCheck FIsAdministrator;
    IRoutixHost* FRoutixHost = nullptr;
    bool FUpdated = false;
    std::vector<std::unique_ptr<TPluginInfo>> FInfos;
    QString FFilename;
};
