/*
 * Parses INI lines into an ordered list of sections, each holding its entries in file order, and
 * answers lookups from that list. The factories decode Windows-1252 bytes, split them into lines
 * and pass them to SetStrings, which rebuilds the whole list. Every read goes through Find, which
 * matches section and key names ignoring case. ReadInteger and ReadFloat parse the string that
 * ReadString returns, and return the default when it does not parse.
 */
#include "foundation/UMemIniFile.h"

#include "platform/USmallFile.h"
#include "platform/UTextCodec1252.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace {
bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

TMemIniFile::TMemIniFile(const QStringList& Lines) {
    SetStrings(Lines);
}

TMemIniFile TMemIniFile::FromAnsi(const QByteArray& Bytes) {
    return TMemIniFile(SplitLines(Cp1252::decode(Bytes)));
}

std::optional<TMemIniFile> TMemIniFile::FromAnsiFile(const QString& FileName, qint64 MaxBytes) {
    QByteArray bytes;
    // A missing path, a folder, or any read result other than Read gives nullopt rather than an
    // empty document.
    if (!QFileInfo(FileName).isFile() || SmallFile::Read(FileName, MaxBytes, bytes) != SmallFile::TResult::Read)
        return std::nullopt;
    return FromAnsi(bytes);
}

QStringList TMemIniFile::SplitLines(const QString& Text) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = Text.split(lineBreak);
    // A final line break ends the last line rather than starting an empty one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TMemIniFile::SetStrings(const QStringList& Lines) {
    FSections.clear();
    TSection* current = nullptr;
    for (const QString& raw : Lines) {
        const QString line = raw.trimmed();
        // Lines are trimmed before this test, so an indented "; note" is skipped too.
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype end = line.indexOf(u']');
            // "[Main]" gives "Main" through mid(1, 4), and "[Main" without "]" takes everything
            // after "[". Every header appends a new section, even when its name repeats.
            FSections.append({(end < 0 ? line.mid(1) : line.mid(1, end - 1)).trimmed(), {}});
            current = &FSections.last();
            continue;
        }
        // Entries before the first header belong to no section and are dropped.
        if (!current)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            current->Entries.append({line, {}});
        else
            current->Entries.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
}

void TMemIniFile::Clear() {
    FSections.clear();
}

bool TMemIniFile::SectionExists(const QString& Section) const {
    for (const TSection& s : FSections)
        if (sameName(s.Name, Section))
            return true;
    return false;
}

const TMemIniFile::TEntry* TMemIniFile::Find(const QString& Section, const QString& Ident) const {
    for (const TSection& s : FSections) {
        if (!sameName(s.Name, Section))
            continue;
        // Only the first section of a matching name is searched: a key missing there gives
        // nullptr, even if a later section of that name holds it.
        for (const TEntry& e : s.Entries)
            if (sameName(e.Name, Ident.trimmed()))
                return &e;
        return nullptr;
    }
    return nullptr;
}

bool TMemIniFile::ValueExists(const QString& Section, const QString& Ident) const {
    return Find(Section, Ident) != nullptr;
}

QString TMemIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default) const {
    const TEntry* entry = Find(Section, Ident);
    return entry ? entry->Value : Default;
}

int TMemIniFile::ReadInteger(const QString& Section, const QString& Ident, int Default) const {
    // A missing key reads as empty text, which does not parse, so Default is returned.
    return ToInteger(ReadString(Section, Ident, {}), Default);
}

int TMemIniFile::ToInteger(const QString& Text, int Default) {
    const QString text = Text.trimmed();
    bool ok = false;
    int value = 0;
    // "0x1F" and "$1F" both give 31, and " 42 " gives 42. "0x" alone, "4.5" or a value beyond int
    // fails toInt and yields Default.
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toInt(&ok, 16);
    else if (text.startsWith(u'$'))
        value = text.mid(1).toInt(&ok, 16);
    else
        value = text.toInt(&ok, 10);
    return ok ? value : Default;
}

double TMemIniFile::ReadFloat(const QString& Section, const QString& Ident, double Default) const {
    QString text = ReadString(Section, Ident, {});
    // Files written on a PC with a decimal comma hold "3,9".
    if (!text.contains(u'.'))
        text.replace(u',', u'.');
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    return ok ? value : Default;
}
