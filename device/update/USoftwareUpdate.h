#pragma once
#include "foundation/UInternetSettings.h"
#include "foundation/UXMLHelper.h"

#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>

class IProgress;
class TFCParameter;

// Result codes of the program update besides 0 (success) and the file errors 2, 3, 5, 13 and 29
// passed on from storing the update information.
namespace SoftwareUpdateResult {
constexpr int NotNewer = 1000;           // the offered version is not newer than the running program
constexpr int Newer = 1001;              // the offered version is newer
constexpr int InvalidInformation = 9000; // unreadable update information, or not this program's update
constexpr int NoConnection = 9001;       // the information could not be had and its address is unreachable
constexpr int DownloadFailed = 9002;     // the download failed although the address is reachable
constexpr int NoInformation = 9003;      // the server has no update information (404)
constexpr int InvalidInstaller = 9004;   // digest or signature of the installer wrong; it was deleted
constexpr int OtherError = 10000;        // any other error while storing the update information
} // namespace SoftwareUpdateResult

// The update identifier the maker publishes for this program; an update information naming
// another identifier is never taken.
inline constexpr char SoftwareUpdateID[] = "6E0C2B7A-94D1-4F3E-A85B-2C7D9E1F0A34";

// File names in the program's private temporary folder.
inline constexpr char UpdateInformationFileName[] = "TrekoraUpdate.xml";
inline constexpr char InstallerFileName[] = "TrekoraInstaller.exe";
inline constexpr char InstallerSignatureFileName[] = "TrekoraInstaller.sig";
// The public key (PEM) the installer's signature must verify against, shipped with the program.
inline constexpr char UpdatePublicKeyFileName[] = "TrekoraUpdate.pub";

// One text of the update information in one language.
class TLocalizedText {
public:
    explicit TLocalizedText(const QString& Text) : FText(Text) {}
    [[nodiscard]] QString Text() const { return FText; }

private:
    QString FText;
};

// Language code in upper case -> text, in the order of the document.
using TLocalizedTexts = QList<QPair<QString, TLocalizedText>>;

// One check for a newer program: the update information ("software-update" document) read from
// the settings' update address, and the download, verification and start of its installer.
//
// The installer is downloaded code: it is started only after its MD5 digest matches the one the
// information gives and its detached signature (the download address + ".sig", RSA with SHA-256)
// verifies against the update key shipped with the program. Every file goes to the program's
// private temporary folder; an installer that is rejected, fails or is not started is deleted.
// Used on one thread (the user-interface thread).
class TSoftwareUpdate {
public:
    // Settings: the address of the update information; it outlives this object. Internet: what
    // every download and existence check of the update goes through.
    TSoftwareUpdate(const TFCParameter& Settings, TInternetServices Internet);

    // Downloads and reads the update information: 0, 9000 to 9003, or a file error (2, 3, 5, 13,
    // 29, else 10000) of storing it. The temporary file never stays behind.
    [[nodiscard]] int DownloadSoftwareUpdateInformation();
    // Reads name, versioninfo, version, id, download-url, download-size and md5sum below RootNode.
    // Raises EXMLHelperException when name or versioninfo is missing (or RootNode is null).
    void LoadFromXML(const TXMLHelper& XMLHelper, const TXMLNode& RootNode);
    // 9000 for an identifier other than this program's, else 1001 (newer) or 1000.
    [[nodiscard]] int IsSoftwareUpdate() const;

    // The text given for that language code (letter case ignored); empty when there is none.
    [[nodiscard]] QString GetLocalName(const QString& Language) const;
    [[nodiscard]] QString GetLocalVersionInfo(const QString& Language) const;

    // Downloads the installer and its signature and verifies both: 0; 9004 when the digest or the
    // signature does not match (the installer is deleted); else the download's code.
    [[nodiscard]] int DownloadSoftwareUpdate(IProgress* Progress);
    // Starts the verified installer as a program of its own (no shell, no arguments) in the
    // temporary folder; True when it started. An installer that does not start is deleted.
    [[nodiscard]] bool InstallSoftwareUpdate();

    [[nodiscard]] const TLocalizedTexts& Name() const { return FName; }
    [[nodiscard]] QString Version() const { return FVersion; }
    [[nodiscard]] QString Id() const { return FId; }
    [[nodiscard]] QString DownloadURL() const { return FDownloadURL; }
    // download-size, bounded as BoundedAnnouncedSize (UControllers.h) says.
    [[nodiscard]] int64_t DownloadSize() const { return FDownloadSize; }
    [[nodiscard]] QString Md5sum() const { return FMd5sum; }
    [[nodiscard]] const TLocalizedTexts& VersionInfo() const { return FVersionInfo; }

    // The installer's full path in the temporary folder.
    [[nodiscard]] static QString InstallerPath();

private:
    [[nodiscard]] int Download(const QString& SourceURL, const QString& FileName, IProgress* Progress,
                               int64_t MaxBytes) const;
    [[nodiscard]] bool SignatureVerifies(const QString& Installer, const QString& Signature) const;

    const TFCParameter& FSettings;
    TInternetServices FInternet;
    TLocalizedTexts FName;
    QString FVersion;
    QString FId;
    QString FDownloadURL;
    int64_t FDownloadSize = 0;
    QString FMd5sum;
    TLocalizedTexts FVersionInfo;
    // Set only by a download whose digest and signature both matched.
    bool FInstallerVerified = false;
};
