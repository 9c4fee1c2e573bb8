#include "ControllerFixture.h"

#include <atomic>
#include <thread>

namespace {
// Maps on the PC fitting 4.1 only (MAP_EU_41), 4.x (MAP_EU_2_9, MAP_ALPS) and 5.x (MAP_EU_3); a
// 4.x map and a POI package that are not local; the announcer of 4.x on the device.
class CatalogBreaking : public ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        loaded();
        controller().SetProduct(controller().BuildProduct("Velonix2P"));
        for (const char* id : {"MAP_EU_41", "MAP_EU_2_9", "MAP_ALPS", "MAP_EU_3"})
            item(id)->AddAvailableOnFlag(Search.file(QString(id) + ".zip"), mtlHDD);
        item("MAP_EU_2_10")->AddAvailableOnFlag("http://127.0.0.1:9/MAP_EU_2_10.zip", mtlWeb);
        item("POI_FUEL");
        item("ANN_ANNA")->AddAvailableOnFlag("\\Flash\\", mtlPDA);
        item("COMP_MAND")->AddAvailableOnFlag("\\Flash\\", mtlPDA);
    }
    TSoftwareItem* software(const char* Id) { return item<TSoftwareItem>(Id); }
    QStringList breaking(const char* Software, TCatalogItemClass ItemClass) {
        QStringList result{"before"};
        controller().GetBreakingElements(software(Software), ItemClass, &result);
        return result.mid(1);
    }
};
} // namespace

TEST_F(CatalogBreaking, LocalItemsTheCandidateWouldBreak) {
    controller().SetInstalledSoftwareItem(software("SW_B"));
    EXPECT_TRUE(controller().IsBreakingUpdate(software("SW_C")));
    EXPECT_EQ(breaking("SW_C", cicMap), QStringList({"MAP_ALPS", "MAP_EU_2_9"}));
    EXPECT_EQ(breaking("SW_C", cicAnnouncer), QStringList{"ANN_ANNA"});
    EXPECT_EQ(breaking("SW_C", cicPOI), QStringList()) << "not local";
    EXPECT_EQ(breaking("SW_C", cicComponent), QStringList()) << "components follow the product, not the version";
    EXPECT_EQ(breaking("SW_C", cicASRMap), QStringList());
    controller().GetBreakingElements(software("SW_C"), cicMap, nullptr);

    EXPECT_FALSE(controller().IsBreakingUpdate(software("SW_A"))) << "4.1 keeps every 4.x map";
    EXPECT_EQ(breaking("SW_A", cicMap), QStringList());
    EXPECT_FALSE(controller().IsBreakingUpdate(item<TSoftwareItem>("PATCH_A1")));
    EXPECT_FALSE(controller().IsBreakingUpdate(item<TSoftwareItem>("OS_1")));
    EXPECT_FALSE(controller().IsBreakingUpdate(nullptr));
}

// After the device went from 4.2 to 5.0 (having had 4.1 before), the local grouped items that no
// longer fit but fitted one of those versions are added once.
TEST_F(CatalogBreaking, AfterASoftwareChangeWithAHistory) {
    controller().SetInstalledSoftwareItem(software("SW_C"));
    QStringList maps{"old"}, pois, announcers, components;
    ASSERT_EQ(items().Find("SW_A"), nullptr);
    EXPECT_TRUE(controller().UpdateBreakingElements("SW_B", {"MAP_EU_3", "NOT_THERE", "SW_A"}, &maps, &pois,
                                                    &announcers, &components));
    EXPECT_EQ(maps, QStringList({"old", "MAP_ALPS", "MAP_EU_2_9", "MAP_EU_41"}));
    EXPECT_EQ(announcers, QStringList{"ANN_ANNA"});
    EXPECT_TRUE(pois.isEmpty());
    EXPECT_TRUE(components.isEmpty());
    // 4.1 was built for the comparison only: neither it nor its patch stayed in the container.
    EXPECT_EQ(items().Find("SW_A"), nullptr);
    EXPECT_EQ(items().Find("PATCH_A1"), nullptr);

    // Already listed: nothing new, even without lists to report to.
    EXPECT_FALSE(controller().UpdateBreakingElements("SW_B", {"SW_A"}, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(breaking("SW_C", cicMap), QStringList()) << "another candidate starts the lists afresh";
}

TEST_F(CatalogBreaking, OnlyFormerSoftwareCounts) {
    controller().SetInstalledSoftwareItem(software("SW_C"));
    QStringList maps;
    EXPECT_TRUE(controller().UpdateBreakingElements("SW_B", {}, &maps, nullptr, nullptr, nullptr));
    EXPECT_EQ(maps, QStringList({"MAP_ALPS", "MAP_EU_2_9"})) << "4.1 is not in the history";
    controller().SetInstalledSoftwareItem(software("SW_B"));
    maps.clear();
    EXPECT_FALSE(controller().UpdateBreakingElements("NOT_THERE", {"MAP_EU_41", ""}, &maps, nullptr, nullptr, nullptr));
}

// Job workers ask while the user-interface thread does; every answer stays the one computed alone.
TEST_F(CatalogBreaking, QuestionsFromSeveralThreads) {
    controller().SetInstalledSoftwareItem(software("SW_B"));
    TSoftwareItem* sw5 = software("SW_C");
    TSoftwareItem* sw41 = software("SW_A");
    const TAbstractCatalogItem* map = item("MAP_EU_2_9");
    std::atomic<int> wrong{0};
    const auto ask = [&](int Rounds) {
        for (int i = 0; i < Rounds; ++i) {
            if (!controller().IsBreakingUpdate(sw5) || controller().IsBreakingUpdate(sw41))
                ++wrong;
            QStringList maps;
            controller().GetBreakingElements(i % 2 ? sw5 : sw41, cicMap, &maps);
            if (maps != (i % 2 ? QStringList({"MAP_ALPS", "MAP_EU_2_9"}) : QStringList()))
                ++wrong;
            if (!controller().IsCatalogItemCompatible(map) || controller().IsCatalogItemCompatible(map, sw5))
                ++wrong;
        }
    };
    std::thread worker(ask, 200);
    ask(200);
    worker.join();
    EXPECT_EQ(wrong, 0);
}
