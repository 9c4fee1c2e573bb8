/*
 * Tests that saving a GPX file's name and description changes only those elements, keeps every
 * other byte, the file's encoding and its mode, and leaves the file as it was when writing,
 * flushing or renaming fails. Each test writes a document into a temporary folder, loads it into
 * TGpxFile, changes the metadata or one track, calls UpdateGpxFile and compares the bytes on disk.
 * The write and fault hooks are global state. Tests install them through
 * GpxWriter::SetWriteFunction and SafeFile::SetFaultInjection, and TearDown clears both so no hook
 * carries over into the next test.
 */
#include "QtPrinters.h"
#include "gpx/model/UGpxFile.h"
#include "gpx/model/UGpxWriter.h"
#include "platform/UAtomicReplace.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
class GpxWriterTest : public ::testing::Test {
protected:
    // TearDown also runs when an ASSERT ends a test body early, so the explicit resets inside the
    // tests are not the only guard.
    void TearDown() override {
        // An empty function switches the hook off, and later saves in the same test succeed with
        // it cleared.
        GpxWriter::SetWriteFunction({});
        SafeFile::SetFaultInjection({});
    }

    // Writes the file, changes its metadata (Path -1) or the Path-th track, answers the new bytes.
    QByteArray Update(const QByteArray& original, const QString& name, const QString& description, int path = -1,
                      bool* ok = nullptr) {
        const QString file = FDir.write("u.gpx", original);
        TGpxFile gpx;
        // EXPECT rather than ASSERT because the helper returns a value; a failed load is reported
        // and the update is still attempted.
        EXPECT_TRUE(gpx.LoadFromGpxFile(file));
        bool result = false;
        if (path < 0) {
            gpx.SetName(name);
            gpx.SetDescription(description);
            result = gpx.UpdateGpxFile();
        } else {
            // A non-negative path picks a track by its index in Tracks(), so the caller must pass
            // an index the file has.
            TGeoPath& target = *gpx.Tracks().at(static_cast<size_t>(path));
            target.SetName(name);
            target.SetDescription(description);
            result = target.UpdateGpxFile();
        }
        // Given ok, the caller judges the result itself, which lets failure tests expect false
        // without the helper's own EXPECT_TRUE failing.
        if (ok)
            *ok = result;
        else
            EXPECT_TRUE(result);
        // The result is read back from disk, so a failed save must show exactly the original
        // bytes.
        return FDir.read("u.gpx");
    }

    // Nothing but the file itself (when it is there) is left in the folder.
    void ExpectNoSibling(const QStringList& files = {"u.gpx"}) {
        // Hidden and System make dot-files and special entries visible, so a leftover temporary
        // file is caught; the expected list is compared in name order.
        EXPECT_EQ(QDir(FDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  files);
    }

    // gtest builds a new fixture for each test, so every test gets its own folder.
    TempFolder FDir;
};

TEST_F(GpxWriterTest, PlacesNewElementsAsTheDocumentWriterDid) {
    // Each case holds a description, the target (-1 for metadata, otherwise a track index), the
    // input and the expected bytes; new text always goes into CDATA, and new elements placed
    // beside existing ones are separated by "\r\n\t", while a freshly created metadata gets none.
    const std::tuple<const char*, int, QByteArray, QByteArray> cases[] = {
        {"no metadata: a new one before the root's first element, no white space added", -1,
         "<gpx version=\"1.1\">\n  <wpt lat=\"1\" lon=\"2\"/>\n</gpx>",
         "<gpx version=\"1.1\">\n  <metadata><name><![CDATA[N]]></name><desc><![CDATA[D]]></desc></metadata>"
         "<wpt lat=\"1\" lon=\"2\"/>\n</gpx>"},
        {"a comment is the first child that is not text", -1, "<gpx><!-- c --><trk/></gpx>",
         "<gpx><metadata><name><![CDATA[N]]></name><desc><![CDATA[D]]></desc></metadata><!-- c --><trk/></gpx>"},
        {"an empty root", -1, "<gpx version=\"1.1\" />",
         "<gpx version=\"1.1\" ><metadata><name><![CDATA[N]]></name><desc><![CDATA[D]]></desc></metadata></gpx>"},
        {"desc between name and author", -1,
         "<gpx><metadata>\n <name>old</name>\n <author>a</author>\n "
         "<time>2020-01-01T00:00:00Z</time>\n</metadata></gpx>",
         "<gpx><metadata>\n <name><![CDATA[N]]></name>\n <desc><![CDATA[D]]></desc>\r\n\t<author>a</author>\n"
         " <time>2020-01-01T00:00:00Z</time>\n</metadata></gpx>"},
        {"a new name directly followed by an element", -1, "<gpx><metadata><time>t</time></metadata></gpx>",
         "<gpx><metadata><name><![CDATA[N]]></name>\r\n\t<desc><![CDATA[D]]></desc>\r\n\t<time>t</time></metadata></"
         "gpx>"},
        {"both replaced where they stand", -1,
         "<gpx><metadata><desc>old d</desc><x/><name>old n</name></metadata></gpx>",
         "<gpx><metadata><desc><![CDATA[D]]></desc><x/><name><![CDATA[N]]></name></metadata></gpx>"},
        {"empty metadata", -1, "<gpx><metadata/></gpx>",
         "<gpx><metadata><name><![CDATA[N]]></name><desc><![CDATA[D]]></desc></metadata></gpx>"},
        {"a track's desc after its cmt", 0, "<gpx><trk><name>t</name><cmt>c</cmt><trkseg/></trk></gpx>",
         "<gpx><trk><name><![CDATA[N]]></name><cmt>c</cmt><desc><![CDATA[D]]></desc>\r\n\t<trkseg/></trk></gpx>"},
        {"a cmt last: desc appended", 0, "<gpx><trk><cmt>c</cmt></trk></gpx>",
         "<gpx><trk><name><![CDATA[N]]></name>\r\n\t<cmt>c</cmt><desc><![CDATA[D]]></desc></trk></gpx>"},
        {"a track with nothing but points", 1, "<gpx><trk/><trk>\n<trkseg/>\n</trk></gpx>",
         "<gpx><trk/><trk>\n<name><![CDATA[N]]></name>\r\n\t<desc><![CDATA[D]]></desc>\r\n\t<trkseg/>\n</trk></gpx>"},
        {"an empty track", 0, "<gpx><trk/></gpx>",
         "<gpx><trk><name><![CDATA[N]]></name><desc><![CDATA[D]]></desc></trk></gpx>"},
        {"the root's prefix", 0, "<g:gpx xmlns:g=\"u\"><g:trk><x:name xmlns:x=\"v\">old</x:name></g:trk></g:gpx>",
         "<g:gpx xmlns:g=\"u\"><g:trk><g:name><![CDATA[N]]></g:name><g:desc><![CDATA[D]]></g:desc></g:trk></g:gpx>"},
    };
    for (const auto& [what, path, original, expected] : cases) {
        EXPECT_EQ(Update(original, "N", "D", path), expected) << what;
        // Checked after each case, so a temporary file left by one successful save is not hidden
        // by the next one.
        ExpectNoSibling();
    }
}

TEST_F(GpxWriterTest, KeepsEveryOtherByte) {
    const QByteArray head =
        "\xef\xbb\xbf<?xml version='1.0' encoding=\"UTF-8\"?>\r\n<!DOCTYPE gpx [\r\n<!ELEMENT gpx ANY>\r\n]>\r\n"
        "<!-- before -->\r\n<gpx xmlns='http://www.topografix.com/GPX/1/1' creator=\"a &amp; b\">\r\n"
        "\t<metadata><name>File</name></metadata>\r\n"
        "\t<trk>\r\n\t\t<name>&#84;rack &lt;1&gt;</name>\r\n\t\t<desc>";
    const QByteArray oldDesc = "old &#xE9;";
    const QByteArray tail = "</desc>\r\n\t\t<extensions><x:color xmlns:x='c'>red</x:color></extensions>\r\n"
                            "\t\t<trkseg><trkpt lat=\"1\" lon=\"2\"><ele>3</ele></trkpt></trkseg>\r\n\t</trk>\r\n"
                            "\t<?pi keep?>\r\n</gpx>\r\n<!-- after -->\r\n";
    // oldDesc is kept separate so the expected bytes are built from the very same head and tail.
    const QByteArray written = Update(head + oldDesc + tail, "Track <1>", "caf\xc3\xa9", 0);
    QByteArray expected = head + oldDesc + tail;
    // The character reference and the escaped brackets in the old name give way to CDATA holding
    // the raw text.
    expected.replace("<name>&#84;rack &lt;1&gt;</name>", "<name><![CDATA[Track <1>]]></name>");
    expected.replace("<desc>old &#xE9;</desc>", "<desc><![CDATA[caf\xc3\xa9]]></desc>");
    EXPECT_EQ(written, expected);
    TGpxFile again;
    ASSERT_TRUE(again.LoadFromGpxFile(FDir.file("u.gpx")));
    EXPECT_EQ(again.Tracks()[0]->Name(), "Track <1>");
    EXPECT_EQ(again.Tracks()[0]->Description(), QString::fromUtf8("caf\xc3\xa9"));
    // The points after the rewritten elements must still be readable, not just the changed texts.
    EXPECT_TRUE(again.Tracks()[0]->LoadWayPointData(nullptr));
}

// After a write every element may have moved: the paths of the same object find theirs again.
TEST_F(GpxWriterTest, PathsReadTheirPointsAfterAWrite) {
    const QString file = FDir.write(
        "u.gpx", "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"1\"/></trkseg></trk>"
                 "<trk><trkseg><trkpt lat=\"2\" lon=\"2\"/><trkpt lat=\"3\" lon=\"3\"/></trkseg></trk></gpx>");
    TGpxFile gpx;
    ASSERT_TRUE(gpx.LoadFromGpxFile(file));
    // A 500-character name moves every later byte of the file by hundreds of positions before the
    // second track is read.
    gpx.Tracks()[0]->SetName(QString(500, u'n'));
    ASSERT_TRUE(gpx.Tracks()[0]->UpdateGpxFile());
    TTrack& second = *gpx.Tracks()[1];
    ASSERT_TRUE(second.LoadWayPointData(nullptr));
    ASSERT_EQ(second.Points().size(), 2u);
    // The second point of the second track has latitude 3 in the file written above.
    EXPECT_EQ(second.Points()[1].Latitude(), 3);
}

TEST_F(GpxWriterTest, TextsThatWouldBreakTheFile) {
    // "]]>" would end a CDATA section early, U+0001 and a lone U+D800 are not allowed in XML,
    // U+FFFE is a noncharacter, and tab is allowed.
    const QString hostile = QStringLiteral("a]]>b") + QChar(0x1) + "c" + QChar(0xD800) + "d\te" + QChar(0xFFFE);
    const QByteArray written = Update("<gpx><metadata><name>x</name><desc>y</desc></metadata></gpx>", hostile, "ok");
    // The "]]>" is split across two CDATA sections, the three forbidden characters are dropped and
    // the tab stays.
    EXPECT_EQ(written, "<gpx><metadata><name><![CDATA[a]]]]><![CDATA[>bcd\te]]></name><desc><![CDATA[ok]]></desc>"
                       "</metadata></gpx>");
    TGpxFile again;
    ASSERT_TRUE(again.LoadFromGpxFile(FDir.file("u.gpx")));
    EXPECT_EQ(again.Name(), "a]]"); // a name's text is its first section
    EXPECT_EQ(again.Description(), "ok");
}

TEST_F(GpxWriterTest, WritesTheFilesOwnEncoding) {
    const QString text =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><gpx><trk><name>x</name></trk></gpx>");
    // WriteBom makes the input start with a big-endian byte order mark.
    QStringEncoder encoder(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
    const QByteArray utf16 = encoder.encode(text);
    const QByteArray written = Update(utf16, QString::fromUtf8("\xe5\xb1\xb1 \xf0\x9f\x8c\x84"), "d", 0);
    QStringEncoder expected(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
    // The expected bytes use the same encoder with a BOM, so the whole output must stay UTF-16BE
    // with its mark.
    EXPECT_EQ(written, QByteArray(expected.encode(QString(text).replace(
                           "<name>x</name>", QString::fromUtf8("<name><![CDATA[\xe5\xb1\xb1 \xf0\x9f\x8c\x84]]></name>"
                                                               "<desc><![CDATA[d]]></desc>")))));

    const QByteArray latin1 =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><gpx><metadata><name>\xe9</name></metadata></gpx>";
    // The two UTF-8 bytes of the new name become one ISO-8859-1 byte, and an empty description
    // still gets an empty CDATA desc.
    EXPECT_EQ(Update(latin1, QString::fromUtf8("\xc3\xbc"), ""),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><gpx><metadata><name><![CDATA[\xfc]]></name>"
              "<desc><![CDATA[]]></desc></metadata></gpx>");
    // A character the encoding cannot hold: nothing is written.
    bool ok = true;
    EXPECT_EQ(Update(latin1, QString::fromUtf8("\xe2\x82\xac"), "", -1, &ok), latin1);
    EXPECT_FALSE(ok);
    const QByteArray cp1252 = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><gpx><metadata/></gpx>";
    // windows-1252 can hold the character ISO-8859-1 refused, so this save succeeds and writes it
    // as one byte.
    EXPECT_EQ(Update(cp1252, QString::fromUtf8("\xe2\x82\xac"), ""),
              "<?xml version=\"1.0\" encoding=\"windows-1252\"?><gpx><metadata><name><![CDATA[\x80]]></name>"
              "<desc><![CDATA[]]></desc></metadata></gpx>");
    ExpectNoSibling();
}

TEST_F(GpxWriterTest, FailuresLeaveTheFileAsItWas) {
    const QByteArray original = "<gpx><metadata><name>keep</name></metadata><trk><name>t</name></trk></gpx>";
    // 0 models a medium that stops accepting bytes without reporting an error.
    for (const int failure : {EIO, ENOSPC, 0}) {
        int calls = 0;
        // The hook takes the place of write(2): descriptor, buffer and size. Answering half the
        // size on the first call forces the writer to handle a short write before the failure.
        GpxWriter::SetWriteFunction([&](int, const char*, size_t size) -> ssize_t {
            // Part of the file is written, then the medium fails (or takes nothing more).
            if (++calls == 1)
                return static_cast<ssize_t>(size / 2);
            // errno is set before returning so the writer sees the cause as write(2) would report
            // it.
            errno = failure;
            return failure ? -1 : 0;
        });
        bool ok = true;
        EXPECT_EQ(Update(original, "new", "d", -1, &ok), original) << failure;
        EXPECT_FALSE(ok);
        // After a failed write the temporary file must be gone, not only the original kept.
        ExpectNoSibling();
    }
    // Cleared before the next loop, so that writes succeed and only the flush or the rename fails.
    GpxWriter::SetWriteFunction({});
    // The medium goes while the new file is flushed or renamed.
    for (const SafeFile::TFaultPoint point : {SafeFile::TFaultPoint::fpFlushFile, SafeFile::TFaultPoint::fpRename}) {
        // The hook answers an errno value at the chosen point and 0 everywhere else.
        SafeFile::SetFaultInjection([&](SafeFile::TFaultPoint at) { return at == point ? EIO : 0; });
        bool ok = true;
        EXPECT_EQ(Update(original, "new", "d", -1, &ok), original);
        EXPECT_FALSE(ok);
        ExpectNoSibling();
    }
    SafeFile::SetFaultInjection({});

    // The element is no longer there: the file has fewer tracks now.
    const QString file = FDir.write("u.gpx", original);
    TGpxFile gpx;
    ASSERT_TRUE(gpx.LoadFromGpxFile(file));
    // The file changes behind the loaded object: track 0 no longer exists in it, so the update
    // must fail and leave the new content alone.
    FDir.write("u.gpx", "<gpx/>");
    EXPECT_FALSE(gpx.Tracks()[0]->UpdateGpxFile());
    EXPECT_EQ(FDir.read("u.gpx"), "<gpx/>");
    // Broken meanwhile, or gone.
    FDir.write("u.gpx", "<gpx><metadata>");
    EXPECT_FALSE(gpx.UpdateGpxFile());
    EXPECT_EQ(FDir.read("u.gpx"), "<gpx><metadata>");
    // With the file removed, the update fails and creates nothing, leaving the folder empty.
    QFile::remove(file);
    EXPECT_FALSE(gpx.UpdateGpxFile());
    ExpectNoSibling({});
    // An object that never loaded a file has nothing to update.
    TGpxFile never;
    EXPECT_FALSE(never.UpdateGpxFile());
}

TEST_F(GpxWriterTest, NeverWritesThroughALink) {
    const QByteArray original = "<gpx><metadata><name>target</name></metadata></gpx>";
    const QString target = FDir.write("target.gpx", original);
    const QString file = FDir.write("u.gpx", original);
    TGpxFile gpx;
    ASSERT_TRUE(gpx.LoadFromGpxFile(file));
    ASSERT_TRUE(QFile::remove(file));
    // u.gpx becomes a symbolic link to target.gpx: the save must fail, keep the link and leave the
    // target's bytes unchanged.
    ASSERT_TRUE(QFile::link(target, file));
    gpx.SetName("changed");
    EXPECT_FALSE(gpx.UpdateGpxFile());
    EXPECT_TRUE(QFileInfo(file).isSymLink());
    EXPECT_EQ(FDir.read("target.gpx"), original);
}

// Only the file's own permission forbids the save here: its folder may be written by anyone.
TEST_F(GpxWriterTest, AFileTheUserMayNotWriteStaysAsItWas) {
    const QByteArray original = "<gpx><metadata><name>keep</name></metadata></gpx>";
    const QString file = FDir.write("u.gpx", original);
    TGpxFile gpx;
    ASSERT_TRUE(gpx.LoadFromGpxFile(file));
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // The folder is open to everyone, so a rename inside it would succeed; only the file's
    // read-only mode can refuse the save.
    ASSERT_EQ(::chmod(QFile::encodeName(FDir.path()).constData(), 0777), 0);
    gpx.SetName("new");
    bool saved = true;
    // Root passes permission checks, so the save runs with the effective user switched to uid
    // 65534 and is switched back right after.
    if (::geteuid() == 0) {
        // Root may write any file: the save runs as a user that does not own it.
        if (::seteuid(65534) != 0)
            GTEST_SKIP() << "running as root without the right to act as another user";
        saved = gpx.UpdateGpxFile();
        // ASSERT, so a test that cannot return to root stops instead of going on as another user.
        ASSERT_EQ(::seteuid(0), 0);
    } else {
        saved = gpx.UpdateGpxFile();
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(FDir.read("u.gpx"), original);
    ExpectNoSibling();
}

// The owner write bit decides, whoever saves: a program running as root leaves such a file alone too.
TEST_F(GpxWriterTest, AFileWithoutItsOwnerWriteBitStaysAsItWas) {
    const QByteArray original = "<gpx><metadata><name>keep</name></metadata></gpx>";
    const QString file = FDir.write("u.gpx", original);
    TGpxFile gpx;
    ASSERT_TRUE(gpx.LoadFromGpxFile(file));
    // Group and others may write but the owner may not; the save must still fail and leave the
    // bytes as they were.
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther));
    gpx.SetName("new");
    EXPECT_FALSE(gpx.UpdateGpxFile());
    EXPECT_EQ(FDir.read("u.gpx"), original);
    ExpectNoSibling();
}

TEST_F(GpxWriterTest, KeepsTheFilesMode) {
    const QString file = FDir.write("u.gpx", "<gpx/>");
    // Mode rw for the owner and r for the group, with nothing for others.
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    const QFileDevice::Permissions before = QFile::permissions(file);
    TGpxFile gpx;
    ASSERT_TRUE(gpx.LoadFromGpxFile(file));
    gpx.SetName("n");
    ASSERT_TRUE(gpx.UpdateGpxFile());
    EXPECT_EQ(FDir.read("u.gpx"),
              "<gpx><metadata><name><![CDATA[n]]></name><desc><![CDATA[]]></desc></metadata></gpx>");
    // The replacement must carry the old mode rather than the one a newly created file would get.
    EXPECT_EQ(QFile::permissions(file), before);
    // Guards against the new file becoming readable by others.
    EXPECT_FALSE(QFile::permissions(file).testFlag(QFileDevice::ReadOther));
    ExpectNoSibling();
}
} // namespace
