/*
 * Keeps a signed INI file on the connected device's internal flash. For each catalogue class it
 * lists the item identifiers that a software update breaks, along with the software identifier
 * recorded first and the identifiers of the updates. Every change runs as one series: TEdit reads
 * and verifies the file once, edits it in memory, and Commit signs and replaces it only when
 * something changed; runSeries catches exceptions, so a failed series leaves the file as it was.
 * RecordBreakingUpdate adds an update's entries, and UpdateBreakingFromDevice adds those the
 * controller derives from the recorded history. The two Clean methods drop a group's entries once
 * a fitting item of that group is present. Every read verifies the signature again.
 */
#include "app/updates/UBreakingFile.h"

#include "app/core/UMainPresenterContext.h"
#include "app/core/UMainPresenterLog.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/controller/UCatalogController.h"
#include "device/hardware/UHardware.h"
#include "device/hardware/UStateSubjectIntf.h"
#include "foundation/UCryptography.h"
#include "foundation/UIniFile.h"
#include "platform/UAtomicReplace.h"
#include "platform/UPaths.h"
#include "platform/USmallFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <memory>
#include <optional>

namespace {

const QString SoftwareSection = QStringLiteral("Software");
const QString HistorySection = QStringLiteral("History");

// Pairs a catalogue class with the INI section that holds its entries.
struct TBreakingClass {
    TCatalogItemClass ItemClass;
    const char* Section;
};
// The classes in the order their entries are recorded.
constexpr std::array<TBreakingClass, 4> BreakingClasses{
    {{cicMap, "TMapItem"}, {cicPOI, "TPOIItem"}, {cicAnnouncer, "TAnnouncerItem"}, {cicComponent, "TComponentItem"}}};

// A key the INI format keeps as written: no line break (it would start a new line), no "=" (it
// would end the name) and nothing that would read as a section or a comment.
bool IsStorableKey(const QString& Key) {
    // The trimmed form decides emptiness and the leading "[" or ";" check: "  ;x" is refused,
    // while " a" is accepted and stored as written.
    const QString trimmed = Key.trimmed();
    return !trimmed.isEmpty() && !Key.contains(QLatin1Char('\r')) && !Key.contains(QLatin1Char('\n')) &&
           !Key.contains(QLatin1Char('=')) && !Key.contains(QLatin1Char(']')) &&
           !trimmed.startsWith(QLatin1Char('[')) && !trimmed.startsWith(QLatin1Char(';'));
}

// The catalogue item of the identifier, else one built from the catalogue for the comparison
// (kept in Built, freed by the caller after use); nullptr when the catalogue does not know it.
TAbstractCatalogItem* itemOrBuilt(TCatalogController& Controller, const QString& Identifier,
                                  std::unique_ptr<TAbstractCatalogItem>& Built) {
    const TCatalogItems* items = Controller.AvailableCatalogItems();
    // An item the catalogue already holds is returned directly, and Built stays empty.
    if (TAbstractCatalogItem* found = items ? items->Find(Identifier) : nullptr)
        return found;
    // Built takes ownership, so the built item lives until the caller's unique_ptr goes; a null
    // result means the catalogue does not know the identifier.
    Built = Controller.BuildCatalogItem(Identifier, false);
    return Built.get();
}

} // namespace

namespace {

// The file's bytes when its signature matches them: read once and never past the limit, so what
// the check saw is what is used.
std::optional<QByteArray> readSigned(const QString& FileName) {
    QByteArray raw;
    // Fails on an empty name, on a path that is not a regular file, on any read result other than
    // Read (for example a file over MaxFileBytes), or on a signature that does not match.
    if (FileName.isEmpty() || !QFileInfo(FileName).isFile() ||
        SmallFile::Read(FileName, TBreakingFile::MaxFileBytes, raw) != SmallFile::TResult::Read ||
        !TCryptography::VerifyTextSignature(raw))
        return std::nullopt;
    return raw;
}

} // namespace

// One series of changes: the signed file is read once into memory, changed there and, when
// anything changed, signed once into the file's place (written whole beside it, flushed and
// renamed over it).
class TBreakingFile::TEdit {
public:
    // AllowMissing: a file that does not exist yet starts empty; an existing one must verify.
    TEdit(const QString& FileName, bool AllowMissing) : FFileName(FileName) {
        // No file name (no device connected) leaves the edit closed.
        if (FFileName.isEmpty())
            return;
        // A missing file starts an empty INI only when AllowMissing is set; otherwise the edit
        // stays closed.
        if (!QFileInfo::exists(FFileName)) {
            if (AllowMissing)
                FIni.emplace(TIniFile::FromBytes({}));
            return;
        }
        // An existing file that fails verification leaves the edit closed, so a series never
        // writes over a file it could not verify.
        if (const std::optional<QByteArray> raw = readSigned(FFileName))
            FIni.emplace(TIniFile::FromBytes(*raw));
    }

    [[nodiscard]] bool IsOpen() const { return FIni.has_value(); }
    // Precondition: IsOpen(); otherwise the optional is empty.
    [[nodiscard]] TIniFile& Ini() { return *FIni; }
    // Writes the key with "1"; an identifier the format cannot hold is skipped.
    void WriteKey(const QString& Section, const QString& Key) {
        if (!IsStorableKey(Key)) {
            qCWarning(lcMainPresenter) << "breaking-update file: identifier skipped, not fit for a key:" << Key;
            return;
        }
        FIni->WriteBool(Section, Key, true);
        FChanged = true;
    }
    void DeleteKey(const QString& Section, const QString& Key) {
        // Marks the edit changed whether or not the key existed, so deleting an absent key still
        // makes Commit re-sign and rewrite the file.
        FIni->DeleteKey(Section, Key);
        FChanged = true;
    }
    // Signs the changes into the file's place; true when nothing changed or they are in place.
    bool Commit() {
        if (!FChanged)
            return true;
        QByteArray signedText;
        TFileHandle folder;
        const QString folderPath = Paths::folderOf(FFileName);
        // Runs in order: sign, create the folder, open it, replace the file's contents; it stops
        // at the first failure, and the file in place stays untouched.
        if (TCryptography::SignText(FIni->Bytes(), signedText) != 0 || !QDir().mkpath(folderPath) ||
            !SafeFile::OpenPath(folderPath, SafeFile::TOpenKind::okFolder, folder).Ok() ||
            !SafeFile::ReplaceContents(folder, Paths::fileNameOf(FFileName), signedText).Ok()) {
            qCWarning(lcMainPresenter) << "breaking-update file could not be signed and written";
            return false;
        }
        return true;
    }

private:
    QString FFileName;
    std::optional<TIniFile> FIni;
    bool FChanged = false;
};

namespace {

// Runs one series; a write that fails leaves the signed file as it was.
template <typename TWork> void runSeries(const char* What, TWork&& Work) {
    // Only std::exception is caught; anything else passes on to the caller.
    try {
        Work();
    } catch (const std::exception& e) {
        qCWarning(lcMainPresenter) << What << "left the breaking-update file unchanged:" << e.what();
    }
}

} // namespace

TBreakingFile::TBreakingFile(TMainPresenterContext& Context) : FContext(Context) {}

QString TBreakingFile::GetBreakingFileName() const {
    // No subject, no connected device, or an empty flash path yields an empty name, which TEdit
    // treats as closed and readSigned rejects.
    const IStateSubject* subject = FContext.Env.Services.StateSubject;
    if (!subject)
        return {};
    const std::shared_ptr<TDevice> device = subject->Device();
    if (!device || !device->IsConnected())
        return {};
    const QString root = subject->InternalFlash().PathName;
    if (root.isEmpty())
        return {};
    // Found case-insensitively under the flash root; empty when the path cannot be resolved.
    return Paths::resolveCaseInsensitive(root, QStringLiteral("MirtIdentifiers/breaking.ini")).value_or(QString());
}

bool TBreakingFile::IsBreakingFileValid(const QString& FileName) {
    return readSigned(FileName).has_value();
}

QString TBreakingFile::SectionOf(TCatalogItemClass ItemClass) {
    // Variable components share the component section.
    if (ItemClass == cicVariableComponent)
        ItemClass = cicComponent;
    for (const TBreakingClass& entry : BreakingClasses)
        if (entry.ItemClass == ItemClass)
            return QString::fromLatin1(entry.Section);
    // An unknown class gets an empty section, which makes WriteBreakingEntries and
    // ReadBreakingSection do nothing.
    return {};
}

bool TBreakingFile::WriteBreakingEntries(TEdit& Edit, const QString& SoftwareIdentifier,
                                         const QString& HistoryIdentifier, const QString& Section,
                                         const QStringList& Identifiers) {
    // Writes nothing when there are no identifiers or no section; in that case neither the
    // software key nor the history key is added.
    if (Identifiers.isEmpty() || Section.isEmpty())
        return false;
    // The software section keeps only its first key: after a first record with installed "A", a
    // later record with installed "B" leaves "A".
    if (Edit.Ini().ReadSection(SoftwareSection).isEmpty())
        Edit.WriteKey(SoftwareSection, SoftwareIdentifier);
    Edit.WriteKey(HistorySection, HistoryIdentifier);
    for (const QString& identifier : Identifiers)
        Edit.WriteKey(Section, identifier);
    return true;
}

void TBreakingFile::RecordBreakingUpdate(TAbstractCatalogItem* Software) {
    // Only a software item counts, and only when some software is installed.
    auto* software = dynamic_cast<TSoftwareItem*>(Software);
    TCatalogController* controller = FContext.FCatalogController.get();
    const TSoftwareItem* installed = controller ? controller->InstalledSoftwareItem() : nullptr;
    if (!software || !installed)
        return;
    runSeries("recording a breaking update", [&] {
        // True lets the first record create the file.
        TEdit edit(GetBreakingFileName(), true);
        if (!edit.IsOpen())
            return;
        // All four classes go into one edit and are signed once.
        for (const TBreakingClass& entry : BreakingClasses) {
            QStringList identifiers;
            controller->GetBreakingElements(software, entry.ItemClass, &identifiers);
            WriteBreakingEntries(edit, installed->Identifier(), software->Identifier(),
                                 QString::fromLatin1(entry.Section), identifiers);
        }
        // A failed commit is already logged, and the old file stays.
        edit.Commit();
    });
}

void TBreakingFile::UpdateBreakingFromDevice() {
    TCatalogController* controller = FContext.FCatalogController.get();
    const TSoftwareItem* installed = controller ? controller->InstalledSoftwareItem() : nullptr;
    if (!installed)
        return;
    runSeries("bringing the breaking updates up to date", [&] {
        // False: the file must already exist and verify.
        TEdit edit(GetBreakingFileName(), false);
        if (!edit.IsOpen())
            return;
        const QStringList recorded = edit.Ini().ReadSection(SoftwareSection);
        // With more than one software key, the original cannot be told, so nothing is added.
        if (recorded.size() > 1)
            return;
        const QString original = recorded.isEmpty() ? QString() : recorded.front();
        const QStringList history = edit.Ini().ReadSection(HistorySection);
        std::array<QStringList, 4> added;
        // The four lists follow the order of BreakingClasses: map, POI, announcer, component.
        if (!controller->UpdateBreakingElements(original, history, &added[0], &added[1], &added[2], &added[3]))
            return;
        for (size_t i = 0; i < BreakingClasses.size(); ++i)
            WriteBreakingEntries(edit, installed->Identifier(), installed->Identifier(),
                                 QString::fromLatin1(BreakingClasses[i].Section), added[i]);
        edit.Commit();
    });
}

bool TBreakingFile::ReadBreakingSection(TCatalogItemClass ItemClass, QStringList& List) const {
    const QString section = SectionOf(ItemClass);
    // A class without a section reads no file.
    const std::optional<QByteArray> raw = section.isEmpty() ? std::nullopt : readSigned(GetBreakingFileName());
    if (!raw)
        return false;
    // Appends to List without clearing it.
    List << TIniFile::FromBytes(*raw).ReadSection(section);
    return true;
}

void TBreakingFile::RemoveStaleGroupEntries(TEdit& Edit, TAbstractCatalogItem* Item, const QString& Section) const {
    TCatalogController* controller = FContext.FCatalogController.get();
    if (!Item || Section.isEmpty() || !controller || !TCatalogController::IsGroupedItem(Item))
        return;
    const QString group = TCatalogController::GetGroupForItem(Item);
    // Iterates a copy of the section's keys, so deleting keys inside the loop is fine.
    for (const QString& identifier : Edit.Ini().ReadSection(Section)) {
        std::unique_ptr<TAbstractCatalogItem> built;
        const TAbstractCatalogItem* listed = itemOrBuilt(*controller, identifier, built);
        // Identifiers the catalogue cannot resolve are kept.
        if (listed && TCatalogController::GetGroupForItem(listed) == group)
            Edit.DeleteKey(Section, identifier);
    }
}

void TBreakingFile::CleanBreakingEntriesOfLocalItems() {
    TCatalogController* controller = FContext.FCatalogController.get();
    TCatalogItems* items = controller ? controller->AvailableCatalogItems() : nullptr;
    if (!items)
        return;
    runSeries("cleaning the breaking updates", [&] {
        TEdit edit(GetBreakingFileName(), false);
        if (!edit.IsOpen())
            return;
        for (const TBreakingClass& entry : BreakingClasses) {
            TCatalogItemDictionary available;
            items->GetAvailableItems(entry.ItemClass, &available);
            // Only items present locally, grouped and fitting the installed software end their
            // group's entries.
            for (TAbstractCatalogItem* item : std::as_const(available))
                if (item->IsLocallyAvailable() && TCatalogController::IsGroupedItem(item) &&
                    controller->IsCatalogItemCompatible(item))
                    RemoveStaleGroupEntries(edit, item, QString::fromLatin1(entry.Section));
        }
        edit.Commit();
    });
}

void TBreakingFile::CleanBreakingEntriesOfIdentifiers(const QStringList& Identifiers) {
    TCatalogController* controller = FContext.FCatalogController.get();
    // Needs installed software and at least one identifier, otherwise nothing is opened.
    if (!controller || !controller->InstalledSoftwareItem() || Identifiers.isEmpty())
        return;
    runSeries("cleaning the breaking updates", [&] {
        TEdit edit(GetBreakingFileName(), false);
        if (!edit.IsOpen())
            return;
        for (const QString& identifier : Identifiers) {
            std::unique_ptr<TAbstractCatalogItem> built;
            TAbstractCatalogItem* item = itemOrBuilt(*controller, identifier, built);
            // Only an item the software fits ends its group's entries: the device also lists the
            // broken items themselves.
            if (item && controller->IsCatalogItemCompatible(item))
                RemoveStaleGroupEntries(edit, item, SectionOf(item->ItemClass()));
        }
        edit.Commit();
    });
}
