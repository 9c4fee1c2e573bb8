#pragma once
// A device for the GPX manager on plain folders: a flash and a card, each its own volume, with the
// navigation software's files naming the GPX folders "Navigator/Tracks" and "GPX" on the flash and
// "GPX" on the card.
#include "device/hardware/UProductConfiguration.h"
#include "gpx/UGpxDeviceAccess.h"
#include "platform/UVolumeRoot.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <gtest/gtest.h>

class TFakeGpxDevice : public IProductDevice, public IGpxDeviceAccess {
public:
    // IProductDevice
    bool IsConnected() const override { return Connected; }
    QString GetInternalFlashPath() const override { return Flash; }
    bool ReadFileToStream(const QString& FileName, QIODevice& Stream) override {
        QFile file(FileName);
        return Connected && file.open(QIODevice::ReadOnly) && Stream.write(file.readAll()) >= 0;
    }
    // IGpxDeviceAccess
    bool HasDevice() const override { return Connected; }
    std::shared_ptr<TProductConfiguration> ProductConfiguration() const override {
        return Connected ? Configuration : nullptr;
    }
    QString InternalFlashPath() const override { return Connected ? Flash : QString(); }
    QString CurrentCardRoot() const override { return Card; }
    int FileTimePDA(const QString& FileName, QDateTime& LastWriteTime) const override {
        ++FileTimeCalls;
        if (!Connected)
            return 15;
        LastWriteTime = QFileInfo(FileName).lastModified().toUTC();
        return 0;
    }

    bool Connected = true;
    QString Flash;
    QString Card;
    std::shared_ptr<TProductConfiguration> Configuration = std::make_shared<TProductConfiguration>(this);
    mutable std::atomic<int> FileTimeCalls{0};
};

class GpxDeviceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Device.Flash = Root.file("flash/");
        Device.Card = Root.file("card/");
        Root.write("flash/Navigator/Device.cfg", "[Tracking]\r\nTrackProfileBicyclePath=Tracks\r\n");
        Root.write("flash/Navigator/Navigator.cfg", "[Paths]\r\nGPXImportPaths={InternalFlash}\\GPX;{SDCard}\\GPX\r\n");
        for (const char* folder : {"flash/Navigator/Tracks", "flash/GPX", "card/GPX"})
            QDir().mkpath(Root.file(folder));
        // Flash and card are volumes of their own, as on the PC.
        const QString flash = Root.file("flash"), card = Root.file("card");
        FPrevious = VolumeRoot::setProvider([flash, card](const QString& path) -> std::optional<QString> {
            for (const QString& root : {flash, card})
                if (path == root || path.startsWith(root + "/"))
                    return root;
            return std::nullopt;
        });
    }
    void TearDown() override { VolumeRoot::setProvider(FPrevious); }

    QString track(const QString& name) const { return Root.file("flash/Navigator/Tracks/" + name); }
    QString flashImport(const QString& name) const { return Root.file("flash/GPX/" + name); }
    QString cardImport(const QString& name) const { return Root.file("card/GPX/" + name); }

    TempFolder Root;
    TFakeGpxDevice Device;

private:
    VolumeRoot::TVolumeRootProvider FPrevious;
};
