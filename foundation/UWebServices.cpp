/*
 * Builds service addresses from a base held in a mutex-guarded static. When none is set, it falls
 * back to the TREKORA_WEB_SERVICES variable and then to the fixed real hosts. normalisedBase cuts
 * every base down to scheme, host and port, and each URL function appends its fixed path to that
 * prefix.
 */
#include "foundation/UWebServices.h"

#include "platform/UUrlOpener.h"

#include <QMutex>
#include <QMutexLocker>
#include <QUrl>

namespace {

QMutex& baseLock() {
    static QMutex lock;
    return lock;
}

QString& base() {
    static QString value;
    return value;
}

// Keeps only scheme, host and port, so a base can never smuggle a path or credentials in.
QString normalisedBase(const QString& text) {
    const std::optional<QUrl> url = UrlOpener::webUrl(text);
    if (!url)
        return {};
    QUrl out;
    out.setScheme(url->scheme());
    out.setHost(url->host());
    out.setPort(url->port());
    return out.toString(QUrl::FullyEncoded);
}

QString service(const char* realHost, const QString& path) {
    const QString b = WebServices::BaseAddress();
    return (b.isEmpty() ? QString::fromLatin1(realHost) : b) + path;
}

} // namespace

void WebServices::SetBaseAddress(const QString& address) {
    QMutexLocker guard(&baseLock());
    base() = normalisedBase(address);
}

QString WebServices::BaseAddress() {
    {
        QMutexLocker guard(&baseLock());
        if (!base().isEmpty())
            return base();
    }
    // While no base is set, the variable is read and normalised again on every call, so a later
    // change takes effect. An unusable value gives empty, which selects the real hosts.
    return normalisedBase(qEnvironmentVariable("TREKORA_WEB_SERVICES"));
}

QString WebServices::HomePageURL() {
    return service(HomePageHost, QStringLiteral("/"));
}

QString WebServices::UpdateInformationURL() {
    return service(UpdateHost, QLatin1String(UpdateInformationPath));
}

QString WebServices::DevicePictureURL(const QString& ProductID) {
    // Percent-encoding turns "/" into "%2F"; for example, "a/b" gives ".../device/a%2Fb.png".
    const QString name = QString::fromLatin1(QUrl::toPercentEncoding(ProductID));
    return service(UpdateHost, QLatin1String(DevicePicturePath) + name + QStringLiteral(".png"));
}

QString WebServices::NoDevicePictureURL() {
    return DevicePictureURL(QLatin1String(NoDevicePictureName));
}

QString WebServices::MapReportURL() {
    return service(MapReportHost, QLatin1String(MapReportPath));
}

QString WebServices::ShopBaseURL() {
    return service(ShopHost, QStringLiteral("/"));
}

TMultiPartFormData WebServices::MapReportForm(const QString& LocalFileName) {
    TMultiPartFormData form;
    form.AddFormField(QStringLiteral("report"), QStringLiteral("upload"));
    form.AddFile(QStringLiteral("report"), LocalFileName, QStringLiteral("multipart/form-data"));
    return form;
}
