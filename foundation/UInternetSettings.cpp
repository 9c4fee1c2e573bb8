#include "foundation/UInternetSettings.h"

#include "foundation/UParameter.h"

TInternetSettings CurrentInternetSettings() {
    const TFCParameter& p = TFCParameter::Instance();
    TInternetSettings s;
    s.UseProxyServer = p.UseProxyServer();
    s.InheritProxySettings = p.InheritProxySettings();
    s.HTTPProxyServer = p.HTTPProxyServer();
    s.HTTPProxyPort = p.HTTPProxyPort();
    s.HTTPProxyUserName = p.HTTPProxyUserName();
    s.HTTPProxyPassword = p.HTTPProxyPassword();
    s.SSLProxyServer = p.SSLProxyServer();
    s.SSLProxyPort = p.SSLProxyPort();
    s.SSLProxyUserName = p.SSLProxyUserName();
    s.SSLProxyPassword = p.SSLProxyPassword();
    s.ConnectionTimeoutMilliSeconds = p.ConnectionTimeoutMilliSeconds();
    s.ReadTimeoutMilliSeconds = p.ReadTimeoutMilliSeconds();
    return s;
}

TProxyChoice SelectProxy(const QString& URL, const TInternetSettings& s) {
    if (!s.UseProxyServer)
        return {};
    const bool secure = URL.toLower().startsWith(QLatin1String("https://"));
    if (!secure || s.InheritProxySettings)
        return {s.HTTPProxyServer, s.HTTPProxyPort, s.HTTPProxyUserName, s.HTTPProxyPassword};
    return {s.SSLProxyServer, s.SSLProxyPort, s.SSLProxyUserName, s.SSLProxyPassword};
}
