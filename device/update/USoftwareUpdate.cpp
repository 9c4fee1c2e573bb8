/*
 * Fetches the update description, decides whether it names a newer version of the running program,
 * and downloads, checks and starts its installer. DownloadSoftwareUpdateInformation fills the
 * fields through LoadFromXML, and IsSoftwareUpdate, GetLocalName and GetLocalVersionInfo read
 * them. DownloadSoftwareUpdate then uses FDownloadURL, FDownloadSize and FMd5sum and sets
 * FInstallerVerified only when both the MD5 digest and the signature match; InstallSoftwareUpdate
 * needs that flag before it starts anything. The calls therefore go information, download,
 * install, and the failing steps remove the temporary files they created.
 */
#include "device/update/USoftwareUpdate.h"

#include "device/base/UVersionCompare.h"
#include "device/install/UControllers.h"
#include "device/update/UFileVersion.h"
#include "foundation/UCryptography.h"
#include "foundation/UInternetInterface.h"
#include "foundation/UInternetSettings.h"
#include "foundation/UParameter.h"
#include "foundation/USystemRoutines.h"
#include "platform/WinErrors.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <cerrno>
#include <optional>

namespace {

using namespace SoftwareUpdateResult;

// The file errors that reach the caller as they are; any other one becomes 10000.
int passedOnFileError(int code) {
    switch (code) {
    case WinError::FileNotFound:
    case WinError::PathNotFound:
    case WinError::AccessDenied:
    case WinError::InvalidData:
    case WinError::WriteFault:
        return code;
    default:
        return OtherError;
    }
}

// Writes the bytes to the file; 0 or the file error as passedOnFileError gives it.
int storeFile(const QString& fileName, const QByteArray& bytes) {
    // QSaveFile writes to a temporary file and replaces fileName only on commit, so a failed write
    // leaves no partial file under that name.
    QSaveFile file(fileName);
    // Reset so that a stale errno from earlier work is not taken for this failure; a failure that
    // sets none is reported as WriteFault.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return passedOnFileError(errno ? winErrorFromErrno(errno) : WinError::WriteFault);
    return WinError::Success;
}

QString upperCaseKey(const QString& language) {
    return language.toUpper();
}

// Keys are stored upper-cased by readTexts, so the language matches whatever its case; the first
// match wins and an unknown language gives an empty text.
QString lookUp(const TLocalizedTexts& texts, const QString& language) {
    const QString key = upperCaseKey(language);
    for (const auto& [code, text] : texts)
        if (code == key)
            return text.Text();
    return {};
}

// Every "text" child of the element: its "lang" attribute (upper case) and its text.
TLocalizedTexts readTexts(const TXMLNode& element) {
    TLocalizedTexts texts;
    for (const TXMLNode& node : TXMLHelper::GetSubNodeList(element, QStringLiteral("text")))
        texts.append({upperCaseKey(TXMLHelper::GetAttribute(node, QStringLiteral("lang"))),
                      TLocalizedText(TXMLHelper::GetTextContent(node))});
    return texts;
}

// A missing element throws rather than giving an empty list of texts.
TXMLNode requiredElement(const TXMLNode& root, const QString& name) {
    const TXMLNode node = TXMLHelper::GetSubNode(root, name);
    if (!node)
        throw EXMLHelperException(QStringLiteral("Undefined Node in GetSubNode"));
    return node;
}

void removeFile(const QString& fileName) {
    QFile::remove(fileName);
}

// Lets the caller's sink cancel the signature's download without moving its bar back from the
// installer's end.
class TCancelOnlyProgress final : public IProgress {
public:
    explicit TCancelOnlyProgress(IProgress& Inner) : FInner(Inner) {}
    void SetProgress(uint8_t, bool& Aborted) override { FInner.SetProgress(100, Aborted); }
    // Does nothing, so the signature's download does not open a new partition on the caller's
    // sink.
    void NextPartition() override {}

private:
    IProgress& FInner;
};

} // namespace

TSoftwareUpdate::TSoftwareUpdate(const TFCParameter& Settings, TInternetServices Internet)
    : FSettings(Settings), FInternet(std::move(Internet)) {}

// Needs no object state, so DownloadSoftwareUpdate and InstallSoftwareUpdate always name the same
// file.
QString TSoftwareUpdate::InstallerPath() {
    return GetTempDirectory() + QLatin1String(InstallerFileName);
}

int TSoftwareUpdate::DownloadSoftwareUpdateInformation() {
    const QString url = FSettings.URLSoftwareUpdateInfo();
    // The information is small: it arrives in memory, so that a failure to store it is told apart
    // from a failure of the transfer.
    QBuffer received;
    received.open(QIODevice::WriteOnly);
    int code = WinError::Success;
    // Asked at every start on the user-interface thread: the request must end even where the
    // settings leave the time-outs open.
    TInternetInterface client(FInternet);
    client.HandleRedirects = true;
    client.BasicAuthentication = true;
    client.BoundRequestTime();
    // On failure code holds the status: 404 means the server has no description; otherwise
    // CheckURLExists decides between a failed transfer and no connection.
    if (!client.GetData(url, &received, nullptr, code)) {
        if (code == 404)
            return NoInformation;
        return CheckURLExists(FInternet, url) ? DownloadFailed : NoConnection;
    }

    // The bytes go to a file first because Load below reads from a file name; an empty temporary
    // folder ends here with nothing written.
    const QString folder = GetTempDirectory();
    if (folder.isEmpty())
        return WinError::PathNotFound;
    const QString fileName = folder + QLatin1String(UpdateInformationFileName);
    code = storeFile(fileName, received.data());
    if (code != WinError::Success) {
        removeFile(fileName);
        return code;
    }
    int result = WinError::Success;
    // A failed Load or any std::exception while the fields are read gives InvalidInformation; the
    // fields may then be partly replaced, as LoadFromXML assigns them one by one.
    try {
        TXMLHelper xml;
        if (!xml.Load(fileName, QStringLiteral("/software-update")))
            result = InvalidInformation;
        else
            LoadFromXML(xml, xml.RootNode());
    } catch (const std::exception&) {
        result = InvalidInformation;
    }
    // Reached on every path after the store, so the description file never stays behind.
    removeFile(fileName);
    return result;
}

void TSoftwareUpdate::LoadFromXML(const TXMLHelper&, const TXMLNode& RootNode) {
    if (!RootNode)
        throw EXMLHelperException(QStringLiteral("Undefined Node in GetSubNode"));
    FName = readTexts(requiredElement(RootNode, QStringLiteral("name")));
    FVersionInfo = readTexts(requiredElement(RootNode, QStringLiteral("versioninfo")));
    FVersion = TXMLHelper::GetNodeText(RootNode, QStringLiteral("version"));
    FId = TXMLHelper::GetNodeText(RootNode, QStringLiteral("id"));
    FDownloadURL = TXMLHelper::GetNodeText(RootNode, QStringLiteral("download-url"));
    // The announced size is bounded as BoundedAnnouncedSize gives it; it later caps the
    // installer's download.
    FDownloadSize = BoundedAnnouncedSize(TXMLHelper::GetNodeText(RootNode, QStringLiteral("download-size")));
    FMd5sum = TXMLHelper::GetNodeText(RootNode, QStringLiteral("md5sum"));
}

int TSoftwareUpdate::IsSoftwareUpdate() const {
    // Only with the expected id do versions count: the description's version is then compared with
    // the running program's four-number file version.
    if (FId != QLatin1String(SoftwareUpdateID))
        return InvalidInformation;
    return IsNewerVersion(FVersion, GetApplicationVersionInfo(vikFileVersion)) ? Newer : NotNewer;
}

QString TSoftwareUpdate::GetLocalName(const QString& Language) const {
    return lookUp(FName, Language);
}

QString TSoftwareUpdate::GetLocalVersionInfo(const QString& Language) const {
    return lookUp(FVersionInfo, Language);
}

int TSoftwareUpdate::Download(const QString& SourceURL, const QString& FileName, IProgress* Progress,
                              int64_t MaxBytes) const {
    // An empty temporary folder gives PathNotFound before any transfer starts.
    const QString folder = GetTempDirectory();
    if (folder.isEmpty())
        return WinError::PathNotFound;
    return TDownloadController::GetInternetFileOverTempDir(FInternet, SourceURL, folder, FileName, Progress, {},
                                                           MaxBytes);
}

bool TSoftwareUpdate::SignatureVerifies(const QString& Installer, const QString& Signature) const {
    QFile signature(Signature);
    QFile key(ProgramKeyFile(QLatin1String(UpdatePublicKeyFileName)));
    // False when the signature or the program's public key cannot be opened; the verifier's own
    // error code is not passed on.
    if (!signature.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        return false;
    int error = 0;
    return TCryptography::VerifyFileSignatureSHA256(Installer, signature.readAll(), key.readAll(), error);
}

int TSoftwareUpdate::DownloadSoftwareUpdate(IProgress* Progress) {
    // Cleared first, so a failing attempt leaves nothing installable even after an earlier
    // success.
    FInstallerVerified = false;
    const QString installer = InstallerPath();
    const QString signature = GetTempDirectory() + QLatin1String(InstallerSignatureFileName);
    // An installer left from an earlier attempt must never pass for this one.
    removeFile(installer);
    removeFile(signature);

    int code = Download(FDownloadURL, QLatin1String(InstallerFileName), Progress,
                        TDownloadController::AnnouncedSizeCap(FDownloadSize));
    if (code != WinError::Success) {
        removeFile(installer);
        return code;
    }
    // Compared exactly: GetFileMD5 gives lower-case hexadecimal, so an md5sum written in upper
    // case in the description never matches.
    if (GetFileMD5(installer) != FMd5sum) {
        removeFile(installer);
        return InvalidInstaller;
    }
    // The signature comes under the same window: its Cancel ends this download too.
    std::optional<TCancelOnlyProgress> signatureProgress;
    if (Progress)
        signatureProgress.emplace(*Progress);
    // The signature's address is the installer's with ".sig" appended, and its size is held to the
    // small-document limit.
    code = Download(FDownloadURL + QStringLiteral(".sig"), QLatin1String(InstallerSignatureFileName),
                    signatureProgress ? &*signatureProgress : nullptr, FInternet.Limits.SmallDocumentMaxBytes);
    if (code != WinError::Success) {
        removeFile(installer);
        removeFile(signature);
        return code;
    }
    // The signature file goes whatever the result; the installer stays only when it verifies.
    const bool verified = SignatureVerifies(installer, signature);
    removeFile(signature);
    if (!verified) {
        removeFile(installer);
        return InvalidInstaller;
    }
    FInstallerVerified = true;
    return WinError::Success;
}

bool TSoftwareUpdate::InstallSoftwareUpdate() {
    const QString installer = InstallerPath();
    // Without a verification from DownloadSoftwareUpdate the installer is removed and nothing
    // runs.
    if (!FInstallerVerified) {
        removeFile(installer);
        return false;
    }
    // Cleared before the start, so one verification allows at most one start.
    FInstallerVerified = false;
    // Only this user may run it; the folder is the user's own.
    const bool started =
        QFile::setPermissions(installer, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) &&
        QProcess::startDetached(installer, {}, GetTempDirectory());
    // When the permissions cannot be set, no start is tried; an installer that was not started is
    // removed, while a started one stays.
    if (!started)
        removeFile(installer);
    return started;
}
