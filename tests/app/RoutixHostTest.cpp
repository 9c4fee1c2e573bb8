// The host object's answers to plug-ins.
#include "PluginHostFixture.h"

#include "foundation/UParameter.h"

using ::testing::_;

// Fixture whose host() first shows the main window, then reaches the host object through the
// plug-ins seam; the reference dynamic_cast throws std::bad_cast if that seam is not a
// TMainPlugins.
class RoutixHostTest : public PluginHostTest {
protected:
    TRoutixHost& host() {
        createShown();
        return *dynamic_cast<TMainPlugins&>(*context().Seams().Plugins).Host();
    }
};

TEST_F(RoutixHostTest, NavigationAnswers) {
    TRoutixHost& routix = host();
    // A host built with a null first argument, used to check the answers given without a
    // presenter.
    TRoutixHost alone(nullptr, TFCParameter::Instance(), subject());
    // View types 3, 7 and 0xFFFFFFFF answer False; every other listed type answers True.
    const struct {
        uint32_t ViewType;
        bool Can;
    } cases[] = {{0, true}, {1, true}, {2, true},  {3, false},         {4, true},
                 {5, true}, {6, true}, {7, false}, {0xFFFFFFFF, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ViewType);
        // Each output flag starts at the opposite of the expected answer, so a call that leaves it
        // untouched fails the check.
        bool ok = !c.Can;
        EXPECT_EQ(routix.GetCanNavigate(c.ViewType, ok), S_OK);
        EXPECT_EQ(ok, c.Can);
        ok = !c.Can;
        EXPECT_EQ(routix.Navigate(c.ViewType, ok), S_OK);
        EXPECT_EQ(ok, c.Can);
        // Without a presenter nothing is shown and the answer is False.
        ok = true;
        EXPECT_EQ(alone.Navigate(c.ViewType, ok), S_OK);
        EXPECT_FALSE(ok);
    }
}

TEST_F(RoutixHostTest, SettingsLanguageAndDeviceAnswers) {
    TRoutixHost& routix = host();
    QString text = "stale";
    bool ok = true;
    // With no device plugged in, the text primed as "stale" must come back cleared and the flag
    // False.
    EXPECT_EQ(routix.GetDevice(text, ok), S_OK);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(ok);

    // An empty download folder answers False; a set one is returned as stored, trailing slash
    // included.
    TFCParameter::Instance().SetInternetDownloadDir(QString());
    text = "stale";
    EXPECT_EQ(routix.GetDownloadPath(text, ok), S_OK);
    EXPECT_FALSE(ok);
    TFCParameter::Instance().SetInternetDownloadDir(QStringLiteral("/data/dl/"));
    EXPECT_EQ(routix.GetDownloadPath(text, ok), S_OK);
    EXPECT_TRUE(ok);
    EXPECT_EQ(text, "/data/dl/");

    // The flag is True exactly when the language identifier handed back is non-empty.
    EXPECT_EQ(routix.GetGuiLanguage(text, ok), S_OK);
    EXPECT_EQ(text, TLanguage::Instance()->LanguageID());
    EXPECT_EQ(ok, !text.isEmpty());

    // No device: no software path.
    text = "stale";
    ok = true;
    EXPECT_EQ(routix.GetNaviSoftwarePath(text, ok), S_OK);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(ok);
}

TEST_F(RoutixHostTest, AnythingRaisedInsideAnswersUnexpected) {
    TRoutixHost& routix = host();
    // The view's SetProductName throws during RefreshData; the host must catch it and answer
    // E_UNEXPECTED instead of letting it escape.
    ON_CALL(Window->DeviceView, SetProductName(_)).WillByDefault([](const QString&) {
        throw std::runtime_error("view gone");
    });
    HRESULT result = S_OK;
    EXPECT_NO_THROW(result = routix.RefreshData());
    EXPECT_EQ(result, E_UNEXPECTED);
}

TEST_F(RoutixHostTest, NewCatalogOnlyFromVersionThreeAndOnlyNewItems) {
    TRoutixHost& routix = host();
    TCatalogItems* available = Presenter->GetAvailableCatalogItems();
    ASSERT_NE(available, nullptr);
    const QString id = QStringLiteral("KML_PLUGIN_CAMPS");
    // Builds a one-item catalog that differs only in its Version element, so version 2.0 is
    // refused and 3.0 accepted.
    const auto catalog = [&](const char* Version) {
        return QByteArray("<Catalog><Version>") + Version +
               "</Version><POIItems><POIItem><Coverage><Language code='en'></Language></Coverage><POIItemVersion>"
               "<GenericItemVersion><Identifier>KML_PLUGIN_CAMPS</Identifier><Name><GenericName>Camps</GenericName>"
               "</Name><Version>1</Version></GenericItemVersion></POIItemVersion></POIItem></POIItems></Catalog>";
    };
    // The flag starts True so that refusing the 2.0 catalog must set it False.
    bool ok = true;
    QString old = Download.write("old.xml", catalog("2.0"));
    EXPECT_EQ(routix.SetNewCatalog(old, ok), S_OK);
    EXPECT_FALSE(ok);
    EXPECT_EQ(available->Find(id), nullptr);

    QString fresh = Download.write("fresh.xml", catalog("3.0"));
    EXPECT_EQ(routix.SetNewCatalog(fresh, ok), S_OK);
    EXPECT_TRUE(ok);
    TAbstractCatalogItem* added = available->Find(id);
    ASSERT_NE(added, nullptr);
    // Again: the identifier is held already, the item is not replaced, the answer stays True.
    EXPECT_EQ(routix.SetNewCatalog(fresh, ok), S_OK);
    EXPECT_TRUE(ok);
    // The same pointer proves the second load kept the existing item.
    EXPECT_EQ(available->Find(id), added);
}
