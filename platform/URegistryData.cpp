/*
 * Turns a hive file's bytes into THiveData and back. parse decodes the lines and follows "[Key]"
 * headers. It hands each other line to parseValueLine, which reads the quoted or "@" name, and to
 * parseData, which reads the typed data; serialize writes every key through appendKey and
 * formatValue in one fixed layout. THiveData keeps its keys in an ordered map under case-folded
 * paths, so a key and all its descendants form one run that lower_bound finds. Each entry's Path
 * keeps the case first written, and TRegKeyData matches values within a key ignoring case.
 */
#include "platform/URegistryData.h"
#include "platform/UTextCodec1252.h"

#include <QStringConverter>
#include <QStringDecoder>
#include <algorithm>
#include <iterator>

namespace {

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The file's lines, decoded. A file with a byte-order mark is decoded as it says (one exported on
// another system may be UTF-16); otherwise each line is UTF-8 when it is valid UTF-8, else
// Windows-1252, so a value typed by hand in a Western editor keeps its letters.
QStringList decodeLines(const QByteArray& bytes) {
    const auto encoding = QStringConverter::encodingForData(bytes);
    // A UTF-8 mark falls through to the path below, which drops its three bytes.
    if (encoding && *encoding != QStringConverter::Utf8) {
        QStringDecoder decoder(*encoding);
        return QString(decoder(bytes)).split(u'\n');
    }
    const QByteArray body = encoding ? bytes.mid(3) : bytes;
    // The usual file is valid UTF-8 throughout: one pass.
    QStringDecoder whole(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = whole(body);
    if (!whole.hasError())
        return text.split(u'\n');
    // Only when the whole body fails is each line decoded alone, so one Windows-1252 line does not
    // change how the others are read.
    QStringList lines;
    for (const QByteArray& line : body.split('\n')) {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString text = utf8(line);
        lines.append(utf8.hasError() ? Cp1252::decode(line) : text);
    }
    return lines;
}

// Escapes of quoted texts: the letter after the backslash and the character it stands for. A tab
// is read as an escape but written as it is.
struct TEscape {
    char16_t Letter;
    char16_t Character;
};
// The table is searched both ways: by Letter when reading, by Character when writing.
constexpr TEscape Escapes[] = {{u'\\', u'\\'}, {u'"', u'"'}, {u'n', u'\n'}, {u'r', u'\r'}, {u't', u'\t'}, {u'0', 0}};

// Reads a double-quoted text starting at s[pos] == '"'; pos ends after the closing quote.
// An unknown escape keeps its backslash, so a hand-typed "C:\dir" survives.
bool readQuoted(const QString& s, qsizetype& pos, QString& out) {
    ++pos;
    while (pos < s.size()) {
        const QChar c = s[pos++];
        if (c == u'"')
            return true;
        // A backslash as the last character is kept as it is.
        if (c != u'\\' || pos >= s.size()) {
            out += c;
            continue;
        }
        const auto* escape = std::find_if(std::begin(Escapes), std::end(Escapes),
                                          [&](const TEscape& e) { return e.Letter == s[pos].unicode(); });
        if (escape == std::end(Escapes)) {
            // Example: in "C:\dir" the 'd' matches no escape, so the backslash is added here and
            // 'd' is read as a plain character on the next turn.
            out += u'\\';
            continue;
        }
        out += QChar(escape->Character);
        ++pos;
    }
    // Reaching the end without a closing quote makes the whole line unreadable.
    return false;
}

QString quoted(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        const auto* escape = std::find_if(std::begin(Escapes), std::end(Escapes),
                                          [&](const TEscape& e) { return e.Character == c.unicode(); });
        if (escape != std::end(Escapes) && c != u'\t') {
            out += u'\\';
            out += QChar(escape->Letter);
        } else {
            out += c;
        }
    }
    out += u'"';
    return out;
}

// Example: "de, ad," gives the bytes 0xDE 0xAD. A token of more than two digits or a non-hex one
// refuses the list, and an empty list gives no bytes and succeeds.
bool parseHexBytes(const QString& list, QByteArray& out) {
    for (const QString& part : list.split(u',', Qt::SkipEmptyParts)) {
        const QString token = part.trimmed();
        if (token.isEmpty())
            continue;
        bool ok = false;
        const uint byte = token.toUInt(&ok, 16);
        if (!ok || token.size() > 2)
            return false;
        out.append(static_cast<char>(byte));
    }
    return true;
}

// Parses the data after '='; `lines`/`index` let a hex list continue on following lines.
bool parseData(QString data, const QStringList& lines, qsizetype& index, TRegValue& value) {
    if (data.startsWith(u'"')) {
        qsizetype pos = 0;
        value.Type = rdString;
        return readQuoted(data, pos, value.Text);
    }
    if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        const QString digits = data.mid(6).trimmed();
        bool ok = false;
        value.Dword = digits.toUInt(&ok, 16);
        value.Type = rdInteger;
        // At most eight hex digits, so the value fits in 32 bits; "dword:0000002a" reads as 42.
        return ok && !digits.isEmpty() && digits.size() <= 8;
    }
    if (data.startsWith(QLatin1String("hex:"), Qt::CaseInsensitive)) {
        data = data.mid(4).trimmed();
        // A trailing backslash continues the list on the next line; index moves on with it, so
        // parse does not read those lines again.
        while (data.endsWith(u'\\') && index + 1 < lines.size()) {
            data.chop(1);
            data += lines[++index].trimmed();
        }
        value.Type = rdBinary;
        return parseHexBytes(data, value.Bytes);
    }
    return false;
}

// Parses `"Name"=data` or `@=data`; false for anything else.
bool parseValueLine(const QString& line, const QStringList& lines, qsizetype& index, TRegValue& value) {
    qsizetype pos = 0;
    // '@' stands for the key's default value, which keeps an empty name.
    if (line.startsWith(u'@'))
        pos = 1;
    else if (!readQuoted(line, pos, value.Name))
        return false;
    while (pos < line.size() && line[pos].isSpace())
        ++pos;
    if (pos >= line.size() || line[pos] != u'=')
        return false;
    return parseData(line.mid(pos + 1).trimmed(), lines, index, value);
}

QString formatValue(const TRegValue& v) {
    QString out = v.Name.isEmpty() ? QStringLiteral("@") : quoted(v.Name);
    out += u'=';
    switch (v.Type) {
    case rdString:
        out += quoted(v.Text);
        break;
    case rdInteger:
        // Eight lowercase hex digits with leading zeros: 42 becomes "dword:0000002a".
        out += QStringLiteral("dword:%1").arg(v.Dword, 8, 16, QLatin1Char('0'));
        break;
    case rdBinary:
        // Bytes as comma-separated lowercase hex on one line, such as "hex:de,ad".
        out += QStringLiteral("hex:") + QString::fromLatin1(v.Bytes.toHex(','));
        break;
    case rdUnknown:
        // An untyped value yields no text, and appendKey leaves it out.
        return {};
    }
    return out;
}

void appendKey(QString& out, const TRegKeyData& key) {
    out += QLatin1Char('[') + key.Path + QLatin1String("]\n");
    for (const TRegValue& v : key.Values) {
        const QString line = formatValue(v);
        if (!line.isEmpty())
            out += line + u'\n';
    }
}

} // namespace

const TRegValue* TRegKeyData::find(const QString& name) const {
    for (const TRegValue& v : Values)
        if (sameName(v.Name, name))
            return &v;
    return nullptr;
}

void TRegKeyData::set(const TRegValue& value) {
    for (TRegValue& v : Values) {
        // The stored name keeps its first spelling; only type and data are replaced.
        if (sameName(v.Name, value.Name)) {
            const QString keptName = v.Name;
            v = value;
            v.Name = keptName;
            return;
        }
    }
    Values.append(value);
}

bool TRegKeyData::remove(const QString& name) {
    for (qsizetype i = 0; i < Values.size(); ++i) {
        if (sameName(Values[i].Name, name)) {
            Values.removeAt(i);
            return true;
        }
    }
    return false;
}

QString normaliseKeyPath(const QString& path) {
    // Example: "\Software\\Trekora\" becomes "Software\Trekora"; the root is the empty path.
    return path.split(u'\\', Qt::SkipEmptyParts).join(u'\\');
}

QString THiveData::foldKey(const QString& normalisedPath) {
    return normalisedPath.toCaseFolded();
}

THiveData THiveData::parse(const QByteArray& fileBytes, bool* damaged) {
    THiveData hive;
    const QStringList lines = decodeLines(fileBytes);
    // current is null before the first header and after a "[-Key]" one; value lines read then are
    // dropped.
    TRegKeyData* current = nullptr;
    bool anyLineRead = false;
    bool lastLineRead = true;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        // lastLineRead follows the last non-empty line only, for the cut-line check below.
        lastLineRead = true;
        if (line.startsWith(u';') || line.startsWith(u'#')) {
            anyLineRead = true;
            continue;
        }
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString path = line.mid(1, line.size() - 2);
            // "[-Key]" is a deletion request in exported files; its values are not ours to apply.
            current = path.startsWith(u'-') ? nullptr : &hive.createKey(path);
            anyLineRead = true;
            continue;
        }
        TRegValue value;
        // parseValueLine may move i past the continuation lines of a hex list.
        lastLineRead = parseValueLine(line, lines, i, value);
        anyLineRead = anyLineRead || lastLineRead;
        if (lastLineRead && current)
            current->set(value);
    }
    if (damaged) {
        // A hand edit may hold lines that make no sense; a file that is empty, holds no line of the
        // format at all, is UTF-16 without its mark (NUL bytes) or ends in a cut line is no hive.
        const bool utf16 =
            QStringConverter::encodingForData(fileBytes).value_or(QStringConverter::Utf8) != QStringConverter::Utf8;
        // Example: when the last line reads "x"=dwo with no newline after it, the file counts as
        // cut; with a newline the line is merely skipped, as long as another line was read.
        const bool cut = !fileBytes.endsWith('\n') && !lastLineRead;
        *damaged = !anyLineRead || (!utf16 && fileBytes.contains('\0')) || cut;
        // A damaged file yields an empty hive, not its readable part.
        if (*damaged)
            hive = THiveData();
    }
    return hive;
}

QByteArray THiveData::serialize(const QString& title) const {
    QString out = QStringLiteral("; ") + title + u'\n';
    out += QStringLiteral("; Edited by hand or by the program; the program rewrites this file in its own layout.\n");
    for (const auto& [folded, key] : FKeys) {
        // The root key gets no header unless it holds values; every other key, even one without
        // values, is written so that empty keys survive.
        if (folded.isEmpty() && key.Values.isEmpty())
            continue;
        out += u'\n';
        appendKey(out, key);
    }
    return out.toUtf8();
}

const TRegKeyData* THiveData::findKey(const QString& path) const {
    const QString norm = normaliseKeyPath(path);
    const auto it = FKeys.find(foldKey(norm));
    if (it != FKeys.end())
        return &it->second;
    return nullptr;
}

TRegKeyData* THiveData::findKey(const QString& path) {
    // The const lookup does the work; this overload is reached only through a non-const hive.
    return const_cast<TRegKeyData*>(std::as_const(*this).findKey(path));
}

bool THiveData::keyExists(const QString& path) const {
    // The empty path is the root, which always exists, even before any key was created.
    return normaliseKeyPath(path).isEmpty() || findKey(path);
}

TRegKeyData& THiveData::createKey(const QString& path) {
    const QStringList parts = normaliseKeyPath(path).split(u'\\', Qt::SkipEmptyParts);
    QString sub;
    // The root entry is made first, so the root exists once any key does.
    TRegKeyData* key = &FKeys[QString()];
    for (const QString& part : parts) {
        sub = sub.isEmpty() ? part : sub + u'\\' + part;
        key = &FKeys[foldKey(sub)];
        if (key->Path.isEmpty())
            key->Path = sub;
        else
            sub = key->Path; // children keep the parent's case as first written
    }
    return *key;
}

bool THiveData::deleteKey(const QString& path) {
    const QString folded = foldKey(normaliseKeyPath(path));
    if (folded.isEmpty() || !FKeys.erase(folded))
        return false;
    // The prefix ends in a backslash, so deleting "A" removes "a\b" but not a sibling "ab"; all
    // descendants sort together from lower_bound(prefix).
    const QString prefix = folded + u'\\';
    auto it = FKeys.lower_bound(prefix);
    while (it != FKeys.end() && it->first.startsWith(prefix))
        it = FKeys.erase(it);
    return true;
}

QStringList THiveData::subKeyNames(const QString& path) const {
    const QString folded = foldKey(normaliseKeyPath(path));
    // For the root the empty prefix matches every key; the root's own entry gives an empty rest
    // and is skipped.
    const QString prefix = folded.isEmpty() ? QString() : folded + u'\\';
    QStringList names;
    for (auto it = FKeys.lower_bound(prefix); it != FKeys.end() && it->first.startsWith(prefix); ++it) {
        const QString rest = it->first.mid(prefix.size());
        // Only direct children count, named by the last part of their stored Path in its kept
        // case.
        if (!rest.isEmpty() && !rest.contains(u'\\'))
            names.append(it->second.Path.section(u'\\', -1));
    }
    return names;
}

QByteArray THiveData::fingerprint(const QString& path, bool withSubkeys) const {
    const TRegKeyData* key = findKey(path);
    // A missing key has an empty fingerprint.
    if (!key)
        return {};
    QString out;
    appendKey(out, *key);
    if (withSubkeys) {
        const QString folded = foldKey(normaliseKeyPath(path));
        const QString prefix = folded.isEmpty() ? QString() : folded + u'\\';
        for (auto it = FKeys.lower_bound(prefix); it != FKeys.end() && it->first.startsWith(prefix); ++it)
            if (&it->second != key)
                appendKey(out, it->second);
    } else {
        // Without subkeys the names of direct children still take part, so adding or removing a
        // child changes the result.
        out += subKeyNames(path).join(u'\n');
    }
    return out.toUtf8();
}
