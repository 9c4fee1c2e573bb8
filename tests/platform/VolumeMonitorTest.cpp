/*
 * Tests the volume-list diff and the monitor built on it. diffVolumes compares two scans and sorts
 * the differences into volumes, media and USB devices arriving or leaving; the table gives one
 * scenario per row. The monitor test creates drive folders under TREKORA_DRIVES, collects each
 * volumesChanged report, and checks what is reported as folders appear, have their ini file
 * changed and vanish.
 */
#include "platform/UVolumeMonitor.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// DiskId defaults to the volume's own id; without a medium there is no root and the total is -1.
// Every volume has serial 7, so only an explicit change makes serials differ.
TVolume vol(const QString& id, bool medium = true, const QString& usb = {}, const QString& disk = {}) {
    TVolume v;
    v.DeviceId = id;
    v.DiskId = disk.isEmpty() ? id : disk;
    v.UsbDevice = usb;
    v.HasMedium = medium;
    v.Root = medium ? "/m/" + id + "/" : QString();
    v.TotalBytes = medium ? 1000 : -1;
    v.Serial = 7;
    return v;
}

QStringList ids(const TVolumeList& l) {
    QStringList out;
    for (const TVolume& v : l)
        out << v.DeviceId;
    return out;
}

TEST(DiffVolumes, Table) {
    TVolume swapped = vol("card");
    swapped.Serial = 8;
    struct Case {
        const char* what;
        TVolumeList before, after;
        QStringList arrived, removed, mediumArrived, mediumRemoved, usbArrived, usbRemoved;
    };
    // The rows show the rules: order does not matter; an id changing from sdc to sdc1 on the same
    // DiskId counts as a medium arriving, not as a volume; a changed serial under one id counts as
    // one medium removed and another arrived; a second volume on a USB device already present
    // reports no new USB device.
    const QList<Case> cases = {
        {"nothing changed", {vol("a"), vol("b")}, {vol("b"), vol("a")}, {}, {}, {}, {}, {}, {}},
        {"stick plugged", {vol("a")}, {vol("a"), vol("s", true, "u1")}, {"s"}, {}, {}, {}, {"u1"}, {}},
        {"stick unplugged", {vol("a"), vol("s", true, "u1")}, {vol("a")}, {}, {"s"}, {}, {}, {}, {"u1"}},
        {"reader without card", {}, {vol("r", false, "u2")}, {"r"}, {}, {}, {}, {"u2"}, {}},
        {"card into simulated reader", {vol("r", false, "u2")}, {vol("r", true, "u2")}, {}, {}, {"r"}, {}, {}, {}},
        {"card out", {vol("r", true, "u2")}, {vol("r", false, "u2")}, {}, {}, {}, {"r"}, {}, {}},
        {"card into system reader",
         {vol("sdc", false, "u3")},
         {vol("sdc1", true, "u3", "sdc")},
         {},
         {},
         {"sdc1"},
         {},
         {},
         {}},
        {"card out of system reader",
         {vol("sdc1", true, "u3", "sdc")},
         {vol("sdc", false, "u3")},
         {},
         {},
         {},
         {"sdc1"},
         {},
         {}},
        {"card swapped between scans", {vol("card")}, {swapped}, {}, {}, {"card"}, {"card"}, {}, {}},
        {"second volume of one device",
         {vol("flash", true, "dev")},
         {vol("flash", true, "dev"), vol("sd", true, "dev")},
         {"sd"},
         {},
         {},
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
        const TVolumeChanges d = diffVolumes(c.before, c.after);
        EXPECT_EQ(ids(d.Arrived), c.arrived) << c.what;
        EXPECT_EQ(ids(d.Removed), c.removed) << c.what;
        EXPECT_EQ(ids(d.MediumArrived), c.mediumArrived) << c.what;
        EXPECT_EQ(ids(d.MediumRemoved), c.mediumRemoved) << c.what;
        EXPECT_EQ(d.UsbArrived, c.usbArrived) << c.what;
        EXPECT_EQ(d.UsbRemoved, c.usbRemoved) << c.what;
        // Only the unchanged row may yield an empty change set.
        EXPECT_EQ(d.isEmpty(), QString(c.what) == "nothing changed") << c.what;
    }
}

// The monitor wakes on the drives folder itself; its fallback timer is set far out so only the
// folder watch can deliver within the wait.
class VolumeMonitorTest : public ::testing::Test {
protected:
    void watch(TVolumeMonitor& monitor) {
        QObject::connect(&monitor, &TVolumeMonitor::volumesChanged, [this](const TVolumeChanges& c) {
            Reports.append(c);
            Loop.quit();
        });
    }
    // A report already queued is returned at once. Otherwise the loop runs for up to 10 s, and a
    // timeout yields an empty change set, so the assertions that follow fail rather than hang.
    TVolumeChanges waitForChange() {
        if (Reports.isEmpty()) {
            QTimer limit;
            limit.setSingleShot(true);
            QObject::connect(&limit, &QTimer::timeout, &Loop, &QEventLoop::quit);
            limit.start(10000);
            Loop.exec();
        }
        return Reports.isEmpty() ? TVolumeChanges() : Reports.takeFirst();
    }
    QEventLoop Loop;
    QList<TVolumeChanges> Reports;
    TempFolder F;
    ScopedEnv Env{"TREKORA_DRIVES", F.path()};
};

TEST_F(VolumeMonitorTest, ReportsFoldersAppearingAndDisappearing) {
    QDir().mkpath(F.file("flash"));
    TVolumeMonitor monitor(nullptr, 3600 * 1000);
    watch(monitor);
    monitor.start();
    // The flash folder made before start is the single volume seen at start and the one left at
    // the end.
    ASSERT_EQ(monitor.volumes().size(), 1);

    // A card reader is plugged in without a card, built aside and renamed in.
    F.write("reader.ini", "Medium=no\nLetter=K\n");
    // The ini file is written first. The folder is made under a dot name and then renamed, so it
    // appears complete in one step.
    QDir().mkpath(F.file(".reader"));
    ASSERT_TRUE(QDir().rename(F.file(".reader"), F.file("reader")));
    TVolumeChanges c = waitForChange();
    // A folder named reader is reported with device id sim:reader and USB device name reader.
    ASSERT_EQ(ids(c.Arrived), QStringList{"sim:reader"});
    EXPECT_FALSE(c.Arrived[0].HasMedium);
    EXPECT_EQ(c.Arrived[0].Letter, QChar('K'));
    EXPECT_EQ(c.UsbArrived, QStringList{"reader"});

    F.write("reader.ini", "Medium=yes\nLetter=K\n");
    c = waitForChange();
    ASSERT_EQ(ids(c.MediumArrived), QStringList{"sim:reader"});
    EXPECT_EQ(c.MediumArrived[0].Root, F.file("reader/"));
    EXPECT_TRUE(c.Arrived.isEmpty());

    ASSERT_TRUE(QDir(F.file("reader")).removeRecursively());
    c = waitForChange();
    EXPECT_EQ(ids(c.Removed), QStringList{"sim:reader"});
    EXPECT_EQ(c.UsbRemoved, QStringList{"reader"});
    EXPECT_EQ(monitor.volumes().size(), 1);
}

} // namespace
