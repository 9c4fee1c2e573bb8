#include "foundation/UInternetSettings.h"

#include <mutex>

namespace {

std::mutex& sourceLock() {
    static std::mutex lock;
    return lock;
}

std::function<TInternetSettings()>& source() {
    static std::function<TInternetSettings()> fn;
    return fn;
}

TInternetSettings fromParameters() {
    return TInternetSettings{};
}

} // namespace

TInternetSettings CurrentInternetSettings() {
    std::function<TInternetSettings()> fn;
    {
        std::lock_guard guard(sourceLock());
        fn = source();
    }
    return fn ? fn() : fromParameters();
}

void SetInternetSettingsSource(std::function<TInternetSettings()> fn) {
    std::lock_guard guard(sourceLock());
    source() = std::move(fn);
}

TProxyChoice SelectProxy(const QString& URL, const TInternetSettings& s) {
    if (!s.UseProxyServer)
        return {};
    const bool secure = URL.toLower().startsWith(QLatin1String("https://"));
    if (!secure || s.InheritProxySettings)
        return {s.HTTPProxyServer, s.HTTPProxyPort, s.HTTPProxyUserName, s.HTTPProxyPassword};
    return {s.SSLProxyServer, s.SSLProxyPort, s.SSLProxyUserName, s.SSLProxyPassword};
}
