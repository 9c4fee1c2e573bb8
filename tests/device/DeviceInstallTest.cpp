// The drive installer behind a real device object: what the job workers call.
#include "DeviceFixture.h"
#include "SimDrives.h"
#include "device/PackageBuilder.h"
#include "device/install/UUninstall.h"
#include "platform/WinErrors.h"

#include <gtest/gtest.h>

namespace {
// Runs each install test on the fixture's drives with the drives' real installer, collecting
// progress in Sink and building packages in Packages.
class DeviceInstall : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        TRemovableDrives::Instance().DriveServices()->SetOperationsFactory(
            nullptr); // the drives' own installer and file operations
    }
    TempFolder Packages;
    TRecordingProgress Sink;
};
} // namespace

TEST_F(DeviceInstall, InstallAndUninstallThroughTheDevice) {
    const auto device = connectedDevice();
    ASSERT_NE(device, nullptr);
    const QString flash = device->GetInternalFlashPath();
    ASSERT_FALSE(flash.isEmpty());
    device->SetSubstDirSoftware(flash);
    device->SetOnDeviceProgress(&Sink);
    // The map entry carries an InternalFlash prefix with backslashes, the voice entry a plain
    // relative path with slashes; both must land under the flash root set as substitution folder
    // above.
    ASSERT_TRUE(writePackage(Packages.file("item.zip"), {{"InternalFlash\\Maps\\x.map", "map"}, {"Voice/v.dat", "v"}}));
    EXPECT_EQ(device->Install(Packages.file("item.zip"), {}, flash, false), 0);
    EXPECT_EQ(Drives.folder().read("flash/Maps/x.map"), "map");
    EXPECT_EQ(Drives.folder().read("flash/Voice/v.dat"), "v");
    EXPECT_EQ(Sink.Seen.back(), 100);
    // Each installed file is listed once, in the package's order, as a full path under the flash
    // root.
    EXPECT_EQ(device->RemovableDrive().GetFileTransferList(),
              QStringList({flash + "Maps/x.map", flash + "Voice/v.dat"}));

    TUninstall rules;
    rules.DeleteFiles().Add(std::make_unique<TFileItem>(stInternalFlash, "Maps", "*.map", false));
    rules.DeleteEmptyDirs().Add(std::make_unique<TDirectoryItem>(stInternalFlash, "Maps"));
    rules.SetInternalFlashPath(flash);
    rules.SetAnyWherePath(flash);
    rules.SetSoftwarePath(flash);
    // Only x.map matches the rule's Maps folder and *.map mask, and its body "map" is 3 bytes, so
    // 3 is freeable.
    EXPECT_EQ(device->GetFreeableSpace(&rules, flash, false), 3);
    EXPECT_EQ(device->Uninstall(&rules, flash), 0);
    // Deleting x.map leaves Maps empty, so the empty-folder rule removes it, while Voice is
    // outside both rules and stays.
    EXPECT_FALSE(QFileInfo::exists(flash + "Maps"));
    EXPECT_TRUE(QFileInfo::exists(flash + "Voice/v.dat"));
    device->SetOnDeviceProgress(nullptr);
}
