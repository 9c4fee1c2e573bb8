#include "GalleryPicture.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <cstdio>

bool SaveWindowPicture(QWidget& Window, const QString& Path) {
    const QPixmap content = Window.grab();
    constexpr int TitleHeight = 24;
    QImage image(content.width(), content.height() + TitleHeight, QImage::Format_RGB32);
    image.fill(QColor(60, 60, 60));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("Arial"), 9));
    painter.drawText(QRect(8, 0, content.width() - 16, TitleHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     Window.windowTitle());
    painter.drawPixmap(0, TitleHeight, content);
    painter.end();
    if (image.save(Path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(Path));
    return false;
}
