#pragma once
#include "platform/UVolume.h"

#include <QHash>

// Gives every volume a drive letter C..Z and keeps it while the volume stays. New volumes are
// served in this order: a card slot whose previous volume on the same disk just left gets that
// letter back, then letters a simulated volume asks for, then removable and optical volumes, then
// fixed ones, each taking the lowest free letter. A volume for which no letter is left gets none.
class TDriveLetters {
public:
    void assign(TVolumeList& Volumes);

private:
    struct TGiven {
        QChar Letter;
        QString DiskId;
    };
    QHash<QString, TGiven> FGiven; // by DeviceId
};
