#pragma once
#include <QByteArray>
#include <QString>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A forward HTTP proxy on 127.0.0.1 (port chosen by the system) that records what clients ask of
// it: the request line (absolute-form "GET http://host:port/path HTTP/1.1" for http,
// "CONNECT host:port HTTP/1.1" for https) and the Proxy-Authorization header. It forwards only to
// loopback hosts ("127.0.0.1", "localhost"); anything else is refused with 403.
class LoopbackProxy {
public:
    struct Record {
        QByteArray RequestLine;
        QByteArray ProxyAuthorization; // as sent, e.g. "Basic dXNlcjpwdw=="; empty when absent
    };

    LoopbackProxy();
    ~LoopbackProxy();
    LoopbackProxy(const LoopbackProxy&) = delete;
    LoopbackProxy& operator=(const LoopbackProxy&) = delete;

    [[nodiscard]] int port() const { return FPort; }
    [[nodiscard]] std::vector<Record> records() const;

private:
    void acceptLoop();
    void serve(int client);
    void pipe(int a, int b);
    int connectUpstream(const QByteArray& host, int port);

    int FListen = -1;
    int FStop = -1; // eventfd that wakes every waiting thread on shutdown
    int FPort = 0;
    std::thread FAcceptor;
    mutable std::mutex FLock;
    std::vector<std::thread> FWorkers;
    std::vector<Record> FRecords;
};
