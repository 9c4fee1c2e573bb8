/*
 * Tests that UrlOpener opens only web addresses and finds the default browser from XDG settings.
 * Every scheme a refused address could carry is routed through QDesktopServices to a recorder, so
 * each test sees which URL, if any, reached the desktop.
 */
#include "platform/UUrlOpener.h"
#include "support/TestEnvironment.h"

#include <QDesktopServices>
#include <QDir>
#include <QObject>
#include <gtest/gtest.h>

namespace {
// Q_OBJECT and a slot let QDesktopServices call open by name; the moc include at the end builds
// the meta-object.
class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
public slots:
    void open(const QUrl& url) { Opened << url; }
};

// Catches every scheme a wrong turn could hand to the desktop, so no test ever starts a program.
class UrlOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* scheme : {"http", "https", "file", "ftp", "javascript", "mailto"})
            QDesktopServices::setUrlHandler(scheme, &FRecorder, "open");
    }
    // Handlers are process-wide, so they are removed before the recorder they point to is
    // destroyed.
    void TearDown() override {
        for (const char* scheme : {"http", "https", "file", "ftp", "javascript", "mailto"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    TUrlRecorder FRecorder;
};
} // namespace

TEST_F(UrlOpenerTest, OnlyWebAddressesAreOpened) {
    const struct {
        QString Address;
        QString Expected; // empty: refused
    } cases[] = {
        {"www.example.org/shop", "http://www.example.org/shop"},
        {"  WWW.example.org ", "http://www.example.org"},
        {"https://example.org/a?b=c", "https://example.org/a?b=c"},
        {"HTTP://example.org", "http://example.org"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"ftp://example.org/x", ""},
        {"mailto:a@example.org", ""},
        {"http://", ""},
        {"example.org", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        FRecorder.Opened.clear();
        const bool opened = UrlOpener::openWebAddress(c.Address);
        EXPECT_EQ(opened, !c.Expected.isEmpty()) << c.Address.toStdString();
        if (c.Expected.isEmpty()) {
            EXPECT_TRUE(FRecorder.Opened.isEmpty()) << c.Address.toStdString();
        } else {
            ASSERT_EQ(FRecorder.Opened.size(), 1) << c.Address.toStdString();
            EXPECT_EQ(FRecorder.Opened.front().toString().toStdString(), c.Expected.toStdString());
        }
    }
}

TEST(DefaultBrowser, FoundThroughMimeAppsDefaults) {
    TempFolder xdg;
    const ScopedEnv config("XDG_CONFIG_HOME", xdg.file("config"));
    const ScopedEnv configDirs("XDG_CONFIG_DIRS", xdg.file("etc"));
    const ScopedEnv data("XDG_DATA_HOME", xdg.file("data"));
    const ScopedEnv dataDirs("XDG_DATA_DIRS", xdg.file("share"));
    // With all four XDG variables pointing into an empty folder, no default browser is found.
    EXPECT_FALSE(UrlOpener::defaultBrowserEntry().has_value());

    xdg.write("data/applications/web.desktop", "[Desktop Entry]\nExec=web %u\n");
    xdg.write("share/applications/evil.desktop", "[Desktop Entry]\n");
    xdg.write("config/mimeapps.list", "[Added Associations]\nx-scheme-handler/http=evil.desktop\n"
                                      "[Default Applications]\ntext/html=evil.desktop\n"
                                      "x-scheme-handler/http=../../share/applications/evil.desktop;missing.desktop;"
                                      "web.desktop;\n");
    // The winner is the first usable entry of x-scheme-handler/http under Default Applications:
    // the relative path and the missing file are passed over, and neither Added Associations nor
    // text/html wins.
    EXPECT_EQ(UrlOpener::defaultBrowserEntry(), xdg.file("data/applications/web.desktop"));
}

#include "UrlOpenerTest.moc"
