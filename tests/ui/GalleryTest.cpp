// The dialog gallery renders every dialog in every language; each picture exists and shows more
// than an empty window. Its life-cycle mode does the same for the windows of the program's life cycle.
#include "support/TestEnvironment.h"

#include <QImage>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Distinct colours below the gallery's title bar, counted up to 17: an empty dialog has a
// handful, text adds many. The count stops there, so a large picture costs little.
int coloursBelowTitle(const QImage& image) {
    constexpr int Enough = 17;
    QSet<QRgb> colours;
    for (int y = 24; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            colours.insert(image.pixel(x, y));
            if (colours.size() >= Enough)
                return Enough;
        }
    return colours.size();
}

void runGallery(const char* Mode, const TempFolder& Out) {
    QProcess gallery;
    gallery.start(QStringLiteral(TREKORA_GALLERY), {Mode, Out.path()});
    // No time limit of its own: on a loaded machine a run takes minutes; the test runner's
    // time-out ends one that hangs.
    ASSERT_TRUE(gallery.waitForFinished(-1));
    ASSERT_EQ(gallery.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(gallery.exitCode(), 0) << gallery.readAllStandardError().toStdString();
}

TEST(Gallery, RendersEveryDialogInEveryLanguage) {
    const TempFolder out;
    runGallery("--dialogs", out);

    for (const char* dialog : {"message_rtf",          "message_checkbox", "yesno_default",    "yesno_captions",
                               "yesno_checkbox",       "triple",           "consent_unticked", "consent_ticked",
                               "consent_reminder",     "drives_two",       "drives_none",      "progress_copy",
                               "progress_move",        "progress_delete",  "progress_success", "progress_failure112",
                               "progress_failure9999", "install_both",     "install_sdcard",   "install_warnings",
                               "delete_three",         "delete_warnings",  "preview_normal",   "preview_overflow"}) {
        for (const char* code : {"de", "en", "fr", "nl"}) {
            const QString name = QString("%1_%2.png").arg(dialog, code);
            const QImage image(out.file(name));
            ASSERT_FALSE(image.isNull()) << name.toStdString() << " missing";
            EXPECT_GE(image.width(), 510) << name.toStdString();
            EXPECT_GE(image.height(), 321) << name.toStdString();
            EXPECT_GT(coloursBelowTitle(image), 16) << name.toStdString() << " is blank";
        }
    }
}

TEST(Gallery, RendersThePluginManagerInEveryLanguage) {
    const TempFolder out;
    runGallery("--plugins", out);
    for (const char* dialog : {"plugins_empty", "plugins_one", "plugins_two", "plugins_noadmin", "plugins_loading"}) {
        for (const char* code : {"de", "en", "fr", "nl"}) {
            const QString name = QString("%1_%2.png").arg(dialog, code);
            const QImage image(out.file(name));
            ASSERT_FALSE(image.isNull()) << name.toStdString() << " missing";
            EXPECT_GT(coloursBelowTitle(image), 16) << name.toStdString() << " is blank";
        }
    }
}

TEST(Gallery, RendersTheLifecycleWindowsInEveryLanguage) {
    const TempFolder out;
    runGallery("--lifecycle", out);

    // The splash screen has no title bar; the others are drawn under one.
    const struct {
        const char* Picture;
        QSize Least;
    } windows[] = {
        {"splash", {480, 300}},           {"about", {460, 325}},           {"about_catalog", {460, 325}},
        {"osupdate_running", {510, 321}}, {"osupdate_done", {510, 321}},   {"osupdate_failed", {510, 321}},
        {"welcome", {483, 349}},          {"theft_connected", {510, 321}}, {"theft_disconnected", {510, 321}},
        {"language_missing", {300, 80}}};
    for (const auto& window : windows) {
        for (const char* code : {"de", "en", "fr", "nl"}) {
            const QString name = QString("%1_%2.png").arg(window.Picture, code);
            const QImage image(out.file(name));
            ASSERT_FALSE(image.isNull()) << name.toStdString() << " missing";
            EXPECT_GE(image.width(), window.Least.width()) << name.toStdString();
            EXPECT_GE(image.height(), window.Least.height()) << name.toStdString();
            EXPECT_GT(coloursBelowTitle(image), 16) << name.toStdString() << " is blank";
        }
    }
}

TEST(Gallery, RendersTheCatalogueGridInEveryDisplayAndLanguage) {
    const TempFolder out;
    runGallery("--grids", out);

    for (const char* picture :
         {"installed_maps", "available_maps", "add_maps", "pois", "software", "tours", "announcers", "gpx_manager",
          "settings", "network_settings", "shop_settings", "filter", "hint"}) {
        for (const char* code : {"de", "en", "fr", "nl"}) {
            const QString name = QString("grids_%1_%2.png").arg(picture, code);
            const QImage image(out.file(name));
            ASSERT_FALSE(image.isNull()) << name.toStdString() << " missing";
            EXPECT_GE(image.width(), 1024) << name.toStdString();
            EXPECT_GT(coloursBelowTitle(image), 16) << name.toStdString() << " is blank";
        }
    }
}

} // namespace
