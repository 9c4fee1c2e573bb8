// The GPX gallery shows the dialogs and the frame in every language; the frame's track picture
// holds the elevation line, drawn once the track's points were loaded, its listing picture none.
#include "ImagePixels.h"
#include "support/TestEnvironment.h"

#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#ifdef TREKORA_GALLERY
namespace {

TEST(GpxGallery, ShowsTheDialogsAndTheFrameInEveryLanguage) {
    const TempFolder out;
    QProcess gallery;
    gallery.start(QStringLiteral(TREKORA_GALLERY), {"--gpx", out.path()});
    // No time limit of its own: on a loaded machine a run takes minutes; the test runner's
    // time-out ends one that hangs.
    ASSERT_TRUE(gallery.waitForFinished(-1));
    ASSERT_EQ(gallery.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(gallery.exitCode(), 0) << gallery.readAllStandardError().toStdString();
    for (const char* code : {"de", "en", "fr", "nl"}) {
        for (const char* name :
             {"edit", "filename_exists", "filename_invalid", "images_limited", "images_all", "images_none",
              "frame_listing", "frame_track", "frame_velocity", "frame_route", "frame_geocaches", "frame_nodevice"}) {
            const QString file = QString("gpx_%1_%2.png").arg(name, code);
            EXPECT_FALSE(QImage(out.file(file)).isNull()) << file.toStdString() << " missing";
        }
        // The accent colours the same chosen tab in both; only the track adds its line.
        const QColor accent(199, 27, 23);
        const QImage track(out.file(QString("gpx_frame_track_%1.png").arg(code)));
        const QImage listing(out.file(QString("gpx_frame_listing_%1.png").arg(code)));
        EXPECT_GT(PixelsOf(track, accent) - PixelsOf(listing, accent), 500) << code;
    }
}

} // namespace
#endif
