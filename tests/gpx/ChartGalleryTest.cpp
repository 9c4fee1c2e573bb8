// The chart gallery draws both charts of every sample track in every language, each with its line.
#include "ImagePixels.h"
#include "support/TestEnvironment.h"

#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#ifdef TREKORA_GALLERY
namespace {

TEST(ChartGallery, DrawsBothChartsOfEveryTrackInEveryLanguage) {
    const TempFolder out;
    QProcess gallery;
    gallery.start(QStringLiteral(TREKORA_GALLERY), {"--charts", out.path()});
    // No time limit of its own: on a loaded machine a run takes minutes; the test runner's
    // time-out ends one that hangs.
    ASSERT_TRUE(gallery.waitForFinished(-1));
    ASSERT_EQ(gallery.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(gallery.exitCode(), 0) << gallery.readAllStandardError().toStdString();

    const std::pair<const char*, QColor> kinds[] = {{"elevation", QColor(199, 27, 23)},
                                                    {"velocity", QColor(0, 0, 255)}};
    for (const char* code : {"de", "en", "fr", "nl"}) {
        for (const auto& [kind, line] : kinds) {
            for (const char* state : {"demo", "flat", "no_elevation", "large", "zoomed"}) {
                const QString name = QString("chart_%1_%2_%3.png").arg(kind, state, code);
                const QImage image(out.file(name));
                ASSERT_FALSE(image.isNull()) << name.toStdString() << " missing";
                EXPECT_EQ(image.size(), QSize(658, 200)) << name.toStdString();
                // At least a line across the drawing (a flat one is 2 pixels high).
                EXPECT_GT(PixelsOf(image, line), 2 * 550) << name.toStdString();
            }
        }
    }
}

} // namespace
#endif
