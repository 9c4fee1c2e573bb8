#include "support/TestEnvironment.h"

#include <QImage>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

#ifdef TREKORA_GALLERY
namespace {

// Every page of the three wizards in its states and the messages after unfinished work, in every
// language: each picture exists, a wizard page has the wizard's size under the title bar, and each
// shows more than an empty white form.
TEST(BackupGallery, RendersEveryWizardPageInEveryLanguage) {
    const TempFolder out;
    QProcess gallery;
    gallery.start(QStringLiteral(TREKORA_GALLERY), {"--backup", out.path()});
    // No time limit of its own: on a loaded machine a run takes minutes; the test runner's
    // time-out ends one that hangs.
    ASSERT_TRUE(gallery.waitForFinished(-1));
    ASSERT_EQ(gallery.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(gallery.exitCode(), 0) << gallery.readAllStandardError().toStdString();

    const char* pictures[] = {"backup_welcome",
                              "backup_option",
                              "backup_cards",
                              "backup_target",
                              "backup_target_space",
                              "backup_target_drive",
                              "backup_target_nocard",
                              "backup_confirmation",
                              "backup_progress_running",
                              "backup_progress_failed",
                              "backup_progress_left",
                              "backup_progress_finished",
                              "restore_sets",
                              "restore_nosets",
                              "restore_missing",
                              "restore_missing_device",
                              "restore_nocard",
                              "restore_cardsmall",
                              "restore_confirmation",
                              "restore_progress",
                              "delete_selection",
                              "delete_missing",
                              "delete_confirmation",
                              "delete_progress_busy",
                              "delete_progress",
                              "restore_interrupted",
                              "restore_cancelled",
                              "restore_refused",
                              "restore_stopped_at_end",
                              "backup_stopping",
                              "backup_interrupted",
                              "backup_interrupted_left",
                              "leftover_removing",
                              "leftover_removed",
                              "leftover_left"};
    // The messages after unfinished work have a size of their own.
    const QSet<QString> messages{
        "restore_interrupted", "restore_cancelled",  "restore_refused",         "restore_stopped_at_end",
        "backup_stopping",     "backup_interrupted", "backup_interrupted_left", "leftover_removing",
        "leftover_removed",    "leftover_left"};
    for (const char* code : {"de", "en", "fr", "nl"})
        for (const char* picture : pictures) {
            const QString name = QString("%1_%2.png").arg(picture, code);
            const QImage image(out.file(name));
            ASSERT_FALSE(image.isNull()) << name.toStdString() << " missing";
            if (!messages.contains(picture)) {
                EXPECT_EQ(image.width(), 594) << name.toStdString();
            }
            QSet<QRgb> colours;
            for (int y = image.height() / 4; y < image.height(); y += 3)
                for (int x = 0; x < image.width(); x += 3)
                    colours.insert(image.pixel(x, y));
            EXPECT_GT(colours.size(), 8) << name.toStdString() << " looks blank";
        }
}

} // namespace
#endif
