#pragma once
// Cards and the device coming and going on the simulated drives, reported through the state subject
// as the volume monitor reports them, and jobs ending: for tests that let such an event happen in
// the middle of something (a dialog, a wizard page, a running copy).
#include "SimDrives.h"
#include "device/hardware/UMessageHandling.h"
#include "platform/UPaths.h"

#include <QDir>
#include <gtest/gtest.h>
#include <string>
#include <variant>
#include <vector>

enum class TVolumeEvent { CardComes, CardGoes, DeviceGoes, DeviceReturns };

inline const char* VolumeEventName(TVolumeEvent Event) {
    switch (Event) {
    case TVolumeEvent::CardComes:
        return "CardComes";
    case TVolumeEvent::CardGoes:
        return "CardGoes";
    case TVolumeEvent::DeviceGoes:
        return "DeviceGoes";
    case TVolumeEvent::DeviceReturns:
        return "DeviceReturns";
    }
    return "";
}

// Besides those, a job of the job list may end meanwhile: its end renews the drive list, which
// frees every drive object; what else it does is the test's to say, at the level it tests.
struct TJobEnds {
    bool operator==(const TJobEnds&) const = default;
};
using TMidwayEvent = std::variant<TVolumeEvent, TJobEnds>;

inline std::string MidwayEventName(const TMidwayEvent& Event) {
    const auto* volume = std::get_if<TVolumeEvent>(&Event);
    return volume ? VolumeEventName(*volume) : "AJobEnds";
}

// Every one of them.
inline std::vector<TMidwayEvent> AllMidwayEvents() {
    return {TVolumeEvent::CardComes, TVolumeEvent::CardGoes, TVolumeEvent::DeviceGoes, TVolumeEvent::DeviceReturns,
            TJobEnds()};
}

// The events happen to the volumes "card" and "flash" (the device); a card that comes is "card2"
// (G), prepared for the device when Prepared is set. The device's volume waits in Away while it is
// gone, so it comes back as it was.
struct TVolumeEvents {
    const TSimDrives& Drives;
    TStateSubject& Subject;
    QString Away;
    bool Prepared = false;

    void Happen(TVolumeEvent Event) const {
        const QString flash = Paths::excludeTrailingDelimiter(Drives.root("flash"));
        const QString away = Away + "/flash";
        switch (Event) {
        case TVolumeEvent::CardComes:
            Drives.plug("card2", "Letter=G\nCapacity=64M\nFree=40M\nUsb=reader2\n",
                        Prepared ? QStringList{"MirtIdentifiers/Version.DLL"} : QStringList{});
            break;
        case TVolumeEvent::CardGoes:
            Drives.unplug("card");
            break;
        case TVolumeEvent::DeviceGoes:
            ASSERT_TRUE(QDir().rename(flash, away));
            break;
        case TVolumeEvent::DeviceReturns:
            ASSERT_TRUE(QDir().rename(flash, away));
            Subject.MessageReceiver().CheckNow();
            ASSERT_FALSE(Subject.PNDConnected());
            ASSERT_TRUE(QDir().rename(away, flash)) << "something was made where the device was";
            break;
        }
        Subject.MessageReceiver().CheckNow();
    }
};
