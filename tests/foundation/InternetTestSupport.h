#pragma once
#include "foundation/UGuiInterfaces.h"
#include "foundation/UInternetInterface.h"
#include "foundation/UInternetSettings.h"

#include <QBuffer>
#include <functional>
#include <vector>

// The services of the program's HTTP clients: they read the settings object's proxy and time-out
// values for every request. Limits: the bounds each request keeps.
[[nodiscard]] TInternetServices SettingsInternet(const TRequestLimits& Limits = {});

// Puts proxy and time-out values into the settings object for the lifetime of the object.
class ScopedInternetSettings {
public:
    explicit ScopedInternetSettings(const TInternetSettings& settings) : FOld(SettingsInternet().CurrentSettings()) {
        apply(settings);
    }
    ~ScopedInternetSettings() { apply(FOld); }
    ScopedInternetSettings(const ScopedInternetSettings&) = delete;
    ScopedInternetSettings& operator=(const ScopedInternetSettings&) = delete;

private:
    static void apply(const TInternetSettings& s);
    TInternetSettings FOld;
};

// A progress sink that keeps every percentage and cancels when AbortWhen says so.
class RecordingProgress : public IProgress {
public:
    std::vector<int> Percents;
    std::function<bool(size_t call, uint8_t percent)> AbortWhen;

    void SetProgress(uint8_t PercentDone, bool& Aborted) override {
        Percents.push_back(PercentDone);
        if (AbortWhen && AbortWhen(Percents.size(), PercentDone))
            Aborted = true;
    }
    void NextPartition() override {}
};

// A write-only in-memory stream.
class MemoryStream : public QBuffer {
public:
    MemoryStream() { open(QIODevice::WriteOnly); }
    QByteArray bytes() const { return data(); }
};

// A loopback port on which nothing listens, so a connection there is refused.
int refusedPort();

// `size` bytes that differ from block to block, so a shifted or truncated copy shows.
QByteArray patternBytes(int size);
