#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

// Raised when a value cannot be written: the file cannot be replaced, or a name or value would
// break the line format (a line break, "=" in a key name, "]" in a section name).
class EIniFileException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An INI file read and written in place, one call at a time, like the system's profile functions:
// every read sees the file as it is now, every write rewrites it at once (atomically).
// - Section and key names are case-insensitive; the first section and the first key of a name count.
// - Names and values are trimmed; lines starting with ";" are comments.
// - Lines before the first section, comments and unknown lines are kept, and so is the line order.
// - Written as UTF-8 with byte-order mark, every line ended by CR LF; read as UTF-8 with or without one.
// A missing file reads as empty; the first write creates it.
// FromBytes makes one held in memory instead: it reads and writes no file, and Bytes gives the text
// as the file would hold it.
class TIniFile {
public:
    explicit TIniFile(const QString& FileName);
    virtual ~TIniFile() = default;

    // The text of a file read before (UTF-8, with or without a byte-order mark), held in memory.
    [[nodiscard]] static TIniFile FromBytes(const QByteArray& Bytes);
    [[nodiscard]] QString FileName() const { return FFileName; }
    // The text as written: UTF-8 with byte-order mark, every line ended by CR LF.
    [[nodiscard]] QByteArray Bytes() const;

    [[nodiscard]] bool SectionExists(const QString& Section) const;
    [[nodiscard]] bool ValueExists(const QString& Section, const QString& Ident) const;
    [[nodiscard]] QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const;
    // Decimal, or hexadecimal with "0x" or "$"; Default for anything else.
    [[nodiscard]] int ReadInteger(const QString& Section, const QString& Ident, int Default) const;
    // Any integer other than 0 is true.
    [[nodiscard]] bool ReadBool(const QString& Section, const QString& Ident, bool Default) const;
    // Key names of a section in file order.
    [[nodiscard]] QStringList ReadSection(const QString& Section) const;
    [[nodiscard]] QStringList ReadSections() const;

    void WriteString(const QString& Section, const QString& Ident, const QString& Value);
    void WriteInteger(const QString& Section, const QString& Ident, int Value);
    // Written as "1" or "0".
    void WriteBool(const QString& Section, const QString& Ident, bool Value);
    void DeleteKey(const QString& Section, const QString& Ident);
    void EraseSection(const QString& Section);

private:
    [[nodiscard]] QStringList load() const;
    void save(const QStringList& lines);

    QString FFileName;
    // The lines of one held in memory.
    std::optional<QStringList> FLines;
};
