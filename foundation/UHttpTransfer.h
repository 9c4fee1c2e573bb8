#pragma once
#include "foundation/UHttpResponse.h"
#include "foundation/UInternetSettings.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class QIODevice;
class TMultiPartFormData;

// Direction of a transfer as the client's work events report it.
enum class TWorkMode { wmRead, wmWrite };

using TWorkBeginEvent = std::function<void(TWorkMode Mode, int64_t WorkCountMax)>;
using TWorkEvent = std::function<void(TWorkMode Mode, int64_t WorkCount)>;
using TWorkEndEvent = std::function<void(TWorkMode Mode)>;

enum class THttpMethod { Get, Head, Post };

// How the request's credentials are offered.
enum class THttpAuthMode {
    BasicAtOnce, // basic authentication with the first request
    OnChallenge, // only after a 401, basic or digest as the server asks
    BasicOnly,   // only after a 401, and only basic
    DigestOnly,  // only after a 401, and only digest
};

// One HTTP exchange as the client describes it to the transfer engine.
struct THttpRequest {
    THttpMethod Method = THttpMethod::Get;
    // May carry user info; it is taken out and used as the credentials, never sent in the address.
    QString URL;
    TProxyChoice Proxy;
    bool FollowRedirects = false;
    int MaxRedirects = 15;
    bool UseCookies = true;
    QString UserName;
    QString Password;
    THttpAuthMode AuthMode = THttpAuthMode::OnChallenge;
    QStringList Headers;      // complete "Name: value" lines
    int ConnectTimeoutMs = 0; // <= 0: the library's own limit
    int ReadTimeoutMs = 0;    // <= 0: wait for data as long as it takes
    // Above 0: an exchange that moves fewer bytes (sent or received, headers included) than this per
    // second over a whole window ends as timed out; connecting and waiting count as moving nothing.
    int64_t MinimumBytesPerSecond = 0;
    int MinimumSpeedWindowMs = 0;
    int TotalTimeoutMs = 0;    // <= 0: no deadline for the whole exchange
    bool RequireTLS13 = false; // else TLS 1.2 or newer
    const TMultiPartFormData* Form = nullptr;
    QIODevice* Body = nullptr; // receives a 2xx answer's body; nullptr drops it
    // Above 0: a 2xx body announced or grown beyond this many bytes stops the transfer (223), as
    // does any other answer's (dropped) body grown beyond it.
    int64_t MaxBodyBytes = 0;
    // Called after every block of a delivered body with the bytes so far and the announced length
    // (-1 unknown), and about twice a second while nothing arrives; false cancels the transfer.
    std::function<bool(int64_t Done, int64_t Total)> OnBlock;
    TWorkBeginEvent OnWorkBegin;
    TWorkEvent OnWork;
    TWorkEndEvent OnWorkEnd;
};

// What came of an exchange. CurlCode 0 means a complete answer arrived (whatever its status).
struct THttpOutcome {
    int CurlCode = 0;
    long OsErrno = 0;
    bool Cancelled = false;
    bool ReadTimedOut = false; // one of the request's time bounds ended it
    int BodyWriteError = 0;    // a Windows code when the body target refused data
    long ProxyConnectCode = 0;
    QString ErrorText;
    THTTPResponse Response;
};

// Connection cache and cookie store of one client object; used by one thread at a time.
class THttpSession {
public:
    THttpSession();
    ~THttpSession();
    THttpSession(const THttpSession&) = delete;
    THttpSession& operator=(const THttpSession&) = delete;

    [[nodiscard]] THttpOutcome Perform(const THttpRequest& request);
    // Cookies in the Netscape line format the library reads and writes.
    [[nodiscard]] const QStringList& Cookies() const { return FCookies; }

    // File of trusted certificate authorities for every later https request of the process
    // (empty: the system's store). Verification of peer and host name always stays on.
    static void SetTrustedCAFile(const QString& path);
    [[nodiscard]] static QString TrustedCAFile();

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
    QStringList FCookies;
};
