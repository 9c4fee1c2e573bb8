// The dialog gallery renders every dialog in every language; each picture exists and shows more
// than an empty window.
#include "support/TestEnvironment.h"

#include <QImage>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Distinct colours below the gallery's title bar: an empty dialog has a handful, text adds many.
int coloursBelowTitle(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 24; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

TEST(Gallery, RendersEveryDialogInEveryLanguage) {
    const TempFolder out;
    QProcess gallery;
    gallery.start(QStringLiteral(TREKORA_GALLERY), {"--dialogs", out.path()});
    ASSERT_TRUE(gallery.waitForFinished(120000));
    ASSERT_EQ(gallery.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(gallery.exitCode(), 0) << gallery.readAllStandardError().toStdString();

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
    QProcess gallery;
    gallery.start(QStringLiteral(TREKORA_GALLERY), {"--plugins", out.path()});
    ASSERT_TRUE(gallery.waitForFinished(120000));
    ASSERT_EQ(gallery.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(gallery.exitCode(), 0) << gallery.readAllStandardError().toStdString();
    for (const char* dialog : {"plugins_empty", "plugins_one", "plugins_two", "plugins_noadmin", "plugins_loading"}) {
        for (const char* code : {"de", "en", "fr", "nl"}) {
            const QString name = QString("%1_%2.png").arg(dialog, code);
            const QImage image(out.file(name));
            ASSERT_FALSE(image.isNull()) << name.toStdString() << " missing";
            EXPECT_GT(coloursBelowTitle(image), 16) << name.toStdString() << " is blank";
        }
    }
}

} // namespace
