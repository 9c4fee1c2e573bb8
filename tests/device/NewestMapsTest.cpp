// The newest-maps offer of a product: its downloads, whether they are newer than the local maps,
// the download size and the transfer progress.
#include "FakeCatalogController.h"
#include "QtPrinters.h"
#include "device/catalog/UCatalogItems.h"
#include "device/install/UZipFileSource.h"
#include "device/update/UNewestMaps.h"
#include "foundation/UGuiInterfaces.h"
#include "foundation/ULanguage.h"
#include "foundation/UParameter.h"
#include "support/FCParameterTestAccess.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

namespace {

// A catalogue whose product "P1" names the templates NM1 and NM2 (and one whose identifier would
// break out of a spliced expression), with the offered addresses under Base.
QByteArray catalogue(const QString& Base, const QString& ProductTemplates) {
    // %1 is the address base and %2 the product's template references. The NM1 entries with a
    // blank group, a blank address or no group at all are meant to be left out of the offer.
    return QStringLiteral(R"(<Catalog><Templates><NewestMapsTemplateSets>
<NewestMapsTemplate newestMapsID="NM1">
  <NewestMapItem><GroupRef name="Alps"/><NewestMapsURL>%1/newest/ALPS_2.zip</NewestMapsURL></NewestMapItem>
  <NewestMapItem><GroupRef name="  "/><NewestMapsURL>%1/newest/BLANK.zip</NewestMapsURL></NewestMapItem>
  <NewestMapItem><GroupRef name="Pyrenees"/><NewestMapsURL> </NewestMapsURL></NewestMapItem>
  <NewestMapItem><NewestMapsURL>%1/newest/NOGROUP.zip</NewestMapsURL></NewestMapItem>
</NewestMapsTemplate>
<NewestMapsTemplate newestMapsID="NM2">
  <NewestMapItem><GroupRef name="Tatra"/><NewestMapsURL>%1/newest/TATRA_5.zip</NewestMapsURL></NewestMapItem>
</NewestMapsTemplate>
<NewestMapsTemplate newestMapsID="EMPTY"/>
</NewestMapsTemplateSets></Templates>
<Products><Product pid="P1"><Feature>newestMaps</Feature>%2</Product></Products></Catalog>)")
        .arg(Base, ProductTemplates)
        .toUtf8();
}

// Escapes & and " so that each identifier, even the crafted one, stays inside its attribute and
// reaches the catalogue code exactly as written.
QString templateRefs(const QStringList& ids) {
    QString refs;
    for (const QString& id : ids) {
        QString escaped = id;
        escaped.replace("&", "&amp;").replace("\"", "&quot;");
        refs += "<NewestMapsTemplateRef newestMapsID=\"" + escaped + "\"/>";
    }
    return refs;
}

// Public: the cases' own functions fill the catalogue.
class NewestMapsTest : public ::testing::Test {
public:
    // Each test gets fresh settings from the test access and drops them in the destructor, so no
    // value carries over between tests.
    NewestMapsTest() : Settings(TFCParameterTestAccess::fresh()) {}
    ~NewestMapsTest() override { TFCParameterTestAccess::drop(); }

    // Loads the catalogue and hands the controller its product P1 with those template references.
    void useProduct(const QStringList& Templates, const QString& Base = "http://maps.invalid") {
        // The catalogue is written to a file and loaded. The product node is read from it, and the
        // controller gets the product, replacing any earlier one.
        ASSERT_TRUE(Xml.Load(Files.write("Cat5.xml", catalogue(Base, templateRefs(Templates)))));
        auto product = std::make_unique<TProduct>("P1");
        ASSERT_TRUE(product->LoadFromXML(TXMLHelper::GetSubNode(Xml.RootNode(), "Products/Product")));
        Controller.SetProduct(std::move(product));
    }
    // A map of the container with its group, version and type, found where Locations say.
    TMapItem* addMap(const QString& Id, const QString& Group, const QString& Version,
                     const QList<TMediumTypeLocation>& Locations, const char* MapType = "DetailedMap") {
        // Only mapType, Identifier and Version are given; the group is set afterwards by SetGroup,
        // not through the XML.
        const QString xml = QStringLiteral("<Map mapType=\"%1\"><GenericItemVersion><Identifier>%2</Identifier>"
                                           "<Version>%3</Version></GenericItemVersion></Map>")
                                .arg(MapType, Id, Version);
        TXMLHelper doc;
        EXPECT_TRUE(doc.Load(Files.write(Id + ".xml", xml.toUtf8())));
        auto map = std::make_unique<TMapItem>(Id);
        EXPECT_TRUE(map->LoadFromXML(doc.RootNode()));
        map->SetGroup(Group);
        for (TMediumTypeLocation location : Locations)
            map->AddAvailableOnFlag("/where/" + Id, location);
        TMapItem* raw = map.get();
        std::unique_ptr<TAbstractCatalogItem> item = std::move(map);
        // The raw pointer is taken before the move, so the caller can still reach the map the
        // container now holds.
        EXPECT_TRUE(Controller.AvailableCatalogItems()->AddItem(item));
        return raw;
    }

    struct TAnswer {
        bool Newer;
        QString Version;
        TNewestMapLocation FoundOn;
    };
    TAnswer ask(TNewestMaps& offer) {
        // Starts from the version "stale", which no case expects, so each expected version must
        // have been written by NewerMapsAvailable.
        TAnswer answer{false, "stale", nlFoundOnPC};
        answer.Newer = offer.NewerMapsAvailable(answer.Version, answer.FoundOn);
        return answer;
    }

    TempFolder Files;
    TXMLHelper Xml;
    TFakeCatalogController Controller;
    const TFCParameter& Settings;
};

TEST_F(NewestMapsTest, TheOfferHoldsTheTemplatesFilledDownloadsInOrder) {
    // In order: a real template, an empty one, another real one, the crafted identifier and an
    // unknown one. Only the filled downloads of NM1 and NM2 remain, in the order of the
    // references.
    useProduct({"NM1", "EMPTY", "NM2", "NM1\"]/../NewestMapsTemplate[@newestMapsID=\"NM2", "MISSING"});
    TNewestMaps offer(Controller, Settings, TInternetServices{});
    QStringList offered;
    for (const TNewestMapItem& item : offer.NewestMapItems())
        offered << item.GroupRef() + " " + item.NewestMapsURL();
    // The identifier that would select another template when spliced into the expression finds nothing.
    EXPECT_EQ(offered, (QStringList{"Alps http://maps.invalid/newest/ALPS_2.zip",
                                    "Tatra http://maps.invalid/newest/TATRA_5.zip"}));

    // A controller with no product gives an empty offer.
    TFakeCatalogController none;
    EXPECT_TRUE(TNewestMaps(none, Settings, TInternetServices{}).NewestMapItems().isEmpty());
}

// Backslashes split folders like slashes, and only the final .zip is taken off ("a.b.zip" gives
// "a.b"). A name left empty or made only of dots gives "".
TEST_F(NewestMapsTest, IdentifiersFromAddressesArePlainNames) {
    const struct {
        const char* url;
        const char* identifier;
    } cases[] = {
        {"http://host/maps/ALPS_2019.zip", "ALPS_2019"},
        {"http://host\\maps\\TATRA.zip", "TATRA"},
        {"http://host/maps/a.b.zip", "a.b"},
        {"NOFOLDER.zip", "NOFOLDER"},
        {"http://host/maps/", ""},
        {"http://host/maps/..zip", ""},
        {"http://host/maps/...zip", ""},
        {"http://host/maps/.zip", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TNewestMapItem("G", c.url).ItemIdentifier(), c.identifier) << c.url;
}

TEST_F(NewestMapsTest, NewerMapsAreFoundInTheCatalogue) {
    useProduct({"NM1"});
    // The newest Alps edition, 2019.2, exists only on the web, so it counts as newer and FoundOn
    // is nlNotFound.
    addMap("ALPS_1", "Alps", "2019.1", {mtlPDA});
    addMap("ALPS_2", "Alps", "2019.2", {mtlWeb});
    TNewestMaps offer(Controller, Settings, TInternetServices{});
    const TAnswer answer = ask(offer);
    EXPECT_TRUE(answer.Newer);
    EXPECT_EQ(answer.Version, "2019.2");
    EXPECT_EQ(answer.FoundOn, nlNotFound);
    EXPECT_EQ(offer.NewestMapVersion(), "2019.2");
    EXPECT_EQ(offer.DeviceData().NewestMapVersion, "2019.2");
}

TEST_F(NewestMapsTest, TheNewestLocalEditionAndWhereItLies) {
    const struct {
        const char* name;
        std::function<void(NewestMapsTest&)> maps;
        TAnswer expected;
    } cases[] = {
        {"only the device's edition is known",
         [](NewestMapsTest& t) { t.addMap("ALPS_1", "Alps", "2019.1", {mtlPDA}); },
         {false, "2019.1", nlFoundOnPDA}},
        {"versions compare as numbers",
         [](NewestMapsTest& t) {
             // 2.10 beats 2.9 because each part compares as a number; as text, 2.9 would win.
             t.addMap("ALPS_9", "Alps", "2.9", {mtlPDA});
             t.addMap("ALPS_10", "Alps", "2.10", {mtlWeb});
         },
         {true, "2.10", nlNotFound}},
        {"newer editions that do not fit, or are of another map type, do not count",
         [](NewestMapsTest& t) {
             t.addMap("ALPS_1", "Alps", "2019.1", {mtlPDA});
             t.addMap("ALPS_X", "Alps", "2020.1", {mtlWeb});
             // Another map type, and a map the controller lists as incompatible, are both skipped
             // even though they are newer, so the device's 2019.1 stays the newest.
             t.addMap("ALPS_R", "Alps", "2021.1", {mtlWeb}, "MajorRoads");
             t.Controller.Incompatible.insert("ALPS_X");
         },
         {false, "2019.1", nlFoundOnPDA}},
        {"the group is collected ignoring case but compared exactly",
         [](NewestMapsTest& t) {
             // The lower-case group still supplies the local edition, yet the 2019.5 web edition
             // in group Alps does not count as newer than it.
             t.addMap("ALPS_LOWER", "alps", "2019.1", {mtlPDA});
             t.addMap("ALPS_2", "Alps", "2019.5", {mtlWeb});
         },
         {false, "2019.1", nlFoundOnPDA}},
        {"an SD card in a reader counts as the PC",
         [](NewestMapsTest& t) { t.addMap("ALPS_1", "Alps", "2019.1", {mtlExtSD}); },
         {false, "2019.1", nlFoundOnPC}},
        {"a CD counts as the PC",
         [](NewestMapsTest& t) { t.addMap("ALPS_1", "Alps", "2019.1", {mtlCDROM}); },
         {false, "2019.1", nlFoundOnPC}},
        {"an old edition on the device and the newest on the PC",
         [](NewestMapsTest& t) {
             // The PC copy, 2019.2, is newer than the device's 2019.1, so it is the one reported,
             // on the PC.
             t.addMap("ALPS_A", "Alps", "2019.2", {mtlHDD});
             t.addMap("ALPS_B", "Alps", "2019.1", {mtlPDA});
         },
         {false, "2019.2", nlFoundOnPC}},
        {"the device comes first when both are current",
         [](NewestMapsTest& t) {
             // Equal versions on the PC and the device: the device wins.
             t.addMap("ALPS_A", "Alps", "2019.2", {mtlHDD});
             t.addMap("ALPS_B", "Alps", "2019.2", {mtlPDA});
         },
         {false, "2019.2", nlFoundOnPDA}},
        {"local maps of a group the offer lacks do not count",
         [](NewestMapsTest& t) { t.addMap("ALPS_1", "Dolomites", "2019.1", {mtlPDA}); },
         {true, "", nlNotFound}},
        {"without local maps the catalogue's newest edition of the first listed group",
         [](NewestMapsTest& t) {
             // Nothing is local and TATRA_3 is incompatible, so 2.0 is the newest edition the
             // catalogue offers, and it counts as newer.
             t.addMap("TATRA_1", "Tatra", "1.0", {mtlWeb});
             t.addMap("TATRA_2", "Tatra", "2.0", {mtlWeb});
             t.addMap("TATRA_3", "Tatra", "3.0", {mtlWeb});
             t.Controller.Incompatible.insert("TATRA_3");
         },
         {true, "2.0", nlNotFound}},
    };
    for (const auto& c : cases) {
        // Each case starts with a fresh controller and reloads the product, so maps from the
        // previous case are gone.
        Controller = TFakeCatalogController();
        useProduct({"NM1", "NM2"});
        c.maps(*this);
        TNewestMaps offer(Controller, Settings, TInternetServices{});
        const TAnswer answer = ask(offer);
        EXPECT_EQ(answer.Newer, c.expected.Newer) << c.name;
        EXPECT_EQ(answer.Version, c.expected.Version) << c.name;
        EXPECT_EQ(answer.FoundOn, c.expected.FoundOn) << c.name;
        EXPECT_EQ(offer.DeviceData().NewestMapVersion, c.expected.Version) << c.name;
    }

    // Without a product nothing is newer and the version is cleared to "".
    TFakeCatalogController noProduct;
    TNewestMaps offer(noProduct, Settings, TInternetServices{});
    const TAnswer answer = ask(offer);
    EXPECT_FALSE(answer.Newer);
    EXPECT_EQ(answer.Version, "");
}

// The offer holds the product it was made for while the controller drops or replaces its own.
TEST_F(NewestMapsTest, TheOfferKeepsItsProductWhenTheControllerLetsGo) {
    useProduct({"NM2"});
    addMap("TATRA_1", "Tatra", "1.0", {mtlPDA});
    addMap("TATRA_2", "Tatra", "2.0", {mtlWeb});
    TNewestMaps offer(Controller, Settings, TInternetServices{});
    // The controller drops its product after the offer is made, yet the offer still finds TATRA_2.
    Controller.SetProduct(nullptr);
    const TAnswer answer = ask(offer);
    EXPECT_TRUE(answer.Newer);
    EXPECT_EQ(answer.Version, "2.0");
}

TEST_F(NewestMapsTest, TheDownloadSizeAddsWhatTheServerAnnouncesWithTheAccountAsCredentials) {
    // A throwaway offer supplies the account, and the server is set up to demand exactly those
    // credentials.
    const TNewestMapsAccount account = TNewestMaps(Controller, Settings, TInternetServices{}).Account();
    ASSERT_FALSE(account.LoginName.isEmpty());
    ASSERT_FALSE(account.Password.isEmpty());
    LoopbackHttpServer server;
    server.serveWithBasicAuth("/newest/ALPS_2.zip", account.LoginName.toUtf8(), account.Password.toUtf8(),
                              QByteArray(3000, 'a'));
    server.serveWithBasicAuth("/newest/TATRA_5.zip", account.LoginName.toUtf8(), account.Password.toUtf8(),
                              QByteArray(345, 't'));
    useProduct({"NM1", "NM2"}, server.baseUrl());
    TNewestMaps offer(Controller, Settings, TInternetServices{});
    bool complete = false;
    // 3000 + 345 bytes, from HEAD requests only, with both lengths announced, so the total is
    // complete.
    EXPECT_EQ(offer.GetTotalDownloadSize(&complete), 3345);
    EXPECT_TRUE(complete);
    for (const LoopbackRequest& r : server.requests()) {
        EXPECT_EQ(r.Method, "HEAD");
        // Credentials travel in the Authorization header, never in the request target or the
        // stored address.
        EXPECT_TRUE(r.header("Authorization").startsWith("Basic ")) << r.Target.toStdString();
        EXPECT_FALSE(r.Target.contains(account.Password.toUtf8()));
    }
    EXPECT_FALSE(offer.NewestMapItems().at(0).NewestMapsURL().contains('@'));
}

TEST_F(NewestMapsTest, AddressesWithoutALengthAreLeftOutAndMakeTheTotalIncomplete) {
    const struct {
        const char* name;
        std::function<void(LoopbackHttpServer&)> serveTatra;
    } cases[] = {
        {"404", [](LoopbackHttpServer& s) { s.serveStatus("/newest/TATRA_5.zip", 404); }},
        {"no length", [](LoopbackHttpServer& s) { s.serveWithoutLength("/newest/TATRA_5.zip", "tatra"); }},
        {"500", [](LoopbackHttpServer& s) { s.serveStatus("/newest/TATRA_5.zip", 500); }},
    };
    // A 404, a missing length and a 500 each leave TATRA out: only ALPS's 3000 bytes count, and
    // complete turns false.
    for (const auto& c : cases) {
        LoopbackHttpServer server;
        server.serveFile("/newest/ALPS_2.zip", QByteArray(3000, 'a'));
        c.serveTatra(server);
        Controller = TFakeCatalogController();
        useProduct({"NM1", "NM2"}, server.baseUrl());
        TNewestMaps offer(Controller, Settings, TInternetServices{});
        bool complete = true;
        EXPECT_EQ(offer.GetTotalDownloadSize(&complete), 3000) << c.name;
        EXPECT_FALSE(complete) << c.name;
    }
}

// Lengths a server announces are bounded each, and their sum saturates: two addresses announcing
// the largest 64-bit length add up to twice the bound, never to a negative total.
TEST_F(NewestMapsTest, AnnouncedLengthsAreBoundedAndTheirSumHolds) {
    LoopbackHttpServer server;
    // Each address announces the largest 64-bit length while sending a short body.
    server.serveShortBody("/newest/ALPS_2.zip", {}, std::numeric_limits<int64_t>::max());
    server.serveShortBody("/newest/TATRA_5.zip", {}, std::numeric_limits<int64_t>::max());
    useProduct({"NM1", "NM2"}, server.baseUrl());
    TNewestMaps offer(Controller, Settings, TInternetServices{});
    bool complete = false;
    // Each announced length is cut to MaxDeclaredZipBytes before the two are added, so the sum
    // stays positive and complete stays true.
    EXPECT_EQ(offer.GetTotalDownloadSize(&complete), 2 * int64_t(MaxDeclaredZipBytes));
    EXPECT_TRUE(complete);
}

// Keeps every percentage and text, and asks to cancel from the given percentage on.
class TRecordingSinks : public IProgress, public IProgressInfo {
public:
    void SetProgress(uint8_t PercentDone, bool& Aborted) override {
        Percents.push_back(PercentDone);
        // With CancelFrom at its default of -1 no figure asks to cancel; otherwise every figure
        // from CancelFrom on does.
        Aborted = CancelFrom >= 0 && PercentDone >= CancelFrom;
    }
    void NextPartition() override {}
    void SetInfoText(const QString& Text, bool Append) override {
        Texts << Text;
        // Records whether any call asked to append rather than replace the text.
        Appended = Appended || Append;
    }
    QString GetInfoText() const override { return Texts.isEmpty() ? QString() : Texts.last(); }
    void SetErrorText(const QString&) override {}

    std::vector<int> Percents;
    QStringList Texts;
    bool Appended = false;
    int CancelFrom = -1;
};

TEST_F(NewestMapsTest, TransferProgressStaysWithinItsRange) {
    const TempFolder languages;
    // A language file with one tab-separated string, whose two %s are filled with download counts.
    ASSERT_TRUE(TLanguage::Instance()->Init(
        languages.write("test.en.res", "String_Newest_Maps_Download_Progress\tMap %s of %s\n")));
    TNewestMaps offer(Controller, Settings, TInternetServices{});
    TRecordingSinks sinks;
    offer.SetOnProgressEvent(&sinks);
    offer.SetOnProgressInfo(&sinks);
    int cancelled = 0;
    offer.SetOnCancelEvent([&](TNewestMaps* Sender) {
        EXPECT_EQ(Sender, &offer);
        ++cancelled;
    });

    // 99 / 198 per byte: halves round to the even neighbour.
    EXPECT_TRUE(offer.WorkBegin(TWorkMode::wmRead, 198));
    EXPECT_TRUE(offer.Work(TWorkMode::wmRead, 1));
    EXPECT_TRUE(offer.Work(TWorkMode::wmRead, 3));
    EXPECT_TRUE(offer.Work(TWorkMode::wmWrite, 198));
    EXPECT_TRUE(offer.Work(TWorkMode::wmRead, 198));
    // WorkEnd adds no further figure, and the last two calls already stop at 99.
    EXPECT_TRUE(offer.WorkEnd(TWorkMode::wmRead));
    EXPECT_EQ(sinks.Percents, (std::vector<int>{0, 0, 2, 99, 99}));

    // A size the server did not tell counts as 1 byte, and the figure never passes 100.
    sinks.Percents.clear();
    EXPECT_TRUE(offer.WorkBegin(TWorkMode::wmRead, 0));
    EXPECT_TRUE(offer.Work(TWorkMode::wmRead, 5000));
    EXPECT_EQ(sinks.Percents, (std::vector<int>{0, 99}));
    // The offer has no product here, so both counts in the info text are 0, and every text
    // replaced the previous one.
    EXPECT_EQ(sinks.Texts.last(), "Map 0 of 0");
    EXPECT_FALSE(sinks.Appended);
    EXPECT_EQ(cancelled, 0);

    sinks.CancelFrom = 50;
    EXPECT_TRUE(offer.WorkBegin(TWorkMode::wmRead, 100));
    // 60 bytes of 100 give 59, which reaches CancelFrom 50, so Work returns false and the cancel
    // event fires once, with the offer as sender.
    EXPECT_FALSE(offer.Work(TWorkMode::wmRead, 60));
    EXPECT_EQ(cancelled, 1);
}

} // namespace
