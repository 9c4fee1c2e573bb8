/*
 * Runs the recording proxy on threads. The constructor binds a listening socket to a system-chosen
 * loopback port and starts acceptLoop, which hands each accepted client to a worker thread running
 * serve. serve reads the request head and stores a Record under FLock. It then either tunnels a
 * CONNECT through pipe, or rewrites an absolute-form request into origin form and pipes it. Every
 * blocking wait also polls the FStop eventfd, so the one write in the destructor releases the
 * acceptor and all workers, which are then joined.
 */
#include "support/LoopbackProxy.h"

#include <QList>
#include <QUrl>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Cap on the buffered request head. It is checked before each append, so a head may reach 64 KiB
// plus one 4 KiB read before serve gives up without replying.
constexpr size_t MaxHead = 64 * 1024;

// Loops because send may write only part of the data. MSG_NOSIGNAL turns a closed peer into a
// failed send instead of SIGPIPE. Returns false on an error or a zero-byte write.
bool sendAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool sendAll(int fd, const QByteArray& bytes) {
    return sendAll(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool isLoopbackHost(const QByteArray& host) {
    return host == "127.0.0.1" || host == "localhost";
}

} // namespace

LoopbackProxy::LoopbackProxy() {
    FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The counter is written once and never read, so after shutdown it stays readable and every
    // current and later poll on it wakes.
    FStop = ::eventfd(0, EFD_CLOEXEC);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // sin_port is zero from the value-initialization, so bind picks a free port and getsockname
    // reads it back into addr.
    if (FListen < 0 || FStop < 0 || ::bind(FListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(FListen, 16) != 0 || ::getsockname(FListen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("loopback proxy could not listen");
    FPort = ntohs(addr.sin_port);
    FAcceptor = std::thread([this] { acceptLoop(); });
}

// The acceptor is joined before the worker list is taken, so no worker can be added afterwards.
// Workers are joined outside FLock because serve takes that lock to store its record.
LoopbackProxy::~LoopbackProxy() {
    const uint64_t one = 1;
    (void)!::write(FStop, &one, sizeof one);
    FAcceptor.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard guard(FLock);
        workers.swap(FWorkers);
    }
    for (std::thread& t : workers)
        t.join();
    ::close(FListen);
    ::close(FStop);
}

std::vector<LoopbackProxy::Record> LoopbackProxy::records() const {
    std::lock_guard guard(FLock);
    return FRecords;
}

void LoopbackProxy::acceptLoop() {
    for (;;) {
        pollfd fds[2] = {{FListen, POLLIN, 0}, {FStop, POLLIN, 0}};
        // If a connection and the stop signal are both ready, stop wins and the pending connection
        // is never accepted.
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
            return;
        const int client = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::lock_guard guard(FLock);
        // The worker, not serve, closes the client socket once serve returns.
        FWorkers.emplace_back([this, client] {
            serve(client);
            ::close(client);
        });
    }
}

int LoopbackProxy::connectUpstream(const QByteArray& host, int port) {
    // The host is only checked, never resolved: both accepted names connect to 127.0.0.1. The
    // caller owns the returned descriptor.
    if (!isLoopbackHost(host) || port <= 0 || port > 65535)
        return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// Relays bytes both ways until either side closes or errors, a send fails, or stop is signalled.
// POLLHUP and POLLERR count as readable, so a hung-up peer is read to its end of file instead of
// poll returning again and again with nothing read.
void LoopbackProxy::pipe(int a, int b) {
    char buffer[64 * 1024];
    for (;;) {
        pollfd fds[3] = {{a, POLLIN, 0}, {b, POLLIN, 0}, {FStop, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0 || (fds[2].revents & POLLIN))
            return;
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
            // 1 - i selects the other socket: data read from a goes to b, and data read from b
            // goes to a.
            if (n <= 0 || !sendAll(fds[1 - i].fd, buffer, static_cast<size_t>(n)))
                return;
        }
    }
}

void LoopbackProxy::serve(int client) {
    QByteArray head;
    char buffer[4096];
    qsizetype end = -1;
    // The whole buffer is searched again after each read, so a blank line split across two reads
    // is still found.
    while ((end = head.indexOf("\r\n\r\n")) < 0) {
        pollfd fds[2] = {{client, POLLIN, 0}, {FStop, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
            return;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        // A client that closes or errors before the blank line gets no reply and leaves no record.
        if (n <= 0 || static_cast<size_t>(head.size()) > MaxHead)
            return;
        head.append(buffer, n);
    }
    // Bytes that arrived after the head, such as the start of a body, are sent upstream only on
    // the plain http path.
    const QByteArray rest = head.mid(end + 4);
    const QList<QByteArray> lines = head.left(end).split('\n');
    const QByteArray requestLine = lines.value(0).trimmed();
    // ProxyAuthorization stays empty unless the header appears. If it appears twice, the last
    // value wins.
    Record record{requestLine, {}};
    QByteArray forwardedHeaders;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed().toLower();
        // Names are lowercased, so these matches ignore case. Proxy-Authorization is recorded but
        // not forwarded. Connection and Proxy-Connection are dropped because the forwarded request
        // adds its own "Connection: close".
        if (name == "proxy-authorization")
            record.ProxyAuthorization = line.mid(colon + 1).trimmed();
        else if (name != "proxy-connection" && name != "connection")
            forwardedHeaders += line + "\r\n";
    }
    {
        // The record is stored before any validation, so requests answered with 400 or 403 are
        // recorded too.
        std::lock_guard guard(FLock);
        FRecords.push_back(record);
    }

    const QList<QByteArray> parts = requestLine.split(' ');
    // Exactly three space-separated parts are needed; a doubled space or a missing version gives
    // 400.
    if (parts.size() != 3) {
        sendAll(client, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    int upstream = -1;
    if (parts[0] == "CONNECT") {
        const qsizetype colon = parts[1].lastIndexOf(':');
        upstream = connectUpstream(parts[1].left(colon), parts[1].mid(colon + 1).toInt());
        if (upstream >= 0 && sendAll(client, "HTTP/1.1 200 Connection established\r\n\r\n"))
            pipe(client, upstream);
    } else {
        const QUrl target(QString::fromLatin1(parts[1]));
        upstream =
            target.scheme() == QLatin1String("http") ? connectUpstream(target.host().toLatin1(), target.port(80)) : -1;
        if (upstream >= 0) {
            // Removing scheme and authority leaves the path and what follows it, e.g. "/a?b=1". An
            // empty result is sent as "/".
            const QByteArray origin = target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
            const QByteArray forwarded = parts[0] + ' ' + (origin.isEmpty() ? "/" : origin) + ' ' + parts[2] + "\r\n" +
                                         forwardedHeaders + "Connection: close\r\n\r\n" + rest;
            if (sendAll(upstream, forwarded))
                pipe(client, upstream);
        }
    }
    // Any refusal or failed connect, from either branch, is answered with 403. Otherwise the
    // upstream socket, owned here, is closed after the relay ends.
    if (upstream < 0)
        sendAll(client, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    else
        ::close(upstream);
}
