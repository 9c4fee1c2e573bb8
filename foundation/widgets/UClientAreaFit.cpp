/*
 * Places a frame at its parent's origin, as wide as the watched area and as tall as that area or,
 * while the panel below is shown at a positive y, as tall as that y. Resize, move, show and hide
 * events on the area or the panel trigger each refit.
 */
#include "foundation/widgets/UClientAreaFit.h"

#include <QEvent>
#include <QWidget>

TClientAreaFit::TClientAreaFit(QWidget* Frame, QWidget* Area, QWidget* Below)
    : QObject(Frame), FFrame(Frame), FArea(Area), FBelow(Below) {
    Area->installEventFilter(this);
    if (Below)
        Below->installEventFilter(this);
    Fit();
}

void TClientAreaFit::Attach(QWidget* Frame, QWidget* Area, QWidget* Below) {
    if (Frame == nullptr || Area == nullptr)
        return;
    // A fitter with the same area and panel is only refitted and kept; fitters met before it in
    // the loop are deleted.
    for (TClientAreaFit* earlier : Frame->findChildren<TClientAreaFit*>(Qt::FindDirectChildrenOnly)) {
        if (earlier->FArea == Area && earlier->FBelow == Below) {
            earlier->Fit();
            return;
        }
        delete earlier;
    }
    new TClientAreaFit(Frame, Area, Below);
}

bool TClientAreaFit::eventFilter(QObject* Watched, QEvent* Event) {
    switch (Event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
        Fit();
        break;
    default:
        break;
    }
    return QObject::eventFilter(Watched, Event);
}

void TClientAreaFit::Fit() {
    if (FArea.isNull())
        return;
    const bool below = FBelow && !FBelow->isHidden() && FBelow->y() > 0;
    FFrame->setGeometry(0, 0, FArea->width(), below ? FBelow->y() : FArea->height());
}
