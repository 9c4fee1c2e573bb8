#pragma once
#include <QString>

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

// The values as they stand in TFCParameter now, one consistent copy taken under its lock.
[[nodiscard]] TInternetSettings CurrentInternetSettings();

// A request that blocks the user-interface thread must end: the settings' time-outs where they set
// values (0 and above), else DefaultRequestBoundMilliSeconds for connecting and for reading.
inline constexpr int DefaultRequestBoundMilliSeconds = 15000;
struct TRequestBounds {
    int ConnectionTimeoutMilliSeconds = DefaultRequestBoundMilliSeconds;
    int ReadTimeoutMilliSeconds = DefaultRequestBoundMilliSeconds;
};
[[nodiscard]] TRequestBounds BoundedRequestTimeouts(const TInternetSettings& settings);
[[nodiscard]] TRequestBounds BoundedRequestTimeouts();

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
