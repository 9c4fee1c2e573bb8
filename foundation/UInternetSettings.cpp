/*
 * Turns the settings into what one request uses: time-out bounds that keep the defaults wherever a
 * setting is below 0, and the proxy chosen by the address's scheme.
 */
#include "foundation/UInternetSettings.h"

TRequestBounds BoundedRequestTimeouts(const TInternetSettings& s) {
    TRequestBounds b;
    // A setting of 0 counts as set and replaces the 15000 default; only negative values keep it.
    if (s.ConnectionTimeoutMilliSeconds >= 0)
        b.ConnectionTimeoutMilliSeconds = s.ConnectionTimeoutMilliSeconds;
    if (s.ReadTimeoutMilliSeconds >= 0)
        b.ReadTimeoutMilliSeconds = s.ReadTimeoutMilliSeconds;
    return b;
}

TProxyChoice SelectProxy(const QString& URL, const TInternetSettings& s) {
    if (!s.UseProxyServer)
        return {};
    const bool secure = URL.toLower().startsWith(QLatin1String("https://"));
    if (!secure || s.InheritProxySettings)
        return {s.HTTPProxyServer, s.HTTPProxyPort, s.HTTPProxyUserName, s.HTTPProxyPassword};
    return {s.SSLProxyServer, s.SSLProxyPort, s.SSLProxyUserName, s.SSLProxyPassword};
}
