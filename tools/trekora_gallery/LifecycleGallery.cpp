#include "LifecycleGallery.h"
#include "device/drives/URemovableDrives.h"
#include "device/hardware/UHardware.h"
#include "device/hardware/UMessageHandling.h"
#include "foundation/UModalRunner.h"
#include "platform/UVolumes.h"
#include "tools/signing/UCryptoApiKey.h"
#include "tools/signing/UDeviceInfoSigner.h"
#include "ui/FDialogFrameBox.h"
#include "ui/FInfo.h"
#include "ui/FOSUpdate.h"
#include "ui/FSplashScreen.h"
#include "ui/FTheftProtDlg.h"
#include "ui/frmWelcome.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

// A status line of the start-up, as the presenter writes it, per language.
QString statusLine(const QString& Code) {
    if (Code == QLatin1String("de"))
        return QString::fromUtf8("Katalog wird geprüft …");
    if (Code == QLatin1String("fr"))
        return QString::fromUtf8("Vérification du catalogue…");
    if (Code == QLatin1String("nl"))
        return QString::fromUtf8("Catalogus wordt gecontroleerd…");
    return QString::fromUtf8("Checking the catalogue…");
}

bool writeFile(const QString& Path, const QByteArray& Bytes) {
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile file(Path);
    return file.open(QIODevice::WriteOnly) && file.write(Bytes) == Bytes.size();
}

// A signed device on simulated drives with its own key, drives folder and local application data
// of the PC (where the dialog keeps its copy of the PIN), all gone with the object.
class TGalleryDevice {
public:
    TGalleryDevice() : FKey(DeviceInfoSigner::KeyBits) {
        qputenv("TREKORA_KEY_DIR", FFolder.filePath("keys").toLocal8Bit());
        qputenv("TREKORA_DRIVES", FFolder.filePath("drives").toLocal8Bit());
        qputenv("XDG_DATA_HOME", FFolder.filePath("data").toLocal8Bit());
        FOk = FFolder.isValid() &&
              writeFile(FFolder.filePath("keys/") + DeviceInfoSigner::PublicKeyFileName, FKey.PublicKeyBlob()) &&
              QDir().mkpath(FFolder.filePath("drives"));
    }
    ~TGalleryDevice() {
        TStateSubject::FreeInstance();
        TRemovableDrives::Instance().SetCurrentDrive(nullptr);
        TRemovableDrives::Instance().RefreshRemovableDrives();
        for (const char* name : {"TREKORA_KEY_DIR", "TREKORA_DRIVES", "XDG_DATA_HOME"})
            qunsetenv(name);
    }

    // The device's flash, holding the theft-protection program and a PIN.
    bool Plug() {
        DeviceInfoSigner::TDeviceIdentity identity;
        identity.HardwareString = QStringLiteral("MIRT-OUTDOOR-5");
        identity.BootImageString = QStringLiteral("boot-1");
        identity.SerialNumber = QStringLiteral("TRK-GALLERY-1");
        identity.UUID = QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427");
        const QString flash = FFolder.filePath("drives/flash/");
        return writeFile(FFolder.filePath("drives/flash.ini"), "Letter=E\nLabel=MIRT\nCapacity=2G\nUsb=mirt\n") &&
               QDir().mkpath(flash) &&
               DeviceInfoSigner::WriteSignedFile(flash + DeviceInfoSigner::FileName, identity, FKey) &&
               writeFile(flash + "TheftProt.exe", {}) && writeFile(flash + "TheftProt.key", "4711");
    }
    void Unplug() {
        QDir(FFolder.filePath("drives/flash")).removeRecursively();
        QFile::remove(FFolder.filePath("drives/flash.ini"));
    }
    // A state subject over the drives as they are now, its device connected when there is one.
    static TStateSubject& Subject() {
        TStateSubject::FreeInstance();
        Volumes::rescan();
        TRemovableDrives::Instance().RefreshRemovableDrives();
        TStateSubject& subject = TStateSubject::Instance();
        if (subject.CheckForConnectedDevice() == ctMassStorage && subject.Device())
            subject.Device()->Connect();
        return subject;
    }
    [[nodiscard]] bool Ok() const { return FOk; }

private:
    QTemporaryDir FFolder;
    TCryptoApiKey FKey;
    bool FOk = false;
};

bool splash(const QString& Code, const QString& Folder) {
    TFormSplashBox::SetCommandLine({QStringLiteral("trekora")});
    TFormSplashBox::SetSleeper([](int) {});
    TFormSplashBox* form = TFormSplashBox::SplashForm();
    form->ShowMe();
    TFormSplashBox::Information(statusLine(Code));
    QCoreApplication::processEvents();
    const QString path = Folder + "/splash_" + Code + ".png";
    const bool saved = form->grab().save(path, "PNG");
    if (!saved)
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    TFormSplashBox::FreeInstance();
    TFormSplashBox::SetSleeper(nullptr);
    return saved;
}

void about(const QString& Picture, bool WithCatalogue, const TPlanShowings& Plan) {
    TFormInfo form;
    if (WithCatalogue)
        form.SetCatalogVersion(QLocale::system().toString(QDate(2026, 11, 28), QLocale::ShortFormat));
    Plan({{Picture, {}}});
    RunModal(form);
}

void firmware(const QString& Picture, int Outcome, const TPlanShowings& Plan) {
    TFormOSUpdate form;
    if (Outcome > 0)
        form.SetSuccessText();
    else if (Outcome < 0)
        form.SetFailureText();
    form.SetCloseEnabled(Outcome != 0);
    Plan({{Picture, {}}});
    RunModal(form);
}

bool theftProtection(const QString& Code, const TPlanShowings& Plan) {
    TGalleryDevice device;
    if (!device.Ok() || !device.Plug()) {
        std::fprintf(stderr, "cannot make the simulated device\n");
        return false;
    }
    TStateSubject& connected = TGalleryDevice::Subject();
    if (!TFormTheftProtDlg::SupportsTheftProt(connected)) {
        std::fprintf(stderr, "the simulated device is not connected\n");
        return false;
    }
    {
        TFormTheftProtDlg dialog(nullptr, connected);
        Plan({{"theft_connected_" + Code, {}}});
        RunModal(dialog);
    }
    device.Unplug();
    TStateSubject& alone = TGalleryDevice::Subject();
    {
        TFormTheftProtDlg dialog(nullptr, alone);
        Plan({{"theft_disconnected_" + Code, {}}});
        RunModal(dialog);
    }
    TStateSubject::FreeInstance();
    return true;
}

} // namespace

bool RenderLifecycleWindows(const QString& Code, const QString& Folder, const TPlanShowings& Plan) {
    bool ok = splash(Code, Folder);
    about("about_" + Code, false, Plan);
    about("about_catalog_" + Code, true, Plan);
    firmware("osupdate_running_" + Code, 0, Plan);
    firmware("osupdate_done_" + Code, 1, Plan);
    firmware("osupdate_failed_" + Code, -1, Plan);
    {
        TFrameWelcome frame;
        TFormFrameDialog dialog(nullptr, &frame, false, nullptr);
        Plan({{"welcome_" + Code, {}}});
        RunModal(dialog);
    }
    return theftProtection(Code, Plan) && ok;
}
