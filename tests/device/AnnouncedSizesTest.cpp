// Sizes that catalogues, update descriptions and servers announce are bounded where they are read,
// and the download cap made from one never overflows: the largest texts a 64-bit figure holds,
// and texts past it, read as the bound.
#include "QtPrinters.h"
#include "SimDrives.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogXMLValues.h"
#include "device/install/UControllers.h"
#include "device/install/UZipFileSource.h"
#include "platform/WinErrors.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr int64_t Bound = int64_t(MaxDeclaredZipBytes);
constexpr int64_t Largest = std::numeric_limits<int64_t>::max();

// The text of a Size element, and the size the catalogue reader keeps of it.
const struct {
    const char* Text;
    int64_t Size;
} SizeTexts[] = {
    {"0", 0},
    {"1234", 1234},
    {"140737488355327", Bound - 1},
    {"140737488355328", Bound},
    {"140737488355329", Bound},
    {"5000000000000000000", Bound},
    {"999999999999999999", Bound},
    {"9223372036854775807", Bound},
    {" 9223372036854775807 ", Bound},
    {"9223372036854775808", Bound},
    {"99999999999999999999999", Bound},
    {"-9223372036854775808", 0},
    {"-1", 0},
    {"12a", 0},
    {"", 0},
};

TEST(AnnouncedSizes, CatalogueSizesAreBoundedWhereRead) {
    TempFolder dir;
    for (const auto& c : SizeTexts) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(CatalogXML::Size(QString::fromLatin1(c.Text)), c.Size);
        TXMLHelper doc;
        ASSERT_TRUE(doc.Load(dir.write("map.xml", QByteArray("<MapItem mapType=\"DetailedMap\"><GenericItemVersion>"
                                                             "<Identifier>MAP_X</Identifier><Version>1.0</Version>"
                                                             "<Size>") +
                                                      c.Text + "</Size></GenericItemVersion></MapItem>")));
        EXPECT_EQ(CatalogXML::Size(TXMLHelper::GetSubNode(doc.RootNode(), "GenericItemVersion/Size").Node()), c.Size);
        TMapItem map("MAP_X");
        ASSERT_TRUE(map.LoadFromXML(doc.RootNode()));
        EXPECT_EQ(map.CatalogSize(), c.Size);
    }
}

// The cap is the size with a tenth and 1 MiB more: never below the size, never negative, and for
// any figure a caller may pass (also one not read through a bounded reader) no larger than the
// cap of the bound.
TEST(AnnouncedSizes, TheDownloadCapHoldsForEverySize) {
    constexpr int64_t MiB = 1024 * 1024;
    const int64_t boundCap = Bound + Bound / 10 + MiB;
    const struct {
        int64_t Announced;
        int64_t Cap;
    } cases[] = {
        {0, 0},
        {-1, 0},
        {std::numeric_limits<int64_t>::min(), 0},
        {10 * MiB, 12 * MiB},
        {Bound, boundCap},
        {Bound + 1, boundCap},
        {Largest / 2 + 1, boundCap},
        {Largest, boundCap},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDownloadController::AnnouncedSizeCap(c.Announced), c.Cap) << c.Announced;
}

// A package whose catalogue size is the largest 64-bit figure downloads under the cap made from
// it, as one of a sound size does.
TEST(AnnouncedSizes, APackageAnnouncedAtTheLargestSizeDownloads) {
    TempFolder dest;
    TempFolder dir;
    TXMLHelper doc;
    ASSERT_TRUE(doc.Load(dir.write("map.xml", "<MapItem mapType=\"DetailedMap\"><GenericItemVersion><Identifier>"
                                              "MAP_X</Identifier><Size>9223372036854775807</Size>"
                                              "</GenericItemVersion></MapItem>")));
    TMapItem map("MAP_X");
    ASSERT_TRUE(map.LoadFromXML(doc.RootNode()));
    const int64_t cap = TDownloadController::AnnouncedSizeCap(map.CatalogSize());
    ASSERT_GT(cap, Bound);

    LoopbackHttpServer server;
    const QByteArray body(4096, 'p');
    server.serveFile("/MAP_X.zip", body);
    TRecordingProgress sink;
    EXPECT_EQ(TDownloadController::GetInternetFileOverTempDir(TInternetServices{}, server.url("/MAP_X.zip"),
                                                              dest.path() + "/", "MAP_X.zip", &sink, {}, cap),
              WinError::Success);
    EXPECT_EQ(dest.read("MAP_X.zip"), body);
}

} // namespace
