// trekora_draw_graphics OUTDIR: draws the program's own pictures into OUTDIR (the "graphics/"
// folder next to the program). The build runs it; a picture whose bytes did not change is not
// rewritten, so an unchanged build touches nothing.
#include "ChartPictures.h"
#include "GpxPictures.h"
#include "GridPictures.h"
#include "LifecyclePictures.h"
#include "MainWindowFramePictures.h"
#include "MainWindowPictures.h"
#include "TransferPictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QSaveFile>
#include <cstdio>
#include <functional>

namespace {

// The separator line above a dialog's buttons: one pixel of light grey that fades out towards
// both ends, as wide as a dialog (the dialogs stretch it to their width).
QImage dialogLine() {
    QImage image(510, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, image.width(), 0);
    const QColor grey(200, 200, 200);
    QColor clear = grey;
    clear.setAlpha(0);
    gradient.setColorAt(0.0, clear);
    gradient.setColorAt(0.12, grey);
    gradient.setColorAt(0.88, grey);
    gradient.setColorAt(1.0, clear);
    painter.fillRect(image.rect(), gradient);
    return image;
}

// The mark a settings edit shows when its text fails validation: a red disc with a white "!",
// 16 pixels like the edits' other icons.
QImage editError() {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xdf, 0x00, 0x05));
    painter.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(7, 3, 2, 7), 1, 1);
    painter.drawEllipse(QRectF(7, 11.5, 2, 2));
    return image;
}

// The side bar's pictures, 194 pixels wide like the side bar. Colours: dark grey $4F4F4F
// (79, 79, 79), mid grey $707070 (112, 112, 112), the accent red $0500DF (223, 0, 5).
const QColor SidebarDarkGrey(79, 79, 79);
const QColor SidebarMidGrey(112, 112, 112);
const QColor AccentRed(223, 0, 5);

QImage sidebarPicture(int height, const QColor& fill) {
    QImage image(194, height, QImage::Format_ARGB32);
    image.fill(fill);
    return image;
}

// A menu group header: a light sheen over whatever is beneath, a shadow line at the bottom.
QImage navbarGroupHeader() {
    QImage image = sidebarPicture(24, Qt::transparent);
    QPainter painter(&image);
    QLinearGradient sheen(0, 0, 0, image.height());
    sheen.setColorAt(0.0, QColor(255, 255, 255, 40));
    sheen.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.fillRect(image.rect(), sheen);
    painter.fillRect(0, image.height() - 1, image.width(), 1, QColor(0, 0, 0, 90));
    return image;
}

// A menu link: a small red square before the caption and a faint line under it.
QImage navbarGroupItem() {
    QImage image = sidebarPicture(24, Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(9, 10, 5, 5, AccentRed);
    painter.fillRect(20, image.height() - 1, image.width() - 20, 1, QColor(255, 255, 255, 30));
    return image;
}

// Above the menu: dark grey under a red stripe.
QImage sidebarMenuTop() {
    QImage image = sidebarPicture(25, SidebarDarkGrey);
    QPainter painter(&image);
    painter.fillRect(0, 0, image.width(), 3, AccentRed);
    return image;
}

// Below the menu: mid grey closed by a dark line.
QImage sidebarMenuBottom() {
    QImage image = sidebarPicture(18, SidebarMidGrey);
    QPainter painter(&image);
    painter.fillRect(0, image.height() - 2, image.width(), 2, SidebarDarkGrey);
    return image;
}

// The device panel's picture while no device is connected: the outline of a handheld navigation
// device in greys on a transparent ground.
QImage noDevice() {
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(SidebarMidGrey, 3));
    painter.setBrush(QColor(235, 235, 235));
    painter.drawRoundedRect(QRectF(24.5, 6.5, 47, 83), 8, 8);
    painter.setPen(QPen(SidebarMidGrey, 1.5));
    painter.setBrush(QColor(200, 200, 200));
    painter.drawRect(QRectF(31.5, 15.5, 33, 44));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(48, 74), 6, 6);
    return image;
}

struct TDrawnPicture {
    const char* FileName;
    std::function<QImage()> Draw;
};

const TDrawnPicture Pictures[] = {
    {"dialog_line.png", dialogLine},
    {"edit_error.png", editError},
    {"nodevice.png", noDevice},
    {"navbar_group_header.png", navbarGroupHeader},
    {"navbar_group_item.png", navbarGroupItem},
    {"sidebar_menu_top.png", sidebarMenuTop},
    {"sidebar_menu_bottom.png", sidebarMenuBottom},
    {"transfer_internet.png", TransferPictures::internet},
    {"transfer_pc.png", TransferPictures::pc},
    {"transfer_cd.png", TransferPictures::cd},
    {"transfer_flash.png", TransferPictures::flash},
    {"transfer_sdcard.png", TransferPictures::sdCard},
    {"transfer_arrow.png", TransferPictures::arrowOneWay},
    {"transfer_arrow_twoway.png", TransferPictures::arrowTwoWay},
    {"splash_background.png", LifecyclePictures::splashBackground},
    {"about_background.png", LifecyclePictures::aboutBackground},
    {"image_arrow.png", LifecyclePictures::imageArrow},
    {"plus_active.png", ChartPictures::plusActive},
    {"plus_pressed.png", ChartPictures::plusPressed},
    {"minus_active.png", ChartPictures::minusActive},
    {"minus_pressed.png", ChartPictures::minusPressed},
    {"bg_image.jpg", MainWindowFramePictures::background},
    {"main_menu_background.bmp", MainWindowFramePictures::menuBackground},
    {"banner_top.png", MainWindowFramePictures::banner},
    {"search_background.png", MainWindowFramePictures::searchBackground},
    // The profile charts look for their marker in the program's folder, beside "graphics/".
    {"../Marker/elevation_marker.png", ChartPictures::elevationMarker},
    {"gpx_location_flash.png", GpxPictures::locationFlash},
    {"gpx_location_pc.png", GpxPictures::locationPC},
    {"gpx_location_sdcard.png", GpxPictures::locationSDCard},
    {"glyph_0.png", MainWindowPictures::glyphWarning},
    {"glyph_1.png", MainWindowPictures::glyphCancelRunning},
    {"glyph_2.png", MainWindowPictures::glyphCancelWaiting},
    {"glyph_4.png", MainWindowPictures::glyphNoPlugins},
    {"alert_0.png", MainWindowPictures::alertWarning},
    {"alert_1.png", MainWindowPictures::alertError},
    {"alert_2.png", MainWindowPictures::alertNote},
    {"location_0.png", GridPictures::locationDevice},
    {"location_1.png", GridPictures::locationSDCard},
    {"location_2.png", GridPictures::locationPC},
    {"location_3.png", GridPictures::locationDVD},
    {"location_4.png", GridPictures::locationWeb},
    {"location_5.png", GridPictures::locationWebUpdate},
    {"glyph_10.png", GridPictures::glyphSelectNone},
    {"glyph_11.png", GridPictures::glyphSelectAll},
    {"grid_filter.png", GridPictures::filterNormal},
    {"grid_filter_active.png", GridPictures::filterActive},
};

bool writeIfChanged(const QString& path, const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The file's own format, by its name ("bg_image.jpg", "main_menu_background.bmp").
    const QByteArray format = QFileInfo(path).suffix().toUpper().toLatin1();
    if (!image.save(&buffer, format.constData()))
        return false;
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return true;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    for (const TDrawnPicture& picture : Pictures) {
        const QString path = QDir::cleanPath(folder + "/" + picture.FileName);
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !writeIfChanged(path, picture.Draw())) {
            std::fprintf(stderr, "cannot write %s\n", picture.FileName);
            return 1;
        }
    }
    return 0;
}
