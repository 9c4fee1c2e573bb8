#pragma once
#include <QString>
#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& Value, std::ostream* Stream) {
    *Stream << '"' << Value.toStdString() << '"';
}
