/*
 * Saves widget pictures as PNG files, with a 24-pixel dark strip above the grabbed content that
 * shows the window title in white. SaveWindowPicture grabs a whole window. SaveWidgetPicture grabs
 * the widget's rectangle out of its top-level window, so parent backgrounds and style sheets
 * appear. Both go through savePicture.
 */
#include "GalleryPicture.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <cstdio>

namespace {

bool savePicture(const QPixmap& Content, const QString& Title, const QString& Path) {
    constexpr int TitleHeight = 24;
    QImage image(Content.width(), Content.height() + TitleHeight, QImage::Format_RGB32);
    image.fill(QColor(60, 60, 60));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("Arial"), 9));
    // The title is inset 8 pixels on each side and clipped to the content's width.
    painter.drawText(QRect(8, 0, Content.width() - 16, TitleHeight), Qt::AlignVCenter | Qt::AlignLeft, Title);
    painter.drawPixmap(0, TitleHeight, Content);
    painter.end();
    if (image.save(Path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(Path));
    return false;
}

} // namespace

bool SaveWindowPicture(QWidget& Window, const QString& Path) {
    return savePicture(Window.grab(), Window.windowTitle(), Path);
}

bool SaveWidgetPicture(QWidget& Widget, const QString& Path) {
    QWidget* window = Widget.window();
    // The widget's top-left corner is mapped into window coordinates; with the widget's size it
    // gives the rectangle to grab from the window.
    return savePicture(window->grab(QRect(Widget.mapTo(window, QPoint(0, 0)), Widget.size())), window->windowTitle(),
                       Path);
}
