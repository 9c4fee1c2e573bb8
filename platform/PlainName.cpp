#include "platform/PlainName.h"

bool isPlainName(const QString& text) {
    if (text.isEmpty() || text == QLatin1String(".") || text == QLatin1String(".."))
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || u == '/' || u == '\\' || u == ':')
            return false;
        // C1 controls and the Unicode line/paragraph separators count as control characters too.
        if ((u >= 0x80 && u < 0xA0) || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}
