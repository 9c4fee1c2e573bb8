#include "platform/CommaText.h"

namespace {

constexpr QChar Quote = u'"';
constexpr QChar Delimiter = u',';

bool isBlank(QChar c) {
    return c.unicode() >= 1 && c.unicode() <= u' ';
}

bool needsQuotes(const QString& item) {
    for (const QChar c : item)
        if (c.unicode() <= u' ' || c == Quote || c == Delimiter)
            return true;
    return false;
}

QString quoted(QString item) {
    item.replace(Quote, QStringLiteral("\"\""));
    return Quote + item + Quote;
}

// Reads a quoted item starting at text[pos] == '"'; a doubled quote is one quote, and a missing
// closing quote takes the rest of the text.
QString readQuoted(const QString& text, qsizetype& pos) {
    QString item;
    ++pos;
    while (pos < text.size()) {
        const QChar c = text[pos++];
        if (c != Quote) {
            item += c;
        } else if (pos < text.size() && text[pos] == Quote) {
            item += Quote;
            ++pos;
        } else {
            break;
        }
    }
    return item;
}

} // namespace

QString CommaText::join(const QStringList& items) {
    // A lone empty item must still read back as one item.
    if (items.size() == 1 && items.first().isEmpty())
        return QStringLiteral("\"\"");
    QStringList parts;
    parts.reserve(items.size());
    for (const QString& item : items)
        parts.append(needsQuotes(item) ? quoted(item) : item);
    return parts.join(Delimiter);
}

QStringList CommaText::split(const QString& text) {
    QStringList items;
    qsizetype pos = 0;
    const qsizetype size = text.size();
    auto skipBlanks = [&] {
        while (pos < size && isBlank(text[pos]))
            ++pos;
    };
    skipBlanks();
    while (pos < size) {
        if (text[pos] == Quote) {
            items.append(readQuoted(text, pos));
        } else {
            const qsizetype start = pos;
            while (pos < size && text[pos].unicode() > u' ' && text[pos] != Delimiter)
                ++pos;
            items.append(text.mid(start, pos - start));
        }
        skipBlanks();
        if (pos < size && text[pos] == Delimiter) {
            if (pos + 1 == size)
                items.append(QString()); // a trailing comma ends with an empty item
            ++pos;
            skipBlanks();
        }
    }
    return items;
}
