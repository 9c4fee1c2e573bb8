/*
 * Carries out the client's downloads, posts and HEAD queries over one THttpSession. BuildRequest
 * copies the client's settings into a THttpRequest; each call adds body, size limits and
 * callbacks, Run performs it and stores the response in FResponse, and ResultCode reduces the
 * outcome to one code, throwing EInternetError only for failures of the library itself. Socket
 * failures pass through NoteSocketFailure, which raises OnConnectionFailed once until a successful
 * download or an answered post clears FConnectionFailed.
 */
#include "foundation/UInternetInterface.h"

#include "foundation/UInternetSettings.h"
#include "platform/WinErrors.h"

#include <algorithm>
#include <cmath>
#include <curl/curl.h>

namespace {

// Addresses shorter than "http://x" cannot name a resource.
constexpr int MinimumURLLength = 7;

bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}

// 333 of 1000 gives 33; an unknown or zero total gives 0, and more than the total is held at 100.
uint8_t percentOf(int64_t done, int64_t total) {
    if (total <= 0)
        return 0;
    const double p = std::nearbyint(static_cast<double>(done) * 100.0 / static_cast<double>(total));
    return static_cast<uint8_t>(std::clamp(p, 0.0, 100.0));
}

// basicAtOnce wins over the scheme; haAuto leaves the choice to the server's challenge.
THttpAuthMode authModeOf(bool basicAtOnce, THTTPAuthentication scheme) {
    if (basicAtOnce)
        return THttpAuthMode::BasicAtOnce;
    switch (scheme) {
    case THTTPAuthentication::haBasic:
        return THttpAuthMode::BasicOnly;
    case THTTPAuthentication::haDigest:
        return THttpAuthMode::DigestOnly;
    case THTTPAuthentication::haAuto:
        break;
    }
    return THttpAuthMode::OnChallenge;
}

// A complete answer arrived, whatever its status (an unfollowed redirect chain counts too).
bool answered(const THttpOutcome& o) {
    // A chain cut by MaxRedirects still counts when a status arrived, so that status is reported
    // rather than a failure.
    return !o.Cancelled && !o.ReadTimedOut && !o.BodyWriteError && o.Response.ResponseCode > 0 &&
           (o.CurlCode == CURLE_OK || o.CurlCode == CURLE_TOO_MANY_REDIRECTS);
}

// A request nobody can cancel must end by itself: deadlines for connecting (the client's or the
// settings' shorter one stays) and for the whole exchange.
void boundUncancellable(THttpRequest& r, const TRequestLimits& limits) {
    // Replaces the client's total deadline outright. Client connect 30000 and settings 10000 give
    // 10000; client 0 gives 10000; settings 0 keep the client's value.
    r.TotalTimeoutMs = limits.TotalDeadlineMilliSeconds;
    const int connect = limits.ConnectDeadlineMilliSeconds;
    if (connect > 0 && (r.ConnectTimeoutMs <= 0 || r.ConnectTimeoutMs > connect))
        r.ConnectTimeoutMs = connect;
}

} // namespace

TInternetInterface::TInternetInterface(TInternetServices Services) : FServices(std::move(Services)) {}
TInternetInterface::~TInternetInterface() = default;

THttpRequest TInternetInterface::BuildRequest(THttpMethod method, const QString& URL,
                                              const TInternetSettings& settings) const {
    THttpRequest r;
    r.URL = URL;
    r.Proxy = SelectProxy(URL, settings);
    r.FollowRedirects = HandleRedirects;
    r.MaxRedirects = RedirectMaximum;
    r.UseCookies = AllowCookies;
    r.UserName = Username;
    r.Password = Password;
    r.AuthMode = authModeOf(BasicAuthentication, Authentication);
    r.Headers = CustomHeaders;
    // Any other choice allows TLS 1.2 or newer.
    r.RequireTLS13 = SSLMethod == TSSLVersion::sslvTLSv1_3;
    r.ConnectTimeoutMs = ConnectionTimeout;
    r.ReadTimeoutMs = ReadTimeout;
    r.OnWorkBegin = OnWorkBegin;
    r.OnWork = OnWork;
    r.OnWorkEnd = OnWorkEnd;
    r.Method = method;
    const TRequestLimits& limits = FServices.Limits;
    r.MinimumBytesPerSecond = limits.MinimumBytesPerSecond;
    r.MinimumSpeedWindowMs = limits.MinimumSpeedWindowMilliSeconds;
    switch (method) {
    case THttpMethod::Get:
        // The settings' time-outs replace the client's own for this request only.
        if (settings.ConnectionTimeoutMilliSeconds >= 0)
            r.ConnectTimeoutMs = settings.ConnectionTimeoutMilliSeconds;
        if (settings.ReadTimeoutMilliSeconds >= 0)
            r.ReadTimeoutMs = settings.ReadTimeoutMilliSeconds;
        break;
    case THttpMethod::Head:
        break;
    case THttpMethod::Post:
        if (!ContentEncoding.isEmpty())
            r.Headers.append(QStringLiteral("Content-Encoding: ") + ContentEncoding);
        break;
    }
    return r;
}

THttpOutcome TInternetInterface::Run(const THttpRequest& request) {
    THttpOutcome o = FSession.Perform(request);
    // Overwritten on every run, failed ones included.
    FResponse = o.Response;
    return o;
}

// Cancel, time bound and write error are checked before the status, so a cancelled transfer that
// had received 200 still reports Cancelled. An answered 404 returns 404, any 2xx Success, a proxy
// refusal such as 407 its code.
int TInternetInterface::ResultCode(const THttpOutcome& o) const {
    if (o.Cancelled)
        return WinError::Cancelled;
    if (o.ReadTimedOut)
        return WinError::Timeout;
    if (o.BodyWriteError)
        return o.BodyWriteError;
    if (answered(o))
        return isSuccess(o.Response.ResponseCode) ? WinError::Success : o.Response.ResponseCode;
    if (o.ProxyConnectCode >= 400)
        return static_cast<int>(o.ProxyConnectCode);
    const TTransferFailure f = classifyCurlFailure(o.CurlCode, o.OsErrno);
    if (f.Kind == TTransferFailureKind::Internal)
        throw EInternetError(QStringLiteral("HTTP transfer failed: ") + o.ErrorText);
    return f.ErrorCode;
}

void TInternetInterface::NoteSocketFailure() {
    // Only the first failure of a run raises the notice; ConnectionCheckSilent skips the call but
    // still sets the flag.
    if (!FConnectionFailed && !ConnectionCheckSilent && OnConnectionFailed)
        OnConnectionFailed();
    FConnectionFailed = true;
}

namespace {
bool isSocketFailure(const THttpOutcome& o) {
    // Repeats ResultCode's earlier checks, so only outcomes whose code came from
    // classifyCurlFailure as Socket count; a proxy's 407 does not.
    return !answered(o) && !o.Cancelled && !o.ReadTimedOut && !o.BodyWriteError && o.ProxyConnectCode < 400 &&
           classifyCurlFailure(o.CurlCode, o.OsErrno).Kind == TTransferFailureKind::Socket;
}
} // namespace

void TInternetInterface::BoundRequestTime() {
    // The client's time-outs are replaced by the values BoundedRequestTimeouts derives from the
    // current settings.
    const TRequestBounds b = BoundedRequestTimeouts(FServices.CurrentSettings());
    ConnectionTimeout = b.ConnectionTimeoutMilliSeconds;
    ReadTimeout = b.ReadTimeoutMilliSeconds;
}

bool TInternetInterface::GetData(const QString& URL, QIODevice* ResponseStream, IProgress* Progress, int& ErrorCode) {
    ErrorCode = WinError::Success;
    // "http:/" has six characters and fails here without any request.
    if (URL.length() < MinimumURLLength) {
        ErrorCode = WinError::InvalidData;
        return false;
    }
    THttpRequest r = BuildRequest(THttpMethod::Get, URL, FServices.CurrentSettings());
    r.Body = ResponseStream;
    r.MaxBodyBytes = MaxDownloadBytes;
    if (!Progress) {
        // Without a sink nothing can cancel it: a small document with deadlines.
        const TRequestLimits& limits = FServices.Limits;
        boundUncancellable(r, limits);
        // Without Progress a limit of 0 falls back to SmallDocumentMaxBytes; with Progress 0
        // leaves the body unbounded.
        if (r.MaxBodyBytes <= 0)
            r.MaxBodyBytes = limits.SmallDocumentMaxBytes;
    }
    if (Progress)
        r.OnBlock = [Progress](int64_t done, int64_t total) {
            bool aborted = false;
            Progress->SetProgress(percentOf(done, total), aborted);
            return !aborted;
        };
    const THttpOutcome o = Run(r);
    ErrorCode = ResultCode(o);
    if (ErrorCode == WinError::Success) {
        // Cookies are copied only after success, so a failed exchange leaves the stored ones
        // unchanged.
        FCookieManager = FSession.Cookies();
        FConnectionFailed = false;
        return true;
    }
    if (isSocketFailure(o))
        NoteSocketFailure();
    return false;
}

bool TInternetInterface::GetData(const QString& URL, QIODevice* ResponseStream) {
    int ignored = 0;
    return GetData(URL, ResponseStream, nullptr, ignored);
}

THttpOutcome TInternetInterface::Head(const QString& URL, bool basicAtOnce) {
    THttpRequest r = BuildRequest(THttpMethod::Head, URL, FServices.CurrentSettings());
    boundUncancellable(r, FServices.Limits);
    if (basicAtOnce)
        r.AuthMode = THttpAuthMode::BasicAtOnce;
    THttpOutcome o = Run(r);
    // Called only for its throw on library failures; the code itself is dropped.
    if (!answered(o))
        (void)ResultCode(o); // raises for failures of the library itself
    return o;
}

bool TInternetInterface::URLExists(const QString& URL) {
    const THttpOutcome o = Head(URL, false);
    if (!answered(o))
        return false;
    const int s = o.Response.ResponseCode;
    // Any other status, 303 and 404 among them, counts as absent, as does any failure.
    return s == 200 || s == 301 || s == 302 || s == 307 || s == 401;
}

int64_t TInternetInterface::GetContentLength(const QString& URL) {
    const THttpOutcome o = Head(URL, false);
    // 0 stands for failure and non-2xx answers alike, so it cannot tell an empty resource from an
    // unreachable one.
    if (!answered(o) || !isSuccess(o.Response.ResponseCode))
        return 0;
    return o.Response.ContentLength;
}

bool TInternetInterface::GetINetFileTime(const QString& SourceURL, TDateTime& FileDateTime) {
    FileDateTime = 0;
    const THttpOutcome o = Head(SourceURL, true);
    if (!answered(o) || !isSuccess(o.Response.ResponseCode))
        return false;
    // Last-Modified is preferred and the Date header used without it; false when neither gave a
    // time.
    FileDateTime = o.Response.LastModified != 0 ? o.Response.LastModified : o.Response.Date;
    return FileDateTime != 0;
}

bool TInternetInterface::PostData(const QString& URL, const TMultiPartFormData* Data, QIODevice* ResponseStream) {
    // A null form returns false without any request.
    if (URL.length() < MinimumURLLength || !Data)
        return false;
    // Posts keep the client's own time-outs; the settings' values are for downloads.
    THttpRequest r = BuildRequest(THttpMethod::Post, URL, FServices.CurrentSettings());
    const TRequestLimits& limits = FServices.Limits;
    boundUncancellable(r, limits);
    r.Form = Data;
    r.Body = ResponseStream;
    // The reply is a small document, read (or dropped) only up to that size.
    r.MaxBodyBytes = limits.SmallDocumentMaxBytes;
    const THttpOutcome o = Run(r);
    if (answered(o)) {
        FConnectionFailed = false;
        // Any answer clears FConnectionFailed, yet only exactly 200 counts as success; 201 or 204
        // return false.
        return o.Response.ResponseCode == 200;
    }
    (void)ResultCode(o);
    if (isSocketFailure(o))
        NoteSocketFailure();
    return false;
}
