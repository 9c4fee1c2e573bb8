#pragma once
#include <QString>
#include <cstdint>
#include <functional>

class QUrl;

// The proxy and time-out values the HTTP client reads from the settings object before every request.
struct TInternetSettings {
    bool UseProxyServer = false;
    bool InheritProxySettings = true;
    QString HTTPProxyServer;
    int HTTPProxyPort = 8080;
    QString HTTPProxyUserName;
    QString HTTPProxyPassword;
    QString SSLProxyServer;
    int SSLProxyPort = 8080;
    QString SSLProxyUserName;
    QString SSLProxyPassword;
    // Milliseconds; below 0 the client keeps its own value.
    int ConnectionTimeoutMilliSeconds = -1;
    int ReadTimeoutMilliSeconds = -1;
};

// A request that blocks the user-interface thread must end: the settings' time-outs where they set
// values (0 and above), else DefaultRequestBoundMilliSeconds for connecting and for reading.
inline constexpr int DefaultRequestBoundMilliSeconds = 15000;
struct TRequestBounds {
    int ConnectionTimeoutMilliSeconds = DefaultRequestBoundMilliSeconds;
    int ReadTimeoutMilliSeconds = DefaultRequestBoundMilliSeconds;
};
[[nodiscard]] TRequestBounds BoundedRequestTimeouts(const TInternetSettings& settings);

// Bounds every request keeps whatever the settings say, so that each one ends and none grows
// without limit. The defaults are the program's; tests shorten them.
struct TRequestLimits {
    // A transfer (connecting and waiting for the answer included) that moves fewer bytes than this
    // per second over a whole window ends with 1460: a silent server and a trickling one alike.
    int64_t MinimumBytesPerSecond = 1024;
    int MinimumSpeedWindowMilliSeconds = 30000;
    // A request nobody can cancel (it has no progress sink) also has deadlines: for connecting and
    // for the whole exchange. Such requests fetch small documents only.
    int ConnectDeadlineMilliSeconds = 15000;
    int TotalDeadlineMilliSeconds = 30000;
    // The largest small document (update information, existence replies, post replies, signatures).
    int64_t SmallDocumentMaxBytes = 4 * 1024 * 1024;
};

// Hands an address or a local file to whatever opens it; True when it was accepted.
using TURLOpener = std::function<bool(const QUrl&)>;

// What the HTTP client and the download routines are handed: the program's assembly fills Settings
// from the settings object and passes the whole on; tests hand in their own values. A copy is cheap
// and may travel to other threads.
struct TInternetServices {
    // The proxy and time-out values, read once per request as one consistent copy, on the thread
    // that makes the request. Not set: no proxy and the client's own time-outs.
    std::function<TInternetSettings()> Settings;
    TRequestLimits Limits;
    // Whether the system reports a network connection; not set: the system is asked.
    std::function<bool()> ConnectionState;
    // What opens addresses and local files; not set: the desktop's handler.
    TURLOpener URLOpener;

    [[nodiscard]] TInternetSettings CurrentSettings() const { return Settings ? Settings() : TInternetSettings{}; }
};

// The proxy a request goes through; an empty Server means a direct connection.
struct TProxyChoice {
    QString Server;
    int Port = 0;
    QString UserName;
    QString Password;
};

// Proxy selection for one address: none without UseProxyServer; the HTTP values for an address
// that does not begin with "https://" (compared in lower case) and for https when the SSL proxy
// inherits them; the SSL values otherwise.
[[nodiscard]] TProxyChoice SelectProxy(const QString& URL, const TInternetSettings& settings);
