#pragma once
// A device for the GPX manager on plain folders: a flash and a card, each its own volume, with the
// navigation software's files naming the GPX folders "Navigator/Tracks" and "GPX" on the flash and
// "GPX" on the card.
#include "device/hardware/UEventTypes.h"
#include "platform/UVolumeRoot.h"
#include "platform/UVolumes.h"
#include "support/TestEnvironment.h"
#include "tools/gpx/UFolderGpxDevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <set>

using TFakeGpxDevice = TFolderGpxDevice;

// The device events as the frame hears them: Fire tells every observer, as the state subject does.
class TFakeSubject : public IMessageSubject {
public:
    void AttachObserver(IObserver* Observer) override { Observers.insert(Observer); }
    void DetachObserver(IObserver* Observer) override { Observers.erase(Observer); }
    TEventTypes GetLatestEvent(QChar& Drive) const override {
        Drive = u' ';
        return Event;
    }
    void Fire(TEventTypes Value) {
        Event = Value;
        for (IObserver* observer : std::set<IObserver*>(Observers))
            observer->UpdateObserver();
    }
    std::set<IObserver*> Observers;
    TEventTypes Event = etUnknown;
};

// Makes each of Roots a volume of its own while the object lives, whatever another test left as
// the volume roots; the provider before it comes back when it goes.
class TOwnVolumeRoots {
public:
    explicit TOwnVolumeRoots(const QStringList& Roots) {
        // The volume table puts its own provider in place at its first use; that happens first, so
        // this one stays.
        Volumes::installVolumeRootProvider();
        FPrevious = VolumeRoot::setProvider([Roots](const QString& path) -> std::optional<QString> {
            for (const QString& root : Roots)
                if (path == root || path.startsWith(root + "/"))
                    return root;
            return std::nullopt;
        });
    }
    ~TOwnVolumeRoots() { VolumeRoot::setProvider(FPrevious); }
    TOwnVolumeRoots(const TOwnVolumeRoots&) = delete;
    TOwnVolumeRoots& operator=(const TOwnVolumeRoots&) = delete;

private:
    VolumeRoot::TVolumeRootProvider FPrevious;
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
        FRoots = std::make_unique<TOwnVolumeRoots>(QStringList{Root.file("flash"), Root.file("card")});
    }
    void TearDown() override { FRoots.reset(); }

    QString track(const QString& name) const { return Root.file("flash/Navigator/Tracks/" + name); }
    QString flashImport(const QString& name) const { return Root.file("flash/GPX/" + name); }
    QString cardImport(const QString& name) const { return Root.file("card/GPX/" + name); }

    TempFolder Root;
    TFakeGpxDevice Device;

private:
    std::unique_ptr<TOwnVolumeRoots> FRoots;
};
