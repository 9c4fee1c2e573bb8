// The settings gallery renders the download-folder dialog, the update offer, the folder picker, the
// settings pages and their message in every language; each picture exists and shows more than an
// empty window.
#include "support/TestEnvironment.h"

#include <QImage>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

namespace {

TEST(SettingsGallery, RendersEveryWindowInEveryLanguage) {
    const TempFolder out;
    QProcess gallery;
    gallery.start(QStringLiteral(TREKORA_GALLERY), {"--settings", out.path()});
    // No time limit of its own: on a loaded machine a run takes minutes; the test runner's
    // time-out ends one that hangs.
    ASSERT_TRUE(gallery.waitForFinished(-1));
    ASSERT_EQ(gallery.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(gallery.exitCode(), 0) << gallery.readAllStandardError().toStdString();

    for (const char* window : {"downloaddir_missing", "downloaddir_present", "update_rtf", "update_plain", "picker",
                               "page_general", "page_general_missing", "page_network", "page_shop",
                               "downloaddir_not_changed", "downloaddir_not_changed_long", "description"}) {
        for (const char* code : {"de", "en", "fr", "nl"}) {
            const QString name = QString("%1_%2.png").arg(window, code);
            const QImage image(out.file(name));
            ASSERT_FALSE(image.isNull()) << name.toStdString() << " missing";
            QSet<QRgb> colours;
            for (int y = 24; y < image.height(); y += 2)
                for (int x = 0; x < image.width(); x += 2)
                    colours.insert(image.pixel(x, y));
            EXPECT_GT(colours.size(), 16) << name.toStdString() << " is blank";
        }
    }
}

} // namespace
