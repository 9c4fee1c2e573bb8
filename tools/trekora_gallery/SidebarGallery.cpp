/*
 * Renders the side-bar frame and state sheets of the navigation bar for each sample language, on
 * white offscreen hosts. renderFrame fills a TFrameMenuSidebar with demo device data in the
 * standard or skinned views. renderStateSheet stacks one single-group bar per TStateRow. Once the
 * sheet is shown, it sends synthesised mouse events for hover and press to the bars. Custom views
 * are registered around the loop, and the language singleton is deleted at the end.
 */
#include "SidebarGallery.h"
#include "GallerySamples.h"
#include "foundation/ULanguage.h"
#include "foundation/widgets/UPictureBox.h"
#include "ui/navbar/UCustomNavBar.h"
#include "ui/navbar/frmMenuSidebar.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <cstdio>
#include <memory>

namespace {

// The main window's look around the side bar: white, Arial 11 pixels, the bar 15 pixels in.
constexpr int SidebarLeft = 15;

QFont windowFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    return font;
}

std::unique_ptr<QWidget> whiteHost(const QSize& Size) {
    // Every picture is drawn on such a host: kept off screen, filled white and set in the window
    // font, at the size the caller gives.
    auto host = std::make_unique<QWidget>();
    host->setAttribute(Qt::WA_DontShowOnScreen);
    host->setAutoFillBackground(true);
    QPalette palette = host->palette();
    palette.setColor(QPalette::Window, Qt::white);
    host->setPalette(palette);
    host->setFont(windowFont());
    host->resize(Size);
    return host;
}

bool save(QWidget& Widget, const QString& Path) {
    // Shows the widget off screen and processes events, so it is painted before the grab.
    Widget.show();
    QCoreApplication::processEvents();
    if (Widget.grab().save(Path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(Path));
    return false;
}

// A device as the device panel shows one: a dark handheld with a map on its screen.
QPixmap demoDevicePicture() {
    // A 60 x 60 transparent picture with a rounded dark body, a green screen crossed by a blue
    // curve, and a red dot below the screen.
    QPixmap picture(60, 60);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(45, 45, 45));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(14, 2, 32, 56), 6, 6);
    painter.setBrush(QColor(170, 205, 150));
    painter.drawRect(QRectF(18, 8, 24, 30));
    painter.setPen(QPen(QColor(60, 110, 200), 2));
    QPainterPath river;
    river.moveTo(19, 30);
    river.cubicTo(26, 20, 32, 34, 41, 14);
    painter.drawPath(river);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(223, 0, 5));
    painter.drawEllipse(QPointF(30, 48), 4, 4);
    return picture;
}

bool renderFrame(const TGallerySamples& Samples, bool Skinned, const QString& Path) {
    // The host is the bar's 194 pixels plus 15 on each side, 224 in all.
    auto host = whiteHost(QSize(SidebarLeft + 194 + SidebarLeft, 780));
    auto* frame = new TFrameMenuSidebar(host.get());
    frame->move(SidebarLeft, 10);
    frame->InitFrame(nullptr);
    // Without Skinned, the views stay as InitFrame set them.
    if (Skinned) {
        frame->dxNavBarMenu->SetView(NavBarViewMenuStyled);
        frame->dxNavBarDevice->SetView(NavBarViewOtherSkinned);
        frame->dxNavBarCurrentActions->SetView(NavBarViewOtherSkinned);
    }
    // Maps is activated with its installed link, and the settings group is also expanded with its
    // network link selected, so both groups show a selection.
    frame->ActivateMenuGroup(frame->dxNavBarMenuGroupMaps, frame->dxNavBarMenuItemMapsInstalled);
    frame->dxNavBarMenuGroupSettings->SetSelectedLink(frame->dxNavBarMenuItemSettingsNetwork);
    frame->dxNavBarMenuGroupSettings->SetExpanded(true);
    frame->LabelDevice->setText(QString::fromUtf8(Samples.DeviceName));
    frame->ImageDevice->SetPicture(demoDevicePicture());
    // Fixed fill levels, 63 for flash and 28 for the SD card.
    frame->cxProgressBarFlash->setValue(63);
    frame->cxProgressBarSDCard->setValue(28);
    // The controls are resized only after their texts and values are set.
    frame->ResizeControls();
    frame->ResizeCurrentActionsPanel(0, 0);
    return save(*host, Path);
}

// One row of a state sheet: the state's name and a bar of one group showing that state.
struct TStateRow {
    const char* Name;
    // Active activates the group, Links adds three links and makes the group expandable, and
    // Selected selects the first link.
    bool Active = false;
    bool Links = false;
    // Where the mouse is (-1 the header, ≥ 0 a link) and whether its button is down; no mouse: -2.
    int Mouse = -2;
    bool Pressed = false;
    bool Selected = false;
};

// Omitted fields keep their defaults in declaration order, so {"header pressed", false, false, -1,
// true} is an inactive group without links, with the mouse on the header and the button down.
const TStateRow StateRows[] = {
    {"header"},
    {"header hot-tracked", false, false, -1},
    {"header pressed", false, false, -1, true},
    {"active header", true},
    {"active header hot-tracked", true, false, -1},
    {"active header pressed", true, false, -1, true},
    {"links", true, true},
    {"link hot-tracked (2nd)", true, true, 1},
    {"link pressed (2nd)", true, true, 1, true},
    {"link selected (1st)", true, true, -2, false, true},
};

void sendMouse(TNavBar& Bar, QEvent::Type Type, const QPoint& Pos) {
    // Move events carry no button; press events carry the left button both as the button and among
    // the buttons held.
    const Qt::MouseButton button = Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(Type, Pos, Bar.viewport()->mapToGlobal(Pos), button, button, Qt::NoModifier);
    // Sent to the viewport, which receives the bar's mouse input, with the global position mapped
    // from it.
    QCoreApplication::sendEvent(Bar.viewport(), &event);
}

TNavBar* stateBar(QWidget* Sheet, int ViewId, const TStateRow& Row, int Top) {
    const TLanguage& language = *TLanguage::Instance();
    auto* bar = new TNavBar(Sheet);
    bar->SetView(ViewId);
    TNavBarGroup* group = bar->AddGroup(QStringLiteral("Group"));
    // One group, captioned like the maps group in the loaded language.
    group->SetCaption(language.GetStrRes(QStringLiteral("FrameMenuSidebar_dxNavBarMenuGroupMaps")));
    if (Row.Links) {
        for (const char* name :
             {"dxNavBarMenuItemMapsInstalled", "dxNavBarMenuItemMapsAdditional", "dxNavBarMenuItemMapsAvailable"}) {
            TNavBarItem* item = bar->AddItem(QLatin1String(name));
            // Captions come from the frame's resources, keyed by FrameMenuSidebar_ plus the item
            // name.
            item->SetCaption(language.GetStrRes(QStringLiteral("FrameMenuSidebar_") + QLatin1String(name)));
            group->AddLink(item);
        }
        group->SetExpandable(true);
    }
    if (Row.Active)
        bar->ActivateGroup(group, nullptr);
    if (Row.Selected)
        group->SetSelectedLink(group->Links().first());
    // The height adds the caption, the items area when the group is expanded, and the group edge
    // above and below; the bar sits at x 170, to the right of its label.
    const int edge = bar->GroupEdges().y();
    const int items = group->Expanded() ? bar->GroupItemsAreaHeight(group) : 0;
    bar->setGeometry(170, Top, 194, 2 * edge + bar->GroupCaptionHeight(group) + items);
    return bar;
}

bool renderStateSheet(int ViewId, const QString& Path) {
    // The starting height of 10 is replaced once all rows are stacked.
    auto sheet = whiteHost(QSize(170 + 194 + 10, 10));
    QList<std::pair<TNavBar*, const TStateRow*>> bars;
    int top = 10;
    for (const TStateRow& row : StateRows) {
        auto* label = new QLabel(QString::fromLatin1(row.Name), sheet.get());
        label->setGeometry(10, top, 150, 20);
        TNavBar* bar = stateBar(sheet.get(), ViewId, row, top);
        bars.append({bar, &row});
        // Each row starts 10 pixels below the previous bar.
        top += bar->height() + 10;
    }
    sheet->resize(sheet->width(), top);
    sheet->show();
    QCoreApplication::processEvents();
    // The events are sent after the sheet has been shown and its events processed, so the
    // rectangles come from laid-out bars.
    for (const auto& [bar, row] : bars) {
        // Mouse -2 gets no events; -1 aims at the header's centre, and 0 or more at the centre of
        // that link.
        if (row->Mouse < -1)
            continue;
        TNavBarGroup* group = bar->Groups().first();
        const QPoint at = (row->Mouse < 0 ? bar->GroupHeaderRect(group) : bar->LinkRect(group, row->Mouse)).center();
        sendMouse(*bar, QEvent::MouseMove, at);
        if (row->Pressed)
            sendMouse(*bar, QEvent::MouseButtonPress, at);
    }
    return save(*sheet, Path);
}

} // namespace

bool RenderSidebarGallery(const QString& Folder) {
    RegisterCustomNavBarViews();
    bool ok = true;
    for (const TGallerySamples& samples : GallerySamples) {
        if (!LoadGalleryLanguage(samples.Code)) {
            ok = false;
            continue;
        }
        const QString code = QLatin1String(samples.Code);
        // renderFrame comes first in each expression, so an earlier failure skips no picture.
        ok = renderFrame(samples, false, Folder + "/sidebar_standard_" + code + ".png") && ok;
        ok = renderFrame(samples, true, Folder + "/sidebar_skinned_" + code + ".png") && ok;
        // Each state sheet is rendered in the standard view and in three custom views, with the
        // file suffix paired with each view id.
        for (const auto& [id, name] : {std::pair{NavBarStandardViewId, "standard"},
                                       {NavBarViewMenuSkinned, "100"},
                                       {NavBarViewOtherSkinned, "101"},
                                       {NavBarViewMenuStyled, "102"}})
            ok = renderStateSheet(id, Folder + "/navbar_states_" + QLatin1String(name) + "_" + code + ".png") && ok;
    }
    UnregisterCustomNavBarViews();
    delete TLanguage::Instance();
    return ok;
}
