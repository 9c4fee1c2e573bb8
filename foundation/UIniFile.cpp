/*
 * Keeps an INI file as a list of text lines and answers every call by reloading it through load
 * and, for changes, rewriting the whole list through save. classify sorts one line into a section
 * header, a key with trimmed name and value, or anything else, and findSection, sectionEnd and
 * findKey walk the list with it, so each lookup scans from the top. linesOf and bytesOf convert
 * between raw bytes and lines, removing or adding the byte-order mark and CR LF breaks. When
 * FLines holds a value, load and save use it in place of the file.
 */
#include "foundation/UIniFile.h"

#include "foundation/UMemIniFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");

struct TIniLine {
    enum TKind { ilOther, ilSection, ilKey };
    TKind Kind = ilOther;
    QString Name;
    QString Value;
};

// A header is any trimmed line starting with "[", named up to the first "]" or to the end without
// one, so "[ Net " gives "Net". A key needs "=" after at least one character, so "=x" and ";"
// lines stay ilOther and are kept as they stand.
TIniLine classify(const QString& raw) {
    TIniLine line;
    const QString text = raw.trimmed();
    if (text.startsWith(u'[')) {
        const qsizetype end = text.indexOf(u']');
        line.Kind = TIniLine::ilSection;
        line.Name = (end < 0 ? text.mid(1) : text.mid(1, end - 1)).trimmed();
    } else if (!text.startsWith(u';')) {
        const qsizetype eq = text.indexOf(u'=');
        if (eq > 0) {
            line.Kind = TIniLine::ilKey;
            line.Name = text.left(eq).trimmed();
            line.Value = text.mid(eq + 1).trimmed();
        }
    }
    return line;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Only the first matching header is returned, so later sections of the same name are never read or
// written; -1 when none matches.
qsizetype findSection(const QStringList& lines, const QString& section) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const TIniLine line = classify(lines[i]);
        if (line.Kind == TIniLine::ilSection && sameName(line.Name, section))
            return i;
    }
    return -1;
}

// One past the last line of the section whose header is at index header.
qsizetype sectionEnd(const QStringList& lines, qsizetype header) {
    // Stops at the next header or the end of the list; a header on the last line gives header + 1,
    // an empty section.
    qsizetype i = header + 1;
    while (i < lines.size() && classify(lines[i]).Kind != TIniLine::ilSection)
        ++i;
    return i;
}

// Keys above the first header belong to no section and are never found. ident is trimmed here, so
// callers pass it as given.
qsizetype findKey(const QStringList& lines, const QString& section, const QString& ident) {
    const qsizetype header = findSection(lines, section);
    if (header < 0)
        return -1;
    const qsizetype end = sectionEnd(lines, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const TIniLine line = classify(lines[i]);
        if (line.Kind == TIniLine::ilKey && sameName(line.Name, ident.trimmed()))
            return i;
    }
    return -1;
}

bool hasLineBreak(const QString& text) {
    return text.contains(u'\r') || text.contains(u'\n');
}

// A name or value that the line format could not read back as written.
void checkWritable(const QString& fileName, const QString& section, const QString& ident, const QString& value) {
    // Emptiness and forbidden characters are checked after trimming, line breaks in the raw text,
    // so even a break that trimming would drop is refused; a key " ;x" trims to ";x", which would
    // read back as a comment.
    const QString s = section.trimmed(), k = ident.trimmed();
    const bool badSection = s.isEmpty() || hasLineBreak(section) || s.contains(u']');
    const bool badKey =
        k.isEmpty() || hasLineBreak(ident) || k.contains(u'=') || k.startsWith(u';') || k.startsWith(u'[');
    if (badSection || badKey || hasLineBreak(value))
        throw EIniFileException(QStringLiteral("Invalid section, key or value for %1").arg(fileName).toStdString());
}

// Splits on CR LF, lone CR or lone LF alike. "a\r\nb\r\n" splits into "a", "b", "", and dropping
// the last piece gives two lines; empty bytes give no lines.
QStringList linesOf(QByteArray bytes) {
    if (bytes.startsWith(Utf8Bom))
        bytes.remove(0, Utf8Bom.size());
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = QString::fromUtf8(bytes).split(lineBreak);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the break after the last line
    return lines;
}

// The last line also gets CR LF, matching the piece linesOf drops, so reading the bytes back gives
// the same list.
QByteArray bytesOf(const QStringList& lines) {
    QByteArray bytes = Utf8Bom;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

} // namespace

TIniFile::TIniFile(const QString& FileName) : FFileName(FileName) {}

// No file name, and FLines set, so load and save never touch a file.
TIniFile TIniFile::FromBytes(const QByteArray& Bytes) {
    TIniFile ini{QString()};
    ini.FLines = linesOf(Bytes);
    return ini;
}

QByteArray TIniFile::Bytes() const {
    return bytesOf(load());
}

// A file that cannot be opened, a missing one included, reads as no lines, so reads return their
// defaults.
QStringList TIniFile::load() const {
    if (FLines)
        return *FLines;
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return linesOf(file.readAll());
}

// QSaveFile replaces the target only on commit, so a failed or short write leaves the old file and
// throws.
void TIniFile::save(const QStringList& lines) {
    if (FLines) {
        *FLines = lines;
        return;
    }
    const QByteArray bytes = bytesOf(lines);
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(FFileName).toStdString());
}

bool TIniFile::SectionExists(const QString& Section) const {
    return findSection(load(), Section.trimmed()) >= 0;
}

bool TIniFile::ValueExists(const QString& Section, const QString& Ident) const {
    return findKey(load(), Section.trimmed(), Ident) >= 0;
}

// A key present with an empty value gives "", not Default.
QString TIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default) const {
    const QStringList lines = load();
    const qsizetype index = findKey(lines, Section.trimmed(), Ident);
    return index < 0 ? Default : classify(lines[index]).Value;
}

int TIniFile::ReadInteger(const QString& Section, const QString& Ident, int Default) const {
    return TMemIniFile::ToInteger(ReadString(Section, Ident, QString()), Default);
}

// Default passes through as 1 or 0, so whatever ToInteger falls back to maps back to the same
// truth value.
bool TIniFile::ReadBool(const QString& Section, const QString& Ident, bool Default) const {
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

// Only the first section of that name is listed; duplicate keys within it appear each time.
QStringList TIniFile::ReadSection(const QString& Section) const {
    const QStringList lines = load();
    const qsizetype header = findSection(lines, Section.trimmed());
    QStringList keys;
    if (header < 0)
        return keys;
    const qsizetype end = sectionEnd(lines, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const TIniLine line = classify(lines[i]);
        if (line.Kind == TIniLine::ilKey)
            keys.append(line.Name);
    }
    return keys;
}

QStringList TIniFile::ReadSections() const {
    QStringList sections;
    for (const QString& raw : load()) {
        const TIniLine line = classify(raw);
        if (line.Kind == TIniLine::ilSection)
            sections.append(line.Name);
    }
    return sections;
}

void TIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value) {
    checkWritable(FFileName, Section, Ident, Value);
    const QString section = Section.trimmed(), entry = Ident.trimmed() + u'=' + Value.trimmed();
    QStringList lines = load();
    const qsizetype header = findSection(lines, section);
    if (header < 0) {
        // A new section goes after the last line of the file, with no blank line before it.
        lines << u'[' + section + u']' << entry;
    } else if (const qsizetype key = findKey(lines, section, Ident); key >= 0) {
        // An unchanged value leaves the file, and so its signature, untouched.
        if (classify(lines[key]).Value == Value.trimmed())
            return;
        lines[key] = entry;
    } else {
        // After the section's last non-blank line, so blank lines keep separating sections.
        qsizetype at = sectionEnd(lines, header);
        // Header at 4, "a=1" at 5, blank at 6, next header at 7: sectionEnd gives 7, the blank
        // steps it back to 6, and the entry lands between "a=1" and the blank.
        while (at > header + 1 && lines[at - 1].trimmed().isEmpty())
            --at;
        lines.insert(at, entry);
    }
    save(lines);
}

void TIniFile::WriteInteger(const QString& Section, const QString& Ident, int Value) {
    WriteString(Section, Ident, QString::number(Value));
}

void TIniFile::WriteBool(const QString& Section, const QString& Ident, bool Value) {
    WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

// Removes only the first key of that name; a later duplicate then becomes the one read.
void TIniFile::DeleteKey(const QString& Section, const QString& Ident) {
    QStringList lines = load();
    const qsizetype key = findKey(lines, Section.trimmed(), Ident);
    if (key < 0)
        return;
    lines.removeAt(key);
    save(lines);
}

void TIniFile::EraseSection(const QString& Section) {
    QStringList lines = load();
    const qsizetype header = findSection(lines, Section.trimmed());
    if (header < 0)
        return;
    lines.remove(header, sectionEnd(lines, header) - header);
    save(lines);
}
