#pragma once
#include "platform/DateTime.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <cstdint>

// Status line and headers of the last answer a client received (after any followed redirects).
struct THTTPResponse {
    int ResponseCode = 0;    // 0: no answer at all
    QByteArray ResponseText; // the status line, e.g. "HTTP/1.1 404 Not Found"
    QList<QPair<QByteArray, QByteArray>> RawHeaders;
    // The announced body length; -1 when the answer carried none.
    int64_t ContentLength = -1;
    // Local time; 0 when the header is missing or unreadable.
    TDateTime LastModified = 0;
    TDateTime Date = 0;

    // Value of the first header of that name (compared without case); empty when missing.
    [[nodiscard]] QByteArray Header(const QByteArray& name) const {
        for (const auto& h : RawHeaders)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
    [[nodiscard]] bool HasHeader(const QByteArray& name) const {
        for (const auto& h : RawHeaders)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    [[nodiscard]] QByteArray ContentType() const { return Header("Content-Type"); }
    [[nodiscard]] QByteArray Location() const { return Header("Location"); }
};
