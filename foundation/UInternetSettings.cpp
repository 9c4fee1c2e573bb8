#include "foundation/UInternetSettings.h"

#include "foundation/UParameter.h"

TInternetSettings CurrentInternetSettings() {
    return TFCParameter::Instance().InternetSettings();
}

TProxyChoice SelectProxy(const QString& URL, const TInternetSettings& s) {
    if (!s.UseProxyServer)
        return {};
    const bool secure = URL.toLower().startsWith(QLatin1String("https://"));
    if (!secure || s.InheritProxySettings)
        return {s.HTTPProxyServer, s.HTTPProxyPort, s.HTTPProxyUserName, s.HTTPProxyPassword};
    return {s.SSLProxyServer, s.SSLProxyPort, s.SSLProxyUserName, s.SSLProxyPassword};
}
