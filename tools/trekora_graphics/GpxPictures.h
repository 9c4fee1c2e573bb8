#pragma once
// The GPX manager tree's location pictures (18 x 18): the device's internal memory, the PC and the
// SD card, the transfer pictures drawn small.
#include "TransferPictures.h"

#include <QImage>

namespace GpxPictures {

inline QImage small(const QImage& Picture) {
    return Picture.scaled(18, 18, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
inline QImage locationFlash() {
    return small(TransferPictures::flash());
}
inline QImage locationPC() {
    return small(TransferPictures::pc());
}
inline QImage locationSDCard() {
    return small(TransferPictures::sdCard());
}

} // namespace GpxPictures
