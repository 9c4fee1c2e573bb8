/*
 * Answers version questions only about the running program; any other file gets an empty string.
 * The version number and named texts come from compiled-in build constants. A file counts as the
 * running program when its canonical path equals the program's. GetVersionInfoField maps a kind
 * either to the number or, by position, to one entry of the named-text table. GetFileMD5 hashes
 * any readable file.
 */
#include "device/update/UFileVersion.h"

#include "TrekoraVersion.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace {

QString runningProgram() {
    // Without an application object, the path is resolved from /proc/self/exe, which exists only
    // on Linux.
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                        : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

bool isRunningProgram(const QString& FileName) {
    const QString file = QFileInfo(FileName).canonicalFilePath();
    // A file that does not exist has an empty canonical path and so never matches.
    return !file.isEmpty() && file == QFileInfo(runningProgram()).canonicalFilePath();
}

QString versionNumber(bool Short) {
    const QString majorMinor = QStringLiteral("%1.%2").arg(TREKORA_VERSION_MAJOR).arg(TREKORA_VERSION_MINOR);
    if (Short)
        return majorMinor;
    // A version without a fourth part still reads as four numbers.
    return majorMinor + QStringLiteral(".%1.%2").arg(TREKORA_VERSION_PATCH + 0).arg(TREKORA_VERSION_BUILD + 0);
}

struct TNamedText {
    const char* Name;
    const char* Text;
};

// GetVersionInfoField indexes this table by Kind - vikCompanyName, so its order must follow the
// vik kinds from vikCompanyName to vikComments.
constexpr TNamedText NamedTexts[] = {
    {"CompanyName", TREKORA_COMPANY_NAME},
    {"FileDescription", TREKORA_FILE_DESCRIPTION},
    {"InternalName", TREKORA_INTERNAL_NAME},
    {"LegalCopyright", TREKORA_LEGAL_COPYRIGHT},
    {"LegalTrademarks", TREKORA_LEGAL_TRADEMARKS},
    {"OriginalFilename", TREKORA_ORIGINAL_FILENAME},
    {"ProductName", TREKORA_PRODUCT_NAME},
    {"ProductVersion", TREKORA_VERSION_TEXT},
    {"Comments", TREKORA_COMMENTS},
};

} // namespace

QString GetVersionInfoString(const QString& FileName, const QString& Name) {
    if (!isRunningProgram(FileName))
        return {};
    for (const TNamedText& t : NamedTexts)
        if (Name == QLatin1String(t.Name))
            return QString::fromUtf8(t.Text).trimmed();
    return {};
}

QString GetFileVersionNumber(const QString& FileName, bool Short) {
    return isRunningProgram(FileName) ? versionNumber(Short) : QString();
}

QString GetVersionInfoField(const QString& FileName, int Kind) {
    switch (Kind) {
    case vikFileVersion:
        return GetFileVersionNumber(FileName, false);
    case vikFileVersionShort:
        return GetFileVersionNumber(FileName, true);
    default:
        if (Kind >= vikCompanyName && Kind <= vikComments)
            return GetVersionInfoString(FileName, QLatin1String(NamedTexts[Kind - vikCompanyName].Name));
        return {};
    }
}

QString GetApplicationVersionInfo(int Kind) {
    return GetVersionInfoField(runningProgram(), Kind);
}

QString GetFileMD5(const QString& FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    // A read failure part-way through yields an empty string rather than the hash of what was
    // read.
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
        return {};
    // Lower-case hexadecimal, 32 characters for MD5.
    return QString::fromLatin1(hash.result().toHex());
}
