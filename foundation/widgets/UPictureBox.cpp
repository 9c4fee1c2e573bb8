/*
 * Draws one pixmap inside a widget at the rectangle PictureRect works out from the stretch,
 * proportional and center flags. Each setter triggers a repaint, and a new picture also updates
 * the size hint, which is the picture's device-independent size.
 */
#include "foundation/widgets/UPictureBox.h"
#include "foundation/USystemRoutines.h"

#include <QPainter>

TPictureBox::TPictureBox(QWidget* Parent) : QWidget(Parent) {}

void TPictureBox::SetPicture(const QPixmap& Picture) {
    FPicture = Picture;
    updateGeometry();
    update();
}

bool TPictureBox::LoadGraphic(const QString& FileName) {
    QPixmap picture;
    const bool loaded = picture.load(GetGraphicsDirectory() + FileName);
    SetPicture(loaded ? picture : QPixmap());
    return loaded;
}

void TPictureBox::SetStretch(bool Value) {
    FStretch = Value;
    update();
}

QSize TPictureBox::sizeHint() const {
    return FPicture.isNull() ? QSize(0, 0) : FPicture.deviceIndependentSize().toSize();
}

void TPictureBox::SetProportional(bool Value) {
    FProportional = Value;
    update();
}

void TPictureBox::SetCenter(bool Value) {
    FCenter = Value;
    update();
}

QRect TPictureBox::PictureRect() const {
    if (FPicture.isNull())
        return {};
    QSize size = FPicture.deviceIndependentSize().toSize();
    if (FProportional) {
        // Example: proportional without stretch, a 200x100 picture in a 100x100 box is scaled to
        // 100x50, while a 50x50 picture stays 50x50 unless Stretch is set.
        if (FStretch || size.width() > width() || size.height() > height())
            size.scale(this->size(), Qt::KeepAspectRatio);
    } else if (FStretch) {
        size = this->size();
    }
    if (!FCenter)
        return {QPoint(0, 0), size};
    // A picture wider than the widget gets a negative offset, so it is cut evenly on both sides;
    // 150 pixels in 100 gives x = -25.
    return {QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size};
}

void TPictureBox::paintEvent(QPaintEvent*) {
    if (FPicture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, FProportional);
    painter.drawPixmap(PictureRect(), FPicture);
}

TPictureBox* CreateImageLine(QWidget* Parent) {
    auto* line = new TPictureBox(Parent);
    line->setObjectName(QStringLiteral("ImageLine"));
    line->LoadGraphic(QStringLiteral("dialog_line.png"));
    line->SetStretch(true);
    // A missing graphic still gives the line a fixed height of one pixel.
    line->setFixedHeight(line->Picture().isNull() ? 1 : line->Picture().height());
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return line;
}
