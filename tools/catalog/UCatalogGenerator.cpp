/*
 * Builds a synthetic catalogue XML document for load tests from a single item count. planFor hands
 * each item number from 0 up to the count a kind by cycling through Rotation, and collects the
 * numbers into a TPlan grouped by kind. It also derives the numbers of templates and products from
 * the count. TWriter then walks that plan once, in a fixed order: catalogue items (software,
 * components, maps, POIs, tours, announcers), then templates, products and hardware items. It
 * keeps references to the plan and the options, so both must outlive it. Products, hardware items
 * and newest-map entries point to identifiers and group names built the same way elsewhere in this
 * file.
 */
#include "tools/catalog/UCatalogGenerator.h"

#include <QDate>
#include <QFile>
#include <QList>
#include <QXmlStreamWriter>
#include <algorithm>
#include <functional>

namespace {
// ASR and Patch never stand alone: planFor attaches them to the latest map or software item.
enum class TKind { Map, ASR, POI, Tour, Announcer, Component, VariableComponent, Software, Patch, OSUpdate };

// The kinds handed out in turn; an ASR follows a map and a patch its software.
constexpr TKind Rotation[] = {
    TKind::Map,       TKind::ASR,       TKind::POI,       TKind::Map,      TKind::Tour,
    TKind::Announcer, TKind::Component, TKind::Map,       TKind::POI,      TKind::VariableComponent,
    TKind::Software,  TKind::Patch,     TKind::Map,       TKind::Map,      TKind::ASR,
    TKind::POI,       TKind::Tour,      TKind::Announcer, TKind::OSUpdate, TKind::Component,
};

// ASR stays -1 while no ASR is attached; otherwise it holds the item number of the ASR.
struct TMap {
    int Number;
    int ASR = -1;
};
struct TComponent {
    int Number;
    bool Variable;
};
// Patches keeps the order of attachment; position p becomes the patch's (p + 1)th sub-release.
struct TSoftware {
    int Number;
    QList<int> Patches;
};

// Which numbers become which items, grouped as they are written.
struct TPlan {
    QList<TMap> Maps;
    QList<int> POIs, Tours, Announcers, OSUpdates;
    QList<TComponent> Components;
    QList<TSoftware> Software;
    // These defaults are always replaced by planFor.
    int Templates = 3;
    int Products = 2;
};

// Item numbers are dealt out in turn, so number 20 is a map again and number 21 an ASR. A later
// ASR or patch with nothing to attach to becomes a map or software item instead of being dropped.
TPlan planFor(int Items, const CatalogGenerator::TOptions& Options) {
    TPlan plan;
    for (int number = 0; number < Items; ++number) {
        TKind kind = Rotation[number % std::size(Rotation)];
        // An ASR needs a last map that has no ASR yet; otherwise the number becomes a new map.
        if (kind == TKind::ASR && (plan.Maps.isEmpty() || plan.Maps.last().ASR >= 0))
            kind = TKind::Map;
        if (kind == TKind::Patch && plan.Software.isEmpty())
            kind = TKind::Software;
        switch (kind) {
        case TKind::Map:
            plan.Maps.append(TMap{number});
            break;
        case TKind::ASR:
            plan.Maps.last().ASR = number;
            break;
        case TKind::POI:
            plan.POIs.append(number);
            break;
        case TKind::Tour:
            plan.Tours.append(number);
            break;
        case TKind::Announcer:
            plan.Announcers.append(number);
            break;
        case TKind::Component:
        case TKind::VariableComponent:
            plan.Components.append({number, kind == TKind::VariableComponent});
            break;
        case TKind::Software:
            plan.Software.append(TSoftware{number, {}});
            break;
        case TKind::Patch:
            plan.Software.last().Patches.append(number);
            break;
        case TKind::OSUpdate:
            plan.OSUpdates.append(number);
            break;
        }
    }
    // An explicit template count is raised to at least 3; otherwise one template per 400 items, at
    // least 3. For example, 2000 items give 5 templates and 800 items give 3.
    plan.Templates = Options.Templates > 0 ? std::max(3, Options.Templates) : std::max(3, Items / 400);
    // One product per 2000 items, at least 2: 10000 items give 5 products, anything below 6000
    // gives 2.
    plan.Products = std::max(2, Items / 2000);
    return plan;
}

struct TVersion {
    int Major, Minor, Release;
};

// Software versions rise with their position: 4.0.0, 4.0.1 ... 4.9.9, 5.0.0 ...
TVersion softwareVersion(qsizetype Index) {
    // Minor and release are each a single digit, so index 123 gives 5.2.3 and index 9 gives 4.0.9.
    const int k = static_cast<int>(Index);
    return {4 + k / 100, (k / 10) % 10, k % 10};
}

QString number2(int Value) {
    // The width is a minimum, so 7 becomes "07" while 123 stays "123".
    return QStringLiteral("%1").arg(Value, 2, 10, QLatin1Char('0'));
}

// For example, prefix "MAPS_" and index 2 give "MAPS_02", the id that TemplateEntries declares and
// TemplateRefs points to.
QString templateId(const char* Prefix, int Index) {
    return QString::fromLatin1(Prefix) + number2(Index);
}

// Streams the whole catalogue through one QXmlStreamWriter. Every Start must be matched by an End
// in the same method so that the nesting stays balanced.
class TWriter {
public:
    TWriter(QIODevice& Out, const TPlan& Plan, const CatalogGenerator::TOptions& Options)
        : W(&Out), P(Plan), O(Options) {
        // Compact output turns off indentation; the content is the same.
        W.setAutoFormatting(!Options.Compact);
    }

    bool Write();

private:
    void Text(const char* Element, const QString& Text) { W.writeTextElement(QString::fromLatin1(Element), Text); }
    void Start(const char* Element) { W.writeStartElement(QString::fromLatin1(Element)); }
    void Attribute(const char* Name, const QString& Value) { W.writeAttribute(QString::fromLatin1(Name), Value); }
    void End() { W.writeEndElement(); }
    // An element with one attribute and no content.
    void Empty(const char* Element, const char* Name, const QString& Value) {
        Start(Element);
        Attribute(Name, Value);
        End();
    }

    void VersionElement(const QString& Id, const QString& Name, const QString& Version, const char* Folder, int Number,
                        bool Shop, bool Uninstall);
    void Uninstall(const QString& Folder, const QString& Mask);
    void SoftwareVersion(TVersion Version);
    void TemplateRefs(const char* Element, const char* Attribute, const char* Prefix, qsizetype Position);
    void LanguageText(const char* Code, const QString& Text);
    // The text in the languages the options ask for, else in the first Usual ones: in English as
    // given, in the others marked with their code.
    void LanguageTexts(const QString& Text, int Usual);
    // Items per group of a kind whose usual groups hold Usual items.
    [[nodiscard]] qsizetype GroupSize(qsizetype Usual) const { return O.GroupSize > 0 ? O.GroupSize : Usual; }
    // The map override wins, then the general group size, then 25 maps per group.
    [[nodiscard]] qsizetype MapGroupSize() const { return O.MapGroupSize > 0 ? O.MapGroupSize : GroupSize(25); }
    // Each product gets at least one device, even when the option is zero or negative.
    [[nodiscard]] int Devices() const { return std::max(1, O.DevicesPerProduct); }
    // Count items, written by Item(i), in groups of GroupSize below an element Category: each group
    // an element Group named NamePrefix and its number, starting with what Head(group) writes.
    void Grouped(const char* Category, const char* Group, const QString& NamePrefix, qsizetype Count,
                 qsizetype GroupSize, const std::function<void(qsizetype)>& Item,
                 const std::function<void(qsizetype)>& Head = {});
    void Maps();
    void POIs();
    void Tours();
    void Announcers();
    void Components();
    void Software();
    void TemplateSets();
    void TemplateEntries(const char* Element, const char* Attribute, const char* Prefix);
    void Bound(const char* Element, TVersion Version);
    void InstallTargetSets();
    void NewestMaps();
    void Products();
    void HardwareItems();

    // Writes straight into the device passed to the constructor.
    QXmlStreamWriter W;
    // Held by reference: the plan and options must live at least as long as the writer.
    const TPlan& P;
    const CatalogGenerator::TOptions& O;
};

// English comes first and is the only text left unmarked; LanguageTexts never asks for more than
// these four.
constexpr const char* Languages[] = {"en", "de", "fr", "nl"};

// Writes the common body of every item. The name gets two language texts by default and the
// description one. The timestamp and the size are derived from Number, so the same number always
// yields the same values.
void TWriter::VersionElement(const QString& Id, const QString& Name, const QString& Version, const char* Folder,
                             int Number, bool Shop, bool Uninstall) {
    Start("GenericItemVersion");
    Text("Identifier", Id);
    Start("Name");
    Text("GenericName", Name);
    LanguageTexts(Name, 2);
    End();
    Start("Description");
    LanguageTexts(QStringLiteral("Synthetic item %1 for load tests.").arg(Number), 1);
    End();
    Text("Version", Version);
    Text("DownloadURL", QStringLiteral("http://downloads.trekora.example/%1/%2.zip").arg(QLatin1String(Folder), Id));
    Text("Timestamp", QDate(2020, 1, 1).addDays(Number % 1500).toString(Qt::ISODate) + QStringLiteral("T00:00:00"));
    // Sizes run from 1 MiB to 700 MiB; for example, number 705 gives 6 MiB.
    Text("Size", QString::number(1048576LL * (1 + Number % 700)));
    if (Shop)
        Text("ShopURL", QStringLiteral("http://shop.trekora.example/%1/%2").arg(QLatin1String(Folder), Id));
    // The uninstall folder is Folder, a backslash, and the identifier, such as maps\MAP_000012.
    if (Uninstall || O.UninstallEverywhere)
        this->Uninstall(QString::fromLatin1(Folder) + QLatin1Char('\\') + Id, QStringLiteral("*.*"));
    End();
}

// Removes the files that match Mask under Folder, including subfolders, because Recursive is
// written as an empty flag element. It then removes the directories under Folder that are left
// empty.
void TWriter::Uninstall(const QString& Folder, const QString& Mask) {
    Start("Uninstall");
    Start("DeleteFiles");
    Start("FileItem");
    Text("Storage", QStringLiteral("Anywhere"));
    Text("Directory", Folder);
    Text("FileMask", Mask);
    Start("Recursive");
    End();
    End();
    End();
    Start("DeleteEmptyDirectories");
    Start("DirectoryItem");
    Text("Storage", QStringLiteral("Anywhere"));
    Text("Directory", Folder);
    End();
    End();
    End();
}

void TWriter::SoftwareVersion(TVersion Version) {
    Start("SoftwareVersion");
    Attribute("major", QString::number(Version.Major));
    Attribute("minor", QString::number(Version.Minor));
    Attribute("release", QString::number(Version.Release));
    End();
}

// The first reference is Position modulo the template count. Every third position (0, 3, 6 …) also
// gets the next template, wrapping at the end. With 3 templates, position 3 refers to 00 and 01,
// and position 2 only to 02.
void TWriter::TemplateRefs(const char* Element, const char* Attribute, const char* Prefix, qsizetype Position) {
    const int first = static_cast<int>(Position % P.Templates);
    const auto reference = [&](int index) { Empty(Element, Attribute, templateId(Prefix, index)); };
    reference(first);
    if (Position % 3 == 0)
        reference((first + 1) % P.Templates);
}

void TWriter::LanguageText(const char* Code, const QString& Text) {
    Start("Language");
    Attribute("code", QString::fromLatin1(Code));
    W.writeCharacters(Text);
    End();
}

void TWriter::LanguageTexts(const QString& Text, int Usual) {
    // A positive language option overrides Usual but is capped at four. With the option set to 2,
    // "Map 5" is written as en "Map 5" and de "Map 5 (de)".
    const int count = O.Languages > 0 ? std::min<int>(O.Languages, std::size(Languages)) : Usual;
    for (int k = 0; k < count; ++k)
        LanguageText(Languages[k], k == 0 ? Text : Text + QStringLiteral(" (%1)").arg(QLatin1String(Languages[k])));
}

// Writes ceil(Count / GroupSize) groups, and with Count zero only the empty Category element. Each
// group name is NamePrefix plus a three-digit number, such as "Region 002". GroupSize must be
// positive; the callers pass values from GroupSize or MapGroupSize, and those are positive.
void TWriter::Grouped(const char* Category, const char* Group, const QString& NamePrefix, qsizetype Count,
                      qsizetype GroupSize, const std::function<void(qsizetype)>& Item,
                      const std::function<void(qsizetype)>& Head) {
    Start(Category);
    for (qsizetype first = 0; first < Count; first += GroupSize) {
        const qsizetype group = first / GroupSize;
        Start(Group);
        Attribute("name", NamePrefix + QStringLiteral("%1").arg(group, 3, 10, QLatin1Char('0')));
        if (Head)
            Head(group);
        for (qsizetype i = first; i < std::min(Count, first + GroupSize); ++i)
            Item(i);
        End();
    }
    End();
}

void TWriter::Maps() {
    // The "Region " prefix and the map group size must match NewestMaps, whose GroupRef names and
    // first-map lookups rebuild these groups.
    Grouped("MapItems", "MapGroup", QStringLiteral("Region "), P.Maps.size(), MapGroupSize(), [&](qsizetype i) {
        const TMap& map = P.Maps[i];
        const QString id = CatalogGenerator::IdentifierOf("MAP_", map.Number);
        Start("MapItem");
        // Every fourth map is a major-roads map; maps at even positions also get a shop URL, and
        // all maps get an uninstall section.
        Attribute("mapType", i % 4 == 3 ? QStringLiteral("MajorRoads") : QStringLiteral("DetailedMap"));
        VersionElement(id, QStringLiteral("Map %1").arg(map.Number), QStringLiteral("2024.%1").arg(i % 12 + 1), "maps",
                       map.Number, i % 2 == 0, true);
        TemplateRefs("MapTemplateRef", "compatibleMapID", "MAPS_", i);
        if (map.ASR >= 0) {
            const QString asr = CatalogGenerator::IdentifierOf("ASR_", map.ASR);
            Start("ASR");
            Text("Identifier", asr);
            Text("DownloadURL", QStringLiteral("http://downloads.trekora.example/maps/%1.zip").arg(asr));
            Text("Size", QString::number(1048576LL * (1 + map.ASR % 90)));
            // The ASR's uninstall removes only *.asr files in its map's folder, not the map
            // itself.
            Uninstall(QStringLiteral("maps\\") + id, QStringLiteral("*.asr"));
            End();
        }
        End();
    });
}

void TWriter::POIs() {
    // Only POIs at even positions get an uninstall section, and none gets a shop URL.
    Grouped("POIItems", "POIGroup", QStringLiteral("POI category "), P.POIs.size(), GroupSize(25), [&](qsizetype i) {
        const int number = P.POIs[i];
        Start("POIItem");
        VersionElement(CatalogGenerator::IdentifierOf("POI_", number),
                       QStringLiteral("Points of interest %1").arg(number), QStringLiteral("1.%1").arg(i % 9), "poi",
                       number, false, i % 2 == 0);
        TemplateRefs("POITemplateRef", "compatiblePOIID", "POIS_", i);
        Start("Source");
        Text("POISource", QStringLiteral("Mirt"));
        End();
        Start("Coverage");
        LanguageTexts(QStringLiteral("Area %1").arg(i % 40), 1);
        End();
        End();
    });
}

void TWriter::Tours() {
    // Writes the region head of each tour group. Without a language option it writes a padded
    // English name and an unpadded German one; with the option it uses the usual marked texts.
    const auto region = [&](qsizetype group) {
        Start("Region");
        const QString name = QStringLiteral("Tour region %1").arg(group, 3, 10, QLatin1Char('0'));
        if (O.Languages > 0) {
            LanguageTexts(name, 2);
        } else {
            LanguageText("en", name);
            LanguageText("de", QStringLiteral("Tourregion %1").arg(group));
        }
        End();
    };
    Grouped(
        "TourItems", "TourGroup", QStringLiteral("Tour region "), P.Tours.size(), GroupSize(10),
        [&](qsizetype i) {
            const int number = P.Tours[i];
            Start("TourItemVersion");
            VersionElement(CatalogGenerator::IdentifierOf("TOUR_", number), QStringLiteral("Tour %1").arg(number),
                           QStringLiteral("1.0"), "tours", number, false, false);
            TemplateRefs("TourTemplateRef", "compatibleTourID", "TOURS_", i);
            End();
        },
        region);
}

// Position i goes to language Voices[i % 4], so with ten announcers German gets positions 0, 4 and
// 8. The group loop always runs once, so each language has a group even when it is empty. A
// positive group size splits a language into numbered groups.
void TWriter::Announcers() {
    static const char* const Voices[] = {"de", "en", "fr", "nl"};
    Start("AnnouncerItems");
    for (int language = 0; language < 4; ++language) {
        QList<qsizetype> voices;
        for (qsizetype i = language; i < P.Announcers.size(); i += 4)
            voices << i;
        // Usually one group per language, even an empty one.
        const qsizetype size = O.GroupSize > 0 ? O.GroupSize : std::max<qsizetype>(1, voices.size());
        for (qsizetype first = 0; first == 0 || first < voices.size(); first += size) {
            Start("AnnouncerGroup");
            QString name = QStringLiteral("Voices %1").arg(QLatin1String(Voices[language]));
            // Group numbers are added only when a group size is set, so the default names stay
            // "Voices de" and so on.
            if (O.GroupSize > 0)
                name += QStringLiteral(" %1").arg(first / size, 3, 10, QLatin1Char('0'));
            Attribute("name", name);
            for (qsizetype v = first; v < std::min(voices.size(), first + size); ++v) {
                const qsizetype i = voices[v];
                const int number = P.Announcers[i];
                Start("AnnouncerItem");
                VersionElement(CatalogGenerator::IdentifierOf("ANN_", number), QStringLiteral("Voice %1").arg(number),
                               QStringLiteral("1.%1").arg(i % 5), "voices", number, false, true);
                TemplateRefs("AnnouncerTemplateRef", "compatibleAnnouncerID", "ANNOUNCERS_", i);
                Text("LanguageISO", QString::fromLatin1(Voices[language]));
                End();
            }
            End();
        }
    }
    End();
}

void TWriter::Components() {
    // Variable components carry the version text "variable". Every fourth position (i % 4 == 3)
    // gets a shop URL, matching the Shop slot that Products fills from the same positions; odd
    // positions get an uninstall section.
    Grouped("SoftwareComponents", "ComponentGroup", QStringLiteral("Components "), P.Components.size(), GroupSize(10),
            [&](qsizetype i) {
                const TComponent& component = P.Components[i];
                Start("SoftwareComponent");
                if (component.Variable)
                    Attribute("variable", QStringLiteral("true"));
                VersionElement(CatalogGenerator::IdentifierOf("COMP_", component.Number),
                               QStringLiteral("Component %1").arg(component.Number),
                               component.Variable ? QStringLiteral("variable") : QStringLiteral("2.%1").arg(i % 7),
                               "components", component.Number, i % 4 == 3, i % 2 == 1);
                End();
            });
}

// Software versions rise with their position in the plan and not with their item number. The
// osUpdate mode and the install target set both alternate by position. OS updates go into a second
// group named "System".
void TWriter::Software() {
    Start("SoftwareItems");
    Start("SoftwareGroup");
    Attribute("name", QStringLiteral("Navigator"));
    for (qsizetype k = 0; k < P.Software.size(); ++k) {
        const TSoftware& software = P.Software[k];
        const TVersion version = softwareVersion(k);
        const QString text = QStringLiteral("%1.%2.%3").arg(version.Major).arg(version.Minor).arg(version.Release);
        Start("SoftwareItemVersion");
        Attribute("osUpdate", k % 2 == 0 ? QStringLiteral("OsAndSoftware") : QStringLiteral("None"));
        VersionElement(CatalogGenerator::IdentifierOf("SW_", software.Number), QStringLiteral("Navigator ") + text,
                       text, "software", software.Number, false, true);
        SoftwareVersion(version);
        Empty("InstallTargetsRef", "targetSetID", QStringLiteral("TARGETS_SOFTWARE_%1").arg(k % 2));
        if (!software.Patches.isEmpty()) {
            Start("Patches");
            for (qsizetype p = 0; p < software.Patches.size(); ++p) {
                const int number = software.Patches[p];
                const TVersion patched{version.Major, version.Minor, version.Release * 10 + static_cast<int>(p) + 1};
                Start("PatchItem");
                VersionElement(CatalogGenerator::IdentifierOf("PATCH_", number),
                               QStringLiteral("Navigator %1 update %2").arg(text).arg(p + 1),
                               QStringLiteral("%1.%2").arg(text).arg(p + 1), "software", number, false, false);
                SoftwareVersion(patched);
                End();
            }
            End();
        }
        End();
    }
    End();
    Start("SoftwareGroup");
    Attribute("name", QStringLiteral("System"));
    for (qsizetype j = 0; j < P.OSUpdates.size(); ++j) {
        const int number = P.OSUpdates[j];
        Start("SoftwareItemVersion");
        Attribute("osUpdate", QStringLiteral("OsOnly"));
        VersionElement(CatalogGenerator::IdentifierOf("OS_", number), QStringLiteral("System update %1").arg(j),
                       QStringLiteral("2024.%1").arg(j), "software", number, false, false);
        // OS update versions are 2024.(j % 100).0, while their text keeps the full j.
        SoftwareVersion({2024, static_cast<int>(j % 100), 0});
        End();
    }
    End();
    End();
}

// Wraps a single CompatibleVersion in a From or Upto element.
void TWriter::Bound(const char* Element, TVersion Version) {
    Start(Element);
    Start("CompatibleVersion");
    Attribute("major", QString::number(Version.Major));
    Attribute("minor", QString::number(Version.Minor));
    Attribute("release", QString::number(Version.Release));
    End();
    End();
}

// The stretches are computed from the number of software versions, at least 1. With 10 versions
// and 3 templates, template 00 goes up to 4.0.6, template 01 goes from 4.0.3 up to 4.0.9, and
// template 02 starts at 4.0.6.
void TWriter::TemplateEntries(const char* Element, const char* Attribute, const char* Prefix) {
    const qsizetype versions = std::max<qsizetype>(1, P.Software.size());
    for (int j = 0; j < P.Templates; ++j) {
        Start(Element);
        this->Attribute(Attribute, templateId(Prefix, j));
        // The first template has no lower bound and the last no upper one; the others cover
        // overlapping stretches of the software versions.
        if (j > 0)
            Bound("From", softwareVersion(j * versions / P.Templates));
        if (j < P.Templates - 1)
            Bound("Upto", softwareVersion(std::min(versions - 1, (j + 2) * versions / P.Templates)));
        End();
    }
    // Given twice: the second entry, open at both ends, decides.
    Start(Element);
    // Template 01 always exists, because there are at least three templates.
    this->Attribute(Attribute, templateId(Prefix, 1));
    End();
}

void TWriter::TemplateSets() {
    Start("TemplateSets");
    TemplateEntries("MapTemplate", "mapID", "MAPS_");
    TemplateEntries("POITemplate", "poiID", "POIS_");
    TemplateEntries("TourTemplate", "tourID", "TOURS_");
    TemplateEntries("AnnouncerTemplate", "announcerID", "ANNOUNCERS_");
    // Without attributes: not a template.
    Start("MapTemplate");
    Bound("From", {0, 0, 1});
    End();
    End();
}

// A new set element is opened whenever Set differs from the previous row. Rows of one set must
// therefore stay next to each other; otherwise that set would be written twice.
void TWriter::InstallTargetSets() {
    struct TTarget {
        const char* Set;
        const char* Name;
        const char* Storage;
    };
    static const TTarget Targets[] = {
        {"TARGETS_DEVICE_0", "MapItems", "SDCard"},
        {"TARGETS_DEVICE_0", "POIItems", "SDCard"},
        {"TARGETS_DEVICE_1", "MapItems", "InternalFlash"},
        {"TARGETS_DEVICE_1", "TourItems", "InternalFlash"},
        {"TARGETS_SOFTWARE_0", "AnnouncerItems", "InternalFlash"},
        {"TARGETS_SOFTWARE_0", "SoftwareComponents", "AsSoftware"},
        {"TARGETS_SOFTWARE_1", "MapItems", "Anywhere"},
    };
    Start("InstallTargetSets");
    const char* open = nullptr;
    for (const TTarget& target : Targets) {
        // The names are compared by content with qstrcmp, not by pointer.
        if (!open || qstrcmp(open, target.Set) != 0) {
            if (open)
                End();
            Start("InstallTargetSet");
            Attribute("targetSetID", QString::fromLatin1(target.Set));
            open = target.Set;
        }
        Start("InstallTarget");
        Attribute("name", QString::fromLatin1(target.Name));
        Text("Storage", QString::fromLatin1(target.Storage));
        End();
    }
    // Closes the last open set; this is valid because the table is not empty. The next End closes
    // InstallTargetSets.
    End();
    End();
}

// Product q lists map groups q, q + 1 and q + 2 while they exist, each through its first map at
// index group × size. With 25 maps per group, product 1 gets maps 25, 50 and 75. Group names
// repeat the "Region %03d" names written by Maps.
void TWriter::NewestMaps() {
    Start("NewestMapsTemplateSets");
    for (int q = 0; q < P.Products; ++q) {
        Start("NewestMapsTemplate");
        Attribute("newestMapsID", QStringLiteral("NM_") + number2(q));
        // The first maps of three map groups in a row.
        const qsizetype size = MapGroupSize();
        for (qsizetype group = q; group < q + 3 && group * size < P.Maps.size(); ++group) {
            const qsizetype i = group * size;
            Start("NewestMapItem");
            Empty("GroupRef", "name", QStringLiteral("Region %1").arg(group, 3, 10, QLatin1Char('0')));
            Text("NewestMapsURL", QStringLiteral("http://downloads.trekora.example/newest/%1.zip")
                                      .arg(CatalogGenerator::IdentifierOf("MAP_", P.Maps[i].Number)));
            End();
        }
        End();
    }
    End();
}

// Device hardware ids of product q run from q × Devices() to q × Devices() + Devices() − 1. Over
// all products they cover exactly the indices that HardwareItems writes.
void TWriter::Products() {
    Start("Products");
    for (int q = 0; q < P.Products; ++q) {
        Start("Product");
        Attribute("pid", CatalogGenerator::ProductId(q));
        Start("Name");
        Text("GenericName", QStringLiteral("Model %1").arg(q));
        End();
        for (int d = 0; d < Devices(); ++d)
            Empty("Device", "hardwareID", CatalogGenerator::InternalHwid(q * Devices() + d));
        const auto reference = [&](const QString& id) { Text("IdentifierRef", id); };
        Start("Software");
        // Each product runs its share of the software versions and OS updates.
        const auto software = [&](const char* Prefix, const QList<int>& Numbers) {
            // Position k goes to product k % Products. With 2 products, product 1 gets software
            // positions 1, 3, 5 and so on.
            for (qsizetype k = q; k < Numbers.size(); k += P.Products) {
                Start("SoftwareItem");
                reference(CatalogGenerator::IdentifierOf(Prefix, Numbers[k]));
                End();
            }
        };
        QList<int> versions;
        for (const TSoftware& version : P.Software)
            versions << version.Number;
        software("SW_", versions);
        software("OS_", P.OSUpdates);
        // Its share of the components, in turn mandatory, offline, online and shop.
        const auto components = [&](int Slot) {
            // Position i falls into slot i % 4, and block i / 4 goes to product (i / 4) %
            // Products. With 2 products, positions 0–3 go to product 0, 4–7 to product 1, and 8–11
            // to product 0 again.
            for (qsizetype i = Slot; i < P.Components.size(); i += 4)
                if ((i / 4) % P.Products == q)
                    reference(CatalogGenerator::IdentifierOf("COMP_", P.Components[i].Number));
        };
        Start("MandatoryComponents");
        components(0);
        End();
        Start("OptionalComponents");
        Start("Offline");
        components(1);
        End();
        Start("Online");
        components(2);
        End();
        Start("Shop");
        components(3);
        End();
        End();
        End();
        Start("ExcludedItems");
        // Every 50th map from position q + 1 is excluded for product q.
        for (qsizetype i = q + 1; i < P.Maps.size(); i += 50)
            reference(CatalogGenerator::IdentifierOf("MAP_", P.Maps[i].Number));
        End();
        // Even products get the newestMaps and asr features; odd ones mark SD cards as
        // unsupported.
        if (q % 2 == 0) {
            Text("Feature", QStringLiteral("newestMaps"));
            Text("Feature", QStringLiteral("asr"));
        } else {
            Text("Feature", QStringLiteral("sdCardUnsupported"));
        }
        // Points to the NM_ template that NewestMaps wrote for the same q.
        Empty("NewestMapsTemplateRef", "newestMapsID", QStringLiteral("NM_") + number2(q));
        End();
    }
    End();
}

// Writes one hardware item per device index. Even indices get an SD card and the TARGETS_DEVICE_0
// set, which installs to the SD card; odd ones get only the TARGETS_DEVICE_1 set on internal
// flash. The name uses the device index, not the product index.
void TWriter::HardwareItems() {
    Start("HardwareItems");
    for (int q = 0; q < P.Products * Devices(); ++q) {
        Start("HardwareItem");
        Start("HardwareIdentifier");
        Attribute("hwid", CatalogGenerator::InternalHwid(q));
        Attribute("name", QStringLiteral("Model %1").arg(q));
        W.writeCharacters(CatalogGenerator::HardwareId(q));
        End();
        Text("InternalFlash", QStringLiteral("Flash"));
        if (q % 2 == 0)
            Text("SDCard", QStringLiteral("SD Card"));
        Empty("InstallTargetsRef", "targetSetID", QStringLiteral("TARGETS_DEVICE_%1").arg(q % 2));
        End();
    }
    End();
}

// The section order here is the order of the output document. The result reflects only the stream
// writer's error state, which covers failures to write to the device.
bool TWriter::Write() {
    W.writeStartDocument();
    Start("Catalog");
    Text("Version", QStringLiteral("5.0"));
    Text("Timestamp", QStringLiteral("2024-06-01T00:00:00"));
    Text("DownloadURL", QStringLiteral("http://downloads.trekora.example/catalog/Cat5.zip"));
    Start("CatalogItems");
    Software();
    Components();
    Maps();
    POIs();
    Tours();
    Announcers();
    End();
    Start("Templates");
    TemplateSets();
    InstallTargetSets();
    NewestMaps();
    End();
    Products();
    HardwareItems();
    End();
    W.writeEndDocument();
    return !W.hasError();
}
} // namespace

QString CatalogGenerator::IdentifierOf(const char* Prefix, int Number) {
    // Numbers are padded to six digits: "MAP_" and 42 give "MAP_000042".
    return QString::fromLatin1(Prefix) + QStringLiteral("%1").arg(Number, 6, 10, QLatin1Char('0'));
}

QString CatalogGenerator::ProductId(int Index) {
    return QStringLiteral("Product_") + number2(Index);
}

QString CatalogGenerator::HardwareId(int Index) {
    return QStringLiteral("HW_") + number2(Index);
}

QString CatalogGenerator::InternalHwid(int Index) {
    // The index is added to 0x2A00 and written as four lowercase hex digits, so index 5 gives
    // "0x2a05".
    return QStringLiteral("0x%1").arg(0x2A00 + Index, 4, 16, QLatin1Char('0'));
}

bool CatalogGenerator::Write(QIODevice& Out, int Items, const TOptions& Options) {
    // A negative count is treated as zero. Even then the catalogue still gets three templates, two
    // products and their hardware items.
    const TPlan plan = planFor(std::max(0, Items), Options);
    return TWriter(Out, plan, Options).Write();
}

bool CatalogGenerator::WriteFile(const QString& FileName, int Items, const TOptions& Options) {
    QFile file(FileName);
    // An existing file is truncated. The result is false when the file cannot be opened, the XML
    // cannot be written or the final flush fails.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return Write(file, Items, Options) && file.flush();
}
