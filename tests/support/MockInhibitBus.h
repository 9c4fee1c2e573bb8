#pragma once
#include "platform/UKeepAwake.h"

#include <gmock/gmock.h>

// Stands in for the D-Bus keep-awake calls, so tests see every request and release.
class TMockInhibitBus : public IInhibitBus {
public:
    MOCK_METHOD(int, inhibitSleep, (const QString&, const QString&), (override));
    MOCK_METHOD(std::optional<quint32>, inhibitScreenSaver, (const QString&, const QString&), (override));
    MOCK_METHOD(void, uninhibitScreenSaver, (quint32), (override));
};
