/*
 * Serves each accepted loopback connection on its own thread. serve reads one request with
 * readRequest, then answers in the way FBehaviour selects, sleeping through pause between steps.
 * FLock guards FStopping and the lists of sockets and threads. The destructor sets FStopping,
 * shuts every socket down and wakes FWake, so blocked accept, recv, send and pause calls all
 * return and the threads can be joined. ShortTestLimits and RunBounded let tests drive a client
 * against such a server under a watchdog.
 */
#include "support/MisbehavingHttpServer.h"

#include <QByteArray>
#include <QList>
#include <arpa/inet.h>
#include <future>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Reads the request head and any body it announces; false when the connection ended first.
bool readRequest(int Socket, QByteArray& Method) {
    // Only byte counts matter: body bytes are read and discarded until Content-Length is reached.
    // Take a 100-byte head, with 10 body bytes in the same read and Content-Length 30: have starts
    // at 10, and reads go on until it reaches at least 30.
    QByteArray received;
    char buffer[4096];
    qsizetype headEnd = -1;
    while ((headEnd = received.indexOf("\r\n\r\n")) < 0) {
        const ssize_t n = ::recv(Socket, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        received.append(buffer, n);
    }
    const QByteArray head = received.left(headEnd);
    // The method is the text before the first space, e.g. "HEAD" from "HEAD /f HTTP/1.1".
    Method = head.left(head.indexOf(' '));
    int64_t length = 0;
    for (const QByteArray& line : head.split('\n'))
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    int64_t have = received.size() - (headEnd + 4);
    while (have < length) {
        const ssize_t n = ::recv(Socket, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        have += n;
    }
    return true;
}

} // namespace

// "?" is reached only for a value outside the enumerators.
const char* behaviourName(TServerBehaviour Behaviour) {
    switch (Behaviour) {
    case TServerBehaviour::Silent:
        return "silent";
    case TServerBehaviour::TrickleHeaders:
        return "trickling headers";
    case TServerBehaviour::TrickleBody:
        return "trickling body";
    case TServerBehaviour::EndlessBody:
        return "endless body";
    case TServerBehaviour::LongerThanAnnounced:
        return "body larger than announced";
    case TServerBehaviour::AnnouncedTooLarge:
        return "announced larger than the cap";
    }
    return "?";
}

MisbehavingHttpServer::MisbehavingHttpServer(TServerBehaviour Behaviour, int64_t Size, Millis Pause)
    : FBehaviour(Behaviour), FSize(Size), FPause(Pause) {
    FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (FListener < 0 || ::bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(FListener, 16) != 0 || ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("misbehaving server could not listen");
    // Port 0 from the value-initialization lets bind choose, and getsockname reads the chosen port
    // back.
    FPort = ntohs(address.sin_port);
    FAcceptThread = std::thread([this] { acceptLoop(); });
}

// Stopping is flagged and the sockets shut down under FLock, which acceptLoop holds while it
// registers a socket, so no connection is registered after this block. Descriptors are closed only
// after every thread has joined, so none is closed while a thread still uses it.
MisbehavingHttpServer::~MisbehavingHttpServer() {
    std::vector<std::thread> threads;
    {
        std::lock_guard guard(FLock);
        FStopping = true;
        // Shutting the sockets down wakes every blocked accept, recv and send.
        ::shutdown(FListener, SHUT_RDWR);
        for (const int socket : FSockets)
            ::shutdown(socket, SHUT_RDWR);
    }
    // Wakes any serve thread waiting in pause.
    FWake.notify_all();
    FAcceptThread.join();
    {
        std::lock_guard guard(FLock);
        threads.swap(FThreads);
    }
    for (std::thread& thread : threads)
        thread.join();
    // Every thread has joined by now, so FSockets is read without the lock.
    for (const int socket : FSockets)
        ::close(socket);
    ::close(FListener);
}

QString MisbehavingHttpServer::url(const QString& Path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(FPort).arg(Path);
}

void MisbehavingHttpServer::acceptLoop() {
    for (;;) {
        // accept4 runs without the lock, so the destructor can take FLock while this call is
        // blocked.
        const int socket = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
        std::lock_guard guard(FLock);
        // A connection accepted while stopping is closed unserved and is not counted.
        if (FStopping) {
            if (socket >= 0)
                ::close(socket);
            return;
        }
        if (socket < 0)
            continue;
        // Counts only connections that get a serve thread.
        ++FConnections;
        // A small fixed send buffer: an unpaced body gets little ahead of what the client has read.
        const int sendBuffer = 64 * 1024;
        (void)::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
        // Kept so the destructor can shut the socket down; serve only shuts it down and never
        // closes it.
        FSockets.push_back(socket);
        FThreads.emplace_back([this, socket] { serve(socket); });
    }
}

bool MisbehavingHttpServer::pause() {
    std::unique_lock guard(FLock);
    // wait_for with a predicate returns true once FStopping holds. So pause returns false on stop
    // (at once if already stopping) and true after a full FPause.
    return !FWake.wait_for(guard, FPause, [this] { return FStopping; });
}

bool MisbehavingHttpServer::sendAll(int Socket, const char* Data, size_t Size) {
    while (Size > 0) {
        const ssize_t n = ::send(Socket, Data, Size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        Data += n;
        Size -= size_t(n);
    }
    return true;
}

// Answers one request per connection. When the behaviour ends, through stop, a failed send or its
// own end, the socket is shut down.
void MisbehavingHttpServer::serve(int Socket) {
    QByteArray method;
    if (!readRequest(Socket, method))
        return;
    const bool head = method == "HEAD";
    const auto send = [&](const QByteArray& bytes) { return sendAll(Socket, bytes.constData(), size_t(bytes.size())); };
    // Only fully sent pieces are added to FBodySent, so a send that fails part way counts nothing.
    const auto sendBody = [&](const QByteArray& bytes) {
        if (!send(bytes))
            return false;
        FBodySent += bytes.size();
        return true;
    };
    const QByteArray block(64 * 1024, 'x');
    switch (FBehaviour) {
    case TServerBehaviour::Silent:
        // Silent sends nothing; it only waits, one pause at a time, until stopping.
        while (pause()) {
        }
        break;
    case TServerBehaviour::TrickleHeaders:
        if (!send("HTTP/1.1 200 OK\r\n"))
            break;
        // Sends "X-Wait: 0", "X-Wait: 1" and so on, one per pause; the blank line that would end
        // the head never comes.
        for (int i = 0; pause() && send("X-Wait: " + QByteArray::number(i) + "\r\n"); ++i) {
        }
        break;
    case TServerBehaviour::TrickleBody:
        if (!send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n") || head)
            break;
        // With the default 100 ms pause this is about 10 bytes per second, far below the 1024
        // bytes per second of ShortTestLimits.
        while (pause() && sendBody("x")) {
        }
        break;
    // Ends only when a send fails, either because the client closed or because the destructor shut
    // the socket down.
    case TServerBehaviour::EndlessBody:
        if (!send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n") || head)
            break;
        // Unpaced: what reaches a cap depends on the client alone, never on how soon a busy
        // machine lets this thread run again.
        while (sendBody(block)) {
        }
        break;
    case TServerBehaviour::LongerThanAnnounced:
        if (!send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n") || head)
            break;
        // FSize 150000 sends blocks of 65536, 65536 and 18928 bytes. FSize 0 or less sends no
        // body.
        for (int64_t left = FSize; left > 0; left -= block.size())
            if (!sendBody(block.left(qsizetype(std::min<int64_t>(left, block.size())))))
                break;
        break;
    case TServerBehaviour::AnnouncedTooLarge:
        // The head is complete, blank line included, and announces FSize bytes, but no body bytes
        // follow.
        if (!send("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(qint64(FSize)) + "\r\n\r\n") || head)
            break;
        while (pause()) {
        }
        break;
    }
    // The peer sees the end of the answer; the descriptor itself is closed with the server.
    ::shutdown(Socket, SHUT_RDWR);
}

// 256 * 1024 is 262144 bytes, and the connect deadline is one second. Fields not set here keep
// TRequestLimits' own values.
TRequestLimits ShortTestLimits() {
    TRequestLimits limits;
    limits.MinimumBytesPerSecond = 1024;
    limits.MinimumSpeedWindowMilliSeconds = 1000;
    limits.ConnectDeadlineMilliSeconds = 1000;
    limits.TotalDeadlineMilliSeconds = 2000;
    limits.SmallDocumentMaxBytes = 256 * 1024;
    return limits;
}

// Server is taken by reference so that a timed-out run resets the caller's pointer. Destroying the
// server closes its connections, the request then fails and returns, and get() waits for that.
// Took is measured before the reset, so a timed-out run reports about Watchdog. An exception from
// Request is rethrown by get().
TBoundedRun RunBounded(std::function<QString()> Request, std::unique_ptr<MisbehavingHttpServer>& Server,
                       std::chrono::milliseconds Watchdog) {
    TBoundedRun run;
    const auto start = std::chrono::steady_clock::now();
    // launch::async guarantees a new thread, so the watchdog counts while Request runs.
    std::future<QString> result = std::async(std::launch::async, std::move(Request));
    run.Ended = result.wait_for(Watchdog) == std::future_status::ready;
    run.Took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (!run.Ended)
        Server.reset();
    run.Result = result.get();
    return run;
}
