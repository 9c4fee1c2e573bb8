/*
 * Checks the parts the main window hands to its collaborators. TImageList loads numbered pictures
 * from a folder through a name pattern and gives a null image for anything it cannot load. The
 * fake parts answer localizer texts from their map and fall back to the English text. Grids and
 * actions made from the same parts reach the window's actions only by objectName.
 */
#include "support/FakeMainWindowParts.h"
#include "support/TestEnvironment.h"
#include "ui/window/UMainWindowParts.h"

#include <QAction>
#include <QImage>
#include <gtest/gtest.h>

TEST(ImageList, PicturesByIndexAndEmptyWhenMissing) {
    TempFolder folder;
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(folder.path() + "/location_3.png"));
    // A file that matches the pattern but holds no image must give a null picture, just like index
    // 5, which has no file.
    folder.write(QStringLiteral("location_4.png"), "not a picture");

    const TImageList list(folder.path(), QStringLiteral("location_%1.png"));
    EXPECT_EQ(list.Picture(3).size(), QSize(24, 24));
    EXPECT_TRUE(list.Picture(4).isNull());
    EXPECT_TRUE(list.Picture(5).isNull());
    EXPECT_TRUE(list.Picture(-1).isNull());
    // An empty folder string also gives a null picture, so a list with no graphics folder is still
    // usable.
    EXPECT_TRUE(TImageList(QString(), QStringLiteral("glyph_%1.png")).Picture(0).isNull());
}

TEST(MainWindowParts, FakeHandsOutTheWindowComponents) {
    TFakeMainWindowParts fake;
    fake.LocalizerTexts.insert(QStringLiteral("all"), QStringLiteral("(Alle)"));
    // LocalizerText looks the id up in the fake's LocalizerTexts and returns the given default
    // when the id is absent, as the "none" line shows.
    const TMainWindowParts parts = fake.Parts();
    EXPECT_EQ(parts.LocalizerText(QStringLiteral("all"), QStringLiteral("(All)")), "(Alle)");
    EXPECT_EQ(parts.LocalizerText(QStringLiteral("none"), QStringLiteral("(None)")), "(None)");
    EXPECT_EQ(parts.Presenter(), nullptr);
    EXPECT_EQ(MainWindowFont().pixelSize(), 11);
    EXPECT_EQ(MainWindowFont().family(), "Arial");
}

// The grids press the view button of the view they show, and the action part switches the grids'
// GPX-manager view action: the two parts meet only through objectNames on the window.
TEST(MainWindowParts, GridsAndActionsMeetThroughTheWindow) {
    TFakeMainWindowParts fake;
    const TMainWindowParts parts = fake.Parts();
    const std::unique_ptr<IMainWindowGrids> grids = CreateMainWindowGrids(parts);
    const std::unique_ptr<IMainWindowActions> actions = CreateMainWindowActions(parts);
    ASSERT_TRUE(grids && actions);
    // Looks up a QAction on the fake form by objectName; the result is null when no such action
    // exists, hence the ASSERT before any use.
    const auto button = [&fake](const char* Name) { return fake.Form.findChild<QAction*>(QLatin1String(Name)); };
    ASSERT_TRUE(button("dxBarButtonViewTours") && button("dxBarButtonViewInstalledMaps"));

    grids->DisplayTours();
    EXPECT_TRUE(button("dxBarButtonViewTours")->isChecked());
    // Checking the installed-maps button unchecks the tours button, so only one view button is
    // checked at a time.
    grids->DisplayInstalledMaps();
    EXPECT_TRUE(button("dxBarButtonViewInstalledMaps")->isChecked());
    EXPECT_FALSE(button("dxBarButtonViewTours")->isChecked());

    QAction* gpxView = fake.Form.findChild<QAction*>(QStringLiteral("acViewGpxManager"));
    ASSERT_NE(gpxView, nullptr);
    actions->AllowGPXManager(false);
    EXPECT_FALSE(gpxView->isEnabled());
    actions->AllowGPXManager(true);
    EXPECT_TRUE(gpxView->isEnabled());
}
