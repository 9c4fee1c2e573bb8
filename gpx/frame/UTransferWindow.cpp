#include "gpx/frame/UTransferWindow.h"

#include "ui/dialogs/FProgress.h"

#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <utility>

namespace {
TProgressCloseHook& closeHook() {
    static TProgressCloseHook hook;
    return hook;
}
} // namespace

TProgressCloseHook SetProgressCloseHook(TProgressCloseHook Hook) {
    return std::exchange(closeHook(), std::move(Hook));
}

void WaitForProgressClose(TFormProgress& Window) {
    if (Window.ClosePressed())
        return;
    if (const TProgressCloseHook& hook = closeHook()) {
        hook(Window);
        return;
    }
    // Every way of pressing Close (the button, Enter, the close box) clicks the button, after the
    // window has noted it.
    QEventLoop loop;
    const QPointer<TFormProgress> window(&Window);
    QObject::connect(Window.btnClose, &QPushButton::clicked, &loop, &QEventLoop::quit);
    QObject::connect(&Window, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (window && !window->ClosePressed())
        loop.exec();
}
