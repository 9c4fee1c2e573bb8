#include "platform/USingleInstance.h"

#include "platform/UShellFolders.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <unistd.h>

namespace {

// The one request a later start sends; anything else on the socket is ignored.
constexpr char ActivationRequest[] = "activate\n";
constexpr qint64 LongestRequest = 64;
// How long a later start waits for the holder's socket to take its request.
constexpr int ForwardTimeoutMs = 3000;

QString canonicalFolder(const QString& Folder) {
    const QFileInfo info(Folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

TSingleInstance::TSingleInstance(QString SettingsFolder, QObject* Parent)
    : QObject(Parent), FFolder(std::move(SettingsFolder)) {
    // The lock lives in the folder; a first start may find it not made yet.
    QDir().mkpath(FFolder);
    FFolder = canonicalFolder(FFolder);
    // The user is part of the name as well as of the folder it lies in: two users sharing one
    // settings folder still get two sockets, and a short name stays within the socket path limit.
    const QByteArray key = QByteArray::number(::geteuid()) + '\n' + QFile::encodeName(FFolder);
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
    FServerName = SpecialFolders::privateTempDir() + QStringLiteral("instance-") + hash;
}

TSingleInstance::~TSingleInstance() {
    if (FServer)
        FServer->close();
}

QString TSingleInstance::LockFilePath() const {
    return FFolder + QStringLiteral("/.instance.lock");
}

QString TSingleInstance::ServerName() const {
    return FServerName;
}

TSingleInstance::TClaim TSingleInstance::Claim() {
    auto lock = std::make_unique<QLockFile>(LockFilePath());
    // A running holder's lock never turns stale with age; only a holder that is gone frees it.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        FLock = std::move(lock);
        if (!listen())
            qWarning().noquote() << "a later start cannot reach this one:" << FServer->errorString();
        return icFirst;
    }
    if (lock->error() == QLockFile::LockFailedError)
        return forward() ? icForwarded : icUnreachable;
    // The folder takes no lock file (read-only, full): the socket alone tells whether one runs.
    qWarning().noquote() << "no instance lock in" << FFolder << "- the settings folder cannot be written";
    if (forward())
        return icForwarded;
    if (!listen())
        qWarning().noquote() << "a later start cannot reach this one:" << FServer->errorString();
    return icFirst;
}

bool TSingleInstance::listen() {
    FServer = std::make_unique<QLocalServer>();
    connect(FServer.get(), &QLocalServer::newConnection, this, &TSingleInstance::acceptConnections);
    // Whoever holds the lock owns the name: a socket file left there belongs to a holder that is gone.
    QLocalServer::removeServer(FServerName);
    return FServer->listen(FServerName);
}

bool TSingleInstance::forward() const {
    QLocalSocket socket;
    socket.connectToServer(FServerName);
    if (!socket.waitForConnected(ForwardTimeoutMs))
        return false;
    socket.write(ActivationRequest);
    const bool sent = socket.waitForBytesWritten(ForwardTimeoutMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(ForwardTimeoutMs);
    return sent;
}

void TSingleInstance::acceptConnections() {
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        // What came before the connection was taken may already wait in the buffer.
        readRequest(socket);
    }
}

void TSingleInstance::readRequest(QLocalSocket* Socket) {
    if (!Socket->canReadLine()) {
        if (Socket->bytesAvailable() > LongestRequest)
            Socket->abort();
        return;
    }
    const QByteArray request = Socket->readLine(LongestRequest + 1);
    Socket->disconnectFromServer();
    if (request == ActivationRequest)
        emit ActivationRequested();
}
