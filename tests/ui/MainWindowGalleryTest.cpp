// The main-window gallery renders the window at both sizes, with and without its skin, in every
// language.
#include "support/TestEnvironment.h"

#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

TEST(MainWindowGallery, RendersBothSizesWithAndWithoutTheSkinInEveryLanguage) {
    const TempFolder out;
    QProcess gallery;
    gallery.start(QStringLiteral(TREKORA_GALLERY), {"--mainwindow", out.path()});
    // No time limit of its own: on a loaded machine a run takes minutes; the test runner's
    // time-out ends one that hangs.
    ASSERT_TRUE(gallery.waitForFinished(-1));
    ASSERT_EQ(gallery.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(gallery.exitCode(), 0) << gallery.readAllStandardError().toStdString();

    for (const char* code : {"de", "en", "fr", "nl"}) {
        for (const QSize size : {QSize(1024, 800), QSize(1280, 1024)}) {
            const QString suffix = QStringLiteral("_%1_%2.png").arg(size.width()).arg(code);
            const QImage skinned(out.file("mainwindow_skin" + suffix));
            const QImage plain(out.file("mainwindow_plain" + suffix));
            ASSERT_FALSE(skinned.isNull()) << suffix.toStdString();
            ASSERT_FALSE(plain.isNull()) << suffix.toStdString();
            EXPECT_EQ(skinned.size(), size);
            EXPECT_EQ(plain.size(), size);
            // The skin changes the look; the background is the same behind both.
            EXPECT_NE(skinned, plain) << suffix.toStdString();
            EXPECT_EQ(skinned.pixel(size.width() - 5, size.height() - 5),
                      plain.pixel(size.width() - 5, size.height() - 5));
        }
    }
}

} // namespace
