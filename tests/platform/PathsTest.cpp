/*
 * Tests the path helpers: trailing separators, folder and file parts, shortening for messages,
 * containment, joining relative paths that may use backslashes, case-insensitive lookup in a
 * temporary tree, and Windows-style file masks. Folders carry a trailing slash throughout, and
 * joinRelative returns no value for each escaping form listed.
 */
#include "platform/UPaths.h"
#include "platform/UWindowsMask.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(Paths, TrailingDelimiterAndParts) {
    EXPECT_EQ(Paths::includeTrailingDelimiter("/a/b"), "/a/b/");
    EXPECT_EQ(Paths::includeTrailingDelimiter("/a/b/"), "/a/b/");
    EXPECT_EQ(Paths::excludeTrailingDelimiter("/a/b/"), "/a/b");
    EXPECT_EQ(Paths::excludeTrailingDelimiter("/a/b"), "/a/b");
    EXPECT_EQ(Paths::excludeTrailingDelimiter("/"), "/");
    // folderOf keeps everything up to and including the last slash, so a name without one has no
    // folder; fileNameOf keeps what follows it.
    EXPECT_EQ(Paths::folderOf("/a/b/file.txt"), "/a/b/");
    EXPECT_EQ(Paths::folderOf("/a/b/"), "/a/b/");
    EXPECT_EQ(Paths::folderOf("file.txt"), "");
    EXPECT_EQ(Paths::fileNameOf("/a/b/file.txt"), "file.txt");
    EXPECT_EQ(Paths::fileNameOf("/a/b/"), "");
}

// A folder kept in one form, whichever way it was written; no folder stays none.
TEST(Paths, AsFolder) {
    EXPECT_EQ(Paths::asFolder("/home/u/Maps"), "/home/u/Maps/");
    EXPECT_EQ(Paths::asFolder("/home/u/Maps/"), "/home/u/Maps/");
    EXPECT_EQ(Paths::asFolder("/"), "/");
    EXPECT_EQ(Paths::asFolder(""), "");
}

// A path in a message: short ones whole, long ones with their start and end around an ellipsis, the
// result never longer than asked and never splitting a character.
TEST(Paths, ShortenedForMessages) {
    const QString head = "/home/anna/" + QString(60, 'h');
    const QString tail = QString(60, 't') + "/Wanderkarten/";
    const QString longPath = head + QString(4300, 'm') + tail;
    EXPECT_EQ(Paths::shortenedForMessage("/home/anna/Maps/"), "/home/anna/Maps/");
    EXPECT_EQ(Paths::shortenedForMessage(QString(120, 'x')), QString(120, 'x'));
    const QString shortened = Paths::shortenedForMessage(longPath);
    // With the default limit of 120 the result is 59 units from the start, the ellipsis at index
    // 59, then 60 from the end; with limit 21 it is 10, the ellipsis, then 10.
    EXPECT_EQ(shortened.size(), 120);
    EXPECT_EQ(shortened.indexOf(QChar(0x2026)), 59);
    EXPECT_TRUE(longPath.startsWith(shortened.left(59)));
    EXPECT_TRUE(longPath.endsWith(shortened.mid(60)));
    EXPECT_TRUE(shortened.endsWith("/Wanderkarten/"));
    EXPECT_EQ(Paths::shortenedForMessage(longPath, 21), head.left(10) + QChar(0x2026) + tail.right(10));
    // Characters outside the basic plane take two units; a cut moves off the middle of one.
    const QString mountains = QString::fromUtf8("\xF0\x9F\x8F\x94");
    for (const qsizetype maxLength : {20, 21, 22, 23}) {
        SCOPED_TRACE(maxLength);
        // A slash then 200 units of surrogate pairs. A cut may lose one unit on each side to avoid
        // splitting a pair, hence the lower bound of maxLength - 2.
        const QString cut = Paths::shortenedForMessage("/" + mountains.repeated(100), maxLength);
        EXPECT_LE(cut.size(), maxLength);
        EXPECT_GE(cut.size(), maxLength - 2);
        EXPECT_TRUE(cut.isValidUtf16());
    }
}

TEST(Paths, StrictlyInside) {
    EXPECT_TRUE(Paths::isStrictlyInside("/d/a", "/d"));
    EXPECT_TRUE(Paths::isStrictlyInside("/d/a/", "/d/"));
    EXPECT_TRUE(Paths::isStrictlyInside("/x", "/"));
    // Trailing slashes are ignored and a path is not inside itself. A match must end at a
    // separator, a .. part is never inside, and an empty parent contains nothing.
    EXPECT_FALSE(Paths::isStrictlyInside("/d", "/d/"));
    EXPECT_FALSE(Paths::isStrictlyInside("/", "/"));
    EXPECT_FALSE(Paths::isStrictlyInside("/dx/a", "/d"));
    EXPECT_FALSE(Paths::isStrictlyInside("/d/../e", "/d"));
    EXPECT_FALSE(Paths::isStrictlyInside("/d/a", ""));
}

TEST(Paths, JoinRelativeConvertsBackslashPaths) {
    const struct {
        QString Root, Relative, Expected;
    } cases[] = {
        {"/dev/usb", R"(MirtIdentifiers\Version.DLL)", "/dev/usb/MirtIdentifiers/Version.DLL"},
        {"/dev/usb/", R"(Maps\Europe\)", "/dev/usb/Maps/Europe/"},
        {"/dev/usb", "Maps/Europe.map", "/dev/usb/Maps/Europe.map"},
        {"/dev/usb", R"(.\a\\b)", "/dev/usb/a/b"},
        {"/dev/usb", "", "/dev/usb/"},
        {"/", "a", "/a"},
        {"/dev/usb", "...", "/dev/usb/..."},
    };
    // Backslashes become slashes and . parts and doubled separators drop out. An empty part yields
    // the root as a folder, and ... is an ordinary name.
    for (const auto& c : cases) {
        const auto joined = Paths::joinRelative(c.Root, c.Relative);
        ASSERT_TRUE(joined.has_value()) << c.Relative.toStdString();
        EXPECT_EQ(*joined, c.Expected) << c.Relative.toStdString();
    }
}

TEST(Paths, JoinRelativeRefusesEscapes) {
    // Any .. is refused even when it would stay inside. So are absolute and server paths, drive
    // letters, a colon anywhere and a NUL character.
    const QString refused[] = {
        "..",   R"(..\x)",     R"(a\..\..\b)",  R"(a\..\b)", "a/../b",   R"(\abs)",
        "/abs", R"(\\srv\sh)", R"(C:\Windows)", "C:x",       R"(a\b:c)", QString("a") + QChar(0) + "b",
    };
    for (const QString& relative : refused)
        EXPECT_FALSE(Paths::joinRelative("/root", relative).has_value()) << relative.toStdString();
    EXPECT_FALSE(Paths::joinRelative("", "a").has_value());
    // The root must be absolute and not empty.
    EXPECT_FALSE(Paths::joinRelative("relative/root", "a").has_value());
}

TEST(Paths, CaseInsensitiveLookup) {
    TempFolder root;
    root.write("MirtIdentifiers/Version.DLL", "v");
    root.write("Exact/a.txt", "lower");
    root.write("Exact/A.TXT", "upper");

    // Each part matches an existing entry whatever its case; a trailing backslash finds the
    // folder, returned with a slash.
    EXPECT_EQ(Paths::findCaseInsensitive(root.path(), R"(mirtidentifiers\version.dll)"),
              root.file("MirtIdentifiers/Version.DLL"));
    EXPECT_EQ(Paths::findCaseInsensitive(root.path(), R"(MIRTIDENTIFIERS\)"), root.file("MirtIdentifiers/"));
    // The exact spelling wins when both exist.
    EXPECT_EQ(Paths::findCaseInsensitive(root.path(), R"(exact\A.TXT)"), root.file("Exact/A.TXT"));
    EXPECT_EQ(Paths::findCaseInsensitive(root.path(), R"(exact\a.txt)"), root.file("Exact/a.txt"));
    EXPECT_FALSE(Paths::findCaseInsensitive(root.path(), R"(mirtidentifiers\Cleanup.dll)").has_value());
    // A .. part fails the lookup even though the file exists.
    EXPECT_FALSE(Paths::findCaseInsensitive(root.path(), R"(mirtidentifiers\..\Exact\a.txt)").has_value());

    // A file still to be written lands in the existing folder, under the name as written.
    EXPECT_EQ(Paths::resolveCaseInsensitive(root.path(), R"(MIRTIDENTIFIERS\Cleanup.DLL)"),
              root.file("MirtIdentifiers/Cleanup.DLL"));
    // Parts with no existing match are kept as written.
    EXPECT_EQ(Paths::resolveCaseInsensitive(root.path(), R"(new\Sub\x.txt)"), root.file("new/Sub/x.txt"));
}

// *.* also matches names without a dot, and letters compare case-insensitively beyond ASCII. ?
// takes exactly one character, track.* accepts a name without extension and *. refuses one with a
// dot. A star must try later matches (abcabcabd against *abd), and an empty mask matches nothing.
TEST(WindowsMask, Table) {
    const struct {
        const char* Name;
        const char* Mask;
        bool Matches;
    } cases[] = {
        {"track.gpx", "*.*", true},
        {"README", "*.*", true},
        {".hidden", "*.*", true},
        {"track.gpx", "*", true},
        {"README", "*", true},
        {"Track.GPX", "*.gpx", true},
        {"track.gpx.bak", "*.gpx", false},
        {"track.gp", "*.gpx", false},
        {"Cat5.xml", "cat?.xml", true},
        {"Cat.xml", "cat?.xml", false},
        {"Cat55.xml", "cat?.xml", false},
        {"a.b.c", "*.c", true},
        {"track", "track.*", true},
        {"track.gpx", "track.*", true},
        {"tracks", "track.*", false},
        {"README", "*.", true},
        {"read.me", "*.", false},
        {"ÄRGER.txt", "ärger.*", true},
        {"abcabcabd", "*abd", true},
        {"abc", "a*b*c*", true},
        {"abc", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesWindowsMask(QString::fromUtf8(c.Name), QString::fromUtf8(c.Mask)), c.Matches)
            << c.Name << " ~ " << c.Mask;
}
