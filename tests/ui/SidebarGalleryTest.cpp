// The side-bar gallery renders the frame before and after the skin, and the states of every view,
// in every language.
#include "support/TestEnvironment.h"

#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

int pixelsOf(const QImage& Image, QRgb Colour) {
    int count = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            count += Image.pixel(x, y) == Colour;
    return count;
}

TEST(SidebarGallery, RendersTheSideBarAndTheStatesOfEveryViewInEveryLanguage) {
    const TempFolder out;
    QProcess gallery;
    gallery.start(QStringLiteral(TREKORA_GALLERY), {"--sidebar", out.path()});
    // No time limit of its own: on a loaded machine a run takes minutes; the test runner's
    // time-out ends one that hangs.
    ASSERT_TRUE(gallery.waitForFinished(-1));
    ASSERT_EQ(gallery.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(gallery.exitCode(), 0) << gallery.readAllStandardError().toStdString();

    const QRgb darkGrey = qRgb(79, 79, 79);
    const QRgb red = qRgb(223, 0, 5);
    for (const char* code : {"de", "en", "fr", "nl"}) {
        int darkGreyPixels[2] = {};
        for (int skinned : {0, 1}) {
            const QString name = QString("sidebar_%1_%2.png").arg(skinned ? "skinned" : "standard", code);
            const QImage image(out.file(name));
            ASSERT_FALSE(image.isNull()) << name.toStdString() << " missing";
            EXPECT_GE(image.height(), 760) << name.toStdString();
            // The top panel's stripe and the usage bars in both looks.
            EXPECT_GT(pixelsOf(image, red), 300) << name.toStdString();
            darkGreyPixels[skinned] = pixelsOf(image, darkGrey);
        }
        // The top panel in both; the styled menu adds its dark grey under the links.
        EXPECT_GT(darkGreyPixels[0], 194 * 20) << code;
        EXPECT_GT(darkGreyPixels[1], darkGreyPixels[0] + 194 * 5) << code;
        for (const char* view : {"standard", "100", "101", "102"}) {
            const QString name = QString("navbar_states_%1_%2.png").arg(view, code);
            const QImage image(out.file(name));
            ASSERT_FALSE(image.isNull()) << name.toStdString() << " missing";
            EXPECT_GT(image.height(), 10 * 30) << name.toStdString();
        }
    }
}

} // namespace
