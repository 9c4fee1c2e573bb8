#pragma once
#include "foundation/UGuiInterfaces.h"
#include "foundation/UHttpResponse.h"
#include "foundation/UHttpTransfer.h"
#include "foundation/UInternetErrors.h"
#include "foundation/UInternetSettings.h"
#include "foundation/UMultiPartFormData.h"
#include "platform/DateTime.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdint>
#include <functional>

class QIODevice;

// TLS protocol floor of https requests; nothing older than TLS 1.2 is offered.
enum class TSSLVersion { sslvTLSv1_2, sslvTLSv1_3 };

// The scheme offered for the request's credentials when the server asks for them
// (BasicAuthentication sends basic authentication at once instead).
enum class THTTPAuthentication { haAuto, haBasic, haDigest };

using TNotifyEvent = std::function<void()>;

// The program's HTTP client: downloads into streams with progress and cancellation, HEAD queries
// and multipart posts, with the proxy and time-out settings applied to every request. One object
// is used by one thread at a time; its events and the progress sink run in that thread.
//
// The proxy and time-out values and the bounds every request keeps come from the services handed
// to the constructor; the settings are read afresh for each request.
//
// Every request ends: each keeps the minimum speed of the services' Limits, and one that nothing can
// cancel (HEAD, POST, a GET without progress sink) also its connect and overall deadlines; a bound
// that is hit ends the request with 1460. Post replies and GETs without sink take small documents only.
//
// Result codes: 0 success, 1223 cancelled, 1460 connect or read time-out, the HTTP status of a
// failed answer (an unfollowed redirect included), 13 for an address that is too short or not
// http/https, 38 for a body cut short, 12175 for a failed TLS check, else the socket error code.
class TInternetInterface {
public:
    explicit TInternetInterface(TInternetServices Services);
    ~TInternetInterface();
    TInternetInterface(const TInternetInterface&) = delete;
    TInternetInterface& operator=(const TInternetInterface&) = delete;

    // Downloads the resource into the stream (open for writing). Only a 2xx answer's body is written.
    bool GetData(const QString& URL, QIODevice* ResponseStream, IProgress* Progress, int& ErrorCode);
    bool GetData(const QString& URL, QIODevice* ResponseStream);
    // HEAD: True when the final status is 200, 301, 302, 307 or 401.
    [[nodiscard]] bool URLExists(const QString& URL);
    // HEAD: the announced length; -1 when the answer has none; 0 on any failure.
    [[nodiscard]] int64_t GetContentLength(const QString& URL);
    // HEAD with basic authentication: Last-Modified, else Date, in local time. False (and 0) when
    // neither is there or the request failed.
    bool GetINetFileTime(const QString& SourceURL, TDateTime& FileDateTime);
    // Multipart POST; True exactly when the answer's status is 200. Without a stream the answer is dropped.
    bool PostData(const QString& URL, const TMultiPartFormData* Data, QIODevice* ResponseStream);
    // Status line and headers of the last request.
    [[nodiscard]] const THTTPResponse& GetResponseData() const { return FResponse; }

    QString ContentEncoding = QStringLiteral("txt/plain; charset=utf-8");
    TSSLVersion SSLMethod = TSSLVersion::sslvTLSv1_2;
    int RedirectMaximum = 15;
    bool HandleRedirects = false;
    bool AllowCookies = true;
    // Cookies (Netscape lines) as they stood after the last successful GET.
    [[nodiscard]] const QStringList& CookieManager() const { return FCookieManager; }

    bool ConnectionCheckSilent = false;
    // Fires once per run of socket failures of GET and POST; the next success re-arms it.
    TNotifyEvent OnConnectionFailed;

    bool BasicAuthentication = false;
    THTTPAuthentication Authentication = THTTPAuthentication::haAuto;
    QString Username;
    QString Password;
    // Extra "Name: value" header lines sent with every request.
    QStringList CustomHeaders;

    // The client's own time-outs in milliseconds; 0 or less: no limit of its own.
    int ConnectionTimeout = 0;
    int ReadTimeout = 0;
    // Sets both time-outs to BoundedRequestTimeouts() of the current settings: for requests made on the user-interface
    // thread, which must end even where the settings leave the time-outs open (HEAD and POST read only these).
    void BoundRequestTime();
    // Above 0: GetData refuses a body larger than this many bytes (223), stopping as soon as the
    // answer announces or delivers more. Without it, a GET without progress sink takes a small
    // document at most (the services' Limits).
    int64_t MaxDownloadBytes = 0;

    TWorkBeginEvent OnWorkBegin;
    TWorkEvent OnWork;
    TWorkEndEvent OnWorkEnd;

    // File of certificate authorities trusted for https by every client of the process (empty: the
    // system's store). Peer and host name verification are always on.
    static void SetTrustedCAFile(const QString& path) { THttpSession::SetTrustedCAFile(path); }

private:
    THttpRequest BuildRequest(THttpMethod method, const QString& URL, const TInternetSettings& settings) const;
    THttpOutcome Run(const THttpRequest& request);
    [[nodiscard]] int ResultCode(const THttpOutcome& outcome) const;
    void NoteSocketFailure();
    THttpOutcome Head(const QString& URL, bool basicAtOnce);

    TInternetServices FServices;
    THttpSession FSession;
    THTTPResponse FResponse;
    QStringList FCookieManager;
    bool FConnectionFailed = false;
};

// The account of one download. It travels only as the request's basic authentication, never
// inside an address, and the client offers it to no host but the address's own.
struct TInternetCredentials {
    QString Username;
    QString Password;
    [[nodiscard]] bool IsEmpty() const { return Username.isEmpty() && Password.isEmpty(); }
};

// Free routines over temporary clients made with Net. Result codes as above; DownloadFileFromURL adds 2 (the
// target could not be opened), 5 (it could not be created) and 1392 (any other file error).

// Writes to a temporary sibling and puts it in place only when the download is complete: a failed
// or cancelled download leaves an existing file of that name untouched and no partial file behind.
// MaxBytes above 0 refuses a larger body (223) as soon as it is announced or delivered.
bool DownloadFileFromURL(const TInternetServices& Net, const QString& URL, const QString& FileName, IProgress* Progress,
                         int& ErrorCode, const TInternetCredentials& Credentials = {}, int64_t MaxBytes = 0);
// Redirects followed, basic authentication sent at once (Credentials, else the address's user info).
bool DownloadStreamFromURL(const TInternetServices& Net, const QString& URL, QIODevice* Stream, IProgress* Progress,
                           int& ErrorCode, const TInternetCredentials& Credentials = {}, int64_t MaxBytes = 0);
[[nodiscard]] bool CheckURLExists(const TInternetServices& Net, const QString& URL);
bool GetInternetFileTime(const TInternetServices& Net, const QString& SourceURL, TDateTime& FileDateTime);
// The system (Net's ConnectionState) reports a network connection and the maker's home page answers.
[[nodiscard]] bool IsInternetConnected(const TInternetServices& Net);
// Opens an http/https address ("www." gets "http://") with Opener (not set: the desktop's handler); any other scheme
// and any local file is refused. For addresses from data. True when the desktop accepted it.
bool OpenURL(const TURLOpener& Opener, const QString& URL);
// Opens an existing local file or folder, named by an absolute path, the same way.
// Only for paths the program builds from its own parts (its help file, its licence, a folder it
// lists), never for text from data. True when the desktop accepted it.
bool OpenLocalFile(const TURLOpener& Opener, const QString& Path);
// Starts with "http://", "https://" or "www." (in this letter case) and holds no blank.
[[nodiscard]] bool IsValidURL(const QString& Text);
[[nodiscard]] bool IsValidEmailAddress(const QString& Text);
