#include "support/LoopbackHttpServer.h"

#include "support/TestCertificates.h"

#include <httplib.h>
#include <stdexcept>

namespace {

// httplib treats a route as a regular expression, so metacharacters are escaped to match the path
// literally: "/a.b?x" becomes "/a\.b\?x".
std::string exactPattern(const QString& path) {
    std::string out;
    for (const char c : path.toStdString()) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos)
            out += '\\';
        out += c;
    }
    return out;
}

void addHeaders(httplib::Response& res, const QList<QPair<QByteArray, QByteArray>>& headers) {
    for (const auto& h : headers)
        res.set_header(h.first.toStdString(), h.second.toStdString());
}

} // namespace

// Returns the first match, compared case-insensitively; an absent header gives an empty array, so
// hasHeader is needed to tell it from an empty value.
QByteArray LoopbackRequest::header(const QByteArray& name) const {
    for (const auto& h : Headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

bool LoopbackRequest::hasHeader(const QByteArray& name) const {
    for (const auto& h : Headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

LoopbackHttpServer::LoopbackHttpServer() : FServer(std::make_unique<httplib::Server>()) {
    start();
}

LoopbackHttpServer::LoopbackHttpServer(const TestCertificateAuthority& authority)
    : FServer(std::make_unique<httplib::SSLServer>(authority.serverCertificate(), authority.serverKey())),
      FSecure(true) {
    // is_valid is false when the TLS context could not be built from the authority's certificate
    // and key.
    if (!FServer->is_valid())
        throw std::runtime_error("loopback TLS server could not be set up");
    start();
}

void LoopbackHttpServer::start() {
    // Idle kept-alive connections are closed after 2 seconds.
    FServer->set_keep_alive_timeout(2);
    // Headers and body go out in separate writes; without this a reused connection waits for
    // delayed acknowledgements.
    FServer->set_tcp_nodelay(true);
    // Binds only the loopback address; the system picks the port, and zero or less means no port
    // could be bound.
    FPort = FServer->bind_to_any_port("127.0.0.1");
    if (FPort <= 0)
        throw std::runtime_error("loopback server could not bind");
    FThread = std::thread([this] { FServer->listen_after_bind(); });
    // The constructor returns only once the listen loop reports it is running.
    while (!FServer->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// FStopping is set under the lock so the predicate in pause sees it, and the wake-up lets delaying
// handlers return before stop and join; without it, join would wait out every pending delay.
LoopbackHttpServer::~LoopbackHttpServer() {
    {
        std::lock_guard guard(FLock);
        FStopping = true;
    }
    FWake.notify_all();
    FServer->stop();
    if (FThread.joinable())
        FThread.join();
}

QString LoopbackHttpServer::baseUrl() const {
    return urlOnHost(QStringLiteral("127.0.0.1"), QString());
}

QString LoopbackHttpServer::url(const QString& path) const {
    return baseUrl() + path;
}

QString LoopbackHttpServer::urlOnHost(const QString& host, const QString& path) const {
    return QStringLiteral("%1://%2:%3%4").arg(FSecure ? "https" : "http", host).arg(FPort).arg(path);
}

// The request is converted to Qt types before taking the lock, so the lock is held only for the
// append; the copy is returned for callers that choose a response from it.
LoopbackRequest LoopbackHttpServer::record(const httplib::Request& req) {
    LoopbackRequest r;
    r.Method = QByteArray::fromStdString(req.method);
    r.Target = QByteArray::fromStdString(req.target);
    r.Path = QByteArray::fromStdString(req.path);
    for (const auto& [name, value] : req.headers)
        r.Headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
    r.Body = QByteArray::fromStdString(req.body);
    // Multipart fields come from httplib's multimap keyed by field name, so they are ordered by
    // name and then in arrival order within each name.
    for (const auto& [name, part] : req.files)
        r.Parts.append({QByteArray::fromStdString(part.name), QByteArray::fromStdString(part.filename),
                        QByteArray::fromStdString(part.content_type), QByteArray::fromStdString(part.content)});
    std::lock_guard guard(FLock);
    FRequests.push_back(r);
    return r;
}

bool LoopbackHttpServer::pause(Millis duration) {
    std::unique_lock guard(FLock);
    // wait_for releases FLock while it waits and returns true once FStopping is set, so pause is
    // true only when the full duration passed.
    return !FWake.wait_for(guard, duration, [this] { return FStopping; });
}

void LoopbackHttpServer::get(const QString& path,
                             std::function<void(const httplib::Request&, httplib::Response&)> handler) {
    FServer->Get(exactPattern(path),
                 [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
                     // Recording comes before the handler, so a test sees the request even while
                     // its handler is still pausing.
                     record(req);
                     handler(req, res);
                 });
}

void LoopbackHttpServer::serveCustom(const QString& path,
                                     std::function<void(const httplib::Request&, httplib::Response&)> handler) {
    get(path, std::move(handler));
}

void LoopbackHttpServer::serveFile(const QString& path, const QByteArray& body, const QByteArray& contentType,
                                   const QList<QPair<QByteArray, QByteArray>>& headers) {
    get(path, [body, contentType, headers](const httplib::Request&, httplib::Response& res) {
        addHeaders(res, headers);
        res.set_content(body.toStdString(), contentType.toStdString());
    });
}

void LoopbackHttpServer::serveStatus(const QString& path, int status, const QByteArray& body,
                                     const QList<QPair<QByteArray, QByteArray>>& headers) {
    get(path, [status, body, headers](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        addHeaders(res, headers);
        res.set_content(body.toStdString(), "text/plain");
    });
}

void LoopbackHttpServer::serveRedirect(const QString& path, int status, const QString& location) {
    get(path, [status, location](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_header("Location", location.toStdString());
        res.set_content("<html>moved</html>", "text/html");
    });
}

void LoopbackHttpServer::serveWithoutLength(const QString& path, const QByteArray& body) {
    get(path, [body](const httplib::Request&, httplib::Response& res) {
        // Refusing to go on after the body makes the server close: the body ends with the connection.
        res.set_content_provider("application/octet-stream", [body](size_t offset, httplib::DataSink& sink) {
            // The first call, at offset 0, writes the whole body; the next call returns false,
            // which ends the response. An empty body returns false at once.
            if (offset == 0 && !body.isEmpty())
                return sink.write(body.constData(), static_cast<size_t>(body.size()));
            return false;
        });
    });
}

void LoopbackHttpServer::serveShortBody(const QString& path, const QByteArray& body, int64_t announced) {
    get(path, [body, announced](const httplib::Request&, httplib::Response& res) {
        // The announced length exceeds the body: with a 10-byte body and 100 announced, 10 bytes
        // go out and the false return ends the response short.
        res.set_content_provider(static_cast<size_t>(announced), "application/octet-stream",
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset == 0 && !body.isEmpty())
                                         sink.write(body.constData(), static_cast<size_t>(body.size()));
                                     return false;
                                 });
    });
}

void LoopbackHttpServer::serveSlowly(const QString& path, const QByteArray& body, int chunk, Millis gap) {
    get(path, [this, body, chunk, gap](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(static_cast<size_t>(body.size()), "application/octet-stream",
                                 [this, body, chunk, gap](size_t offset, size_t length, httplib::DataSink& sink) {
                                     // httplib calls again with offset advanced and length set to
                                     // what remains; a 10-byte body in chunks of 4 goes out as 4,
                                     // 4 and 2 bytes, each after a pause. A stop during a pause
                                     // aborts the response.
                                     if (!pause(gap))
                                         return false;
                                     const size_t n = std::min(length, static_cast<size_t>(chunk));
                                     return sink.write(body.constData() + offset, n);
                                 });
    });
}

void LoopbackHttpServer::serveStalled(const QString& path, const QByteArray& head, Millis stall,
                                      const QByteArray& tail) {
    const QByteArray whole = head + tail;
    const size_t split = static_cast<size_t>(head.size());
    get(path, [this, whole, split, stall](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(static_cast<size_t>(whole.size()), "application/octet-stream",
                                 [this, whole, split, stall](size_t offset, size_t, httplib::DataSink& sink) {
                                     // The first call writes all of head; the next starts at
                                     // offset split, pauses, and then writes the rest. An empty
                                     // head makes the first call pause at once.
                                     if (offset < split)
                                         return sink.write(whole.constData(), split);
                                     if (!pause(stall))
                                         return false;
                                     return sink.write(whole.constData() + offset, whole.size() - offset);
                                 });
    });
}

void LoopbackHttpServer::serveLate(const QString& path, Millis delay, int status) {
    get(path, [this, delay, status](const httplib::Request&, httplib::Response& res) {
        (void)pause(delay);
        // The status is set even when pause was cut short by stopping.
        res.status = status;
    });
}

void LoopbackHttpServer::serveGenerated(const QString& path, int64_t size) {
    // One period of the pattern fits any offset, so blocks are cut from a prepared buffer.
    static constexpr size_t Block = 23 * 64 * 1024;
    // The pattern is Block plus 23 bytes, so starting at any offset modulo 23 still leaves Block
    // bytes. Offset 100 starts at 8, and pattern[8] equals generatedByte(100) because 100 modulo
    // 23 is 8.
    auto pattern = std::make_shared<std::string>(Block + 23, '\0');
    for (size_t i = 0; i < pattern->size(); ++i)
        (*pattern)[i] = generatedByte(static_cast<int64_t>(i));
    get(path, [size, pattern](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(static_cast<size_t>(size), "application/octet-stream",
                                 [pattern](size_t offset, size_t length, httplib::DataSink& sink) {
                                     const size_t start = offset % 23;
                                     // Block is a multiple of 23, so the next call's offset
                                     // continues the pattern where this write left off.
                                     const size_t n = std::min(length, Block);
                                     return sink.write(pattern->data() + start, n);
                                 });
    });
}

void LoopbackHttpServer::serveWithBasicAuth(const QString& path, const QByteArray& user, const QByteArray& password,
                                            const QByteArray& body) {
    // The expected header is "Basic " plus the base64 of "user:password".
    const std::string expected = "Basic " + (user + ":" + password).toBase64().toStdString();
    get(path, [expected, body](const httplib::Request& req, httplib::Response& res) {
        // The comparison is exact, including the case of the scheme word.
        if (req.get_header_value("Authorization") != expected) {
            res.status = 401;
            res.set_header("WWW-Authenticate", "Basic realm=\"loopback\"");
            res.set_content("denied", "text/plain");
            return;
        }
        res.set_content(body.toStdString(), "application/octet-stream");
    });
}

void LoopbackHttpServer::serveFormEcho(const QString& path, int status, Millis delay) {
    // POST routes bypass get, so this handler records the request itself.
    FServer->Post(exactPattern(path), [this, status, delay](const httplib::Request& req, httplib::Response& res) {
        record(req);
        if (delay.count() > 0)
            pause(delay);
        res.status = status;
        res.set_content("ok", "text/plain");
    });
}

void LoopbackHttpServer::serveFormEcho(const QString& path, std::function<int(const LoopbackRequest&)> statusFor) {
    FServer->Post(exactPattern(path),
                  [this, statusFor = std::move(statusFor)](const httplib::Request& req, httplib::Response& res) {
                      // statusFor receives the same recorded copy that was stored.
                      res.status = statusFor(record(req));
                      res.set_content("ok", "text/plain");
                  });
}

std::vector<LoopbackRequest> LoopbackHttpServer::requests() const {
    // A copy is returned so callers can iterate it without the lock while handler threads keep
    // appending.
    std::lock_guard guard(FLock);
    return FRequests;
}

std::vector<LoopbackRequest> LoopbackHttpServer::requestsFor(const QString& path) const {
    std::vector<LoopbackRequest> out;
    // Matches Path, which excludes the query, exactly against the UTF-8 form of path; Target keeps
    // the query.
    const QByteArray p = path.toUtf8();
    for (LoopbackRequest& r : requests())
        if (r.Path == p)
            out.push_back(std::move(r));
    return out;
}

LoopbackRequest LoopbackHttpServer::lastRequest(const QString& path) const {
    std::vector<LoopbackRequest> all = requestsFor(path);
    // A default-constructed record when the path got no request.
    return all.empty() ? LoopbackRequest{} : all.back();
}
