/*
 * Loads the main catalogue and holds the device data that job workers read while the
 * user-interface thread replaces it. The catalogue, product and hardware item are shared pointers
 * guarded by FLock; readers copy them out through MainCatalog or View and use them after the lock
 * is released, so an object a reader took stays alive until it lets go. LoadMainCatalog picks
 * between the program folder's and the download folder's copies through loadCopy and newerCopy,
 * then scans for packages. Catalogues date their variable components through a source that reaches
 * the device only via FSubjectLink, which the destructor withdraws.
 */
#include "device/controller/UCatalogController.h"

#include "device/catalog/UCatalog.h"
#include "device/catalog/UCatalogHardwareItem.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/catalog/UCatalogLog.h"
#include "device/catalog/UProduct.h"
#include "device/hardware/UHardware.h"
#include "device/hardware/UProductConfiguration.h"
#include "device/hardware/UProductFile.h"
#include "device/hardware/UStateSubjectIntf.h"
#include "device/install/UCatalogFile.h"
#include "foundation/UFileRoutines.h"
#include "foundation/UParameter.h"
#include "platform/UPaths.h"
#include "platform/USmallFile.h"
#include "platform/WinErrors.h"

#include <QFileInfo>
#include <QIODevice>
#include <exception>
#include <optional>
#include <utility>

namespace {
const QString CatalogFileName = CatalogFile::Name();

// Devices whose serial number begins so are this product whatever their product file says.
const QString FixedProductSerialPrefix = QStringLiteral("MQX07");
const QString FixedProductID = QStringLiteral("Velonix2P");

// An empty folder gives an empty name, which loadCopy treats as no copy.
QString catalogFileIn(const QString& Folder) {
    return Folder.isEmpty() ? QString() : Paths::includeTrailingDelimiter(Folder) + CatalogFileName;
}

// One copy of the catalogue that exists: loaded, or (when it does not parse) empty with time stamp 0.
struct TCatalogCopy {
    // Shared, so the chosen copy becomes FMainCatalog without being loaded again.
    std::shared_ptr<TCatalog> Catalog;
    // False when LoadXMLFile failed; the catalogue object is kept all the same.
    bool Parsed = false;
};

// nullopt only when no regular file has that name; a file that fails to parse still yields a copy.
std::optional<TCatalogCopy> loadCopy(const QString& FileName,
                                     const std::shared_ptr<const TVariableComponentDateSource>& Dates) {
    if (FileName.isEmpty() || !QFileInfo(FileName).isFile())
        return std::nullopt;
    TCatalogCopy copy{std::make_shared<TCatalog>(Dates), false};
    copy.Parsed = copy.Catalog->LoadXMLFile(FileName);
    return copy;
}

// A copy that parses wins over one that does not; of two alike, the program folder's only when it
// is strictly newer.
const TCatalogCopy& newerCopy(const TCatalogCopy& Program, const TCatalogCopy& Download) {
    if (Program.Parsed != Download.Parsed)
        return Program.Parsed ? Program : Download;
    // Ties go to the download folder: with both parsed and both stamped 45010, Download is
    // returned.
    return Program.Catalog->TimeStamp() > Download.Catalog->TimeStamp() ? Program : Download;
}

// Variable components date their archives through the device the subject behind Link holds.
std::shared_ptr<const TVariableComponentDateSource> datesThrough(std::shared_ptr<TStateSubjectLink> Link) {
    // Each date query fetches the subject's current device, so archives are dated on whatever
    // device is connected at that moment.
    auto source = std::make_shared<TVariableComponentDateSource>();
    source->FeatureTimestamp = [](const QByteArray& FeatureText) {
        return TProductConfiguration::ReadProductFeatureTimeStamp(FeatureText);
    };
    // False without a connected device or when the device reports an error; the creation and
    // access times are discarded.
    source->LastWriteTime = [Link = std::move(Link)](const QString& FileName, QDateTime& LastWriteUtc) {
        std::shared_ptr<TDevice> device;
        Link->Use([&](IStateSubject& Subject) { device = Subject.Device(); });
        QDateTime created, accessed;
        return device && device->IsConnected() &&
               device->GetFileTimePDA(FileName, created, accessed, LastWriteUtc) == WinError::Success;
    };
    return source;
}
} // namespace

// FSubjectLink is declared before FDateSource, so it already exists when datesThrough captures it;
// reordering those members would hand over an empty pointer.
TCatalogController::TCatalogController(TFCParameter& Settings, IStateSubject& StateSubject,
                                       const QString& ProgramFolder)
    : FSettings(Settings), FStateSubject(StateSubject),
      FSubjectLink(std::make_shared<TStateSubjectLink>(&StateSubject)), FDateSource(datesThrough(FSubjectLink)),
      FProgramFolder(ProgramFolder.isEmpty() ? Settings.ApplicationPath() : ProgramFolder),
      FAvailableCatalogItems(std::make_unique<TCatalogItems>()) {}

TCatalogController::~TCatalogController() {
    FSubjectLink->Withdraw();
}

// One lock for all four, so a question sees a catalogue, product, hardware item and software that
// were current together.
TCatalogController::TView TCatalogController::View() const {
    const std::lock_guard guard(FLock);
    return {FMainCatalog, FProduct, FCatalogHardwareItem, FInstalledSoftwareItem};
}

std::shared_ptr<const TCatalog> TCatalogController::MainCatalog() const {
    const std::lock_guard guard(FLock);
    return FMainCatalog;
}

// Removal is announced only for a device connected at the start. An exception while loading counts
// as not loaded and skips the scans; one while scanning leaves the catalogue loaded.
bool TCatalogController::LoadMainCatalog(const TStateEventCallback& StateEventCallback) {
    IStateSubject& subject = FStateSubject;
    const std::shared_ptr<TDevice> device = subject.Device();
    const bool wasConnected = device && device->IsConnected();
    if (StateEventCallback && wasConnected)
        StateEventCallback(etMassStoragePNDRemoved);

    bool loaded = false;
    try {
        loaded = ReplaceMainCatalog();
    } catch (const std::exception& e) {
        qCWarning(lcCatalog) << "catalogue not loaded:" << e.what();
    }
    if (loaded)
        subject.AddApplicationState(asCatalogLoaded);
    else
        subject.RemoveApplicationState(asCatalogLoaded);

    if (loaded) {
        try {
            ScanSearchPaths();
            ScanCDDrives();
        } catch (const std::exception& e) {
            qCWarning(lcCatalog) << "package scan stopped:" << e.what();
        }
    }

    // The presenter saw the device go; whatever happened above, it must see it come back.
    if (StateEventCallback) {
        // device is non-null here, since wasConnected requires it. Arrival is announced for any
        // connected device now held, including one that was not connected before.
        if (wasConnected && !device->IsConnected())
            device->Connect();
        if (const std::shared_ptr<TDevice> now = subject.Device(); now && now->IsConnected())
            StateEventCallback(etMassStoragePNDArrived);
    }
    return loaded;
}

bool TCatalogController::ReplaceMainCatalog() {
    {
        const std::lock_guard guard(FLock);
        // Dropped first, so readers get no catalogue while the files load, and none after a
        // failure.
        FMainCatalog.reset();
    }
    const std::optional<TCatalogCopy> program = loadCopy(catalogFileIn(FProgramFolder), FDateSource);
    const std::optional<TCatalogCopy> download = loadCopy(catalogFileIn(DownloadFolder()), FDateSource);
    // With both copies, newerCopy decides; with one, it is taken even if it did not parse (an
    // empty catalogue with stamp 0).
    const TCatalogCopy* chosen = program && download ? &newerCopy(*program, *download)
                                 : program           ? &*program
                                 : download          ? &*download
                                                     : nullptr;
    if (!chosen)
        return false;
    const std::lock_guard guard(FLock);
    FMainCatalog = chosen->Catalog;
    return true;
}

// The source must exist and yield its stamp. A foreign file at the destination is set aside first.
// An existing catalogue there stops the copy when its stamp is equal or newer, e.g. destination
// 45010 against source 45005 returns success without copying.
int TCatalogController::CopyCatalogFile(const QString& SourceDir, const QString& DestinationDir,
                                        QString* SetAsideName) {
    if (SetAsideName)
        SetAsideName->clear();
    const QString source = Paths::includeTrailingDelimiter(SourceDir) + CatalogFileName;
    const QString destination = Paths::includeTrailingDelimiter(DestinationDir) + CatalogFileName;
    if (!QFileInfo(source).isFile())
        return WinError::FileNotFound;
    QString version;
    TDateTime sourceStamp = 0;
    if (!TCatalog::GetCatalogVersionFromXML(source, version, sourceStamp))
        return WinError::BadFormat;
    // A file there that is no catalogue is the user's, not an old copy to replace.
    QString aside;
    if (const int rc = CatalogFile::SetAsideForeignFile(DestinationDir, &aside); rc != WinError::Success)
        return rc;
    if (QFileInfo::exists(destination)) {
        TDateTime destinationStamp = 0;
        // A destination catalogue whose stamp cannot be read gives BadFormat instead of being
        // overwritten.
        if (!TCatalog::GetCatalogVersionFromXML(destination, version, destinationStamp))
            return WinError::BadFormat;
        if (destinationStamp >= sourceStamp)
            return WinError::Success;
    }
    const int copied = CopyFileReplacing(source, destination);
    if (copied != WinError::Success) {
        // No catalogue took the name: the user's file gets it back.
        if (CatalogFile::PutBackForeignFile(DestinationDir, aside) != WinError::Success)
            qCWarning(lcCatalog).noquote()
                << "a file set aside stays as" << Paths::includeTrailingDelimiter(DestinationDir) + aside;
        return copied;
    }
    // The new name of a set-aside file is reported only after a successful copy.
    if (SetAsideName)
        *SetAsideName = aside;
    return WinError::Success;
}

TCatalogCategorySet TCatalogController::GetAvailableCatalogCategory() const {
    // The pointer is copied first, so a reload during the call does not free the catalogue; the
    // getters below do the same.
    const auto catalog = MainCatalog();
    return catalog ? catalog->AvailableCatalogCategory() : TCatalogCategorySet();
}

TDateTime TCatalogController::GetCatalogTimeStamp() const {
    const auto catalog = MainCatalog();
    return catalog ? catalog->TimeStamp() : 0;
}

QString TCatalogController::GetCatalogDownloadURL() const {
    const auto catalog = MainCatalog();
    return catalog ? catalog->DownloadURL() : QString();
}

std::unique_ptr<TCatalogHardwareItem> TCatalogController::BuildHardwareItem(const QString& Identifier) const {
    const auto catalog = MainCatalog();
    // Without a catalogue, a bare hardware item of that identifier is still returned.
    return catalog ? catalog->BuildHardwareItem(Identifier) : std::make_unique<TCatalogHardwareItem>(Identifier);
}

std::unique_ptr<TProduct> TCatalogController::BuildProduct(const QString& Identifier) const {
    const auto catalog = MainCatalog();
    return catalog ? catalog->BuildProduct(Identifier) : nullptr;
}

QStringList TCatalogController::PopulateInstallableItems() const {
    const TView view = View();
    // Catalogue, installed software and product come from one View.
    return view.Catalog ? view.Catalog->PopulateInstallableItems(view.InstalledSoftware, view.Product.get())
                        : QStringList();
}

std::shared_ptr<const TCatalogHardwareItem> TCatalogController::CatalogHardwareItem() const {
    const std::lock_guard guard(FLock);
    return FCatalogHardwareItem;
}

void TCatalogController::SetCatalogHardwareItem(std::unique_ptr<const TCatalogHardwareItem> HardwareItem) {
    std::shared_ptr<const TCatalogHardwareItem> old;
    {
        const std::lock_guard guard(FLock);
        old = std::exchange(FCatalogHardwareItem, std::move(HardwareItem));
    }
    // A worker that took the old one frees it when it lets go; otherwise it goes here, outside the lock.
}

std::shared_ptr<const TProduct> TCatalogController::Product() const {
    const std::lock_guard guard(FLock);
    return FProduct;
}

void TCatalogController::SetProduct(std::unique_ptr<const TProduct> Product) {
    std::shared_ptr<const TProduct> old;
    {
        const std::lock_guard guard(FLock);
        // The replaced product is released when old leaves scope, after the lock is released.
        old = std::exchange(FProduct, std::move(Product));
    }
}

TSoftwareItem* TCatalogController::InstalledSoftwareItem() const {
    const std::lock_guard guard(FLock);
    return FInstalledSoftwareItem;
}

// Not owned; the pointer names an item of the container.
void TCatalogController::SetInstalledSoftwareItem(TSoftwareItem* Software) {
    const std::lock_guard guard(FLock);
    FInstalledSoftwareItem = Software;
}

std::unique_ptr<TProduct> TCatalogController::CheckForProduct() const {
    // nullptr at the first step that fails: no device, no internal flash path, no product file
    // under any letter case, or a file that cannot be read or is empty.
    const std::shared_ptr<TDevice> device = FStateSubject.Device();
    if (!device)
        return nullptr;
    const QString flash = device->GetInternalFlashPath();
    if (flash.isEmpty())
        return nullptr;
    // Device files are found whatever letter case the device wrote their names in.
    const std::optional<QString> file =
        Paths::resolveCaseInsensitive(flash, QString::fromLatin1(ProductFile::RelativePath));
    if (!file)
        return nullptr;
    std::unique_ptr<QIODevice> stream;
    if (device->ReadFile(*file, stream, nullptr) != WinError::Success || !stream)
        return nullptr;
    QByteArray content;
    // Any result of SmallFile::Read other than Read counts as failure; the read is capped at
    // ProductFile::MaxBytes.
    if (SmallFile::Read(*stream, ProductFile::MaxBytes, content) != SmallFile::TResult::Read || content.isEmpty())
        return nullptr;
    const QString serial = device->GetSerialNumber();
    // The prefix test is case-sensitive; other devices get the identifier decoded from the file
    // together with the serial number.
    const QString productId = serial.startsWith(FixedProductSerialPrefix, Qt::CaseSensitive)
                                  ? FixedProductID
                                  : ProductFile::Decode(content, serial);
    // nullptr also when no catalogue is loaded or it has no product of that identifier.
    return BuildProduct(productId);
}

QString TCatalogController::GetProductName(const QString& ProductID) const {
    const std::unique_ptr<TProduct> product = BuildProduct(ProductID);
    return product ? product->Name() : QString();
}

TSoftwareItem* TCatalogController::DetectInstalledSoftwareItem() const {
    TCatalogItemDictionary installed;
    // Only installed items are requested; of several, the dictionary's last entry is taken.
    FAvailableCatalogItems->GetAvailableItems(cicSoftware, &installed, {aifInstalledOnly});
    return installed.isEmpty() ? nullptr : static_cast<TSoftwareItem*>(installed.last());
}

TStandAloneOSUpdateItem* TCatalogController::GetLatestStandAloneOSUpdate() const {
    TCatalogItemDictionary updates;
    FAvailableCatalogItems->GetAvailableItems(cicStandAloneOSUpdate, &updates);
    TStandAloneOSUpdateItem* latest = nullptr;
    for (TAbstractCatalogItem* item : std::as_const(updates)) {
        auto* update = static_cast<TStandAloneOSUpdateItem*>(item);
        // Strictly greater, so of equal versions the first found stays: versions 3, 5, 5 give the
        // first 5. Incompatible updates are skipped whatever their version.
        if (IsCatalogItemCompatible(update) && (!latest || update->VersionNumber() > latest->VersionNumber()))
            latest = update;
    }
    return latest;
}
