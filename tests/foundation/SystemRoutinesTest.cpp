/*
 * Tests the system helper routines against the test environment's folder tree: special folders,
 * the private temporary folder, unique file names, button layout in panels, window transparency,
 * dropped files, the folder picker and standby control. The folder picker runs through a scripted
 * modal runner that answers the dialog by name. Standby goes through the keep-awake singleton with
 * a mock bus, which the last test takes away again.
 */
#include "foundation/USystemRoutines.h"
#include "foundation/widgets/UWidgetRoutines.h"
#include "platform/UKeepAwake.h"
#include "support/MockInhibitBus.h"
#include "support/ScriptedModalRunner.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using ::testing::_;
using ::testing::Return;

TEST(SystemRoutines, SpecialFolders) {
    QString path = "stale";
    // The output starts as "stale" so the test sees that each call overwrites it, and that a
    // failed lookup empties it.
    ASSERT_TRUE(GetSpecialFolderPath(5, true, path));
    EXPECT_EQ(path, TestEnvironment::root() + "/home/Documents/");
    EXPECT_TRUE(QFileInfo(path).isDir());
    ASSERT_TRUE(GetSpecialFolderPathW(31, false, path));
    EXPECT_EQ(path, TestEnvironment::root() + "/data/");
    EXPECT_EQ(GetLocalAppDataDirectory(), TestEnvironment::root() + "/data/Trekora/");
    // Kind 9 is the "send to" folder, which has no counterpart here.
    EXPECT_FALSE(GetSpecialFolderPath(9, true, path));
    EXPECT_TRUE(path.isEmpty());
    // Both version checks report true here.
    EXPECT_TRUE(IsWindowsXPOrLater() && IsWindowsVistaOrLater());
}

TEST(SystemRoutines, TempDirectoryIsPrivate) {
    const QString temp = GetTempDirectory();
    EXPECT_TRUE(temp.startsWith(TestEnvironment::root() + "/tmp/trekora-"));
    EXPECT_TRUE(temp.endsWith('/'));
    struct stat st {};
    // lstat reads the entry itself, so the 0700 mode is checked on the folder and not through a
    // link.
    ASSERT_EQ(::lstat(QFile::encodeName(temp).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(GetGraphicsDirectory(), QCoreApplication::applicationDirPath() + "/graphics/");
}

TEST(SystemRoutines, UniqueFileNames) {
    TempFolder folder;
    // A name that is still free comes back unchanged.
    EXPECT_EQ(GetUniqueFileName(folder.file("new.txt")), folder.file("new.txt"));
    folder.write("a.txt", "");
    folder.write("a(1).txt", "");
    // With a(1) taken, the counter goes on to 2.
    EXPECT_EQ(GetUniqueFileName(folder.file("a.txt")), folder.file("a(2).txt"));
    folder.write("noext", "");
    EXPECT_EQ(GetUniqueFileName(folder.file("noext")), folder.file("noext(1)"));
    folder.write("dir.v2/track", "");
    // The dot in the folder name is not taken as an extension.
    EXPECT_EQ(GetUniqueFileName(folder.file("dir.v2/track")), folder.file("dir.v2/track(1)"));
    folder.write("x.tar.gz", "");
    // Only the last extension goes after the counter.
    EXPECT_EQ(GetUniqueFileName(folder.file("x.tar.gz")), folder.file("x.tar(1).gz"));
}

TEST(SystemRoutines, ButtonLayoutNumbers) {
    // Two buttons of width 75 take 75 + 12 + 75 = 162 pixels, so the first starts at (400 - 162) /
    // 2 = 119 and the second at 119 + 87 = 206. Right-aligned, the last ends at 313 + 75 = 388,
    // which is 12 pixels from 400.
    const std::vector<TPanelButton> two = {{75, 0}, {75, 1}};
    EXPECT_EQ(CenteredButtonLefts(400, two), (std::vector<int>{119, 206}));
    EXPECT_EQ(RightAlignedButtonLefts(400, two), (std::vector<int>{226, 313}));
    // Three wizard buttons of 100 pixels in a 594-pixel panel end 12 pixels from the edge.
    EXPECT_EQ(RightAlignedButtonLefts(594, {{100, 0}, {100, 1}, {100, 2}}), (std::vector<int>{258, 370, 482}));
    // No buttons give no positions.
    EXPECT_TRUE(CenteredButtonLefts(400, {}).empty());
}

TEST(SystemRoutines, PanelButtonsFollowTheFocusChain) {
    QWidget window;
    auto* panel = new QWidget(&window);
    panel->setGeometry(0, 0, 410, 40);
    // Margins of 5 leave 400 pixels of contents, the width used in the layout numbers above, so
    // each x is 5 more.
    panel->setContentsMargins(5, 0, 5, 0);
    auto* hidden = new QPushButton("hidden", panel);
    auto* first = new QPushButton("first", panel);
    auto* second = new QPushButton("second", panel);
    for (QPushButton* b : {first, hidden, second})
        b->setGeometry(0, 8, 75, 25);
    hidden->hide();
    // Tab order: second before first.
    QWidget::setTabOrder(second, first);

    // The hidden button is skipped and the order follows the tab chain, so second gets the first
    // slot. The y of 8 is kept.
    AlignPanelButtonsRight(panel);
    EXPECT_EQ(second->x(), 5 + 226);
    EXPECT_EQ(first->x(), 5 + 313);
    EXPECT_EQ(first->y(), 8);
    CenterPanelButtons(panel);
    EXPECT_EQ(second->x(), 5 + 119);
    EXPECT_EQ(first->x(), 5 + 206);
    // A null panel is accepted.
    CenterPanelButtons(nullptr);
}

TEST(SystemRoutines, TransparencyAlpha) {
    // The table fits 255 * (100 - percent) / 100 cut to a whole number; for example, 50 gives
    // 127.5 and so 127. Percents out of range are clamped, as the checks below show.
    const std::pair<int, int> table[] = {{0, 255}, {1, 252}, {20, 204}, {50, 127}, {99, 2}, {100, 0}};
    for (const auto& [percent, alpha] : table)
        EXPECT_EQ(TransparencyAlpha(percent), alpha) << percent;
    EXPECT_EQ(TransparencyAlpha(-5), 255);
    EXPECT_EQ(TransparencyAlpha(150), 0);

    QWidget window;
    EXPECT_TRUE(SetWindowTransparency(&window, 50));
    // The alpha becomes the window opacity, 127 / 255.
    EXPECT_NEAR(window.windowOpacity(), 127 / 255.0, 0.005);
    EXPECT_FALSE(SetWindowTransparency(nullptr, 50));
}

TEST(SystemRoutines, DroppedFilesAreLocalOnes) {
    QMimeData drop;
    // Only local files are taken: the web address is skipped, and a path with a space is kept as
    // it is.
    drop.setUrls({QUrl::fromLocalFile("/data/a.gpx"), QUrl("https://example.org/b.gpx"), QUrl::fromLocalFile("/c d")});
    QStringList list{"kept"};
    EXPECT_TRUE(GetDroppedFiles(&drop, list));
    // Paths are appended after what the list already held.
    EXPECT_EQ(list, (QStringList{"kept", "/data/a.gpx", "/c d"}));

    QMimeData remoteOnly;
    remoteOnly.setUrls({QUrl("https://example.org/b.gpx")});
    EXPECT_FALSE(GetDroppedFiles(&remoteOnly, list));
    EXPECT_FALSE(GetDroppedFiles(nullptr, list));
    // The failed calls leave the list as it was.
    EXPECT_EQ(list.size(), 3);
}

TEST(SystemRoutines, BrowseForFolder) {
    TempFolder start;
    QDir(start.path()).mkdir("Maps");
    QString folder = "stale";
    TScriptedModalRunner runner;
    // The runner answers the dialog the routine opens under the name BrowseForFolder. Its checks
    // run on the dialog before it is accepted with the Maps folder selected.
    runner.Expect("BrowseForFolder", [&](QDialog& d) {
        auto& picker = static_cast<QFileDialog&>(d);
        EXPECT_EQ(picker.windowTitle(), "Pick");
        EXPECT_EQ(picker.fileMode(), QFileDialog::Directory);
        EXPECT_EQ(QDir(picker.directory()).canonicalPath(), QDir(start.path()).canonicalPath());
        picker.selectFile(start.file("Maps"));
        d.accept();
    });
    BrowseForFolder("Pick", start.path(), folder);
    // Paths are compared in canonical form, because temporary folders may be reached through
    // links.
    EXPECT_EQ(QDir(folder).canonicalPath(), QDir(start.file("Maps")).canonicalPath());
    EXPECT_TRUE(folder.endsWith('/'));

    runner.Expect("BrowseForFolder", [](QDialog& d) { d.reject(); });
    BrowseForFolder("Pick", start.path(), folder);
    // A cancelled dialog empties the result rather than keeping the earlier folder.
    EXPECT_TRUE(folder.isEmpty());
}

TEST(SystemRoutines, StandbyGoesThroughTheKeepAwakeRequest) {
    auto bus = std::make_unique<TMockInhibitBus>();
    // Each inhibit call is expected exactly once, so the second DisableStandby must not ask the
    // bus again. EnableStandby must release the screen saver with the cookie 7 it was given.
    EXPECT_CALL(*bus, inhibitSleep(_, _)).WillOnce(Return(-1));
    EXPECT_CALL(*bus, inhibitScreenSaver(_, _)).WillOnce(Return(std::optional<quint32>(7)));
    EXPECT_CALL(*bus, uninhibitScreenSaver(7u)).Times(1);
    TKeepAwake::instance().setBus(std::move(bus));
    DisableStandby();
    DisableStandby();
    EXPECT_TRUE(TKeepAwake::instance().isHeld());
    EnableStandby();
    EXPECT_FALSE(TKeepAwake::instance().isHeld());
    // Taking the mock away leaves the singleton without it for later tests.
    TKeepAwake::instance().setBus(nullptr);
}
