#include "foundation/UInternetSettings.h"

#include "foundation/UParameter.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex& limitsLock() {
    static QMutex lock;
    return lock;
}
TRequestLimits& limits() {
    static TRequestLimits value;
    return value;
}
} // namespace

TInternetSettings CurrentInternetSettings() {
    return TFCParameter::Instance().InternetSettings();
}

TRequestBounds BoundedRequestTimeouts(const TInternetSettings& s) {
    TRequestBounds b;
    if (s.ConnectionTimeoutMilliSeconds >= 0)
        b.ConnectionTimeoutMilliSeconds = s.ConnectionTimeoutMilliSeconds;
    if (s.ReadTimeoutMilliSeconds >= 0)
        b.ReadTimeoutMilliSeconds = s.ReadTimeoutMilliSeconds;
    return b;
}

TRequestBounds BoundedRequestTimeouts() {
    return BoundedRequestTimeouts(CurrentInternetSettings());
}

TProxyChoice SelectProxy(const QString& URL, const TInternetSettings& s) {
    if (!s.UseProxyServer)
        return {};
    const bool secure = URL.toLower().startsWith(QLatin1String("https://"));
    if (!secure || s.InheritProxySettings)
        return {s.HTTPProxyServer, s.HTTPProxyPort, s.HTTPProxyUserName, s.HTTPProxyPassword};
    return {s.SSLProxyServer, s.SSLProxyPort, s.SSLProxyUserName, s.SSLProxyPassword};
}

TRequestLimits RequestLimits() {
    QMutexLocker guard(&limitsLock());
    return limits();
}

void SetRequestLimits(const TRequestLimits& Limits) {
    QMutexLocker guard(&limitsLock());
    limits() = Limits;
}
