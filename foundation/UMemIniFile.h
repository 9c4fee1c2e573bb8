#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// An INI document held in memory, read the way the system's INI readers read one:
// - section and key names are compared ignoring case; the first section and the first key of a
//   name count;
// - names and values are trimmed; empty lines and lines starting with ";" are skipped;
// - a value is taken as written: backslashes, commas and quotes have no meaning.
// It is only read, so it may be shared between threads once filled.
class TMemIniFile {
public:
    TMemIniFile() = default;
    explicit TMemIniFile(const QStringList& Lines);
    // Lines of Windows-1252 text, the encoding of the device's configuration files.
    [[nodiscard]] static TMemIniFile FromAnsi(const QByteArray& Bytes);
    // A file of Windows-1252 text; nullopt when it is no file, cannot be read or holds more than
    // MaxBytes (it is never read further).
    [[nodiscard]] static std::optional<TMemIniFile> FromAnsiFile(const QString& FileName, qint64 MaxBytes);
    // The lines of a text, split at CR LF, LF or CR.
    [[nodiscard]] static QStringList SplitLines(const QString& Text);

    void SetStrings(const QStringList& Lines);
    void Clear();
    [[nodiscard]] bool IsEmpty() const { return FSections.isEmpty(); }

    [[nodiscard]] bool SectionExists(const QString& Section) const;
    [[nodiscard]] bool ValueExists(const QString& Section, const QString& Ident) const;
    [[nodiscard]] QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const;
    // Decimal, or hexadecimal after "$" or "0x"; Default for anything else or out of range.
    [[nodiscard]] int ReadInteger(const QString& Section, const QString& Ident, int Default) const;
    // A decimal number with "." or "," as the decimal mark; Default for anything else.
    [[nodiscard]] double ReadFloat(const QString& Section, const QString& Ident, double Default) const;

    // An INI number: decimal, or hexadecimal after "$" or "0x", blanks around it ignored; Default
    // for anything else.
    [[nodiscard]] static int ToInteger(const QString& Text, int Default);

private:
    struct TEntry {
        QString Name;
        QString Value;
    };
    struct TSection {
        QString Name;
        QList<TEntry> Entries;
    };
    [[nodiscard]] const TEntry* Find(const QString& Section, const QString& Ident) const;

    QList<TSection> FSections;
};
