// Addresses of the maker's web services under the real hosts and under an injected base.
#include "support/TestEnvironment.h"

#include "foundation/UWebServices.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace {

class WebServicesAddresses : public ::testing::Test {
protected:
    // Clears any injected base after each test, so one test's base never reaches the next.
    void TearDown() override { WebServices::SetBaseAddress({}); }
};

TEST_F(WebServicesAddresses, RealHostsKeepTheFixedPaths) {
    // Unsets the environment override for this scope, so with no injected base the real hosts and
    // their fixed schemes and paths apply.
    ScopedEnv none("TREKORA_WEB_SERVICES", QString());
    WebServices::SetBaseAddress({});
    const QUrl update(WebServices::UpdateInformationURL());
    EXPECT_EQ(update.scheme(), "http");
    EXPECT_EQ(update.path(), "/wayhub/update/wayhub_update.xml");
    EXPECT_EQ(QUrl(WebServices::MapReportURL()).scheme(), "https");
    EXPECT_EQ(QUrl(WebServices::MapReportURL()).path(), "/csv_upload.php");
    EXPECT_EQ(QUrl(WebServices::HomePageURL()).scheme(), "http");
    EXPECT_EQ(QUrl(WebServices::NoDevicePictureURL()).path(), "/wayhub/device/nodevice.png");
}

TEST_F(WebServicesAddresses, OneBaseReplacesEveryHostButNoPath) {
    // Only the scheme, host and port of the base are kept. The user info, path and query are
    // dropped, and each service keeps its own fixed path.
    WebServices::SetBaseAddress("http://user:pw@127.0.0.1:8123/ignored/path?q=1");
    EXPECT_EQ(WebServices::BaseAddress(), "http://127.0.0.1:8123");
    EXPECT_EQ(WebServices::UpdateInformationURL(), "http://127.0.0.1:8123/wayhub/update/wayhub_update.xml");
    EXPECT_EQ(WebServices::MapReportURL(), "http://127.0.0.1:8123/csv_upload.php");
    EXPECT_EQ(WebServices::HomePageURL(), "http://127.0.0.1:8123/");
    EXPECT_EQ(WebServices::ShopBaseURL(), "http://127.0.0.1:8123/");
    EXPECT_EQ(WebServices::DevicePictureURL("Velonix2P"), "http://127.0.0.1:8123/wayhub/device/Velonix2P.png");
}

TEST_F(WebServicesAddresses, ProductIdentifierCannotLeaveThePicturesFolder) {
    WebServices::SetBaseAddress("https://127.0.0.1:9");
    // Slashes, blanks and question marks in the product identifier are percent-encoded, so the
    // name stays one segment under /wayhub/device/ and cannot climb out with ../.
    const QString url = WebServices::DevicePictureURL("../../etc/x y?z");
    EXPECT_EQ(url, "https://127.0.0.1:9/wayhub/device/..%2F..%2Fetc%2Fx%20y%3Fz.png");
    EXPECT_EQ(QUrl(url).path(QUrl::FullyEncoded), "/wayhub/device/..%2F..%2Fetc%2Fx%20y%3Fz.png");
}

TEST_F(WebServicesAddresses, EnvironmentSetsTheBaseUnlessOneIsGivenAndOtherSchemesAreIgnored) {
    ScopedEnv env("TREKORA_WEB_SERVICES", "http://127.0.0.1:7000");
    WebServices::SetBaseAddress({});
    EXPECT_EQ(WebServices::HomePageURL(), "http://127.0.0.1:7000/");
    WebServices::SetBaseAddress("https://localhost:7001");
    EXPECT_EQ(WebServices::HomePageURL(), "https://localhost:7001/");
    // A base with another scheme, here ftp, is ignored, so the environment value applies again.
    WebServices::SetBaseAddress("ftp://127.0.0.1:21");
    EXPECT_EQ(WebServices::HomePageURL(), "http://127.0.0.1:7000/");
}

TEST_F(WebServicesAddresses, TestsNeverReachTheRealHostsByDefault) {
    // With no injected base, the expected loopback address on port 9 shows that the test run's
    // default setting supplies the base, not the real hosts.
    WebServices::SetBaseAddress({});
    EXPECT_EQ(WebServices::UpdateInformationURL(), "http://127.0.0.1:9/wayhub/update/wayhub_update.xml");
}

} // namespace
