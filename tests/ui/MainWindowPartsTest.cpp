#include "support/FakeMainWindowParts.h"
#include "support/TestEnvironment.h"
#include "ui/UMainWindowParts.h"

#include <QImage>
#include <gtest/gtest.h>

TEST(ImageList, PicturesByIndexAndEmptyWhenMissing) {
    TempFolder folder;
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(folder.path() + "/location_3.png"));
    folder.write(QStringLiteral("location_4.png"), "not a picture");

    const TImageList list(folder.path(), QStringLiteral("location_%1.png"));
    EXPECT_EQ(list.Picture(3).size(), QSize(24, 24));
    EXPECT_TRUE(list.Picture(4).isNull());
    EXPECT_TRUE(list.Picture(5).isNull());
    EXPECT_TRUE(list.Picture(-1).isNull());
    EXPECT_TRUE(TImageList(QString(), QStringLiteral("glyph_%1.png")).Picture(0).isNull());
}

TEST(MainWindowParts, FakeHandsOutTheWindowComponents) {
    TFakeMainWindowParts fake;
    fake.LocalizerTexts.insert(QStringLiteral("all"), QStringLiteral("(Alle)"));
    const TMainWindowParts parts = fake.Parts();
    EXPECT_EQ(parts.LocalizerText(QStringLiteral("all"), QStringLiteral("(All)")), "(Alle)");
    EXPECT_EQ(parts.LocalizerText(QStringLiteral("none"), QStringLiteral("(None)")), "(None)");
    EXPECT_EQ(parts.Presenter(), nullptr);
    EXPECT_EQ(MainWindowFont().pixelSize(), 11);
    EXPECT_EQ(MainWindowFont().family(), "Arial");
}
