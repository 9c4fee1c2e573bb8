/*
 * Shows a file in the file manager by sending its file URL to the ShowItems method of FileManager1
 * on the session bus. When a replacement call has been set through setShowItemsCall, the URL goes
 * to that call instead.
 */
#include "platform/UShowInFolder.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QUrl>

namespace {
std::function<bool(const QStringList&)>& hook() {
    static std::function<bool(const QStringList&)> call;
    return call;
}

bool showOnBus(const QStringList& Uris) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The empty second argument is the startup id. The call blocks at most 5000 ms and counts only
    // a normal reply as success.
    call << Uris << QString();
    const QDBusMessage answer = bus.call(call, QDBus::Block, 5000);
    return answer.type() == QDBusMessage::ReplyMessage;
}
} // namespace

namespace ShowInFolder {
bool showItem(const QString& FilePath) {
    if (FilePath.isEmpty())
        return false;
    const QStringList uris{QUrl::fromLocalFile(FilePath).toString(QUrl::FullyEncoded)};
    return hook() ? hook()(uris) : showOnBus(uris);
}

void setShowItemsCall(std::function<bool(const QStringList& Uris)> Call) {
    hook() = std::move(Call);
}
} // namespace ShowInFolder
