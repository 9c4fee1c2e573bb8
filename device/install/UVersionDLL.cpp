/*
 * Reads and rewrites the two identifier files of a storage through IFileOperation. Each public
 * method finds its file with identifierPath and loads the whole file with readText, which checks
 * its size, decodes it and splits it into lines while remembering the encoding. The method then
 * edits the line list and hands it to writeText, which encodes it back in that same encoding and
 * replaces the file. readText's three states decide what may be written: a missing file may be
 * created, but a file that failed to read is never written over. Dates are kept as text by
 * DateToText and read back by TextToDate, both counting days from the TDateTime epoch.
 */
#include "device/install/UVersionDLL.h"

#include "device/base/UInstallation.h"
#include "platform/UPaths.h"
#include "platform/USmallFile.h"
#include "platform/UTextCodec1252.h"
#include "platform/WinErrors.h"

#include <QBuffer>
#include <QDate>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace {

const QString VersionFileName = QStringLiteral("Version.DLL");
const QString LastModifiedFileName = QStringLiteral("Lastmodified.dll");
const QString IdentifierFolder = QStringLiteral("MirtIdentifiers\\");
// 24 × 60 × 60 × 1000; the fraction of a TDateTime is multiplied by it to get the time of day in
// milliseconds.
constexpr qint64 MsPerDay = 86400000;

enum class TTextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// A whole identifier file: its lines and the encoding it is written back in.
struct TIdentifierText {
    QStringList Lines;
    TTextEncoding Encoding = TTextEncoding::Ansi;
};

// Missing lets a caller create the file; Failed means the file exists but must not be rewritten.
enum class TReadState { Missing, Failed, Read };

const QByteArray Utf8Bom("\xEF\xBB\xBF");
const QByteArray Utf16LEBom("\xFF\xFE");
const QByteArray Utf16BEBom("\xFE\xFF");

// The file in the storage's identifier folder, matched ignoring case where it exists; nullopt for a
// base that is no absolute folder.
std::optional<QString> identifierPath(const QString& BasePath, const QString& Name) {
    if (BasePath.isEmpty())
        return std::nullopt;
    return Paths::resolveCaseInsensitive(Paths::includeTrailingDelimiter(BasePath), IdentifierFolder + Name);
}

// Lines as a text list takes them: parted at CR LF, CR or LF; a final line end adds no empty line.
QStringList splitLines(const QString& Text) {
    QStringList lines;
    const qsizetype n = Text.size();
    qsizetype p = 0;
    while (p < n) {
        // For example, "a\r\nb\n" gives a and b, while "a\n\nb" keeps its empty middle line; empty
        // text gives an empty list.
        const qsizetype start = p;
        while (p < n && Text[p] != '\r' && Text[p] != '\n')
            ++p;
        lines << Text.mid(start, p - start);
        // A CR followed by an LF is consumed as one line end, and a lone CR or a lone LF also ends
        // a line.
        if (p < n && Text[p] == '\r')
            ++p;
        if (p < n && Text[p] == '\n')
            ++p;
    }
    return lines;
}

bool decodeUtf(const QByteArray& Bytes, QStringConverter::Encoding Encoding, QString& Text) {
    // The mark was already cut off by decodeText, and hasError turns any invalid byte sequence
    // into a failed read instead of accepting the decoded text.
    QStringDecoder decoder(Encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    Text = decoder.decode(Bytes);
    return !decoder.hasError();
}

bool decodeText(const QByteArray& Bytes, TIdentifierText& Result) {
    QString text;
    if (Bytes.startsWith(Utf8Bom)) {
        Result.Encoding = TTextEncoding::Utf8;
        if (!decodeUtf(Bytes.mid(Utf8Bom.size()), QStringConverter::Utf8, text))
            return false;
    } else if (Bytes.startsWith(Utf16LEBom) || Bytes.startsWith(Utf16BEBom)) {
        const bool little = Bytes.startsWith(Utf16LEBom);
        Result.Encoding = little ? TTextEncoding::Utf16LE : TTextEncoding::Utf16BE;
        const QByteArray body = Bytes.mid(2);
        // An odd byte count after the two-byte mark cannot be UTF-16, so it counts as a failed
        // decode and the file is left untouched.
        if (body.size() % 2 != 0 ||
            !decodeUtf(body, little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE, text))
            return false;
    } else {
        // With no mark, the bytes are taken as Windows-1252 and no decoding error is checked.
        Result.Encoding = TTextEncoding::Ansi;
        text = Cp1252::decode(Bytes);
    }
    Result.Lines = splitLines(text);
    return true;
}

QByteArray encodeText(const TIdentifierText& Text) {
    QString joined;
    for (const QString& line : Text.Lines)
        joined += line + QStringLiteral("\r\n");
    const auto encode = [&](QStringConverter::Encoding Encoding) {
        QStringEncoder encoder(Encoding, QStringConverter::Flag::Stateless);
        return QByteArray(encoder.encode(joined));
    };
    switch (Text.Encoding) {
    case TTextEncoding::Utf8:
        return Utf8Bom + encode(QStringConverter::Utf8);
    case TTextEncoding::Utf16LE:
        return Utf16LEBom + encode(QStringConverter::Utf16LE);
    case TTextEncoding::Utf16BE:
        return Utf16BEBom + encode(QStringConverter::Utf16BE);
    case TTextEncoding::Ansi:
        // ANSI leaves the switch and is encoded below by Cp1252.
        break;
    }
    return Cp1252::encode(joined);
}

TReadState readText(IFileOperation& FileAccess, const QString& FileName, TIdentifierText& Text) {
    if (!FileAccess.FileExists(FileName))
        return TReadState::Missing;
    std::unique_ptr<QIODevice> stream;
    // A failed open or a null stream makes the file Failed rather than Missing, since it was seen
    // to exist.
    if (FileAccess.ReadFile(FileName, stream, nullptr) != WinError::Success || !stream)
        return TReadState::Failed;
    QByteArray bytes;
    if (SmallFile::Read(*stream, TVersionDLL::MaxFileBytes, bytes) != SmallFile::TResult::Read)
        return TReadState::Failed;
    // A seekable stream whose size differs from the bytes read means a partial read; treating it
    // as Failed keeps the file from being rewritten from only part of its lines.
    if (!stream->isSequential() && bytes.size() != stream->size())
        return TReadState::Failed;
    return decodeText(bytes, Text) ? TReadState::Read : TReadState::Failed;
}

bool writeText(IFileOperation& FileAccess, const QString& FileName, const TIdentifierText& Text) {
    QBuffer stream;
    // The whole new content is passed to WriteFile as a single read-only stream.
    stream.setData(encodeText(Text));
    if (!stream.open(QIODevice::ReadOnly))
        return false;
    return FileAccess.WriteFile(FileName, stream, nullptr) == WinError::Success;
}

// The identifier of a "Lastmodified.dll" line: the text before its tab.
QString nameOf(const QString& Line) {
    // A line without a tab is its own identifier.
    return Line.section('\t', 0, 0);
}

bool sameIdentifier(const QString& Left, const QString& Right) {
    return Left.compare(Right, Qt::CaseInsensitive) == 0;
}

// Fields of a text as a delimited list splits it: runs of characters up to a space parted by
// blanks and control characters, or a double-quoted run with "" for a quote.
QStringList delimitedFields(const QString& Text) {
    QStringList fields;
    const qsizetype n = Text.size();
    // Any code unit up to and including the space counts as blank, so tab, CR, LF and other
    // control characters separate fields just as spaces do.
    const auto blank = [&](qsizetype i) { return i < n && Text[i].unicode() <= ' '; };
    qsizetype p = 0;
    while (blank(p))
        ++p;
    // For example, abc, a tab and "x ""y""" give the two fields abc and x "y".
    while (p < n) {
        QString field;
        if (Text[p] == '"') {
            ++p;
            while (p < n) {
                if (Text[p] == '"') {
                    if (p + 1 < n && Text[p + 1] == '"') {
                        field += '"';
                        p += 2;
                        continue;
                    }
                    // A closing quote ends the field even when text follows right behind it, so
                    // "a"b yields the fields a and b; an unclosed quote takes the rest of the
                    // text.
                    ++p;
                    break;
                }
                field += Text[p++];
            }
        } else {
            const qsizetype start = p;
            while (p < n && !blank(p))
                ++p;
            field = Text.mid(start, p - start);
        }
        fields << field;
        while (blank(p))
            ++p;
    }
    return fields;
}

} // namespace

QStringList TVersionDLL::GetInstalledIdentifiers(IFileOperation& FileAccess, const QString& BasePath) {
    const std::optional<QString> file = identifierPath(BasePath, VersionFileName);
    TIdentifierText text;
    // A missing base, a missing file and an unreadable file all give the same empty list.
    if (!file || readText(FileAccess, *file, text) != TReadState::Read)
        return {};
    return text.Lines;
}

bool TVersionDLL::IsIdentifierInstaller(IFileOperation& FileAccess, const QString& BasePath,
                                        const QString& Identifier) {
    for (const QString& line : GetInstalledIdentifiers(FileAccess, BasePath))
        if (sameIdentifier(line, Identifier))
            return true;
    return false;
}

TDateTime TVersionDLL::GetLastModifiedDate(IFileOperation& FileAccess, const QString& BasePath,
                                           const QString& Identifier) {
    const std::optional<QString> file = identifierPath(BasePath, LastModifiedFileName);
    TIdentifierText text;
    if (!file || readText(FileAccess, *file, text) != TReadState::Read)
        return 0;
    for (const QString& line : std::as_const(text.Lines))
        if (sameIdentifier(nameOf(line), Identifier))
            return TextToDate(line.section('\t', 1));
    return 0;
}

bool TVersionDLL::SetIdentifier(IFileOperation& FileAccess, const QString& BasePath, const QString& Identifier,
                                TDateTime LastModifiedDate) {
    bool result = false;
    if (const std::optional<QString> file = identifierPath(BasePath, VersionFileName)) {
        TIdentifierText text;
        switch (readText(FileAccess, *file, text)) {
        case TReadState::Read: {
            const bool listed = std::any_of(text.Lines.cbegin(), text.Lines.cend(),
                                            [&](const QString& line) { return sameIdentifier(line, Identifier); });
            // An identifier already listed is not written again, and the answer stays false.
            if (!listed) {
                text.Lines << Identifier;
                result = writeText(FileAccess, *file, text);
            }
            break;
        }
        case TReadState::Missing:
            // A failure here shows in the write that follows.
            (void)FileAccess.ForceDirectories(BasePath, Paths::folderOf(*file));
            // A new file is written in ANSI, the default encoding of TIdentifierText.
            text.Lines = QStringList{Identifier};
            result = writeText(FileAccess, *file, text);
            break;
        // The file exists but could not be read, so nothing is written and the answer stays false;
        // the date below is still recorded.
        case TReadState::Failed:
            break;
        }
    }

    if (LastModifiedDate > 0) {
        const std::optional<QString> file = identifierPath(BasePath, LastModifiedFileName);
        TIdentifierText text;
        // A missing "Lastmodified.dll" is created holding this single line, while one that cannot
        // be read is left as it is; the result of this write is not reported.
        if (file && readText(FileAccess, *file, text) != TReadState::Failed) {
            const QString line = Identifier + '\t' + DateToText(LastModifiedDate);
            const auto it = std::find_if(text.Lines.begin(), text.Lines.end(),
                                         [&](const QString& l) { return sameIdentifier(nameOf(l), Identifier); });
            // An existing line for the identifier is replaced in place, so the other lines keep
            // their order.
            if (it != text.Lines.end())
                *it = line;
            else
                text.Lines << line;
            (void)writeText(FileAccess, *file, text);
        }
    }
    return result;
}

bool TVersionDLL::RemoveIdentifier(IFileOperation& FileAccess, const QString& BasePath, const QString& Identifier) {
    bool present = false;
    bool ok = true;
    const auto removeFrom = [&](const QString& Name, const std::function<bool(const QString&)>& Matches) {
        const std::optional<QString> file = identifierPath(BasePath, Name);
        TIdentifierText text;
        const TReadState state = file ? readText(FileAccess, *file, text) : TReadState::Missing;
        if (state == TReadState::Missing)
            return;
        present = true;
        if (state == TReadState::Failed) {
            ok = false;
            return;
        }
        // The file is rewritten even when no line matched.
        text.Lines.removeIf(Matches);
        // The write is evaluated before ok, so a failure on the first file does not skip writing
        // the second.
        ok = writeText(FileAccess, *file, text) && ok;
    };
    removeFrom(VersionFileName, [&](const QString& Line) { return sameIdentifier(Line, Identifier); });
    // Here a line matches when any of its fields equals the identifier, including the date part
    // and quoted fields.
    removeFrom(LastModifiedFileName,
               [&](const QString& Line) { return StringIncludesIdentifier(Line, Identifier, Qt::CaseInsensitive); });
    // The answer is also false when neither file exists.
    return present && ok;
}

bool TVersionDLL::StringIncludesIdentifier(const QString& StringToCheck, const QString& Identifier,
                                           Qt::CaseSensitivity Sensitivity) {
    for (const QString& field : delimitedFields(StringToCheck))
        if (field.compare(Identifier, Sensitivity) == 0)
            return true;
    return false;
}

QString TVersionDLL::DateToText(TDateTime Date) {
    // days is the whole part and ms the time of day rounded to the millisecond. Rounding can reach
    // a full day: a fraction of 0.9999999999 gives 86400000 ms, which moves to midnight of the
    // next day.
    double days = std::floor(Date);
    qint64 ms = std::llround((Date - days) * double(MsPerDay));
    if (ms >= MsPerDay) {
        days += 1;
        ms -= MsPerDay;
    }
    // Day 0 is the TDateTime epoch, and floor puts negative values on the day before it.
    const QDate date = QDate(1899, 12, 30).addDays(qint64(days));
    QString text = QStringLiteral("%1/%2/%3").arg(date.month()).arg(date.day()).arg(date.year(), 4, 10, QChar('0'));
    if (ms == 0)
        return text;
    // Milliseconds are dropped. A fraction of 0.75 gives 64800 seconds, which is hour 18 and is
    // printed as 6:00:00 PM; hour 0 is printed as 12 and AM.
    const qint64 seconds = ms / 1000;
    const int hour = int(seconds / 3600);
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    return text + QStringLiteral(" %1:%2:%3 %4")
                      .arg(hour12)
                      .arg(int(seconds / 60 % 60), 2, 10, QChar('0'))
                      .arg(int(seconds % 60), 2, 10, QChar('0'))
                      .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

TDateTime TVersionDLL::TextToDate(const QString& Text) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(\d{1,2})/(\d{1,2})/(\d{1,4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.(\d{1,3}))?)?)"
                       R"(\s*(?:([AaPp])[Mm])?)?\s*$)"));
    // The time part is optional as a whole, seconds are optional within it, a fraction needs
    // seconds, and AM or PM may follow with or without a space.
    const QRegularExpressionMatch m = pattern.match(Text);
    if (!m.hasMatch())
        return 0;
    int year = m.captured(3).toInt();
    // With base as the current year minus 50, a base of 1974 turns 99 into 1999 and 5 into 1905,
    // which is lifted to 2005.
    if (m.captured(3).size() <= 2) {
        // Two-digit years fall within the fifty years either side of now.
        const int base = QDate::currentDate().year() - 50;
        year += base / 100 * 100;
        if (year < base)
            year += 100;
    }
    // QDate rejects a month of 13 or a 30th of February, so such text gives 0 rather than a
    // rolled-over date.
    const QDate date(year, m.captured(1).toInt(), m.captured(2).toInt());
    if (!date.isValid())
        return 0;
    int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const int second = m.captured(6).toInt();
    const QString fraction = m.captured(7);
    // The fraction is read as milliseconds after padding: "5" becomes 500 and "12" becomes 120.
    const int milli = fraction.isEmpty() ? 0 : (fraction + QStringLiteral("00")).left(3).toInt();
    if (const QString half = m.captured(8); !half.isEmpty()) {
        if (hour > 12)
            return 0;
        // With AM or PM, 12 AM becomes hour 0, 12 PM stays 12 and 1 PM becomes 13; an hour above
        // 12 is refused.
        hour = hour % 12 + (half.compare(QStringLiteral("p"), Qt::CaseInsensitive) == 0 ? 12 : 0);
    }
    // Without AM or PM, hours up to 23 are accepted.
    if (hour > 23 || minute > 59 || second > 59)
        return 0;
    const qint64 ms = ((hour * 60 + minute) * 60 + second) * 1000LL + milli;
    // Whole days since the epoch, plus the time of day as a fraction of MsPerDay.
    return double(QDate(1899, 12, 30).daysTo(date)) + double(ms) / double(MsPerDay);
}
