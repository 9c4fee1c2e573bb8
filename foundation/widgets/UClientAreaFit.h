#pragma once
#include <QObject>
#include <QPointer>

class QWidget;

// Keeps a frame placed in a window's client area filling that area as the window is resized: the
// whole area, or the part above Below while Below (a panel of the same area) is shown under it.
// It lives as long as the frame; a frame put into another area gets a new one.
class TClientAreaFit : public QObject {
    Q_OBJECT
public:
    TClientAreaFit(QWidget* Frame, QWidget* Area, QWidget* Below = nullptr);

    // Fits Frame to Area once and from then on; an earlier fit of Frame to another area is removed.
    static void Attach(QWidget* Frame, QWidget* Area, QWidget* Below = nullptr);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Fit();

    QWidget* FFrame;
    QPointer<QWidget> FArea;
    QPointer<QWidget> FBelow;
};
