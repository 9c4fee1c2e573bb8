// The main window: creation, skin, layout, painting and closing.
#include "ui/window/FMainView.h"

#include "foundation/ULanguage.h"
#include "foundation/USystemRoutines.h"
#include "foundation/widgets/UModalRunner.h"
#include "foundation/widgets/UPictureBox.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "foundation/widgets/UWidgetRoutines.h"
#include "platform/UPowerEvents.h"
#include "ui/faces/UPresenterInterfaces.h"
#include "ui/navbar/UCustomNavBar.h"
#include "ui/navbar/UNavBar.h"
#include "ui/navbar/frmMenuSidebar.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <exception>

namespace {
// Category for the warnings from Guarded and the notes from SessionEnding.
Q_LOGGING_CATEGORY(lcMainWindow, "trekora.mainwindow")

constexpr int MinimumWidth = 1024;
constexpr int MinimumHeight = 800;
// The side bar's x in PanelForm; LayoutForm gives it the full height and leaves its width alone.
constexpr int SidebarLeft = 15;
constexpr int SidebarGap = 10;
// The client area's edge gap on a side whose bar is hidden, and the gap right of the search box.
constexpr int SideMargin = 15;
constexpr int PanelRightWidth = 217;
// Used as the banner's height only while ImageBannerTop has no picture.
constexpr int BannerHeight = 64;
constexpr int ClientTopGap = 6;
constexpr int PanelTopHeight = 30;
// Room for the 24-pixel text strip and the 25-pixel buttons; the buttons sit at 24 + (75 − 24 −
// 25) / 2 = 37.
constexpr int PanelActionsHeight = 75;
constexpr int ActionsTextHeight = 24;
constexpr QSize ActionButtonSize(120, 25);
constexpr QSize BackgroundSize(1920, 1080);
// Centred vertically in the banner: with the 64-pixel fallback banner, y is (64 − 22) / 2 = 21.
constexpr QSize SearchSize(180, 22);

// Lets a folder be joined to a file name with a plain +: "/opt/x" becomes "/opt/x/", "/opt/x/"
// stays as it is, and an empty folder stays empty.
QString WithSlash(const QString& Folder) {
    return Folder.isEmpty() || Folder.endsWith('/') ? Folder : Folder + '/';
}

// Runs one step of a Qt handler; what it throws is logged and goes no further.
template <typename TStep> void Guarded(const char* What, TStep&& Step) {
    // Step runs exactly once; a std::exception is logged with its what() text, anything else with
    // the step's name only, and the caller carries on either way.
    try {
        Step();
    } catch (const std::exception& e) {
        qCWarning(lcMainWindow) << What << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcMainWindow) << What << "failed";
    }
}

// The search box: a click or entering it selects all its text once the press itself is done (a
// press clears an earlier selection); left blank, it shows its caption again. No Q_OBJECT: for the
// translation it is the line edit it is.
class TSearchEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // The base press moves the cursor and so drops any selection; selecting afterwards makes the
    // whole text stay selected.
    void mousePressEvent(QMouseEvent* Event) override {
        QLineEdit::mousePressEvent(Event);
        selectAll();
    }
    void focusInEvent(QFocusEvent* Event) override {
        QLineEdit::focusInEvent(Event);
        selectAll();
    }
    void focusOutEvent(QFocusEvent* Event) override {
        QLineEdit::focusOutEvent(Event);
        deselect();
        // Text of only blanks counts as empty, so the caption comes back.
        if (text().trimmed().isEmpty())
            setText(LanguageText("FormMain_cxTextEditSearch"));
    }
};

QWidget* NewPanel(QWidget* Parent, const char* Name) {
    auto* panel = new QWidget(Parent);
    // The object name lets the skin's style sheet find the widget with a #Name selector.
    panel->setObjectName(QLatin1String(Name));
    return panel;
}

QLabel* NewLabel(QWidget* Parent, const char* Name) {
    auto* label = new QLabel(Parent);
    label->setObjectName(QLatin1String(Name));
    // Label text is shown as given, never read as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}
} // namespace

TFormMain::TFormMain(TFormMainOptions Options)
    : FOptions(std::move(Options)), FImageListLocation(QString(), QString()), FImageListGlyphs(QString(), QString()),
      FImageListAlertMessage(QString(), QString()) {
    // Factories left empty in the options get the standard grid and action builders and a quit
    // that ends the application's loop.
    if (!FOptions.MakeGrids)
        FOptions.MakeGrids = CreateMainWindowGrids;
    if (!FOptions.MakeActions)
        FOptions.MakeActions = CreateMainWindowActions;
    if (!FOptions.EndEventLoop)
        FOptions.EndEventLoop = [] { QCoreApplication::quit(); };
    // An empty folder option falls back to the program's own folder (or the graphics directory)
    // and always ends in '/' before anything is joined onto it.
    FOptions.ProgramFolder =
        WithSlash(FOptions.ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : FOptions.ProgramFolder);
    FOptions.GraphicsFolder =
        WithSlash(FOptions.GraphicsFolder.isEmpty() ? GetGraphicsDirectory() : FOptions.GraphicsFolder);
    // The image lists were built empty in the initializer list; they can be filled only now that
    // the graphics folder is settled.
    FImageListLocation = TImageList(FOptions.GraphicsFolder, QStringLiteral("location_%1.png"));
    FImageListGlyphs = TImageList(FOptions.GraphicsFolder, QStringLiteral("glyph_%1.png"));
    FImageListAlertMessage = TImageList(FOptions.GraphicsFolder, QStringLiteral("alert_%1.png"));
    // A given power source is moved out of the options; otherwise a default source reads login1's
    // sleep notices.
    FPowerEvents = FOptions.PowerEvents ? std::move(FOptions.PowerEvents)
                                        : std::make_unique<TPowerEvents>(MakeLogin1SleepNotices());
    // The window is registered as the dialogs' owner before any of its parts exist.
    SetMainWindowForDialogs(this);
    CreateComponents();
    CreateActions();
    FormCreate();
    // Started last, so suspend and resume callbacks reach a window that is fully built; they still
    // check FPresenter, which may not be set yet.
    FPowerEvents->Start([this] { PowerSuspend(); }, [this] { PowerResume(); });
}

TFormMain::~TFormMain() {
    // The collaborators go before the components they were handed.
    FPowerEvents.reset();
    // Power events go first, so no callback arrives while the window is being torn down; actions
    // then grids reverse their creation order.
    FActions.reset();
    FGrids.reset();
}

// Only creates the widgets and their parent chain (PanelForm → PanelClient → PanelClientArea →
// PanelActions); every position and size is set later by LayoutForm.
void TFormMain::CreateComponents() {
    setObjectName(QStringLiteral("FormMain"));
    setMinimumSize(MinimumWidth, MinimumHeight);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // Together with the white palette, this gives the window a white ground wherever nothing else
    // is painted.
    setAutoFillBackground(true);
    SetMainFont(this);

    auto* menu = new QMenuBar(this);
    menu->setObjectName(QStringLiteral("dxBarMainMenu"));
    setMenuBar(menu);

    // The central widget names the skin's scope: its rules never reach the window's dialogs.
    PanelForm = NewPanel(this, "PanelForm");
    // PanelForm becomes the parent of everything LayoutForm places, so its size is the frame the
    // layout works in.
    setCentralWidget(PanelForm);

    // Starts at 1920×1080; LayoutForm scales it up for larger windows and paintEvent draws its
    // picture at that size.
    ImageBackground = new TPictureBox(PanelForm);
    ImageBackground->setObjectName(QStringLiteral("ImageBackground"));
    ImageBackground->SetStretch(true);
    ImageBackground->resize(BackgroundSize);
    // The form paints it beneath everything (paintEvent).
    ImageBackground->hide();

    ImageBannerTop = new TPictureBox(PanelForm);
    ImageBannerTop->setObjectName(QStringLiteral("ImageBannerTop"));
    ImageBannerTop->LoadGraphic(QStringLiteral("banner_top.png"));

    cxImageSearchBackground = new TPictureBox(PanelForm);
    cxImageSearchBackground->setObjectName(QStringLiteral("cxImageSearchBackground"));
    cxImageSearchBackground->LoadGraphic(QStringLiteral("search_background.png"));
    cxImageSearchBackground->SetStretch(true);
    // The search background and box stay hidden, though LayoutForm still gives them their places.
    cxImageSearchBackground->hide();
    cxTextEditSearch = new TSearchEdit(PanelForm);
    cxTextEditSearch->setObjectName(QStringLiteral("cxTextEditSearch"));
    cxTextEditSearch->setFrame(false);
    cxTextEditSearch->hide();

    PanelRight = NewPanel(PanelForm, "PanelRight");
    PanelClient = NewPanel(PanelForm, "PanelClient");
    PanelTop = NewPanel(PanelClient, "PanelTop");
    cxLabelGridCaption = NewLabel(PanelTop, "cxLabelGridCaption");
    QFont caption = MainWindowFont();
    caption.setPixelSize(16);
    caption.setBold(true);
    SetMainFont(cxLabelGridCaption, caption);
    ImageLineTop = new TPictureBox(PanelTop);
    ImageLineTop->setObjectName(QStringLiteral("ImageLineTop"));
    ImageLineTop->LoadGraphic(QStringLiteral("dialog_line.png"));
    ImageLineTop->SetStretch(true);

    PanelClientArea = NewPanel(PanelClient, "PanelClientArea");
    PanelActions = NewPanel(PanelClientArea, "PanelActions");
    PanelActionsText = NewPanel(PanelActions, "PanelActionsText");
    cxLabelActions = NewLabel(PanelActionsText, "cxLabelActions");
    QFont actionsCaption = MainWindowFont();
    actionsCaption.setBold(true);
    SetMainFont(cxLabelActions, actionsCaption);
    // LayoutForm reads this line's own height to split the 24-pixel text strip between the caption
    // and the line.
    ImageLine = CreateImageLine(PanelActionsText);
    const auto button = [this](const char* Name) {
        auto* created = new QPushButton(PanelActions);
        created->setObjectName(QLatin1String(Name));
        created->resize(ActionButtonSize);
        return created;
    };
    cxButtonInstall = button("cxButtonInstall");
    cxButtonDelete = button("cxButtonDelete");
    cxButtonMove = button("cxButtonMove");
    // The buttons' tab order is their order in the row.
    setTabOrder(cxButtonInstall, cxButtonDelete);
    // Buttons are only created and sized here; their y comes from LayoutForm, their x from
    // CenterActionButtons.
    setTabOrder(cxButtonDelete, cxButtonMove);

    cxSplitterLeft = NewPanel(PanelForm, "cxSplitterLeft");
    // Both splitters stay hidden; SplitterOpened keeps their "open" property and hint text in step
    // with the side areas.
    cxSplitterLeft->hide();
    cxSplitterRight = NewPanel(PanelForm, "cxSplitterRight");
    cxSplitterRight->hide();

    // The background goes to the bottom of PanelForm's children.
    ImageBackground->lower();
}

void TFormMain::CreateActions() {
    const auto action = [this](const char* Name) {
        auto* created = new QAction(this);
        created->setObjectName(QLatin1String(Name));
        // Adding each action to the window makes its shortcut work while the window is active,
        // even with no menu entry holding it.
        addAction(created);
        return created;
    };
    acQuit = action("acQuit");
    // close() passes through closeEvent, so quitting asks the presenter like any other close.
    connect(acQuit, &QAction::triggered, this, [this] { close(); });
    acShowAllSidebars = action("acShowAllSidebars");
    connect(acShowAllSidebars, &QAction::triggered, this, [this] { SetSideAreas(true, true); });
    acShowLeftSidebar = action("acShowLeftSidebar");
    connect(acShowLeftSidebar, &QAction::triggered, this, [this] { SetSideAreas(true, false); });
    acHideAllSidebars = action("acHideAllSidebars");
    connect(acHideAllSidebars, &QAction::triggered, this, [this] { SetSideAreas(false, false); });
}

// The same bundle goes to both factories. The image lists are pointers to the window's own
// members, and Presenter is a callback, so a factory always sees the presenter set by the latest
// SetPresenter, even one made after FormCreate.
TMainWindowParts TFormMain::Parts() {
    TMainWindowParts parts;
    parts.Form = this;
    parts.Sidebar = FSidebarMenuFrame;
    parts.PanelClientArea = PanelClientArea;
    parts.PanelActions = PanelActions;
    parts.cxLabelGridCaption = cxLabelGridCaption;
    parts.cxButtonInstall = cxButtonInstall;
    parts.cxButtonDelete = cxButtonDelete;
    parts.cxButtonMove = cxButtonMove;
    parts.cxImageListLocation = &FImageListLocation;
    parts.cxImageListGlyphs = &FImageListGlyphs;
    parts.cxImageListAlertMessage = &FImageListAlertMessage;
    parts.LocalizerText = [this](const QString& Id, const QString& English) { return LocalizerText(Id, English); };
    parts.Presenter = [this] { return FPresenter; };
    return parts;
}

void TFormMain::FormCreate() {
    // 1. The side bar, with the window as its way to the actions.
    FSidebarMenuFrame = new TFrameMenuSidebar(PanelForm);
    // The window itself is the IExecuteAction that every menu click of the side bar is sent to.
    FSidebarMenuFrame->InitFrame(this);
    FSidebarMenuFrame->show();
    // 2, 3.
    ApplySkin();
    // The language is read once, from TLanguage's current setting when the window is built.
    LoadLocalizer();
    // 4. The catalogue grids inside the client area.
    FGrids = FOptions.MakeGrids(Parts());
    // 5. Actions, menus and the action buttons' commands.
    FActions = FOptions.MakeActions(Parts());
    // Both factories have been called; either may have returned nothing, which is why later uses
    // of FGrids and FActions check them.
    AllowTrainingManager(false);
    // All three action buttons start disabled.
    for (QPushButton* button : {cxButtonInstall, cxButtonDelete, cxButtonMove})
        button->setEnabled(false);
    CenterActionButtons();
    // 6. The menu's background; a missing picture leaves the menu's own.
    QPixmap menuBackground;
    if (menuBackground.load(FOptions.GraphicsFolder + QStringLiteral("main_menu_background.bmp")))
        FSidebarMenuFrame->dxNavBarMenu->SetBackgroundImage(menuBackground);
    // 7, 8.
    acShowAllSidebars->trigger();
    // Runs after all side areas are shown (the trigger above runs SetSideAreas(true, true) and so
    // LayoutForm), so the device group already has its width.
    LayoutDeviceGroup();
    // 9.
    if (FActions)
        FActions->CreateJobList();
    // 10. Maximized on the primary screen; centred there at its normal size.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The normal size is the screen's work area capped at 1280×1024 but never below the
        // window's minimum: a 1920×1040 area gives 1280×1024, while a 1366×700 area gives
        // 1280×800. Setting it before maximizing gives the window that centred size to return to.
        const QRect available = screen->availableGeometry();
        const QSize size(std::max(MinimumWidth, std::min(available.width(), 1280)),
                         std::max(MinimumHeight, std::min(available.height(), 1024)));
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available));
    }
    setWindowState(windowState() | Qt::WindowMaximized);
    // 11, 12, 13.
    TranslateComponent(this);
    // The hints are set after TranslateComponent so its run does not overwrite them.
    cxSplitterLeft->setToolTip(LanguageText("String_Hide_Sidebar_Left_Hint"));
    cxSplitterRight->setToolTip(LanguageText("String_Hide_Sidebar_Right_Hint"));
    if (FGrids)
        FGrids->SetHeaderHints();
    // From here on, resizeEvent runs FormResize; resizes made while the window was still being
    // built are ignored.
    FCreated = true;
    LayoutForm();
}

void TFormMain::ApplySkin() {
    // Without the skin file nothing changes: the bars keep their default views and FSkinLoaded
    // stays false.
    const std::optional<QString> sheet = ReadSkinSheet(FOptions.ProgramFolder + QStringLiteral("RoutixSkin.skinres"));
    if (!sheet)
        return;
    FSidebarMenuFrame->dxNavBarMenu->SetView(NavBarViewMenuStyled);
    FSidebarMenuFrame->dxNavBarDevice->SetView(NavBarViewOtherSkinned);
    FSidebarMenuFrame->dxNavBarCurrentActions->SetView(NavBarViewOtherSkinned);
    // The sheet's pictures are url(graphics:…); a relative url() would resolve against the working
    // folder.
    QDir::addSearchPath(QStringLiteral("graphics"), FOptions.GraphicsFolder);
    // Set on the window, so its rules reach the window's own widgets.
    setStyleSheet(*sheet);
    FSkinLoaded = true;
}

void TFormMain::LoadLocalizer() {
    FLocalizer.Load(FOptions.ProgramFolder + QStringLiteral("DXLocalization.ini"), TLanguage::Instance()->LanguageID());
}

QString TFormMain::LocalizerText(const QString& Id, const QString& English) const {
    return FLocalizer.Text(Id, English);
}

// Moves only x and widths; the y and heights of the device parts stay as they are. With a
// 200-pixel group and a 32-pixel image at x 6, the image's right() is 37, so the label starts at
// 44 and is 200 − 44 − 6 = 150 wide, and the bars span x 6 to 193.
void TFormMain::LayoutDeviceGroup() {
    TFrameMenuSidebar& bar = *FSidebarMenuFrame;
    const int width = bar.dxNavBarDeviceGroupControl->width();
    bar.ImageDevice->move(6, bar.ImageDevice->y());
    const int labelLeft = bar.ImageDevice->geometry().right() + 1 + 6;
    bar.LabelDevice->setGeometry(labelLeft, bar.LabelDevice->y(), std::max(0, width - labelLeft - 6),
                                 bar.LabelDevice->height());
    for (QProgressBar* usage : {bar.cxProgressBarFlash, bar.cxProgressBarSDCard})
        usage->setGeometry(6, usage->y(), std::max(0, width - 12), usage->height());
    // Each usage label sits one pixel inside the left edge of its bar.
    bar.LabelFlash->move(bar.cxProgressBarFlash->x() + 1, bar.LabelFlash->y());
    bar.LabelSDCard->move(bar.cxProgressBarSDCard->x() + 1, bar.LabelSDCard->y());
}

void TFormMain::Show(QWidget* /*Parent*/) {
    // The Parent argument is ignored; the window shows itself.
    show();
}

QWidget* TFormMain::GetClientArea() {
    return PanelClientArea;
}

void TFormMain::SetPresenter(std::shared_ptr<IPresenterMain> Presenter) {
    FPresenter = std::move(Presenter);
}

void TFormMain::LoadBackgroundImage(const QString& ImagePath) {
    QPixmap picture;
    // A picture that fails to load leaves the current background untouched.
    if (!picture.load(ImagePath))
        return;
    ImageBackground->SetPicture(picture);
    update();
}

void TFormMain::ShowProductNews(QIODevice* HtmlSteam, const QString& BaseURL) {
    // The stream is not read here; only the base URL is kept, and it is cleared when no stream is
    // given.
    FNewsImageBaseURL = HtmlSteam != nullptr ? BaseURL : QString();
}

void TFormMain::ShowProductAccessories(QIODevice* HtmlSteam, const QString& BaseURL) {
    FAccesoriesImageBaseURL = HtmlSteam != nullptr ? BaseURL : QString();
}

// ---- Show, resize, paint

void TFormMain::showEvent(QShowEvent* Event) {
    // Spontaneous show events come from the window system (for example, restoring from minimized);
    // only a show made by the program runs FormShow.
    QMainWindow::showEvent(Event);
    if (!Event->spontaneous())
        Guarded("FormShow", [this] { FormShow(); });
}

void TFormMain::FormShow() {
    // The window's size is final only now.
    LayoutForm();
    // The job list starts out sized for no entries until the actions, if any, size it for their
    // jobs.
    FSidebarMenuFrame->ResizeControls();
    FSidebarMenuFrame->ResizeCurrentActionsPanel(0, 0);
    if (FActions)
        FActions->ResizeJobArea();
    SetWindowTransparency(PanelClient, 0);
    SetWindowTransparency(PanelClientArea, 0);
}

void TFormMain::resizeEvent(QResizeEvent* Event) {
    // A resize is laid out only after FormCreate has finished.
    QMainWindow::resizeEvent(Event);
    if (FCreated)
        FormResize();
}

void TFormMain::FormResize() {
    // Each later step is guarded on its own, so one that throws does not stop the rest; LayoutForm
    // runs unguarded.
    LayoutForm();
    Guarded("fitting the grid", [this] {
        if (FGrids && FGrids->HasActiveLevel())
            FGrids->FitToContent();
    });
    Guarded("resizing the side bar", [this] { FSidebarMenuFrame->ResizeControls(); });
    Guarded("resizing the job list", [this] {
        // Without the job list there are no entries.
        if (FActions)
            FActions->ResizeJobArea();
        else
            FSidebarMenuFrame->ResizeCurrentActionsPanel(0, 0);
    });
    Guarded("placing the actions", [this] { PlacePanelActions(); });
    // Last on every path.
    Guarded("centring the buttons", [this] { CenterActionButtons(); });
}

void TFormMain::LayoutForm() {
    // The background keeps its designed size and is grown, in proportion, to cover a larger window.
    ImageBackground->resize(BackgroundSize.scaled(size().expandedTo(BackgroundSize), Qt::KeepAspectRatioByExpanding));
    // The background follows the window's full size and only ever grows: a 2560×1200 window scales
    // 1920×1080 to 2560×1440, while a 1280×1024 window leaves it at 1920×1080.
    const int width = PanelForm->width();
    const int height = PanelForm->height();
    // Hidden side areas give their room to the client area; PanelRight is still placed at the
    // right edge even while hidden.
    const bool left = !FSidebarMenuFrame->isHidden();
    const bool right = !PanelRight->isHidden();
    FSidebarMenuFrame->setGeometry(SidebarLeft, 0, FSidebarMenuFrame->width(), height);
    // With a 200-pixel side bar at x 15, right() is 214, so the client starts at 215 + 10 = 225;
    // with the bar hidden it starts at 15.
    const int clientLeft = left ? FSidebarMenuFrame->geometry().right() + 1 + SidebarGap : SideMargin;
    PanelRight->setGeometry(width - PanelRightWidth, 0, PanelRightWidth, height);
    const int clientRight = right ? width - PanelRightWidth : width - SideMargin;

    const int bannerHeight = ImageBannerTop->Picture().isNull() ? BannerHeight : ImageBannerTop->Picture().height();
    // The banner runs from the client's left edge to the window's right edge, across the right
    // panel's area.
    ImageBannerTop->setGeometry(clientLeft, 0, std::max(0, width - clientLeft), bannerHeight);
    // In a 1600-pixel-wide form the search box sits at x 1600 − 15 − 180 = 1405; the edit is inset
    // 4 and 2 pixels, so it is 172×18.
    const QRect search(width - SideMargin - SearchSize.width(), (bannerHeight - SearchSize.height()) / 2,
                       SearchSize.width(), SearchSize.height());
    cxImageSearchBackground->setGeometry(search);
    cxTextEditSearch->setGeometry(search.adjusted(4, 2, -4, -2));

    const int clientTop = bannerHeight + ClientTopGap;
    const int clientWidth = std::max(0, clientRight - clientLeft);
    PanelClient->setGeometry(clientLeft, clientTop, clientWidth, std::max(0, height - clientTop));
    PanelTop->setGeometry(0, 0, clientWidth, PanelTopHeight);
    cxLabelGridCaption->setGeometry(0, 0, clientWidth, PanelTopHeight - 1);
    ImageLineTop->setGeometry(0, PanelTopHeight - 1, clientWidth, 1);
    // The client area takes what PanelTop leaves, and never a negative height.
    PanelClientArea->setGeometry(0, PanelTopHeight, clientWidth, std::max(0, PanelClient->height() - PanelTopHeight));

    PanelActionsText->setGeometry(0, 0, clientWidth, ActionsTextHeight);
    cxLabelActions->setGeometry(0, 0, clientWidth, ActionsTextHeight - ImageLine->height());
    ImageLine->setGeometry(0, ActionsTextHeight - ImageLine->height(), clientWidth, ImageLine->height());
    // Only the buttons' y is set here; their x comes from CenterActionButtons.
    const int buttonsTop = ActionsTextHeight + (PanelActionsHeight - ActionsTextHeight - ActionButtonSize.height()) / 2;
    for (QPushButton* button : {cxButtonInstall, cxButtonDelete, cxButtonMove})
        button->move(button->x(), buttonsTop);
    PlacePanelActions();
}

// Under the grid while it is shown, else at the foot of the client area.
void TFormMain::PlacePanelActions() {
    // A grid from y 0 with height 400 has bottom() 399, so the panel starts at 401, one pixel
    // below it. With no grid, or a hidden one, a 600-pixel area puts it at 525, and an area
    // shorter than 75 pixels puts it at 0.
    const int width = PanelClientArea->width();
    QWidget* grid = FGrids ? FGrids->Grid() : nullptr;
    const int top = grid && !grid->isHidden() ? grid->geometry().bottom() + 1 + 1
                                              : std::max(0, PanelClientArea->height() - PanelActionsHeight);
    PanelActions->setGeometry(0, top, width, PanelActionsHeight);
}

void TFormMain::CenterActionButtons() {
    CenterPanelButtons(PanelActions);
}

void TFormMain::paintEvent(QPaintEvent* Event) {
    // The picture is drawn from the top-left corner at the scaled size, so whatever lies beyond
    // the window's right or bottom edge is cut off.
    QMainWindow::paintEvent(Event);
    if (ImageBackground->Picture().isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(QRect(QPoint(0, 0), ImageBackground->size()), ImageBackground->Picture());
}

// ---- Side areas and search

void TFormMain::SetSideAreas(bool Left, bool Right) {
    // The client's width changes with the side areas, so the layout and button centring follow at
    // once.
    FSidebarMenuFrame->setVisible(Left);
    SplitterOpened(cxSplitterLeft, Left);
    PanelRight->setVisible(Right);
    SplitterOpened(cxSplitterRight, Right);
    LayoutForm();
    CenterActionButtons();
}

void TFormMain::SplitterOpened(QWidget* Splitter, bool Open) {
    // Any splitter other than the left one is treated as the right one. The hint names what a
    // click would do: hide an open side, show a closed one.
    const bool left = Splitter == cxSplitterLeft;
    Splitter->setProperty("open", Open);
    Splitter->setToolTip(Open
                             ? LanguageText(left ? "String_Hide_Sidebar_Left_Hint" : "String_Hide_Sidebar_Right_Hint")
                             : LanguageText(left ? "String_Show_Sidebar_Left_Hint" : "String_Show_Sidebar_Right_Hint"));
}

// ---- Closing

bool TFormMain::QueryClose() {
    // Before SetPresenter there is nobody to ask.
    if (!FPresenter)
        return true;
    // If CloseRequest throws, agreed stays false and the close is refused.
    bool agreed = false;
    Guarded("the close request", [&] { agreed = FPresenter->CloseRequest(this); });
    return agreed;
}

void TFormMain::closeEvent(QCloseEvent* Event) {
    // Once closed, later close events, such as any raised by ending the event loop, are accepted
    // without asking again.
    if (FClosed) {
        Event->accept();
        return;
    }
    // FCloseAgreed is set by SessionEnding after the presenter has already agreed, so it is not
    // asked a second time.
    if (!FCloseAgreed && !QueryClose()) {
        Event->ignore();
        return;
    }
    // Set before FormClose runs, so a close that arrives during the teardown is simply accepted.
    FClosed = true;
    Event->accept();
    Guarded("FormClose", [this] { FormClose(); });
    Guarded("ending the event loop", [this] { FOptions.EndEventLoop(); });
}

void TFormMain::FormClose() {
    // The job list is released only when actions exist.
    if (FActions)
        FActions->ReleaseJobList();
}

bool TFormMain::SessionEnding(ISessionEnd& Session) {
    // Returns false when the window takes no part: it is already closed, or the session cannot
    // allow dialogs. Returns true when the window has answered, either by holding the logout or by
    // closing.
    if (FClosed)
        return false;
    if (!Session.AllowsInteraction()) {
        // No dialog may open now, and the presenter may want to show one: the window is not asked.
        qCInfo(lcMainWindow) << "the session ends without interaction; the window is not asked";
        return false;
    }
    if (!QueryClose()) {
        // The presenter showed why; the program runs on.
        qCInfo(lcMainWindow) << "the logout is held: the program is busy";
        // The program keeps running and the logout is held.
        Session.Cancel();
        return true;
    }
    FCloseAgreed = true;
    // With FCloseAgreed set, closeEvent accepts without asking the presenter again.
    close();
    return true;
}

// ---- Power events

void TFormMain::PowerSuspend() {
    // These notices come from FPowerEvents; until SetPresenter has been called they are dropped.
    if (FPresenter)
        Guarded("the suspend notice", [this] { FPresenter->APMSuspendDetected(); });
}

void TFormMain::PowerResume() {
    // Any exception from the presenter is logged by Guarded and goes no further.
    if (FPresenter)
        Guarded("the resume notice", [this] { FPresenter->APMResumeDetected(); });
}
