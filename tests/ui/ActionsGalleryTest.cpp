// The actions gallery renders the menus, the device panel with its job lists and the alerts in
// every language.
#include "support/TestEnvironment.h"

#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

int pixelsNear(const QImage& Image, const QColor& Colour) {
    int count = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x) {
            const QColor pixel = Image.pixelColor(x, y);
            count += std::abs(pixel.red() - Colour.red()) + std::abs(pixel.green() - Colour.green()) +
                         std::abs(pixel.blue() - Colour.blue()) <
                     40;
        }
    return count;
}

TEST(ActionsGallery, RendersMenusPanelJobsAndAlertsInEveryLanguage) {
    const TempFolder out;
    QProcess gallery;
    gallery.start(QStringLiteral(TREKORA_GALLERY), {"--actions", out.path()});
    // No time limit of its own: on a loaded machine a run takes minutes; the test runner's
    // time-out ends one that hangs.
    ASSERT_TRUE(gallery.waitForFinished(-1));
    ASSERT_EQ(gallery.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(gallery.exitCode(), 0) << gallery.readAllStandardError().toStdString();

    for (const char* code : {"de", "en", "fr", "nl"}) {
        for (const char* kind : {"menus", "window", "scrolled", "alerts"}) {
            const QString name = QString("actions_%1_%2.png").arg(kind, code);
            const QImage image(out.file(name));
            ASSERT_FALSE(image.isNull()) << name.toStdString() << " missing";
        }
        // The running jobs' red cancel marks and the error alert's red disc are drawn.
        const QColor red(223, 0, 5);
        EXPECT_GT(pixelsNear(QImage(out.file(QString("actions_window_%1.png").arg(code))), red), 2 * 20) << code;
        EXPECT_GT(pixelsNear(QImage(out.file(QString("actions_alerts_%1.png").arg(code))), red), 100) << code;
        // The menus sheet holds all sixteen menus in rows.
        EXPECT_GT(QImage(out.file(QString("actions_menus_%1.png").arg(code))).height(), 300) << code;
    }
}

} // namespace
