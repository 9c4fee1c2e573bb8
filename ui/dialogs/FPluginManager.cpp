/*
 * Lists the plug-ins registered in a TPluginManager, shows the description and file name of the
 * one selected, and registers or unregisters plug-ins. The constructor builds the widgets,
 * translates them and fills the list. FillList rebuilds FInfos and the list together: each item
 * stores its index into FInfos under InfoRole, and InfoOf follows that index back to the details.
 * AddPlugin and RemovePlugins first pass the administrator check, then change the registry and
 * refill the list. Closing records whether the registry reports an update, and an event filter
 * keeps the shortened file name fitting its edit and gives over-long entries a hint.
 */
#include "ui/dialogs/FPluginManager.h"
#include "foundation/ULanguage.h"
#include "foundation/UPluginManager.h"
#include "foundation/URtfText.h"
#include "foundation/USystemRoutines.h"
#include "foundation/UWaitCursor.h"
#include "foundation/widgets/FBaseDialog.h"
#include "foundation/widgets/UModalRunner.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "ui/dialogs/FCallBackForm.h"
#include "ui/dialogs/FMessageForm.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// A frame that fills its own background with white; the heading, client and status panels all use
// it.
QFrame* whiteFrame(QWidget* Owner, const char* Name) {
    auto* frame = new QFrame(Owner);
    frame->setObjectName(QLatin1String(Name));
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, Qt::white);
    frame->setPalette(palette);
    return frame;
}

QPushButton* statusButton(QWidget* Panel, const char* Name) {
    auto* button = new QPushButton(Panel);
    button->setObjectName(QLatin1String(Name));
    button->setMinimumSize(100, 25);
    // Enter is the form's: it clicks the focused button of the three, never a default button.
    button->setAutoDefault(false);
    return button;
}

// The item data role that holds an entry's index into FInfos.
constexpr int InfoRole = Qt::UserRole + 1;

} // namespace

TFormPluginManager::TFormPluginManager(TPluginManager& Registry, TAdministratorCheck IsAdministrator, QWidget* Parent)
    : QDialog(Parent), FRegistry(Registry), FIsAdministrator(std::move(IsAdministrator)) {
    setObjectName(QStringLiteral("FormPluginManager"));
    BuildComponents();
    TranslateComponent(this);
    // Set after translation; converted from plain text so the language text is never read as
    // markup.
    ButtonUnregister->setToolTip(Qt::convertFromPlainText(LanguageText("String_Button_Hint_Unregister_Plugins")));
    // The title copies the heading's translated text, so it has to follow TranslateComponent.
    setWindowTitle(LabelHeading->text());
    FillList();
}

TFormPluginManager::~TFormPluginManager() = default;

void TFormPluginManager::BuildComponents() {
    // CustomizeWindowHint with only the title, system menu and close hints leaves the minimize and
    // maximize buttons out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    resize(620, 400);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QFrame* heading = whiteFrame(this, "PanelHeading");
    auto* headingLayout = new QHBoxLayout(heading);
    headingLayout->setContentsMargins(12, 12, 12, 12);
    LabelHeading = CreatePlainLabel(heading, "LabelHeading");
    QFont headingFont = LabelHeading->font();
    headingFont.setBold(true);
    // The heading is 1.3 times the default size: a 9 pt font becomes 11.7 pt.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
    LabelHeading->setFont(headingFont);
    headingLayout->addWidget(LabelHeading);
    layout->addWidget(heading);

    QFrame* client = whiteFrame(this, "PanelClient");
    auto* clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(12, 6, 12, 6);
    Splitter = new QSplitter(Qt::Horizontal, client);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    // Neither pane can be dragged down to zero width.
    Splitter->setChildrenCollapsible(false);

    auto* left = new QWidget(Splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 6, 0);
    LabelInstalledPlugins = CreatePlainLabel(left, "LabelInstalledPlugins");
    ListboxPlugins = new QListWidget(left);
    ListboxPlugins->setObjectName(QStringLiteral("ListboxPlugins"));
    // Extended selection lets several plug-ins be unregistered at once, while details show only
    // for exactly one.
    ListboxPlugins->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListboxPlugins->setContextMenuPolicy(Qt::NoContextMenu);
    // The filter sits on the viewport, where the tooltip events for the list's items arrive.
    ListboxPlugins->viewport()->installEventFilter(this);
    leftLayout->addWidget(LabelInstalledPlugins);
    leftLayout->addWidget(ListboxPlugins);

    auto* right = new QWidget(Splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(6, 0, 0, 0);
    LabelDescription = CreatePlainLabel(right, "LabelDescription");
    MemoDescription = new QPlainTextEdit(right);
    MemoDescription->setObjectName(QStringLiteral("MemoDescription"));
    MemoDescription->setReadOnly(true);
    MemoDescription->setContextMenuPolicy(Qt::NoContextMenu);
    LabelFilename = CreatePlainLabel(right, "LabelFilename");
    EditFilename = new QLineEdit(right);
    EditFilename->setObjectName(QStringLiteral("EditFilename"));
    EditFilename->setReadOnly(true);
    EditFilename->setContextMenuPolicy(Qt::NoContextMenu);
    // The shortened name follows the edit's width.
    EditFilename->installEventFilter(this);
    rightLayout->addWidget(LabelDescription);
    rightLayout->addWidget(MemoDescription);
    rightLayout->addWidget(LabelFilename);
    rightLayout->addWidget(EditFilename);
    // Extra width is shared 2 to 3: of 500 spare pixels the list gets 200 and the details 300.
    Splitter->setStretchFactor(0, 2);
    Splitter->setStretchFactor(1, 3);
    clientLayout->addWidget(Splitter);
    layout->addWidget(client, 1);

    QFrame* status = whiteFrame(this, "PanelStatus");
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(12, 10, 12, 10);
    statusLayout->setSpacing(12);
    statusLayout->addStretch(1);
    ButtonAdd = statusButton(status, "ButtonAdd");
    ButtonUnregister = statusButton(status, "ButtonUnregister");
    ButtonClose = statusButton(status, "ButtonClose");
    statusLayout->addWidget(ButtonAdd);
    statusLayout->addWidget(ButtonUnregister);
    statusLayout->addWidget(ButtonClose);
    layout->addWidget(status);

    acAddPlugin = new QAction(this);
    acAddPlugin->setObjectName(QStringLiteral("acAddPlugin"));
    acRemovePlugin = new QAction(this);
    acRemovePlugin->setObjectName(QStringLiteral("acRemovePlugin"));
    // Unregister starts disabled because nothing is selected yet; from here on the action's
    // enabled state drives the button through the enabledChanged connection.
    acRemovePlugin->setEnabled(false);
    connect(acAddPlugin, &QAction::triggered, this, [this] { AddPlugin(); });
    connect(acRemovePlugin, &QAction::triggered, this, [this] { RemovePlugins(); });
    connect(acRemovePlugin, &QAction::enabledChanged, ButtonUnregister, &QWidget::setEnabled);
    ButtonUnregister->setEnabled(false);
    connect(ButtonAdd, &QPushButton::clicked, acAddPlugin, &QAction::trigger);
    connect(ButtonUnregister, &QPushButton::clicked, acRemovePlugin, &QAction::trigger);
    connect(ButtonClose, &QPushButton::clicked, this, [this] { CloseClicked(); });
    connect(ListboxPlugins, &QListWidget::itemSelectionChanged, this, [this] {
        // Unregister needs one or more selected entries, while ShowDetails needs exactly one.
        acRemovePlugin->setEnabled(!ListboxPlugins->selectedItems().isEmpty());
        ShowDetails();
    });
}

const TPluginInfo* TFormPluginManager::InfoOf(const QListWidgetItem* Item) const {
    if (!Item)
        return nullptr;
    // An index outside FInfos gives nullptr instead of a read past its end.
    const int index = Item->data(InfoRole).toInt();
    return index >= 0 && size_t(index) < FInfos.size() ? FInfos[size_t(index)].get() : nullptr;
}

void TFormPluginManager::FillList() {
    // The list and FInfos are cleared together, so no item's stored index outlives its info; the
    // first ShowDetails empties the detail panes.
    ListboxPlugins->clear();
    FInfos.clear();
    ShowDetails();
    // The classes listed when the fill began: an unregistration on the way changes the registry's
    // list, never this walk.
    const QStringList classes = FRegistry.PluginClasses();
    for (const QString& id : classes)
        AddEntry(id);
    // The first entry becomes current; the ShowDetails after it shows whatever selection that
    // leaves.
    if (ListboxPlugins->count() > 0)
        ListboxPlugins->setCurrentRow(0);
    ShowDetails();
}

void TFormPluginManager::AddEntry(const QString& CLSID) {
    // A plug-in is listed only after it has been created and asked for its name and description;
    // any std::exception along the way skips the listing and leads to the unregister question.
    QString failure;
    try {
        // The wait cursor lives only for the try block, so it is gone before any question or
        // message appears.
        TWaitCursor wait;
        TRoutixPluginPtr plugin = FRegistry.CreatePlugin(CLSID);
        // The host is handed over only when one is set.
        if (FRoutixHost)
            CallPlugin("SetHost", [&] { return plugin->SetHost(FRoutixHost); });
        QString name;
        CallPlugin("GetName", [&] { return plugin->GetName(name); });
        auto info = std::make_unique<TPluginInfo>();
        info->CLSID = CLSID;
        CallPlugin("GetDescription", [&] { return plugin->GetDescription(info->Description); });
        info->Filename = TPluginManager::GetFilename(CLSID);
        // Plug-in names are outside text: a plain item, never markup.
        auto* item = new QListWidgetItem(name);
        // The index is taken before push_back, so it is the new info's position: the third entry
        // stores 2.
        item->setData(InfoRole, int(FInfos.size()));
        FInfos.push_back(std::move(info));
        ListboxPlugins->addItem(item);
        return;
    } catch (const std::exception& error) {
        failure = QString::fromStdString(error.what());
    }
    // Only the last path part is named, e.g. /opt/a/x.so gives x.so.
    const QString file = QFileInfo(TPluginManager::GetFilename(CLSID)).fileName();
    // Declining keeps the plug-in registered but leaves it out of the list.
    if (!ShowYesNoQuestion(LanguageText("String_Error_Loading_Plugin_Heading"),
                           FormatBody(LanguageText("String_Error_Loading_Plugin_Text"), {file, failure}),
                           LanguageText("String_Error_Loading_Plugin_Button_OK"),
                           LanguageText("String_Error_Loading_Plugin_Button_Cancel")))
        return;
    // A failed unregistration is only reported; FillList's walk carries on with the next class.
    try {
        FRegistry.UnregisterPlugin(CLSID);
    } catch (const std::exception&) {
        ShowMessageDialog(this, LanguageText("String_Unregister_Plugin_Failed_Heading"),
                          TDialogBody(LanguageText("String_Unregister_Plugin_Failed_Text")));
    }
}

// Everything is cleared first, so zero or several selected entries leave the description, file
// name, label and hint empty.
void TFormPluginManager::ShowDetails() {
    MemoDescription->clear();
    EditFilename->clear();
    EditFilename->setToolTip(QString());
    LabelFilename->clear();
    FFilename.clear();
    const QList<QListWidgetItem*> selected = ListboxPlugins->selectedItems();
    const TPluginInfo* info = selected.size() == 1 ? InfoOf(selected.first()) : nullptr;
    if (!info)
        return;
    MemoDescription->setPlainText(info->Description);
    // Scrolled to the top so a long description starts at its first line.
    MemoDescription->verticalScrollBar()->setValue(0);
    FFilename = info->Filename;
    ShowFilename();
    LabelFilename->setText(LanguageText("String_Plugin_Filename"));
    // The hint always carries the whole, unshortened name.
    EditFilename->setToolTip(Qt::convertFromPlainText(info->Filename));
}

void TFormPluginManager::ShowFilename() {
    // The whole name does not fit: shortened in the middle, so folder start and file name stay.
    const int room = EditFilename->contentsRect().width() - 8;
    EditFilename->setText(EditFilename->fontMetrics().elidedText(FFilename, Qt::ElideMiddle, qMax(room, 0)));
    // The cursor goes to 0 so the start of the name is in view, not its end.
    EditFilename->setCursorPosition(0);
}

bool TFormPluginManager::CheckAdministrator() {
    // Without a check function the user counts as no administrator.
    if (FIsAdministrator && FIsAdministrator())
        return true;
    // Every supported system is of the kind that separates administrators.
    const char* key = IsWindowsVistaOrLater() ? "String_No_Admin_Under_Vista_Text" : "String_No_Admin_Under_XP_Text";
    ShowMessageDialog(this, LanguageText("String_No_Admin_Heading"), TDialogBody(LanguageText(key)));
    return false;
}

void TFormPluginManager::AddPlugin() {
    if (!CheckAdministrator())
        return;
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile accepts only a file that exists; the selection is still checked for emptiness
    // before use.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("so"));
    dialog.setNameFilter(QStringLiteral("Routix Plugins (*.so)"));
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().constFirst();
    try {
        TWaitCursor wait;
        QString id;
        // The new id is not used; the refill below picks the plug-in up from the registry.
        FRegistry.RegisterPlugin(file, id);
    } catch (const std::exception&) {
        // An empty path gets the standard text; any other path gets the text naming the file.
        if (file.isEmpty())
            ShowMessageDialog(this, LanguageText("String_Register_Plugin_Failed_Heading"),
                              TDialogBody(LanguageText("String_Register_Plugin_Failed_Text_Standard")));
        else
            ShowMessageDialog(this, LanguageText("String_Register_Plugin_Failed_Heading"),
                              FormatBody(LanguageText("String_Register_Plugin_Failed_Text_Specific"), {file}));
    }
    // Refilled after a failure as well, so the list matches the registry.
    FillList();
}

void TFormPluginManager::RemovePlugins() {
    if (!CheckAdministrator())
        return;
    if (!ShowYesNoQuestion(LanguageText("String_Callback_Unregister_Plugins_Heading"),
                           TDialogBody(LanguageText("String_Callback_Unregister_Plugins_Text")),
                           LanguageText("String_Callback_Unregister_Plugins_Button_OK"),
                           LanguageText("String_Callback_Unregister_Plugins_Button_Cancel")))
        return;
    QStringList selected;
    // The ids are gathered before any unregistration, since the refill afterwards rebuilds both
    // the items and FInfos.
    for (int row = ListboxPlugins->count() - 1; row >= 0; --row)
        if (const QListWidgetItem* item = ListboxPlugins->item(row); item->isSelected())
            if (const TPluginInfo* info = InfoOf(item))
                selected << info->CLSID;
    for (const QString& id : selected) {
        try {
            FRegistry.UnregisterPlugin(id);
        } catch (const std::exception&) {
            ShowMessageDialog(this, LanguageText("String_Unregister_Plugin_Failed_Heading"),
                              TDialogBody(LanguageText("String_Unregister_Plugin_Failed_Text")));
            // The first failure stops the rest; the plug-ins before it stay unregistered.
            break;
        }
    }
    FillList();
}

void TFormPluginManager::CloseClicked() {
    // Read once when closing, so FUpdated reflects every change made while the dialog was open.
    FUpdated = FRegistry.IsUpdated();
    accept();
}

void TFormPluginManager::keyPressEvent(QKeyEvent* Event) {
    switch (Event->key()) {
    case Qt::Key_Escape:
        // Escape goes through Close, so FUpdated is recorded just as when the button is clicked.
        ButtonClose->click();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter clicks only when one of the three buttons has focus; elsewhere it does nothing and
        // is not passed on to QDialog.
        for (QPushButton* button : {ButtonClose, ButtonAdd, ButtonUnregister})
            if (focusWidget() == button)
                button->click();
        return;
    default:
        QDialog::keyPressEvent(Event);
    }
}

bool TFormPluginManager::eventFilter(QObject* Watched, QEvent* Event) {
    // Each resize of the edit shortens the name again to its new width; with no name shown nothing
    // is done.
    if (Watched == EditFilename && Event->type() == QEvent::Resize && !FFilename.isEmpty())
        ShowFilename();
    // An entry wider than the list shows its whole name as hint; a fitting one shows none.
    if (Watched == ListboxPlugins->viewport() && Event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(Event);
        const QListWidgetItem* item = ListboxPlugins->itemAt(help->pos());
        // The text's width in the list font is compared with the viewport width: a 250-pixel name
        // in a 200-pixel viewport gets the hint.
        if (item && ListboxPlugins->fontMetrics().horizontalAdvance(item->text()) > ListboxPlugins->viewport()->width())
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(item->text()), ListboxPlugins);
        else
            QToolTip::hideText();
        // Every tooltip event on the viewport ends here, so the list never shows tooltips of its
        // own.
        return true;
    }
    // All other events take the dialog's default handling.
    return QDialog::eventFilter(Watched, Event);
}
