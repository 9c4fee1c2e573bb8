/*
 * Builds the newest-maps offer of the connected product and judges it against the maps the
 * catalogue knows locally. The constructor sets up one HTTP client, whose transfer handlers run
 * through WorkBegin, Work and WorkEnd into Report, and then reads the offer once from the
 * product's templates into FNewestMapItems. NewerMapsAvailable matches the offered groups against
 * the catalogue's map items, ordered by location, and stores the version it settles on both in
 * FNewestMapVersion and in FDeviceData. GetTotalDownloadSize asks the same client for each offered
 * address's length, with the account set on it only for that one request.
 */
#include "device/update/UNewestMaps.h"

#include "device/base/UVersionCompare.h"
#include "device/catalog/UCatalogControllerIntf.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/catalog/UProduct.h"
#include "device/install/UControllers.h"
#include "foundation/UFormatText.h"
#include "foundation/UInternetInterface.h"
#include "foundation/ULanguage.h"
#include "foundation/UParameter.h"
#include "foundation/UXMLHelper.h"
#include "platform/PlainName.h"
#include "platform/USaturating.h"

#include <algorithm>
#include <cmath>

namespace {

// The template's downloads; the identifier is bound, never spliced into the expression.
const QString NewestMapItemsXPath =
    QStringLiteral("/Catalog/Templates/NewestMapsTemplateSets/NewestMapsTemplate[@newestMapsID=$id]/NewestMapItem");

// A group or address of spaces only counts as blank, so LoadNewestMapItems skips that item.
bool isNonBlank(const QString& text) {
    return !text.trimmed().isEmpty();
}

// Group names match whatever their letter case; an empty list never matches.
bool containsIgnoringCase(const QStringList& list, const QString& text) {
    return std::any_of(list.begin(), list.end(),
                       [&](const QString& entry) { return entry.compare(text, Qt::CaseInsensitive) == 0; });
}

// Sets the account on the client for one request and takes it off again, also after an error.
class TAccountScope {
public:
    TAccountScope(TInternetInterface& Client, const QString& LoginName, const QString& Password) : FClient(Client) {
        FClient.BasicAuthentication = true;
        FClient.Username = LoginName;
        FClient.Password = Password;
    }
    // Runs on every exit from the request's scope, also when GetContentLength throws, so no later
    // request of the shared client carries the account.
    ~TAccountScope() {
        FClient.BasicAuthentication = false;
        FClient.Username.clear();
        FClient.Password.clear();
    }
    TAccountScope(const TAccountScope&) = delete;
    TAccountScope& operator=(const TAccountScope&) = delete;

private:
    TInternetInterface& FClient;
};

} // namespace

// Example: "files\maps/Europe.v2.zip" becomes "files/maps/Europe.v2.zip", keeps "Europe.v2.zip"
// after the last slash and drops from the last dot, giving "Europe.v2".
QString TNewestMapItem::ItemIdentifier() const {
    QString name = FNewestMapsURL;
    name.replace(u'\\', u'/');
    // Without any slash lastIndexOf gives -1, so mid(0) keeps the whole name.
    name = name.mid(name.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A name without a dot is kept whole; ".zip" becomes empty and is then rejected as no plain
    // name.
    if (dot >= 0)
        name.truncate(dot);
    return isPlainName(name) ? name : QString();
}

TNewestMaps::TNewestMaps(const ICatalogController& CatalogController, const TFCParameter& Settings,
                         const TInternetServices& Internet)
    : FInternetInterface(std::make_unique<TInternetInterface>(Internet)), FProduct(CatalogController.Product()),
      FAvailableItems(CatalogController.AvailableCatalogItems()), FCatalogController(CatalogController) {
    FInternetInterface->ContentEncoding = QStringLiteral("text/xml; charset=utf-8");
    FInternetInterface->ConnectionTimeout = 15000;
    FInternetInterface->ReadTimeout = 15000;
    FInternetInterface->OnWorkBegin = [this](TWorkMode Mode, int64_t Max) { WorkBegin(Mode, Max); };
    // A cancel reported by Work leaves the transfer as ENewestMapsAborted thrown from inside the
    // client's handler.
    FInternetInterface->OnWork = [this](TWorkMode Mode, int64_t Count) {
        if (!Work(Mode, Count))
            throw ENewestMapsAborted();
    };
    FInternetInterface->OnWorkEnd = [this](TWorkMode Mode) { WorkEnd(Mode); };
    // The account is copied once here; later changes to Settings do not reach this offer.
    FLoginName = Settings.NewestMapsLoginName();
    FPassword = Settings.NewestMapsPassword();
    // Runs last because it reads FProduct, which the initialiser list has already set.
    LoadNewestMapItems();
}

TNewestMaps::~TNewestMaps() = default;

// For each template id the product supports, each NewestMapItem with a non-blank GroupRef name and
// NewestMapsURL text is appended in template order, then document order; the same group or address
// in two templates is kept twice.
void TNewestMaps::LoadNewestMapItems() {
    if (!FProduct || !FProduct->XMLNode())
        return;
    QStringList templates;
    FProduct->GetNewestMapsSupport(&templates);
    for (const QString& id : templates) {
        for (const TXMLNode& node :
             TXMLHelper::GetSubNodeList(FProduct->XMLNode(), NewestMapItemsXPath, {{QStringLiteral("id"), id}})) {
            const QString group = TXMLHelper::GetAttribute(TXMLHelper::GetSubNode(node, QStringLiteral("GroupRef")),
                                                           QStringLiteral("name"));
            const QString url = TXMLHelper::GetNodeText(node, QStringLiteral("NewestMapsURL"));
            if (isNonBlank(group) && isNonBlank(url))
                FNewestMapItems.append(TNewestMapItem(group, url));
        }
    }
}

// The pointers stay owned by the item container; the static_cast takes every item the cicMap
// request yields to be a TMapItem. Without a container the list is empty.
QList<TMapItem*> TNewestMaps::MapItems() const {
    QList<TMapItem*> maps;
    if (!FAvailableItems)
        return maps;
    TCatalogItemDictionary items;
    FAvailableItems->GetAvailableItems(cicMap, &items);
    for (TAbstractCatalogItem* item : items)
        maps << static_cast<TMapItem*>(item);
    return maps;
}

bool TNewestMaps::IsCompatible(const TAbstractCatalogItem* Item) const {
    return FCatalogController.IsCatalogItemCompatible(Item);
}

// A map counts when its group matches an offered group ignoring case and it is compatible. Each
// map goes only to the first location it is available on, so a map on both the device and the PC
// counts as the device's; a map on none of the four is dropped.
QList<TMapItem*> TNewestMaps::LocalMapItems(const QList<TMapItem*>& Maps) const {
    QStringList groups;
    for (const TNewestMapItem& offered : FNewestMapItems)
        groups << offered.GroupRef();
    QList<TMapItem*> device, sdCard, pc, cd;
    for (TMapItem* map : Maps) {
        if (!containsIgnoringCase(groups, map->Group()) || !IsCompatible(map))
            continue;
        if (map->IsAvailableOn(mtlPDA))
            device << map;
        else if (map->IsAvailableOn(mtlExtSD))
            sdCard << map;
        else if (map->IsAvailableOn(mtlHDD))
            pc << map;
        else if (map->IsAvailableOn(mtlCDROM))
            cd << map;
    }
    return device + sdCard + pc + cd;
}

// Starts from Map's own version, so the result is never older than it; another map counts only
// with the exact group (case matters here), a different identifier, the same map type and
// compatibility.
QString TNewestMaps::NewestVersionOfGroup(const TMapItem* Map, const QList<TMapItem*>& Maps) const {
    QString newest = Map->GetDisplayVersion();
    for (const TMapItem* other : Maps) {
        if (other->Group() != Map->Group() || other->Identifier() == Map->Identifier() ||
            other->MapType() != Map->MapType() || !IsCompatible(other))
            continue;
        if (CompareItemVersions(other->GetDisplayVersion(), newest) > 0)
            newest = other->GetDisplayVersion();
    }
    return newest;
}

// Without a product only NewestVersion is cleared: NewestVersionFoundOn and both stored versions
// keep their earlier values.
bool TNewestMaps::NewerMapsAvailable(QString& NewestVersion, TNewestMapLocation& NewestVersionFoundOn) {
    NewestVersion.clear();
    if (!FProduct)
        return false;
    NewestVersionFoundOn = nlNotFound;
    FNewestMapVersion.clear();
    FDeviceData.NewestMapVersion.clear();
    // Copies NewestVersion as it stands at the call, into the offer and into the device data
    // alike.
    const auto keep = [&] {
        FNewestMapVersion = NewestVersion;
        FDeviceData.NewestMapVersion = NewestVersion;
    };

    const QList<TMapItem*> maps = MapItems();
    const QList<TMapItem*> local = LocalMapItems(maps);
    if (local.isEmpty()) {
        // Nothing of the offer is here: the offer is newer; tell the newest edition the catalogue
        // knows of the first offered group it lists.
        for (const TNewestMapItem& offered : FNewestMapItems) {
            // Searched among all catalogue maps, not only local ones, with an exact group match;
            // when no offered group has any map, NewestVersion stays empty and true is still
            // returned.
            const auto first = std::find_if(maps.begin(), maps.end(),
                                            [&](const TMapItem* map) { return map->Group() == offered.GroupRef(); });
            if (first != maps.end()) {
                NewestVersion = NewestVersionOfGroup(*first, maps);
                break;
            }
        }
        keep();
        return true;
    }
    // Local maps are tried in location order. The first whose own version equals its group's
    // newest ends with false, found on the PDA when it lies there, else on the PC (also for an SD
    // card or CD). When none is current, NewestVersion keeps the last map's group newest and true
    // is returned.
    for (const TMapItem* map : local) {
        NewestVersion = NewestVersionOfGroup(map, maps);
        if (CompareItemVersions(map->GetDisplayVersion(), NewestVersion) != 0)
            continue;
        keep();
        NewestVersionFoundOn = map->IsAvailableOn(mtlPDA) ? nlFoundOnPDA : nlFoundOnPC;
        return false;
    }
    keep();
    return true;
}

int64_t TNewestMaps::GetTotalDownloadSize(bool* Complete) {
    int64_t total = 0;
    bool complete = true;
    // An empty offer gives 0 and complete; an error or failed answer for one address marks the sum
    // incomplete, and the loop still goes on with the next address.
    for (const TNewestMapItem& offered : FNewestMapItems) {
        const TAccountScope account(*FInternetInterface, FLoginName, FPassword);
        try {
            const int64_t length = FInternetInterface->GetContentLength(offered.NewestMapsURL());
            // Example: length 0 with status 204 adds nothing and stays complete, length 0 with
            // status 0 or 404 marks incomplete, and -1 always marks incomplete.
            const int status = FInternetInterface->GetResponseData().ResponseCode;
            // 0 is also the answer of a failed request; -1 an answer without a length.
            if (length > 0 || (length == 0 && status >= 200 && status <= 299))
                total = SaturatingAdd(total, BoundedAnnouncedSize(length));
            else
                complete = false;
        } catch (const std::exception&) {
            complete = false;
        }
    }
    if (Complete)
        *Complete = complete;
    return total;
}

// Without a progress sink FAborted keeps its value, so after a cancel every later report is false,
// and the cancel event fires again on each report, not only once.
bool TNewestMaps::Report(uint8_t PercentDone) {
    const QString text = FormatText(LanguageText("String_Newest_Maps_Download_Progress"),
                                    {QString::number(FFileCount), QString::number(FFileCountMax)});
    if (FProgressEvent) {
        bool aborted = false;
        FProgressEvent->SetProgress(PercentDone, aborted);
        FAborted = aborted;
    }
    if (FProgressInfo)
        FProgressInfo->SetInfoText(text, false);
    if (FAborted && FCancelEvent)
        FCancelEvent(this);
    return !FAborted;
}

bool TNewestMaps::WorkBegin(TWorkMode Mode, int64_t WorkCountMax) {
    if (Mode != TWorkMode::wmRead)
        return true;
    // A maximum below 2 (unknown or zero) becomes 1, so Work never divides by zero.
    FWorkCountMax = WorkCountMax < 2 ? 1 : WorkCountMax;
    return Report(0);
}

bool TNewestMaps::Work(TWorkMode Mode, int64_t WorkCount) {
    if (Mode != TWorkMode::wmRead)
        return true;
    // Without a known size the expected size is 1: the figure stops short of the end's 99 %.
    const double percent = std::nearbyint(99.0 / double(FWorkCountMax) * double(WorkCount));
    // Example: 500 of 1000 bytes gives 99 ÷ 1000 × 500 = 49.5, rounded to 50; with the size of 1,
    // any byte gives 99 or more and the clamp holds it at 99.
    return Report(uint8_t(std::clamp(percent, 0.0, 99.0)));
}

bool TNewestMaps::WorkEnd(TWorkMode Mode) {
    if (Mode != TWorkMode::wmRead)
        return true;
    // The end shows 99, not 100, the same as the highest figure Work can give.
    return Report(99);
}
