/*
 * Tests how a path is mapped to the root of its volume. mountPointOf answers the directory where
 * the device number changes. rootOf asks a replaceable provider first and falls back to
 * mountPointOf.
 */
#include "platform/UVolumeRoot.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
dev_t deviceOf(const char* path) {
    struct stat st {};
    // A failed stat gives 0.
    return ::stat(path, &st) == 0 ? st.st_dev : 0;
}
} // namespace

TEST(VolumeRoot, MountPointIsWhereTheDeviceChanges) {
    EXPECT_EQ(VolumeRoot::mountPointOf("/"), "/");
    EXPECT_EQ(VolumeRoot::mountPointOf("relative/path"), "");
    if (deviceOf("/proc") == deviceOf("/"))
        GTEST_SKIP() << "/proc is not mounted separately here";
    EXPECT_EQ(VolumeRoot::mountPointOf("/proc/self/fd"), "/proc");
    // A path below /proc that does not exist still resolves to /proc.
    EXPECT_EQ(VolumeRoot::mountPointOf("/proc/no-such-entry/deeper/"), "/proc");
    EXPECT_EQ(VolumeRoot::mountPointOf("/proc"), "/proc");
}

TEST(VolumeRoot, ProviderAnswersFirstAndCanBeReplaced) {
    TempFolder drives;
    const QString drive = drives.file("USB1");
    auto previous = VolumeRoot::setProvider([&](const QString& path) -> std::optional<QString> {
        if (path == drive || path.startsWith(drive + "/"))
            return drive + "/";
        return std::nullopt;
    });
    EXPECT_EQ(VolumeRoot::rootOf(drive + "/Maps/a.map"), drive);
    EXPECT_EQ(VolumeRoot::rootOf(drive + "/x/../y"), drive);
    EXPECT_EQ(VolumeRoot::rootOf("/proc/self"), VolumeRoot::mountPointOf("/proc/self"));

    // setProvider hands back the provider it replaces, so restoring the old one returns this
    // test's own.
    auto mine = VolumeRoot::setProvider(std::move(previous));
    ASSERT_TRUE(static_cast<bool>(mine));
    EXPECT_EQ(VolumeRoot::rootOf(drive + "/Maps/a.map"), VolumeRoot::mountPointOf(drive));
}
