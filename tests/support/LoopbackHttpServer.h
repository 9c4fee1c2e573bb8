#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

class TestCertificateAuthority;

// One request as the loopback server received it.
struct LoopbackRequest {
    struct Part {
        QByteArray Name;
        QByteArray FileName;
        QByteArray ContentType;
        QByteArray Content;
    };
    QByteArray Method;
    QByteArray Target; // as sent: origin-form path with query
    QByteArray Path;
    QList<QPair<QByteArray, QByteArray>> Headers;
    QByteArray Body;
    QList<Part> Parts; // multipart form fields, in the order received per field name

    [[nodiscard]] QByteArray header(const QByteArray& name) const;
    [[nodiscard]] bool hasHeader(const QByteArray& name) const;
};

// An HTTP (or, with a certificate authority, HTTPS) server on 127.0.0.1 at a port the system
// chooses, running in its own threads for the lifetime of the object. Resources are registered by
// exact path; GET handlers answer HEAD too (without body, with the same headers). Every request
// that reaches a registered path is recorded before it is answered.
class LoopbackHttpServer {
public:
    using Millis = std::chrono::milliseconds;

    LoopbackHttpServer();
    // https with a server certificate for "localhost" and 127.0.0.1 signed by the authority.
    explicit LoopbackHttpServer(const TestCertificateAuthority& authority);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    [[nodiscard]] int port() const { return FPort; }
    // "http://127.0.0.1:port" (or https).
    [[nodiscard]] QString baseUrl() const;
    [[nodiscard]] QString url(const QString& path) const;
    // The same server under another host name, e.g. "localhost" (a different host for a client).
    [[nodiscard]] QString urlOnHost(const QString& host, const QString& path) const;

    // 200 with the body and its Content-Length; extra headers as "Name: value" pairs.
    void serveFile(const QString& path, const QByteArray& body,
                   const QByteArray& contentType = "application/octet-stream",
                   const QList<QPair<QByteArray, QByteArray>>& headers = {});
    // Any status with an optional body.
    void serveStatus(const QString& path, int status, const QByteArray& body = {},
                     const QList<QPair<QByteArray, QByteArray>>& headers = {});
    // A redirect (301, 302, 303, 307, 308) to an absolute or relative location.
    void serveRedirect(const QString& path, int status, const QString& location);
    // GET: the body without Content-Length, ended by closing the connection; HEAD: no Content-Length.
    void serveWithoutLength(const QString& path, const QByteArray& body);
    // Announces `announced` bytes, sends the body (shorter) and closes the connection.
    void serveShortBody(const QString& path, const QByteArray& body, int64_t announced);
    // Sends the body in chunks of `chunk` bytes with a pause before each (Content-Length set).
    void serveSlowly(const QString& path, const QByteArray& body, int chunk, Millis pause);
    // Sends `head`, stays silent for `stall`, then sends `tail` (Content-Length of both).
    void serveStalled(const QString& path, const QByteArray& head, Millis stall, const QByteArray& tail);
    // `size` bytes of a repeating pattern, produced on the fly (for large transfers).
    void serveGenerated(const QString& path, int64_t size);
    // GET and HEAD: the status line only after `delay` (cut short when the server stops).
    void serveLate(const QString& path, Millis delay, int status = 200);
    // The body for the right basic credentials, else 401 with a Basic challenge.
    void serveWithBasicAuth(const QString& path, const QByteArray& user, const QByteArray& password,
                            const QByteArray& body);
    // POST: records the multipart fields and answers with `status` and "ok" after `delay`.
    void serveFormEcho(const QString& path, int status = 200, Millis delay = Millis{0});
    // POST: records the multipart fields and answers with the status chosen for that request.
    void serveFormEcho(const QString& path, std::function<int(const LoopbackRequest&)> statusFor);
    // Your own handler (GET and HEAD), recorded like the others.
    void serveCustom(const QString& path, std::function<void(const httplib::Request&, httplib::Response&)> handler);

    [[nodiscard]] std::vector<LoopbackRequest> requests() const;
    [[nodiscard]] std::vector<LoopbackRequest> requestsFor(const QString& path) const;
    // The last request to the path; an empty record when there was none.
    [[nodiscard]] LoopbackRequest lastRequest(const QString& path) const;

    // The shape of the generated bytes, so a reader can check what arrived.
    [[nodiscard]] static char generatedByte(int64_t offset) { return static_cast<char>('a' + offset % 23); }

private:
    void start();
    LoopbackRequest record(const httplib::Request& req);
    // Sleeps unless the server is being stopped; false when it is.
    bool pause(Millis duration);
    void get(const QString& path, std::function<void(const httplib::Request&, httplib::Response&)> handler);

    std::unique_ptr<httplib::Server> FServer;
    std::thread FThread;
    int FPort = 0;
    bool FSecure = false;
    mutable std::mutex FLock;
    std::condition_variable FWake;
    bool FStopping = false;
    std::vector<LoopbackRequest> FRequests;
};
