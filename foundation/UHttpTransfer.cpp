/*
 * Runs one HTTP or HTTPS exchange over libcurl for the request a caller describes, and returns
 * what happened as an outcome. Perform builds an easy handle and drives it through the session's
 * multi handle in a polling loop that enforces read, total and minimum-speed time-outs. libcurl's
 * header, body, upload-progress and pre-request callbacks all share an Exchange that collects the
 * response, counts traffic and records the first reason to stop. The callbacks never throw into
 * libcurl: they set a flag or keep the exception and return a value that aborts the transfer.
 * Cookies persist in the session between calls, while the trusted CA file is shared by all
 * sessions under one mutex.
 */
#include "foundation/UHttpTransfer.h"

#include "foundation/UInternetErrors.h"
#include "foundation/UMultiPartFormData.h"
#include "platform/WinErrors.h"

#include <QDateTime>
#include <QFileInfo>
#include <QIODevice>
#include <QMutex>
#include <QMutexLocker>
#include <cerrno>
#include <chrono>
#include <curl/curl.h>
#include <exception>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Large blocks keep the per-block work (progress, stream writes) small against the data moved.
constexpr long ReceiveBufferSize = 256 * 1024;
// How often a silent transfer asks its progress sink whether to go on.
constexpr milliseconds IdleTick{500};
// The longest single wait, so cancellation and time-outs are noticed promptly.
constexpr milliseconds PollSlice{100};

// Function-local statics give one lock and one CA path per process, shared by every session. The
// path is only read or written under this lock.
QMutex& caLock() {
    static QMutex lock;
    return lock;
}

QString& caFile() {
    static QString path;
    return path;
}

// libcurl's global setup runs once per process, before the first handle, however many sessions are
// built on however many threads.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// curl_getdate parses an HTTP date to seconds since the epoch. A failed parse, or a time not after
// the epoch, gives 0 just like a missing header; otherwise the result is in local time.
TDateTime httpDateToLocal(const QByteArray& text) {
    if (text.isEmpty())
        return 0;
    const time_t t = curl_getdate(text.constData(), nullptr);
    if (t <= 0)
        return 0;
    return DateTimeScale::fromQDateTime(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(t)));
}

// State shared with libcurl's callbacks during one exchange.
struct Exchange {
    const THttpRequest* Request = nullptr;
    CURL* Easy = nullptr;
    THTTPResponse Response;
    // Status of the answer whose headers or body are being read; each status line replaces it.
    int CurrentStatus = 0;
    int64_t Delivered = 0;
    // Content length of the successful answer, read when its first body block arrives; -1 when
    // unknown.
    int64_t Announced = -1;
    // Body bytes of the current answer that are not the resource (error and redirect pages).
    int64_t Dropped = 0;
    // Bytes moved either way, and where the current window of the minimum speed began.
    int64_t Traffic = 0;
    int64_t WindowTraffic = 0;
    Clock::time_point WindowStart = Clock::now();
    // These make OnWorkBegin run at most once per direction, and OnWorkEnd run only for a
    // direction that began.
    bool ReadBegun = false;
    bool WriteBegun = false;
    // libcurl reports the cumulative upload count, so the last value is kept and only the
    // difference is added to Traffic.
    int64_t LastUploaded = 0;
    // Set once the request is about to be sent. The read time-out counts only from then, so
    // connecting is left to the connect time-out.
    bool Connected = false;
    bool Cancelled = false;
    // A Windows error code; any nonzero value stops the loop.
    int BodyWriteError = 0;
    Clock::time_point LastActivity = Clock::now();
    Clock::time_point LastIdleCall = Clock::now();
    // An exception of a sink or an event, kept until libcurl's frames are left.
    std::exception_ptr Failure;

    void touch() { LastActivity = Clock::now(); }
};

// Owns the handles of one exchange, so they are released however Perform is left.
struct ExchangeHandles {
    CURLM* Multi = nullptr;
    CURL* Easy = nullptr;
    curl_slist* Headers = nullptr;
    curl_mime* Mime = nullptr;
    bool Added = false;

    // The easy handle leaves the multi handle before it is cleaned up. The header list and the
    // form are freed only after the easy handle that uses them.
    ~ExchangeHandles() {
        if (Added)
            curl_multi_remove_handle(Multi, Easy);
        if (Easy)
            curl_easy_cleanup(Easy);
        curl_slist_free_all(Headers);
        if (Mime)
            curl_mime_free(Mime);
    }
};

bool isSuccessStatus(int status) {
    return status >= 200 && status <= 299;
}

// A resource announced larger than the request may take is refused before its body is read.
bool announcesTooMuch(const Exchange& x, const QByteArray& name, const QByteArray& value) {
    const THttpRequest& r = *x.Request;
    // There is no limit when MaxBodyBytes is 0 or less. A HEAD answer announces a length without
    // sending a body, and non-success answers are bounded by their dropped bytes instead. An
    // unreadable length is ignored here.
    if (r.MaxBodyBytes <= 0 || r.Method == THttpMethod::Head || !isSuccessStatus(x.CurrentStatus) ||
        name.compare("Content-Length", Qt::CaseInsensitive) != 0)
        return false;
    bool ok = false;
    const qint64 length = value.toLongLong(&ok);
    return ok && length > r.MaxBodyBytes;
}

// Called once per header line, status line included. Returning a count other than n makes libcurl
// stop the transfer with a write error; this is how an oversized announcement ends the exchange
// before any body is read.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* x = static_cast<Exchange*>(user);
    const size_t n = size * count;
    x->touch();
    x->Traffic += static_cast<int64_t>(n);
    QByteArray line(data, static_cast<qsizetype>(n));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith("HTTP/")) {
        // Every answer (redirect, challenge, interim) starts over; the last one is kept.
        x->Response = THTTPResponse{};
        x->Response.ResponseText = line;
        const QList<QByteArray> parts = line.split(' ');
        // The second word is the status, e.g. 404 from "HTTP/1.1 404 Not Found"; it is 0 when
        // there is no second word.
        x->CurrentStatus = parts.size() > 1 ? parts[1].toInt() : 0;
        x->Response.ResponseCode = x->CurrentStatus;
        x->Dropped = 0;
        return n;
    }
    const qsizetype colon = line.indexOf(':');
    // Lines without a name before a colon, such as the blank line that ends the headers, are not
    // stored.
    if (colon > 0) {
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        x->Response.RawHeaders.append({name, value});
        if (announcesTooMuch(*x, name, value)) {
            x->BodyWriteError = WinError::FileTooLarge;
            return 0;
        }
    }
    return n;
}

// Handles one body block: it is counted, checked against the size limit, written to the caller's
// stream and reported. Returning 0 makes libcurl stop, and the reason is left in BodyWriteError or
// Cancelled for Perform.
size_t deliverBody(Exchange* x, char* data, size_t n) {
    const THttpRequest& r = *x->Request;
    // Only a successful answer's body is the resource; error and redirect pages are dropped, but an
    // endless one must not keep the transfer going either.
    if (!isSuccessStatus(x->CurrentStatus)) {
        x->Dropped += static_cast<int64_t>(n);
        if (r.MaxBodyBytes > 0 && x->Dropped > r.MaxBodyBytes) {
            x->BodyWriteError = WinError::FileTooLarge;
            return 0;
        }
        return n;
    }
    // First block of the successful answer. The announced length is read now, after any redirects,
    // and OnWorkBegin gets 0 when the length is unknown.
    if (!x->ReadBegun) {
        x->ReadBegun = true;
        curl_off_t len = -1;
        if (curl_easy_getinfo(x->Easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len) == CURLE_OK && len >= 0)
            x->Announced = len;
        if (r.OnWorkBegin)
            r.OnWorkBegin(TWorkMode::wmRead, std::max<int64_t>(x->Announced, 0));
    }
    // Both the announced and the delivered size count. With a limit of 1000 and 900 bytes
    // delivered, a block of 200 makes 1100 and stops the transfer.
    if (r.MaxBodyBytes > 0 &&
        (x->Announced > r.MaxBodyBytes || x->Delivered + static_cast<int64_t>(n) > r.MaxBodyBytes)) {
        x->BodyWriteError = WinError::FileTooLarge;
        return 0;
    }
    if (r.Body) {
        // errno is cleared so a stale value is not taken as the cause of a short write. When the
        // write sets no errno, a generic write fault is reported.
        errno = 0;
        if (r.Body->write(data, static_cast<qint64>(n)) != static_cast<qint64>(n)) {
            x->BodyWriteError = errno ? winErrorFromErrno(errno) : WinError::WriteFault;
            return 0;
        }
    }
    x->Delivered += static_cast<int64_t>(n);
    if (r.OnWork)
        r.OnWork(TWorkMode::wmRead, x->Delivered);
    // OnBlock answering false cancels the transfer.
    if (r.OnBlock && !r.OnBlock(x->Delivered, x->Announced)) {
        x->Cancelled = true;
        return 0;
    }
    return n;
}

// Exceptions must not cross libcurl's C frames, so one is kept in Failure and the block is
// refused. Perform rethrows it after the loop.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* x = static_cast<Exchange*>(user);
    x->touch();
    x->Traffic += static_cast<int64_t>(size * count);
    try {
        return deliverBody(x, data, size * count);
    } catch (...) {
        x->Failure = std::current_exception();
        return 0;
    }
}

// OnWorkBegin for writing runs only once the upload total is known and positive. Traffic grows by
// the new bytes only, so reports of 4096 then 10240 add 6144.
void reportUpload(Exchange* x, curl_off_t ultotal, curl_off_t ulnow) {
    const THttpRequest& r = *x->Request;
    if (ultotal > 0 && !x->WriteBegun) {
        x->WriteBegun = true;
        if (r.OnWorkBegin)
            r.OnWorkBegin(TWorkMode::wmWrite, ultotal);
    }
    if (ulnow > x->LastUploaded) {
        x->Traffic += ulnow - x->LastUploaded;
        x->LastUploaded = ulnow;
        x->touch();
        if (r.OnWork)
            r.OnWork(TWorkMode::wmWrite, ulnow);
    }
}

// Download figures are ignored here because onBody already counts body bytes. A nonzero return
// aborts the transfer.
int onTransferInfo(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
    auto* x = static_cast<Exchange*>(user);
    try {
        reportUpload(x, ultotal, ulnow);
        return 0;
    } catch (...) {
        x->Failure = std::current_exception();
        return 1;
    }
}

// Runs when the connection is ready and the request is about to go out. From here on, silence
// counts toward the read time-out.
int onPrerequest(void* user, char*, char*, int, int) {
    auto* x = static_cast<Exchange*>(user);
    x->Connected = true;
    x->touch();
    return CURL_PREREQFUNC_OK;
}

// Takes user info out of the address so it is only ever sent as credentials.
QByteArray addressWithoutUserInfo(const QString& url, QString& user, QString& password) {
    QByteArray out = url.toUtf8();
    CURLU* u = curl_url();
    if (!u)
        return out;
    if (curl_url_set(u, CURLUPART_URL, out.constData(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        char* part = nullptr;
        bool hadUserInfo = false;
        if (curl_url_get(u, CURLUPART_USER, &part, CURLU_URLDECODE) == CURLUE_OK) {
            hadUserInfo = true;
            if (user.isEmpty())
                user = QString::fromUtf8(part);
            curl_free(part);
        }
        if (curl_url_get(u, CURLUPART_PASSWORD, &part, CURLU_URLDECODE) == CURLUE_OK) {
            hadUserInfo = true;
            if (password.isEmpty())
                password = QString::fromUtf8(part);
            curl_free(part);
        }
        if (hadUserInfo) {
            curl_url_set(u, CURLUPART_USER, nullptr, 0);
            curl_url_set(u, CURLUPART_PASSWORD, nullptr, 0);
            if (curl_url_get(u, CURLUPART_URL, &part, CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
                out = QByteArray(part);
                curl_free(part);
            }
        }
    }
    curl_url_cleanup(u);
    return out;
}

// BasicAtOnce allows Basic only, so libcurl sends the credentials with the first request.
// BasicOnly adds CURLAUTH_ONLY. OnChallenge lets libcurl pick Basic or Digest from the server's
// challenge.
long authMask(THttpAuthMode mode) {
    switch (mode) {
    case THttpAuthMode::BasicAtOnce:
        return CURLAUTH_BASIC;
    case THttpAuthMode::BasicOnly:
        return CURLAUTH_BASIC | CURLAUTH_ONLY;
    case THttpAuthMode::DigestOnly:
        return CURLAUTH_DIGEST;
    case THttpAuthMode::OnChallenge:
        break;
    }
    return CURLAUTH_BASIC | CURLAUTH_DIGEST;
}

// Each field becomes one part. A file part is read from disk by libcurl during the upload, and
// only the file's last path component is sent as its name.
curl_mime* buildForm(CURL* easy, const TMultiPartFormData& form) {
    curl_mime* mime = curl_mime_init(easy);
    for (const TMultiPartFormData::TPart& p : form.Parts()) {
        curl_mimepart* part = curl_mime_addpart(mime);
        curl_mime_name(part, p.FieldName.toUtf8().constData());
        if (p.IsFile) {
            curl_mime_filedata(part, QFile::encodeName(p.FileName).constData());
            curl_mime_filename(part, QFileInfo(p.FileName).fileName().toUtf8().constData());
        } else {
            curl_mime_data(part, p.Value.constData(), static_cast<size_t>(p.Value.size()));
        }
        if (!p.ContentType.isEmpty())
            curl_mime_type(part, p.ContentType.toUtf8().constData());
    }
    return mime;
}

} // namespace

struct THttpSession::Impl {
    // One multi handle per session, reused by every Perform call, so libcurl may keep connections
    // open between exchanges.
    CURLM* Multi = nullptr;
};

THttpSession::THttpSession() : FImpl(std::make_unique<Impl>()) {
    globalInit();
    FImpl->Multi = curl_multi_init();
}

THttpSession::~THttpSession() {
    if (FImpl->Multi)
        curl_multi_cleanup(FImpl->Multi);
}

// The path is read at the start of each Perform, so a change affects only transfers started
// afterwards. An empty path leaves libcurl's default CA store in use.
void THttpSession::SetTrustedCAFile(const QString& path) {
    QMutexLocker guard(&caLock());
    caFile() = path;
}

QString THttpSession::TrustedCAFile() {
    QMutexLocker guard(&caLock());
    return caFile();
}

THttpOutcome THttpSession::Perform(const THttpRequest& r) {
    THttpOutcome out;
    // Taking the handle out of the multi handle may still call the callbacks and write the error
    // text, so what they point at is made before the handles and outlives them.
    Exchange x;
    x.Request = &r;
    // Zeroed so that when libcurl writes no message the text stays empty, and the generic text of
    // the code is used instead.
    char errorText[CURL_ERROR_SIZE] = {};
    ExchangeHandles handles;
    handles.Multi = FImpl->Multi;
    handles.Easy = curl_easy_init();
    CURL* easy = handles.Easy;
    // The handles' destructor releases whatever was created before the throw.
    if (!easy || !handles.Multi)
        throw EInternetError(QStringLiteral("The HTTP library could not start a transfer"));
    x.Easy = easy;

    // Copies, because addressWithoutUserInfo fills them from the address when they are empty.
    QString user = r.UserName;
    QString password = r.Password;
    const QByteArray url = addressWithoutUserInfo(r.URL, user, password);
    const QByteArray userBytes = user.toUtf8();
    const QByteArray passwordBytes = password.toUtf8();
    const QByteArray caPath = QFile::encodeName(TrustedCAFile());

    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    // No signals are used for time-outs, as several threads may run transfers.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Only HTTP and HTTPS are allowed, both for the first request and for any redirect.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Trekora");
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, ReceiveBufferSize);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &x);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &x);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onTransferInfo);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &x);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, onPrerequest);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &x);

    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // The named TLS version is the minimum accepted.
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, r.RequireTLS13 ? CURL_SSLVERSION_TLSv1_3 : CURL_SSLVERSION_TLSv1_2);
    if (!caPath.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, caPath.constData());

    // Proxies come from the settings only: the environment's proxy variables are ignored.
    const QByteArray proxy = r.Proxy.Server.contains(QLatin1String("://")) || r.Proxy.Server.isEmpty()
                                 ? r.Proxy.Server.toUtf8()
                                 : ("http://" + r.Proxy.Server).toUtf8();
    const QByteArray proxyUser = r.Proxy.UserName.toUtf8();
    const QByteArray proxyPassword = r.Proxy.Password.toUtf8();
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.constData());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    if (!proxy.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_PROXYPORT, static_cast<long>(r.Proxy.Port));
        curl_easy_setopt(easy, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        // The proxy's answer to CONNECT is not passed to onHeader, so it cannot become the
        // response.
        curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        if (!proxyUser.isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_PROXYAUTH, CURLAUTH_BASIC);
            curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        }
    }

    // Credentials go only to the host that was asked; a redirect elsewhere drops them.
    curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
    // Without a user name, no server authentication is set up.
    if (!userBytes.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, authMask(r.AuthMode));
        curl_easy_setopt(easy, CURLOPT_USERNAME, userBytes.constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, passwordBytes.constData());
    }

    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, r.FollowRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(r.MaxRedirects));
    if (r.ConnectTimeoutMs > 0)
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.ConnectTimeoutMs));

    // An empty cookie file turns on libcurl's cookie engine without reading any file; the
    // session's stored cookie lines are then fed back in.
    if (r.UseCookies) {
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
        for (const QString& line : FCookies)
            curl_easy_setopt(easy, CURLOPT_COOKIELIST, line.toUtf8().constData());
    }

    // A reference into the handles, so the list is freed with them, including the "Expect:" line
    // added for posts.
    curl_slist*& headers = handles.Headers;
    for (const QString& h : r.Headers)
        headers = curl_slist_append(headers, h.toUtf8().constData());
    switch (r.Method) {
    case THttpMethod::Head:
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        break;
    case THttpMethod::Post:
        // A post without a form still sends an empty multipart body.
        handles.Mime = r.Form ? buildForm(easy, *r.Form) : curl_mime_init(easy);
        curl_easy_setopt(easy, CURLOPT_MIMEPOST, handles.Mime);
        // Servers that never answer "100 Continue" would otherwise delay every large post.
        headers = curl_slist_append(headers, "Expect:");
        break;
    case THttpMethod::Get:
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        break;
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

    CURLM* multi = handles.Multi;
    // Added records success, so the destructor removes the handle only when it was actually added.
    handles.Added = curl_multi_add_handle(multi, easy) == CURLM_OK;
    // A zero or negative setting turns a limit off. The speed check needs both a rate and a
    // window.
    const milliseconds readLimit{r.ReadTimeoutMs > 0 ? r.ReadTimeoutMs : 0};
    const milliseconds totalLimit{r.TotalTimeoutMs > 0 ? r.TotalTimeoutMs : 0};
    const milliseconds speedWindow{r.MinimumBytesPerSecond > 0 && r.MinimumSpeedWindowMs > 0 ? r.MinimumSpeedWindowMs
                                                                                             : 0};
    // Bytes a window must carry: 2000 bytes per second over a 5000 ms window is 10000.
    const int64_t windowMinimum = r.MinimumBytesPerSecond * speedWindow.count() / 1000;
    const Clock::time_point started = Clock::now();
    x.WindowStart = started;
    bool readTimedOut = false;
    int running = 1;
    // Each pass lets libcurl work, then stops on completion, a libcurl error, cancellation, a body
    // error or a kept exception before the clocks are checked.
    while (running) {
        if (curl_multi_perform(multi, &running) != CURLM_OK || !running || x.Cancelled || x.BodyWriteError || x.Failure)
            break;
        const Clock::time_point now = Clock::now();
        const auto silence = now - x.LastActivity;
        // Read time-out: silence since the last activity of a connected exchange.
        if (readLimit.count() > 0 && x.Connected && silence >= readLimit) {
            readTimedOut = true;
            break;
        }
        // The total limit counts from the start, connecting included, and is also reported as a
        // read time-out.
        if (totalLimit.count() > 0 && now - started >= totalLimit) {
            readTimedOut = true;
            break;
        }
        // Silent and trickling servers alike: too few bytes over a whole window end the exchange.
        if (speedWindow.count() > 0 && now - x.WindowStart >= speedWindow) {
            // Traffic counts header, body and upload bytes, so each window is judged on all of
            // them.
            if (x.Traffic - x.WindowTraffic < windowMinimum) {
                readTimedOut = true;
                break;
            }
            x.WindowStart = now;
            x.WindowTraffic = x.Traffic;
        }
        // During silence, OnBlock is called at most once every IdleTick, so its sink can still
        // cancel. Delivered and Announced are passed as they stand.
        if (r.OnBlock && silence >= IdleTick && now - x.LastIdleCall >= IdleTick) {
            x.LastIdleCall = now;
            if (!r.OnBlock(x.Delivered, x.Announced)) {
                x.Cancelled = true;
                break;
            }
        }
        milliseconds wait = PollSlice;
        // With a read limit, the wait ends when the limit would expire, kept between 1 ms and
        // PollSlice. With 30000 ms allowed and 29950 ms of silence, the wait is 50 ms.
        if (readLimit.count() > 0 && x.Connected)
            wait =
                std::clamp(std::chrono::duration_cast<milliseconds>(readLimit - silence), milliseconds{1}, PollSlice);
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
    }

    // When the loop was left before libcurl finished this handle (cancellation, time-out or size
    // limit), no done message exists and the outcome keeps this code.
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy)
            result = msg->data.result;
    // A kept exception is rethrown before any end event runs, and the handles are released during
    // unwinding.
    if (x.Failure)
        std::rethrow_exception(x.Failure);

    if (x.ReadBegun && r.OnWorkEnd)
        r.OnWorkEnd(TWorkMode::wmRead);
    if (x.WriteBegun && r.OnWorkEnd)
        r.OnWorkEnd(TWorkMode::wmWrite);

    // All cookies libcurl now holds replace the stored list, so the next Perform starts with them.
    // If they cannot be read, the old list stays.
    if (r.UseCookies) {
        curl_slist* cookies = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &cookies) == CURLE_OK) {
            FCookies.clear();
            for (curl_slist* c = cookies; c; c = c->next)
                FCookies.append(QString::fromUtf8(c->data));
            curl_slist_free_all(cookies);
        }
    }

    out.CurlCode = static_cast<int>(result);
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &out.OsErrno);
    curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &out.ProxyConnectCode);
    out.Cancelled = x.Cancelled;
    out.ReadTimedOut = readTimedOut;
    out.BodyWriteError = x.BodyWriteError;
    // Uses libcurl's detailed message when it wrote one, otherwise the generic text of the result
    // code.
    out.ErrorText = QString::fromUtf8(errorText);
    if (out.ErrorText.isEmpty() && result != CURLE_OK)
        out.ErrorText = QString::fromUtf8(curl_easy_strerror(result));
    out.Response = std::move(x.Response);
    // ContentLength, Last-Modified and Date come from the last answer's headers. A missing,
    // unreadable or negative length gives -1.
    const QByteArray length = out.Response.Header("Content-Length");
    bool ok = false;
    const qint64 n = length.toLongLong(&ok);
    out.Response.ContentLength = ok && n >= 0 ? n : -1;
    out.Response.LastModified = httpDateToLocal(out.Response.Header("Last-Modified"));
    out.Response.Date = httpDateToLocal(out.Response.Header("Date"));
    return out;
}
