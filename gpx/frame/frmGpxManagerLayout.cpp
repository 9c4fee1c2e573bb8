// The GPX manager frame's components and their places.
#include "foundation/ULanguage.h"
#include "foundation/USystemRoutines.h"
#include "gpx/frame/UGpxTreeDelegate.h"
#include "gpx/frame/frmGpxManager.h"
#include "platform/WinColor.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Packed colour values, each passed through rgb(): the accent is used for the selected tab, the
// pane border and the no-internet label, and the caption colour for the button strip label, the
// header sections and the busy bar's chunk.
constexpr uint32_t AccentColour = 0x171BC7;
constexpr uint32_t CaptionColour = 0x8AE4FF;

// Gives the name string that WinColor makes of the packed value; the stylesheets below put it in
// place of %1.
QString rgb(uint32_t BBGGRR) {
    return WinColor(BBGGRR).name();
}

// Creates a named label with no text; the label's caption or value is not set here.
QLabel* newLabel(QWidget* Parent, const char* Name) {
    auto* label = new QLabel(Parent);
    label->setObjectName(QLatin1String(Name));
    // Names and descriptions come from GPX files: never rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A bare named widget, used below as a container for a layout or as a tab page.
QWidget* newPanel(QWidget* Parent, const char* Name) {
    auto* panel = new QWidget(Parent);
    panel->setObjectName(QLatin1String(Name));
    return panel;
}

// Tells a click on a splitter handle (pressed and released on the spot) from a drag.
class THandleClick : public QObject {
public:
    THandleClick(QObject* Parent, std::function<void()> OnClick) : QObject(Parent), FOnClick(std::move(OnClick)) {}

protected:
    // Remembers where the press happened. On release, a Manhattan distance under 3 pixels counts
    // as a click: a press at (10,5) and a release at (11,6) give 2, which is a click, while a
    // release at (12,6) gives 3 and counts as a drag. The event is always passed on, so the handle
    // still drags as usual.
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::MouseButtonPress)
            FPressed = static_cast<QMouseEvent*>(Event)->position().toPoint();
        else if (Event->type() == QEvent::MouseButtonRelease &&
                 (static_cast<QMouseEvent*>(Event)->position().toPoint() - FPressed).manhattanLength() < 3)
            FOnClick();
        return QObject::eventFilter(Watched, Event);
    }

private:
    // Runs on each click.
    std::function<void()> FOnClick;
    // Position of the last press, in the handle's own coordinates.
    QPoint FPressed;
};

} // namespace

// Builds the whole widget tree. The actions must exist first, because the buttons and menu items
// below connect to them, and a connection to a null action would not be made.
void TFrameGpxManager::CreateComponents() {
    CreateActions();
    auto* frameLayout = new QVBoxLayout(this);
    // No margins or spacing, so the button strip and the splitter fill the frame from edge to
    // edge.
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);

    PanelButtons = newPanel(this, "PanelButtons");
    auto* buttonsLayout = new QHBoxLayout(PanelButtons);
    buttonsLayout->setContentsMargins(0, 0, 8, 0);
    LabelButtons = newLabel(PanelButtons, "LabelButtons");
    LabelButtons->setAutoFillBackground(true);
    LabelButtons->setStyleSheet(
        QStringLiteral("QLabel { background: %1; font-weight: bold; padding: 4px 8px; }").arg(rgb(CaptionColour)));
    // Stretch 1 gives the caption label all spare width, which pushes the buttons to the right
    // end; the right margin of 8 keeps the last button off the edge.
    buttonsLayout->addWidget(LabelButtons, 1);
    // A button only triggers its action, as the context menu items do, so both reach the same
    // Execute slot.
    const auto button = [this, buttonsLayout](const char* Name, QAction* Action) {
        auto* b = new QPushButton(PanelButtons);
        b->setObjectName(QLatin1String(Name));
        connect(b, &QPushButton::clicked, Action, &QAction::trigger);
        buttonsLayout->addWidget(b);
        return b;
    };
    ButtonImport = button("ButtonImport", acImport);
    ButtonBackup = button("ButtonBackup", acBackupFromDevice);
    ButtonEdit = button("ButtonEdit", acEdit);
    frameLayout->addWidget(PanelButtons);

    // Vertical: the file list sits above, with the details and charts below it.
    SplitterTop = new QSplitter(Qt::Vertical, this);
    SplitterTop->setObjectName(QStringLiteral("SplitterTop"));
    SplitterTop->setChildrenCollapsible(true);
    frameLayout->addWidget(SplitterTop, 1);

    // Created as a child of the splitter, which takes it as its first pane (index 0).
    PanelGpxFiles = newPanel(SplitterTop, "PanelGpxFiles");
    auto* filesLayout = new QVBoxLayout(PanelGpxFiles);
    filesLayout->setContentsMargins(0, 0, 0, 0);
    VTGpxFiles = new QTreeView(PanelGpxFiles);
    VTGpxFiles->setObjectName(QStringLiteral("VTGpxFiles"));
    // FModel must already exist when this runs; the delegate, owned by the view, draws every row.
    VTGpxFiles->setModel(FModel);
    FDelegate = new TGpxRowDelegate(VTGpxFiles);
    VTGpxFiles->setItemDelegate(FDelegate);
    VTGpxFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    VTGpxFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    VTGpxFiles->setUniformRowHeights(false);
    VTGpxFiles->setAllColumnsShowFocus(true);
    // The view emits customContextMenuRequested instead of showing a default menu.
    VTGpxFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    VTGpxFiles->setIconSize(QSize(18, 18));
    QHeaderView* header = VTGpxFiles->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Column -1 means that no column shows as sorted at first.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    // The last section is not stretched because column 0 is the one that stretches.
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(40);
    header->setStyleSheet(QStringLiteral("QHeaderView::section { background: %1; color: black; font-family: Arial; "
                                         "font-weight: bold; padding: 3px; border: 0px; border-right: 1px solid "
                                         "#d0c080; }")
                              .arg(rgb(CaptionColour)));
    filesLayout->addWidget(VTGpxFiles);
    // The name takes what the other columns leave.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    // Index 0 is unused because column 0 stretches. Column 1 starts at 110 px, column 2 at 90 and
    // column 3 at 105, and the user may resize each of them.
    const int widths[] = {0, 110, 90, 105};
    for (int column = 1; column < TGpxFileTreeModel::ColumnCount; ++column) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        header->resizeSection(column, widths[column]);
    }

    // A child of the files panel but in no layout, so it floats over the tree; CenterProgressPanel
    // places it, and the resize below gives it its 300 by 64 size.
    PanelProgress = newPanel(PanelGpxFiles, "PanelProgress");
    PanelProgress->setAutoFillBackground(true);
    auto* progressLayout = new QVBoxLayout(PanelProgress);
    LabelProgress = newLabel(PanelProgress, "LabelProgress");
    LabelProgress->setAlignment(Qt::AlignCenter);
    MarqueeStatus = new QProgressBar(PanelProgress);
    MarqueeStatus->setObjectName(QStringLiteral("MarqueeStatus"));
    // A range of 0 to 0 makes Qt show a moving busy indicator instead of a percentage.
    MarqueeStatus->setRange(0, 0);
    MarqueeStatus->setTextVisible(false);
    MarqueeStatus->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: %1; }").arg(rgb(CaptionColour)));
    progressLayout->addWidget(LabelProgress);
    progressLayout->addWidget(MarqueeStatus);
    PanelProgress->resize(300, 64);
    PanelProgress->hide();

    // Created after PanelGpxFiles in the same splitter, so it becomes pane 1 of SplitterTop; its
    // own panes are the details (0) and the charts (1).
    SplitterBottom = new QSplitter(Qt::Horizontal, SplitterTop);
    SplitterBottom->setObjectName(QStringLiteral("SplitterBottom"));
    SplitterBottom->setChildrenCollapsible(true);
    PanelDetails = newPanel(SplitterBottom, "PanelDetails");
    CreateDetails(PanelDetails);

    auto* chartArea = newPanel(SplitterBottom, "PanelCharts");
    auto* chartLayout = new QVBoxLayout(chartArea);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    PageControlProfiles = new QTabWidget(chartArea);
    PageControlProfiles->setObjectName(QStringLiteral("PageControlProfiles"));
    PageControlProfiles->setStyleSheet(
        QStringLiteral("QTabBar::tab:selected { color: white; background: %1; } QTabWidget::pane { border: 1px solid "
                       "%1; }")
            .arg(rgb(AccentColour)));
    // Both tab pages start empty and have no titles.
    PanelElevationProfile = newPanel(PageControlProfiles, "PanelElevationProfile");
    PanelVelocityProfile = newPanel(PageControlProfiles, "PanelVelocityProfile");
    PageControlProfiles->addTab(PanelElevationProfile, QString());
    PageControlProfiles->addTab(PanelVelocityProfile, QString());
    chartLayout->addWidget(PageControlProfiles);
    // A child of the chart area but outside its layout, and hidden, as its label is.
    PanelMap = newPanel(chartArea, "PanelMap");
    LabelNoInternet = newLabel(PanelMap, "LabelNoInternet");
    LabelNoInternet->setStyleSheet(QStringLiteral("color: %1;").arg(rgb(AccentColour)));
    LabelNoInternet->hide();
    PanelMap->hide();

    // Spare height is split 3 to 2 between the file list and the lower half, and spare width 1 to
    // 2 between the details and the charts.
    SplitterTop->setStretchFactor(0, 3);
    SplitterTop->setStretchFactor(1, 2);
    SplitterBottom->setStretchFactor(0, 1);
    SplitterBottom->setStretchFactor(1, 2);
    // A click on a handle folds its second panel away or brings it back.
    const auto onClick = [](QSplitter* Splitter, std::function<void()> Click) {
        QSplitterHandle* handle = Splitter->handle(1);
        handle->installEventFilter(new THandleClick(handle, std::move(Click)));
    };
    // Both clicks work on pane 1, which is the lower half of SplitterTop and the charts of
    // SplitterBottom; the two keys are the tooltips for the folded and the open state.
    onClick(SplitterTop, [this] {
        SplitterHandleClicked(SplitterTop, 1, "String_Show_GPX_Sidebar_Top_Hint", "String_Hide_GPX_Sidebar_Top_Hint");
    });
    onClick(SplitterBottom, [this] {
        SplitterHandleClicked(SplitterBottom, 1, "String_Show_GPX_Sidebar_Bottom_Hint",
                              "String_Hide_GPX_Sidebar_Bottom_Hint");
    });

    PopupMenuTreeView = new QMenu(this);
    PopupMenuTreeView->setObjectName(QStringLiteral("PopupMenuTreeView"));
    // A menu entry only triggers its action, so the menu and the buttons run the same slot.
    const auto item = [](QMenu* Menu, const char* Name, QAction* Action) {
        QAction* menuItem = Menu->addAction(QString());
        menuItem->setObjectName(QLatin1String(Name));
        connect(menuItem, &QAction::triggered, Action, &QAction::trigger);
        return menuItem;
    };
    miImport = item(PopupMenuTreeView, "miImport", acImport);
    miBackupFromDevice = item(PopupMenuTreeView, "miBackupFromDevice", acBackupFromDevice);
    miEdit = item(PopupMenuTreeView, "miEdit", acEdit);
    // A submenu holding the two move entries.
    miMove = PopupMenuTreeView->addMenu(QString());
    miMove->setObjectName(QStringLiteral("miMove"));
    miMoveToFlash = item(miMove, "miMoveToFlash", acMoveToFlash);
    miMoveToSDCard = item(miMove, "miMoveToSDCard", acMoveToSDCard);
    PopupMenuTreeView->addSeparator();
    miShowFolder = item(PopupMenuTreeView, "miShowFolder", acShowFolder);
}

void TFrameGpxManager::CreateActions() {
    // (this->*Execute)() calls the member function passed in, so one lambda wires each action to
    // its slot; the frame is the parent of each action and lists it through addAction.
    const auto action = [this](const char* Name, void (TFrameGpxManager::*Execute)()) {
        auto* a = new QAction(this);
        a->setObjectName(QLatin1String(Name));
        connect(a, &QAction::triggered, this, [this, Execute] { (this->*Execute)(); });
        addAction(a);
        return a;
    };
    acImport = action("acImport", &TFrameGpxManager::acImportExecute);
    acBackupFromDevice = action("acBackupFromDevice", &TFrameGpxManager::acBackupFromDeviceExecute);
    acEdit = action("acEdit", &TFrameGpxManager::acEditExecute);
    acShowFolder = action("acShowFolder", &TFrameGpxManager::acShowFolderExecute);
    acMoveToFlash = action("acMoveToFlash", &TFrameGpxManager::acMoveToFlashExecute);
    acMoveToSDCard = action("acMoveToSDCard", &TFrameGpxManager::acMoveToSDCardExecute);
}

void TFrameGpxManager::CreateDetails(QWidget* Parent) {
    auto* layout = new QVBoxLayout(Parent);
    layout->setContentsMargins(8, 6, 8, 6);
    LabelTrackDetails = newLabel(Parent, "LabelTrackDetails");
    LabelTrackDetails->setStyleSheet(QStringLiteral("font-weight: bold;"));
    layout->addWidget(LabelTrackDetails);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(10);
    // Appends a caption and a value label as a new grid row after the rows already used, and hands
    // both back through the reference parameters.
    const auto pair = [Parent, grid](const char* Caption, const char* Value, QLabel*& CaptionLabel,
                                     QLabel*& ValueLabel) {
        const int row = grid->rowCount();
        CaptionLabel = newLabel(Parent, Caption);
        ValueLabel = newLabel(Parent, Value);
        grid->addWidget(CaptionLabel, row, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(ValueLabel, row, 1, Qt::AlignLeft | Qt::AlignTop);
    };
    pair("LabelLength", "LabelLengthValue", LabelLength, LabelLengthValue);
    pair("LabelDuration", "LabelDurationBicycle", LabelDuration, LabelDurationBicycle);
    // Goes alone in column 1 of the next row, directly under the bicycle value, with no caption
    // beside it.
    LabelDurationPedestrian = newLabel(Parent, "LabelDurationPedestrian");
    grid->addWidget(LabelDurationPedestrian, grid->rowCount(), 1, Qt::AlignLeft | Qt::AlignTop);
    pair("LabelTimeNeeded", "LabelTimeNeededValue", LabelTimeNeeded, LabelTimeNeededValue);
    pair("LabelAscent", "LabelAscentValue", LabelAscent, LabelAscentValue);
    pair("LabelDescent", "LabelDescentValue", LabelDescent, LabelDescentValue);
    // The value column takes the spare width.
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    MemoDescription = new QPlainTextEdit(Parent);
    MemoDescription->setObjectName(QStringLiteral("MemoDescription"));
    // Read-only without a caret or a context menu: the description is shown, not edited here.
    MemoDescription->setReadOnly(true);
    MemoDescription->setTextInteractionFlags(Qt::NoTextInteraction);
    MemoDescription->setContextMenuPolicy(Qt::NoContextMenu);
    MemoDescription->setFocusPolicy(Qt::NoFocus);
    // Stretch 1 gives the description all the remaining height.
    layout->addWidget(MemoDescription, 1);
}

// Does nothing until both panels exist. With an 800 by 500 files panel and the 300 by 64 progress
// panel, the position is (250, 218). A files panel smaller than the progress panel gives negative
// coordinates.
void TFrameGpxManager::CenterProgressPanel() {
    if (!PanelProgress || !PanelGpxFiles)
        return;
    const QSize size = PanelProgress->size();
    PanelProgress->move((PanelGpxFiles->width() - size.width()) / 2, (PanelGpxFiles->height() - size.height()) / 2);
}

// Panel must be at least 1, because its space is given to, or taken from, pane Panel - 1.
void TFrameGpxManager::SplitterHandleClicked(QSplitter* Splitter, int Panel, const char* ShowHint,
                                             const char* HideHint) {
    QList<int> sizes = Splitter->sizes();
    // A pane with a size above 0 is open, so this click folds it.
    const bool closing = sizes.value(Panel) > 0;
    const QString key = QLatin1String(closing ? ShowHint : HideHint);
    if (closing) {
        // The sizes from before the fold are kept as a dynamic property of the splitter, so each
        // splitter restores its own sizes.
        Splitter->setProperty("RestoreSizes", QVariant::fromValue(sizes));
        // The folded pane's size goes to the pane before it, so the total stays the same: sizes of
        // 400 and 200 become 600 and 0.
        sizes[Panel - 1] += sizes[Panel];
        sizes[Panel] = 0;
    } else {
        const QList<int> saved = Splitter->property("RestoreSizes").value<QList<int>>();
        // Saved sizes are used only if they have the same pane count and the pane was open in
        // them. Otherwise the pair's total is split with a third for the pane: a total of 600
        // gives 200 to the pane and 400 to the one before.
        if (saved.size() == sizes.size() && saved.value(Panel) > 0)
            sizes = saved;
        else {
            const int total = sizes[Panel - 1] + sizes[Panel];
            sizes[Panel] = total / 3;
            sizes[Panel - 1] = total - sizes[Panel];
        }
    }
    Splitter->setSizes(sizes);
    // The tooltip tells what the next click will do: after a fold it shows the show hint.
    Splitter->handle(Panel)->setToolTip(LanguageText(key));
}
